#pragma once

// Four-lane single-precision helpers for the engine's per-bin loops. Baseline x86-64 (SSE2) only:
// no later instruction set, so the plug-in runs on every 64-bit x86 machine and gives the same
// results on each of them.

#if ! (defined (__SSE2__) || defined (_M_X64))
 #error "The spectral engine's per-bin loops need SSE2 (any x86-64 processor)"
#endif

#include <emmintrin.h>

#include <cstdint>

namespace VectorMaths
{
    inline __m128 load (const float* p) noexcept            { return _mm_loadu_ps (p); }
    inline void store (float* p, __m128 v) noexcept         { _mm_storeu_ps (p, v); }
    inline __m128i loadInts (const int32_t* p) noexcept     { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); }
    inline void storeInts (int32_t* p, __m128i v) noexcept  { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v); }
    inline __m128 splat (float x) noexcept                  { return _mm_set1_ps (x); }

    // mask ? a : b, lane by lane; mask lanes are all ones or all zeros.
    inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
    }

    inline __m128i select (__m128i mask, __m128i a, __m128i b) noexcept
    {
        return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b));
    }

    inline __m128 signBits() noexcept    { return _mm_castsi128_ps (_mm_set1_epi32 (INT32_MIN)); }

    // atan2 (y, x) of finite arguments, within a little more than half a unit in the last place
    // of the exactly rounded result, with the library's signs at zero: atan2 (+-0, +0) = +-0,
    // atan2 (+-0, -0) = +-pi, atan2 (y, +-0) = +-pi/2. Built as
    //     sign (y) * (K + s * atan (u)),  |u| <= 1/2,
    // where K is a multiple of pi/4 chosen by the octant and s = +-1. Above a ratio of 1/2 the
    // ratio t is replaced by u = (t - 1) / (t + 1) around pi/4; its numerator is then exact.
    // atan (u) is a fitted polynomial u + u z P(z), z = u^2, with a relative error of 1e-9. K
    // is carried in a high and a low part and added with an exact two-sum, so that the result
    // is rounded once at the end.
    inline __m128 atan2 (__m128 y, __m128 x) noexcept
    {
        const __m128 sign = signBits();
        const __m128 ax = _mm_andnot_ps (sign, x);
        const __m128 ay = _mm_andnot_ps (sign, y);
        const __m128 xNegative = _mm_castsi128_ps (_mm_srai_epi32 (_mm_castps_si128 (x), 31));

        const __m128 low = _mm_min_ps (ax, ay);
        const __m128 high = _mm_max_ps (ax, ay);
        const __m128 yDominates = _mm_cmpgt_ps (ay, ax);

        const __m128 upper = _mm_cmpgt_ps (low, _mm_mul_ps (high, _mm_set1_ps (0.5f)));
        const __m128 numerator = select (upper, _mm_sub_ps (low, high), low);
        const __m128 zeroHigh = _mm_cmpeq_ps (high, _mm_setzero_ps());
        const __m128 highOrOne = select (zeroHigh, _mm_set1_ps (1.0f), high);

        // The quotient in double precision from exact doubles (a sum of two floats is exact
        // there), then split into the float nearest to it and the float remainder: u + uLow is
        // the ratio to about 2^-48, so its rounding adds nothing to the result's error.
        const __m128 lowOrZero = _mm_and_ps (upper, low);
        const __m128d denominator01 = _mm_add_pd (_mm_cvtps_pd (highOrOne), _mm_cvtps_pd (lowOrZero));
        const __m128d denominator23 = _mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (highOrOne, highOrOne)),
                                                  _mm_cvtps_pd (_mm_movehl_ps (lowOrZero, lowOrZero)));
        const __m128d quotient01 = _mm_div_pd (_mm_cvtps_pd (numerator), denominator01);
        const __m128d quotient23 = _mm_div_pd (_mm_cvtps_pd (_mm_movehl_ps (numerator, numerator)), denominator23);
        const __m128 u = _mm_movelh_ps (_mm_cvtpd_ps (quotient01), _mm_cvtpd_ps (quotient23));
        const __m128 uLow = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (quotient01, _mm_cvtps_pd (u))),
                                           _mm_cvtpd_ps (_mm_sub_pd (quotient23, _mm_cvtps_pd (_mm_movehl_ps (u, u)))));

        const __m128 z = _mm_mul_ps (u, u);
        __m128 poly = _mm_set1_ps (4.224749950e-02f);
        poly = _mm_add_ps (_mm_mul_ps (poly, z), _mm_set1_ps (-8.234976264e-02f));
        poly = _mm_add_ps (_mm_mul_ps (poly, z), _mm_set1_ps (1.100677699e-01f));
        poly = _mm_add_ps (_mm_mul_ps (poly, z), _mm_set1_ps (-1.427979292e-01f));
        poly = _mm_add_ps (_mm_mul_ps (poly, z), _mm_set1_ps (1.999987503e-01f));
        poly = _mm_add_ps (_mm_mul_ps (poly, z), _mm_set1_ps (-3.333333290e-01f));
        const __m128 correction = _mm_mul_ps (_mm_mul_ps (u, z), poly);

        // The octant's multiple of pi/4 (k = 0..4) and the sign s:
        //   x >= 0: k = 0, 1 (t > 1/2), then mirrored about pi/2 when |y| > |x|: k = 2, 1;
        //   x <  0: the same mirrored about pi: k = 4, 3, 2, 3.
        const __m128i one = _mm_set1_epi32 (1);
        __m128i k = _mm_and_si128 (_mm_castps_si128 (upper), one);
        k = select (_mm_castps_si128 (yDominates), _mm_sub_epi32 (_mm_set1_epi32 (2), k), k);
        k = select (_mm_castps_si128 (xNegative), _mm_sub_epi32 (_mm_set1_epi32 (4), k), k);

        const __m128 flip = _mm_and_ps (_mm_xor_ps (yDominates, xNegative), sign);
        const __m128 signedU = _mm_xor_ps (u, flip);
        const __m128 signedCorrection = _mm_xor_ps (_mm_add_ps (correction, uLow), flip);

        // k pi/4 in two parts: k times the float nearest to pi/4, which rounds to the float nearest
        // to k pi/4 for every k here, and the remainder. Only 3 pi/4 loses bits in the product;
        // they go back into the low part.
        const __m128 kf = _mm_cvtepi32_ps (k);
        const __m128 constantHigh = _mm_mul_ps (kf, _mm_set1_ps (0.785398185253143310546875f));
        const __m128 productError = _mm_and_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (k, _mm_set1_epi32 (3))),
                                                _mm_set1_ps (5.9604644775390625e-08f));
        const __m128 constantLow = _mm_add_ps (_mm_mul_ps (kf, _mm_set1_ps (-2.1855695000931214e-08f)), productError);

        // Fast two-sum of the high part and u (|high| >= |u| whenever high is not 0): the sum and
        // its exact rounding error, which joins the small terms.
        const __m128 sum = _mm_add_ps (constantHigh, signedU);
        const __m128 sumError = _mm_add_ps (_mm_sub_ps (constantHigh, sum), signedU);
        const __m128 small = _mm_add_ps (_mm_add_ps (constantLow, signedCorrection), sumError);
        const __m128 angle = _mm_add_ps (sum, small);

        return _mm_or_ps (angle, _mm_and_ps (y, sign));
    }

    // The engine's quick logarithm: exact at powers of two, a quadratic fit between them.
    inline __m128 log2Fast (__m128 x) noexcept
    {
        const __m128i bits = _mm_castps_si128 (x);
        const __m128i exponent = _mm_and_si128 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (255));
        const __m128 m = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 ((int32_t) 0x807FFFFF)),
                                                         _mm_set1_epi32 (0x3F800000)));
        const __m128 quadratic = _mm_sub_ps (_mm_mul_ps (_mm_sub_ps (_mm_set1_ps (2.0f), _mm_mul_ps (m, _mm_set1_ps (0.33333334f))), m),
                                             _mm_set1_ps (0.6666667f));
        return _mm_add_ps (quadratic, _mm_cvtepi32_ps (_mm_sub_epi32 (exponent, _mm_set1_epi32 (128))));
    }
}
