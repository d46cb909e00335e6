#pragma once

// The lane types of the per-bin loops of the classification and the resynthesis: VectorMaths'
// four- and eight-lane types, with what these loops need beyond them. Each loop is written once
// over these types (BinClassificationLanes.h, ResynthesisLanes.h) and instantiated once per type;
// both widths give the same results, bit for bit, as VectorMaths explains.
//
// Masks are all ones or all zeros per lane, held in either vector type. A zone table holds one
// value per zone (eight) as a lookup reads it.

#include "DisplayFrames.h"
#include "VectorMaths.h"
#include "ZoneMap.h"
#include "ZoneSettings.h"

#include <algorithm>
#include <array>
#include <cstdint>

struct Sse2BinLanes  : public VectorMaths::Sse2Lanes
{
    static Float abs (Float a) noexcept                      { return _mm_andnot_ps (signBits(), a); }
    static Float less (Float a, Float b) noexcept            { return _mm_cmplt_ps (a, b); }
    static Float ordered (Float a, Float b) noexcept         { return _mm_cmpord_ps (a, b); }
    static bool any (Float mask) noexcept                    { return _mm_movemask_ps (mask) != 0; }
    template <int bits> static Int shiftLeft (Int a) noexcept      { return _mm_slli_epi32 (a, bits); }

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
    static void lookup (const ZoneColumns<columns, withNone>& table, Int zone, Float (&result)[columns]) noexcept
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
    static Int gatherCells (const uint8_t* cells, Int index) noexcept
    {
        alignas (16) int32_t i[width];
        storeInts (i, index);
        return _mm_setr_epi32 (cells[i[0]], cells[i[1]], cells[i[2]], cells[i[3]]);
    }

    // The ages the records hold now.
    static Int loadAges (const DisplayPoint* records) noexcept
    {
        return _mm_setr_epi32 (records[0].age, records[1].age, records[2].age, records[3].age);
    }

    // width records from their four fields, one vector each.
    static void storeRecords (DisplayPoint* records, Float pan, Float row, Float amplitude, Int age) noexcept
    {
        __m128 r0 = pan, r1 = row, r2 = amplitude, r3 = _mm_castsi128_ps (age);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_storeu_ps (&records[0].pan, r0);
        _mm_storeu_ps (&records[1].pan, r1);
        _mm_storeu_ps (&records[2].pan, r2);
        _mm_storeu_ps (&records[3].pan, r3);
    }

    // &zones[zone] where the mask is set, nullptr elsewhere.
    static void storeZonePointers (const ZoneSettings** to, Int zone, Int mask, const ZoneSettings* zones) noexcept
    {
        alignas (16) int32_t z[width], m[width];
        storeInts (z, zone);
        storeInts (m, mask);

        for (int k = 0; k < width; ++k)
            to[k] = reinterpret_cast<const ZoneSettings*> (reinterpret_cast<uintptr_t> (zones + z[k]) & (uintptr_t) (intptr_t) m[k]);
    }

    // Elements 0, factor, 2 factor, ... of p, for the factors 4 and 2.
    static Float everyFourth (const float* p) noexcept
    {
        const __m128 lanes01 = _mm_unpacklo_ps (_mm_loadu_ps (p), _mm_loadu_ps (p + 4));
        const __m128 lanes23 = _mm_unpacklo_ps (_mm_loadu_ps (p + 8), _mm_loadu_ps (p + 12));
        return _mm_movelh_ps (lanes01, lanes23);
    }

    static Float everySecond (const float* p) noexcept
    {
        return _mm_shuffle_ps (_mm_loadu_ps (p), _mm_loadu_ps (p + 4), _MM_SHUFFLE (2, 0, 2, 0));
    }

    static void finish() noexcept {}
};

// The same eight lanes wide, in a region compiled for AVX2 alone (VectorMaths.h).
#if TESSARINE_AVX2_LANES
 TESSARINE_BEGIN_AVX2_REGION

struct Avx2BinLanes  : public VectorMaths::Avx2Lanes
{
    static Float abs (Float a) noexcept                      { return _mm256_andnot_ps (signBits(), a); }
    static Float less (Float a, Float b) noexcept            { return _mm256_cmp_ps (a, b, _CMP_LT_OS); }
    static Float ordered (Float a, Float b) noexcept         { return _mm256_cmp_ps (a, b, _CMP_ORD_Q); }
    static bool any (Float mask) noexcept                    { return _mm256_movemask_ps (mask) != 0; }
    template <int bits> static Int shiftLeft (Int a) noexcept      { return _mm256_slli_epi32 (a, bits); }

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
    static void lookup (const ZoneColumns<columns, withNone>& table, Int zone, Float (&result)[columns]) noexcept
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
    static Int gatherCells (const uint8_t* cells, Int index) noexcept
    {
        return _mm256_and_si256 (_mm256_i32gather_epi32 (reinterpret_cast<const int*> (cells), index, 1),
                                 _mm256_set1_epi32 (0xff));
    }

    static Int loadAges (const DisplayPoint* records) noexcept
    {
        const __m256i stride = _mm256_setr_epi32 (0, 4, 8, 12, 16, 20, 24, 28);
        return _mm256_i32gather_epi32 (reinterpret_cast<const int*> (&records[0].age), stride, 4);
    }

    static void storeRecords (DisplayPoint* records, Float pan, Float row, Float amplitude, Int age) noexcept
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

    static void storeZonePointers (const ZoneSettings** to, Int zone, Int mask, const ZoneSettings* zones) noexcept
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

    static Float everyFourth (const float* p) noexcept
    {
        // Element 0 of each group of four, from both halves of each pair of loads, then the lanes in order.
        const __m256 a = _mm256_shuffle_ps (_mm256_loadu_ps (p), _mm256_loadu_ps (p + 8), _MM_SHUFFLE (0, 0, 0, 0));
        const __m256 b = _mm256_shuffle_ps (_mm256_loadu_ps (p + 16), _mm256_loadu_ps (p + 24), _MM_SHUFFLE (0, 0, 0, 0));
        const __m256 mixed = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));   // 0 8 16 24 | 4 12 20 28
        return _mm256_permutevar8x32_ps (mixed, _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7));
    }

    static Float everySecond (const float* p) noexcept
    {
        const __m256 mixed = _mm256_shuffle_ps (_mm256_loadu_ps (p), _mm256_loadu_ps (p + 8), _MM_SHUFFLE (2, 0, 2, 0));
        return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (mixed), _MM_SHUFFLE (3, 1, 2, 0)));
    }

    // Leaves the wide registers clean for SSE code that follows.
    static void finish() noexcept                            { _mm256_zeroupper(); }
};

 TESSARINE_END_AVX2_REGION
#endif
