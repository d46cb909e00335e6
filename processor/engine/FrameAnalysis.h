#pragma once

#include "VectorMaths.h"

#include <array>
#include <cstdint>

// The analysis of one frame of both channels, step by step, over the engine's arrays. A channel's
// spectrum holds bin j's real part at element j and its imaginary part at element binCount + j
// (bin 0 pairs the transform's elements 0 and N / 2); phasors use the same layout.
//
// Each step runs eight bins at a time where the instruction set allows it (and the count is a
// multiple of eight), four otherwise; both give the same bits. A caller that names avx2 must have
// seen widestInstructionSet() give it.
namespace FrameAnalysis
{
    template <typename Type>
    using PerChannel = std::array<Type, 2>;

    using VectorMaths::InstructionSet;

    // Between the transform's order (bin j's pair at elements j and N - j) and the bins' order:
    // reverses elements N / 2 + 1 .. N - 1. Its own inverse, so it serves before the inverse
    // transform too.
    void reorderSpectrum (float* values, int size,
                          InstructionSet set) noexcept;

    // Each bin's magnitude per channel, the channels' averaged magnitudes (averaging is the share
    // of the old average that stays), the channel sum's ratio to the previous frame's, and the
    // onset counters: -1 on a bin's onset frame (the sum more than doubled), then the frames since.
    void measureBins (PerChannel<const float*> spectrum, int binCount, float averaging, float epsilon,
                      PerChannel<float*> magnitude, PerChannel<float*> avgMag,
                      float* prevSum, float* sumRatio, int32_t* onsetCounter,
                      InstructionSet set) noexcept;

    // One channel's unit phasors and their steps since the previous frame (on an onset frame, the
    // unit phasor itself).
    void phaseDifference (const float* spectrum, const float* magnitude, const int32_t* onsetCounter, int binCount,
                          float* stepPhasor, float* prevPhasor,
                          InstructionSet set) noexcept;

    // What turns a bin's phase step into a frequency.
    struct RowScale
    {
        float hopFraction, hopsPerFrame, binHz, oversampling, hostRate;
    };

    // Each bin's frequency row on the display's logarithmic scale (512 at and above 22050 Hz), and
    // the row a zone hears it in, where an image above the host's Nyquist frequency lies on the
    // frequency it mirrors.
    void estimateFrequencyRows (const float* stepPhasor, int binCount, const RowScale& scale,
                                float* binRow, float* lookupRow,
                                InstructionSet set) noexcept;

    // The frequency-row scale's quick logarithm (exact at powers of two, quadratic between them).
    float log2Fast (float x) noexcept;
}
