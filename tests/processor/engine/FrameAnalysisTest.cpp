#include <gtest/gtest.h>

#include "EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace TestSignals;

namespace
{
    using FrameAnalysisTest = EngineFixture;
}

TEST_F (FrameAnalysisTest, CentredSineHasPanZeroRowOf440HzAndNoOnsetsOnceTheRingIsFull)
{
    prepare (44100.0);
    const int before = DisplayFramesAccess::writeIndex (engine.getDisplayFrames());

    runToFrameBoundary (sine (10 * 2048 + 512, 440.0, 44100.0, 0.5f, 0.5f));
    EXPECT_EQ (DisplayFramesAccess::writeIndex (engine.getDisplayFrames()), (before + 40) & 3) << "each processed frame publishes one";

    const int published = DisplayFramesAccess::writeIndex (engine.getDisplayFrames());
    analyseAndClassify();
    EXPECT_EQ (DisplayFramesAccess::writeIndex (engine.getDisplayFrames()), (published + 1) & 3);

    const auto* frame = newestDisplayFrame();
    const int centre = binOf (440.0);

    for (int j = centre - 1; j <= centre + 1; ++j)
    {
        SCOPED_TRACE (j);
        EXPECT_EQ (frame[j].pan, 0.0f);
        EXPECT_NEAR (frame[j].row, 259.26f, 0.05f);
        EXPECT_EQ (frame[j].row, (binRow (0)[j] + binRow (1)[j]) * 0.5f);
        EXPECT_EQ (frame[j].amplitude, (avgMag (1)[j] + 1.0e-20f) + (avgMag (0)[j] + 1.0e-20f));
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
        prepare (44100.0);
        runToFrameBoundary (sine (10 * 2048, 1000.0, 44100.0, c.left, c.right));
        analyseAndClassify();

        const auto* frame = newestDisplayFrame();
        const auto& loud = avgMag (c.left > 0.0f ? 0 : 1);
        int checked = 0;

        for (int j = 0; j < binCount(); ++j)
        {
            if (loud[j] > 0.0034f)
            {
                ASSERT_EQ (frame[j].pan, c.pan) << "bin " << j;
                ++checked;
            }
        }

        EXPECT_GT (checked, 3);
    }
}

TEST_F (FrameAnalysisTest, SoundAbove22050HzHasRow512AndBelongsToZonesThatReachTheTop)
{
    prepare (96000.0);
    drawZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
    runToFrameBoundary (sine (10 * 4096, 30000.0, 96000.0, 0.5f, 0.5f));
    analyseAndClassify();

    const auto* frame = newestDisplayFrame();
    const int centre = binOf (30000.0);

    for (int j = centre - 1; j <= centre + 1; ++j)
    {
        EXPECT_EQ (binRow (0)[j], 512.0f) << j;
        EXPECT_EQ (binRow (1)[j], 512.0f) << j;
        EXPECT_EQ (frame[j].row, 512.0f) << j;
        EXPECT_EQ (binZone()[j], zoneSettings (0)) << "kept: the zone covers the whole map";
        EXPECT_GT (magnitude (0)[j], 1.0f);
    }

    // A zone that stops below the top row does not reach it.
    drawZone (1, 0.0f, 0.03f, 1.0f, 1.0f);
    runToFrameBoundary (sine (4096, 30000.0, 96000.0, 0.5f, 0.5f));
    analyseAndClassify();
    EXPECT_EQ (binZone()[centre], nullptr);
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
        setAveragingPercent (percent);
        const float a = engine.averaging.load();
        runToFrameBoundary (sine (6 * 2048, 440.0, 44100.0, 0.5f, 0.25f));

        Access::oversampleChannel (engine, 0);
        Access::oversampleChannel (engine, 1);
        const std::vector<float> before (avgMag (1), avgMag (1) + binCount());
        Access::analyseFrame (engine);

        for (int j = 0; j < binCount(); ++j)
        {
            const float m = magnitude (1)[j];
            ASSERT_EQ (avgMag (1)[j], before[(size_t) j] * a + m * (1.0f - a)) << j;

            if (percent == 0.0f)
            {
                ASSERT_EQ (avgMag (1)[j], m);
            }
        }
    }
}

TEST_F (FrameAnalysisTest, OnsetNeedsTheChannelSumToMoreThanDouble)
{
    struct Case { float rise; bool onset; };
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
        const std::vector<float> frame0 (frameBuffer (0), frameBuffer (0) + 8192);
        const std::vector<float> frame1 (frameBuffer (1), frameBuffer (1) + 8192);

        Access::analyseFrame (engine);
        const std::vector<int32_t> counters (onsetCounter(), onsetCounter() + binCount());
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
            if (sums[(size_t) j] < 1.0f)
                continue;

            ++checked;

            SCOPED_TRACE (testing::Message() << j << " sum " << sums[(size_t) j] << " ratio " << Access::sumRatio (engine)[j]);
            ASSERT_EQ (onsetCounter()[j], c.onset ? -1 : counters[(size_t) j] + 1);
            ASSERT_EQ (Access::sumRatio (engine)[j] > 2.0f, c.onset);
        }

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
        if (Access::hopCounter (engine) == 0)
            seen.push_back (onsetCounter()[bin]);
    }

    // The first frame that holds the tone has the onset; once the tone fills whole frames the
    // sum stops doubling and the counter counts.
    ASSERT_GE (seen.size(), 8u);
    const auto firstCount = std::find (seen.begin(), seen.end(), 0);
    ASSERT_NE (firstCount, seen.end());
    EXPECT_EQ (*(firstCount - 1), -1);

    for (auto it = firstCount; it != seen.end(); ++it)
        EXPECT_EQ (*it, (int32_t) (it - firstCount));
}
