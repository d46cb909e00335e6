#include "NormalisedFloatParameter.h"

#include <cmath>

// The base class's setValue and value field are private; the copy below mirrors JUCE 7's own. A new
// major version must be checked against it before this builds.
static_assert (JUCE_MAJOR_VERSION == 7, "check NormalisedFloatParameter::setValue against the framework's");

namespace
{
    // juce::AudioParameterFloat writes its value in its own units only in its private setValue, which an
    // override cannot call. Naming a private member is allowed in an explicit template instantiation, which
    // is how this reaches that one field; nothing else of the base class is touched.
    struct PlainValueTag
    {
        using Member = std::atomic<float> juce::AudioParameterFloat::*;
        friend Member plainValueMember (PlainValueTag);
    };

    template <typename Tag, typename Tag::Member member>
    struct MemberAccess
    {
        friend typename Tag::Member plainValueMember (Tag)    { return member; }
    };

    template struct MemberAccess<PlainValueTag, &juce::AudioParameterFloat::value>;
}

NormalisedFloatParameter::NormalisedFloatParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                                    juce::NormalisableRange<float> normalisableRange, float defaultValue,
                                                    const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (parameterID, parameterName, normalisableRange, defaultValue, attributes),
      hasSteps (range.interval > 0.0f),
      normalisedValue (convertTo0to1 (defaultValue))
{
}

float NormalisedFloatParameter::getValue() const
{
    if (hasSteps)
        return convertTo0to1 (get());

    return normalisedValue.load (std::memory_order_relaxed);
}

void NormalisedFloatParameter::setValue (float newValue)
{
    if (std::isnan (newValue))
        return;

    const float normalised = juce::jlimit (0.0f, 1.0f, newValue);
    normalisedValue.store (normalised, std::memory_order_relaxed);

    // What juce::AudioParameterFloat::setValue does.
    this->*plainValueMember (PlainValueTag {}) = convertFrom0to1 (normalised);
    valueChanged (get());
}
