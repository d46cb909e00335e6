/*
 * Translates between a parameter's own units and its normalised value through its
 * NormalisableRange, finding parameters by ID in the ParameterTable. Every write calls setValue
 * and then notifies the listeners, so the dispatch and the host hear of each change before the
 * call returns.
 */
#include "ParameterAccess.h"
#include "ParameterTable.h"

namespace
{
    float valueInOwnUnits (const ParameterHandle& handle)
    {
        return handle.parameter->getNormalisableRange().convertFrom0to1 (handle.parameter->getValue());
    }

    void setInOwnUnits (const ParameterHandle& handle, float value)
    {
        const float normalised = handle.parameter->getNormalisableRange().convertTo0to1 (value);

        // The two steps of setValueNotifyingHost, without a change gesture around them.
        handle.parameter->setValue (normalised);
        handle.parameter->sendValueChangedMessageToListeners (normalised);
    }
}

ParameterAccess::ParameterAccess (const ParameterTable& t)
    : table (t)
{
}

float ParameterAccess::getParameterValue (juce::StringRef parameterID) const
{
    auto* handle = table.find (parameterID);
    return handle != nullptr ? valueInOwnUnits (*handle) : 0.0f;
}

void ParameterAccess::setParameterValue (juce::StringRef parameterID, float value)
{
    if (auto* handle = table.find (parameterID))
        setInOwnUnits (*handle, value);
}

// Copying upward from the deleted index reads each zone z + 1 before that zone is itself
// overwritten. For example, deleting index 2 moves index 3 into 2, and so on up to index 7 into 6.
// An index of 7 or more leaves the loop empty.
void ParameterAccess::deleteZone (int zoneIndex)
{
    const ZoneParameter moved[] = { ZoneParameter::onsetGain, ZoneParameter::sustainGain, ZoneParameter::onsetLength,
                                    ZoneParameter::pan, ZoneParameter::lock, ZoneParameter::ellipse };

    if (zoneIndex < 0)
        return;

    for (int z = zoneIndex; z < ParameterTable::numZones - 1; ++z)
        for (auto kind : moved)
            setInOwnUnits (table.zone (z, kind), valueInOwnUnits (table.zone (z + 1, kind)));
}
