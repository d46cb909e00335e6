/*
 * Sends a channel's resynthesis and overlap-add to the loops of ResynthesisLanes.h, compiled once
 * for SSE2 and, when TESSARINE_AVX2_LANES is set, again inside the AVX2 region. Naming avx2
 * reaches the eight-lane copy only in that build; otherwise the four-lane copy runs. readGains
 * reads every zone's atomics once, so the lanes work from plain floats.
 */
#include "Resynthesis.h"
#include "BinLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    namespace sse2
    {
       #include "ResynthesisLanes.h"
    }
}

#if TESSARINE_AVX2_LANES
 TESSARINE_BEGIN_AVX2_REGION

namespace
{
    namespace avx2
    {
       #include "ResynthesisLanes.h"
    }
}

 TESSARINE_END_AVX2_REGION
#endif

Resynthesis::FrameGains Resynthesis::readGains (const ZoneSettings* zones) noexcept
{
    FrameGains gains;

    for (int z = 0; z < ZoneMap::numZones; ++z)
    {
        const auto& settings = zones[z];
        gains.onsetGain[z] = settings.onsetGain.load (relaxed);
        gains.sustainGain[z] = settings.sustainGain.load (relaxed);
        gains.onsetLengthFrames[z] = settings.onsetLengthFrames.load (relaxed);
    }

    // Index numZones serves the bins no zone governs; its length of 1 keeps the cross-fade
    // division finite.
    gains.onsetGain[ZoneMap::numZones] = 1.0f;
    gains.sustainGain[ZoneMap::numZones] = 1.0f;
    gains.onsetLengthFrames[ZoneMap::numZones] = 1.0f;
    return gains;
}

void Resynthesis::synthesise (const float* magnitude, const float* stepPhasor, const int32_t* onsetCounter,
                              const int32_t* binZoneIndex, const FrameGains* gains, float synthesisScale, int binCount,
                              float* outPhasor, float* spectrum, InstructionSet set) noexcept
{
   #if TESSARINE_AVX2_LANES
    // avx2 must only be passed where the processor supports it, as widestInstructionSet reports.
    if (set == InstructionSet::avx2)
    {
        avx2::synthesiseBins<Avx2BinLanes> (magnitude, stepPhasor, onsetCounter, binZoneIndex, gains, synthesisScale,
                                         binCount, outPhasor, spectrum);
        return;
    }
   #endif

    (void) set;
    // Reached for sse2 and in builds without the AVX2 loops; both widths give the same bits.
    sse2::synthesiseBins<Sse2BinLanes> (magnitude, stepPhasor, onsetCounter, binZoneIndex, gains, synthesisScale,
                                     binCount, outPhasor, spectrum);
}

void Resynthesis::overlapAdd (const float* frame, const float* overlapWindow, int oversampling, int frameLen, float accumulateLength,
                              int outIndex, int outMask, float* out, InstructionSet set) noexcept
{
   #if TESSARINE_AVX2_LANES
    if (set == InstructionSet::avx2)
    {
        avx2::overlapAddFrame<Avx2BinLanes> (frame, overlapWindow, oversampling, frameLen, accumulateLength, outIndex, outMask, out);
        return;
    }
   #endif

    (void) set;
    sse2::overlapAddFrame<Sse2BinLanes> (frame, overlapWindow, oversampling, frameLen, accumulateLength, outIndex, outMask, out);
}
