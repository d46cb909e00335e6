#include "BinClassification.h"
#include "VectorMaths.h"

#include <cmath>
#include <limits>

using namespace VectorMaths;

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr int numZones = ZoneMap::numZones;

    // A transient age as the display reads it. Counters that run for days, or a zone length that
    // is vanishingly small, give products beyond the 32-bit range: they saturate rather than wrap.
    inline int32_t truncateAge (float product) noexcept
    {
        if (product != product)
            return 0;

        if (product <= -2147483648.0f)
            return std::numeric_limits<int32_t>::min();

        if (product >= 2147483648.0f)
            return std::numeric_limits<int32_t>::max();

        return (int32_t) product;
    }

    // The highest-numbered zone whose bit is set in a cell; 0 for cells 0 and 1.
    inline int highestZone (unsigned cell) noexcept
    {
        int zone = 0;

        for (unsigned rest = cell >> 1; rest != 0; rest >>= 1)
            ++zone;

        return zone;
    }

    // Turns bin j's pair of magnitudes by the angle whose cosine and sine are c and s.
    void rotateBin (const BinClassification::Bins& bins, int j, float c, float s) noexcept
    {
        auto& magnitude = bins.magnitude;
        const float M0 = magnitude[0][j];
        const float M1 = magnitude[1][j];

        // A channel that is all but silent takes the other's phase, so the rotation can move sound
        // into it with a phase that belongs to the sound.
        const auto copyPhase = [&bins, j] (size_t from, size_t to)
        {
            for (const int e : { j, bins.binCount + j })
            {
                bins.outPhasor[to][e] = bins.outPhasor[from][e];
                bins.stepPhasor[to][e] = bins.stepPhasor[from][e];
            }
        };

        if (std::abs (M0) < 1.0e-5f && std::abs (M1) > 1.5f)
        {
            copyPhase (1, 0);
            magnitude[0][j] = std::abs (M1 * s);
            magnitude[1][j] = std::abs (M1 * c);
        }
        else if (std::abs (M1) < 1.0e-5f && std::abs (M0) > 1.5f)
        {
            copyPhase (0, 1);
            magnitude[0][j] = std::abs (M0 * c);
            magnitude[1][j] = std::abs (M0 * s);
        }
        else
        {
            magnitude[0][j] = std::abs (M0 * c - M1 * s);
            magnitude[1][j] = std::abs (M1 * c + M0 * s);
        }
    }
}

BinClassification::FrameRules::FrameRules (const ZoneSettings* zones, bool inverted, int soloZone) noexcept
{
    for (int z = 0; z < numZones; ++z)
    {
        const auto& settings = zones[z];
        const float length = settings.onsetLengthFrames.load (relaxed);
        rotCos[z] = settings.rotCos.load (relaxed);
        rotSin[z] = settings.rotSin.load (relaxed);
        hasAge[z] = length > 0.0f;
        ageScale[z] = hasAge[z] ? 3.0f / length : 0.0f;
    }

    for (unsigned cell = 0; cell < decisions.size(); ++cell)
    {
        const auto zone = (int8_t) highestZone (cell);
        const bool soloMatches = soloZone < 0 || zone == soloZone;
        auto& d = decisions[cell];

        if (! inverted)
        {
            if (cell == 0)
                d = { -1, -1, Action::silence };
            else if (soloMatches)
                d = { zone, zone, Action::rotate };
            else
                d = { -1, zone, Action::silence };
        }
        else
        {
            if (cell == 0)
                d = { 0, 0, Action::keep };
            else if (soloMatches)
                d = { -1, -1, Action::silence };
            else
                d = { zone, zone, Action::keep };
        }
    }
}

void BinClassification::classify (const FrameRules& rules, const ZoneSettings* zones, const uint8_t* cells,
                                  const Bins& bins, DisplayPoint* frame) noexcept
{
    float* m0 = bins.magnitude[0];
    float* m1 = bins.magnitude[1];
    const int32_t* counters = bins.onsetCounter;

    alignas (16) float pans[4], rows[4], amplitudes[4];
    alignas (16) int32_t cellIndex[4], insideMap[4];

    const __m128 one = splat (1.0f);
    const __m128 tiny = splat (1.0e-20f);

    for (int j = 0; j < bins.binCount; j += 4)
    {
        const __m128 a0 = _mm_add_ps (load (bins.avgMag[0] + j), tiny);
        const __m128 a1 = _mm_add_ps (load (bins.avgMag[1] + j), tiny);
        const __m128 pan = select (_mm_cmpgt_ps (a0, a1),
                                   _mm_sub_ps (_mm_div_ps (a1, a0), one),
                                   _mm_sub_ps (_mm_sub_ps (splat (2.0f), _mm_div_ps (a0, a1)), one));
        const __m128 row = _mm_mul_ps (_mm_add_ps (load (bins.binRow[1] + j), load (bins.binRow[0] + j)), splat (0.5f));
        const __m128 lookup = _mm_mul_ps (_mm_add_ps (load (bins.lookupRow[1] + j), load (bins.lookupRow[0] + j)), splat (0.5f));
        const __m128 column = _mm_add_ps (_mm_mul_ps (pan, splat (256.0f)), splat (255.0f));

        store (pans, pan);
        store (rows, row);
        store (amplitudes, _mm_add_ps (a1, a0));

        // No zone covers row 511 or column 511, and none can reach beyond the map: the top row 510
        // holds everything from its frequency up (rows 511 and 512), column 0 hard-left sound
        // (column -1) and column 510 hard-right sound (column 511), so zones that reach an edge
        // keep what lies beyond it. A column that is no number lies in no zone.
        const __m128 inside = _mm_cmpord_ps (column, column);
        const __m128i c = _mm_cvttps_epi32 (_mm_max_ps (_mm_min_ps (column, splat (510.0f)), _mm_setzero_ps()));
        const __m128i r = _mm_cvttps_epi32 (_mm_max_ps (_mm_min_ps (lookup, splat (510.0f)), _mm_setzero_ps()));
        const __m128i index = _mm_and_si128 (_mm_or_si128 (_mm_slli_epi32 (r, 9), c), _mm_castps_si128 (inside));
        storeInts (cellIndex, index);
        storeInts (insideMap, _mm_castps_si128 (inside));

        for (int k = 0; k < 4; ++k)
        {
            const int bin = j + k;
            auto& point = frame[bin];
            point.pan = pans[k];
            point.row = rows[k];
            point.amplitude = amplitudes[k];

            const auto cell = (unsigned) (cells[cellIndex[k]] & (uint8_t) insideMap[k]);
            const auto& decision = rules.decisions[cell];

            if (decision.ageZone >= 0 && rules.hasAge[decision.ageZone])
                point.age = truncateAge ((float) counters[bin] * rules.ageScale[decision.ageZone]);

            bins.binZone[bin] = decision.settingsZone >= 0 ? &zones[decision.settingsZone] : nullptr;
            bins.binZoneIndex[bin] = decision.settingsZone >= 0 ? decision.settingsZone : numZones;

            if (decision.action == Action::silence)
            {
                m0[bin] = 0.0f;
                m1[bin] = 0.0f;
            }
            else if (decision.action == Action::rotate)
            {
                rotateBin (bins, bin, rules.rotCos[decision.settingsZone], rules.rotSin[decision.settingsZone]);
            }
        }
    }
}
