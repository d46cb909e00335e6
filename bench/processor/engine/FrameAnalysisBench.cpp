/*
 * AnalysedNoise runs an engine with default settings on seeded noise, then copies its frame,
 * magnitude, average, phasor and onset buffers. Each step works on those copies, while reading
 * sizes, the input ring and its index from the engine through EngineAccess. analysisStep picks the
 * instruction set from the argument and builds this state once. It then repeats a single step per
 * iteration on the same buffers. Nothing is restored between iterations, so a step that writes
 * into its own inputs runs later iterations on its own output.
 */
#include <benchmark/benchmark.h>

#include "EngineSettings.h"
#include "FrameAnalysis.h"
#include "Oversampling.h"
#include "SpectralEngineTestAccess.h"
#include "TestSignals.h"

#include <vector>

// The oversampling and the analysis steps of one channel (measureBins: both) at each width, on the
// buffers of an engine that has run on noise, without the engine around them: finer than the frame
// steps of SpectralEngineBench.cpp and with no clock stopped between runs. The argument is the
// width: 0 four lanes (SSE2), 1 eight lanes (AVX2).
namespace
{
    using Access = EngineAccess;
    using VectorMaths::InstructionSet;

    // An engine with a second of noise behind it, stopped after a whole processed frame, and copies
    // of its buffers for the steps to work on.
    struct AnalysedNoise
    {
        explicit AnalysedNoise (double rate)
        {
            EngineSettings::applyDefaults (engine, zoneMap);
            EngineSettings::prepare (engine, rate);

            const auto left = TestSignals::noise ((size_t) rate, 1), right = TestSignals::noise ((size_t) rate, 2);
            // a and b only receive the engine's output samples, which are never read.
            float a, b;

            // Feeds at least half a second of noise, then keeps feeding until the hop counter is
            // back at zero, so the engine stops on a frame boundary; the loop also ends if the
            // one-second signal runs out.
            for (size_t i = 0; i < left.size() && (i < (size_t) rate / 2 || Access::hopCounter (engine) != 0); ++i)
                engine.processSample (left[i], right[i], a, b);

            const int n = Access::transformSize (engine), bins = Access::binCount (engine);
            windowBySubPoint.resize ((size_t) n);
            scratch.resize ((size_t) Oversampling::scratchLength (Access::frameLen (engine)));
            // The window is regrouped once here, so the timed oversample step only reads
            // windowBySubPoint.
            Oversampling::regroupWindow (Access::window (engine), Access::frameLen (engine), Access::oversampling (engine),
                                         windowBySubPoint.data());

            for (int ch = 0; ch < 2; ++ch)
            {
                // The frame and phasor copies hold transformSize values and the per-bin copies
                // hold binCount values; rows and lookupRows are only sized, with zeros, since
                // nothing is copied into them from the engine.
                frame[ch].assign (Access::frameBuffer (engine, ch), Access::frameBuffer (engine, ch) + n);
                magnitude[ch].assign (Access::magnitude (engine, ch), Access::magnitude (engine, ch) + bins);
                avgMag[ch].assign (Access::avgMag (engine, ch), Access::avgMag (engine, ch) + bins);
                stepPhasor[ch].assign (Access::stepPhasor (engine, ch), Access::stepPhasor (engine, ch) + n);
                prevPhasor[ch].assign (Access::prevPhasor (engine, ch), Access::prevPhasor (engine, ch) + n);
                rows[ch].resize ((size_t) bins);
                lookupRows[ch].resize ((size_t) bins);
            }

            prevSum.assign (Access::prevSum (engine), Access::prevSum (engine) + bins);
            // sumRatio is sized to binCount but starts at zero rather than as a copy.
            sumRatio.resize ((size_t) bins);
            onsetCounter.assign (Access::onsetCounter (engine), Access::onsetCounter (engine) + bins);
        }

        // Packs the engine's hop fraction, hops per frame, bin width in Hz, oversampling factor as
        // a float and sample rate into the scale that estimateFrequencyRows takes.
        FrameAnalysis::RowScale rowScale() const
        {
            return { Access::hopFraction (engine), Access::hopsPerFrame (engine), Access::binHz (engine),
                     (float) Access::oversampling (engine), Access::sampleRate (engine) };
        }

        ZoneMap zoneMap;
        // Declared after zoneMap because members initialise in declaration order, and the engine
        // is constructed with the map.
        SpectralEngine engine { zoneMap };
        std::vector<float> windowBySubPoint, scratch, frame[2], magnitude[2], avgMag[2], stepPhasor[2], prevPhasor[2],
                           rows[2], lookupRows[2], prevSum, sumRatio;
        std::vector<int32_t> onsetCounter;
    };

    enum class Step { oversample, reorder, measure, phaseDifference, frequencyRows };

    void analysisStep (benchmark::State& state, Step step, double rate)
    {
        // Any argument other than 1 selects SSE2.
        const auto set = state.range (0) == 1 ? InstructionSet::avx2 : InstructionSet::sse2;

        // Returns before any engine is built, so a processor without AVX2 never runs the
        // eight-lane path.
        if (set == InstructionSet::avx2 && VectorMaths::widestInstructionSet() != InstructionSet::avx2)
        {
            state.SkipWithError ("this processor has no AVX2");
            return;
        }

        AnalysedNoise s (rate);
        auto& e = s.engine;
        const int bins = Access::binCount (e);
        // Read once outside the loop, so the timed frequency-rows step does no engine lookups.
        const auto scale = s.rowScale();

        for (auto _ : state)
        {
            switch (step)
            {
                case Step::oversample:
                    // Reads channel 0's input ring from the engine's current index and writes into
                    // the copied frame, not into the engine's own buffer.
                    Oversampling::oversampleFrame (Access::inRing (e, 0), Access::inIndex (e), Access::frameLen (e), Access::oversampling (e),
                                                   s.windowBySubPoint.data(), s.scratch.data(), s.frame[0].data(), set);
                    break;
                case Step::reorder:
                    FrameAnalysis::reorderSpectrum (s.frame[0].data(), Access::transformSize (e), set);
                    break;
                case Step::measure:
                    // The only step given both channels: the frames, magnitudes and averages go in
                    // as pairs, while prevSum, sumRatio and onsetCounter are single arrays shared
                    // by both.
                    FrameAnalysis::measureBins ({ s.frame[0].data(), s.frame[1].data() }, bins, 0.5f, 1.0e-20f,
                                                { s.magnitude[0].data(), s.magnitude[1].data() }, { s.avgMag[0].data(), s.avgMag[1].data() },
                                                s.prevSum.data(), s.sumRatio.data(), s.onsetCounter.data(), set);
                    break;
                case Step::phaseDifference:
                    FrameAnalysis::phaseDifference (s.frame[0].data(), s.magnitude[0].data(), s.onsetCounter.data(), bins,
                                                    s.stepPhasor[0].data(), s.prevPhasor[0].data(), set);
                    break;
                case Step::frequencyRows:
                    FrameAnalysis::estimateFrequencyRows (s.stepPhasor[0].data(), bins, scale, s.rows[0].data(), s.lookupRows[0].data(), set);
                    break;
            }

            // Makes the step's stores count as observable, so the compiler cannot remove them.
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK_CAPTURE (analysisStep, oversampleOneChannel44k, Step::oversample, 44100.0)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
// Oversampling is the only step also timed at 96000 Hz; every other step uses 44100 Hz.
BENCHMARK_CAPTURE (analysisStep, oversampleOneChannel96k, Step::oversample, 96000.0)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (analysisStep, reorderOneSpectrum, Step::reorder, 44100.0)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (analysisStep, measureBinsBothChannels, Step::measure, 44100.0)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (analysisStep, phaseDifferenceOneChannel, Step::phaseDifference, 44100.0)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (analysisStep, frequencyRowsOneChannel, Step::frequencyRows, 44100.0)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
