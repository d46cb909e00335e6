#pragma once

// The lane types of the per-bin loops of the classification and the resynthesis: four bins side by
// side with SSE2, which every x86-64 processor has, or eight with AVX2 where the processor has it.
// Each loop is written once over these types (BinClassificationLanes.h, ResynthesisLanes.h) and
// instantiated once per type. Every arithmetic operation is the same IEEE single-precision
// operation in both types, in the same order, and the rest only moves bits, so both widths give the
// same results, bit for bit.
//
// Floats are float vectors, Ints 32-bit integer vectors; masks are all ones or all zeros per lane,
// held in either. A zone table holds one value per zone (eight) as a lookup reads it.

#if ! (defined (__SSE2__) || defined (_M_X64))
 #error "The spectral engine's per-bin loops need SSE2 (any x86-64 processor)"
#endif

#include "DisplayFrames.h"
#include "ZoneMap.h"
#include "ZoneSettings.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

#if defined (__GNUC__) || defined (__clang__)
 #define TESSARINE_BIN_LANES_AVX2 1
#else
 #define TESSARINE_BIN_LANES_AVX2 0
#endif

struct Sse2Lanes
{
    using Floats = __m128;
    using Ints = __m128i;
    static constexpr int width = 4;

    static Floats load (const float* p) noexcept             { return _mm_loadu_ps (p); }
    static void store (float* p, Floats x) noexcept          { _mm_storeu_ps (p, x); }
    static Ints loadInts (const int32_t* p) noexcept         { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); }
    static void storeInts (int32_t* p, Ints x) noexcept      { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), x); }
    static Floats splat (float x) noexcept                   { return _mm_set1_ps (x); }
    static Ints splatInt (int32_t x) noexcept                { return _mm_set1_epi32 (x); }

    static Floats add (Floats a, Floats b) noexcept          { return _mm_add_ps (a, b); }
    static Floats sub (Floats a, Floats b) noexcept          { return _mm_sub_ps (a, b); }
    static Floats mul (Floats a, Floats b) noexcept          { return _mm_mul_ps (a, b); }
    static Floats div (Floats a, Floats b) noexcept          { return _mm_div_ps (a, b); }
    // Both return b where either is no number, as the engine's clamps always have.
    static Floats min (Floats a, Floats b) noexcept          { return _mm_min_ps (a, b); }
    static Floats max (Floats a, Floats b) noexcept          { return _mm_max_ps (a, b); }
    static Floats abs (Floats a) noexcept                    { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a); }

    static Floats greater (Floats a, Floats b) noexcept      { return _mm_cmpgt_ps (a, b); }
    static Floats less (Floats a, Floats b) noexcept         { return _mm_cmplt_ps (a, b); }
    static Floats greaterOrEqual (Floats a, Floats b) noexcept { return _mm_cmpge_ps (a, b); }
    static Floats ordered (Floats a, Floats b) noexcept      { return _mm_cmpord_ps (a, b); }
    static Floats bitAnd (Floats a, Floats b) noexcept       { return _mm_and_ps (a, b); }
    static Floats bitOr (Floats a, Floats b) noexcept        { return _mm_or_ps (a, b); }
    static Floats select (Floats mask, Floats a, Floats b) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
    }
    static bool any (Floats mask) noexcept                   { return _mm_movemask_ps (mask) != 0; }

    static Ints addInts (Ints a, Ints b) noexcept            { return _mm_add_epi32 (a, b); }
    static Ints subInts (Ints a, Ints b) noexcept            { return _mm_sub_epi32 (a, b); }
    static Ints equalInts (Ints a, Ints b) noexcept          { return _mm_cmpeq_epi32 (a, b); }
    static Ints andInts (Ints a, Ints b) noexcept            { return _mm_and_si128 (a, b); }
    static Ints andNotInts (Ints notThis, Ints b) noexcept   { return _mm_andnot_si128 (notThis, b); }
    static Ints orInts (Ints a, Ints b) noexcept             { return _mm_or_si128 (a, b); }
    static Ints selectInts (Ints mask, Ints a, Ints b) noexcept
    {
        return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b));
    }
    template <int bits> static Ints shiftLeft (Ints a) noexcept    { return _mm_slli_epi32 (a, bits); }
    template <int bits> static Ints shiftRight (Ints a) noexcept   { return _mm_srli_epi32 (a, bits); }

    static Ints asInts (Floats a) noexcept                   { return _mm_castps_si128 (a); }
    static Floats asFloats (Ints a) noexcept                 { return _mm_castsi128_ps (a); }
    static Floats toFloats (Ints a) noexcept                 { return _mm_cvtepi32_ps (a); }
    // Toward zero; no number and values beyond the 32-bit range give INT32_MIN.
    static Ints truncate (Floats a) noexcept                 { return _mm_cvttps_epi32 (a); }

    //==============================================================================
    // What the wider type does in registers, this one does through memory, lane by lane.
    //
    // Per-zone values, up to four of them (columns), for a lookup by zone index: one record of
    // four floats per zone, and with none one more at index numZones for the bins no zone governs.
    // A lookup loads each lane's record and transposes them into one vector per column.
    template <int columns, bool withNone>
    struct ZoneColumns
    {
        alignas (16) float records[ZoneMap::numZones + 1][4] {};
    };

    template <int columns, bool withNone>
    static ZoneColumns<columns, withNone> zoneColumns (const std::array<const float*, columns>& values) noexcept
    {
        ZoneColumns<columns, withNone> table;

        for (int z = 0; z < ZoneMap::numZones + (withNone ? 1 : 0); ++z)
            for (int c = 0; c < columns; ++c)
                table.records[z][c] = values[(size_t) c][z];

        return table;
    }

    template <int columns, bool withNone>
    static void lookup (const ZoneColumns<columns, withNone>& table, Ints zone, Floats (&result)[columns]) noexcept
    {
        alignas (16) int32_t z[width];
        storeInts (z, zone);

        __m128 r0 = _mm_load_ps (table.records[z[0]]), r1 = _mm_load_ps (table.records[z[1]]);
        __m128 r2 = _mm_load_ps (table.records[z[2]]), r3 = _mm_load_ps (table.records[z[3]]);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        const __m128 all[] = { r0, r1, r2, r3 };
        std::copy (all, all + columns, result);
    }

    // The zone-map cells at the indices.
    static Ints gatherCells (const uint8_t* cells, Ints index) noexcept
    {
        alignas (16) int32_t i[width];
        storeInts (i, index);
        return _mm_setr_epi32 (cells[i[0]], cells[i[1]], cells[i[2]], cells[i[3]]);
    }

    // The ages the records hold now.
    static Ints loadAges (const DisplayPoint* records) noexcept
    {
        return _mm_setr_epi32 (records[0].age, records[1].age, records[2].age, records[3].age);
    }

    // width records from their four fields, one vector each.
    static void storeRecords (DisplayPoint* records, Floats pan, Floats row, Floats amplitude, Ints age) noexcept
    {
        __m128 r0 = pan, r1 = row, r2 = amplitude, r3 = _mm_castsi128_ps (age);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_storeu_ps (&records[0].pan, r0);
        _mm_storeu_ps (&records[1].pan, r1);
        _mm_storeu_ps (&records[2].pan, r2);
        _mm_storeu_ps (&records[3].pan, r3);
    }

    // &zones[zone] where the mask is set, nullptr elsewhere.
    static void storeZonePointers (const ZoneSettings** to, Ints zone, Ints mask, const ZoneSettings* zones) noexcept
    {
        alignas (16) int32_t z[width], m[width];
        storeInts (z, zone);
        storeInts (m, mask);

        for (int k = 0; k < width; ++k)
            to[k] = reinterpret_cast<const ZoneSettings*> (reinterpret_cast<uintptr_t> (zones + z[k]) & (uintptr_t) (intptr_t) m[k]);
    }

    // The lanes in reverse order.
    static Floats reverse (Floats x) noexcept                { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (0, 1, 2, 3)); }

    // Elements 0, factor, 2 factor, ... of p, for the factors 4 and 2.
    static Floats everyFourth (const float* p) noexcept
    {
        const __m128 lanes01 = _mm_unpacklo_ps (_mm_loadu_ps (p), _mm_loadu_ps (p + 4));
        const __m128 lanes23 = _mm_unpacklo_ps (_mm_loadu_ps (p + 8), _mm_loadu_ps (p + 12));
        return _mm_movelh_ps (lanes01, lanes23);
    }

    static Floats everySecond (const float* p) noexcept
    {
        return _mm_shuffle_ps (_mm_loadu_ps (p), _mm_loadu_ps (p + 4), _MM_SHUFFLE (2, 0, 2, 0));
    }

    static void finish() noexcept {}
};

// The same operations eight lanes wide, compiled for AVX2 here and only here: the instruction set
// follows every function defined in this region, so nothing else may be defined inside it, and
// only code that has asked the processor (CpuFeatures) may call into it. Neither FMA nor any other
// contraction is enabled.
#if TESSARINE_BIN_LANES_AVX2
 #if defined (__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target ("avx2")
 #endif

struct Avx2Lanes
{
    using Floats = __m256;
    using Ints = __m256i;
    static constexpr int width = 8;

    static Floats load (const float* p) noexcept             { return _mm256_loadu_ps (p); }
    static void store (float* p, Floats x) noexcept          { _mm256_storeu_ps (p, x); }
    static Ints loadInts (const int32_t* p) noexcept         { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)); }
    static void storeInts (int32_t* p, Ints x) noexcept      { _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), x); }
    static Floats splat (float x) noexcept                   { return _mm256_set1_ps (x); }
    static Ints splatInt (int32_t x) noexcept                { return _mm256_set1_epi32 (x); }

    static Floats add (Floats a, Floats b) noexcept          { return _mm256_add_ps (a, b); }
    static Floats sub (Floats a, Floats b) noexcept          { return _mm256_sub_ps (a, b); }
    static Floats mul (Floats a, Floats b) noexcept          { return _mm256_mul_ps (a, b); }
    static Floats div (Floats a, Floats b) noexcept          { return _mm256_div_ps (a, b); }
    static Floats min (Floats a, Floats b) noexcept          { return _mm256_min_ps (a, b); }
    static Floats max (Floats a, Floats b) noexcept          { return _mm256_max_ps (a, b); }
    static Floats abs (Floats a) noexcept                    { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a); }

    static Floats greater (Floats a, Floats b) noexcept      { return _mm256_cmp_ps (a, b, _CMP_GT_OS); }
    static Floats less (Floats a, Floats b) noexcept         { return _mm256_cmp_ps (a, b, _CMP_LT_OS); }
    static Floats greaterOrEqual (Floats a, Floats b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OS); }
    static Floats ordered (Floats a, Floats b) noexcept      { return _mm256_cmp_ps (a, b, _CMP_ORD_Q); }
    static Floats bitAnd (Floats a, Floats b) noexcept       { return _mm256_and_ps (a, b); }
    static Floats bitOr (Floats a, Floats b) noexcept        { return _mm256_or_ps (a, b); }
    static Floats select (Floats mask, Floats a, Floats b) noexcept   { return _mm256_blendv_ps (b, a, mask); }
    static bool any (Floats mask) noexcept                   { return _mm256_movemask_ps (mask) != 0; }

    static Ints addInts (Ints a, Ints b) noexcept            { return _mm256_add_epi32 (a, b); }
    static Ints subInts (Ints a, Ints b) noexcept            { return _mm256_sub_epi32 (a, b); }
    static Ints equalInts (Ints a, Ints b) noexcept          { return _mm256_cmpeq_epi32 (a, b); }
    static Ints andInts (Ints a, Ints b) noexcept            { return _mm256_and_si256 (a, b); }
    static Ints andNotInts (Ints notThis, Ints b) noexcept   { return _mm256_andnot_si256 (notThis, b); }
    static Ints orInts (Ints a, Ints b) noexcept             { return _mm256_or_si256 (a, b); }
    static Ints selectInts (Ints mask, Ints a, Ints b) noexcept   { return _mm256_blendv_epi8 (b, a, mask); }
    template <int bits> static Ints shiftLeft (Ints a) noexcept    { return _mm256_slli_epi32 (a, bits); }
    template <int bits> static Ints shiftRight (Ints a) noexcept   { return _mm256_srli_epi32 (a, bits); }

    static Ints asInts (Floats a) noexcept                   { return _mm256_castps_si256 (a); }
    static Floats asFloats (Ints a) noexcept                 { return _mm256_castsi256_ps (a); }
    static Floats toFloats (Ints a) noexcept                 { return _mm256_cvtepi32_ps (a); }
    static Ints truncate (Floats a) noexcept                 { return _mm256_cvttps_epi32 (a); }

    //==============================================================================
    // The eight zones' values of a column fill one register: a lookup is a permutation, with no
    // trip through memory. The value for none (index numZones) is blended in where it applies.
    template <int columns, bool withNone>
    struct ZoneColumns
    {
        __m256 zones[columns], none[columns];
    };

    template <int columns, bool withNone>
    static ZoneColumns<columns, withNone> zoneColumns (const std::array<const float*, columns>& values) noexcept
    {
        ZoneColumns<columns, withNone> table;

        for (int c = 0; c < columns; ++c)
        {
            table.zones[c] = _mm256_loadu_ps (values[(size_t) c]);
            table.none[c] = _mm256_set1_ps (withNone ? values[(size_t) c][ZoneMap::numZones] : 0.0f);
        }

        return table;
    }

    template <int columns, bool withNone>
    static void lookup (const ZoneColumns<columns, withNone>& table, Ints zone, Floats (&result)[columns]) noexcept
    {
        const __m256 none = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (zone, _mm256_set1_epi32 (ZoneMap::numZones)));

        for (int c = 0; c < columns; ++c)
        {
            result[c] = _mm256_permutevar8x32_ps (table.zones[c], zone);

            if (withNone)
                result[c] = _mm256_blendv_ps (result[c], table.none[c], none);
        }
    }

    // Four bytes from each index, of which the first is the cell: the map's last used cell lies
    // far enough from its end (row and column 510 at most) for the other three.
    static Ints gatherCells (const uint8_t* cells, Ints index) noexcept
    {
        return _mm256_and_si256 (_mm256_i32gather_epi32 (reinterpret_cast<const int*> (cells), index, 1),
                                 _mm256_set1_epi32 (0xff));
    }

    static Ints loadAges (const DisplayPoint* records) noexcept
    {
        const __m256i stride = _mm256_setr_epi32 (0, 4, 8, 12, 16, 20, 24, 28);
        return _mm256_i32gather_epi32 (reinterpret_cast<const int*> (&records[0].age), stride, 4);
    }

    static void storeRecords (DisplayPoint* records, Floats pan, Floats row, Floats amplitude, Ints age) noexcept
    {
        const __m256 ageBits = _mm256_castsi256_ps (age);
        const __m256 panRow01 = _mm256_unpacklo_ps (pan, row);        // records 0, 1 | 4, 5
        const __m256 panRow23 = _mm256_unpackhi_ps (pan, row);        // records 2, 3 | 6, 7
        const __m256 ampAge01 = _mm256_unpacklo_ps (amplitude, ageBits);
        const __m256 ampAge23 = _mm256_unpackhi_ps (amplitude, ageBits);
        const __m256 r04 = _mm256_shuffle_ps (panRow01, ampAge01, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 r15 = _mm256_shuffle_ps (panRow01, ampAge01, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 r26 = _mm256_shuffle_ps (panRow23, ampAge23, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 r37 = _mm256_shuffle_ps (panRow23, ampAge23, _MM_SHUFFLE (3, 2, 3, 2));
        _mm256_storeu_ps (&records[0].pan, _mm256_permute2f128_ps (r04, r15, 0x20));
        _mm256_storeu_ps (&records[2].pan, _mm256_permute2f128_ps (r26, r37, 0x20));
        _mm256_storeu_ps (&records[4].pan, _mm256_permute2f128_ps (r04, r15, 0x31));
        _mm256_storeu_ps (&records[6].pan, _mm256_permute2f128_ps (r26, r37, 0x31));
    }

    static void storeZonePointers (const ZoneSettings** to, Ints zone, Ints mask, const ZoneSettings* zones) noexcept
    {
        const __m256i offsets = _mm256_mullo_epi32 (zone, _mm256_set1_epi32 ((int) sizeof (ZoneSettings)));
        const __m256i base = _mm256_set1_epi64x ((int64_t) reinterpret_cast<uintptr_t> (zones));

        const auto half = [&] (__m128i offsetHalf, __m128i maskHalf)
        {
            return _mm256_and_si256 (_mm256_add_epi64 (base, _mm256_cvtepi32_epi64 (offsetHalf)), _mm256_cvtepi32_epi64 (maskHalf));
        };

        static_assert (sizeof (const ZoneSettings*) == 8, "pointers are written as 64-bit lanes");
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (to),
                             half (_mm256_castsi256_si128 (offsets), _mm256_castsi256_si128 (mask)));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (to + 4),
                             half (_mm256_extracti128_si256 (offsets, 1), _mm256_extracti128_si256 (mask, 1)));
    }

    static Floats reverse (Floats x) noexcept
    {
        return _mm256_permutevar8x32_ps (x, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0));
    }

    static Floats everyFourth (const float* p) noexcept
    {
        // Element 0 of each group of four, from both halves of each pair of loads, then the lanes in order.
        const __m256 a = _mm256_shuffle_ps (_mm256_loadu_ps (p), _mm256_loadu_ps (p + 8), _MM_SHUFFLE (0, 0, 0, 0));
        const __m256 b = _mm256_shuffle_ps (_mm256_loadu_ps (p + 16), _mm256_loadu_ps (p + 24), _MM_SHUFFLE (0, 0, 0, 0));
        const __m256 mixed = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));   // 0 8 16 24 | 4 12 20 28
        return _mm256_permutevar8x32_ps (mixed, _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7));
    }

    static Floats everySecond (const float* p) noexcept
    {
        const __m256 mixed = _mm256_shuffle_ps (_mm256_loadu_ps (p), _mm256_loadu_ps (p + 8), _MM_SHUFFLE (2, 0, 2, 0));
        return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (mixed), _MM_SHUFFLE (3, 1, 2, 0)));
    }

    // Leaves the wide registers clean for SSE code that follows.
    static void finish() noexcept                            { _mm256_zeroupper(); }
};

 #if defined (__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#endif
