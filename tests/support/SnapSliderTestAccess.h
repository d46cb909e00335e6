#pragma once

#include "SnapSlider.h"

// The tests' one way into the snapping slider's own state.
struct SnapSlider::TestAccess
{
    static double snapSteps (const SnapSlider& s)      { return s.snapSteps; }
};

using SnapSliderAccess = SnapSlider::TestAccess;
