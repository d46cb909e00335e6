#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ParameterTable;

// The editor's services: a parameter in its own units by ID, a complete parameter change by ID, and the
// moving down of later zones' settings when a zone is deleted. A name that is no parameter ID reads as 0
// and changes nothing.
class ParameterAccess
{
public:
    explicit ParameterAccess (const ParameterTable& table);

    float getParameterValue (juce::StringRef parameterID) const;

    // Sets the parameter from a value in its own units (clamped to its range) and notifies its listeners,
    // the host and the dispatch among them, before it returns; no change gesture around it.
    void setParameterValue (juce::StringRef parameterID, float value);

    // Every later zone takes the six settings other than the corners of the zone after it; the last zone
    // keeps its own. The corners are the zone overlay's to move.
    void deleteZone (int zoneIndex);

private:
    const ParameterTable& table;

    JUCE_DECLARE_NON_COPYABLE (ParameterAccess)
};
