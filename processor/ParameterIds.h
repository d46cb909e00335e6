#pragma once

#include <juce_core/juce_core.h>

#include "ZoneMap.h"

// The one vocabulary of processor and editor: every parameter ID is composed here.
namespace ParameterIds
{
    inline const juce::String averaging  { "parAveraging" };
    inline const juce::String intensity  { "parIntensity" };
    inline const juce::String pointSize  { "parPointSize" };
    inline const juce::String selectZone { "parSelectZone" };
    inline const juce::String numZones   { "parNumZones" };
    inline const juce::String solo       { "parSolo" };
    inline const juce::String invert     { "parInvert" };
    inline const juce::String bypass     { "parBypass" };

    inline const juce::String zonePrefix { "parZ" };

    inline const juce::String onsetGain   { "OnsetGain" };
    inline const juce::String sustainGain { "SustainGain" };
    inline const juce::String onsetLength { "OnsetLength" };
    inline const juce::String pan         { "Pan" };
    inline const juce::String lock        { "Lock" };
    inline const juce::String ellipse     { "Ellipse" };
    inline const juce::String topLeftX     { "tlX" };
    inline const juce::String topLeftY     { "tlY" };
    inline const juce::String bottomRightX { "brX" };
    inline const juce::String bottomRightY { "brY" };

    // "parZ" + zone number (one digit, 1..8) + suffix, e.g. zone (3, ellipse) is "parZ3Ellipse".
    juce::String zone (int zoneNumber, const juce::String& suffix);

    // The ten zone suffixes in host order.
    const juce::StringArray& zoneSuffixes();

    // What follows "parZ" and the zone digit in a name, e.g. "OnsetGain" for "parZ3OnsetGain" (the zone
    // controls share their help texts); empty for a name without "parZ".
    juce::String zoneSuffixOf (const juce::String& name);
}
