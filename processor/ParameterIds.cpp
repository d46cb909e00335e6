/*
 * Composes zone parameter IDs and splits them again, and keeps the suffix list whose order the
 * table's zone kinds index by position.
 */
#include "ParameterIds.h"

namespace ParameterIds
{
    juce::String zone (int zoneNumber, const juce::String& suffix)
    {
        jassert (zoneNumber >= 1 && zoneNumber <= ZoneMap::numZones);
        return zonePrefix + juce::String (zoneNumber) + suffix;
    }

    const juce::StringArray& zoneSuffixes()
    {
        static const juce::StringArray suffixes { onsetGain, sustainGain, onsetLength, pan, lock,
                                                  ellipse, topLeftX, topLeftY, bottomRightX, bottomRightY };
        return suffixes;
    }

    juce::String zoneSuffixOf (const juce::String& name)
    {
        const int start = name.indexOf (zonePrefix);
        // The + 1 skips the single zone digit; for example, "parZ3OnsetGain" gives the substring
        // from index 5, "OnsetGain".
        return start < 0 ? juce::String() : name.substring (start + zonePrefix.length() + 1);
    }
}
