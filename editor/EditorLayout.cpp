#include "EditorLayout.h"

juce::Rectangle<int> EditorLayout::scaledBounds (juce::Rectangle<int> designBounds, float scale) noexcept
{
    return { juce::roundToInt ((float) designBounds.getX() * scale),
             juce::roundToInt ((float) designBounds.getY() * scale),
             juce::roundToInt ((float) designBounds.getWidth() * scale),
             juce::roundToInt ((float) designBounds.getHeight() * scale) };
}

int EditorLayout::openingHeight (int storedHeight, int designHeight) noexcept
{
    const auto height = storedHeight == 0 ? (2 * designHeight) / 3 : storedHeight;

    // The resize limits would bring any height inside them, but only after a first layout at this size:
    // a height from a damaged saved state would lay out gigantic images before that.
    return juce::jlimit (minimumSide, juce::jmax (minimumSide, designHeight), height);
}
