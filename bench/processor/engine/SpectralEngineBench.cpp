#include <benchmark/benchmark.h>

#include "EngineSettings.h"
#include "HartleyTransform.h"
#include "SpectralEngineTestAccess.h"
#include "TestSignals.h"

#include <algorithm>
#include <vector>

// One processed frame at 44100 Hz, step by step, on the engine alone with the plug-in's default
// settings. The engine is run on noise first, so every buffer holds what a real frame finds there;
// before each timed run of a step the frame's state is put back, so each run sees the same input.
namespace
{
    using Access = EngineAccess;

    struct FrameState
    {
        explicit FrameState (SpectralEngine& e)
            : engine (e)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                save (frames[ch], Access::frameBuffer (e, ch), Access::transformSize (e));
                save (magnitudes[ch], Access::magnitude (e, ch), Access::binCount (e));
                save (steps[ch], Access::stepPhasor (e, ch), Access::transformSize (e));
                save (outs[ch], Access::outPhasor (e, ch), Access::transformSize (e));
            }

            save (counters, Access::onsetCounter (e), Access::binCount (e));
        }

        void restore()
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                std::copy (frames[ch].begin(), frames[ch].end(), Access::frameBuffer (engine, ch));
                std::copy (magnitudes[ch].begin(), magnitudes[ch].end(), Access::magnitude (engine, ch));
                std::copy (steps[ch].begin(), steps[ch].end(), Access::stepPhasor (engine, ch));
                std::copy (outs[ch].begin(), outs[ch].end(), Access::outPhasor (engine, ch));
            }

            std::copy (counters.begin(), counters.end(), Access::onsetCounter (engine));
        }

        template <typename T>
        static void save (std::vector<T>& to, const T* from, int n)    { to.assign (from, from + n); }

        SpectralEngine& engine;
        std::vector<float> frames[2], magnitudes[2], steps[2], outs[2];
        std::vector<int32_t> counters;
    };

    // The engine with a second of noise behind it, stopped at a frame boundary.
    struct EngineOnNoise
    {
        EngineOnNoise()
        {
            EngineSettings::applyDefaults (engine, zoneMap);
            EngineSettings::prepare (engine, 44100.0);

            float a, b;

            for (size_t i = 0; i < left.size() && (i < 40000 || Access::hopCounter (engine) != 0); ++i)
                engine.processSample (left[i], right[i], a, b);
        }

        ZoneMap zoneMap;
        SpectralEngine engine { zoneMap };
        const std::vector<float> left = TestSignals::noise (44100, 1), right = TestSignals::noise (44100, 2);
    };

    enum class Step { nothing, oversample, analyse, phaseDifference, frequencyRows, classify, synthesise, transform };

    void frameStep (benchmark::State& state, Step step, bool fourLanes = false)
    {
        EngineOnNoise noise;
        auto& e = noise.engine;

        if (fourLanes)
            Access::useAvx2 (e, false);

        // The state in the middle of a frame: oversampled input for the analysis, analysed spectra
        // for the later steps.
        Access::oversampleChannel (e, 0);
        Access::oversampleChannel (e, 1);

        if (step != Step::oversample && step != Step::analyse && step != Step::transform)
        {
            Access::analyseFrame (e);
            Access::phaseDifference (e, 0);
            Access::estimateFrequencyRows (e, 0);
            Access::phaseDifference (e, 1);
            Access::estimateFrequencyRows (e, 1);
        }

        FrameState saved (e);

        for (auto _ : state)
        {
            state.PauseTiming();
            saved.restore();
            state.ResumeTiming();

            switch (step)
            {
                case Step::oversample:      Access::oversampleChannel (e, 0); Access::oversampleChannel (e, 1); break;
                case Step::analyse:         Access::analyseFrame (e); break;
                case Step::phaseDifference: Access::phaseDifference (e, 0); Access::phaseDifference (e, 1); break;
                case Step::frequencyRows:   Access::estimateFrequencyRows (e, 0); Access::estimateFrequencyRows (e, 1); break;
                case Step::classify:        Access::classifyBins (e); break;
                case Step::synthesise:      for (int ch = 0; ch < 2; ++ch) { Access::synthesiseChannel (e, ch); Access::overlapAddChannel (e, ch); } break;
                case Step::transform:       Access::transform (e)->performTransform (Access::frameBuffer (e, 0)); break;
                case Step::nothing:         break;
            }

            benchmark::ClobberMemory();
        }
    }

    // The samples between two frames, as the processor hands them over: the rings and the hop
    // count of one run, without the frame that the last sample of a hop runs (that one runs with
    // the clock stopped).
    void perSample (benchmark::State& state)
    {
        EngineOnNoise noise;
        auto& e = noise.engine;
        const int samplesBetweenFrames = (int) Access::hopSize (e) - 1;
        const auto& left = noise.left;
        std::vector<float> outLeft (left.size()), outRight (left.size());
        float a = 0.0f, b = 0.0f;
        size_t i = 0;

        for (auto _ : state)
        {
            if (i + (size_t) samplesBetweenFrames + 1 > left.size())
                i = 0;

            e.processBlock (&left[i], &noise.right[i], &outLeft[i], &outRight[i], samplesBetweenFrames);
            i += (size_t) samplesBetweenFrames;

            state.PauseTiming();
            e.processSample (noise.left[i], noise.right[i], a, b);
            i += 1;
            state.ResumeTiming();

            benchmark::DoNotOptimize (outLeft.data());
            benchmark::DoNotOptimize (outRight.data());
        }

        state.SetItemsProcessed (state.iterations() * samplesBetweenFrames);
    }

    // One second of stereo noise through the engine with the default settings, in blocks of 512
    // as the processor feeds it: the engine's whole cost per second of audio (10 ms is 1 % of one
    // core).
    void processOneSecond (benchmark::State& state)
    {
        const auto rate = (double) state.range (0);
        ZoneMap zoneMap;
        SpectralEngine engine { zoneMap };
        EngineSettings::applyDefaults (engine, zoneMap);
        EngineSettings::prepare (engine, rate);

        const auto left = TestSignals::noise ((size_t) rate, 1), right = TestSignals::noise ((size_t) rate, 2);
        std::vector<float> outLeft (left.size()), outRight (right.size());
        constexpr size_t blockSize = 512;

        for (auto _ : state)
        {
            for (size_t i = 0; i < left.size(); i += blockSize)
            {
                const auto n = (int) std::min (blockSize, left.size() - i);
                engine.processBlock (&left[i], &right[i], &outLeft[i], &outRight[i], n);
            }

            benchmark::DoNotOptimize (outLeft.data());
            benchmark::DoNotOptimize (outRight.data());
        }
    }
}

// The cost of pausing the clock around each restore: subtract it from the steps below.
BENCHMARK_CAPTURE (frameStep, timingOverheadOnly, Step::nothing)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, oversampleBothChannels, Step::oversample)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, analyseFrameWithTwoTransforms, Step::analyse)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, phaseDifferenceBothChannels, Step::phaseDifference)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, frequencyRowsBothChannels, Step::frequencyRows)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, classifyAndPublish, Step::classify)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, synthesiseAndOverlapAddBothChannels, Step::synthesise)->Unit (benchmark::kMicrosecond);
// The same two steps four bins at a time, as on a processor without AVX2.
BENCHMARK_CAPTURE (frameStep, classifyAndPublishSse2, Step::classify, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, synthesiseAndOverlapAddBothChannelsSse2, Step::synthesise, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frameStep, oneTransform, Step::transform)->Unit (benchmark::kMicrosecond);
BENCHMARK (perSample)->Unit (benchmark::kMicrosecond);
BENCHMARK (processOneSecond)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);
