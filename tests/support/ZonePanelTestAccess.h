/*
 * Lets the tests reach the zone overlay's private records: reading them from the parameters,
 * writing or removing one by index, and getting one by reference so a test can change it in place.
 * The label queries pass the panel's current handle size, or its painter, on to ZonePainter's test
 * access, so a panel and its painter give matching answers.
 */
#pragma once

#include "ZonePainterTestAccess.h"
#include "ZonePanel.h"

// The tests' one way into the zone overlay's records and mapping, and into what its painter makes of them.
struct ZonePanel::TestAccess
{
    static void readZones (ZonePanel& p)                                   { p.readZones(); }
    static void writeZone (ZonePanel& p, int index)                        { p.writeZone (index); }
    static void removeZone (ZonePanel& p, int index)                       { p.removeZone (index); }
    static int numZoneRecords (const ZonePanel& p)                         { return p.getNumZoneRecords(); }
    static ZoneRecord& zoneRecord (ZonePanel& p, int index)                { return p.getZoneRecord (index); }

    // The handle size is loaded once per call, so each result uses a single consistent value.
    static float upperNoteValue (const ZonePanel& p, const ZoneRecord& z)  { return ZonePainterAccess::upperNoteValue (z, p.handleSize.load()); }
    static float lowerNoteValue (const ZonePanel& p, const ZoneRecord& z)  { return ZonePainterAccess::lowerNoteValue (z, p.handleSize.load()); }
    static juce::String labelText (const ZonePanel& p, float noteValue)    { return ZonePainterAccess::labelText (p.painter, noteValue); }
    static juce::Font labelFont (const ZonePanel& p)                       { return ZonePainterAccess::labelFont (p.painter); }
    static float labelScale (const ZonePanel& p)                           { return ZonePainterAccess::labelScale (p.painter); }
};

using ZonePanelAccess = ZonePanel::TestAccess;
