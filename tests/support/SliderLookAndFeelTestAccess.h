/*
 * Exposes the linear sliders' puck image, shadow corner size and geometry. Unlike the dial's
 * geometry, this one is a member call, so a test needs an instance.
 */
#pragma once

#include "SliderLookAndFeel.h"

// The tests' one way into the linear sliders' look.
struct SliderLookAndFeel::TestAccess
{
    using Geometry = SliderLookAndFeel::Geometry;

    static const juce::Image& puckImage (const SliderLookAndFeel& l)   { return l.puckImage; }
    static constexpr float shadowCornerSize = SliderLookAndFeel::shadowCornerSize;

    static Geometry geometry (const SliderLookAndFeel& l, int x, int y, int width, int height, float sliderPos, bool horizontal)
    {
        return l.getGeometry (x, y, width, height, sliderPos, horizontal);
    }
};

using SliderLookAndFeelAccess = SliderLookAndFeel::TestAccess;
