#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A float parameter that hands back exactly the normalised value it was last given.
//
// juce::AudioParameterFloat keeps only the value in its own units and recomputes the normalised value from it,
// so a value that a host sets, or that a saved state restores, can read back one float step off (the gains'
// decibel conversion). A host then sees a value it never set, and a saved state no longer restores bit for bit
// nor saves the same bytes again. This class keeps the normalised value beside the value in its own units; the
// parameter tree and its listeners still see the value in the parameter's own units.
//
// A range with steps snaps every value to a step, and there the normalised value of that step is reported, as
// the framework does: the value in the parameter's own units and the normalised value then always agree, and
// the step's normalised value leads back to the same step, so saving and restoring are stable there too.
class NormalisedFloatParameter  : public juce::AudioParameterFloat
{
public:
    NormalisedFloatParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                              juce::NormalisableRange<float> normalisableRange, float defaultValue,
                              const juce::AudioParameterFloatAttributes& attributes = {});

    float getValue() const override;

    // Clamps to 0..1; a NaN changes nothing.
    void setValue (float newValue) override;

private:
    const bool hasSteps;
    std::atomic<float> normalisedValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NormalisedFloatParameter)
};
