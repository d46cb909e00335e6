#include "Oversampling.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

void Oversampling::regroupWindow (const float* window, int frameLen, int factor, float* windowBySubPoint) noexcept
{
    for (int k = 0; k < frameLen; ++k)
        for (int l = 0; l < factor; ++l)
            windowBySubPoint[l * frameLen + k] = window[factor * k + l];
}

void Oversampling::oversampleFrame (const float* in, int inIndex, int frameLen, int factor,
                                    const float* windowBySubPoint, float* unrolled, float* dest) noexcept
{
    const int inMask = frameLen - 1;

    // unrolled[k + i] is neighbour i - 1 of element k (input slot t - 1 + i, around the ring):
    // the ring's used slots copied from slot inIndex - frameLen - 1 on, wrapping at frameLen.
    for (int done = 0, slot = (inIndex - frameLen - 1) & inMask; done < frameLen + 3; slot = 0)
    {
        const int run = std::min (frameLen + 3 - done, frameLen - slot);
        std::memcpy (unrolled + done, in + slot, sizeof (float) * (size_t) run);
        done += run;
    }

    // Four elements side by side in the lanes, one sub-point l after the other; every lane
    // computes exactly what the single-point formula computes. The four results of an element
    // are then transposed into place.
    if (factor == 4)
    {
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 oneAndHalf = _mm_set1_ps (1.5f);
        const __m128 twoAndHalf = _mm_set1_ps (2.5f);
        const __m128 two = _mm_set1_ps (2.0f);

        for (int k = 0; k < frameLen; k += 4)
        {
            const __m128 s0 = _mm_loadu_ps (unrolled + k);
            const __m128 s1 = _mm_loadu_ps (unrolled + k + 1);
            const __m128 s2 = _mm_loadu_ps (unrolled + k + 2);
            const __m128 s3 = _mm_loadu_ps (unrolled + k + 3);
            __m128 points[4];

            for (int l = 0; l < 4; ++l)
            {
                const __m128 x = _mm_set1_ps ((float) l / 4.0f);
                const __m128 wp = _mm_loadu_ps (windowBySubPoint + l * frameLen + k);
                const __m128 a = _mm_mul_ps (wp, s0);
                const __m128 b = _mm_mul_ps (wp, s1);
                const __m128 c = _mm_mul_ps (wp, s2);
                const __m128 d = _mm_mul_ps (wp, s3);

                const __m128 cubic = _mm_add_ps (_mm_sub_ps (_mm_sub_ps (_mm_mul_ps (oneAndHalf, b), _mm_mul_ps (half, a)),
                                                             _mm_mul_ps (oneAndHalf, c)),
                                                 _mm_mul_ps (half, d));
                const __m128 square = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (a, _mm_mul_ps (twoAndHalf, b)), _mm_mul_ps (two, c)),
                                                  _mm_mul_ps (half, d));
                const __m128 linear = _mm_sub_ps (_mm_mul_ps (half, c), _mm_mul_ps (half, a));

                points[l] = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (cubic, x), square), x),
                                                                linear), x), b);
            }

            _MM_TRANSPOSE4_PS (points[0], points[1], points[2], points[3]);

            for (int e = 0; e < 4; ++e)
                _mm_storeu_ps (dest + 4 * (k + e), points[e]);
        }
    }
    else
    {
        const __m128 oneMinusHalf = _mm_set1_ps (1.0f - 0.5f);
        const __m128 half = _mm_set1_ps (0.5f);

        for (int k = 0; k < frameLen; k += 4)
        {
            const __m128 s1 = _mm_loadu_ps (unrolled + k + 1);
            const __m128 s2 = _mm_loadu_ps (unrolled + k + 2);
            const __m128 w0 = _mm_loadu_ps (windowBySubPoint + k);
            const __m128 w1 = _mm_loadu_ps (windowBySubPoint + frameLen + k);

            // Sub-point 0 (x = 0) and sub-point 1 (x = 1/2) of four elements, then interleaved.
            const __m128 p0 = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (w0, s1), _mm_set1_ps (1.0f)),
                                          _mm_mul_ps (_mm_mul_ps (w0, s2), _mm_setzero_ps()));
            const __m128 p1 = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (w1, s1), oneMinusHalf),
                                          _mm_mul_ps (_mm_mul_ps (w1, s2), half));

            _mm_storeu_ps (dest + 2 * k, _mm_unpacklo_ps (p0, p1));
            _mm_storeu_ps (dest + 2 * k + 4, _mm_unpackhi_ps (p0, p1));
        }
    }
}
