#pragma once

#include "DisplayFrames.h"
#include "ZoneMap.h"
#include "ZoneSettings.h"

#include <array>
#include <cstdint>

// Which zone governs each bin of a frame, what becomes of its magnitudes, and its display record.
namespace BinClassification
{
    // What happens to a bin's magnitudes: silenced, turned by its zone's rotation, or left alone.
    enum class Action : int8_t { silence, rotate, keep };

    // What a zone-map cell means in this frame: the zone whose settings the bin gets (-1 none), the
    // zone that gives it its transient age (-1 none), and the action on its magnitudes.
    struct Decision
    {
        int8_t settingsZone;
        int8_t ageZone;
        Action action;
    };

    // The zones' settings as one frame reads them: each value once, at the start of the frame.
    struct FrameRules
    {
        FrameRules (const ZoneSettings* zones, bool inverted, int soloZone) noexcept;

        // Indexed by the cell's byte: bit z set where zone z covers the cell.
        std::array<Decision, 256> decisions;

        float rotCos[ZoneMap::numZones], rotSin[ZoneMap::numZones], ageScale[ZoneMap::numZones];
        bool hasAge[ZoneMap::numZones];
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
    // the age the frame held.
    void classify (const FrameRules& rules, const ZoneSettings* zones, const uint8_t* cells, const Bins& bins,
                   DisplayPoint* frame) noexcept;
}
