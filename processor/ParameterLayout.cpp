/*
 * Creates every parameter object with its range and default, hands it to the tree and registers
 * the listener on its ID. The globals and the zones are added by separate calls, and the order of
 * the add calls is the host order. The zone gains share one range, built by makeGainRange, whose
 * two lambdas map normalised values linearly onto amplitude rather than onto decibels.
 */
#include "ParameterLayout.h"
#include "ParameterTable.h"
#include "NormalisedFloatParameter.h"

#include <cmath>

namespace
{
    constexpr float minimumDecibels = -100.0f;
    constexpr float maximumDecibels = 6.0f;

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                          juce::NormalisableRange<float> range, float defaultValue,
                                                          const juce::String& label = {})
    {
        // Every parameter carries version 1 in its ParameterID.
        return std::make_unique<NormalisedFloatParameter> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                           juce::AudioParameterFloatAttributes().withLabel (label));
    }

    std::unique_ptr<juce::AudioParameterInt> makeInt (const juce::String& id, const juce::String& name,
                                                      int minimum, int maximum, int defaultValue)
    {
        return std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name, minimum, maximum, defaultValue);
    }

    std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& id, const juce::String& name, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
    }

    void add (juce::AudioProcessorValueTreeState& tree, ParameterLayout::Listener& listener,
              std::unique_ptr<juce::RangedAudioParameter> parameter)
    {
        // The ID is copied before the move, because the pointer is empty afterwards.
        const auto id = parameter->paramID;
        tree.createAndAddParameter (std::move (parameter));
        tree.addParameterListener (id, &listener);
    }
}

juce::NormalisableRange<float> ParameterLayout::makeGainRange()
{
    // Normalised values move linearly in amplitude, so a host or a dial sweeps gain, not decibels.
    auto fromNormalised = [] (float start, float end, float normalised)
    {
        // For example, normalised 0.5 gives 0.5 times the +6 dB gain of about 2.0, which is near
        // 1.0, so about 0 dB. Normalised 0 gives y = 0 and returns the floor of -100 dB.
        const float y = decibelsToGain (end) * normalised;
        return y > 0.0f ? juce::jmax (20.0f * std::log10 (y), start) : start;
    };

    auto toNormalised = [] (float start, float end, float decibels)
    {
        // The inverse mapping: 0 dB gives a gain of 1 over about 2.0, a normalised value near 0.5.
        // Anything at or below -100 dB maps to 0.
        const float gain = decibels > start ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
        return gain / decibelsToGain (end);
    };

    return { minimumDecibels, maximumDecibels, fromNormalised, toNormalised };
}

float ParameterLayout::decibelsToGain (float decibels) noexcept
{
    // For example, -6 dB gives 10^-0.3, about 0.5. Exactly -100 dB, or anything lower, gives 0
    // rather than 10^-5.
    return decibels > minimumDecibels ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

void ParameterLayout::addGlobalParameters (juce::AudioProcessorValueTreeState& tree, const ParameterTable& table, Listener& listener)
{
    auto id = [&table] (GlobalParameter kind) { return table.global (kind).id; };

    // The ranges read as start, end, interval and skew; averaging runs from 0 to 99 in steps of
    // 0.1 with a skew of 4 and a default of 80.
    add (tree, listener, makeFloat (id (GlobalParameter::averaging), "Frame averaging", { 0.0f, 99.0f, 0.1f, 4.0f }, 80.0f));
    add (tree, listener, makeFloat (id (GlobalParameter::intensity), "Spectrum brightness", { 0.0f, 2.0f, 0.02f, 0.5f }, 0.5f));
    add (tree, listener, makeFloat (id (GlobalParameter::pointSize), "Point size", { 40.0f, 200.0f, 1.0f, 1.0f }, 100.0f));
    // Zone select covers indexes 0..7, while the zone count runs from 0 to 8 and starts at one
    // zone.
    add (tree, listener, makeInt (id (GlobalParameter::selectZone), "Zone select", 0, ParameterTable::numZones - 1, 0));
    add (tree, listener, makeInt (id (GlobalParameter::numZones), "Number of Zones", 0, ParameterTable::numZones, 1));
    add (tree, listener, makeBool (id (GlobalParameter::solo), "Solo selected Zone", false));
    add (tree, listener, makeBool (id (GlobalParameter::invert), "Invert all Zones", false));
    add (tree, listener, makeBool (id (GlobalParameter::bypass), "Bypass whole effect", false));
}

void ParameterLayout::addZoneParameters (juce::AudioProcessorValueTreeState& tree, const ParameterTable& table,
                                         const juce::NormalisableRange<float>& gainRange, Listener& listener)
{
    // A plain 0..1 range with no step and no skew, used for the lock dial and the corner
    // coordinates.
    const juce::NormalisableRange<float> unit { 0.0f, 1.0f, 0.0f, 1.0f };

    for (int z = 0; z < ParameterTable::numZones; ++z)
    {
        const auto namePrefix = "Zone " + juce::String (z + 1);
        // Only zone 1 starts with a visible rectangle, from (0.35, 0.05) to (0.65, 0.7); every
        // later zone's corners start at 0.
        const bool isFirst = (z == 0);
        auto id = [&table, z] (ZoneParameter kind) { return table.zone (z, kind).id; };

        // Both gains default to 0 dB, which on the gain range lies near the middle of the
        // normalised travel.
        add (tree, listener, makeFloat (id (ZoneParameter::onsetGain), namePrefix + " Onset gain", gainRange, 0.0f, "dB"));
        add (tree, listener, makeFloat (id (ZoneParameter::sustainGain), namePrefix + " Sustain gain", gainRange, 0.0f, "dB"));
        add (tree, listener, makeFloat (id (ZoneParameter::onsetLength), namePrefix + " Transient onset length", { 1.0f, 400.0f, 1.0f, 1.0f }, 200.0f, "ms"));
        add (tree, listener, makeFloat (id (ZoneParameter::pan), namePrefix + " Pan", { 0.0f, 359.0f, 1.0f, 1.0f }, 0.0f, " deg"));
        add (tree, listener, makeFloat (id (ZoneParameter::lock), namePrefix + " Lock onset & sustain", unit, 0.0f));
        add (tree, listener, makeBool (id (ZoneParameter::ellipse), namePrefix + " Ellipse", true));
        add (tree, listener, makeFloat (id (ZoneParameter::topLeftX), namePrefix + " Position top left X", unit, isFirst ? 0.35f : 0.0f));
        add (tree, listener, makeFloat (id (ZoneParameter::topLeftY), namePrefix + " Position top left Y", unit, isFirst ? 0.05f : 0.0f));
        add (tree, listener, makeFloat (id (ZoneParameter::bottomRightX), namePrefix + " Position bottom right X", unit, isFirst ? 0.65f : 0.0f));
        add (tree, listener, makeFloat (id (ZoneParameter::bottomRightY), namePrefix + " Position bottom right Y", unit, isFirst ? 0.7f : 0.0f));
    }
}
