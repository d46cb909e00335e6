/*
 * Short helpers for tests that set a processor's parameters: one by id with a normalised 0..1
 * value, notifying the host, and one that writes a zone's four corner coordinates and its ellipse
 * flag through the processor's own setter.
 */
#pragma once

#include "TessarineAudioProcessor.h"
#include "ProcessorTestAccess.h"
#include "ParameterIds.h"

#include <vector>

namespace TestHelpers
{
    inline void setNormalised (TessarineAudioProcessor& p, const juce::String& id, float normalised)
    {
        auto* parameter = p.parameters.getParameter (id);
        // A misspelt id stops a debug build here instead of at the call below.
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (normalised);
    }

    // Zone n (1..8) as the rectangle or ellipse between two corners.
    inline void setZone (TessarineAudioProcessor& p, int n, float tlX, float tlY, float brX, float brY, bool ellipse = false)
    {
        p.setParameterValue (ParameterIds::zone (n, ParameterIds::topLeftX), tlX);
        p.setParameterValue (ParameterIds::zone (n, ParameterIds::topLeftY), tlY);
        p.setParameterValue (ParameterIds::zone (n, ParameterIds::bottomRightX), brX);
        p.setParameterValue (ParameterIds::zone (n, ParameterIds::bottomRightY), brY);
        p.setParameterValue (ParameterIds::zone (n, ParameterIds::ellipse), ellipse ? 1.0f : 0.0f);
    }
}
