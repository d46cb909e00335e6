#include "HartleyTransform.h"
#include "CpuFeatures.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>

namespace
{
    template <typename Type>
    Type* allocateUninitialised (juce::MemoryBlock& block, size_t numElements)
    {
        block.setSize (numElements * sizeof (Type), false);
        auto* data = static_cast<Type*> (block.getData());

        if (data == nullptr)
            throw std::bad_alloc();

        return data;
    }
}

HartleyTransform::HartleyTransform (int numPoints)
{
    // The first pass needs one whole group, and swap indices are 16-bit.
    if (numPoints < 4 || numPoints > 32768 || ! juce::isPowerOfTwo (numPoints))
        throw std::invalid_argument ("HartleyTransform: size must be a power of two from 4 to 32768");

    size = numPoints;
    halfSize = numPoints / 2;
    sqrt2 = 1.4142135f;

    log2Size = 0;

    while ((1 << log2Size) < size)
        ++log2Size;

    oddLog2 = log2Size % 2;

    const int firstGroup = 4 << oddLog2;   // of the first pass
    size_t tableRoom = 2;

    for (int prev = firstGroup / 4; 4 * prev < size; prev *= 4)
        tableRoom += (size_t) (2 * prev + 1);

    table = allocateUninitialised<TwiddleEntry> (tableBlock, tableRoom);
    swaps = allocateUninitialised<SwapPair> (swapBlock, (size_t) size + 2);

    // Single-precision angles and trigonometry throughout, so the table is the same on every
    // build that uses the same maths library.
    auto* entry = table;

    for (int prev = firstGroup / 4; 4 * prev < size; prev *= 4)
    {
        const int f = 4 * prev;
        const int h = f / 2;
        const float step = 0.7853982f / (float) h;

        for (int i = 1; i < h; ++i)
        {
            const float t1 = (float) i * step;
            const float t2 = (float) (i + i) * step;
            const float t3 = (float) (3 * i) * step;

            *entry++ = { std::cos (t1), std::sin (t1),
                         std::cos (t2), std::sin (t2),
                         std::cos (t3), std::sin (t3) };
        }
    }

    // Below 256 points the fast form's passes have too few groups to fill the lanes.
    hasFastForm = size >= 256;

    // The twiddles of the stages that run across butterflies after the fast form's bit-reversal
    // pass (HartleyLaneStages.h), regrouped once here in the order those stages read them, so that
    // they load whole vectors instead of shuffling values into place for every block.
    if (hasFastForm)
    {
        const auto stageEntries = [this, firstGroup] (int stage)
        {
            const TwiddleEntry* entries = table;

            for (int f = firstGroup; f < stage; f *= 4)
                entries += f / 2 - 1;

            return entries;
        };

        // Six runs of width floats: c1, s1, c2, s2, c3, s3 of the entry each lane asks for.
        const auto putRuns = [] (float* runs, int width, auto entryOfLane)
        {
            for (int lane = 0; lane < width; ++lane)
            {
                const TwiddleEntry t = entryOfLane (lane);
                runs[lane]             = t.c1;
                runs[width + lane]     = t.s1;
                runs[2 * width + lane] = t.c2;
                runs[3 * width + lane] = t.s2;
                runs[4 * width + lane] = t.c3;
                runs[5 * width + lane] = t.s3;
            }
        };

        const TwiddleEntry none {};

        // Four lanes: stage N / 4, per block of four butterflies; the lane past its last index is zero.
        {
            const int h = size / 8;
            const TwiddleEntry* entries = stageEntries (size / 4);
            laneTable = allocateUninitialised<float> (laneBlock, (size_t) (h / 4 * 24));

            for (int i = 1, block = 0; i < h; i += 4, ++block)
                putRuns (laneTable + 24 * block, 4, [&] (int lane) { return i + lane < h ? entries[i + lane - 1] : none; });
        }

        // Eight lanes: stages f = N / 16 and 4f together, per block of eight butterflies i ..: stage
        // f's of i .., then stage 4f's of i .., f - i .., f + i .. and 2f - i ...
        {
            const int f = size / 16, h = f / 2;
            const TwiddleEntry* narrow = stageEntries (f);
            const TwiddleEntry* wide = stageEntries (4 * f);
            laneTable8 = allocateUninitialised<float> (laneBlock8, (size_t) (h / 8 * 240));

            for (int i = 1, block = 0; i < h; i += 8, ++block)
            {
                float* runs = laneTable8 + 240 * block;
                putRuns (runs,       8, [&] (int lane) { return i + lane < h ? narrow[i + lane - 1] : none; });
                putRuns (runs + 48,  8, [&] (int lane) { return wide[i + lane - 1]; });
                putRuns (runs + 96,  8, [&] (int lane) { return wide[f - (i + lane) - 1]; });
                putRuns (runs + 144, 8, [&] (int lane) { return wide[f + i + lane - 1]; });
                putRuns (runs + 192, 8, [&] (int lane) { return wide[2 * f - (i + lane) - 1]; });
            }
        }
    }

    instructionSet = processorHas (InstructionSet::avx) ? InstructionSet::avx : InstructionSet::sse2;

    swapCount = 0;

    for (int i = 1, j = 0; i < size; ++i)
    {
        // Bit-reversed increment: add the top bit and carry downwards.
        int e = halfSize;
        j ^= e;

        while ((e & j) == 0)
        {
            e /= 2;
            j ^= e;
        }

        if (j < i)
            swaps[swapCount++] = { (int16_t) i, (int16_t) j };
    }
}

//==============================================================================
void HartleyTransform::performTransformReference (float* v) const noexcept
{
    for (int n = 0; n < swapCount; ++n)
    {
        const auto pair = swaps[n];
        std::swap (v[pair.i], v[pair.j]);
    }

    const float s = sqrt2;

    if (oddLog2 == 0)
    {
        for (int b = 0; b < size; b += 4)
        {
            const float x0 = v[b], x1 = v[b + 1], x2 = v[b + 2], x3 = v[b + 3];

            v[b]     = (x3 + x2) + (x1 + x0);
            v[b + 1] = (x2 - x3) + (x0 - x1);
            v[b + 2] = (x1 + x0) - (x3 + x2);
            v[b + 3] = (x0 - x1) - (x2 - x3);
        }
    }
    else
    {
        for (int b = 0; b < size; b += 8)
        {
            const float x0 = v[b],     x1 = v[b + 1], x2 = v[b + 2], x3 = v[b + 3];
            const float x4 = v[b + 4], x5 = v[b + 5], x6 = v[b + 6], x7 = v[b + 7];

            const float p = x2 - x3;
            const float q = x0 - x1;
            const float t = q + p;
            const float u = (x4 - x5) * s;
            v[b + 5] = t - u;
            v[b + 1] = u + t;
            const float r = q - p;
            const float a = (x6 - x7) * s;
            v[b + 7] = r - a;
            v[b + 3] = r + a;
            const float F = x1 + x0;
            const float G = x2 + x3;
            const float B = x5 + x4 + (x7 + x6);
            const float M = x5 + x4 - (x7 + x6);
            v[b + 4] = F + G - B;
            v[b]     = B + (F + G);
            v[b + 6] = F - G - M;
            v[b + 2] = F - G + M;
        }
    }

    const TwiddleEntry* entry = table;

    for (int prev = 1 << oddLog2; 4 * prev < size; prev *= 4)
    {
        const int f = 4 * prev;
        const int g = 4 * f;
        const int h = f / 2;

        for (int b = 0; b < size; b += g)
        {
            const float x0 = v[b], x1 = v[b + f], x2 = v[b + 2 * f], x3 = v[b + 3 * f];

            v[b]         = (x3 + x2) + (x1 + x0);
            v[b + f]     = (x2 - x3) + (x0 - x1);
            v[b + 2 * f] = (x1 + x0) - (x3 + x2);
            v[b + 3 * f] = (x0 - x1) - (x2 - x3);

            const float y0 = v[b + h], y1 = v[b + h + f], y2 = v[b + h + 2 * f], y3 = v[b + h + 3 * f];

            const float A = s * y2;
            v[b + h + 2 * f] = (y1 + y0) - A;
            v[b + h]         = A + (y1 + y0);
            v[b + h + 3 * f] = (y0 - y1) - s * y3;
            v[b + h + f]     = s * y3 + (y0 - y1);
        }

        for (int i = 1; i < h; ++i, ++entry)
        {
            const float c1 = entry->c1, s1 = entry->s1;
            const float c2 = entry->c2, s2 = entry->s2;
            const float c3 = entry->c3, s3 = entry->s3;

            for (int b = 0; b < size; b += g)
            {
                const float a  = v[b + i],         bb = v[b + f - i];
                const float c  = v[b + f + i],     d  = v[b + 2 * f - i];
                const float e  = v[b + 2 * f + i], gg = v[b + 3 * f - i];
                const float k  = v[b + 3 * f + i], m  = v[b + 4 * f - i];

                const float u = d * s2 + c * c2;
                const float n = c * s2 - d * c2;
                const float P = e * s1 - gg * c1;
                const float Q = gg * s1 + e * c1;
                const float R = k * s3 - m * c3;
                const float S = m * s3 + k * c3;

                v[b + 3 * f + i] = (a - u) + (P - R);
                v[b + f + i]     = (a - u) - (P - R);
                v[b + 2 * f + i] = (u + a) - (S + Q);
                v[b + i]         = (S + Q) + (u + a);
                v[b + 4 * f - i] = (bb - n) - (R + P);
                v[b + 2 * f - i] = (R + P) + (bb - n);
                v[b + 3 * f - i] = (n + bb) - (Q - S);
                v[b + f - i]     = (Q - S) + (n + bb);
            }
        }
    }
}

//==============================================================================
// The fast form (HartleyLaneStages.h). Vector and scalar single-precision arithmetic round
// identically, and the build forbids contracting a multiply and an add, so every instruction set
// gives the plain form's bits.

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #define TESSARINE_HARTLEY_SSE2 1
 #include <immintrin.h>
#else
 #define TESSARINE_HARTLEY_SSE2 0
#endif

// The wider form needs a compiler that can build single functions for AVX.
#if TESSARINE_HARTLEY_SSE2 && (defined (__GNUC__) || defined (__clang__))
 #define TESSARINE_HARTLEY_AVX 1
#else
 #define TESSARINE_HARTLEY_AVX 0
#endif

#if TESSARINE_HARTLEY_SSE2
namespace
{
    // One butterfly at a time, for the stages' edge butterflies.
    struct ScalarLanes
    {
        using Vector = float;

        static Vector broadcast (float x) noexcept          { return x; }
        static Vector add (Vector a, Vector b) noexcept     { return a + b; }
        static Vector sub (Vector a, Vector b) noexcept     { return a - b; }
        static Vector mul (Vector a, Vector b) noexcept     { return a * b; }
    };

    // Four butterflies side by side: the lanes of the baseline x86-64 vector.
    struct Sse2Lanes
    {
        using Vector = __m128;
        static constexpr int width = 4;

        static Vector load (const float* p) noexcept        { return _mm_loadu_ps (p); }
        static void store (float* p, Vector x) noexcept     { _mm_storeu_ps (p, x); }
        static Vector broadcast (float x) noexcept          { return _mm_set1_ps (x); }
        static Vector add (Vector a, Vector b) noexcept     { return _mm_add_ps (a, b); }
        static Vector sub (Vector a, Vector b) noexcept     { return _mm_sub_ps (a, b); }
        static Vector mul (Vector a, Vector b) noexcept     { return _mm_mul_ps (a, b); }
        static Vector reverse (Vector x) noexcept           { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (0, 1, 2, 3)); }
        static void transpose (Vector* x) noexcept          { _MM_TRANSPOSE4_PS (x[0], x[1], x[2], x[3]); }
    };

    namespace sse2
    {
       #include "HartleyLaneStages.h"
    }
}

// Eight butterflies at a time, for processors with AVX: the same stages as above, compiled for AVX
// here and only here. Neither FMA nor any other contraction is enabled, so every lane rounds exactly
// as the four-lane and the plain forms do. Nothing but this region's own functions may be defined
// inside it: the instruction set would follow them.
#if TESSARINE_HARTLEY_AVX
 #if defined (__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target ("avx")
 #endif

namespace
{
    struct AvxLanes
    {
        using Vector = __m256;
        static constexpr int width = 8;

        static Vector load (const float* p) noexcept        { return _mm256_loadu_ps (p); }
        static void store (float* p, Vector x) noexcept     { _mm256_storeu_ps (p, x); }
        static Vector broadcast (float x) noexcept          { return _mm256_set1_ps (x); }
        static Vector add (Vector a, Vector b) noexcept     { return _mm256_add_ps (a, b); }
        static Vector sub (Vector a, Vector b) noexcept     { return _mm256_sub_ps (a, b); }
        static Vector mul (Vector a, Vector b) noexcept     { return _mm256_mul_ps (a, b); }
        static Vector reverse (Vector x) noexcept           { return _mm256_permute_ps (_mm256_permute2f128_ps (x, x, 1), _MM_SHUFFLE (0, 1, 2, 3)); }

        static void transpose (Vector* x) noexcept
        {
            const auto a0 = _mm256_unpacklo_ps (x[0], x[1]), a1 = _mm256_unpackhi_ps (x[0], x[1]);
            const auto a2 = _mm256_unpacklo_ps (x[2], x[3]), a3 = _mm256_unpackhi_ps (x[2], x[3]);
            const auto a4 = _mm256_unpacklo_ps (x[4], x[5]), a5 = _mm256_unpackhi_ps (x[4], x[5]);
            const auto a6 = _mm256_unpacklo_ps (x[6], x[7]), a7 = _mm256_unpackhi_ps (x[6], x[7]);

            const auto b0 = _mm256_shuffle_ps (a0, a2, _MM_SHUFFLE (1, 0, 1, 0));
            const auto b1 = _mm256_shuffle_ps (a0, a2, _MM_SHUFFLE (3, 2, 3, 2));
            const auto b2 = _mm256_shuffle_ps (a1, a3, _MM_SHUFFLE (1, 0, 1, 0));
            const auto b3 = _mm256_shuffle_ps (a1, a3, _MM_SHUFFLE (3, 2, 3, 2));
            const auto b4 = _mm256_shuffle_ps (a4, a6, _MM_SHUFFLE (1, 0, 1, 0));
            const auto b5 = _mm256_shuffle_ps (a4, a6, _MM_SHUFFLE (3, 2, 3, 2));
            const auto b6 = _mm256_shuffle_ps (a5, a7, _MM_SHUFFLE (1, 0, 1, 0));
            const auto b7 = _mm256_shuffle_ps (a5, a7, _MM_SHUFFLE (3, 2, 3, 2));

            x[0] = _mm256_permute2f128_ps (b0, b4, 0x20);
            x[1] = _mm256_permute2f128_ps (b1, b5, 0x20);
            x[2] = _mm256_permute2f128_ps (b2, b6, 0x20);
            x[3] = _mm256_permute2f128_ps (b3, b7, 0x20);
            x[4] = _mm256_permute2f128_ps (b0, b4, 0x31);
            x[5] = _mm256_permute2f128_ps (b1, b5, 0x31);
            x[6] = _mm256_permute2f128_ps (b2, b6, 0x31);
            x[7] = _mm256_permute2f128_ps (b3, b7, 0x31);
        }
    };

    namespace avx
    {
       #include "HartleyLaneStages.h"
    }

    void transformAvx (float* v, int log2Size, const TwiddleEntry* table, const float* lanes, float s) noexcept
    {
        avx::transform<AvxLanes> (v, log2Size, table, lanes, s);
        _mm256_zeroupper();
    }
}

 #if defined (__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#endif
#endif

bool HartleyTransform::processorHas (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::sse2:  return TESSARINE_HARTLEY_SSE2 != 0;
        case InstructionSet::avx:   return TESSARINE_HARTLEY_AVX != 0 && CpuFeatures::hasAvx();
    }

    return false;
}

void HartleyTransform::performTransform (float* v) const noexcept
{
    performTransformVector (v, instructionSet);
}

void HartleyTransform::performTransformVector (float* v, InstructionSet set) const noexcept
{
   #if TESSARINE_HARTLEY_SSE2
    if (! hasFastForm)
    {
        performTransformReference (v);
        return;
    }

   #if TESSARINE_HARTLEY_AVX
    if (set == InstructionSet::avx)
    {
        transformAvx (v, log2Size, table, laneTable8, sqrt2);
        return;
    }
   #endif

    sse2::transform<Sse2Lanes> (v, log2Size, table, laneTable, sqrt2);
   #else
    juce::ignoreUnused (set);
    performTransformReference (v);
   #endif
}
