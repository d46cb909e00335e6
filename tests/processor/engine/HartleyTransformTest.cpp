/*
 * Checks HartleyTransform against a double-precision direct sum and against identities:
 * transforming twice scales by the size, an impulse gives all ones, and a constant gives the size
 * at bin zero only. TransformAccess exposes the twiddle and swap tables, whose sizes and contents
 * are checked for an odd and an even power of two, and a list of sizes must be rejected. The fast
 * form, and each instruction set called directly, are compared bit for bit with
 * performTransformReference over sizes 4 to 32768, on inputs with spread exponents and on buffers
 * at every float offset.
 */
#include "HartleyTransformTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
    // The fixed seed gives the same values, uniform in [-1, 1), on every run.
    std::vector<float> randomSignal (int size, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
        std::vector<float> values ((size_t) size);

        for (auto& value : values)
            value = distribution (generator);

        return values;
    }

    // H[k] = sum of x[n] (cos + sin)(2 pi n k / N) in double precision, reducing n k mod N
    // so that the angles stay exact.
    std::vector<double> definingSum (const std::vector<float>& x)
    {
        const auto size = x.size();
        std::vector<double> cas (size);

        for (size_t n = 0; n < size; ++n)
        {
            const double angle = 2.0 * juce::MathConstants<double>::pi * (double) n / (double) size;
            cas[n] = std::cos (angle) + std::sin (angle);
        }

        std::vector<double> result (size);

        for (size_t k = 0; k < size; ++k)
        {
            double sum = 0.0;

            for (size_t n = 0; n < size; ++n)
                sum += (double) x[n] * cas[(n * k) & (size - 1)];

            result[k] = sum;
        }

        return result;
    }

    // Reverses the lowest bits of the value; with 3 bits, 1 (001) becomes 4 (100) and 6 (110)
    // becomes 3 (011).
    unsigned bitReverse (unsigned value, int bits)
    {
        unsigned result = 0;

        for (int b = 0; b < bits; ++b)
            result |= ((value >> b) & 1u) << (bits - 1 - b);

        return result;
    }
}

//==============================================================================
class HartleyTransformSizeTest  : public ::testing::TestWithParam<int> {};

TEST_P (HartleyTransformSizeTest, MatchesTheDefiningSum)
{
    const int size = GetParam();
    HartleyTransform transform (size);

    auto values = randomSignal (size, 1234u);
    const auto expected = definingSum (values);
    transform.performTransform (values.data());

    double largest = 0.0, worstError = 0.0;

    for (int k = 0; k < size; ++k)
    {
        largest = std::max (largest, std::abs (expected[(size_t) k]));
        worstError = std::max (worstError, std::abs ((double) values[(size_t) k] - expected[(size_t) k]));
    }

    // Single-precision rounding over log2 N stages stays a few times 1e-7 of the peak.
    EXPECT_LT (worstError, 1.0e-6 * largest) << "worst error " << worstError << " of " << largest;
}

TEST_P (HartleyTransformSizeTest, TransformingTwiceScalesTheInputBySize)
{
    const int size = GetParam();
    HartleyTransform transform (size);

    const auto input = randomSignal (size, 99u);
    auto values = input;
    transform.performTransform (values.data());
    transform.performTransform (values.data());

    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (values[(size_t) n], (float) size * input[(size_t) n], 1.0e-6 * size) << "index " << n;
}

TEST_P (HartleyTransformSizeTest, ImpulseAtZeroGivesAllOnes)
{
    const int size = GetParam();
    HartleyTransform transform (size);

    std::vector<float> values ((size_t) size, 0.0f);
    values[0] = 1.0f;
    transform.performTransform (values.data());

    // cas(0) is 1 for every k, so an impulse at zero is expected to give exactly 1.0f, not just
    // near it.
    for (int k = 0; k < size; ++k)
        ASSERT_EQ (values[(size_t) k], 1.0f) << "index " << k;
}

TEST_P (HartleyTransformSizeTest, ConstantGivesSizeAtZeroOnly)
{
    const int size = GetParam();
    HartleyTransform transform (size);

    std::vector<float> values ((size_t) size, 1.0f);
    transform.performTransform (values.data());

    EXPECT_EQ (values[0], (float) size);

    // The cas terms of a constant cancel to zero at every k but zero, and exact zeros are expected
    // here.
    for (int k = 1; k < size; ++k)
        ASSERT_EQ (values[(size_t) k], 0.0f) << "index " << k;
}

INSTANTIATE_TEST_SUITE_P (EngineSizes, HartleyTransformSizeTest, ::testing::Values (8192, 4096));

//==============================================================================
TEST (HartleyTransform, TablesFor8192Points)
{
    HartleyTransform transform (8192);

    EXPECT_EQ (TransformAccess::size (transform), 8192);
    EXPECT_EQ (TransformAccess::halfSize (transform), 4096);
    // 8192 is 2 to the 13th, an odd power, so one odd pass is expected.
    EXPECT_EQ (TransformAccess::oddLog2 (transform), 1);
    EXPECT_EQ (TransformAccess::sqrt2 (transform), 1.4142135f);

    // Stages f = 8, 32, 128, 512, 2048, each with f / 2 - 1 twiddles: 1359 filled,
    // room for sum (f / 2 + 1) + 2 = 1371.
    EXPECT_EQ (TransformAccess::tableBlock (transform).getSize(), 1371 * sizeof (TwiddleEntry));
    // The table is read from the start of its block with no gaps: stage after stage, i from 1 to f
    // / 2 - 1.
    EXPECT_EQ (TransformAccess::table (transform), TransformAccess::tableBlock (transform).getData());

    int filled = 0;

    for (int f = 8; f <= 2048; f *= 4)
    {
        const int h = f / 2;

        for (int i = 1; i < h; ++i, ++filled)
        {
            const auto& entry = TransformAccess::table (transform)[filled];
            // Entry i of stage f holds cosines and sines of t, 2t and 3t, with t = 2 pi i / (4 f).
            const double t = 2.0 * juce::MathConstants<double>::pi * i / (4.0 * f);

            ASSERT_NEAR (entry.c1, std::cos (t), 1.0e-6) << "stage " << f << " i " << i;
            ASSERT_NEAR (entry.s1, std::sin (t), 1.0e-6) << "stage " << f << " i " << i;
            ASSERT_NEAR (entry.c2, std::cos (2.0 * t), 1.0e-6) << "stage " << f << " i " << i;
            ASSERT_NEAR (entry.s2, std::sin (2.0 * t), 1.0e-6) << "stage " << f << " i " << i;
            ASSERT_NEAR (entry.c3, std::cos (3.0 * t), 1.0e-6) << "stage " << f << " i " << i;
            ASSERT_NEAR (entry.s3, std::sin (3.0 * t), 1.0e-6) << "stage " << f << " i " << i;
        }
    }

    EXPECT_EQ (filled, 1359);

    // Every index that differs from its 13-bit reversal appears once, as (larger, smaller),
    // in increasing order of the larger.
    EXPECT_EQ (TransformAccess::swapCount (transform), 4032);
    EXPECT_EQ (TransformAccess::swapBlock (transform).getSize(), (8192 + 2) * sizeof (SwapPair));
    EXPECT_EQ (TransformAccess::swaps (transform), TransformAccess::swapBlock (transform).getData());

    int next = 0;

    for (unsigned i = 1; i < 8192; ++i)
    {
        const auto j = bitReverse (i, 13);

        if (j < i)
        {
            ASSERT_LT (next, TransformAccess::swapCount (transform));
            EXPECT_EQ (TransformAccess::swaps (transform)[next].i, (int16_t) i);
            EXPECT_EQ (TransformAccess::swaps (transform)[next].j, (int16_t) j);
            ++next;
        }
    }

    EXPECT_EQ (next, TransformAccess::swapCount (transform));
}

TEST (HartleyTransform, EvenLog2SizeHasNoOddPass)
{
    HartleyTransform transform (4096);

    EXPECT_EQ (TransformAccess::oddLog2 (transform), 0);
    EXPECT_EQ (TransformAccess::halfSize (transform), 2048);
    // 12-bit indices have 64 palindromes, so (4096 - 64) / 2 = 2016 swaps.
    EXPECT_EQ (TransformAccess::swapCount (transform), (4096 - 64) / 2);
    // Stages f = 4, 16, 64, 256, 1024.
    EXPECT_EQ (TransformAccess::tableBlock (transform).getSize(), (3 + 9 + 33 + 129 + 513 + 2) * sizeof (TwiddleEntry));
}

TEST (HartleyTransform, RejectsUnsupportedSizes)
{
    for (int size : { 0, 2, 3, 6, 12, 8191, 65536 })
        EXPECT_THROW (HartleyTransform transform (size), std::invalid_argument) << "size " << size;
}

// The fast transform is rearranged (vectorised across butterflies, stages reordered) but
// must round exactly as the plain one: the engine's output is defined bit for bit.
TEST (HartleyTransform, FastFormIsBitIdenticalToPlainForm)
{
    for (int size = 4; size <= 32768; size *= 2)
    {
        HartleyTransform transform (size);

        for (unsigned seed = 0; seed < 4; ++seed)
        {
            auto fast = randomSignal (size, seed * 7919u + (unsigned) size);

            // Spread the magnitudes so that rounding differs between any two orders of work.
            std::mt19937 generator (seed);
            std::uniform_int_distribution<int> exponent (-20, 20);

            // ldexp scales each value by 2 to a power between -20 and 20, so magnitudes span about
            // 2 to the 40th.
            for (auto& value : fast)
                value = std::ldexp (value, exponent (generator));

            auto plain = fast;
            transform.performTransform (fast.data());
            TransformAccess::performTransformReference (transform, plain.data());

            // memcmp demands identical bits, so even a different sign of zero fails.
            ASSERT_EQ (std::memcmp (fast.data(), plain.data(), fast.size() * sizeof (float)), 0)
                << "size " << size << " seed " << seed;
        }
    }
}

// The engine transforms buffers that sit at any float offset inside its blocks.
TEST (HartleyTransform, FastFormIsBitIdenticalOnUnalignedBuffers)
{
    HartleyTransform transform (8192);

    for (size_t offset = 0; offset < 8; ++offset)
    {
        auto source = randomSignal (8192 + 8, (unsigned) offset + 17u);
        auto plain = source;
        // Each offset shifts the 8192-point window inside a buffer 8 floats longer.
        transform.performTransform (source.data() + offset);
        TransformAccess::performTransformReference (transform, plain.data() + offset);

        // The whole buffer is compared, so any write outside the window would also show as a
        // mismatch.
        ASSERT_EQ (std::memcmp (source.data(), plain.data(), source.size() * sizeof (float)), 0)
            << "offset " << offset;
    }
}

// The fast form runs four butterflies at a time everywhere and eight where the processor has AVX;
// each instruction set, called directly, must give the plain form's bits at every size.
TEST (HartleyTransform, EveryInstructionSetIsBitIdenticalToPlainForm)
{
    using Set = HartleyTransform::InstructionSet;
    const std::pair<Set, const char*> sets[] = { { Set::sse2, "SSE2" }, { Set::avx, "AVX" } };
    std::string skipped;

    for (int size = 4; size <= 32768; size *= 2)
    {
        HartleyTransform transform (size);

        for (unsigned seed = 0; seed < 3; ++seed)
        {
            auto plain = randomSignal (size, seed * 104729u + (unsigned) size);
            std::mt19937 generator (seed + 5u);
            std::uniform_int_distribution<int> exponent (-20, 20);

            for (auto& value : plain)
                value = std::ldexp (value, exponent (generator));

            // The input is kept because the reference transform overwrites plain in place.
            const auto input = plain;
            TransformAccess::performTransformReference (transform, plain.data());

            for (const auto& [set, name] : sets)
            {
                if (! HartleyTransform::processorHas (set))
                {
                    // Each missing instruction set is named once, however many sizes and seeds
                    // were skipped for it.
                    if (skipped.find (name) == std::string::npos)
                        skipped += std::string (" ") + name;

                    continue;
                }

                auto fast = input;
                TransformAccess::performTransformVector (transform, fast.data(), set);

                ASSERT_EQ (std::memcmp (fast.data(), plain.data(), plain.size() * sizeof (float)), 0)
                    << name << ", size " << size << " seed " << seed;
            }
        }
    }

    if (! skipped.empty())
        GTEST_SKIP() << "this processor lacks" << skipped << ": those forms were not compared";
}
