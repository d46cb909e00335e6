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

    // Runs a signal through the engine one sample at a time and returns both outputs.
    inline std::vector<std::pair<float, float>> runEngine (SpectralEngine& engine,
                                                           const std::vector<std::pair<float, float>>& input)
    {
        std::vector<std::pair<float, float>> output (input.size());

        for (size_t i = 0; i < input.size(); ++i)
            engine.processSample (input[i].first, input[i].second, output[i].first, output[i].second);

        return output;
    }

    inline std::vector<std::pair<float, float>> impulse (size_t length, size_t position, float left, float right)
    {
        std::vector<std::pair<float, float>> signal (length, { 0.0f, 0.0f });
        signal[position] = { left, right };
        return signal;
    }
}
