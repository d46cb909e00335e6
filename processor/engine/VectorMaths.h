#pragma once

// Single-precision helpers for the engine's per-bin loops.
//
// The free functions work on four lanes of baseline x86-64 (SSE2). Sse2Lanes and Avx2Lanes give
// one set of operations under the same names for four and for eight lanes, so that a loop is
// written once (over a type L) and compiled for each width. The eight-lane type is compiled for
// AVX2 only inside the region below, and its loops run only where the processor has AVX2: the
// plug-in still runs on every 64-bit x86 machine. Every operation is a plain IEEE operation,
// without fused multiply-adds, so both widths give the same bits for the same expressions.

#if ! (defined (__SSE2__) || defined (_M_X64))
 #error "The spectral engine's per-bin loops need SSE2 (any x86-64 processor)"
#endif

#include "CpuFeatures.h"

#include <emmintrin.h>

#if defined (__GNUC__) || defined (__clang__)
 #include <immintrin.h>
 #define TESSARINE_AVX2_LANES 1
#else
 #define TESSARINE_AVX2_LANES 0
#endif

// Open and close a region compiled for AVX2 (where TESSARINE_AVX2_LANES is 1): the instruction set
// follows every function defined between them, so nothing but the eight-lane code may be defined
// there, and only code that has asked the processor (widestInstructionSet) may call into it.
// Neither FMA nor any other contraction is enabled.
#if defined (__clang__)
 #define TESSARINE_BEGIN_AVX2_REGION _Pragma ("clang attribute push (__attribute__ ((target (\"avx2\"))), apply_to = function)")
 #define TESSARINE_END_AVX2_REGION   _Pragma ("clang attribute pop")
#else
 #define TESSARINE_BEGIN_AVX2_REGION _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2\")")
 #define TESSARINE_END_AVX2_REGION   _Pragma ("GCC pop_options")
#endif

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

    //==============================================================================
    // Which width a step's loops run at.
    enum class InstructionSet
    {
        sse2,   // four lanes, any x86-64 processor
        avx2    // eight lanes
    };

    // The widest set this build can run on this processor. It asks the processor: call it when
    // something is built, never on the audio thread.
    inline InstructionSet widestInstructionSet() noexcept
    {
        return TESSARINE_AVX2_LANES && CpuFeatures::hasAvx2() ? InstructionSet::avx2 : InstructionSet::sse2;
    }

    //==============================================================================
    struct Sse2Lanes
    {
        using Float = __m128;
        using Int = __m128i;
        static constexpr int width = 4;

        static Float load (const float* p) noexcept             { return VectorMaths::load (p); }
        static void store (float* p, Float v) noexcept          { VectorMaths::store (p, v); }
        static Int loadInts (const int32_t* p) noexcept         { return VectorMaths::loadInts (p); }
        static void storeInts (int32_t* p, Int v) noexcept      { VectorMaths::storeInts (p, v); }
        static Float splat (float x) noexcept                   { return VectorMaths::splat (x); }
        static Int splatInt (int32_t x) noexcept                { return _mm_set1_epi32 (x); }
        static Float zero() noexcept                            { return _mm_setzero_ps(); }
        static Float ramp() noexcept                            { return _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f); }

        static Float add (Float a, Float b) noexcept            { return _mm_add_ps (a, b); }
        static Float sub (Float a, Float b) noexcept            { return _mm_sub_ps (a, b); }
        static Float mul (Float a, Float b) noexcept            { return _mm_mul_ps (a, b); }
        static Float div (Float a, Float b) noexcept            { return _mm_div_ps (a, b); }
        static Float sqrt (Float a) noexcept                    { return _mm_sqrt_ps (a); }
        static Float min (Float a, Float b) noexcept            { return _mm_min_ps (a, b); }
        static Float max (Float a, Float b) noexcept            { return _mm_max_ps (a, b); }

        static Float bitAnd (Float a, Float b) noexcept         { return _mm_and_ps (a, b); }
        static Float bitAndNot (Float a, Float b) noexcept      { return _mm_andnot_ps (a, b); }     // ~a & b
        static Float bitOr (Float a, Float b) noexcept          { return _mm_or_ps (a, b); }
        static Float bitXor (Float a, Float b) noexcept         { return _mm_xor_ps (a, b); }
        static Float signBits() noexcept                        { return VectorMaths::signBits(); }

        // Comparisons give all ones or all zeros per lane; only notLessOrEqual is true for NaN.
        static Float greater (Float a, Float b) noexcept        { return _mm_cmpgt_ps (a, b); }
        static Float greaterOrEqual (Float a, Float b) noexcept { return _mm_cmpge_ps (a, b); }
        static Float notLessOrEqual (Float a, Float b) noexcept { return _mm_cmpnle_ps (a, b); }
        static Float equal (Float a, Float b) noexcept          { return _mm_cmpeq_ps (a, b); }

        static Float select (Float mask, Float a, Float b) noexcept   { return VectorMaths::select (mask, a, b); }
        static Int select (Int mask, Int a, Int b) noexcept         { return VectorMaths::select (mask, a, b); }

        static Int truncate (Float a) noexcept                  { return _mm_cvttps_epi32 (a); }
        static Int roundToInt (Float a) noexcept                { return _mm_cvtps_epi32 (a); }   // to nearest, ties to even
        static Float toFloat (Int a) noexcept                   { return _mm_cvtepi32_ps (a); }
        static Int asInts (Float a) noexcept                    { return _mm_castps_si128 (a); }
        static Float asFloats (Int a) noexcept                  { return _mm_castsi128_ps (a); }

        static Int addInts (Int a, Int b) noexcept              { return _mm_add_epi32 (a, b); }
        static Int subInts (Int a, Int b) noexcept              { return _mm_sub_epi32 (a, b); }
        static Int andInts (Int a, Int b) noexcept              { return _mm_and_si128 (a, b); }
        static Int andNotInts (Int a, Int b) noexcept           { return _mm_andnot_si128 (a, b); }  // ~a & b
        static Int orInts (Int a, Int b) noexcept               { return _mm_or_si128 (a, b); }
        static Int equalInts (Int a, Int b) noexcept            { return _mm_cmpeq_epi32 (a, b); }
        template <int bits> static Int shiftRightArithmetic (Int a) noexcept   { return _mm_srai_epi32 (a, bits); }
        template <int bits> static Int shiftRightLogical (Int a) noexcept      { return _mm_srli_epi32 (a, bits); }

        // Whether any lane holds exactly -0.
        static bool anyNegativeZero (Float a) noexcept
        {
            return _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (a), _mm_set1_epi32 (INT32_MIN)))) != 0;
        }

        // The lanes in reverse order.
        static Float reverse (Float a) noexcept                 { return _mm_shuffle_ps (a, a, _MM_SHUFFLE (0, 1, 2, 3)); }

        // Four vectors holding point l of the same elements, stored element by element:
        // p[0][e], p[1][e], p[2][e], p[3][e] for e = 0 .. width - 1.
        static void storeInterleaved (float* dest, Float p0, Float p1, Float p2, Float p3) noexcept
        {
            _MM_TRANSPOSE4_PS (p0, p1, p2, p3);
            _mm_storeu_ps (dest, p0);
            _mm_storeu_ps (dest + 4, p1);
            _mm_storeu_ps (dest + 8, p2);
            _mm_storeu_ps (dest + 12, p3);
        }

        static void storeInterleaved (float* dest, Float p0, Float p1) noexcept
        {
            _mm_storeu_ps (dest, _mm_unpacklo_ps (p0, p1));
            _mm_storeu_ps (dest + 4, _mm_unpackhi_ps (p0, p1));
        }

        // n / (high + low) rounded once, to double precision, from exact doubles (a sum of two floats
        // is exact there), then split into the float nearest to it and the float nearest to the rest.
        static void splitQuotient (Float n, Float high, Float low, Float& quotient, Float& rest) noexcept
        {
            const __m128d denominator01 = _mm_add_pd (_mm_cvtps_pd (high), _mm_cvtps_pd (low));
            const __m128d denominator23 = _mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (high, high)),
                                                      _mm_cvtps_pd (_mm_movehl_ps (low, low)));
            const __m128d quotient01 = _mm_div_pd (_mm_cvtps_pd (n), denominator01);
            const __m128d quotient23 = _mm_div_pd (_mm_cvtps_pd (_mm_movehl_ps (n, n)), denominator23);
            quotient = _mm_movelh_ps (_mm_cvtpd_ps (quotient01), _mm_cvtpd_ps (quotient23));
            rest = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (quotient01, _mm_cvtps_pd (quotient))),
                                  _mm_cvtpd_ps (_mm_sub_pd (quotient23, _mm_cvtps_pd (_mm_movehl_ps (quotient, quotient)))));
        }

        // atan2 and its three steps (VectorMathsLanes.h), and the quick logarithm.
        static Float atan2 (Float y, Float x) noexcept;
        static Float atan2Ratio (Float y, Float x, Float& k) noexcept;
        static Float atan2Series (Float u) noexcept;
        static Float atan2Angle (Float y, Float k, Float u, Float series) noexcept;
        static Float log2Fast (Float x) noexcept;
    };

    namespace sse2
    {
       #include "VectorMathsLanes.h"
    }

    inline __m128 Sse2Lanes::atan2 (__m128 y, __m128 x) noexcept   { return sse2::atan2<Sse2Lanes> (y, x); }
    inline __m128 Sse2Lanes::log2Fast (__m128 x) noexcept          { return sse2::log2Fast<Sse2Lanes> (x); }

    inline __m128 Sse2Lanes::atan2Ratio (__m128 y, __m128 x, __m128& k) noexcept  { return sse2::atan2Ratio<Sse2Lanes> (y, x, k); }
    inline __m128 Sse2Lanes::atan2Series (__m128 u) noexcept                { return sse2::atan2Series<Sse2Lanes> (u); }

    inline __m128 Sse2Lanes::atan2Angle (__m128 y, __m128 k, __m128 u, __m128 series) noexcept
    {
        return sse2::atan2Angle<Sse2Lanes> (y, k, u, series);
    }

    // atan2 (y, x) of finite arguments, within two units in the last place of the library's atan2f,
    // with its signs at zero (VectorMathsLanes.h).
    inline __m128 atan2 (__m128 y, __m128 x) noexcept   { return Sse2Lanes::atan2 (y, x); }

    // The same to a little more than half a unit in the last place of the exactly rounded result,
    // from a double-precision quotient: what the engine used before, kept for tests that measure
    // how far the single-precision one moves the engine's decisions.
    inline __m128 atan2Exact (__m128 y, __m128 x) noexcept  { return sse2::atan2Exact<Sse2Lanes> (y, x); }

    // The engine's quick logarithm: exact at powers of two, a quadratic fit between them.
    inline __m128 log2Fast (__m128 x) noexcept          { return Sse2Lanes::log2Fast (x); }

    //==============================================================================
    // The same for eight lanes, compiled for AVX2 here and only here. Nothing but the eight-lane
    // type and its maths may be defined inside this region: the instruction set would follow it.
   #if TESSARINE_AVX2_LANES
    TESSARINE_BEGIN_AVX2_REGION

    struct Avx2Lanes
    {
        using Float = __m256;
        using Int = __m256i;
        static constexpr int width = 8;

        static Float load (const float* p) noexcept             { return _mm256_loadu_ps (p); }
        static void store (float* p, Float v) noexcept          { _mm256_storeu_ps (p, v); }
        static Int loadInts (const int32_t* p) noexcept         { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)); }
        static void storeInts (int32_t* p, Int v) noexcept      { _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), v); }
        static Float splat (float x) noexcept                   { return _mm256_set1_ps (x); }
        static Int splatInt (int32_t x) noexcept                { return _mm256_set1_epi32 (x); }
        static Float zero() noexcept                            { return _mm256_setzero_ps(); }
        static Float ramp() noexcept                            { return _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f); }

        static Float add (Float a, Float b) noexcept            { return _mm256_add_ps (a, b); }
        static Float sub (Float a, Float b) noexcept            { return _mm256_sub_ps (a, b); }
        static Float mul (Float a, Float b) noexcept            { return _mm256_mul_ps (a, b); }
        static Float div (Float a, Float b) noexcept            { return _mm256_div_ps (a, b); }
        static Float sqrt (Float a) noexcept                    { return _mm256_sqrt_ps (a); }
        static Float min (Float a, Float b) noexcept            { return _mm256_min_ps (a, b); }
        static Float max (Float a, Float b) noexcept            { return _mm256_max_ps (a, b); }

        static Float bitAnd (Float a, Float b) noexcept         { return _mm256_and_ps (a, b); }
        static Float bitAndNot (Float a, Float b) noexcept      { return _mm256_andnot_ps (a, b); }
        static Float bitOr (Float a, Float b) noexcept          { return _mm256_or_ps (a, b); }
        static Float bitXor (Float a, Float b) noexcept         { return _mm256_xor_ps (a, b); }
        static Float signBits() noexcept                        { return _mm256_castsi256_ps (_mm256_set1_epi32 (INT32_MIN)); }

        // The predicates of the four-lane comparisons, lane for lane.
        static Float greater (Float a, Float b) noexcept        { return _mm256_cmp_ps (a, b, _CMP_GT_OS); }
        static Float greaterOrEqual (Float a, Float b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OS); }
        static Float notLessOrEqual (Float a, Float b) noexcept { return _mm256_cmp_ps (a, b, _CMP_NLE_US); }
        static Float equal (Float a, Float b) noexcept          { return _mm256_cmp_ps (a, b, _CMP_EQ_OQ); }

        static Float select (Float mask, Float a, Float b) noexcept   { return _mm256_blendv_ps (b, a, mask); }
        static Int select (Int mask, Int a, Int b) noexcept         { return _mm256_blendv_epi8 (b, a, mask); }

        static Int truncate (Float a) noexcept                  { return _mm256_cvttps_epi32 (a); }
        static Int roundToInt (Float a) noexcept                { return _mm256_cvtps_epi32 (a); }
        static Float toFloat (Int a) noexcept                   { return _mm256_cvtepi32_ps (a); }
        static Int asInts (Float a) noexcept                    { return _mm256_castps_si256 (a); }
        static Float asFloats (Int a) noexcept                  { return _mm256_castsi256_ps (a); }

        static Int addInts (Int a, Int b) noexcept              { return _mm256_add_epi32 (a, b); }
        static Int subInts (Int a, Int b) noexcept              { return _mm256_sub_epi32 (a, b); }
        static Int andInts (Int a, Int b) noexcept              { return _mm256_and_si256 (a, b); }
        static Int andNotInts (Int a, Int b) noexcept           { return _mm256_andnot_si256 (a, b); }
        static Int orInts (Int a, Int b) noexcept               { return _mm256_or_si256 (a, b); }
        static Int equalInts (Int a, Int b) noexcept            { return _mm256_cmpeq_epi32 (a, b); }
        template <int bits> static Int shiftRightArithmetic (Int a) noexcept   { return _mm256_srai_epi32 (a, bits); }
        template <int bits> static Int shiftRightLogical (Int a) noexcept      { return _mm256_srli_epi32 (a, bits); }

        static bool anyNegativeZero (Float a) noexcept
        {
            return _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_castps_si256 (a), _mm256_set1_epi32 (INT32_MIN)))) != 0;
        }

        static Float reverse (Float a) noexcept                 { return _mm256_permutevar8x32_ps (a, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0)); }

        static void storeInterleaved (float* dest, Float p0, Float p1, Float p2, Float p3) noexcept
        {
            // Within each half a 4 x 4 transpose leaves element e in the low half and element e + 4
            // in the high half of one vector; the halves are then paired in memory order.
            const Float t0 = _mm256_unpacklo_ps (p0, p1), t1 = _mm256_unpackhi_ps (p0, p1);
            const Float t2 = _mm256_unpacklo_ps (p2, p3), t3 = _mm256_unpackhi_ps (p2, p3);
            const Float e04 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
            const Float e15 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
            const Float e26 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
            const Float e37 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
            _mm256_storeu_ps (dest,      _mm256_permute2f128_ps (e04, e15, 0x20));
            _mm256_storeu_ps (dest + 8,  _mm256_permute2f128_ps (e26, e37, 0x20));
            _mm256_storeu_ps (dest + 16, _mm256_permute2f128_ps (e04, e15, 0x31));
            _mm256_storeu_ps (dest + 24, _mm256_permute2f128_ps (e26, e37, 0x31));
        }

        static void storeInterleaved (float* dest, Float p0, Float p1) noexcept
        {
            const Float low = _mm256_unpacklo_ps (p0, p1), high = _mm256_unpackhi_ps (p0, p1);
            _mm256_storeu_ps (dest,     _mm256_permute2f128_ps (low, high, 0x20));
            _mm256_storeu_ps (dest + 8, _mm256_permute2f128_ps (low, high, 0x31));
        }

        // atan2 and its three steps (VectorMathsLanes.h), and the quick logarithm.
        static Float atan2 (Float y, Float x) noexcept;
        static Float atan2Ratio (Float y, Float x, Float& k) noexcept;
        static Float atan2Series (Float u) noexcept;
        static Float atan2Angle (Float y, Float k, Float u, Float series) noexcept;
        static Float log2Fast (Float x) noexcept;
    };

    namespace avx2
    {
       #include "VectorMathsLanes.h"
    }

    inline __m256 Avx2Lanes::atan2 (__m256 y, __m256 x) noexcept   { return avx2::atan2<Avx2Lanes> (y, x); }
    inline __m256 Avx2Lanes::log2Fast (__m256 x) noexcept          { return avx2::log2Fast<Avx2Lanes> (x); }

    inline __m256 Avx2Lanes::atan2Ratio (__m256 y, __m256 x, __m256& k) noexcept  { return avx2::atan2Ratio<Avx2Lanes> (y, x, k); }
    inline __m256 Avx2Lanes::atan2Series (__m256 u) noexcept                { return avx2::atan2Series<Avx2Lanes> (u); }

    inline __m256 Avx2Lanes::atan2Angle (__m256 y, __m256 k, __m256 u, __m256 series) noexcept
    {
        return avx2::atan2Angle<Avx2Lanes> (y, k, u, series);
    }

    TESSARINE_END_AVX2_REGION
   #endif
}
