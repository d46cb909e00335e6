#pragma once

#include "ZonePanel.h"

// The tests' one way into the zone overlay's records, mapping and labels.
struct ZonePanel::TestAccess
{
    static void readZones (ZonePanel& p)                                   { p.readZones(); }
    static void writeZone (ZonePanel& p, int index)                        { p.writeZone (index); }
    static void removeZone (ZonePanel& p, int index)                       { p.removeZone (index); }
    static int numZoneRecords (const ZonePanel& p)                         { return p.getNumZoneRecords(); }
    static ZoneRecord& zoneRecord (ZonePanel& p, int index)                { return p.getZoneRecord (index); }

    static float upperNoteValue (const ZonePanel& p, const ZoneRecord& z)  { return p.upperNoteValue (z); }
    static float lowerNoteValue (const ZonePanel& p, const ZoneRecord& z)  { return p.lowerNoteValue (z); }
    static juce::String labelText (const ZonePanel& p, float noteValue)    { return p.labelText (noteValue); }
    static juce::Font labelFont (const ZonePanel& p)                       { return p.getLabelFont(); }
    static float labelScale (const ZonePanel& p)                           { return p.labelScale(); }
};

using ZonePanelAccess = ZonePanel::TestAccess;
