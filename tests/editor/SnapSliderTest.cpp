/*
 * Tests SnapSlider::snapValue, which rounds a proposed value to the nearest 1/200 unless Shift is
 * held. The keyboard state is faked through ScopedModifiers.
 */
#include "SnapSliderTestAccess.h"

#include <gtest/gtest.h>

namespace
{
    // Sets the keyboard state that snapValue reads, and puts it back afterwards.
    struct ScopedModifiers
    {
        explicit ScopedModifiers (juce::ModifierKeys keys)  { juce::ModifierKeys::currentModifiers = keys; }
        ~ScopedModifiers()                                   { juce::ModifierKeys::currentModifiers = saved; }

        // This member is initialised before the constructor body overwrites the global, so it
        // keeps the state from before.
        juce::ModifierKeys saved = juce::ModifierKeys::currentModifiers;
    };
}

TEST (SnapSlider, StartsWith200StepsPerUnit)
{
    SnapSlider slider;
    EXPECT_EQ (SnapSliderAccess::snapSteps (slider), 200.0);
}

TEST (SnapSlider, RoundsToTheNearestStepWithHalvesGoingUp)
{
    ScopedModifiers none { juce::ModifierKeys() };
    SnapSlider slider;

    // Steps are 0.005: -0.0025 × 200 = -0.5 rounds up to 0, and -12.3425 × 200 = -2468.5 rounds up
    // to -2468, giving -12.34.
    const struct { double attempted, expected; } cases[] =
    {
        { 0.123456,  0.125 },
        { 0.0025,    0.005 },
        { -0.0025,   0.0 },
        { 12.3425,   12.345 },
        { -12.3425,  -12.34 },
        { 359.997,   359.995 },
        { -6.0,      -6.0 },
        { 0.0,       0.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (slider.snapValue (c.attempted, juce::Slider::absoluteDrag), c.expected) << c.attempted;
}

TEST (SnapSlider, ShiftKeepsTheValueUnchanged)
{
    ScopedModifiers shift { juce::ModifierKeys (juce::ModifierKeys::shiftModifier) };
    SnapSlider slider;

    EXPECT_EQ (slider.snapValue (0.123456, juce::Slider::velocityDrag), 0.123456);
    EXPECT_EQ (slider.snapValue (-12.3425, juce::Slider::notDragging), -12.3425);
}

TEST (SnapSlider, TheSliderLimitsTheSnappedValueToItsRange)
{
    ScopedModifiers none { juce::ModifierKeys() };
    SnapSlider slider;
    slider.setRange (-100.0, 24.0);

    // The framework applies its own range after the snap.
    slider.setValue (slider.snapValue (30.0031, juce::Slider::absoluteDrag));
    // 30.0031 snaps to 30.005, and setValue then clamps it to the top of the range, 24.
    EXPECT_EQ (slider.getValue(), 24.0);
}
