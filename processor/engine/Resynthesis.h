#pragma once

#include "ZoneMap.h"
#include "ZoneSettings.h"

#include <array>
#include <cstdint>

// A channel's frame made again from its magnitudes and phases, and its overlap-add into the
// output ring.
namespace Resynthesis
{
    // A zone's gains as one channel's resynthesis reads them.
    struct ZoneGains
    {
        float onsetGain = 1.0f;
        float sustainGain = 1.0f;
        float onsetLengthFrames = 1.0f;
    };

    // Every zone's gains, each value read once, and at index numZones the neutral gains of the bins
    // no zone governs (they are silenced, so any gain leaves them at 0).
    using FrameGains = std::array<ZoneGains, ZoneMap::numZones + 1>;
    FrameGains readGains (const ZoneSettings* zones) noexcept;

    // The channel's spectrum, in the bins' order, from its magnitudes and phase steps: each bin's
    // output phasor reset to the analysed one on its onset frame and advanced by the step otherwise,
    // with the gain of its zone crossfaded from onset to sustain over the zone's onset length.
    // Without gains (nullptr, the inverted mode) every bin keeps its magnitude.
    void synthesise (const float* magnitude, const float* stepPhasor, const int32_t* onsetCounter,
                     const int32_t* binZoneIndex, const FrameGains* gains, float synthesisScale, int binCount,
                     float* outPhasor, float* spectrum) noexcept;

    // Adds every oversampling-th point of the resynthesised frame, windowed, into the output ring at
    // outIndex - frameLen: the first accumulateLength elements onto what the three earlier frames
    // left there, the last hop over slots no earlier frame has written since they were read.
    void overlapAdd (const float* frame, const float* window, int oversampling, int frameLen, float accumulateLength,
                     int outIndex, int outMask, float* outRing) noexcept;
}
