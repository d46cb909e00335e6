/*
 * Times the whole processor on one second of seeded uniform noise, fed in 512-sample stereo blocks
 * after prepareToPlay at the rate given as the benchmark argument. The noise is made once, before
 * timing starts. Each timed iteration copies every block into a reused buffer and runs
 * processBlock on it, so the copying is counted in the figure.
 */
#include <benchmark/benchmark.h>

#include "processor/TessarineAudioProcessor.h"

#include <random>

namespace
{
    // CPU time of processBlock for one second of stereo audio; the benchmark's time is the figure.
    void processOneSecond (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const double rate = (double) state.range (0);
        const int blockSize = 512;

        TessarineAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);

        // Only whole blocks are processed. At 44100 Hz this is 86 blocks, or 44032 samples, a
        // little under a second. At 96000 Hz it is 187 blocks, or 95744 samples.
        const int numBlocks = (int) rate / blockSize;
        juce::AudioBuffer<float> noise (2, numBlocks * blockSize);
        std::mt19937 random (1);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, uniform (random));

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

        // Each iteration is one audio second, so the counter equals the iteration count.
        state.counters["audioSeconds"] = benchmark::Counter ((double) state.iterations());
    }
}

BENCHMARK (processOneSecond)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
