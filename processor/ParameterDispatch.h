#pragma once

#include "ParameterTable.h"
#include "SpectralEngine.h"

#include <array>
#include <atomic>

class ZoneGeometry;

// Where a parameter change goes: zone geometry and "parNumZones" to the zone map, everything else that
// acts on the sound to the engine's settings, converted into the engine's units (a coefficient, linear
// gains, frames, a rotation's cosine and sine). Runs on whatever thread changed the parameter, the audio
// thread included: it finds the parameter by ID through the table and allocates nothing.
class ParameterDispatch
{
public:
    using OnsetLengths = std::array<std::atomic<float>, ZoneMap::numZones>;

    ParameterDispatch (const ParameterTable& table, SpectralEngine& engine, ZoneGeometry& geometry, OnsetLengths& onsetLengthMs);

    void parameterChanged (const juce::String& parameterID, float newValue);

    // Recomputes the cross-fade length in frames of one zone, or of all of them for -1.
    void updateOnsetLengths (int zoneIndex);

private:
    // The engine part of the dispatch.
    void applyParameterToEngine (GlobalParameter kind, float newValue);
    void applyParameterToEngine (ZoneParameterKey key, float newValue);

    const ParameterTable& table;
    SpectralEngine& engine;
    ZoneGeometry& geometry;
    OnsetLengths& onsetLengthMs;

    JUCE_DECLARE_NON_COPYABLE (ParameterDispatch)
};
