#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ParameterTable;

// The 88 parameters as the host sees them: names, kinds, ranges, defaults and labels, created in host
// order under the table's IDs, each with the processor registered as its listener.
class ParameterLayout
{
public:
    using Listener = juce::AudioProcessorValueTreeState::Listener;

    // -100 to +6 dB, moving linearly in amplitude: the range every zone gain parameter copies.
    static juce::NormalisableRange<float> makeGainRange();

    // Decibels to linear gain: -100 dB and below is silence.
    static float decibelsToGain (float decibels) noexcept;

    static void addGlobalParameters (juce::AudioProcessorValueTreeState& tree, const ParameterTable& table, Listener& listener);

    // Zones 1 to 8, ten parameters each; the gains on gainRange.
    static void addZoneParameters (juce::AudioProcessorValueTreeState& tree, const ParameterTable& table,
                                   const juce::NormalisableRange<float>& gainRange, Listener& listener);
};
