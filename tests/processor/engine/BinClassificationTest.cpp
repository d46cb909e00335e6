/*
 * Checks how the engine assigns each frequency bin to a zone and what that assignment does to the
 * bin. Each test prepares the engine at 44.1 kHz, draws zones on the zone map and runs a sine to a
 * frame boundary through the fixture. It then either runs the whole analysis and classification,
 * or calls the Access steps one by one so that a single stage can be fed chosen values. Results
 * are read back from binZone and binZoneIndex, from the channel magnitudes, which are zero for
 * silenced bins, and from the age field of the newest display frame.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace TestSignals;

namespace
{
    using BinClassificationTest = EngineFixture;
}

// Zones 3 and 5 both cover the 1 kHz bin. The cell value 0x14 is bits 0x04 and 0x10, and the bin
// must get the settings at index 4, the higher zone 5.
TEST_F (BinClassificationTest, OverlappingZonesAreGovernedByTheHighest)
{
    prepare (44100.0);
    drawZone (1, 0.0f, 0.0f, 0.1f, 0.1f);
    drawZone (3, 0.0f, 0.0f, 1.0f, 1.0f);
    drawZone (5, 0.2f, 0.2f, 0.8f, 0.8f, true);

    runToFrameBoundary (sine (6 * 2048, 1000.0, 44100.0, 0.5f, 0.5f));
    analyseAndClassify();

    const int bin = binOf (1000.0);
    const auto* frame = newestDisplayFrame();
    const int row = (int) frame[bin].row;
    // Maps pan -1..1 onto columns: -1 gives column -1, 0 gives 255 and 1 gives 511.
    const int column = (int) (frame[bin].pan * 256.0f + 255.0f);
    ASSERT_EQ (zoneMap.getCell (row, column), 0x14) << "inside zones 3 and 5";
    EXPECT_EQ (binZone()[bin], zoneSettings (4));
    EXPECT_EQ (binZoneIndex()[bin], 4);
}

namespace
{
    // Zones 1 (left half, low) and 2 (right half, low); a left-only tone in zone 1, a right-only
    // tone in zone 2, a centred high tone outside both.
    struct ThreeTones
    {
        static constexpr double leftHz = 440.0, rightHz = 880.0, highHz = 15000.0;

        // Sums the three sines sample by sample into one stereo signal of the given length.
        static Signal make (size_t length)
        {
            const auto a = sine (length, leftHz, 44100.0, 0.3f, 0.0f);
            const auto b = sine (length, rightHz, 44100.0, 0.0f, 0.3f);
            const auto c = sine (length, highHz, 44100.0, 0.3f, 0.3f);
            Signal s (length);
            for (size_t i = 0; i < length; ++i)
                s[i] = { a[i].first + b[i].first + c[i].first, a[i].second + b[i].second + c[i].second };
            return s;
        }
    };
}

// Each row gives the zone index expected for the left, right and high tones, or none when the bin
// is silenced. The rows cover plain and inverted modes, with and without solo on zone 2, and say
// whether the left tone's bin gets an age.
TEST_F (BinClassificationTest, ClassificationTableOfModesAndSolo)
{
    constexpr int none = -1;
    struct Case { bool inverted; int solo; int left, right, high; bool leftAgeWritten; };
    const Case cases[] = {
        { false, -1, 0, 1, none, true },
        { false, 1, none, 1, none, true },      // solo on zone 2: zone 1's bins silenced, their age still written
        { true, -1, none, none, 0, false },
        { true, 1, 0, none, 0, true },          // inverted solo on zone 2: zone 2 silenced, the rest passes
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "inverted " << c.inverted << " solo " << c.solo);
        prepare (44100.0);
        drawZone (1, 0.0f, 0.3f, 0.4f, 1.0f);
        drawZone (2, 0.6f, 0.3f, 1.0f, 1.0f);
        setInverted (c.inverted);
        setSolo (c.solo);

        runToFrameBoundary (ThreeTones::make (6 * 2048));

        // Mark the ages of the frame about to be written: records that get no age keep the mark.
        auto* target = DisplayFramesAccess::nextFrame (Access::displayFrames (engine));
        // Every age in the next frame is set to 12345 before classification, so a record still
        // holding it was not given an age.
        for (int j = 0; j < binCount(); ++j)
            target[j].age = 12345;

        analyseAndClassify();

        const auto check = [&] (double hz, int expected, const char* name)
        {
            const int bin = binOf (hz);
            SCOPED_TRACE (name);
            EXPECT_EQ (binZone()[bin], expected == none ? nullptr : zoneSettings (expected));

            const bool silenced = expected == none;
            // A bin counts as silenced only when both channel magnitudes are exactly zero, and
            // that must match having no zone.
            EXPECT_EQ (magnitude (0)[bin] == 0.0f && magnitude (1)[bin] == 0.0f, silenced);
        };

        check (ThreeTones::leftHz, c.left, "left");
        check (ThreeTones::rightHz, c.right, "right");
        check (ThreeTones::highHz, c.high, "high");

        EXPECT_EQ (target[binOf (ThreeTones::leftHz)].age != 12345, c.leftAgeWritten);

        if (! c.inverted)
        {
            EXPECT_EQ (target[binOf (ThreeTones::highHz)].age, 12345) << "outside every zone: no age";
        }
    }
}

// The displayed age is the onset counter times 3 divided by the zone's onset length in frames,
// truncated to an integer. A counter equal to the length gives age 3.
TEST_F (BinClassificationTest, TransientAgeGrowsByThreePerOnsetLength)
{
    prepare (44100.0);
    drawZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
    runToFrameBoundary (sine (6 * 2048, 1000.0, 44100.0, 0.5f, 0.5f));
    analyseAndClassify();

    const int bin = binOf (1000.0);
    const float length = engine.zoneSettings[0].onsetLengthFrames.load();
    EXPECT_EQ (newestDisplayFrame()[bin].age, (int32_t) ((float) onsetCounter()[bin] * (3.0f / length)));
}

TEST_F (BinClassificationTest, RotationIdentitySwapAndNearSilentChannels)
{
    // rotCos -1 with rotSin 0 keeps the channels as they are, while rotCos 0 with rotSin -1 swaps
    // their magnitudes.
    struct Case { float left, right, c, s; bool swapped; };
    const Case cases[] = {
        { 0.5f, 0.25f, -1.0f, 0.0f, false },
        { 0.5f, 0.25f, 0.0f, -1.0f, true },
        { 0.5f, 0.0f, 0.0f, -1.0f, true },      // right channel silent: it takes the left's phase
        { 0.0f, 0.5f, 0.0f, -1.0f, true },      // and the reverse
        { 0.5f, 0.0f, -1.0f, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.left << " " << c.right << " " << c.c << " " << c.s);
        prepare (44100.0);
        drawZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
        runToFrameBoundary (sine (6 * 2048, 1000.0, 44100.0, c.left, c.right));
        // Stops before classification so the magnitudes and phasors can be captured, and the
        // rotation set, before classifyBins runs on its own.
        analyseUpToClassification();

        const int bin = binOf (1000.0);
        const float m0 = magnitude (0)[bin];
        const float m1 = magnitude (1)[bin];
        const int loud = c.left > 0.0f ? 0 : 1;
        const float stepRe = stepPhasor (loud)[bin];
        const float outRe = outPhasor (loud)[bin];

        engine.zoneSettings[0].rotCos = c.c;
        engine.zoneSettings[0].rotSin = c.s;
        Access::classifyBins (engine);

        // With one channel silent, the loud channel's magnitude goes wholly to one side, and the
        // silent side takes the loud channel's step and output phasors.
        if (c.left == 0.0f || c.right == 0.0f)
        {
            // The silent channel's own magnitude takes no part: the loud one is split by c and s.
            const float loudMagnitude = loud == 0 ? m0 : m1;
            EXPECT_EQ (magnitude (loud)[bin], c.swapped ? 0.0f : loudMagnitude);
            EXPECT_EQ (magnitude (1 - loud)[bin], c.swapped ? loudMagnitude : 0.0f);
            EXPECT_EQ (stepPhasor (1 - loud)[bin], stepRe);
            EXPECT_EQ (outPhasor (1 - loud)[bin], outRe);
        }
        else
        {
            EXPECT_EQ (magnitude (0)[bin], c.swapped ? m1 : m0);
            EXPECT_EQ (magnitude (1)[bin], c.swapped ? m0 : m1);
        }
    }
}

TEST_F (BinClassificationTest, HardPannedSoundBelongsToZonesThatTouchItsEdge)
{
    // A full-width rectangle reaches columns 0..510; hard-left sound falls on column -1 and
    // hard-right on column 511, and both belong to the zone.
    struct Case { float left, right; bool zone, inverted, kept; };
    const Case cases[] = {
        { 0.5f, 0.0f, true, false, true },  { 0.0f, 0.5f, true, false, true },
        { 0.5f, 0.0f, false, false, false }, { 0.0f, 0.5f, false, false, false },
        { 0.5f, 0.0f, true, true, false },  { 0.0f, 0.5f, true, true, false },
        { 0.5f, 0.0f, false, true, true },  { 0.0f, 0.5f, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.left << " / " << c.right << (c.zone ? " zone" : " no zone")
                                         << (c.inverted ? " inverted" : ""));
        prepare (44100.0);
        drawZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
        // With no zone, nothing covers either edge, so plain mode removes the tone and inverted
        // mode keeps it.
        if (! c.zone)
            removeAllZones();
        setInverted (c.inverted);

        const auto input = sine (40 * 512, 1000.0, 44100.0, c.left, c.right);
        const auto output = runEngine (engine, input);
        const bool right = c.right > 0.0f;
        // Divides the output RMS over blocks 30 to 40 of 512 samples by the input RMS over blocks
        // 20 to 40, on the channel that sounds. A kept tone gives 1 within 0.01, and a removed one
        // gives less than 1e-3.
        const double ratio = rms (output, 30 * 512, 40 * 512, right) / rms (input, 20 * 512, 40 * 512, right);

        if (c.kept)
        {
            EXPECT_NEAR (ratio, 1.0, 0.01);
        }
        else
        {
            EXPECT_LT (ratio, 1.0e-3);
        }
    }
}

// Feeds chosen counters and onset lengths straight into classifyBins and checks that counters and
// ages stop at the int32 limits instead of wrapping.
TEST_F (BinClassificationTest, CountersAndAgesSaturateInsteadOfWrapping)
{
    prepare (44100.0);
    drawZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
    runToFrameBoundary (sine (6 * 2048, 1000.0, 44100.0, 0.5f, 0.5f));

    // A bin that has counted for months stays at the limit.
    const int bin = binOf (1000.0);
    // A counter already at the int32 maximum must stay there through analyseFrame rather than wrap
    // to negative.
    onsetCounter()[bin] = std::numeric_limits<int32_t>::max();
    Access::oversampleChannel (engine, 0);
    Access::oversampleChannel (engine, 1);
    Access::analyseFrame (engine);
    EXPECT_EQ (onsetCounter()[bin], std::numeric_limits<int32_t>::max());

    // The phase and row steps for both channels run once here, so the loop below only has to
    // repeat classifyBins.
    Access::phaseDifference (engine, 0);
    Access::estimateFrequencyRows (engine, 0);
    Access::phaseDifference (engine, 1);
    Access::estimateFrequencyRows (engine, 1);

    struct Case { float length; int32_t counter, age; };
    // Age is counter times 3 / length. 10 x 0.75 = 7.5 gives 7, -1 x 0.75 gives 0 and -1 x 6 gives
    // -6. 3 / 1e-45 is infinite in float, so a counter of 0 gives 0 and 3 gives the maximum. The
    // int32 maximum as a float is 2^31, and 2^31 x 0.75 = 1610612736.
    const Case cases[] = {
        { 4.0f, 10, 7 }, { 4.0f, -1, 0 }, { 0.5f, -1, -6 },
        { 1.0e-30f, 5, std::numeric_limits<int32_t>::max() },      // beyond the 32-bit range
        { 1.0e-45f, 0, 0 },                                         // 0 times infinity
        { 1.0e-45f, 3, std::numeric_limits<int32_t>::max() },
        { 4.0f, std::numeric_limits<int32_t>::max(), 1610612736 },   // 2^31 * 0.75
    };

    // Magnitudes and counters are saved once so that each case starts from the same analysed
    // state, since classifyBins changes them.
    const std::vector<int32_t> counters (onsetCounter(), onsetCounter() + binCount());
    const std::vector<float> m0 (magnitude (0), magnitude (0) + binCount());
    const std::vector<float> m1 (magnitude (1), magnitude (1) + binCount());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.length << " " << c.counter);
        std::copy (m0.begin(), m0.end(), magnitude (0));
        std::copy (m1.begin(), m1.end(), magnitude (1));
        std::copy (counters.begin(), counters.end(), onsetCounter());
        onsetCounter()[bin] = c.counter;
        engine.zoneSettings[0].onsetLengthFrames = c.length;

        Access::classifyBins (engine);
        EXPECT_EQ (newestDisplayFrame()[bin].age, c.age);
    }
}
