#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider whose mouse gestures land on a grid of 1/200 of the value's own unit (dB, ms, degrees...),
// so values read cleanly in the popup; holding Shift gives the unrounded value for fine adjustment.
class SnapSlider  : public juce::Slider
{
public:
    SnapSlider();
    ~SnapSlider() override;

    double snapValue (double attemptedValue, DragMode dragMode) override;

    struct TestAccess;

private:
    friend struct TestAccess;

    // The rounding alone, without looking at the keyboard.
    static double snapToGrid (double value, double stepsPerUnit) noexcept;

    double snapSteps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapSlider)
};
