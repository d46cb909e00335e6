/*
 * Tests the spectral engine's derived sizes, window, bypass delay, oversampling, input limiting
 * and buffer release. It then checks the vectorised frame stages bit for bit against
 * ReferenceFrame, a plain per-bin rewrite of analysis, classification and resynthesis.
 * ReferenceFrame copies the engine's state just before a frame and runs its own arithmetic with a
 * chosen atan2. The tests then run the engine's stages in order — analyseFrame, then
 * phaseDifference and estimateFrequencyRows per channel, classifyBins, synthesiseChannel and
 * overlapAddChannel — and compare each buffer. TwoEngines drives two engines through the same
 * audio to compare four- and eight-lane loops, and processBlock against processSample.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "FrameAnalysis.h"
#include "HartleyTransformTestAccess.h"
#include "Oversampling.h"
#include "VectorMaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using namespace TestSignals;

namespace
{
    using Access = EngineAccess;

    // Expected sizes for one rate and oversampling factor. In both rows the hop is a quarter
    // frame, accumulateLength is three hops, inMask is frameLen - 1, outMask is 2 * frameLen - 1,
    // and halfFrame is frameLen / 2.
    struct DerivedSizes
    {
        float rate;
        int oversampling;
        int frameLen, hopSize, accumulateLength, inMask, outMask, halfFrame;
    };
}

TEST_F (EngineFixture, DerivedSizesFollowTheRate)
{
    const DerivedSizes cases[] = {
        { 44100.0f, 4, 2048, 512, 1536, 2047, 4095, 1024 },
        { 96000.0f, 2, 4096, 1024, 3072, 4095, 8191, 2048 },
    };

    for (const auto& c : cases)
    {
        engine.setup (c.rate, c.oversampling);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (Access::frameLen (engine), c.frameLen);
        EXPECT_EQ (engine.getFrameLength(), c.frameLen);
        EXPECT_EQ (Access::hopSize (engine), (float) c.hopSize);
        EXPECT_EQ (Access::accumulateLength (engine), (float) c.accumulateLength);
        EXPECT_EQ (Access::inMask (engine), c.inMask);
        EXPECT_EQ (Access::outMask (engine), c.outMask);
        EXPECT_EQ (Access::halfFrame (engine), c.halfFrame);
        EXPECT_EQ (Access::transformSize (engine), 8192);
        EXPECT_EQ (Access::binCount (engine), 4096);
        // Frame length times oversampling fills the 8192-point transform at both rates: 2048 * 4
        // and 4096 * 2.
        EXPECT_EQ (Access::oversampling (engine) * Access::frameLen (engine), Access::transformSize (engine));
        EXPECT_FLOAT_EQ (Access::binHz (engine), c.rate / 8192.0f);
        // 1 / 16384 equals 1 / (2 * transformSize).
        EXPECT_EQ (Access::synthesisScale (engine), 1.0f / 16384.0f);
        ASSERT_NE (Access::transform (engine), nullptr);
        EXPECT_EQ (TransformAccess::size (*Access::transform (engine)), 8192);
        EXPECT_EQ (TransformAccess::halfSize (*Access::transform (engine)), 4096);
    }
}

TEST_F (EngineFixture, WindowIsTheSquareRootHannComputedInDoublePrecision)
{
    const auto* w = Access::window (engine);
    EXPECT_EQ (w[0], 0.0f);
    EXPECT_NEAR (w[8191], 0.0f, 1.0e-6f);

    // The angle is built by repeated addition in double, and ASSERT_EQ requires the engine's
    // window to equal these float bits exactly. Because the divisor is 8191, both ends, indices 0
    // and 8191, fall at a zero of the window.
    double angle = 0.0;
    const double step = juce::MathConstants<double>::twoPi / 8191.0;

    for (int k = 0; k < 8192; ++k)
    {
        const float expected = std::sqrt ((float) ((1.0 - std::cos (angle)) * 0.5));
        ASSERT_EQ (w[k], expected) << k;
        angle += step;
    }

    // Symmetry is only checked within 1e-6, since the accumulated angles at k and 8191 - k need
    // not give the same bits.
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
        const auto output = runEngine (engine, impulse (3 * (size_t) frameLen() + 100, n, 0.75f, -0.5f));

        for (size_t i = 0; i < output.size(); ++i)
        {
            // With bypass on, the impulse at call 37 comes out unchanged at call 37 + frameLen +
            // 1, which is 2086 at 44100 Hz. Every other output must be exactly zero.
            const bool isEcho = (i == n + (size_t) frameLen() + 1);
            ASSERT_EQ (output[i].first, isEcho ? 0.75f : 0.0f) << "rate " << rate << " call " << i;
            ASSERT_EQ (output[i].second, isEcho ? -0.5f : 0.0f) << "rate " << rate << " call " << i;
        }
    }
}

TEST_F (EngineFixture, FirstFrameRunsOnCallHopSize)
{
    engine.bypassed = true;
    float a = 0, b = 0;

    for (int i = 1; i < (int) Access::hopSize (engine); ++i)
        engine.processSample (1.0f, 1.0f, a, b);

    // The counter has counted hopSize - 1 calls; the next call completes the hop, runs the first
    // frame and wraps the counter to 0.
    EXPECT_EQ (Access::hopCounter (engine), (int) Access::hopSize (engine) - 1);
    engine.processSample (1.0f, 1.0f, a, b);
    EXPECT_EQ (Access::hopCounter (engine), 0);

    // The bypass frame of that call wrote the delayed input into the output ring.
    EXPECT_EQ (Access::outRing (engine, 0)[(Access::outIndex (engine) - 1) & Access::outMask (engine)], 1.0f);
}

TEST_F (EngineFixture, SetupTwiceClearsAllHistory)
{
    engine.bypassed = true;
    runEngine (engine, std::vector<std::pair<float, float>> (5000, { 0.5f, -0.25f }));

    // Setting up again at the same rate must still clear both rings, every index, the hop counter
    // and the display write position.
    engine.setup (44100.0f, 4);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < Access::transformSize (engine); ++i)
            ASSERT_EQ (Access::inRing (engine, ch)[i], 0.0f);
        for (int i = 0; i < 2 * Access::transformSize (engine); ++i)
            ASSERT_EQ (Access::outRing (engine, ch)[i], 0.0f);
    }

    EXPECT_EQ (Access::inIndex (engine), 0);
    EXPECT_EQ (Access::outIndex (engine), 0);
    EXPECT_EQ (Access::hopCounter (engine), 0);
    EXPECT_EQ (DisplayFramesAccess::writeIndex (engine.getDisplayFrames()), 0);

    // With the rings cleared, the first frameLen + 1 outputs are zero even under bypass, because
    // the delayed input starts from the cleared ring.
    const auto output = runEngine (engine, std::vector<std::pair<float, float>> ((size_t) frameLen() + 1, { 0.5f, 0.5f }));

    for (const auto& o : output)
        ASSERT_EQ (o.first, 0.0f);
}

TEST_F (EngineFixture, DisplayFramesKeepTheirStorageAcrossSetups)
{
    const auto before = DisplayFramesAccess::storage (engine.getDisplayFrames());
    DisplayFramesAccess::frame (Access::displayFrames (engine), 2)[17].amplitude = 3.0f;

    engine.setup (96000.0f, 2);
    engine.setup (44100.0f, 4);

    // Setup keeps the display frames' storage across rate changes but clears their contents: point
    // 17 of frame 2 goes from 3 back to 0.
    EXPECT_EQ (DisplayFramesAccess::storage (engine.getDisplayFrames()), before);
    EXPECT_EQ (DisplayFramesAccess::frame (engine.getDisplayFrames(), 2)[17].amplitude, 0.0f);
}

namespace
{
    // The interpolation a processed frame must produce for frame element k, sub-point l.
    float expectedOversampledPoint (SpectralEngine& e, int ch, int k, int l)
    {
        const auto* in = Access::inRing (e, ch);
        const int mask = Access::inMask (e);
        // Element k reads the sample at inIndex - frameLen + k, masked into the ring, and
        // sub-point l lies the fraction x = l / factor past it. For example, with factor 4, k = 10
        // and l = 3, p is 43 and x is 0.75.
        const int t = (Access::inIndex (e) - Access::frameLen (e) + k) & mask;
        const int p = Access::oversampling (e) * k + l;
        // Each neighbour is multiplied by the window value at the sub-point p before
        // interpolating, so the window applies to the point, not to the samples.
        const float w = Access::window (e)[p];
        const float x = (float) l / (float) Access::oversampling (e);

        if (Access::oversampling (e) == 2)
            return w * in[t] * (1.0f - x) + w * in[(t + 1) & mask] * x;

        // A four-point cubic through t - 1 .. t + 2, whose coefficients give b at x = 0 and c at x
        // = 1; factor 2 uses the linear form above instead.
        const float a = w * in[(t - 1) & mask], b = w * in[t], c = w * in[(t + 1) & mask], d = w * in[(t + 2) & mask];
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
        std::vector<std::pair<float, float>> ramp ((size_t) frameLen() * 2);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = { (float) (i + 1), -(float) (i + 1) };

        runEngine (engine, ramp);
        ASSERT_EQ (Access::hopCounter (engine), 0);

        // Element 0 interpolates from the newest sample towards the oldest.
        EXPECT_EQ (Access::inRing (engine, 0)[(Access::inIndex (engine) - frameLen()) & Access::inMask (engine)], (float) ramp.size());

        Access::oversampleChannel (engine, 0);
        Access::oversampleChannel (engine, 1);

        // Both interpolations reproduce a ramp: away from the wrap, point p is the windowed ramp
        // between its two middle neighbours.
        const float newest = (float) ramp.size();
        const float oldest = newest - (float) frameLen() + 1.0f;

        // k starts at 2 and stops before frameLen - 1, so no neighbour the cubic or the linear
        // form reads crosses from the oldest sample to the newest.
        for (int k = 2; k < frameLen() - 1; ++k)
            for (int l = 0; l < Access::oversampling (engine); ++l)
            {
                const int p = Access::oversampling (engine) * k + l;
                // At 44100 Hz, for example, the ramp ends at 4096 and the oldest sample is 2049,
                // so element 10, sub-point 2 of 4, expects the window times 2049 + 9 + 0.5 =
                // 2058.5.
                const float value = oldest + (float) (k - 1) + (float) l / (float) Access::oversampling (engine);
                ASSERT_NEAR (frameBuffer (0)[p], Access::window (engine)[p] * value, 2.0e-3f) << p;
            }

        // The whole frame, ends included, must match the scalar formula bit for bit on both
        // channels.
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < frameLen(); ++k)
                for (int l = 0; l < Access::oversampling (engine); ++l)
                    ASSERT_EQ (frameBuffer (ch)[Access::oversampling (engine) * k + l],
                               expectedOversampledPoint (engine, ch, k, l))
                        << "rate " << rate << " ch " << ch << " k " << k << " l " << l;
    }
}

TEST_F (EngineFixture, OversamplingGivesTheFormulasBitsAtEveryWidthZeroSignsIncluded)
{
    // SSE2 is always compared; AVX2 is added only where the processor reports it as its widest
    // set.
    std::vector<VectorMaths::InstructionSet> sets { VectorMaths::InstructionSet::sse2 };

    if (VectorMaths::widestInstructionSet() == VectorMaths::InstructionSet::avx2)
        sets.push_back (VectorMaths::InstructionSet::avx2);

    for (const auto& [rate, factor] : { std::pair { 44100.0f, 4 }, std::pair { 96000.0f, 2 } })
    {
        engine.setup (rate, factor);
        runEngine (engine, std::vector<std::pair<float, float>> ((size_t) frameLen() + 37, { 0.5f, 0.5f }));

        // Noise with negative zeros, values whose windowed products underflow to -0 or +0, and the
        // newest sample negative, whose point at the window's zero is -0: the signs a point on an
        // element takes from the whole formula, not from its sample alone.
        std::mt19937 random (9);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        const float specials[] = { -0.0f, 0.0f, -1.0e-45f, 1.0e-45f, -1.0e-40f, -3.0f };

        // Every fifth sample, offset by one on the right channel, takes the next special value in
        // turn; all others are uniform noise.
        for (int ch = 0; ch < 2; ++ch)
            for (int t = 0; t < frameLen(); ++t)
                Access::inRing (engine, ch)[t] = (t + ch) % 5 == 0 ? specials[(size_t) (t / 5) % std::size (specials)] : uniform (random);

        Access::inRing (engine, 0)[Access::inIndex (engine)] = -0.5f;
        Access::inRing (engine, 1)[Access::inIndex (engine)] = -0.0f;

        // The regrouped window and the scratch buffer are built once and reused for every
        // instruction set and channel.
        std::vector<float> windowBySubPoint ((size_t) Access::transformSize (engine));
        std::vector<float> scratch ((size_t) Oversampling::scratchLength (frameLen()));
        Oversampling::regroupWindow (Access::window (engine), frameLen(), factor, windowBySubPoint.data());

        for (const auto set : sets)
            for (int ch = 0; ch < 2; ++ch)
            {
                Oversampling::oversampleFrame (Access::inRing (engine, ch), Access::inIndex (engine), frameLen(), factor,
                                               windowBySubPoint.data(), scratch.data(), frameBuffer (ch), set);

                for (int k = 0; k < frameLen(); ++k)
                    for (int l = 0; l < factor; ++l)
                    {
                        const float expected = expectedOversampledPoint (engine, ch, k, l);
                        // Bytes are compared rather than values, so -0 against +0 counts as a
                        // difference.
                        ASSERT_EQ (std::memcmp (&frameBuffer (ch)[factor * k + l], &expected, sizeof (float)), 0)
                            << "factor " << factor << " set " << (int) set << " ch " << ch << " k " << k << " l " << l
                            << ": " << frameBuffer (ch)[factor * k + l] << " against " << expected;
                    }
            }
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
    const auto delayed = runEngine (engine, std::vector<std::pair<float, float>> ((size_t) frameLen() + 8, { 0.25f, -0.25f }));
    // The burst went in at calls 0 .. 3 and comes out frameLen + 1 calls later, at frameLen - 3 ..
    // frameLen of this run. The NaN and infinite pairs come out as 0, and 1e30 and -1e30 as plus
    // and minus inputLimit.
    ASSERT_EQ (delayed[(size_t) frameLen() - 3].first, 0.0f);
    ASSERT_EQ (delayed[(size_t) frameLen() - 3].second, 0.0f);
    ASSERT_EQ (delayed[(size_t) frameLen() - 2].first, 0.0f);
    ASSERT_EQ (delayed[(size_t) frameLen() - 2].second, 0.0f);
    ASSERT_EQ (delayed[(size_t) frameLen() - 1].first, SpectralEngine::inputLimit);
    ASSERT_EQ (delayed[(size_t) frameLen() - 1].second, -SpectralEngine::inputLimit);

    // By now the delay line holds only 0.25 and -0.25, so every output must be that pair exactly,
    // with nothing left of the burst.
    const auto after = runEngine (engine, std::vector<std::pair<float, float>> (4 * (size_t) frameLen(), { 0.25f, -0.25f }));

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

    float a = 1.0f, b = 1.0f;

    for (int i = 0; i < 3 * frameLen(); ++i)
    {
        engine.processSample (0.5f, 0.5f, a, b);
        // Released buffers give zero on both outputs even though they started at 1, and the hop
        // counter runs no frame.
        ASSERT_EQ (a, 0.0f);
        ASSERT_EQ (b, 0.0f);
    }

    engine.setup (44100.0f, 4);
    engine.bypassed = true;
    // After setup the engine works again: an impulse at call 0 reappears at call frameLen + 1.
    const auto output = runEngine (engine, impulse ((size_t) frameLen() + 10, 0, 1.0f, 1.0f));
    EXPECT_EQ (output[(size_t) frameLen() + 1].first, 1.0f);
}

TEST_F (EngineFixture, LeavingBypassLetsStaleOutputDrainAway)
{
    engine.bypassed = true;
    runEngine (engine, std::vector<std::pair<float, float>> (3 * (size_t) frameLen(), { 0.5f, 0.5f }));

    // With no zone every bin is silenced, so processed frames resynthesise silence.
    removeAllZones();
    engine.bypassed = false;
    const auto output = runEngine (engine, std::vector<std::pair<float, float>> (3 * (size_t) frameLen(), { 0.5f, 0.5f }));

    // The first output after leaving bypass still carries what the bypassed frames left in the
    // output ring.
    EXPECT_NE (output.front().first, 0.0f);

    // From frameLen + hopSize onward only silenced frames contribute, so the output is exactly
    // zero.
    for (size_t i = (size_t) frameLen() + (size_t) Access::hopSize (engine); i < output.size(); ++i)
        ASSERT_EQ (output[i].first, 0.0f) << i;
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
        // Both arguments are broadcast to all four lanes, and lane 0 of the result is taken.
        _mm_storeu_ps (result, VectorMaths::atan2 (_mm_set1_ps (y), _mm_set1_ps (x)));
        return result[0];
    }

    // The double-precision form the engine used before its single-precision atan2.
    float exactLaneAtan2 (float y, float x)
    {
        float result[4];
        _mm_storeu_ps (result, VectorMaths::atan2Exact (_mm_set1_ps (y), _mm_set1_ps (x)));
        return result[0];
    }

    float libraryAtan2 (float y, float x)    { return std::atan2 (y, x); }

    // Plain per-bin replay of one frame. Rows with 2 * bins elements hold the real part at j and
    // the imaginary part at bins + j.
    struct ReferenceFrame
    {
        std::vector<float> frame[2], magnitude[2], avgMag[2], prevSum, sumRatio, stepPhasor[2], prevPhasor[2],
                           outPhasor[2], binRow[2], lookupRow[2];

        // Per bin, what the rows came from: the phase deviation in half turns before it was
        // wrapped, the frequency and the frequency a zone hears.
        std::vector<float> halfTurns[2], frequency[2], heardFrequency[2];
        // onsetCounter is -1 on a frame judged an onset and counts frames since otherwise.
        // zoneIndex 8 means the bin takes no zone's settings.
        std::vector<int32_t> onsetCounter, zoneIndex;
        std::vector<DisplayPoint> display;

        // Everything the frame reads, taken from the engine just before it runs.
        explicit ReferenceFrame (SpectralEngine& e)
        {
            // Copies n elements into a vector of the pointee's non-const type, so const and
            // mutable engine buffers are both accepted.
            const auto copy = [] (auto* p, int n) { return std::vector<std::remove_const_t<std::remove_pointer_t<decltype (p)>>> (p, p + n); };
            for (int ch = 0; ch < 2; ++ch)
            {
                frame[ch] = copy (Access::frameBuffer (e, ch), Access::transformSize (e));
                avgMag[ch] = copy (Access::avgMag (e, ch), Access::binCount (e));
                prevPhasor[ch] = copy (Access::prevPhasor (e, ch), Access::transformSize (e));
                outPhasor[ch] = copy (Access::outPhasor (e, ch), Access::transformSize (e));
                stepPhasor[ch] = copy (Access::stepPhasor (e, ch), Access::transformSize (e));
                magnitude[ch].assign ((size_t) Access::binCount (e), 0.0f);
                binRow[ch].assign ((size_t) Access::binCount (e), 0.0f);
                lookupRow[ch].assign ((size_t) Access::binCount (e), 0.0f);
                halfTurns[ch].assign ((size_t) Access::binCount (e), 0.0f);
                frequency[ch].assign ((size_t) Access::binCount (e), 0.0f);
                heardFrequency[ch].assign ((size_t) Access::binCount (e), 0.0f);
            }

            prevSum = copy (Access::prevSum (e), Access::binCount (e));
            sumRatio.assign ((size_t) Access::binCount (e), 0.0f);
            onsetCounter = copy (Access::onsetCounter (e), Access::binCount (e));
            // Every bin starts at 8; run sets the real index where a zone's settings apply.
            zoneIndex.assign ((size_t) Access::binCount (e), 8);
            // The display copy comes from the frame the engine is about to write. Fields run
            // leaves alone, such as age when no zone ages the bin, therefore compare equal.
            display = copy (DisplayFramesAccess::nextFrame (Access::displayFrames (e)), Access::binCount (e));
        }

        // Reverses elements half + 1 .. size - 1 by swapping from both ends inward. For size 8
        // (half 4), j runs over 1 only and swaps 7 with 5. It runs after the forward transform and
        // again before the inverse.
        static void reorder (std::vector<float>& v)
        {
            const int size = (int) v.size(), half = size / 2;
            for (int j = 1; j <= half / 2 - 1; ++j)
                std::swap (v[(size_t) (size - j)], v[(size_t) (half + j)]);
        }

        // Stage order: forward transform, magnitudes and averages, onset ratio, phase step and
        // rows, cell lookup and display, silencing and rotation, then gains, out phasors and the
        // inverse transform.
        void run (SpectralEngine& e, const uint8_t* cells, Atan2 atan2)
        {
            const int bins = Access::binCount (e);
            const float a = e.averaging.load();

            for (int ch = 0; ch < 2; ++ch)
            {
                Access::transform (e)->performTransform (frame[ch].data());
                reorder (frame[ch]);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < bins; ++j)
                {
                    const float re = frame[ch][(size_t) j], im = frame[ch][(size_t) (bins + j)];
                    // The 1e-20 keeps every magnitude at least 1e-10, so 1 / m below stays finite
                    // on an all-zero bin.
                    const float m = std::sqrt ((re * re + im * im) + 1.0e-20f);
                    magnitude[ch][(size_t) j] = m;
                    // Exponential average weighted by a. For example, with a = 0.6, an average of
                    // 1 and a new magnitude of 2 give 1.4.
                    avgMag[ch][(size_t) j] = avgMag[ch][(size_t) j] * a + m * (1.0f - a);
                    // sumRatio first collects the magnitude sum of both channels; the loop below
                    // turns it into the ratio.
                    sumRatio[(size_t) j] = sumRatio[(size_t) j] + m;
                }

            for (int j = 0; j < bins; ++j)
            {
                const float r = sumRatio[(size_t) j] / (prevSum[(size_t) j] + 1.0e-20f);
                prevSum[(size_t) j] = sumRatio[(size_t) j];
                sumRatio[(size_t) j] = r;
                // The ratio of this frame's sum to the last is shared by both channels. For
                // example, a previous sum of 1 and a current sum of 3 give 3 > 2, an onset (-1);
                // the same sum next frame gives 1, and the counter becomes 0.
                onsetCounter[(size_t) j] = r <= 2.0f ? onsetCounter[(size_t) j] + 1 : -1;
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int j = 0; j < bins; ++j)
                {
                    const auto re = (size_t) j, im = (size_t) (bins + j);
                    const float r = 1.0f / magnitude[ch][re];
                    const float zr = r * frame[ch][re], zi = r * frame[ch][im];

                    // On an onset the step phasor restarts at the bin's unit phasor. Otherwise it
                    // is the unit phasor times the conjugate of the previous one: the rotation
                    // since the last frame.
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

                    // The deviation is the measured step's angle minus the advance bin j would
                    // make over one hop.
                    float d = atan2 (stepPhasor[ch][im], stepPhasor[ch][re]) - ((float) j * 6.2831855f) * Access::hopFraction (e);
                    halfTurns[ch][re] = d * 0.31830987f;
                    int q = (int) (d * 0.31830987f);
                    // The deviation is wrapped by subtracting an even count of half turns:
                    // truncation toward zero, with an odd count pushed away from zero. For
                    // example, 3.5 half turns gives q = 4 and leaves -0.5 half turns, and 0.5
                    // gives q = 0.
                    if (q % 2 != 0)
                        q += q > 0 ? 1 : -1;
                    d = d - (float) q * 3.1415927f;
                    // The bin position, refined by the wrapped deviation, becomes a frequency
                    // through binHz and the oversampling factor.
                    const float p = (d * Access::hopsPerFrame (e)) * 0.15915494f + (float) j;
                    const float f = (p * Access::binHz (e)) * (float) Access::oversampling (e);
                    const auto rowOf = [] (float hz)
                    {
                        // Frequencies at or above 22050 Hz get row 512, past the map. Below that,
                        // a log scale clamped to 0 .. 511 is used, with NaN sent to 0.
                        if (hz >= 22050.0f)
                            return 512.0f;

                        const float row = FrameAnalysis::log2Fast (hz * 0.0022727272f) * 45.088234f + 259.25735f;
                        return (row < 0.0f || row != row) ? 0.0f : std::min (row, 511.0f);
                    };

                    // The lookup hears a frequency above the scale folded into 0 .. rate / 2.
                    const float heard = f >= 22050.0f ? std::abs (f - Access::sampleRate (e) * std::nearbyint (f / Access::sampleRate (e))) : f;
                    frequency[ch][re] = f;
                    heardFrequency[ch][re] = heard;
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
                // Pan runs from -1 to 1 with the quieter channel's share. For example, a0 = 1 and
                // a1 = 0.5 give -0.5, and equal levels give 0.
                point.pan = a0 > a1 ? a1 / a0 - 1.0f : (2.0f - a0 / a1) - 1.0f;
                point.row = (binRow[1][b] + binRow[0][b]) * 0.5f;

                const int row = std::min ((int) ((lookupRow[1][b] + lookupRow[0][b]) * 0.5f), 510);
                // Column = pan * 256 + 255, clamped to 0 .. 510, so pan -0.5 reads column 127 of
                // the 512-wide map.
                int column = (int) (point.pan * 256.0f + 255.0f);
                column = std::min (std::max (column, 0), 510);
                const int cell = cells[row * 512 + column];
                int zone = 0;
                // The zone is the highest set bit among 1 .. 7; a cell with only bit 0 set yields
                // zone 0 yet is not empty.
                for (int z = 7; z > 0; --z)
                    if (cell & (1 << z)) { zone = z; break; }

                int settingsZone = -1, ageZone = -1;
                bool silence = false, rotate = false;
                const bool soloMatches = solo < 0 || zone == solo;

                // Normal mode: an empty cell silences; a zone that passes the solo keeps its bin
                // with that zone's settings and rotation; any other zone silences but still ages
                // the point. Inverted mode: an empty cell passes with zone 0's settings; a zone
                // passing the solo is silenced; any other passes with its own settings but without
                // rotation.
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

                    // When one channel is near zero and the other above 1.5, the silent channel
                    // takes the loud one's phasors. For example, m0 = 0, m1 = 2, c = 0.6 and s =
                    // 0.8 give 1.6 left and 1.2 right.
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
                        // Otherwise the two magnitudes are rotated as a pair by the zone's cos and
                        // sin, and each is taken as an absolute value.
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
                    // Zone gains apply only where a zone's settings were chosen and the map is not
                    // inverted.
                    const bool gains = zoneIndex[re] < 8 && ! inverted;
                    // The min keeps the reference within zoneSettings when the index is 8; gains
                    // is false then, so its values are not used.
                    const auto& zone = e.zoneSettings[(size_t) std::min (zoneIndex[re], 7)];

                    if (onsetCounter[re] == -1)
                    {
                        // An onset restarts the out phasor at the step phasor; other frames rotate
                        // it by the step through complex multiplication.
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
                            // The same cross-fade as in ResynthesisTest: counter over onset
                            // length, clamped to 0 .. 1, with a NaN from 0 / 0 failing l < 1 and
                            // becoming 1.
                            float l = (float) onsetCounter[re] / zone.onsetLengthFrames.load();
                            l = l < 1.0f ? l : 1.0f;
                            l = std::max (l, 0.0f);
                            e0 = (e0 * zone.onsetGain.load()) * (1.0f - l) + (e0 * zone.sustainGain.load()) * l;
                        }
                    }

                    frame[ch][re] = (e0 * outPhasor[ch][re]) * Access::synthesisScale (e);
                    frame[ch][im] = (e0 * outPhasor[ch][im]) * Access::synthesisScale (e);
                }

                reorder (frame[ch]);
                Access::transform (e)->performTransform (frame[ch].data());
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

TEST_F (EngineFixture, FourBinLoopsReproduceThePlainArithmetic)
{
    struct Case { double rate; bool inverted; int solo; };
    const Case cases[] = { { 44100.0, false, -1 }, { 44100.0, false, 1 }, { 44100.0, true, -1 },
                           { 96000.0, true, 2 }, { 96000.0, false, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " inverted " << c.inverted << " solo " << c.solo);
        // Three overlapping zones, one drawn with the extra true flag; pans and gains differ per
        // zone; the cases cover the inverted map and a solo.
        prepare (c.rate);
        drawZone (1, 0.0f, 0.2f, 0.6f, 1.0f);
        drawZone (2, 0.3f, 0.0f, 1.0f, 0.7f, true);
        drawZone (3, 0.45f, 0.4f, 0.55f, 0.6f);
        setPan (1, 40.0f);
        setPan (2, 200.0f);
        setGainsDb (2, -12.0f, 0.0f);
        setGainsDb (3, 0.0f, -30.0f);
        setAveragingPercent (60.0f);
        setInverted (c.inverted);
        setSolo (c.solo);

        // Tones left, right and centred, with a noise burst that starts half-way and a hard-left
        // stretch: onsets, sustained bins and near-silent channels all occur.
        const size_t length = 8 * (size_t) frameLen();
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
        // At the frame boundary the oversampling stage is run by hand, so the reference and the
        // engine start from the same frame buffers.
        Access::oversampleChannel (engine, 0);
        Access::oversampleChannel (engine, 1);

        // Both copies are taken before any engine stage changes the shared state; one replays with
        // the engine's four-lane atan2, the other with std::atan2.
        ReferenceFrame exact (engine), library (engine);
        exact.run (engine, zoneMap.data(), laneAtan2);
        library.run (engine, zoneMap.data(), libraryAtan2);

        Access::analyseFrame (engine);
        Access::phaseDifference (engine, 0);
        Access::estimateFrequencyRows (engine, 0);
        Access::phaseDifference (engine, 1);
        Access::estimateFrequencyRows (engine, 1);
        Access::classifyBins (engine);
        const auto* display = newestDisplayFrame();
        // Row 0 is saved before synthesis so the library replay can be compared with it
        // afterwards.
        const std::vector<float> rows0 (binRow (0), binRow (0) + binCount());

        std::vector<int32_t> zones ((size_t) binCount());
        for (int j = 0; j < binCount(); ++j)
            zones[(size_t) j] = binZone()[j] == nullptr ? 8 : (int32_t) (binZone()[j] - &engine.zoneSettings[0]);

        EXPECT_EQ (countDifferences (exact.onsetCounter, onsetCounter()), 0);
        EXPECT_EQ (countDifferences (exact.prevSum, Access::prevSum (engine)), 0);
        EXPECT_EQ (countDifferences (exact.sumRatio, Access::sumRatio (engine)), 0);
        EXPECT_EQ (countDifferences (exact.zoneIndex, binZoneIndex()), 0);
        EXPECT_EQ (countDifferences (exact.zoneIndex, zones.data()), 0);
        // The whole display frame, pan, amplitude, row and age, must match in bytes.
        EXPECT_EQ (std::memcmp (exact.display.data(), display, sizeof (DisplayPoint) * (size_t) binCount()), 0);

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            EXPECT_EQ (countDifferences (exact.avgMag[ch], avgMag (ch)), 0);
            EXPECT_EQ (countDifferences (exact.magnitude[ch], magnitude (ch)), 0);
            EXPECT_EQ (countDifferences (exact.prevPhasor[ch], Access::prevPhasor (engine, ch)), 0);
            EXPECT_EQ (countDifferences (exact.binRow[ch], binRow (ch)), 0);
            EXPECT_EQ (countDifferences (exact.lookupRow[ch], Access::lookupRow (engine, ch)), 0);
        }

        // The library's atan2 changes no zone decision and moves no row by more than a rounding.
        EXPECT_EQ (countDifferences (library.zoneIndex, zones.data()), 0);
        for (int j = 0; j < binCount(); ++j)
            ASSERT_NEAR (library.binRow[0][(size_t) j], rows0[(size_t) j], 1.0e-3f) << j;

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            Access::synthesiseChannel (engine, ch);
            EXPECT_EQ (countDifferences (exact.stepPhasor[ch], stepPhasor (ch)), 0);
            EXPECT_EQ (countDifferences (exact.outPhasor[ch], outPhasor (ch)), 0);
            EXPECT_EQ (countDifferences (exact.frame[ch], frameBuffer (ch)), 0);

            // The overlap-add: the window over the first accumulateLength elements, added; the
            // last hopSize elements overwrite their slots.
            std::vector<float> ring (Access::outRing (engine, ch), Access::outRing (engine, ch) + 2 * frameLen());
            // Expected overlap-add on a copy of the 2 * frameLen ring. Element d takes frame point
            // p = factor * d, times the window. At 44100 Hz, d = 0 .. 1535 add to their slots and
            // 1536 .. 2047 overwrite.
            const int base = Access::outIndex (engine) - frameLen();
            for (int d = 0; d < frameLen(); ++d)
            {
                const int p = Access::oversampling (engine) * d;
                auto& slot = ring[(size_t) ((base + d) & Access::outMask (engine))];
                slot = (float) d < Access::accumulateLength (engine) ? (exact.frame[ch][(size_t) p] * Access::window (engine)[p]) + slot
                                                                     : Access::window (engine)[p] * exact.frame[ch][(size_t) p];
            }

            Access::overlapAddChannel (engine, ch);
            EXPECT_EQ (countDifferences (ring, Access::outRing (engine, ch)), 0);
        }
    }
}

// The single-precision atan2 moves a frequency row by a rounding at most. Against the
// double-precision form it replaced, over frames of tones, noise and onsets at both rates, a bin's
// row and column, and so its zone, may differ only where the old frame put the bin within 1e-3 of
// a row boundary or within 1e-4 of a threshold: the top of the scale, or the phase step's wrap.
TEST_F (EngineFixture, SinglePrecisionAtan2MovesNoDecisionAwayFromABoundary)
{
    // Relative closeness: within 1e-4 of the threshold's size, about 2.2 Hz at 22050 Hz.
    const auto nearThreshold = [] (float value, float threshold) { return std::abs (value - threshold) <= 1.0e-4f * std::abs (threshold); };
    // The wrap's threshold is a deviation of a half turn either way: an odd count of half turns.
    const auto nearOddHalfTurns = [] (float h) { return std::abs (h - (2.0f * std::floor (h * 0.5f) + 1.0f)) <= 1.0e-4f; };
    // The cell row as classification computes it: the two lookup rows averaged, truncated and
    // capped at 510.
    const auto rowOf = [] (float row0, float row1) { return std::min ((int) ((row1 + row0) * 0.5f), 510); };

    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        prepare (rate);
        drawZone (1, 0.0f, 0.2f, 0.6f, 1.0f);
        drawZone (2, 0.3f, 0.0f, 1.0f, 0.7f, true);
        drawZone (3, 0.45f, 0.4f, 0.55f, 0.6f);
        drawZone (4, 0.1f, 0.05f, 0.9f, 0.15f);
        setAveragingPercent (30.0f);

        // Tones across the scale (above it at the higher rate), a glide, noise at two levels and
        // bursts every few hops, so that onset frames, sustained bins and near-silent ones occur.
        const size_t hop = (size_t) Access::hopSize (engine), framesChecked = 24, hopsPerCheck = 3;
        // Two frame lengths of history, then 24 frames checked, each three hops after the last.
        const size_t length = 2 * (size_t) frameLen() + framesChecked * hopsPerCheck * hop;
        std::mt19937 random (11);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

        const auto input = build (length, rate, [&] (size_t i, auto tone)
        {
            // A burst covers the first eighth of every fifth hop; between bursts the noise is much
            // quieter.
            const bool burst = (i / hop) % 5 == 0 && i % hop < hop / 8;
            const float noise = uniform (random) * (burst ? 0.5f : 0.02f);
            const float glide = tone (200.0 + 4000.0 * (double) i / rate);
            return std::pair { 0.2f * tone (97.0) + 0.1f * tone (3100.0) + 0.05f * tone (rate > 50000.0 ? 30000.0 : 17000.0) + noise,
                               0.2f * glide + 0.1f * tone (440.0) + 0.7f * uniform (random) * (burst ? 0.3f : 0.01f) };
        });

        // Running to the boundary leaves the engine just before a frame, ready for the hand-run
        // stages below.
        runToFrameBoundary (Signal (input.begin(), input.begin() + 2 * frameLen()));
        int bins = 0, nearABoundary = 0;

        for (size_t frame = 0; frame < framesChecked; ++frame)
        {
            const auto start = input.begin() + 2 * frameLen() + (std::ptrdiff_t) (frame * hopsPerCheck * hop);
            runToFrameBoundary (Signal (start, start + (std::ptrdiff_t) (hopsPerCheck * hop)));
            Access::oversampleChannel (engine, 0);
            Access::oversampleChannel (engine, 1);

            // The reference replays with the double-precision atan2 from the same state the
            // engine's stages then read.
            ReferenceFrame old (engine);
            old.run (engine, zoneMap.data(), exactLaneAtan2);

            Access::analyseFrame (engine);
            for (int ch = 0; ch < 2; ++ch)
            {
                Access::phaseDifference (engine, ch);
                Access::estimateFrequencyRows (engine, ch);
            }

            Access::classifyBins (engine);
            const auto* display = newestDisplayFrame();
            const float* lookup[2] = { Access::lookupRow (engine, 0), Access::lookupRow (engine, 1) };

            ASSERT_EQ (countDifferences (old.onsetCounter, onsetCounter()), 0);

            for (int j = 0; j < binCount(); ++j)
            {
                const auto b = (size_t) j;
                const float oldMiddle = (old.lookupRow[1][b] + old.lookupRow[0][b]) * 0.5f;
                // Rows 1 .. 510 start cells; 0 and the top of the scale are where rows are held.
                const float boundary = std::nearbyint (oldMiddle);
                // Integer rows 1 .. 510 start new cells; a middle row within 1e-3 of one may cross
                // it through a rounding.
                bool near = boundary >= 1.0f && boundary <= 510.0f && std::abs (oldMiddle - boundary) <= 1.0e-3f;

                // Also near: a frequency at either 22050 Hz threshold, or a deviation close to an
                // odd count of half turns, where the wrap's choice of q flips.
                for (int ch = 0; ch < 2; ++ch)
                    near = near || nearThreshold (old.frequency[ch][b], 22050.0f) || nearThreshold (old.heardFrequency[ch][b], 22050.0f)
                                || nearOddHalfTurns (old.halfTurns[ch][b]);

                // The column comes from the levels alone.
                ASSERT_EQ (std::memcmp (&old.display[b].pan, &display[j].pan, sizeof (float)), 0) << j;
                ASSERT_EQ (std::memcmp (&old.display[b].amplitude, &display[j].amplitude, sizeof (float)), 0) << j;

                const bool cellMoved = rowOf (old.lookupRow[0][b], old.lookupRow[1][b]) != rowOf (lookup[0][j], lookup[1][j]);
                const bool zoneMoved = old.zoneIndex[b] != binZoneIndex()[j];
                ++bins;
                nearABoundary += near;

                // Away from every boundary, no cell, zone or lookup row may move by more than
                // 1e-3.
                if (! near)
                {
                    ASSERT_FALSE (cellMoved) << "bin " << j << " frame " << frame << " row " << oldMiddle;
                    ASSERT_FALSE (zoneMoved) << "bin " << j << " frame " << frame;
                    for (int ch = 0; ch < 2; ++ch)
                        ASSERT_NEAR (old.lookupRow[ch][b], lookup[ch][j], 1.0e-3f) << "bin " << j << " frame " << frame;
                }
            }

            // Synthesis and overlap-add finish the frame, so the next checked frame starts from
            // the engine's own state.
            for (int ch = 0; ch < 2; ++ch)
            {
                Access::synthesiseChannel (engine, ch);
                Access::overlapAddChannel (engine, ch);
            }
        }

        // The exceptions are few, or the comparison would prove little.
        EXPECT_LT (nearABoundary, bins / 50);
    }
}

namespace
{
    // Two engines on one zone map, set alike, for tests that compare two ways of running the same
    // audio: their outputs and state must agree to the bit.
    struct TwoEngines  : public EngineFixture
    {
        // Constructed on the fixture's zoneMap, so both engines look up the same cells.
        SpectralEngine other { zoneMap };

        // The second engine gets the same defaults as the fixture's engine.
        TwoEngines()                                    { EngineSettings::applyDefaults (other, zoneMap); }

        template <typename Change>
        void setBoth (Change&& change)
        {
            change (engine);
            change (other);
        }

        // Three zones with their own rotations and gains, one of them a narrow transient zone.
        void setZones (double rate, bool inverted, int solo)
        {
            setBoth ([rate] (SpectralEngine& e) { EngineSettings::prepare (e, rate, 35.0f); });
            // The zones are drawn once, outside setBoth, into the map the two engines share.
            drawZone (1, 0.0f, 0.2f, 0.6f, 1.0f);
            drawZone (2, 0.3f, 0.0f, 1.0f, 0.7f, true);
            drawZone (3, 0.45f, 0.4f, 0.55f, 0.6f);
            setBoth ([inverted, solo] (SpectralEngine& e)
            {
                EngineSettings::setPan (e, 1, 40.0f);
                EngineSettings::setPan (e, 2, 200.0f);
                EngineSettings::setGainsDb (e, 2, -12.0f, 0.0f);
                EngineSettings::setGainsDb (e, 3, 6.0f, -30.0f);
                EngineSettings::setAveragingPercent (e, 60.0f);
                e.inverted = inverted;
                e.soloZone = solo;
            });
        }

        // Tones left, right and centred, a noise burst with sharp onsets, a hard-left stretch with
        // a silent right channel, and a few samples that are no number, infinite, huge or denormal.
        static Signal testSignal (double rate, size_t length)
        {
            Signal input (length);
            std::mt19937 random (11);
            std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);
            const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                       -3.0e30f, 1.0e-41f, -1.0e-42f, -0.0f };

            for (size_t i = 0; i < length; ++i)
            {
                const double t = (double) i / rate;
                const auto tone = [t] (double hz) { return (float) std::sin (juce::MathConstants<double>::twoPi * hz * t); };
                // Noise sounds in every fourth stretch of 3000 samples, giving sharp onsets and
                // releases.
                const bool burst = (i / 3000) % 4 == 1;
                const float noise = burst ? uniform (random) : 0.0f;
                const bool hardLeft = i < length / 4;
                input[i] = { 0.3f * tone (330.0) + 0.2f * tone (5000.0) + noise,
                             hardLeft ? 0.0f : 0.3f * tone (2500.0) + 0.2f * tone (5000.0) + 0.5f * noise };

                // Once every 7919 samples, at offset 4000, the left sample becomes the next
                // special value in turn.
                if (i % 7919 == 4000)
                    input[i].first = specials[(i / 7919) % std::size (specials)];
            }

            return input;
        }

        static bool sameBits (const float* a, const float* b, int n)   { return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0; }

        // Where the two engines' per-bin state first differs, or an empty text.
        std::string firstDifference()
        {
            // Checks per-bin state in a fixed order and returns the name of the first buffer whose
            // bytes differ, so a failure points at the earliest stage that diverged.
            auto& a = engine;
            auto& b = other;
            const int bins = Access::binCount (a);

            for (int ch = 0; ch < 2; ++ch)
            {
                if (! sameBits (Access::magnitude (a, ch), Access::magnitude (b, ch), bins))             return "magnitude";
                if (! sameBits (Access::outPhasor (a, ch), Access::outPhasor (b, ch), 2 * bins))         return "outPhasor";
                if (! sameBits (Access::stepPhasor (a, ch), Access::stepPhasor (b, ch), 2 * bins))       return "stepPhasor";
                if (! sameBits (Access::frameBuffer (a, ch), Access::frameBuffer (b, ch), Access::transformSize (a))) return "frame";
                // outMask + 1 is the full output ring, 2 * frameLen.
                if (! sameBits (Access::outRing (a, ch), Access::outRing (b, ch), Access::outMask (a) + 1))  return "outRing";
            }

            if (std::memcmp (Access::binZoneIndex (a), Access::binZoneIndex (b), sizeof (int32_t) * (size_t) bins) != 0)
                return "binZoneIndex";

            // Zone pointers belong to different engines, so each is compared as its offset from
            // that engine's own zoneSettings[0].
            for (int j = 0; j < bins; ++j)
                if ((Access::binZone (a)[j] == nullptr) != (Access::binZone (b)[j] == nullptr)
                     || (Access::binZone (a)[j] != nullptr
                          && Access::binZone (a)[j] - &a.zoneSettings[0] != Access::binZone (b)[j] - &b.zoneSettings[0]))
                    return "binZone";

            if (std::memcmp (DisplayFramesAccess::newestFrame (a.getDisplayFrames()), DisplayFramesAccess::newestFrame (b.getDisplayFrames()),
                             sizeof (DisplayPoint) * (size_t) bins) != 0)
                return "display";

            return {};
        }
    };
}

TEST_F (TwoEngines, FourAndEightLaneLoopsGiveTheSameBitsAtEveryStep)
{
    if (! Access::processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2: only the four-bin loops run";

    struct Case { double rate; bool inverted; int solo; };
    const Case cases[] = { { 44100.0, false, -1 }, { 44100.0, false, 1 }, { 44100.0, true, -1 },
                           { 96000.0, true, 2 }, { 96000.0, false, -1 }, { 192000.0, false, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " inverted " << c.inverted << " solo " << c.solo);
        setZones (c.rate, c.inverted, c.solo);
        // The fixture's engine is held to the four-bin loops and the other engine to the
        // eight-lane ones.
        ASSERT_FALSE (Access::useAvx2 (engine, false));
        ASSERT_TRUE (Access::useAvx2 (other, true));

        // A hop at a time, so that every frame, from the oversampling to the overlap-add, is compared.
        const auto hop = (size_t) Access::hopSize (engine);
        const auto input = testSignal (c.rate, 40 * hop);

        // One hop per step, so every frame's output and state is compared the moment it is
        // produced.
        for (size_t start = 0; start < input.size(); start += hop)
        {
            const Signal part (input.begin() + (std::ptrdiff_t) start, input.begin() + (std::ptrdiff_t) (start + hop));
            const auto four = runEngine (engine, part);
            const auto eight = runEngine (other, part);

            ASSERT_EQ (std::memcmp (four.data(), eight.data(), sizeof (four[0]) * four.size()), 0) << "hop at " << start;
            ASSERT_EQ (firstDifference(), "") << "hop at " << start;
        }
    }
}

TEST_F (TwoEngines, ProcessBlockGivesTheBitsOfSampleBySampleAtAnyBlockSize)
{
    // In place, as the processor calls it; the host changes its rate between two blocks half-way,
    // and bypasses the engine for a stretch.
    for (const bool mono : { false, true })
        for (const int blockSize : { 1, 7, 511, 512, 513, 4097 })
        {
            SCOPED_TRACE (testing::Message() << "block size " << blockSize << (mono ? " mono" : " stereo"));
            setZones (44100.0, false, -1);

            const auto input = testSignal (44100.0, 30000);
            const int numBlocks = ((int) input.size() + blockSize - 1) / blockSize;
            // The rate changes at the start of block numBlocks / 2. For example, block size 511
            // gives 59 blocks and a change at 29 * 511 = 14819.
            const size_t rateChange = (size_t) (numBlocks / 2 * blockSize);
            std::vector<float> left (input.size()), right (input.size());
            Signal expected (input.size());

            for (size_t i = 0; i < input.size(); ++i)
            {
                left[i] = input[i].first;
                right[i] = mono ? input[i].first : input[i].second;
            }

            for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
            {
                const size_t n = std::min ((size_t) blockSize, input.size() - start);

                if (start == rateChange)
                    setBoth ([] (SpectralEngine& e) { EngineSettings::prepare (e, 96000.0, 35.0f); });

                // Bypass covers the blocks starting from a fifth of the input up to a third, that
                // is, from 6000 to before 10000.
                const bool bypassed = start >= input.size() / 5 && start < input.size() / 3;
                setBoth ([bypassed] (SpectralEngine& e) { e.bypassed = bypassed; });

                // The fixture's engine is the reference, called one sample at a time into
                // expected.
                for (size_t i = start; i < start + n; ++i)
                    engine.processSample (left[i], right[i], expected[i].first, expected[i].second);

                // processBlock runs in place: mono passes one buffer as both inputs and both
                // outputs.
                if (mono)
                    other.processBlock (&left[start], &left[start], &left[start], &left[start], (int) n);
                else
                    other.processBlock (&left[start], &right[start], &left[start], &right[start], (int) n);

                // The hop counters must also agree after every block, whatever its size.
                ASSERT_EQ (Access::hopCounter (engine), Access::hopCounter (other)) << "block at " << start;
                ASSERT_EQ (firstDifference(), "") << "block at " << start;
            }

            // A mono caller keeps the second output.
            for (size_t i = 0; i < input.size(); ++i)
            {
                const float expectedLeft = mono ? expected[i].second : expected[i].first;
                ASSERT_EQ (std::memcmp (&left[i], &expectedLeft, sizeof (float)), 0) << i;

                if (! mono)
                    ASSERT_EQ (std::memcmp (&right[i], &expected[i].second, sizeof (float)), 0) << i;
            }
        }
}

TEST_F (TwoEngines, ProcessBlockWithoutBuffersIsSilent)
{
    other.releaseBuffers();
    std::vector<float> left (700, 0.5f), right (700, -0.5f);
    // With buffers released, processBlock overwrites the in-place buffers with zeros.
    other.processBlock (left.data(), right.data(), left.data(), right.data(), (int) left.size());

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], 0.0f);
        ASSERT_EQ (right[i], 0.0f);
    }
}
