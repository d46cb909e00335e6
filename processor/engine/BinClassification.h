#pragma once

#include "DisplayFrames.h"
#include "VectorMaths.h"
#include "ZoneMap.h"
#include "ZoneSettings.h"

#include <array>
#include <cstdint>

// Which zone governs each bin of a frame, what becomes of its magnitudes, and its display record.
namespace BinClassification
{
    using VectorMaths::InstructionSet;

    // The zones' settings as one frame reads them: each value once, at the start of the frame, laid
    // out by zone for the lanes' lookups.
    struct FrameRules
    {
        FrameRules (const ZoneSettings* zones, bool inverted, int soloZone) noexcept;

        float rotCos[ZoneMap::numZones], rotSin[ZoneMap::numZones], ageScale[ZoneMap::numZones];
        // 1 where the zone's onset length gives an age, 0 where it does not.
        float givesAge[ZoneMap::numZones];
        bool inverted;
        int soloZone;
    };

    // The bins' data a classification reads and writes.
    struct Bins
    {
        int binCount;
        std::array<const float*, 2> avgMag, binRow, lookupRow;
        const int32_t* onsetCounter;

        // Silenced or rotated in place; a channel that is all but silent takes the other's phasors.
        std::array<float*, 2> magnitude, stepPhasor, outPhasor;

        // The settings that govern each bin, or none; and the same as a zone index (numZones: none).
        const ZoneSettings** binZone;
        int32_t* binZoneIndex;
    };

    // Classifies every bin by the cell of the zone map it falls on and writes its display record.
    // A record's age is written only for a bin that reaches a zone's settings; the others keep
    // the age the frame held. Eight bins at a time where the set allows it, else four; both give
    // the same bits. binCount is a multiple of eight.
    void classify (const FrameRules& rules, const ZoneSettings* zones, const uint8_t* cells, const Bins& bins,
                   DisplayPoint* frame, InstructionSet set) noexcept;
}
