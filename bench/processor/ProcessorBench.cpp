#include <benchmark/benchmark.h>

#include "TessarineAudioProcessor.h"
#include "ProcessorTestAccess.h"
#include "HartleyTransform.h"

#include <functional>
#include <random>
#include <vector>

namespace
{
    std::vector<float> makeNoise (size_t length, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        std::vector<float> noise (length);

        for (auto& x : noise)
            x = uniform (random);

        return noise;
    }

    // CPU time of processBlock for one second of stereo audio; the benchmark's time is the figure
    // (CPU seconds per audio second). Noise through the default zone: every bin is analysed,
    // classified and resynthesised.
    void processOneSecond (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const double rate = (double) state.range (0);
        const int blockSize = 512;

        TessarineAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);

        const int numBlocks = (int) rate / blockSize;
        juce::AudioBuffer<float> noise (2, numBlocks * blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto samples = makeNoise ((size_t) noise.getNumSamples(), 1 + (unsigned) ch);
            noise.copyFrom (ch, 0, samples.data(), noise.getNumSamples());
        }

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            for (int b = 0; b < numBlocks; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, noise, ch, b * blockSize, blockSize);

                processor.processBlock (block, midi);
            }
        }

        state.counters["audioSeconds"] = benchmark::Counter ((double) state.iterations());
        state.counters["framesPerSecond"] = benchmark::Counter ((double) numBlocks * blockSize / ProcessorAccess::engine (processor).hopSize);
    }

    //==============================================================================
    // One processed frame at 44100 Hz, step by step. The engine is run on noise first, so every
    // buffer holds what a real frame finds there; before each timed run of a step the engine's
    // frame state is put back, so each run sees the same input.
    struct FrameState
    {
        explicit FrameState (SpectralEngine& e)
            : engine (e)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                save (frames[ch], e.frameBuffer[ch].data, e.transformSize);
                save (magnitudes[ch], e.magnitude[ch].data, e.binCount);
                save (steps[ch], e.stepPhasor[ch].data, e.transformSize);
                save (outs[ch], e.outPhasor[ch].data, e.transformSize);
            }

            save (counters, e.onsetCounter.data, e.binCount);
        }

        void restore()
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                std::copy (frames[ch].begin(), frames[ch].end(), engine.frameBuffer[ch].data);
                std::copy (magnitudes[ch].begin(), magnitudes[ch].end(), engine.magnitude[ch].data);
                std::copy (steps[ch].begin(), steps[ch].end(), engine.stepPhasor[ch].data);
                std::copy (outs[ch].begin(), outs[ch].end(), engine.outPhasor[ch].data);
            }

            std::copy (counters.begin(), counters.end(), engine.onsetCounter.data);
        }

        template <typename T>
        static void save (std::vector<T>& to, const T* from, int n)    { to.assign (from, from + n); }

        SpectralEngine& engine;
        std::vector<float> frames[2], magnitudes[2], steps[2], outs[2];
        std::vector<int32_t> counters;
    };

    enum class Step { nothing, oversample, analyse, phaseDifference, frequencyRows, classify, synthesise, transform };

    void frameStep (benchmark::State& state, Step step)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        TessarineAudioProcessor processor;
        processor.prepareToPlay (44100.0, 512);
        auto& e = ProcessorAccess::engine (processor);

        const auto left = makeNoise (44100, 1);
        const auto right = makeNoise (44100, 2);
        float a, b;

        for (size_t i = 0; i < left.size() && (i < 40000 || e.hopCounter != 0); ++i)
            e.processSample (left[i], right[i], a, b);

        // The state in the middle of a frame: oversampled input for the analysis, analysed spectra
        // for the later steps.
        e.oversampleChannel (0);
        e.oversampleChannel (1);

        if (step != Step::oversample && step != Step::analyse && step != Step::transform)
        {
            e.analyseFrame();
            e.phaseDifference (0);
            e.estimateFrequencyRows (0);
            e.phaseDifference (1);
            e.estimateFrequencyRows (1);
        }

        FrameState saved (e);

        for (auto _ : state)
        {
            state.PauseTiming();
            saved.restore();
            state.ResumeTiming();

            switch (step)
            {
                case Step::oversample:      e.oversampleChannel (0); e.oversampleChannel (1); break;
                case Step::analyse:         e.analyseFrame(); break;
                case Step::phaseDifference: e.phaseDifference (0); e.phaseDifference (1); break;
                case Step::frequencyRows:   e.estimateFrequencyRows (0); e.estimateFrequencyRows (1); break;
                case Step::classify:        e.classifyBins(); break;
                case Step::synthesise:      for (int ch = 0; ch < 2; ++ch) { e.synthesiseChannel (ch); e.overlapAddChannel (ch); } break;
                case Step::transform:       e.transform->performTransform (e.frameBuffer[0].data); break;
                case Step::nothing:         break;
            }

            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (processOneSecond)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);

// The cost of pausing the clock around each restore: subtract it from the steps below.
BENCHMARK_CAPTURE (frameStep, timingOverheadOnly, Step::nothing)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, oversampleBothChannels, Step::oversample)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, analyseFrameWithTwoTransforms, Step::analyse)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, phaseDifferenceBothChannels, Step::phaseDifference)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, frequencyRowsBothChannels, Step::frequencyRows)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, classifyAndPublish, Step::classify)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, synthesiseAndOverlapAddBothChannels, Step::synthesise)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, oneTransform, Step::transform)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
