/*
 * Compiles the lane-generic classification twice, once into the sse2 namespace and once into the
 * avx2 namespace inside the AVX2 region, and picks one by instruction set. FrameRules copies each
 * zone's atomics once per frame.
 */
#include "BinClassification.h"
#include "BinLanes.h"

#include <algorithm>

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    namespace sse2
    {
       #include "BinClassificationLanes.h"
    }
}

#if TESSARINE_AVX2_LANES
 TESSARINE_BEGIN_AVX2_REGION

namespace
{
    namespace avx2
    {
       #include "BinClassificationLanes.h"
    }
}

 TESSARINE_END_AVX2_REGION
#endif

BinClassification::FrameRules::FrameRules (const ZoneSettings* zones, bool invertedZones, int solo) noexcept
    : inverted (invertedZones), soloZone (solo)
{
    for (int z = 0; z < ZoneMap::numZones; ++z)
    {
        const auto& settings = zones[z];
        const float length = settings.onsetLengthFrames.load (relaxed);
        rotCos[z] = settings.rotCos.load (relaxed);
        rotSin[z] = settings.rotSin.load (relaxed);
        givesAge[z] = length > 0.0f ? 1.0f : 0.0f;
        // Example: a length of 6 frames gives a scale of 0.5, so a counter of 4 gives age 2. A
        // length of zero or less gives no age and a scale of 0.
        ageScale[z] = length > 0.0f ? 3.0f / length : 0.0f;
    }
}

void BinClassification::classify (const FrameRules& rules, const ZoneSettings* zones, const uint8_t* cells,
                                  const Bins& bins, DisplayPoint* frame, InstructionSet set) noexcept
{
   #if TESSARINE_AVX2_LANES
    if (set == InstructionSet::avx2)
    {
        avx2::classifyBins<Avx2BinLanes> (rules, zones, cells, bins, frame);
        return;
    }
   #endif

    (void) set;
    // This path runs when the set is not avx2 or the AVX2 lanes are not compiled in. The void cast
    // keeps set used in that build.
    sse2::classifyBins<Sse2BinLanes> (rules, zones, cells, bins, frame);
}
