/*
 * Tests the processor's own float parameter class against the framework's float parameter. The
 * first test sets 1000 seeded random normalised values on a framework float built on the same gain
 * range and on the processor's gain. It counts how many the framework reads back changed, while
 * the processor's parameter must return each one exactly. The second test checks what each side
 * sees after a set: the host reads its exact normalised value back, while the tree listeners, the
 * raw value and the engine get the range-converted, snapped plain value. It also covers
 * out-of-range and NaN input.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "NormalisedFloatParameter.h"

#include <limits>

using namespace TestHelpers;

namespace
{
    // Collects every value the tree hands to its listeners, in arrival order, so a test can check
    // both how many calls came and the last plain value.
    struct TreeListener  : public juce::AudioProcessorValueTreeState::Listener
    {
        std::vector<float> values;
        void parameterChanged (const juce::String&, float v) override    { values.push_back (v); }
    };
}

TEST (StateRoundTrip, FrameworkFloatParameterWouldLoseGainValues)
{
    // Why the float parameters keep their normalised value: the framework's own class reads some of these
    // gains back one float step off, so a restored state would save different bytes.
    TessarineAudioProcessor p;
    const auto range = p.parameters.getParameterRange ("parZ1OnsetGain");
    juce::AudioParameterFloat framework (juce::ParameterID { "g", 1 }, "g", range, 0.0f);
    juce::AudioProcessorParameter& plain = framework;
    auto& ours = *p.parameters.getParameter ("parZ1OnsetGain");

    // A fixed seed gives the same 1000 values on every run, so the lost count is repeatable.
    juce::Random random (3);
    int lost = 0;

    for (int i = 0; i < 1000; ++i)
    {
        const float n = random.nextFloat();
        plain.setValue (n);
        ours.setValue (n);
        // Only counted for the framework parameter, while the processor's parameter is asserted on
        // every single value.
        lost += plain.getValue() != n;
        ASSERT_EQ (ours.getValue(), n);
    }

    EXPECT_GT (lost, 0);
}

TEST (NormalisedFloatParameter, KeepsTheHostsValueWhileTreeAndDispatchSeeTheSnappedValue)
{
    TessarineAudioProcessor p;
    TreeListener treeListener;
    p.parameters.addParameterListener ("parZ2OnsetGain", &treeListener);
    p.parameters.addParameterListener ("parZ2Pan", &treeListener);

    auto* gain = dynamic_cast<juce::AudioParameterFloat*> (p.parameters.getParameter ("parZ2OnsetGain"));
    auto* pan = dynamic_cast<juce::AudioParameterFloat*> (p.parameters.getParameter ("parZ2Pan"));
    ASSERT_NE (dynamic_cast<NormalisedFloatParameter*> (gain), nullptr);
    ASSERT_NE (dynamic_cast<NormalisedFloatParameter*> (pan), nullptr);
    juce::AudioProcessorParameter& gainValue = *gain;
    juce::AudioProcessorParameter& panValue = *pan;

    const float n = 0.3183101f;
    gain->setValueNotifyingHost (n);
    EXPECT_EQ (gainValue.getValue(), n) << "the host reads back what it set";
    EXPECT_EQ (gain->get(), gain->convertFrom0to1 (n));
    EXPECT_EQ (p.parameters.getRawParameterValue ("parZ2OnsetGain")->load(), gain->get());
    // Both registered ids feed this one vector, and only the gain has been set so far, so exactly
    // one callback is expected.
    ASSERT_EQ (treeListener.values.size(), 1u);
    EXPECT_EQ (treeListener.values.back(), gain->get());
    EXPECT_EQ (ProcessorAccess::engine (p).zoneSettings[1].onsetGain.load(), TessarineAudioProcessor::decibelsToGain (gain->get()));

    // A stepped range snaps, and reports the normalised value of its step, as the framework does.
    pan->setValueNotifyingHost (0.1f);
    // 0.1 of the 0..359 range is 35.9, which the interval of 1 snaps to 36.
    EXPECT_EQ (pan->get(), 36.0f);
    EXPECT_EQ (panValue.getValue(), pan->convertTo0to1 (36.0f));
    EXPECT_EQ (treeListener.values.back(), 36.0f);
    EXPECT_EQ (p.getParameterValue ("parZ2Pan"), 36.0f);

    // Clamped to 0..1; a NaN changes nothing.
    gainValue.setValue (1.5f);
    EXPECT_EQ (gainValue.getValue(), 1.0f);
    // 1.5 clamps to 1.0, the top of the gain range, which is 6 dB; the following -0.5 clamps to 0,
    // the -100 dB floor.
    EXPECT_EQ (gain->get(), 6.0f);
    gainValue.setValue (-0.5f);
    EXPECT_EQ (gainValue.getValue(), 0.0f);
    // NaN leaves the previous normalised 0 in place, so the plain value stays at the -100 dB
    // floor.
    gainValue.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (gainValue.getValue(), 0.0f);
    EXPECT_EQ (gain->get(), -100.0f);

    p.parameters.removeParameterListener ("parZ2OnsetGain", &treeListener);
    p.parameters.removeParameterListener ("parZ2Pan", &treeListener);
}
