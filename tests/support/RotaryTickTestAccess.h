/*
 * Exposes the dial look's static geometry calculation, so tests can check it from plain numbers
 * with no slider or graphics context.
 */
#pragma once

#include "RotaryTick.h"

// The tests' one way into the dials' look.
struct RotaryTick::TestAccess
{
    using Geometry = RotaryTick::Geometry;

    static Geometry geometry (int x, int y, int width, int height,
                              float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle)
    {
        return getGeometry (x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle);
    }
};

using RotaryTickAccess = RotaryTick::TestAccess;
