/*
 * Snaps dragged values to a grid of 1/200 unless Shift is held.
 */
#include "SnapSlider.h"

SnapSlider::SnapSlider()
    : snapSteps (200.0)
{
}

SnapSlider::~SnapSlider() = default;

double SnapSlider::snapToGrid (double value, double stepsPerUnit) noexcept
{
    // roundToIntAccurate nudges exact halves upward, so -12.3425 goes to -12.34, not -12.345.
    return juce::roundToIntAccurate (stepsPerUnit * value) / stepsPerUnit;
}

double SnapSlider::snapValue (double attemptedValue, DragMode)
{
    if (juce::ModifierKeys::currentModifiers.isShiftDown())
        return attemptedValue;

    // With 200 steps, 1.2349 gives roundToIntAccurate (246.98) = 247, so the value becomes 1.235.
    return snapToGrid (attemptedValue, snapSteps);
}
