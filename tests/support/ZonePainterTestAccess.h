/*
 * Lets the tests reach ZonePainter's private label work: the upper and lower note values of a zone
 * record at a given handle size, and the label text, font and scale. Each function forwards to one
 * member, and ZonePanel's test access goes through these to reach its painter.
 */
#pragma once

#include "ZonePainter.h"

// The tests' one way into the zone painter's labels.
struct ZonePainter::TestAccess
{
    static float upperNoteValue (const ZoneRecord& z, float handleSize)    { return ZonePainter::upperNoteValue (z, handleSize); }
    static float lowerNoteValue (const ZoneRecord& z, float handleSize)    { return ZonePainter::lowerNoteValue (z, handleSize); }
    static juce::String labelText (const ZonePainter& p, float noteValue)  { return p.labelText (noteValue); }
    static juce::Font labelFont (const ZonePainter& p)                     { return p.getLabelFont(); }
    static float labelScale (const ZonePainter& p)                         { return p.labelScale(); }
};

using ZonePainterAccess = ZonePainter::TestAccess;
