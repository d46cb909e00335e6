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
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (normalised);
    }
}
