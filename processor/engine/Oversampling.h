#pragma once

#include "VectorMaths.h"

// The analysis frame from the input ring: every sample of the last frame of input becomes factor
// points, interpolated between its neighbours (a 4-point Catmull-Rom spline for factor 4, a straight
// line for factor 2) and weighted by the window.
namespace Oversampling
{
    // The window regrouped by sub-point: point l of every element, then point l + 1, ... so that
    // the frame reads it in runs instead of strides. Both hold frameLen * factor floats.
    void regroupWindow (const float* window, int frameLen, int factor, float* windowBySubPoint) noexcept;

    // How many floats the scratch of oversampleFrame needs.
    constexpr int scratchLength (int frameLen) noexcept    { return frameLen + 8; }

    // The frame of the frameLen samples that end at inRing[inIndex], frameLen * factor points.
    // Element 0 is the newest sample and elements 1 .. frameLen - 1 run from the oldest to the
    // second newest: the chronological frame rotated by one place. The neighbours of every element
    // wrap around the ring (frameLen slots, a power of two from 8 on); factor is 4 or 2. The
    // samples must be finite and within +-1e30 (the engine limits them far below that). Eight
    // elements at a time where the instruction set allows it, four otherwise: the same bits. Naming
    // avx2 needs a processor for which widestInstructionSet() gives it.
    void oversampleFrame (const float* inRing, int inIndex, int frameLen, int factor,
                          const float* windowBySubPoint, float* scratch, float* frame,
                          VectorMaths::InstructionSet set) noexcept;
}
