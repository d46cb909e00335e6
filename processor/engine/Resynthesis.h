#pragma once

#include "VectorMaths.h"
#include "ZoneMap.h"
#include "ZoneSettings.h"

#include <cstdint>

// A channel's frame made again from its magnitudes and phases, and its overlap-add into the
// output ring. Each loop runs eight bins or samples at a time where the instruction set allows it,
// else four; both give the same bits.
namespace Resynthesis
{
    using VectorMaths::InstructionSet;

    // Every zone's gains as one channel's resynthesis reads them, each value once, laid out by zone
    // for the lanes' lookups; at index numZones the neutral gains 1 of the bins no zone governs
    // (they are silenced, so any gain leaves them at 0).
    struct FrameGains
    {
        static constexpr int entries = ZoneMap::numZones + 1;
        float onsetGain[entries], sustainGain[entries], onsetLengthFrames[entries];
    };

    FrameGains readGains (const ZoneSettings* zones) noexcept;

    // The channel's spectrum from its magnitudes and phase steps, in the transform's order (bin j's
    // real part at element j and its imaginary part at element 2 binCount - j, bin 0's at binCount),
    // ready for the inverse transform: each bin's output phasor reset to the analysed one on its
    // onset frame and advanced by the step otherwise, with the gain of its zone crossfaded from
    // onset to sustain over the zone's onset length. Without gains (nullptr, the inverted mode)
    // every bin keeps its magnitude. binCount is a multiple of eight.
    void synthesise (const float* magnitude, const float* stepPhasor, const int32_t* onsetCounter,
                     const int32_t* binZoneIndex, const FrameGains* gains, float synthesisScale, int binCount,
                     float* outPhasor, float* spectrum, InstructionSet set) noexcept;

    // Adds every oversampling-th point of the resynthesised frame, windowed, into the output ring at
    // outIndex - frameLen: the first accumulateLength elements onto what the three earlier frames
    // left there, the last hop over slots no earlier frame has written since they were read.
    // overlapWindow is the window at those points (frameLen floats: the first row of the window
    // Oversampling::regroupWindow builds).
    void overlapAdd (const float* frame, const float* overlapWindow, int oversampling, int frameLen, float accumulateLength,
                     int outIndex, int outMask, float* outRing, InstructionSet set) noexcept;
}
