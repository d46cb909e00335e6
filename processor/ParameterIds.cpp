#include "ParameterIds.h"

namespace ParameterIds
{
    juce::String zonePrefixFor (int zoneNumber)
    {
        jassert (zoneNumber >= 1 && zoneNumber <= numZoneSlots);
        return zonePrefix + juce::String (zoneNumber);
    }

    juce::String zone (int zoneNumber, const juce::String& suffix)
    {
        return zonePrefixFor (zoneNumber) + suffix;
    }

    const juce::StringArray& zoneSuffixes()
    {
        static const juce::StringArray suffixes { onsetGain, sustainGain, onsetLength, pan, lock,
                                                  ellipse, topLeftX, topLeftY, bottomRightX, bottomRightY };
        return suffixes;
    }
}
