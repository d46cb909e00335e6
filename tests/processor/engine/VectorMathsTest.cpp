#include <gtest/gtest.h>

#include "FrameAnalysis.h"
#include "VectorMaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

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
