/*
 * Runs a fixture engine through prepared sample rates and test signals, then checks the per-bin
 * analysis state and the newest display frame. The simple tests call runToFrameBoundary followed
 * by analyseAndClassify and compare pan, row, amplitude, zone and onset counters with the
 * fixture's views of the engine's arrays. Other tests drive the pipeline one step at a time with
 * Access::oversampleChannel and Access::analyseFrame, so a snapshot taken between steps can be
 * compared with what the step wrote. AnalysisRun repeats a whole frame's oversampling and analysis
 * on copied state, so the SSE2 and AVX2 loops can be compared byte for byte from the same history.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "FrameAnalysis.h"
#include "Oversampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using namespace TestSignals;

namespace
{
    using FrameAnalysisTest = EngineFixture;
}

TEST_F (FrameAnalysisTest, CentredSineHasPanZeroRowOf440HzAndNoOnsetsOnceTheRingIsFull)
{
    prepare (44100.0);
    // The write index before the run is kept so the check below counts publishes relative to it,
    // whatever prepare left.
    const int before = DisplayFramesAccess::writeIndex (engine.getDisplayFrames());

    runToFrameBoundary (sine (10 * 2048 + 512, 440.0, 44100.0, 0.5f, 0.5f));
    // The expectation wraps the index with & 3, a ring of four, so 40 publishes are expected to
    // leave it back where it started.
    EXPECT_EQ (DisplayFramesAccess::writeIndex (engine.getDisplayFrames()), (before + 40) & 3) << "each processed frame publishes one";

    const int published = DisplayFramesAccess::writeIndex (engine.getDisplayFrames());
    // Classifying the analysed frame publishes one more display frame on top of those from the
    // run.
    analyseAndClassify();
    EXPECT_EQ (DisplayFramesAccess::writeIndex (engine.getDisplayFrames()), (published + 1) & 3);

    const auto* frame = newestDisplayFrame();
    // The centre bin and its two neighbours carry most of the tone's energy, so only those three
    // are checked.
    const int centre = binOf (440.0);

    for (int j = centre - 1; j <= centre + 1; ++j)
    {
        SCOPED_TRACE (j);
        // Both channels carry the same 0.5 amplitude, so the pan is expected to be exactly zero,
        // not just near it.
        EXPECT_EQ (frame[j].pan, 0.0f);
        EXPECT_NEAR (frame[j].row, 259.26f, 0.05f);
        // The displayed row is the mean of the two channels' rows, with the same rounding.
        EXPECT_EQ (frame[j].row, (binRow (0)[j] + binRow (1)[j]) * 0.5f);
        // The amplitude is the sum of both channels' averaged magnitudes, each with the 1e-20
        // epsilon added first.
        EXPECT_EQ (frame[j].amplitude, (avgMag (1)[j] + 1.0e-20f) + (avgMag (0)[j] + 1.0e-20f));
        // After ten or more frames of a steady tone, no bin near the tone is expected to be on its
        // onset frame, where the counter is -1.
        EXPECT_GE (onsetCounter()[j], 0);
        EXPECT_EQ (binZone()[j], zoneSettings (0)) << "the default zone covers the centre at 440 Hz";
    }
}

TEST_F (FrameAnalysisTest, OneSidedSignalIsPannedExactlyToItsSide)
{
    struct Case { float left, right, pan; };
    const Case cases[] = { { 0.5f, 0.0f, -1.0f }, { 0.0f, 0.5f, 1.0f } };

    for (const auto& c : cases)
    {
        // Each case prepares the engine again, so the averaged magnitudes of one side do not carry
        // into the other.
        prepare (44100.0);
        runToFrameBoundary (sine (10 * 2048, 1000.0, 44100.0, c.left, c.right));
        analyseAndClassify();

        const auto* frame = newestDisplayFrame();
        const auto& loud = avgMag (c.left > 0.0f ? 0 : 1);
        int checked = 0;

        for (int j = 0; j < binCount(); ++j)
        {
            // Only bins loud on the playing side are checked; near-silent bins have no meaningful
            // pan.
            if (loud[j] > 0.0034f)
            {
                ASSERT_EQ (frame[j].pan, c.pan) << "bin " << j;
                ++checked;
            }
        }

        // Requires more than three bins above the threshold, so the loop cannot pass by checking
        // nothing.
        EXPECT_GT (checked, 3);
    }
}

TEST_F (FrameAnalysisTest, SoundAbove22050HzHasRow512AndBelongsToZonesThatReachTheTop)
{
    prepare (96000.0);
    // Zone 1 is drawn across the whole map, from 0 to 1 on both axes.
    drawZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
    runToFrameBoundary (sine (10 * 4096, 30000.0, 96000.0, 0.5f, 0.5f));
    analyseAndClassify();

    const auto* frame = newestDisplayFrame();
    const int centre = binOf (30000.0);

    for (int j = centre - 1; j <= centre + 1; ++j)
    {
        // 30 kHz at 96 kHz lies above 22050 Hz, and both channels are expected to give row 512
        // there.
        EXPECT_EQ (binRow (0)[j], 512.0f) << j;
        EXPECT_EQ (binRow (1)[j], 512.0f) << j;
        EXPECT_EQ (frame[j].row, 512.0f) << j;
        EXPECT_EQ (binZone()[j], zoneSettings (0)) << "kept: the zone covers the whole map";
        // A magnitude above 1 shows that the bin was passed through, not muted.
        EXPECT_GT (magnitude (0)[j], 1.0f);
    }

    // A zone that stops below the top row does not reach it.
    drawZone (1, 0.0f, 0.03f, 1.0f, 1.0f);
    // Another 4096 samples make the engine analyse a new frame, so the redrawn zone takes effect.
    runToFrameBoundary (sine (4096, 30000.0, 96000.0, 0.5f, 0.5f));
    analyseAndClassify();
    EXPECT_EQ (binZone()[centre], nullptr);
    // A bin that belongs to no zone has its magnitude zeroed.
    EXPECT_EQ (magnitude (0)[centre], 0.0f);

    // Inverted, a bin outside every zone passes with the first zone's settings.
    setInverted (true);
    runToFrameBoundary (sine (4096, 30000.0, 96000.0, 0.5f, 0.5f));
    analyseAndClassify();
    EXPECT_EQ (binZone()[centre], zoneSettings (0));
    EXPECT_GT (magnitude (0)[centre], 1.0f);
}

TEST_F (FrameAnalysisTest, AveragedMagnitudesFollowTheCoefficient)
{
    for (float percent : { 0.0f, 99.0f })
    {
        prepare (44100.0);
        // The coefficient is read back from the engine rather than derived from the percent, so
        // the check uses whatever value the setter stored.
        setAveragingPercent (percent);
        const float a = engine.averaging.load();
        runToFrameBoundary (sine (6 * 2048, 440.0, 44100.0, 0.5f, 0.25f));

        Access::oversampleChannel (engine, 0);
        Access::oversampleChannel (engine, 1);
        // The snapshot is taken after oversampling but before analysis, so it holds the previous
        // frame's averages.
        const std::vector<float> before (avgMag (1), avgMag (1) + binCount());
        Access::analyseFrame (engine);

        for (int j = 0; j < binCount(); ++j)
        {
            const float m = magnitude (1)[j];
            // Exact equality expects the engine to compute before * a + m * (1 - a) with these
            // same float operations.
            ASSERT_EQ (avgMag (1)[j], before[(size_t) j] * a + m * (1.0f - a)) << j;

            if (percent == 0.0f)
            {
                // At 0 percent the expected coefficient leaves the average equal to this frame's
                // magnitude.
                ASSERT_EQ (avgMag (1)[j], m);
            }
        }
    }
}

TEST_F (FrameAnalysisTest, OnsetNeedsTheChannelSumToMoreThanDouble)
{
    struct Case { float rise; bool onset; };
    // A rise of exactly 2 is expected to give no onset, and 2.01 to give one, so the test pins the
    // threshold to a strict greater-than 2.
    const Case cases[] = { { 2.0f, false }, { 2.01f, true } };

    for (const auto& c : cases)
    {
        prepare (44100.0);

        // Broadband noise, so every bin's sum is far above epsilon.
        Signal noise (4 * 2048);
        std::mt19937 random (3);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        for (auto& s : noise)
            s = { uniform (random), uniform (random) };

        runToFrameBoundary (noise);
        Access::oversampleChannel (engine, 0);
        Access::oversampleChannel (engine, 1);
        // The oversampled frames are copied so they can be scaled and fed to a second analysis of
        // the same frame.
        const std::vector<float> frame0 (frameBuffer (0), frameBuffer (0) + 8192);
        const std::vector<float> frame1 (frameBuffer (1), frameBuffer (1) + 8192);

        Access::analyseFrame (engine);
        const std::vector<int32_t> counters (onsetCounter(), onsetCounter() + binCount());
        // Counters and sums are taken after the first analysis, as the history the second analysis
        // compares against.
        const std::vector<float> sums (Access::prevSum (engine), Access::prevSum (engine) + binCount());

        // The same frame again, scaled: every sum rises by the same factor.
        for (int i = 0; i < 8192; ++i)
        {
            frameBuffer (0)[i] = frame0[(size_t) i] * c.rise;
            frameBuffer (1)[i] = frame1[(size_t) i] * c.rise;
        }

        Access::analyseFrame (engine);

        // Bins far below the loud ones carry the transform's rounding noise, which does not scale.
        int checked = 0;

        for (int j = 0; j < binCount(); ++j)
        {
            // Bins with a first-frame sum below 1 are skipped because their rounding noise does
            // not scale with the input.
            if (sums[(size_t) j] < 1.0f)
                continue;

            ++checked;

            SCOPED_TRACE (testing::Message() << j << " sum " << sums[(size_t) j] << " ratio " << Access::sumRatio (engine)[j]);
            // An onset sets the counter to -1; any other bin's counter goes up by exactly one
            // frame.
            ASSERT_EQ (onsetCounter()[j], c.onset ? -1 : counters[(size_t) j] + 1);
            ASSERT_EQ (Access::sumRatio (engine)[j] > 2.0f, c.onset);
        }

        // Broadband noise must leave more than 1000 bins above the cut-off, or the loop would
        // prove little.
        EXPECT_GT (checked, 1000);
    }
}

TEST_F (FrameAnalysisTest, OnsetCounterIsMinusOneOnTheOnsetFrameThenCountsFrames)
{
    prepare (44100.0);

    // Silence, then a tone that starts exactly at a frame boundary.
    runToFrameBoundary (Signal (4 * 2048));
    const int bin = binOf (1000.0);
    std::vector<int32_t> seen;

    const auto tone = sine (8 * 512, 1000.0, 44100.0, 0.5f, 0.5f);

    for (size_t i = 0; i < tone.size(); ++i)
    {
        float a, b;
        engine.processSample (tone[i].first, tone[i].second, a, b);
        // A hop counter of zero marks the sample on which a frame has just been analysed, so each
        // entry records one frame.
        if (Access::hopCounter (engine) == 0)
            seen.push_back (onsetCounter()[bin]);
    }

    // The first frame that holds the tone has the onset; once the tone fills whole frames the
    // sum stops doubling and the counter counts.
    ASSERT_GE (seen.size(), 8u);
    // The first zero is the frame after the onset, so the entry before it must be -1, and from
    // there the counter counts 0, 1, 2 and so on.
    const auto firstCount = std::find (seen.begin(), seen.end(), 0);
    ASSERT_NE (firstCount, seen.end());
    EXPECT_EQ (*(firstCount - 1), -1);

    for (auto it = firstCount; it != seen.end(); ++it)
        EXPECT_EQ (*it, (int32_t) (it - firstCount));
}

namespace
{
    using VectorMaths::InstructionSet;

    // A processed frame's oversampling and analysis, run at one width on copies of the engine's
    // state, keeping everything each step wrote.
    struct AnalysisRun
    {
        // Each array holds what one step wrote for one channel, kept separately so every step can
        // be compared on its own.
        std::vector<float> frame[2], magnitude[2], avgMag[2], stepPhasor[2], prevPhasor[2], rows[2], lookupRows[2];
        std::vector<float> prevSum, sumRatio;
        std::vector<int32_t> onsetCounter;

        // History arrays such as avgMag, prevPhasor, prevSum and onsetCounter are copied before
        // use, so the engine's arrays are not written and two runs built from the same engine
        // start from the same state.
        AnalysisRun (SpectralEngine& e, InstructionSet set)
        {
            using Access = EngineAccess;
            const int n = Access::transformSize (e), bins = Access::binCount (e), frameLen = Access::frameLen (e);
            const int factor = Access::oversampling (e);
            const auto copy = [] (auto* p, int count) { return std::vector<std::remove_pointer_t<decltype (p)>> (p, p + count); };

            std::vector<float> windowBySubPoint ((size_t) n), scratch ((size_t) Oversampling::scratchLength (frameLen));
            // The window is regrouped by oversampling sub-point once, into a buffer of transform
            // size, and is shared by both channels.
            Oversampling::regroupWindow (Access::window (e), frameLen, factor, windowBySubPoint.data());

            for (int ch = 0; ch < 2; ++ch)
            {
                frame[ch].resize ((size_t) n);
                // Reads the engine's input ring at its current index, the same samples the
                // engine's own frame used.
                Oversampling::oversampleFrame (Access::inRing (e, ch), Access::inIndex (e), frameLen, factor,
                                               windowBySubPoint.data(), scratch.data(), frame[ch].data(), set);
                Access::transform (e)->performTransform (frame[ch].data());
                FrameAnalysis::reorderSpectrum (frame[ch].data(), n, set);

                magnitude[ch].resize ((size_t) bins);
                avgMag[ch] = copy (Access::avgMag (e, ch), bins);
                stepPhasor[ch].resize ((size_t) n);
                prevPhasor[ch] = copy (Access::prevPhasor (e, ch), n);
                rows[ch].resize ((size_t) bins);
                lookupRows[ch].resize ((size_t) bins);
            }

            prevSum = copy (Access::prevSum (e), bins);
            sumRatio.resize ((size_t) bins);
            onsetCounter = copy (Access::onsetCounter (e), bins);

            // The same 1e-20 epsilon the engine adds is passed here, and the onset counters are
            // updated in this call.
            FrameAnalysis::measureBins ({ frame[0].data(), frame[1].data() }, bins, e.averaging.load(), 1.0e-20f,
                                        { magnitude[0].data(), magnitude[1].data() }, { avgMag[0].data(), avgMag[1].data() },
                                        prevSum.data(), sumRatio.data(), onsetCounter.data(), set);

            const FrameAnalysis::RowScale scale { Access::hopFraction (e), Access::hopsPerFrame (e), Access::binHz (e),
                                                  (float) factor, Access::sampleRate (e) };

            for (int ch = 0; ch < 2; ++ch)
            {
                // phaseDifference reads the onset counters measureBins has just updated, so the
                // order of these calls matters.
                FrameAnalysis::phaseDifference (frame[ch].data(), magnitude[ch].data(), onsetCounter.data(), bins,
                                                stepPhasor[ch].data(), prevPhasor[ch].data(), set);
                FrameAnalysis::estimateFrequencyRows (stepPhasor[ch].data(), bins, scale, rows[ch].data(), lookupRows[ch].data(), set);
            }
        }
    };

    // Compares bytes, not values, so a -0.0 against a 0.0, or two NaNs with different bits, count
    // as a mismatch.
    template <typename T>
    bool sameBytes (const std::vector<T>& a, const std::vector<T>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0;
    }
}

TEST_F (FrameAnalysisTest, EveryStepGivesTheSameBitsAtEitherWidth)
{
    if (VectorMaths::widestInstructionSet() != InstructionSet::avx2)
        GTEST_SKIP() << "this processor runs only the four-lane loops";

    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        prepare (rate);
        // 60 percent averaging makes avgMag depend on earlier frames, so differences in history
        // would show up.
        setAveragingPercent (60.0f);

        // Tones under noise bursts that start and stop (onsets and sustained bins), with a stretch
        // where the right channel holds negative zeros and a stretch of loud, hard-left sound.
        const size_t length = 6 * (size_t) frameLen();
        Signal input (length);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);

        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            const auto tone = [t] (double hz) { return (float) std::sin (juce::MathConstants<double>::twoPi * hz * t); };
            // Noise plays for 700 samples in every 2100, at samples 0 to 699, 2100 to 2799 and so
            // on, so bins start and stop sounding.
            const float burst = (i / 700) % 3 == 0 ? uniform (random) : 0.0f;
            input[i] = { 0.4f * tone (523.0) + burst, 0.3f * tone (3100.0) + 0.6f * burst };

            // From half to three quarters of the input the right channel holds -0.0, which
            // sameBytes tells apart from 0.0.
            if (i > length / 2 && i < 3 * length / 4)
                input[i] = { 20.0f * tone (5000.0), -0.0f };
        }

        // The frames at three boundaries, each with the history of the frames before it.
        for (size_t start = 0, end = 4 * (size_t) frameLen(); end <= length; start = end, end += (size_t) frameLen())
        {
            // Each pass feeds only the next stretch of input, so the frames at 4, 5 and 6 frame
            // lengths each carry the history of the passes before.
            runToFrameBoundary (Signal (input.begin() + (std::ptrdiff_t) start, input.begin() + (std::ptrdiff_t) end));
            // Both runs are built from the same engine state, so any byte difference comes from
            // the instruction set alone.
            const AnalysisRun narrow (engine, InstructionSet::sse2), wide (engine, InstructionSet::avx2);

            for (int ch = 0; ch < 2; ++ch)
            {
                SCOPED_TRACE (testing::Message() << "up to sample " << end << ", channel " << ch);
                EXPECT_TRUE (sameBytes (narrow.frame[ch], wide.frame[ch]));
                EXPECT_TRUE (sameBytes (narrow.magnitude[ch], wide.magnitude[ch]));
                EXPECT_TRUE (sameBytes (narrow.avgMag[ch], wide.avgMag[ch]));
                EXPECT_TRUE (sameBytes (narrow.stepPhasor[ch], wide.stepPhasor[ch]));
                EXPECT_TRUE (sameBytes (narrow.prevPhasor[ch], wide.prevPhasor[ch]));
                EXPECT_TRUE (sameBytes (narrow.rows[ch], wide.rows[ch]));
                EXPECT_TRUE (sameBytes (narrow.lookupRows[ch], wide.lookupRows[ch]));
            }

            EXPECT_TRUE (sameBytes (narrow.prevSum, wide.prevSum));
            EXPECT_TRUE (sameBytes (narrow.sumRatio, wide.sumRatio));
            EXPECT_TRUE (sameBytes (narrow.onsetCounter, wide.onsetCounter));

            // The frame is not trivial: it has onsets and bins that count on.
            EXPECT_TRUE (std::count (narrow.onsetCounter.begin(), narrow.onsetCounter.end(), -1) > 0);
            EXPECT_TRUE (std::count_if (narrow.onsetCounter.begin(), narrow.onsetCounter.end(), [] (int32_t c) { return c > 0; }) > 0);
        }
    }
}
