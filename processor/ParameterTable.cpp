/*
 * Holds one handle per parameter in host order, plus an array of indexes sorted by ID. Lookups by
 * kind are direct indexing, and lookups by ID are a binary search. The constructor fills the IDs
 * and sorts them. bind must follow once the tree holds every parameter, before any handle's
 * parameter or raw value is used.
 */
#include "ParameterTable.h"
#include "ParameterIds.h"

#include <algorithm>

namespace
{
    int compareIds (juce::StringRef a, juce::StringRef b) noexcept
    {
        // A plain character comparison of the IDs, giving the same ordering for the sort and for
        // the search.
        return a.text.compare (b.text);
    }
}

ParameterTable::ParameterTable()
{
    namespace Ids = ParameterIds;

    const juce::String* globalIds[] = { &Ids::averaging, &Ids::intensity, &Ids::pointSize, &Ids::selectZone,
                                        &Ids::numZones, &Ids::solo, &Ids::invert, &Ids::bypass };
    static_assert (std::size (globalIds) == numGlobals);

    for (int g = 0; g < numGlobals; ++g)
        handles[(size_t) g].id = *globalIds[g];

    const auto& suffixes = Ids::zoneSuffixes();
    jassert (suffixes.size() == numZoneKinds);

    for (int z = 0; z < numZones; ++z)
        for (int k = 0; k < numZoneKinds; ++k)
            handles[(size_t) (numGlobals + z * numZoneKinds + k)].id = Ids::zone (z + 1, suffixes[k]);

    for (int i = 0; i < numParameters; ++i)
        byId[(size_t) i] = i;

    // Sorting indexes rather than handles keeps the handles in host order, which global, zone and
    // findZone rely on.
    std::sort (byId.begin(), byId.end(), [this] (int a, int b)
    {
        return compareIds (handles[(size_t) a].id, handles[(size_t) b].id) < 0;
    });
}

void ParameterTable::bind (const juce::AudioProcessorValueTreeState& tree)
{
    for (auto& handle : handles)
    {
        handle.parameter = tree.getParameter (handle.id);
        handle.rawValue = tree.getRawParameterValue (handle.id);
        // This is checked only in debug builds; an ID the tree lacks leaves null pointers in that
        // handle.
        jassert (handle.parameter != nullptr && handle.rawValue != nullptr);
    }
}

const ParameterHandle& ParameterTable::global (GlobalParameter kind) const noexcept
{
    return handles[(size_t) kind];
}

const ParameterHandle& ParameterTable::zone (int zoneIndex, ZoneParameter kind) const noexcept
{
    jassert (juce::isPositiveAndBelow (zoneIndex, numZones));
    return handles[(size_t) (numGlobals + zoneIndex * numZoneKinds + (int) kind)];
}

int ParameterTable::indexOf (juce::StringRef parameterID) const noexcept
{
    const auto it = std::lower_bound (byId.begin(), byId.end(), parameterID, [this] (int index, juce::StringRef id)
    {
        return compareIds (handles[(size_t) index].id, id) < 0;
    });

    // lower_bound gives the first ID not below the one sought. It is a match only if the two are
    // equal; otherwise the result is -1.
    if (it == byId.end() || compareIds (handles[(size_t) *it].id, parameterID) != 0)
        return -1;

    return *it;
}

const ParameterHandle* ParameterTable::find (juce::StringRef parameterID) const noexcept
{
    const int index = indexOf (parameterID);
    return index < 0 ? nullptr : &handles[(size_t) index];
}

std::optional<GlobalParameter> ParameterTable::findGlobal (juce::StringRef parameterID) const noexcept
{
    const int index = indexOf (parameterID);

    // Indexes 0..7 are the globals; -1 and every zone index fall outside that range.
    if (! juce::isPositiveAndBelow (index, numGlobals))
        return std::nullopt;

    return (GlobalParameter) index;
}

std::optional<ZoneParameterKey> ParameterTable::findZone (juce::StringRef parameterID) const noexcept
{
    const int index = indexOf (parameterID) - numGlobals;

    if (index < 0)
        return std::nullopt;

    // For example, index 33 becomes 25, which is zone index 2 and kind 5, Ellipse. An unknown ID
    // gives -1 - 8 and returns none.
    return ZoneParameterKey { index / numZoneKinds, (ZoneParameter) (index % numZoneKinds) };
}

bool ParameterTable::isGeometry (ZoneParameter kind) noexcept
{
    // The switch has no default case; every kind is named in exactly one of the two groups.
    switch (kind)
    {
        case ZoneParameter::ellipse:
        case ZoneParameter::topLeftX:
        case ZoneParameter::topLeftY:
        case ZoneParameter::bottomRightX:
        case ZoneParameter::bottomRightY:
            return true;

        case ZoneParameter::onsetGain:
        case ZoneParameter::sustainGain:
        case ZoneParameter::onsetLength:
        case ZoneParameter::pan:
        case ZoneParameter::lock:
            break;
    }

    return false;
}
