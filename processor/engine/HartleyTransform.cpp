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

    int log2Size = 0;

    while ((1 << log2Size) < size)
        ++log2Size;

    oddLog2 = log2Size % 2;

    const int firstGroup = 1 << oddLog2;
    size_t tableRoom = 2;

    for (int prev = firstGroup; 4 * prev < size; prev *= 4)
        tableRoom += (size_t) (2 * prev + 1);

    table = allocateUninitialised<TwiddleEntry> (tableBlock, tableRoom);
    swaps = allocateUninitialised<SwapPair> (swapBlock, (size_t) size + 2);

    // Single-precision angles and trigonometry throughout, so the table is the same on every
    // build that uses the same maths library.
    auto* entry = table;

    for (int prev = firstGroup; 4 * prev < size; prev *= 4)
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

    // Regrouped once here so that the vector stages load their twiddles instead of shuffling them
    // into place for every block of butterflies.
    const auto regroup = [this, firstGroup] (juce::MemoryBlock& block, int width) -> float*
    {
        size_t room = 0;

        for (int prev = firstGroup; 4 * prev < size; prev *= 4)
            if (2 * prev >= width)
                room += (size_t) (6 * 2 * prev);   // h / width blocks of 6 width floats, h = 2 prev

        float* start = allocateUninitialised<float> (block, room + 1);
        float* lanes = start;
        const TwiddleEntry* stageEntries = table;

        for (int prev = firstGroup; 4 * prev < size; prev *= 4)
        {
            const int h = 2 * prev;

            if (h >= width)
            {
                for (int i = 1; i < h; i += width, lanes += 6 * width)
                {
                    for (int lane = 0; lane < width; ++lane)
                    {
                        const bool used = i + lane < h;
                        const TwiddleEntry t = used ? stageEntries[i + lane - 1] : TwiddleEntry { 0, 0, 0, 0, 0, 0 };
                        lanes[lane]             = t.c1;
                        lanes[width + lane]     = t.s1;
                        lanes[2 * width + lane] = t.c2;
                        lanes[3 * width + lane] = t.s2;
                        lanes[4 * width + lane] = t.c3;
                        lanes[5 * width + lane] = t.s3;
                    }
                }
            }

            stageEntries += h - 1;
        }

        return start;
    };

    laneTable = regroup (laneBlock, 4);
    laneTable8 = regroup (laneBlock8, 8);
    avxStages = hasAvx();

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
// The fast form. Every output is the same expression, evaluated in the same order, as in
// performTransformReference; only the order in which independent butterflies run changes, and
// several of them run side by side in vector lanes. Vector and scalar single-precision
// arithmetic round identically, and the build forbids contracting a multiply and an add, so
// both forms produce the same bits. The radix-4 stages' lanes are laid out in HartleyLaneStages.h.

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #define TESSARINE_HARTLEY_SSE2 1
 #include <immintrin.h>
#else
 #define TESSARINE_HARTLEY_SSE2 0
#endif

// The wider stages need a compiler that can build single functions for AVX.
#if TESSARINE_HARTLEY_SSE2 && (defined (__GNUC__) || defined (__clang__))
 #define TESSARINE_HARTLEY_AVX 1
#else
 #define TESSARINE_HARTLEY_AVX 0
#endif

#if TESSARINE_HARTLEY_SSE2
namespace
{
    // The butterflies on positions b, b + f, b + 2f, b + 3f and b + h, b + h + f, ... of one group.
    struct EdgeButterflies
    {
        float x[4], y[4];

        EdgeButterflies (const float* p, int f, int h, float s) noexcept
        {
            const float x0 = p[0], x1 = p[f], x2 = p[2 * f], x3 = p[3 * f];

            x[0] = (x3 + x2) + (x1 + x0);
            x[1] = (x2 - x3) + (x0 - x1);
            x[2] = (x1 + x0) - (x3 + x2);
            x[3] = (x0 - x1) - (x2 - x3);

            const float y0 = p[h], y1 = p[h + f], y2 = p[h + 2 * f], y3 = p[h + 3 * f];

            const float A = s * y2;
            y[2] = (y1 + y0) - A;
            y[0] = A + (y1 + y0);
            y[3] = (y0 - y1) - s * y3;
            y[1] = s * y3 + (y0 - y1);
        }

        void store (float* p, int f, int h) const noexcept
        {
            for (int n = 0; n < 4; ++n)
            {
                p[n * f] = x[n];
                p[h + n * f] = y[n];
            }
        }
    };

    // One radix-4 stage, one butterfly at a time.
    void scalarStage (float* v, int size, int f, const TwiddleEntry* entries, float s) noexcept
    {
        const int g = 4 * f;
        const int h = f / 2;

        for (int b = 0; b < size; b += g)
            EdgeButterflies (v + b, f, h, s).store (v + b, f, h);

        for (int i = 1; i < h; ++i)
        {
            const auto& t = entries[i - 1];

            for (int b = 0; b < size; b += g)
            {
                float* p = v + b;
                const float a  = p[i],         bb = p[f - i];
                const float c  = p[f + i],     d  = p[2 * f - i];
                const float e  = p[2 * f + i], gg = p[3 * f - i];
                const float k  = p[3 * f + i], m  = p[4 * f - i];

                const float u = d * t.s2 + c * t.c2;
                const float n = c * t.s2 - d * t.c2;
                const float P = e * t.s1 - gg * t.c1;
                const float Q = gg * t.s1 + e * t.c1;
                const float R = k * t.s3 - m * t.c3;
                const float S = m * t.s3 + k * t.c3;

                p[3 * f + i] = (a - u) + (P - R);
                p[f + i]     = (a - u) - (P - R);
                p[2 * f + i] = (u + a) - (S + Q);
                p[i]         = (S + Q) + (u + a);
                p[4 * f - i] = (bb - n) - (R + P);
                p[2 * f - i] = (R + P) + (bb - n);
                p[3 * f - i] = (n + bb) - (Q - S);
                p[f - i]     = (Q - S) + (n + bb);
            }
        }
    }

    // Four butterflies side by side: the lanes of the baseline x86-64 vector.
    struct Sse2Lanes
    {
        using Vector = __m128;
        static constexpr int width = 4;

        static Vector load (const float* p) noexcept        { return _mm_loadu_ps (p); }
        static void store (float* p, Vector x) noexcept     { _mm_storeu_ps (p, x); }
        static Vector add (Vector a, Vector b) noexcept     { return _mm_add_ps (a, b); }
        static Vector sub (Vector a, Vector b) noexcept     { return _mm_sub_ps (a, b); }
        static Vector mul (Vector a, Vector b) noexcept     { return _mm_mul_ps (a, b); }
        static Vector reverse (Vector x) noexcept           { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (0, 1, 2, 3)); }
    };

    namespace sse2
    {
       #include "HartleyLaneStages.h"
    }

    // The first pass, four groups at a time in the lanes of transposed vectors.
    void firstPassSse2 (float* v, int size, bool eightPoint, float scalar) noexcept
    {
        const __m128 s = _mm_set1_ps (scalar);

        if (! eightPoint)
        {
            for (int b = 0; b < size; b += 16)
            {
                float* p = v + b;
                __m128 x0 = _mm_loadu_ps (p), x1 = _mm_loadu_ps (p + 4), x2 = _mm_loadu_ps (p + 8), x3 = _mm_loadu_ps (p + 12);
                _MM_TRANSPOSE4_PS (x0, x1, x2, x3);

                __m128 o0 = _mm_add_ps (_mm_add_ps (x3, x2), _mm_add_ps (x1, x0));
                __m128 o1 = _mm_add_ps (_mm_sub_ps (x2, x3), _mm_sub_ps (x0, x1));
                __m128 o2 = _mm_sub_ps (_mm_add_ps (x1, x0), _mm_add_ps (x3, x2));
                __m128 o3 = _mm_sub_ps (_mm_sub_ps (x0, x1), _mm_sub_ps (x2, x3));
                _MM_TRANSPOSE4_PS (o0, o1, o2, o3);

                _mm_storeu_ps (p, o0);
                _mm_storeu_ps (p + 4, o1);
                _mm_storeu_ps (p + 8, o2);
                _mm_storeu_ps (p + 12, o3);
            }

            return;
        }

        for (int b = 0; b < size; b += 32)
        {
            float* p = v + b;
            __m128 x0 = _mm_loadu_ps (p),     x1 = _mm_loadu_ps (p + 8),  x2 = _mm_loadu_ps (p + 16), x3 = _mm_loadu_ps (p + 24);
            __m128 x4 = _mm_loadu_ps (p + 4), x5 = _mm_loadu_ps (p + 12), x6 = _mm_loadu_ps (p + 20), x7 = _mm_loadu_ps (p + 28);
            _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
            _MM_TRANSPOSE4_PS (x4, x5, x6, x7);

            const __m128 pp = _mm_sub_ps (x2, x3);
            const __m128 q  = _mm_sub_ps (x0, x1);
            const __m128 t  = _mm_add_ps (q, pp);
            const __m128 u  = _mm_mul_ps (_mm_sub_ps (x4, x5), s);
            __m128 o5 = _mm_sub_ps (t, u);
            __m128 o1 = _mm_add_ps (u, t);
            const __m128 r  = _mm_sub_ps (q, pp);
            const __m128 a  = _mm_mul_ps (_mm_sub_ps (x6, x7), s);
            __m128 o7 = _mm_sub_ps (r, a);
            __m128 o3 = _mm_add_ps (r, a);
            const __m128 F  = _mm_add_ps (x1, x0);
            const __m128 G  = _mm_add_ps (x2, x3);
            const __m128 B  = _mm_add_ps (_mm_add_ps (x5, x4), _mm_add_ps (x7, x6));
            const __m128 M  = _mm_sub_ps (_mm_add_ps (x5, x4), _mm_add_ps (x7, x6));
            __m128 o4 = _mm_sub_ps (_mm_add_ps (F, G), B);
            __m128 o0 = _mm_add_ps (B, _mm_add_ps (F, G));
            __m128 o6 = _mm_sub_ps (_mm_sub_ps (F, G), M);
            __m128 o2 = _mm_add_ps (_mm_sub_ps (F, G), M);

            _MM_TRANSPOSE4_PS (o0, o1, o2, o3);
            _MM_TRANSPOSE4_PS (o4, o5, o6, o7);
            _mm_storeu_ps (p,      o0);
            _mm_storeu_ps (p + 8,  o1);
            _mm_storeu_ps (p + 16, o2);
            _mm_storeu_ps (p + 24, o3);
            _mm_storeu_ps (p + 4,  o4);
            _mm_storeu_ps (p + 12, o5);
            _mm_storeu_ps (p + 20, o6);
            _mm_storeu_ps (p + 28, o7);
        }
    }
}

// The radix-4 stages eight butterflies at a time, for processors with AVX: the same stages as
// above, compiled for AVX here and only here. Neither FMA nor any other contraction is enabled, so
// every lane rounds exactly as the four-lane and the plain forms do. Nothing but this region's own
// functions may be defined inside it: the instruction set would follow them.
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
        static Vector add (Vector a, Vector b) noexcept     { return _mm256_add_ps (a, b); }
        static Vector sub (Vector a, Vector b) noexcept     { return _mm256_sub_ps (a, b); }
        static Vector mul (Vector a, Vector b) noexcept     { return _mm256_mul_ps (a, b); }
        static Vector reverse (Vector x) noexcept           { return _mm256_permute_ps (_mm256_permute2f128_ps (x, x, 1), _MM_SHUFFLE (0, 1, 2, 3)); }
    };

    namespace avx
    {
       #include "HartleyLaneStages.h"
    }

    void radixFourStageAvx (float* v, int size, int f, const float* lanes, float s) noexcept
    {
        avx::radixFourStage<AvxLanes> (v, size, f, lanes, s);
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

bool HartleyTransform::hasAvx() noexcept
{
   #if TESSARINE_HARTLEY_AVX
    return CpuFeatures::hasAvx();
   #else
    return false;
   #endif
}

void HartleyTransform::performTransform (float* v) const noexcept
{
    performTransformVector (v, avxStages);
}

void HartleyTransform::performTransformVector (float* v, bool useAvx) const noexcept
{
   #if TESSARINE_HARTLEY_SSE2
    // Sizes below one vector block of first-pass groups keep the plain form.
    if (size < 32)
    {
        performTransformReference (v);
        return;
    }

    for (int n = 0; n < swapCount; ++n)
    {
        const auto pair = swaps[n];
        std::swap (v[pair.i], v[pair.j]);
    }

    firstPassSse2 (v, size, oddLog2 != 0, sqrt2);

    const TwiddleEntry* entries = table;
    const float* lanes = laneTable;
    const float* lanes8 = laneTable8;

    for (int prev = 1 << oddLog2; 4 * prev < size; prev *= 4)
    {
        const int f = 4 * prev;

       #if TESSARINE_HARTLEY_AVX
        if (useAvx && f >= 2 * AvxLanes::width)
        {
            radixFourStageAvx (v, size, f, lanes8, sqrt2);
            lanes8 += 6 * f / 2;
            lanes += 6 * f / 2;
        }
        else
       #endif
        if (f >= 2 * Sse2Lanes::width)
        {
            sse2::radixFourStage<Sse2Lanes> (v, size, f, lanes, sqrt2);
            lanes += 6 * f / 2;
        }
        else
        {
            scalarStage (v, size, f, entries, sqrt2);
        }

        entries += f / 2 - 1;
    }
   #else
    juce::ignoreUnused (useAvx);
    performTransformReference (v);
   #endif
}
