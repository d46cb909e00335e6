/*
 * Keeps each zone's plane in the zone map in step with the parameter table. A zone's rectangle
 * comes from its two corner parameters. rebuildZone clears the plane and draws it again, as a
 * rectangle or an ellipse, only for an active zone. The editor's repaint mark is a separate atomic
 * that markChangeForEditor sets and takeChangeForEditor clears.
 */
#include "ZoneGeometry.h"
#include "ParameterTable.h"

#include <cmath>

ZoneGeometry::ZoneGeometry (const ParameterTable& t, ZoneMap& map, juce::CriticalSection& lock)
    : table (t), zoneMap (map), processorLock (lock)
{
}

juce::Point<float> ZoneGeometry::getZonePoint (int zoneIndex, Corner corner) const noexcept
{
    // Any corner other than topLeft reads the bottom-right parameters.
    const bool topLeft = corner == Corner::topLeft;
    return { table.zone (zoneIndex, topLeft ? ZoneParameter::topLeftX : ZoneParameter::bottomRightX).raw(),
             table.zone (zoneIndex, topLeft ? ZoneParameter::topLeftY : ZoneParameter::bottomRightY).raw() };
}

ZoneRect ZoneGeometry::getZoneRect (int zoneIndex) const noexcept
{
    // An index outside the zones gives a default ZoneRect.
    if (! juce::isPositiveAndBelow (zoneIndex, ZoneMap::numZones))
        return {};

    const auto tl = getZonePoint (zoneIndex, Corner::topLeft);
    const auto br = getZonePoint (zoneIndex, Corner::bottomRight);
    return ZoneMap::getZoneRect (tl.x, tl.y, br.x, br.y);
}

void ZoneGeometry::rebuildZone (int zoneIndex)
{
    if (! juce::isPositiveAndBelow (zoneIndex, ZoneMap::numZones))
        return;

    const juce::ScopedLock sl (processorLock);

    const auto rect = getZoneRect (zoneIndex);
    // The plane is cleared first, so an inactive zone is left empty.
    zoneMap.clearZonePlane (zoneIndex);

    // Active means below the truncated zone count: 3.7 gives 3, so zones 0 to 2 are drawn.
    if ((float) zoneIndex < std::trunc (table.global (GlobalParameter::numZones).raw()))
    {
        // An Ellipse value above 0.5 counts as on.
        const bool ellipse = table.zone (zoneIndex, ZoneParameter::ellipse).raw() > 0.5f;
        zoneMap.drawZoneIntoMap (rect, zoneIndex, ellipse);
    }
}

void ZoneGeometry::rebuildAllZones()
{
    for (int z = 0; z < ZoneMap::numZones; ++z)
        rebuildZone (z);
}

void ZoneGeometry::markChangeForEditor() noexcept
{
    changedForEditor.store (true, std::memory_order_release);
}

bool ZoneGeometry::takeChangeForEditor() noexcept
{
    // The exchange reads and clears the mark in one step, so a mark set in between is not lost.
    return changedForEditor.exchange (false, std::memory_order_acq_rel);
}
