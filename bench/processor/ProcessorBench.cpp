#include <benchmark/benchmark.h>

#include "TessarineAudioProcessor.h"
#include "ProcessorTestAccess.h"
#include "SpectralEngineTestAccess.h"
#include "TestSignals.h"

#include <vector>

namespace
{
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
            const auto samples = TestSignals::noise ((size_t) noise.getNumSamples(), 1 + (unsigned) ch);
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
        state.counters["framesPerSecond"] = benchmark::Counter ((double) numBlocks * blockSize / EngineAccess::hopSize (ProcessorAccess::engine (processor)));
    }
}

BENCHMARK (processOneSecond)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
