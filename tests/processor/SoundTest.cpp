#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "DisplayFramesTestAccess.h"
#include "HartleyTransform.h"
#include "VectorMaths.h"
#include "FrameAnalysis.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace TestHelpers;

namespace
{
    using Signal = std::vector<std::pair<float, float>>;

    Signal sine (size_t length, double hz, double rate, float left, float right, size_t start = 0)
    {
        Signal s (length, { 0.0f, 0.0f });

        for (size_t i = start; i < length; ++i)
        {
            const auto v = (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (i - start) / rate);
            s[i] = { left * v, right * v };
        }

        return s;
    }

    double rms (const Signal& s, size_t from, size_t to, bool right)
    {
        double sum = 0.0;

        for (size_t i = from; i < to; ++i)
        {
            const double v = right ? s[i].second : s[i].first;
            sum += v * v;
        }

        return std::sqrt (sum / (double) (to - from));
    }

    // A signal played through the processor as a host plays it: blocks of 512 samples, in place in
    // the host's buffer.
    Signal playThrough (TessarineAudioProcessor& p, const Signal& input)
    {
        constexpr size_t blockSize = 512;
        juce::AudioBuffer<float> buffer (2, (int) blockSize);
        juce::MidiBuffer midi;
        Signal output;

        for (size_t start = 0; start < input.size(); start += blockSize)
        {
            const int n = (int) std::min (blockSize, input.size() - start);
            buffer.setSize (2, n, false, false, true);

            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, input[start + (size_t) i].first);
                buffer.setSample (1, i, input[start + (size_t) i].second);
            }

            p.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
                output.push_back ({ buffer.getSample (0, i), buffer.getSample (1, i) });
        }

        return output;
    }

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
        SpectralEngine& engine = ProcessorAccess::engine (processor);

        void set (const juce::String& id, float value)    { processor.setParameterValue (id, value); }

        // Zone n (1..8) as the rectangle or ellipse between two corners.
        void setZone (int n, float tlX, float tlY, float brX, float brY, bool ellipse = false)
        {
            set (ParameterIds::zone (n, "Ellipse"), ellipse ? 1.0f : 0.0f);
            set (ParameterIds::zone (n, "tlX"), tlX);
            set (ParameterIds::zone (n, "tlY"), tlY);
            set (ParameterIds::zone (n, "brX"), brX);
            set (ParameterIds::zone (n, "brY"), brY);
        }

        void prepare (double rate)
        {
            processor.prepareToPlay (rate, 512);
        }

        // Runs a signal of whole hops through the engine, except that the frame at its end is left
        // for the test to run step by step: the last hop goes through a bypassed engine, whose
        // frame leaves the analysis untouched.
        void runToFrameBoundary (const Signal& s)
        {
            const auto hop = (size_t) engine.hopSize;
            ASSERT_EQ (s.size() % hop, 0u);
            ASSERT_EQ (engine.hopCounter, 0);

            runEngine (engine, Signal (s.begin(), s.end() - (std::ptrdiff_t) hop));
            engine.bypassed = true;
            runEngine (engine, Signal (s.end() - (std::ptrdiff_t) hop, s.end()));
            engine.bypassed = false;
        }

        // One processed frame, by hand, up to (not including) the classification.
        void analyseUpToClassification()
        {
            engine.oversampleChannel (0);
            engine.oversampleChannel (1);
            engine.analyseFrame();
            engine.phaseDifference (0);
            engine.estimateFrequencyRows (0);
            engine.phaseDifference (1);
            engine.estimateFrequencyRows (1);
        }

        // The same, up to and including the classification.
        void analyseAndClassify()
        {
            analyseUpToClassification();
            engine.classifyBins();
        }

        const DisplayPoint* newestDisplayFrame() const
        {
            return DisplayFramesAccess::newestFrame (engine.displayFrames);
        }

        // The bin nearest to a frequency: bins are binHz * oversampling apart.
        int binOf (double hz) const
        {
            return (int) std::lround (hz / ((double) engine.binHz * engine.oversampling));
        }

        const ZoneSettings* zoneSettings (int index) const   { return &engine.zoneSettings[(size_t) index]; }
    };
}

//==============================================================================
TEST (VectorMaths, Atan2StaysWithinTwoUlpsOfTheLibrary)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent (-30, 30);

    const auto ulpsApart = [] (float a, float b)
    {
        int32_t ia, ib;
        std::memcpy (&ia, &a, 4);
        std::memcpy (&ib, &b, 4);
        ia = ia < 0 ? std::numeric_limits<int32_t>::min() - ia : ia;
        ib = ib < 0 ? std::numeric_limits<int32_t>::min() - ib : ib;
        return std::abs ((int64_t) ia - (int64_t) ib);
    };

    int64_t worst = 0;

    for (int n = 0; n < 1000000; ++n)
    {
        alignas (16) float y[4], x[4], result[4];

        for (int k = 0; k < 4; ++k)
        {
            y[k] = std::ldexp (uniform (random), (n + k) % 3 == 0 ? exponent (random) : 0);
            x[k] = std::ldexp (uniform (random), (n + k) % 5 == 0 ? exponent (random) : 0);

            if ((n + k) % 7 == 0)
                y[k] = x[k] * uniform (random);     // ratios near the octant limits
        }

        _mm_store_ps (result, VectorMaths::atan2 (_mm_load_ps (y), _mm_load_ps (x)));

        for (int k = 0; k < 4; ++k)
            worst = std::max (worst, ulpsApart (result[k], std::atan2 (y[k], x[k])));
    }

    EXPECT_LE (worst, 2);

    // Zeros keep the library's signs and quadrants.
    const float zeroCases[][2] = { { 0.0f, 0.0f }, { -0.0f, 0.0f }, { 0.0f, -0.0f }, { -0.0f, -0.0f },
                                   { 1.0f, 0.0f }, { -1.0f, -0.0f }, { 0.0f, -1.0f }, { -0.0f, -1.0f }, { 1.0f, 1.0f } };

    for (const auto& c : zeroCases)
    {
        float result[4];
        _mm_storeu_ps (result, VectorMaths::atan2 (_mm_set1_ps (c[0]), _mm_set1_ps (c[1])));
        const float expected = std::atan2 (c[0], c[1]);
        EXPECT_EQ (std::memcmp (&result[0], &expected, 4), 0) << c[0] << ", " << c[1];
    }
}

TEST (VectorMaths, Log2FastMatchesTheScalarFormulaBitForBit)
{
    const float cases[] = { 1.0f, 2.0f, 0.5f, 1.5f, 1.0e-30f, 3.0e38f, 0.0f, -1.0f, -3.5f, 7.25f, 1.0e-42f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };

    for (float x : cases)
    {
        float result[4];
        _mm_storeu_ps (result, VectorMaths::log2Fast (_mm_set1_ps (x)));
        const float expected = FrameAnalysis::log2Fast (x);
        EXPECT_EQ (std::memcmp (&result[0], &expected, 4), 0) << x;
    }

    // Exact at powers of two, close between them.
    EXPECT_NEAR (FrameAnalysis::log2Fast (1.0f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (FrameAnalysis::log2Fast (8.0f), 3.0f, 1.0e-6f);
    EXPECT_NEAR (FrameAnalysis::log2Fast (0.25f), -2.0f, 1.0e-6f);
    EXPECT_NEAR (FrameAnalysis::log2Fast (3.0f), std::log2 (3.0f), 0.01f);
}

//==============================================================================
TEST_F (SoundFixture, CentredSineHasPanZeroRowOf440HzAndNoOnsetsOnceTheRingIsFull)
{
    prepare (44100.0);
    const int before = DisplayFramesAccess::writeIndex (engine.displayFrames);

    runToFrameBoundary (sine (10 * 2048 + 512, 440.0, 44100.0, 0.5f, 0.5f));
    EXPECT_EQ (DisplayFramesAccess::writeIndex (engine.displayFrames), (before + 40) & 3) << "each processed frame publishes one";

    const int published = DisplayFramesAccess::writeIndex (engine.displayFrames);
    analyseAndClassify();
    EXPECT_EQ (DisplayFramesAccess::writeIndex (engine.displayFrames), (published + 1) & 3);

    const auto* frame = newestDisplayFrame();
    const int centre = binOf (440.0);

    for (int j = centre - 1; j <= centre + 1; ++j)
    {
        SCOPED_TRACE (j);
        EXPECT_EQ (frame[j].pan, 0.0f);
        EXPECT_NEAR (frame[j].row, 259.26f, 0.05f);
        EXPECT_EQ (frame[j].row, (engine.binRow[0].data[j] + engine.binRow[1].data[j]) * 0.5f);
        EXPECT_EQ (frame[j].amplitude, (engine.avgMag[1].data[j] + 1.0e-20f) + (engine.avgMag[0].data[j] + 1.0e-20f));
        EXPECT_GE (engine.onsetCounter.data[j], 0);
        EXPECT_EQ (engine.binZone.data[j], zoneSettings (0)) << "the default zone covers the centre at 440 Hz";
    }
}

TEST_F (SoundFixture, OneSidedSignalIsPannedExactlyToItsSide)
{
    struct Case { float left, right, pan; };
    const Case cases[] = { { 0.5f, 0.0f, -1.0f }, { 0.0f, 0.5f, 1.0f } };

    for (const auto& c : cases)
    {
        prepare (44100.0);
        runToFrameBoundary (sine (10 * 2048, 1000.0, 44100.0, c.left, c.right));
        analyseAndClassify();

        const auto* frame = newestDisplayFrame();
        const auto& loud = engine.avgMag[c.left > 0.0f ? 0 : 1].data;
        int checked = 0;

        for (int j = 0; j < engine.binCount; ++j)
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

TEST_F (SoundFixture, SoundAbove22050HzHasRow512AndBelongsToZonesThatReachTheTop)
{
    prepare (96000.0);
    setZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
    runToFrameBoundary (sine (10 * 4096, 30000.0, 96000.0, 0.5f, 0.5f));
    analyseAndClassify();

    const auto* frame = newestDisplayFrame();
    const int centre = binOf (30000.0);

    for (int j = centre - 1; j <= centre + 1; ++j)
    {
        EXPECT_EQ (engine.binRow[0].data[j], 512.0f) << j;
        EXPECT_EQ (engine.binRow[1].data[j], 512.0f) << j;
        EXPECT_EQ (frame[j].row, 512.0f) << j;
        EXPECT_EQ (engine.binZone.data[j], zoneSettings (0)) << "kept: the zone covers the whole map";
        EXPECT_GT (engine.magnitude[0].data[j], 1.0f);
    }

    // A zone that stops below the top row does not reach it.
    setZone (1, 0.0f, 0.03f, 1.0f, 1.0f);
    runToFrameBoundary (sine (4096, 30000.0, 96000.0, 0.5f, 0.5f));
    analyseAndClassify();
    EXPECT_EQ (engine.binZone.data[centre], nullptr);
    EXPECT_EQ (engine.magnitude[0].data[centre], 0.0f);

    // Inverted, a bin outside every zone passes with the first zone's settings.
    set ("parInvert", 1.0f);
    runToFrameBoundary (sine (4096, 30000.0, 96000.0, 0.5f, 0.5f));
    analyseAndClassify();
    EXPECT_EQ (engine.binZone.data[centre], zoneSettings (0));
    EXPECT_GT (engine.magnitude[0].data[centre], 1.0f);
}

TEST_F (SoundFixture, AveragedMagnitudesFollowTheCoefficient)
{
    for (float percent : { 0.0f, 99.0f })
    {
        prepare (44100.0);
        set ("parAveraging", percent);
        const float a = engine.averaging.load();
        runToFrameBoundary (sine (6 * 2048, 440.0, 44100.0, 0.5f, 0.25f));

        engine.oversampleChannel (0);
        engine.oversampleChannel (1);
        const std::vector<float> before (engine.avgMag[1].data, engine.avgMag[1].data + engine.binCount);
        engine.analyseFrame();

        for (int j = 0; j < engine.binCount; ++j)
        {
            const float m = engine.magnitude[1].data[j];
            ASSERT_EQ (engine.avgMag[1].data[j], before[(size_t) j] * a + m * (1.0f - a)) << j;

            if (percent == 0.0f)
            {
                ASSERT_EQ (engine.avgMag[1].data[j], m);
            }
        }
    }
}

TEST_F (SoundFixture, OnsetNeedsTheChannelSumToMoreThanDouble)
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
        engine.oversampleChannel (0);
        engine.oversampleChannel (1);
        const std::vector<float> frame0 (engine.frameBuffer[0].data, engine.frameBuffer[0].data + 8192);
        const std::vector<float> frame1 (engine.frameBuffer[1].data, engine.frameBuffer[1].data + 8192);

        engine.analyseFrame();
        const std::vector<int32_t> counters (engine.onsetCounter.data, engine.onsetCounter.data + engine.binCount);
        const std::vector<float> sums (engine.prevSum.data, engine.prevSum.data + engine.binCount);

        // The same frame again, scaled: every sum rises by the same factor.
        for (int i = 0; i < 8192; ++i)
        {
            engine.frameBuffer[0].data[i] = frame0[(size_t) i] * c.rise;
            engine.frameBuffer[1].data[i] = frame1[(size_t) i] * c.rise;
        }

        engine.analyseFrame();

        // Bins far below the loud ones carry the transform's rounding noise, which does not scale.
        int checked = 0;

        for (int j = 0; j < engine.binCount; ++j)
        {
            if (sums[(size_t) j] < 1.0f)
                continue;

            ++checked;

            SCOPED_TRACE (testing::Message() << j << " sum " << sums[(size_t) j] << " ratio " << engine.sumRatio.data[j]);
            ASSERT_EQ (engine.onsetCounter.data[j], c.onset ? -1 : counters[(size_t) j] + 1);
            ASSERT_EQ (engine.sumRatio.data[j] > 2.0f, c.onset);
        }

        EXPECT_GT (checked, 1000);
    }
}

TEST_F (SoundFixture, OnsetCounterIsMinusOneOnTheOnsetFrameThenCountsFrames)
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
        if (engine.hopCounter == 0)
            seen.push_back (engine.onsetCounter.data[bin]);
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

TEST_F (SoundFixture, OverlappingZonesAreGovernedByTheHighest)
{
    prepare (44100.0);
    set ("parNumZones", 5.0f);
    setZone (1, 0.0f, 0.0f, 0.1f, 0.1f);
    setZone (3, 0.0f, 0.0f, 1.0f, 1.0f);
    setZone (5, 0.2f, 0.2f, 0.8f, 0.8f, true);

    runToFrameBoundary (sine (6 * 2048, 1000.0, 44100.0, 0.5f, 0.5f));
    analyseAndClassify();

    const int bin = binOf (1000.0);
    const auto* frame = newestDisplayFrame();
    const int row = (int) frame[bin].row;
    const int column = (int) (frame[bin].pan * 256.0f + 255.0f);
    ASSERT_EQ (ProcessorAccess::zoneMap (processor).getCell (row, column), 0x14) << "inside zones 3 and 5";
    EXPECT_EQ (engine.binZone.data[bin], zoneSettings (4));
    EXPECT_EQ (engine.binZoneIndex.data[bin], 4);
}

//==============================================================================
namespace
{
    // Zones 1 (left half, low) and 2 (right half, low); a left-only tone in zone 1, a right-only
    // tone in zone 2, a centred high tone outside both.
    struct ThreeTones
    {
        static constexpr double leftHz = 440.0, rightHz = 880.0, highHz = 15000.0;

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

TEST_F (SoundFixture, ClassificationTableOfModesAndSolo)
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
        set ("parNumZones", 2.0f);
        setZone (1, 0.0f, 0.3f, 0.4f, 1.0f);
        setZone (2, 0.6f, 0.3f, 1.0f, 1.0f);
        set ("parInvert", c.inverted ? 1.0f : 0.0f);
        set ("parSelectZone", (float) std::max (c.solo, 0));
        set ("parSolo", c.solo >= 0 ? 1.0f : 0.0f);

        runToFrameBoundary (ThreeTones::make (6 * 2048));

        // Mark the ages of the frame about to be written: records that get no age keep the mark.
        auto* target = DisplayFramesAccess::nextFrame (engine.displayFrames);
        for (int j = 0; j < engine.binCount; ++j)
            target[j].age = 12345;

        analyseAndClassify();

        const auto check = [&] (double hz, int expected, const char* name)
        {
            const int bin = binOf (hz);
            SCOPED_TRACE (name);
            EXPECT_EQ (engine.binZone.data[bin], expected == none ? nullptr : zoneSettings (expected));

            const bool silenced = expected == none;
            EXPECT_EQ (engine.magnitude[0].data[bin] == 0.0f && engine.magnitude[1].data[bin] == 0.0f, silenced);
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

TEST_F (SoundFixture, TransientAgeGrowsByThreePerOnsetLength)
{
    prepare (44100.0);
    setZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
    runToFrameBoundary (sine (6 * 2048, 1000.0, 44100.0, 0.5f, 0.5f));
    analyseAndClassify();

    const int bin = binOf (1000.0);
    const float length = engine.zoneSettings[0].onsetLengthFrames.load();
    EXPECT_EQ (newestDisplayFrame()[bin].age, (int32_t) ((float) engine.onsetCounter.data[bin] * (3.0f / length)));
}

TEST_F (SoundFixture, RotationIdentitySwapAndNearSilentChannels)
{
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
        setZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
        runToFrameBoundary (sine (6 * 2048, 1000.0, 44100.0, c.left, c.right));
        analyseUpToClassification();

        const int bin = binOf (1000.0);
        const float m0 = engine.magnitude[0].data[bin];
        const float m1 = engine.magnitude[1].data[bin];
        const int loud = c.left > 0.0f ? 0 : 1;
        const float stepRe = engine.stepPhasor[loud].data[bin];
        const float outRe = engine.outPhasor[loud].data[bin];

        engine.zoneSettings[0].rotCos = c.c;
        engine.zoneSettings[0].rotSin = c.s;
        engine.classifyBins();

        if (c.left == 0.0f || c.right == 0.0f)
        {
            // The silent channel's own magnitude takes no part: the loud one is split by c and s.
            const float loudMagnitude = loud == 0 ? m0 : m1;
            EXPECT_EQ (engine.magnitude[loud].data[bin], c.swapped ? 0.0f : loudMagnitude);
            EXPECT_EQ (engine.magnitude[1 - loud].data[bin], c.swapped ? loudMagnitude : 0.0f);
            EXPECT_EQ (engine.stepPhasor[1 - loud].data[bin], stepRe);
            EXPECT_EQ (engine.outPhasor[1 - loud].data[bin], outRe);
        }
        else
        {
            EXPECT_EQ (engine.magnitude[0].data[bin], c.swapped ? m1 : m0);
            EXPECT_EQ (engine.magnitude[1].data[bin], c.swapped ? m0 : m1);
        }
    }
}

//==============================================================================
namespace
{
    // The gain the resynthesis applied to each bin, read back through a second transform.
    std::vector<float> appliedGains (SpectralEngine& e, int ch)
    {
        const int n = e.transformSize;
        std::vector<float> spectrum (e.frameBuffer[ch].data, e.frameBuffer[ch].data + n);
        e.transform->performTransform (spectrum.data());
        std::reverse (spectrum.begin() + n / 2 + 1, spectrum.end());

        std::vector<float> gains ((size_t) e.binCount);
        for (int j = 0; j < e.binCount; ++j)
            gains[(size_t) j] = spectrum[(size_t) j] / ((float) n * e.synthesisScale);
        return gains;
    }
}

TEST_F (SoundFixture, OnsetAndSustainGainsCrossFadeOverTheOnsetLength)
{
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
        set ("parZ1OnsetGain", c.onsetDb);
        set ("parZ1SustainGain", c.sustainDb);
        set ("parInvert", c.inverted ? 1.0f : 0.0f);
        engine.zoneSettings[0].onsetLengthFrames = 4.0f;

        for (int j = 0; j < engine.binCount; ++j)
        {
            engine.magnitude[0].data[j] = 1.0f;
            engine.stepPhasor[0].data[j] = 1.0f;
            engine.stepPhasor[0].data[engine.binCount + j] = 0.0f;
            engine.outPhasor[0].data[j] = 1.0f;
            engine.outPhasor[0].data[engine.binCount + j] = 0.0f;
            engine.onsetCounter.data[j] = counters[j % 9];
            engine.binZone.data[j] = zoneSettings (0);
            engine.binZoneIndex.data[j] = 0;
        }

        engine.synthesiseChannel (0);
        const auto gains = appliedGains (engine, 0);

        for (int j = 0; j < 90; ++j)
            ASSERT_NEAR (gains[(size_t) j], c.expected[j % 9], 1.0e-4f) << "counter " << counters[j % 9];
    }
}

TEST_F (SoundFixture, ZeroOnsetLengthMeansTheSustainGain)
{
    prepare (44100.0);
    set ("parZ1OnsetGain", -100.0f);
    engine.zoneSettings[0].onsetLengthFrames = 0.0f;

    for (int j = 0; j < engine.binCount; ++j)
    {
        engine.magnitude[0].data[j] = 1.0f;
        engine.stepPhasor[0].data[j] = 1.0f;
        engine.outPhasor[0].data[j] = 1.0f;
        engine.onsetCounter.data[j] = j % 2;        // 0 / 0 is no number, 1 / 0 infinite
        engine.binZone.data[j] = zoneSettings (0);
        engine.binZoneIndex.data[j] = 0;
    }

    engine.synthesiseChannel (0);
    const auto gains = appliedGains (engine, 0);
    EXPECT_NEAR (gains[10], 1.0f, 1.0e-4f);
    EXPECT_NEAR (gains[11], 1.0f, 1.0e-4f);
}

//==============================================================================
TEST_F (SoundFixture, WithNoZoneTheOutputIsExactlyZeroThreeHopsAfterTheFirstSilencedFrame)
{
    prepare (44100.0);
    const auto tone = sine (40 * 512, 1000.0, 44100.0, 0.5f, 0.5f);
    auto output = runEngine (engine, Signal (tone.begin(), tone.begin() + 20 * 512 + 100));
    EXPECT_GT (rms (output, output.size() - 512, output.size(), false), 0.1) << "the tone passes zone 1";

    set ("parNumZones", 0.0f);

    size_t firstSilencedFrame = 0;
    std::vector<float> rest;

    for (size_t i = 20 * 512 + 100; i < tone.size(); ++i)
    {
        float a, b;
        engine.processSample (tone[i].first, tone[i].second, a, b);
        rest.push_back (a);
        rest.push_back (b);

        if (firstSilencedFrame == 0 && engine.hopCounter == 0)
            firstSilencedFrame = rest.size() / 2 - 1;
    }

    const size_t silentFrom = firstSilencedFrame + 3 * 512 + 1;
    EXPECT_NE (rest[2 * (silentFrom - 1)], 0.0f) << "the last overlapping frame still sounds until then";

    for (size_t i = silentFrom; i < rest.size() / 2; ++i)
    {
        ASSERT_EQ (rest[2 * i], 0.0f) << i;
        ASSERT_EQ (rest[2 * i + 1], 0.0f) << i;
    }
}

TEST_F (SoundFixture, InvertedWithNoZonePassesTheInputDelayedAtTheOverlapAddGain)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        prepare (rate);
        set ("parNumZones", 0.0f);
        set ("parInvert", 1.0f);

        // Noise with different channels, a hard-panned burst and a tone above 22050 Hz: every
        // bin passes, inside the map or not.
        const size_t length = 12 * (size_t) engine.frameLen;
        Signal input (length);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);

        for (size_t i = 0; i < length; ++i)
        {
            const auto high = (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * 30000.0 * (double) i / 96000.0));
            input[i] = { uniform (random), i < length / 2 ? uniform (random) : 0.0f };
            if (rate > 50000.0)
                input[i].first += high;
        }

        const auto output = runEngine (engine, input);
        const size_t delay = (size_t) engine.frameLen + 1;
        double worst = 0.0;

        for (size_t i = 4 * (size_t) engine.frameLen; i < length; ++i)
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

//==============================================================================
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

TEST_F (SoundFixture, HardPannedSoundBelongsToZonesThatTouchItsEdge)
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
        setZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
        set ("parNumZones", c.zone ? 1.0f : 0.0f);
        set ("parInvert", c.inverted ? 1.0f : 0.0f);

        const auto input = sine (40 * 512, 1000.0, 44100.0, c.left, c.right);
        const auto output = runEngine (engine, input);
        const bool right = c.right > 0.0f;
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

                    const auto frameLen = (size_t) engine.frameLen;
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

        const auto frameLen = (size_t) engine.frameLen;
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

//==============================================================================
// The frame's arithmetic written out plainly, one bin at a time, as the engine's four-bin loops
// must reproduce it. atan2 is a parameter: the engine's own four-lane atan2 must give the same
// bits everywhere; the library's may move a row by a rounding, but no zone decision.
namespace
{
    using Atan2 = float (*) (float, float);

    float laneAtan2 (float y, float x)
    {
        float result[4];
        _mm_storeu_ps (result, VectorMaths::atan2 (_mm_set1_ps (y), _mm_set1_ps (x)));
        return result[0];
    }

    float libraryAtan2 (float y, float x)    { return std::atan2 (y, x); }

    struct ReferenceFrame
    {
        std::vector<float> frame[2], magnitude[2], avgMag[2], prevSum, sumRatio, stepPhasor[2], prevPhasor[2],
                           outPhasor[2], binRow[2], lookupRow[2];
        std::vector<int32_t> onsetCounter, zoneIndex;
        std::vector<DisplayPoint> display;

        // Everything the frame reads, taken from the engine just before it runs.
        explicit ReferenceFrame (const SpectralEngine& e)
        {
            const auto copy = [] (auto* p, int n) { return std::vector<std::remove_const_t<std::remove_pointer_t<decltype (p)>>> (p, p + n); };
            for (int ch = 0; ch < 2; ++ch)
            {
                frame[ch] = copy (e.frameBuffer[ch].data, e.transformSize);
                avgMag[ch] = copy (e.avgMag[ch].data, e.binCount);
                prevPhasor[ch] = copy (e.prevPhasor[ch].data, e.transformSize);
                outPhasor[ch] = copy (e.outPhasor[ch].data, e.transformSize);
                stepPhasor[ch] = copy (e.stepPhasor[ch].data, e.transformSize);
                magnitude[ch].assign ((size_t) e.binCount, 0.0f);
                binRow[ch].assign ((size_t) e.binCount, 0.0f);
                lookupRow[ch].assign ((size_t) e.binCount, 0.0f);
            }

            prevSum = copy (e.prevSum.data, e.binCount);
            sumRatio.assign ((size_t) e.binCount, 0.0f);
            onsetCounter = copy (e.onsetCounter.data, e.binCount);
            zoneIndex.assign ((size_t) e.binCount, 8);
            display = copy (DisplayFramesAccess::frame (e.displayFrames, DisplayFramesAccess::writeIndex (e.displayFrames)), e.binCount);
        }

        static void reorder (std::vector<float>& v)
        {
            const int size = (int) v.size(), half = size / 2;
            for (int j = 1; j <= half / 2 - 1; ++j)
                std::swap (v[(size_t) (size - j)], v[(size_t) (half + j)]);
        }

        void run (const SpectralEngine& e, const uint8_t* cells, Atan2 atan2)
        {
            const int bins = e.binCount;
            const float a = e.averaging.load();

            for (int ch = 0; ch < 2; ++ch)
            {
                e.transform->performTransform (frame[ch].data());
                reorder (frame[ch]);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < bins; ++j)
                {
                    const float re = frame[ch][(size_t) j], im = frame[ch][(size_t) (bins + j)];
                    const float m = std::sqrt ((re * re + im * im) + 1.0e-20f);
                    magnitude[ch][(size_t) j] = m;
                    avgMag[ch][(size_t) j] = avgMag[ch][(size_t) j] * a + m * (1.0f - a);
                    sumRatio[(size_t) j] = sumRatio[(size_t) j] + m;
                }

            for (int j = 0; j < bins; ++j)
            {
                const float r = sumRatio[(size_t) j] / (prevSum[(size_t) j] + 1.0e-20f);
                prevSum[(size_t) j] = sumRatio[(size_t) j];
                sumRatio[(size_t) j] = r;
                onsetCounter[(size_t) j] = r <= 2.0f ? onsetCounter[(size_t) j] + 1 : -1;
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int j = 0; j < bins; ++j)
                {
                    const auto re = (size_t) j, im = (size_t) (bins + j);
                    const float r = 1.0f / magnitude[ch][re];
                    const float zr = r * frame[ch][re], zi = r * frame[ch][im];

                    if (onsetCounter[re] == -1)
                    {
                        stepPhasor[ch][re] = zr;
                        stepPhasor[ch][im] = zi;
                    }
                    else
                    {
                        const float pr = prevPhasor[ch][re], pi = prevPhasor[ch][im];
                        stepPhasor[ch][re] = zr * pr + zi * pi;
                        stepPhasor[ch][im] = zi * pr - zr * pi;
                    }

                    prevPhasor[ch][re] = zr;
                    prevPhasor[ch][im] = zi;

                    float d = atan2 (stepPhasor[ch][im], stepPhasor[ch][re]) - ((float) j * 6.2831855f) * e.hopFraction;
                    int q = (int) (d * 0.31830987f);
                    if (q % 2 != 0)
                        q += q > 0 ? 1 : -1;
                    d = d - (float) q * 3.1415927f;
                    const float p = (d * e.hopsPerFrame) * 0.15915494f + (float) j;
                    const float f = (p * e.binHz) * (float) e.oversampling;
                    const auto rowOf = [] (float hz)
                    {
                        if (hz >= 22050.0f)
                            return 512.0f;

                        const float row = FrameAnalysis::log2Fast (hz * 0.0022727272f) * 45.088234f + 259.25735f;
                        return (row < 0.0f || row != row) ? 0.0f : std::min (row, 511.0f);
                    };

                    // The lookup hears a frequency above the scale folded into 0 .. rate / 2.
                    const float heard = f >= 22050.0f ? std::abs (f - e.sampleRate * std::nearbyint (f / e.sampleRate)) : f;
                    binRow[ch][re] = rowOf (f);
                    lookupRow[ch][re] = rowOf (heard);
                }
            }

            const bool inverted = e.inverted.load();
            const int solo = e.soloZone.load();

            for (int j = 0; j < bins; ++j)
            {
                const auto b = (size_t) j;
                auto& point = display[b];
                const float a0 = avgMag[0][b] + 1.0e-20f;
                const float a1 = avgMag[1][b] + 1.0e-20f;
                point.amplitude = a1 + a0;
                point.pan = a0 > a1 ? a1 / a0 - 1.0f : (2.0f - a0 / a1) - 1.0f;
                point.row = (binRow[1][b] + binRow[0][b]) * 0.5f;

                const int row = std::min ((int) ((lookupRow[1][b] + lookupRow[0][b]) * 0.5f), 510);
                int column = (int) (point.pan * 256.0f + 255.0f);
                column = std::min (std::max (column, 0), 510);
                const int cell = cells[row * 512 + column];
                int zone = 0;
                for (int z = 7; z > 0; --z)
                    if (cell & (1 << z)) { zone = z; break; }

                int settingsZone = -1, ageZone = -1;
                bool silence = false, rotate = false;
                const bool soloMatches = solo < 0 || zone == solo;

                if (! inverted)
                {
                    if (cell == 0) silence = true;
                    else if (soloMatches) { settingsZone = ageZone = zone; rotate = true; }
                    else { ageZone = zone; silence = true; }
                }
                else
                {
                    if (cell == 0) settingsZone = ageZone = 0;
                    else if (soloMatches) silence = true;
                    else settingsZone = ageZone = zone;
                }

                if (ageZone >= 0)
                {
                    const float length = e.zoneSettings[(size_t) ageZone].onsetLengthFrames.load();
                    if (length > 0.0f)
                        point.age = (int32_t) ((float) onsetCounter[b] * (3.0f / length));
                }

                zoneIndex[b] = settingsZone >= 0 ? settingsZone : 8;

                if (silence)
                {
                    magnitude[0][b] = magnitude[1][b] = 0.0f;
                }
                else if (rotate)
                {
                    const float c = e.zoneSettings[(size_t) zone].rotCos.load(), s = e.zoneSettings[(size_t) zone].rotSin.load();
                    const float m0 = magnitude[0][b], m1 = magnitude[1][b];
                    const auto take = [&] (int from, int to)
                    {
                        for (const auto el : { b, b + (size_t) bins })
                        {
                            outPhasor[to][el] = outPhasor[from][el];
                            stepPhasor[to][el] = stepPhasor[from][el];
                        }
                    };

                    if (std::abs (m0) < 1.0e-5f && std::abs (m1) > 1.5f)
                    {
                        take (1, 0);
                        magnitude[0][b] = std::abs (m1 * s);
                        magnitude[1][b] = std::abs (m1 * c);
                    }
                    else if (std::abs (m1) < 1.0e-5f && std::abs (m0) > 1.5f)
                    {
                        take (0, 1);
                        magnitude[0][b] = std::abs (m0 * c);
                        magnitude[1][b] = std::abs (m0 * s);
                    }
                    else
                    {
                        magnitude[0][b] = std::abs (m0 * c - m1 * s);
                        magnitude[1][b] = std::abs (m1 * c + m0 * s);
                    }
                }
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int j = 0; j < bins; ++j)
                {
                    const auto re = (size_t) j, im = (size_t) (bins + j);
                    float e0 = magnitude[ch][re];
                    const float sr = stepPhasor[ch][re], si = stepPhasor[ch][im];
                    const bool gains = zoneIndex[re] < 8 && ! inverted;
                    const auto& zone = e.zoneSettings[(size_t) std::min (zoneIndex[re], 7)];

                    if (onsetCounter[re] == -1)
                    {
                        outPhasor[ch][re] = sr;
                        outPhasor[ch][im] = si;
                        if (gains)
                            e0 = e0 * zone.onsetGain.load();
                    }
                    else
                    {
                        const float o_r = outPhasor[ch][re], o_i = outPhasor[ch][im];
                        outPhasor[ch][re] = sr * o_r - si * o_i;
                        outPhasor[ch][im] = sr * o_i + si * o_r;

                        if (gains)
                        {
                            float l = (float) onsetCounter[re] / zone.onsetLengthFrames.load();
                            l = l < 1.0f ? l : 1.0f;
                            l = std::max (l, 0.0f);
                            e0 = (e0 * zone.onsetGain.load()) * (1.0f - l) + (e0 * zone.sustainGain.load()) * l;
                        }
                    }

                    frame[ch][re] = (e0 * outPhasor[ch][re]) * e.synthesisScale;
                    frame[ch][im] = (e0 * outPhasor[ch][im]) * e.synthesisScale;
                }

                reorder (frame[ch]);
                e.transform->performTransform (frame[ch].data());
            }
        }
    };

    template <typename T>
    int countDifferences (const std::vector<T>& expected, const T* actual)
    {
        int n = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            n += std::memcmp (&expected[i], actual + i, sizeof (T)) != 0;
        return n;
    }
}

TEST_F (SoundFixture, FourBinLoopsReproduceThePlainArithmetic)
{
    struct Case { double rate; bool inverted; int solo; };
    const Case cases[] = { { 44100.0, false, -1 }, { 44100.0, false, 1 }, { 44100.0, true, -1 },
                           { 96000.0, true, 2 }, { 96000.0, false, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " inverted " << c.inverted << " solo " << c.solo);
        prepare (c.rate);
        set ("parNumZones", 3.0f);
        setZone (1, 0.0f, 0.2f, 0.6f, 1.0f);
        setZone (2, 0.3f, 0.0f, 1.0f, 0.7f, true);
        setZone (3, 0.45f, 0.4f, 0.55f, 0.6f);
        set ("parZ1Pan", 40.0f);
        set ("parZ2Pan", 200.0f);
        set ("parZ2OnsetGain", -12.0f);
        set ("parZ3SustainGain", -30.0f);
        set ("parAveraging", 60.0f);
        set ("parInvert", c.inverted ? 1.0f : 0.0f);
        set ("parSelectZone", (float) std::max (c.solo, 0));
        set ("parSolo", c.solo >= 0 ? 1.0f : 0.0f);

        // Tones left, right and centred, with a noise burst that starts half-way and a hard-left
        // stretch: onsets, sustained bins and near-silent channels all occur.
        const size_t length = 8 * (size_t) engine.frameLen;
        Signal input (length);
        std::mt19937 random (5);
        std::uniform_real_distribution<float> uniform (-0.2f, 0.2f);

        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / c.rate;
            const auto tone = [t] (double hz) { return (float) std::sin (juce::MathConstants<double>::twoPi * hz * t); };
            const float noise = i > length / 2 ? uniform (random) : 0.0f;
            const bool hardLeft = i < length / 3;
            input[i] = { 0.3f * tone (330.0) + 0.2f * tone (5000.0) + noise,
                         hardLeft ? 0.0f : 0.3f * tone (2500.0) + 0.2f * tone (5000.0) + 0.5f * noise };
        }

        // The frame after several frames of history.
        runToFrameBoundary (input);
        engine.oversampleChannel (0);
        engine.oversampleChannel (1);

        ReferenceFrame exact (engine), library (engine);
        exact.run (engine, ProcessorAccess::zoneMap (processor).data(), laneAtan2);
        library.run (engine, ProcessorAccess::zoneMap (processor).data(), libraryAtan2);

        engine.analyseFrame();
        engine.phaseDifference (0);
        engine.estimateFrequencyRows (0);
        engine.phaseDifference (1);
        engine.estimateFrequencyRows (1);
        engine.classifyBins();
        const auto* display = newestDisplayFrame();
        const std::vector<float> rows0 (engine.binRow[0].data, engine.binRow[0].data + engine.binCount);

        std::vector<int32_t> zones ((size_t) engine.binCount);
        for (int j = 0; j < engine.binCount; ++j)
            zones[(size_t) j] = engine.binZone.data[j] == nullptr ? 8 : (int32_t) (engine.binZone.data[j] - &engine.zoneSettings[0]);

        EXPECT_EQ (countDifferences (exact.onsetCounter, engine.onsetCounter.data), 0);
        EXPECT_EQ (countDifferences (exact.prevSum, engine.prevSum.data), 0);
        EXPECT_EQ (countDifferences (exact.sumRatio, engine.sumRatio.data), 0);
        EXPECT_EQ (countDifferences (exact.zoneIndex, engine.binZoneIndex.data), 0);
        EXPECT_EQ (countDifferences (exact.zoneIndex, zones.data()), 0);
        EXPECT_EQ (std::memcmp (exact.display.data(), display, sizeof (DisplayPoint) * (size_t) engine.binCount), 0);

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            EXPECT_EQ (countDifferences (exact.avgMag[ch], engine.avgMag[ch].data), 0);
            EXPECT_EQ (countDifferences (exact.magnitude[ch], engine.magnitude[ch].data), 0);
            EXPECT_EQ (countDifferences (exact.prevPhasor[ch], engine.prevPhasor[ch].data), 0);
            EXPECT_EQ (countDifferences (exact.binRow[ch], engine.binRow[ch].data), 0);
            EXPECT_EQ (countDifferences (exact.lookupRow[ch], engine.lookupRow[ch].data), 0);
        }

        // The library's atan2 changes no zone decision and moves no row by more than a rounding.
        EXPECT_EQ (countDifferences (library.zoneIndex, zones.data()), 0);
        for (int j = 0; j < engine.binCount; ++j)
            ASSERT_NEAR (library.binRow[0][(size_t) j], rows0[(size_t) j], 1.0e-3f) << j;

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            engine.synthesiseChannel (ch);
            EXPECT_EQ (countDifferences (exact.stepPhasor[ch], engine.stepPhasor[ch].data), 0);
            EXPECT_EQ (countDifferences (exact.outPhasor[ch], engine.outPhasor[ch].data), 0);
            EXPECT_EQ (countDifferences (exact.frame[ch], engine.frameBuffer[ch].data), 0);

            // The overlap-add: the window over the first accumulateLength elements, added; the
            // last hopSize elements overwrite their slots.
            std::vector<float> ring (engine.outRing[ch].data, engine.outRing[ch].data + 2 * engine.frameLen);
            const int base = engine.outIndex - engine.frameLen;
            for (int d = 0; d < engine.frameLen; ++d)
            {
                const int p = engine.oversampling * d;
                auto& slot = ring[(size_t) ((base + d) & engine.outMask)];
                slot = (float) d < engine.accumulateLength ? (exact.frame[ch][(size_t) p] * engine.window.data[p]) + slot
                                                           : engine.window.data[p] * exact.frame[ch][(size_t) p];
            }

            engine.overlapAddChannel (ch);
            EXPECT_EQ (countDifferences (ring, engine.outRing[ch].data), 0);
        }
    }
}

TEST_F (SoundFixture, CountersAndAgesSaturateInsteadOfWrapping)
{
    prepare (44100.0);
    setZone (1, 0.0f, 0.0f, 1.0f, 1.0f);
    runToFrameBoundary (sine (6 * 2048, 1000.0, 44100.0, 0.5f, 0.5f));

    // A bin that has counted for months stays at the limit.
    const int bin = binOf (1000.0);
    engine.onsetCounter.data[bin] = std::numeric_limits<int32_t>::max();
    engine.oversampleChannel (0);
    engine.oversampleChannel (1);
    engine.analyseFrame();
    EXPECT_EQ (engine.onsetCounter.data[bin], std::numeric_limits<int32_t>::max());

    engine.phaseDifference (0);
    engine.estimateFrequencyRows (0);
    engine.phaseDifference (1);
    engine.estimateFrequencyRows (1);

    struct Case { float length; int32_t counter, age; };
    const Case cases[] = {
        { 4.0f, 10, 7 }, { 4.0f, -1, 0 }, { 0.5f, -1, -6 },
        { 1.0e-30f, 5, std::numeric_limits<int32_t>::max() },      // beyond the 32-bit range
        { 1.0e-45f, 0, 0 },                                         // 0 times infinity
        { 1.0e-45f, 3, std::numeric_limits<int32_t>::max() },
        { 4.0f, std::numeric_limits<int32_t>::max(), 1610612736 },   // 2^31 * 0.75
    };

    const std::vector<int32_t> counters (engine.onsetCounter.data, engine.onsetCounter.data + engine.binCount);
    const std::vector<float> m0 (engine.magnitude[0].data, engine.magnitude[0].data + engine.binCount);
    const std::vector<float> m1 (engine.magnitude[1].data, engine.magnitude[1].data + engine.binCount);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.length << " " << c.counter);
        std::copy (m0.begin(), m0.end(), engine.magnitude[0].data);
        std::copy (m1.begin(), m1.end(), engine.magnitude[1].data);
        std::copy (counters.begin(), counters.end(), engine.onsetCounter.data);
        engine.onsetCounter.data[bin] = c.counter;
        engine.zoneSettings[0].onsetLengthFrames = c.length;

        engine.classifyBins();
        EXPECT_EQ (newestDisplayFrame()[bin].age, c.age);
    }
}
