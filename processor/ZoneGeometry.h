#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "ZoneMap.h"

#include <atomic>

class ParameterTable;

// Brings the zone map up to date with the zones' corner and "Ellipse" parameters and "parNumZones".
// A redraw holds processorLock, which the audio thread holds for each whole block, so the engine never
// reads a half-drawn plane. Reads the parameters through the table's handles: nothing here allocates.
class ZoneGeometry
{
public:
    enum class Corner { topLeft, bottomRight };

    ZoneGeometry (const ParameterTable& table, ZoneMap& zoneMap, juce::CriticalSection& processorLock);

    // A corner's raw parameter values as (x, y).
    juce::Point<float> getZonePoint (int zoneIndex, Corner corner) const noexcept;

    // The zone's rectangle in cells.
    ZoneRect getZoneRect (int zoneIndex) const noexcept;

    // Redraws plane zoneIndex, empty when the zone is not active; any other index is ignored.
    void rebuildZone (int zoneIndex);

    // Every plane, one lock each, so an audio block can run between two zones' redraws.
    void rebuildAllZones();

    // The editor's zone overlay repaints after a geometry change. The change may come on any thread,
    // the audio thread included, so it is only marked here; the editor's timer takes the mark on the
    // message thread and sends its change message from there.
    void markChangeForEditor() noexcept;
    bool takeChangeForEditor() noexcept;

private:
    const ParameterTable& table;
    ZoneMap& zoneMap;
    juce::CriticalSection& processorLock;
    std::atomic<bool> changedForEditor { false };

    JUCE_DECLARE_NON_COPYABLE (ZoneGeometry)
};
