/*
 * Checks the spectral engine inside a processor by reading and setting its fields directly: the
 * sizes setup derives, the window, the frameLen + 1 call delay of bypass, when frames run, what
 * setup and releaseBuffers clear, how a frame oversamples its input, and how extreme input is
 * handled. Most tests bypass the engine, where an ordinary sample returns unchanged frameLen + 1
 * calls after it entered, so outputs can be compared exactly.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "HartleyTransformTestAccess.h"
#include "DisplayFramesTestAccess.h"

#include <cmath>
#include <limits>

using namespace TestHelpers;

namespace
{
    struct EngineFixture  : public ::testing::Test
    {
        TessarineAudioProcessor processor;
        // Declared after processor, so it is bound only once the processor has been constructed;
        // it refers into processor rather than holding an engine of its own.
        SpectralEngine& engine = ProcessorAccess::engine (processor);
    };

    struct DerivedSizes
    {
        float rate;
        int oversampling;
        int frameLen, hopSize, accumulateLength, inMask, outMask, halfFrame;
    };
}

TEST_F (EngineFixture, DerivedSizesFollowTheRate)
{
    // At 44100 Hz with factor 4: frameLen is 8192 / 4 = 2048, hop is 512, accumulateLength is 2048
    // - 512 = 1536, inMask is frameLen - 1 and outMask is 2 frameLen - 1; factor 2 at 96000 Hz
    // doubles each.
    const DerivedSizes cases[] = {
        { 44100.0f, 4, 2048, 512, 1536, 2047, 4095, 1024 },
        { 96000.0f, 2, 4096, 1024, 3072, 4095, 8191, 2048 },
    };

    for (const auto& c : cases)
    {
        engine.setup (c.rate, c.oversampling);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (engine.frameLen, c.frameLen);
        EXPECT_EQ (engine.hopSize, (float) c.hopSize);
        EXPECT_EQ (engine.accumulateLength, (float) c.accumulateLength);
        EXPECT_EQ (engine.inMask, c.inMask);
        EXPECT_EQ (engine.outMask, c.outMask);
        EXPECT_EQ (engine.halfFrame, c.halfFrame);
        EXPECT_EQ (engine.transformSize, 8192);
        EXPECT_EQ (engine.binCount, 4096);
        EXPECT_EQ (engine.oversampling * engine.frameLen, engine.transformSize);
        // The transform stays 8192 points at every rate, so the bin spacing scales with the rate:
        // about 5.38 Hz at 44100 Hz and 11.72 Hz at 96000 Hz.
        EXPECT_FLOAT_EQ (engine.binHz, c.rate / 8192.0f);
        EXPECT_EQ (engine.synthesisScale, 1.0f / 16384.0f);
        ASSERT_NE (engine.transform, nullptr);
        EXPECT_EQ (TransformAccess::size (*engine.transform), 8192);
        EXPECT_EQ (TransformAccess::halfSize (*engine.transform), 4096);
    }
}

TEST_F (EngineFixture, WindowIsTheSquareRootHannComputedInDoublePrecision)
{
    const auto* w = engine.window.data;
    EXPECT_EQ (w[0], 0.0f);
    EXPECT_NEAR (w[8191], 0.0f, 1.0e-6f);

    double angle = 0.0;
    const double step = juce::MathConstants<double>::twoPi / 8191.0;

    for (int k = 0; k < 8192; ++k)
    {
        // Exact equality means the engine has to round as this does: angle summed step by step in
        // double, the half-cosine cast to float, then a float square root.
        const float expected = std::sqrt ((float) ((1.0 - std::cos (angle)) * 0.5));
        ASSERT_EQ (w[k], expected) << k;
        angle += step;
    }

    for (int k = 0; k < 4096; ++k)
        ASSERT_NEAR (w[k], w[8191 - k], 1.0e-6f) << k;
}

TEST_F (EngineFixture, BypassedImpulseComesOutFrameLenPlusOneCallsLater)
{
    for (const auto& [rate, factor] : { std::pair { 44100.0f, 4 }, std::pair { 96000.0f, 2 } })
    {
        engine.setup (rate, factor);
        engine.bypassed = true;

        const size_t n = 37;
        const auto output = runEngine (engine, impulse (3 * (size_t) engine.frameLen + 100, n, 0.75f, -0.5f));

        for (size_t i = 0; i < output.size(); ++i)
        {
            // At 44100 Hz the impulse at call 37 must come back at call 37 + 2049 = 2086, at its
            // exact value, and every other call must be silent.
            const bool isEcho = (i == n + (size_t) engine.frameLen + 1);
            ASSERT_EQ (output[i].first, isEcho ? 0.75f : 0.0f) << "rate " << rate << " call " << i;
            ASSERT_EQ (output[i].second, isEcho ? -0.5f : 0.0f) << "rate " << rate << " call " << i;
        }
    }
}

TEST_F (EngineFixture, FirstFrameRunsOnCallHopSize)
{
    engine.bypassed = true;
    float a = 0, b = 0;

    for (int i = 1; i < (int) engine.hopSize; ++i)
        engine.processSample (1.0f, 1.0f, a, b);

    // hopCounter counts calls since the last frame; at 44100 Hz it reaches 511 after 511 calls,
    // and the 512th wraps it to 0 as the frame runs.
    EXPECT_EQ (engine.hopCounter, (int) engine.hopSize - 1);
    engine.processSample (1.0f, 1.0f, a, b);
    EXPECT_EQ (engine.hopCounter, 0);

    // The bypass frame of that call wrote the delayed input into the output ring.
    EXPECT_EQ (engine.outRing[0].data[(engine.outIndex - 1) & engine.outMask], 1.0f);
}

TEST_F (EngineFixture, SetupTwiceClearsAllHistory)
{
    engine.bypassed = true;
    runEngine (engine, std::vector<std::pair<float, float>> (5000, { 0.5f, -0.25f }));

    engine.setup (44100.0f, 4);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < engine.transformSize; ++i)
            ASSERT_EQ (engine.inRing[ch].data[i], 0.0f);
        for (int i = 0; i < 2 * engine.transformSize; ++i)
            ASSERT_EQ (engine.outRing[ch].data[i], 0.0f);
    }

    EXPECT_EQ (engine.inIndex, 0);
    EXPECT_EQ (engine.outIndex, 0);
    EXPECT_EQ (engine.hopCounter, 0);
    EXPECT_EQ (DisplayFramesAccess::writeIndex (engine.displayFrames), 0);

    // After a clean setup the first echo of this input arrives at call frameLen + 1, one past the
    // last call here, so any non-zero output is history that survived setup.
    const auto output = runEngine (engine, std::vector<std::pair<float, float>> ((size_t) engine.frameLen + 1, { 0.5f, 0.5f }));

    for (const auto& o : output)
        ASSERT_EQ (o.first, 0.0f);
}

TEST_F (EngineFixture, DisplayFramesKeepTheirStorageAcrossSetups)
{
    const auto before = DisplayFramesAccess::storage (engine.displayFrames);
    DisplayFramesAccess::frame (engine.displayFrames, 2)[17].amplitude = 3.0f;

    engine.setup (96000.0f, 2);
    engine.setup (44100.0f, 4);

    EXPECT_EQ (DisplayFramesAccess::storage (engine.displayFrames), before);
    EXPECT_EQ (DisplayFramesAccess::frame (engine.displayFrames, 2)[17].amplitude, 0.0f);
}

namespace
{
    // The interpolation a processed frame must produce for frame element k, sub-point l.
    float expectedOversampledPoint (const SpectralEngine& e, int ch, int k, int l)
    {
        const auto* in = e.inRing[ch].data;
        // t is the ring index of frame element k; the mask wraps it, so with a ring of frameLen
        // samples element 0 at inIndex - frameLen is the slot at inIndex itself.
        const int t = (e.inIndex - e.frameLen + k) & e.inMask;
        const int p = e.oversampling * k + l;
        const float w = e.window.data[p];
        const float x = (float) l / (float) e.oversampling;

        if (e.oversampling == 2)
            return w * in[t] * (1.0f - x) + w * in[(t + 1) & e.inMask] * x;

        const float a = w * in[(t - 1) & e.inMask], b = w * in[t], c = w * in[(t + 1) & e.inMask], d = w * in[(t + 2) & e.inMask];
        // Four-point cubic over t - 1 .. t + 2, each sample windowed by the same w: its
        // coefficients give b at x = 0 and c at x = 1, so the curve passes through the two middle
        // samples.
        return (((1.5f * b - 0.5f * a - 1.5f * c + 0.5f * d) * x + (a - 2.5f * b + 2.0f * c - 0.5f * d)) * x + (0.5f * c - 0.5f * a)) * x + b;
    }
}

TEST_F (EngineFixture, ProcessedFrameOversamplesTheWindowedInputNewestSampleFirst)
{
    for (const auto& [rate, factor] : { std::pair { 44100.0f, 4 }, std::pair { 96000.0f, 2 } })
    {
        engine.setup (rate, factor);
        engine.bypassed = true;

        // A ramp makes every sample distinct, so the element order is visible.
        std::vector<std::pair<float, float>> ramp ((size_t) engine.frameLen * 2);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = { (float) (i + 1), -(float) (i + 1) };

        runEngine (engine, ramp);
        // 2 frameLen calls is a whole number of hops, so a frame has just run and the ring holds
        // the last frameLen ramp values.
        ASSERT_EQ (engine.hopCounter, 0);

        // Element 0 interpolates from the newest sample towards the oldest.
        EXPECT_EQ (engine.inRing[0].data[(engine.inIndex - engine.frameLen) & engine.inMask], (float) ramp.size());

        engine.oversampleChannel (0);
        engine.oversampleChannel (1);

        // Both interpolations reproduce a ramp: away from the wrap, point p is the windowed ramp
        // between its two middle neighbours.
        const float newest = (float) ramp.size();
        // At 44100 Hz newest is 4096 and oldest is 2049; element 0 holds the newest and elements 1
        // onwards run up from the oldest, so point 9 (k = 2, l = 1) should be w[9] times 2050.25.
        const float oldest = newest - (float) engine.frameLen + 1.0f;

        for (int k = 2; k < engine.frameLen - 1; ++k)
            for (int l = 0; l < engine.oversampling; ++l)
            {
                const int p = engine.oversampling * k + l;
                const float value = oldest + (float) (k - 1) + (float) l / (float) engine.oversampling;
                // A tolerance of 2e-3 leaves room for float rounding in the cubic at values of a
                // few thousand.
                ASSERT_NEAR (engine.frameBuffer[0].data[p], engine.window.data[p] * value, 2.0e-3f) << p;
            }

        // Here equality is exact on both channels and every element, the wrapped ones included, so
        // the engine must match the helper's order of float operations.
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < engine.frameLen; ++k)
                for (int l = 0; l < engine.oversampling; ++l)
                    ASSERT_EQ (engine.frameBuffer[ch].data[engine.oversampling * k + l],
                               expectedOversampledPoint (engine, ch, k, l))
                        << "rate " << rate << " ch " << ch << " k " << k << " l " << l;
    }
}

TEST_F (EngineFixture, NonFiniteAndHugeInputIsContainedAndTheSignalRecovers)
{
    engine.bypassed = true;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    std::vector<std::pair<float, float>> burst = { { nan, inf }, { -inf, nan }, { 1.0e30f, -1.0e30f }, { 3.0e38f, nan } };
    runEngine (engine, burst);

    // The huge values are limited, the non-finite ones taken as silence.
    const auto delayed = runEngine (engine, std::vector<std::pair<float, float>> ((size_t) engine.frameLen + 8, { 0.25f, -0.25f }));
    // Burst call c comes back at index c + frameLen - 3 of this run, frameLen + 1 calls later less
    // the 4 burst calls already made: the NaN and infinity pairs give 0 and the pair of ±1e30
    // gives ±inputLimit.
    ASSERT_EQ (delayed[(size_t) engine.frameLen - 3].first, 0.0f);
    ASSERT_EQ (delayed[(size_t) engine.frameLen - 3].second, 0.0f);
    ASSERT_EQ (delayed[(size_t) engine.frameLen - 2].first, 0.0f);
    ASSERT_EQ (delayed[(size_t) engine.frameLen - 2].second, 0.0f);
    ASSERT_EQ (delayed[(size_t) engine.frameLen - 1].first, SpectralEngine::inputLimit);
    ASSERT_EQ (delayed[(size_t) engine.frameLen - 1].second, -SpectralEngine::inputLimit);

    // These calls start frameLen + 12 calls after the burst began, so each output is a 0.25 pair
    // fed in frameLen + 1 calls earlier; any NaN left in the engine's state would show here.
    const auto after = runEngine (engine, std::vector<std::pair<float, float>> (4 * (size_t) engine.frameLen, { 0.25f, -0.25f }));

    for (const auto& o : after)
    {
        ASSERT_TRUE (std::isfinite (o.first) && std::isfinite (o.second));
        ASSERT_EQ (o.first, 0.25f);
        ASSERT_EQ (o.second, -0.25f);
    }
}

TEST_F (EngineFixture, WithoutBuffersTheEngineIsSilentAndRunsNoFrame)
{
    engine.releaseBuffers();

    // Outputs start at 1 so the assertions show they are written with 0, not just left alone.
    float a = 1.0f, b = 1.0f;

    for (int i = 0; i < 3 * engine.frameLen; ++i)
    {
        engine.processSample (0.5f, 0.5f, a, b);
        ASSERT_EQ (a, 0.0f);
        ASSERT_EQ (b, 0.0f);
    }

    // setup brings the buffers back: an impulse at call 0 returns at call frameLen + 1.
    engine.setup (44100.0f, 4);
    engine.bypassed = true;
    const auto output = runEngine (engine, impulse ((size_t) engine.frameLen + 10, 0, 1.0f, 1.0f));
    EXPECT_EQ (output[(size_t) engine.frameLen + 1].first, 1.0f);
}

TEST_F (EngineFixture, LeavingBypassLetsStaleOutputDrainAway)
{
    engine.bypassed = true;
    runEngine (engine, std::vector<std::pair<float, float>> (3 * (size_t) engine.frameLen, { 0.5f, 0.5f }));

    // With no zone every bin is silenced, so processed frames resynthesise silence.
    processor.setParameterValue ("parNumZones", 0.0f);
    engine.bypassed = false;
    const auto output = runEngine (engine, std::vector<std::pair<float, float>> (3 * (size_t) engine.frameLen, { 0.5f, 0.5f }));

    EXPECT_NE (output.front().first, 0.0f);

    // From call frameLen + hopSize onwards, 2560 when frameLen is 2048, only the silent processed
    // frames remain.
    for (size_t i = (size_t) engine.frameLen + (size_t) engine.hopSize; i < output.size(); ++i)
        ASSERT_EQ (output[i].first, 0.0f) << i;
}
