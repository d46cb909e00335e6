/*
 * Drives the engine's resynthesis stage on per-bin state written by hand, then reads back what it
 * did. It checks the onset-to-sustain cross-fade over a zone's onset length, a zero onset length,
 * silence a few hops after all zones are removed, and the inverted pass-through with no zone.
 * appliedGains runs the engine's own transform over a synthesised frame to recover each bin's
 * gain. The per-bin tests therefore set magnitude, phasors, onset counter and zone for every bin
 * before calling synthesiseChannel directly.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "HartleyTransform.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace TestSignals;

namespace
{
    using Access = EngineAccess;
    using ResynthesisTest = EngineFixture;

    // The gain the resynthesis applied to each bin, read back through a second transform.
    std::vector<float> appliedGains (SpectralEngine& e, int ch)
    {
        const int n = Access::transformSize (e);
        std::vector<float> spectrum (Access::frameBuffer (e, ch), Access::frameBuffer (e, ch) + n);
        // A second pass of this transform undoes the first up to a factor of n. The reverse
        // restores elements n/2 + 1 .. n - 1 to the order the engine keeps its bins in, so element
        // j holds bin j's real part.
        Access::transform (e)->performTransform (spectrum.data());
        std::reverse (spectrum.begin() + n / 2 + 1, spectrum.end());

        std::vector<float> gains ((size_t) Access::binCount (e));
        for (int j = 0; j < Access::binCount (e); ++j)
            gains[(size_t) j] = spectrum[(size_t) j] / ((float) n * Access::synthesisScale (e));
        return gains;
    }
}

TEST_F (ResynthesisTest, OnsetAndSustainGainsCrossFadeOverTheOnsetLength)
{
    // Expected gains follow l = counter / 4, clamped to 0 .. 1, and gain = onset * (1 - l) +
    // sustain * l, with -100 dB taken as 0. Counter 2 gives 0.5 in the first two cases, and the
    // onset frame (-1) takes the onset gain alone. Inverted, no zone gain is applied, so every bin
    // stays at 1.
    struct Case { float onsetDb, sustainDb; bool inverted; float expected[9]; };
    // Counters -1 (onset frame), 0, 1 .. 6, 100 with an onset length of 4 frames.
    const Case cases[] = {
        { -100.0f, 0.0f, false, { 0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { 0.0f, -100.0f, false, { 1.0f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { -100.0f, -100.0f, true, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    };
    const int counters[9] = { -1, 0, 1, 2, 3, 4, 5, 6, 100 };

    for (const auto& c : cases)
    {
        prepare (44100.0);
        setGainsDb (1, c.onsetDb, c.sustainDb);
        setInverted (c.inverted);
        engine.zoneSettings[0].onsetLengthFrames = 4.0f;

        for (int j = 0; j < binCount(); ++j)
        {
            // Unit magnitude and (1, 0) phasors make each output bin equal its gain. On a
            // non-onset frame the out phasor is multiplied by the step phasor, and (1, 0) times
            // (1, 0) stays (1, 0).
            magnitude (0)[j] = 1.0f;
            stepPhasor (0)[j] = 1.0f;
            stepPhasor (0)[binCount() + j] = 0.0f;
            outPhasor (0)[j] = 1.0f;
            outPhasor (0)[binCount() + j] = 0.0f;
            onsetCounter()[j] = counters[j % 9];
            binZone()[j] = zoneSettings (0);
            binZoneIndex()[j] = 0;
        }

        Access::synthesiseChannel (engine, 0);
        const auto gains = appliedGains (engine, 0);

        for (int j = 0; j < 90; ++j)
            ASSERT_NEAR (gains[(size_t) j], c.expected[j % 9], 1.0e-4f) << "counter " << counters[j % 9];
    }
}

TEST_F (ResynthesisTest, ZeroOnsetLengthMeansTheSustainGain)
{
    prepare (44100.0);
    setGainsDb (1, -100.0f, 0.0f);
    engine.zoneSettings[0].onsetLengthFrames = 0.0f;

    for (int j = 0; j < binCount(); ++j)
    {
        magnitude (0)[j] = 1.0f;
        stepPhasor (0)[j] = 1.0f;
        outPhasor (0)[j] = 1.0f;
        onsetCounter()[j] = j % 2;        // 0 / 0 is no number, 1 / 0 infinite
        binZone()[j] = zoneSettings (0);
        binZoneIndex()[j] = 0;
    }

    Access::synthesiseChannel (engine, 0);
    const auto gains = appliedGains (engine, 0);
    // Zero length makes the cross-fade divide by 0. Bin 10 gives 0 / 0, which fails l < 1 and so
    // becomes 1; bin 11 gives infinity, clamped to 1. Both therefore take the sustain gain.
    EXPECT_NEAR (gains[10], 1.0f, 1.0e-4f);
    EXPECT_NEAR (gains[11], 1.0f, 1.0e-4f);
}

TEST_F (ResynthesisTest, WithNoZoneTheOutputIsExactlyZeroThreeHopsAfterTheFirstSilencedFrame)
{
    prepare (44100.0);
    const auto tone = sine (40 * 512, 1000.0, 44100.0, 0.5f, 0.5f);
    auto output = runEngine (engine, Signal (tone.begin(), tone.begin() + 20 * 512 + 100));
    EXPECT_GT (rms (output, output.size() - 512, output.size(), false), 0.1) << "the tone passes zone 1";

    removeAllZones();

    size_t firstSilencedFrame = 0;
    std::vector<float> rest;

    for (size_t i = 20 * 512 + 100; i < tone.size(); ++i)
    {
        float a, b;
        engine.processSample (tone[i].first, tone[i].second, a, b);
        rest.push_back (a);
        rest.push_back (b);

        // hopCounter is 0 right after a call that ran a frame. The first such call after
        // removeAllZones therefore marks the first frame resynthesised as silence, and its call
        // index is the count of stereo pairs so far minus one.
        if (firstSilencedFrame == 0 && Access::hopCounter (engine) == 0)
            firstSilencedFrame = rest.size() / 2 - 1;
    }

    // Output is exactly zero from three hops of 512 plus one call after that frame onward. The
    // call just before still carries the last sounding frame.
    const size_t silentFrom = firstSilencedFrame + 3 * 512 + 1;
    EXPECT_NE (rest[2 * (silentFrom - 1)], 0.0f) << "the last overlapping frame still sounds until then";

    for (size_t i = silentFrom; i < rest.size() / 2; ++i)
    {
        ASSERT_EQ (rest[2 * i], 0.0f) << i;
        ASSERT_EQ (rest[2 * i + 1], 0.0f) << i;
    }
}

TEST_F (ResynthesisTest, InvertedWithNoZonePassesTheInputDelayedAtTheOverlapAddGain)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        prepare (rate);
        removeAllZones();
        setInverted (true);

        // Noise with different channels, a hard-panned burst and a tone above 22050 Hz: every
        // bin passes, inside the map or not.
        const size_t length = 12 * (size_t) frameLen();
        Signal input (length);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);

        for (size_t i = 0; i < length; ++i)
        {
            // The 30000 Hz tone is added only at 96000 Hz, where it lies below half the rate but
            // above 22050 Hz.
            const auto high = (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * 30000.0 * (double) i / 96000.0));
            input[i] = { uniform (random), i < length / 2 ? uniform (random) : 0.0f };
            if (rate > 50000.0)
                input[i].first += high;
        }

        const auto output = runEngine (engine, input);
        // The input comes out frameLen + 1 calls later, the same delay as the bypass path.
        const size_t delay = (size_t) frameLen() + 1;
        double worst = 0.0;

        for (size_t i = 4 * (size_t) frameLen(); i < length; ++i)
        {
            for (const bool right : { false, true })
            {
                const float in = right ? input[i - delay].second : input[i - delay].first;
                const float out = right ? output[i].second : output[i].first;

                // Four overlapped windows with the divisor 8191 sum to 0.99986 .. 0.99990.
                worst = std::max (worst, (double) std::abs (out - 0.99988f * in));
            }
        }

        EXPECT_LT (worst, 3.0e-5 + 0.3 * 0.00002);
    }
}
