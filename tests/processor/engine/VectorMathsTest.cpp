/*
 * Checks the engine's lane-wise atan2 and log2Fast against reference results. atan2 must stay
 * within two ulps of std::atan2 over four million generated pairs and match it bit for bit on
 * signed zeros and axes. It must also match atan2Exact bit for bit on zeros, infinities, NaNs and
 * subnormals, and log2Fast must match FrameAnalysis::log2Fast bit for bit. Each test runs the
 * four-lane form, and also the eight-lane form when the widest set is AVX2, through atan2Of and
 * log2FastOf. Every input array is padded to a multiple of eight, and one test requires both
 * widths to give identical bits.
 */
#include <gtest/gtest.h>

#include "FrameAnalysis.h"
#include "VectorMaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using VectorMaths::InstructionSet;

namespace
{
    // The lane maths over whole arrays (n a multiple of eight), four lanes at a time here and
    // eight at a time below, where the region is compiled for AVX2.
    void atan2Sse2 (const float* y, const float* x, float* result, size_t n)
    {
        using L = VectorMaths::Sse2Lanes;
        // There is no tail handling, so n must be a whole number of lane groups; every caller pads
        // to a multiple of eight, which covers both widths.
        for (size_t i = 0; i < n; i += L::width)
            L::store (result + i, L::atan2 (L::load (y + i), L::load (x + i)));
    }

    void log2FastSse2 (const float* x, float* result, size_t n)
    {
        using L = VectorMaths::Sse2Lanes;
        for (size_t i = 0; i < n; i += L::width)
            L::store (result + i, L::log2Fast (L::load (x + i)));
    }
}

#if TESSARINE_AVX2_LANES
 TESSARINE_BEGIN_AVX2_REGION

namespace
{
    void atan2Avx2 (const float* y, const float* x, float* result, size_t n)
    {
        using L = VectorMaths::Avx2Lanes;
        for (size_t i = 0; i < n; i += L::width)
            L::store (result + i, L::atan2 (L::load (y + i), L::load (x + i)));
    }

    void log2FastAvx2 (const float* x, float* result, size_t n)
    {
        using L = VectorMaths::Avx2Lanes;
        for (size_t i = 0; i < n; i += L::width)
            L::store (result + i, L::log2Fast (L::load (x + i)));
    }
}

 TESSARINE_END_AVX2_REGION
#endif

namespace
{
    // The sets this processor runs: the four-lane one always, the eight-lane one where it has AVX2.
    std::vector<InstructionSet> setsOnThisProcessor()
    {
        // sse2 is listed even on AVX2 machines, so both widths face the same references.
        if (VectorMaths::widestInstructionSet() == InstructionSet::avx2)
            return { InstructionSet::sse2, InstructionSet::avx2 };

        return { InstructionSet::sse2 };
    }

    const char* nameOf (InstructionSet set)    { return set == InstructionSet::avx2 ? "avx2" : "sse2"; }

    std::vector<float> atan2Of (InstructionSet set, const std::vector<float>& y, const std::vector<float>& x)
    {
        std::vector<float> result (y.size());
       #if TESSARINE_AVX2_LANES
        if (set == InstructionSet::avx2)
            atan2Avx2 (y.data(), x.data(), result.data(), y.size());
        else
       #endif
            atan2Sse2 (y.data(), x.data(), result.data(), y.size());
        return result;
    }

    std::vector<float> log2FastOf (InstructionSet set, const std::vector<float>& x)
    {
        std::vector<float> result (x.size());
       #if TESSARINE_AVX2_LANES
        if (set == InstructionSet::avx2)
            log2FastAvx2 (x.data(), result.data(), x.size());
        else
       #endif
            log2FastSse2 (x.data(), result.data(), x.size());
        return result;
    }

    int64_t ulpsApart (float a, float b)
    {
        int32_t ia, ib;
        // memcpy reads the float's bit pattern into an integer without breaking aliasing rules.
        std::memcpy (&ia, &a, 4);
        std::memcpy (&ib, &b, 4);
        // Negative bit patterns become INT_MIN - bits, so integers order like the floats: -0.0f
        // (bits equal to INT_MIN) maps to 0 like +0.0f, and the float one step below zero (bits
        // INT_MIN + 1) maps to -1. The difference is taken in 64 bits because the two ends can be
        // nearly 2^32 apart.
        ia = ia < 0 ? std::numeric_limits<int32_t>::min() - ia : ia;
        ib = ib < 0 ? std::numeric_limits<int32_t>::min() - ib : ib;
        return std::abs ((int64_t) ia - (int64_t) ib);
    }

    // Compares bit patterns, so +0 and -0 differ, and two NaNs match only with the same sign and
    // payload.
    bool sameBits (float a, float b)    { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    // Arguments over many magnitudes, with ratios near the octant limits and the zeros and axes
    // whose signs and quadrants the library defines.
    struct Atan2Arguments
    {
        // Parallel arrays: pair i is (y[i], x[i]).
        std::vector<float> y, x;

        Atan2Arguments()
        {
            // The fixed seed gives the same four million pairs on every run, so a failure
            // reproduces.
            std::mt19937 random (7);
            std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
            std::uniform_int_distribution<int> exponent (-30, 30);
            std::uniform_int_distribution<int> extremeExponent (-100, 128);

            for (int n = 0; n < 1000000; ++n)
            {
                // The index n + k picks the kind of pair. Every third scales y by 2^-30 to 2^30
                // and every fifth scales x. Every seventh makes |y| no larger than |x|, and every
                // eleventh moves both to the extremes.
                for (int k = 0; k < 4; ++k)
                {
                    float yk = std::ldexp (uniform (random), (n + k) % 3 == 0 ? exponent (random) : 0);
                    float xk = std::ldexp (uniform (random), (n + k) % 5 == 0 ? exponent (random) : 0);

                    if ((n + k) % 7 == 0)
                        yk = xk * uniform (random);     // ratios near the octant limits

                    if ((n + k) % 11 == 0)
                    {
                        // Both near the largest or smallest normal floats, where a sum can overflow.
                        const int shift = extremeExponent (random) - std::max (std::ilogb (yk), std::ilogb (xk)) - 1;
                        yk = std::ldexp (yk, shift);
                        xk = std::ldexp (xk, shift);
                    }

                    y.push_back (yk);
                    x.push_back (xk);
                }
            }

            // zeros marks where the generated pairs end; from here on, the special cases and the
            // padding are checked bit for bit instead of by ulps.
            zeros = y.size();
            const float zeroCases[][2] = { { 0.0f, 0.0f }, { -0.0f, 0.0f }, { 0.0f, -0.0f }, { -0.0f, -0.0f },
                                           { 1.0f, 0.0f }, { -1.0f, -0.0f }, { 0.0f, -1.0f }, { -0.0f, -1.0f }, { 1.0f, 1.0f } };

            for (const auto& c : zeroCases)
            {
                y.push_back (c[0]);
                x.push_back (c[1]);
            }

            // Whole groups of eight lanes.
            while (y.size() % 8 != 0)
            {
                // Padding pairs are (1, 1); they lie past zerosStart and so also face the
                // bit-exact check.
                y.push_back (1.0f);
                x.push_back (1.0f);
            }
        }

        size_t zerosStart() const   { return zeros; }

    private:
        size_t zeros = 0;
    };
}

TEST (VectorMaths, Atan2StaysWithinTwoUlpsOfTheLibrary)
{
    const Atan2Arguments args;

    for (const auto set : setsOnThisProcessor())
    {
        SCOPED_TRACE (nameOf (set));
        const auto result = atan2Of (set, args.y, args.x);
        int64_t worst = 0;

        for (size_t i = 0; i < args.zerosStart(); ++i)
            worst = std::max (worst, ulpsApart (result[i], std::atan2 (args.y[i], args.x[i])));

        EXPECT_LE (worst, 2);

        // Zeros keep the library's signs and quadrants.
        for (size_t i = args.zerosStart(); i < args.y.size(); ++i)
            EXPECT_TRUE (sameBits (result[i], std::atan2 (args.y[i], args.x[i]))) << args.y[i] << ", " << args.x[i];
    }
}

// Zeros, infinities, NaNs and subnormals give what the engine's double-precision atan2 gave.
TEST (VectorMaths, Atan2KeepsItsResultsForZerosInfinitiesAndNaNs)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = { 0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, nan, -nan, 1.0e-45f, -3.0e-45f, 1.0e-40f,
                             std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), -3.0e38f };
    std::vector<float> y, x;

    for (const float a : values)
    {
        for (const float b : values)
        {
            y.push_back (a);
            x.push_back (b);
        }
    }

    // 14 values give 196 pairs, padded with (1, 1) to (196 + 7) / 8 * 8 = 200.
    y.resize ((y.size() + 7) / 8 * 8, 1.0f);
    x.resize (y.size(), 1.0f);

    for (const auto set : setsOnThisProcessor())
    {
        const auto result = atan2Of (set, y, x);

        for (size_t i = 0; i < y.size(); ++i)
        {
            float exact[4];
            // Each argument is broadcast to all four lanes of atan2Exact and lane 0 is read back
            // as the expected value.
            _mm_storeu_ps (exact, VectorMaths::atan2Exact (_mm_set1_ps (y[i]), _mm_set1_ps (x[i])));
            // Only pairs with both arguments finite and the larger magnitude above 1e38 may be off
            // by 2 ulps; all others must match exactly, zero sign and NaN bits included.
            const bool extreme = std::isfinite (y[i]) && std::isfinite (x[i]) && std::max (std::abs (y[i]), std::abs (x[i])) > 1.0e38f;

            // Near the largest floats the double-precision sum and the halved one may round apart.
            if (extreme)
                EXPECT_LE (ulpsApart (result[i], exact[0]), 2) << nameOf (set) << " " << y[i] << ", " << x[i];
            else
                EXPECT_TRUE (sameBits (result[i], exact[0])) << nameOf (set) << " " << y[i] << ", " << x[i] << ": " << result[i] << " " << exact[0];
        }
    }
}

TEST (VectorMaths, EveryWidthGivesTheSameBits)
{
    const auto sets = setsOnThisProcessor();

    // Without AVX2 there is no second width to compare, so the test is skipped rather than passed.
    if (sets.size() < 2)
        GTEST_SKIP() << "this processor runs only the four-lane form";

    const Atan2Arguments args;
    const auto narrow = atan2Of (InstructionSet::sse2, args.y, args.x);
    const auto wide = atan2Of (InstructionSet::avx2, args.y, args.x);
    // memcmp compares raw bytes, so NaNs and signed zeros must also agree between widths, which ==
    // on floats would not check.
    EXPECT_EQ (std::memcmp (narrow.data(), wide.data(), narrow.size() * sizeof (float)), 0);

    // args.x also holds negatives and zeros, so log2Fast must agree between widths on those too.
    const auto logNarrow = log2FastOf (InstructionSet::sse2, args.x);
    const auto logWide = log2FastOf (InstructionSet::avx2, args.x);
    EXPECT_EQ (std::memcmp (logNarrow.data(), logWide.data(), logNarrow.size() * sizeof (float)), 0);
}

TEST (VectorMaths, Log2FastMatchesTheScalarFormulaBitForBit)
{
    const std::vector<float> cases = { 1.0f, 2.0f, 0.5f, 1.5f, 1.0e-30f, 3.0e38f, 0.0f, -1.0f, -3.5f, 7.25f, 1.0e-42f,
                                       std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 440.0f,
                                       22049.0f, 8.1758f };

    for (const auto set : setsOnThisProcessor())
    {
        auto padded = cases;
        // (16 + 7) / 8 * 8 = 16, so these 16 cases need no padding; 17 cases would be padded to 24
        // with 1.0f.
        padded.resize ((cases.size() + 7) / 8 * 8, 1.0f);
        const auto result = log2FastOf (set, padded);

        // Only the real cases are checked, and they include zero, negatives, a subnormal, NaN and
        // infinity.
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_TRUE (sameBits (result[i], FrameAnalysis::log2Fast (cases[i]))) << nameOf (set) << " " << cases[i];
    }

    // Exact at powers of two, close between them.
    EXPECT_NEAR (FrameAnalysis::log2Fast (1.0f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (FrameAnalysis::log2Fast (8.0f), 3.0f, 1.0e-6f);
    EXPECT_NEAR (FrameAnalysis::log2Fast (0.25f), -2.0f, 1.0e-6f);
    // 3 is not a power of two, so only closeness within 0.01 is required.
    EXPECT_NEAR (FrameAnalysis::log2Fast (3.0f), std::log2 (3.0f), 0.01f);
}
