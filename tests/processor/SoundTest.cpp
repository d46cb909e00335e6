#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "TestSignals.h"
#include "ProcessorPlayback.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace TestSignals;

// What a host hears through the processor: signals played in host blocks with the zones and
// settings a user sets through the parameters. The engine's own frame steps are tested with the
// engine alone, in processor/engine.
namespace
{
    // How loud one channel came out against what went in, in dB, over the last quarter of the
    // signal: each output sample against the input sample the engine's delay lines up with it.
    double levelDb (const Signal& input, const Signal& output, size_t delay, bool right)
    {
        const size_t from = output.size() * 3 / 4, to = output.size();
        return 20.0 * std::log10 (rms (output, from, to, right) / rms (input, from - delay, to - delay, right));
    }

    struct SoundFixture  : public ::testing::Test
    {
        TessarineAudioProcessor processor;

        void set (const juce::String& id, float value)    { processor.setParameterValue (id, value); }

        // Zone n (1..8) as the rectangle or ellipse between two corners.
        void setZone (int n, float tlX, float tlY, float brX, float brY, bool ellipse = false)
        {
            TestHelpers::setZone (processor, n, tlX, tlY, brX, brY, ellipse);
        }

        void prepare (double rate)
        {
            processor.prepareToPlay (rate, 512);
        }

        int engineFrameLength()                           { return ProcessorAccess::engine (processor).getFrameLength(); }
    };
}

TEST_F (SoundFixture, DefaultZoneKeepsACentredToneAndRemovesHardLeftAndHighTones)
{
    struct Case { double hz; float left, right; bool kept; };
    const Case cases[] = {
        { 1000.0, 0.5f, 0.5f, true },
        { 1000.0, 0.5f, 0.0f, false },
        { 17000.0, 0.5f, 0.5f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz, " << c.left << " / " << c.right);
        TessarineAudioProcessor p;
        p.prepareToPlay (44100.0, 512);

        const auto input = sine (40 * 512, c.hz, 44100.0, c.left, c.right);
        const auto output = playThrough (p, input);

        const double in = rms (input, 20 * 512, 40 * 512, false);
        const double out = rms (output, 30 * 512, 40 * 512, false);

        if (c.kept)
        {
            EXPECT_NEAR (out / in, 1.0, 0.01);
        }
        else
        {
            EXPECT_LT (out / in, 1.0e-3);
        }
    }
}

//==============================================================================
// The oversampling puts an image of every sound above the host's Nyquist frequency; the zones hear
// it where they hear the sound itself, so a zone keeps or removes a tone whole.
TEST_F (SoundFixture, WholeSquareZoneKeepsEverySineAndInvertedRemovesIt)
{
    struct Pan { float left, right; };
    const Pan pans[] = { { 0.5f, 0.5f }, { 0.5f, 0.0f }, { 0.0f, 0.5f } };
    const double tones[] = { 100.0, 1000.0, 5000.0, 10000.0, 14000.0, 18000.0, 20000.0 };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& pan : pans)
        {
            for (const double hz : tones)
            {
                for (const bool inverted : { false, true })
                {
                    SCOPED_TRACE (testing::Message() << rate << " Hz rate, " << hz << " Hz, " << pan.left << " / "
                                                     << pan.right << (inverted ? ", inverted" : ""));
                    prepare (rate);
                    setZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
                    set ("parInvert", inverted ? 1.0f : 0.0f);

                    const auto frameLen = (size_t) engineFrameLength();
                    const auto input = sine (12 * frameLen, hz, rate, pan.left, pan.right);
                    const double level = levelDb (input, playThrough (processor, input), frameLen + 1, pan.left == 0.0f);

                    if (inverted)
                    {
                        EXPECT_LE (level, -60.0);
                    }
                    else
                    {
                        EXPECT_NEAR (level, 0.0, 0.2);
                    }
                }
            }
        }
    }
}

TEST_F (SoundFixture, WholeSquareZoneSoundsLikeNoZoneInverted)
{
    // Noise that differs between the channels, with a hard-left stretch: every bin, and every
    // image of it, carries sound.
    const size_t length = 16 * 2048;
    Signal input (length);
    std::mt19937 random (13);
    std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);

    for (size_t i = 0; i < length; ++i)
        input[i] = { uniform (random), i < length / 3 ? 0.0f : uniform (random) };

    const auto play = [&] (int numZones, bool inverted)
    {
        prepare (44100.0);
        setZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
        set ("parNumZones", (float) numZones);
        set ("parInvert", inverted ? 1.0f : 0.0f);
        return playThrough (processor, input);
    };

    const auto everything = play (0, true);
    const auto kept = play (1, false);
    const auto removed = play (1, true);

    float peak = 0.0f;
    for (const auto& s : everything)
        peak = std::max ({ peak, std::abs (s.first), std::abs (s.second) });

    ASSERT_GT (peak, 0.1f);

    // Once the first processed frames have passed, the kept sound is what no zone inverted lets
    // through, and the whole square inverted lets nothing through at all.
    for (size_t i = 4 * 2048; i < length; ++i)
    {
        ASSERT_NEAR (kept[i].first, everything[i].first, 1.0e-6f * peak) << i;
        ASSERT_NEAR (kept[i].second, everything[i].second, 1.0e-6f * peak) << i;
        ASSERT_EQ (removed[i].first, 0.0f) << i;
        ASSERT_EQ (removed[i].second, 0.0f) << i;
    }
}

TEST_F (SoundFixture, ZonesHearATonesImageWhereTheyHearTheTone)
{
    struct Zone { float tlX, tlY, brX, brY; };
    const Zone wholeSquare { 0.0f, 0.0f, 1.0f, 1.0f };
    const Zone upperHalf { 0.0f, 0.0f, 1.0f, 0.5f };       // from about 410 Hz up, the top row included
    const Zone belowTheTop { 0.0f, 0.03f, 1.0f, 1.0f };    // up to about 17 kHz

    struct Case { double rate, hz; Zone zone; bool inverted, kept; };
    const Case cases[] = {
        { 44100.0, 21500.0, wholeSquare, false, true },     // the top row holds what lies above it
        { 44100.0, 21500.0, wholeSquare, true, false },
        { 44100.0, 21500.0, upperHalf, false, true },
        { 44100.0, 15000.0, upperHalf, false, true },
        { 44100.0, 15000.0, upperHalf, true, false },
        { 44100.0, 200.0, upperHalf, false, false },
        { 44100.0, 200.0, upperHalf, true, true },
        { 44100.0, 14000.0, belowTheTop, false, true },     // the image is heard at 14 kHz, not above
        { 44100.0, 14000.0, belowTheTop, true, false },
        { 48000.0, 14000.0, belowTheTop, false, true },
        { 96000.0, 14000.0, belowTheTop, false, true },
        { 96000.0, 30000.0, wholeSquare, false, true },     // true ultrasound: in the top row
        { 96000.0, 30000.0, wholeSquare, true, false },
        { 96000.0, 30000.0, belowTheTop, false, false },
        { 96000.0, 30000.0, belowTheTop, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz rate, " << c.hz << " Hz, zone to y " << c.zone.tlY << " .. "
                                         << c.zone.brY << (c.inverted ? ", inverted" : ""));
        prepare (c.rate);
        setZone (1, c.zone.tlX, c.zone.tlY, c.zone.brX, c.zone.brY);
        set ("parInvert", c.inverted ? 1.0f : 0.0f);

        const auto frameLen = (size_t) engineFrameLength();
        const auto input = sine (12 * frameLen, c.hz, c.rate, 0.5f, 0.5f);
        const double level = levelDb (input, playThrough (processor, input), frameLen + 1, false);

        if (c.kept)
        {
            EXPECT_NEAR (level, 0.0, 0.2);
        }
        else
        {
            EXPECT_LE (level, -60.0);
        }
    }
}
