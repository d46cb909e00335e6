#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor's controls lie, in the pixels of the 1024 x 800 background, and how those design
// pixels become the window's pixels at the editor's scale (its width / 1024).
namespace EditorLayout
{
    // (x, y, width, height) at scale 1. The eight zones' controls of one kind share one place.
    inline const juce::Rectangle<int> onsetGainArea    { 750,  78, 100, 100 };
    inline const juce::Rectangle<int> sustainGainArea  { 894,  78, 100, 100 };
    inline const juce::Rectangle<int> onsetLengthArea  { 750, 238, 100, 100 };
    inline const juce::Rectangle<int> panArea          { 894, 238, 100, 100 };
    inline const juce::Rectangle<int> lockArea         { 847, 104,  50,  50 };
    inline const juce::Rectangle<int> ellipseArea      { 823, 390,  50,  50 };
    inline const juce::Rectangle<int> soloArea         { 750, 470,  50,  50 };
    inline const juce::Rectangle<int> invertArea       { 750, 550,  50,  50 };
    inline const juce::Rectangle<int> bypassArea       { 750, 630,  50,  50 };
    inline const juce::Rectangle<int> helpArea         { 894, 654,  50,  50 };
    inline const juce::Rectangle<int> averagingArea    { 894, 512, 100, 100 };
    inline const juce::Rectangle<int> intensityArea    {  22, 733, 164,  34 };
    inline const juce::Rectangle<int> pointSizeArea    { 238, 733, 164,  34 };
    inline const juce::Rectangle<int> zoneSelectorArea { 840,  24,  64,  40 };
    inline const juce::Rectangle<int> displayArea      {   8,   8, 712, 712 };
    inline const juce::Rectangle<int> logoArea         { 768, 748, 224,  32 };

    // The window's limits in either direction; the largest is the design size.
    constexpr int minimumSide = 400;

    // Each of the four values times the scale, rounded on its own to the nearest integer with ties to even.
    juce::Rectangle<int> scaledBounds (juce::Rectangle<int> designBounds, float scale) noexcept;

    // The height an editor opens at: the stored one, two thirds of the design height when none is
    // stored, and always within the limits.
    int openingHeight (int storedHeight, int designHeight) noexcept;
}
