/*
 * Routes each step of the frame analysis to one of two copies of the same lane loops: the
 * four-lane SSE2 copy, always built, and the eight-lane AVX2 copy, built only when
 * TESSARINE_AVX2_LANES is set and only inside the AVX2 region. Each public function uses the wide
 * copy only when the caller names avx2 and, for the per-bin steps, the bin count allows it;
 * otherwise it falls through to SSE2. log2Fast is the scalar form of the row scale's logarithm.
 */
#include "FrameAnalysis.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
    namespace sse2
    {
       #include "FrameAnalysisLanes.h"
    }
}

// The same loops eight bins at a time, compiled for AVX2 here and only here: nothing but this
// region's own functions may be defined inside it, or the instruction set would follow them.
#if TESSARINE_AVX2_LANES
 TESSARINE_BEGIN_AVX2_REGION

namespace
{
    namespace avx2
    {
       #include "FrameAnalysisLanes.h"
    }

    void reorderSpectrumAvx2 (float* values, int size) noexcept
    {
        avx2::reorderSpectrum<VectorMaths::Avx2Lanes> (values, size);
        // Clears the upper halves of the 256-bit registers before returning, so the SSE code that
        // runs after the call does not pay the penalty for switching between AVX and legacy SSE
        // instructions.
        _mm256_zeroupper();
    }

    void measureBinsAvx2 (FrameAnalysis::PerChannel<const float*> spectrum, int binCount, float averaging, float epsilon,
                          FrameAnalysis::PerChannel<float*> magnitude, FrameAnalysis::PerChannel<float*> avgMag,
                          float* prevSum, float* sumRatio, int32_t* onsetCounter) noexcept
    {
        avx2::measureBins<VectorMaths::Avx2Lanes> (spectrum, binCount, averaging, epsilon, magnitude, avgMag,
                                                   prevSum, sumRatio, onsetCounter);
        _mm256_zeroupper();
    }

    void phaseDifferenceAvx2 (const float* spectrum, const float* magnitude, const int32_t* onsetCounter, int binCount,
                              float* stepPhasor, float* prevPhasor) noexcept
    {
        avx2::phaseDifference<VectorMaths::Avx2Lanes> (spectrum, magnitude, onsetCounter, binCount, stepPhasor, prevPhasor);
        _mm256_zeroupper();
    }

    void estimateFrequencyRowsAvx2 (const float* stepPhasor, int binCount, const FrameAnalysis::RowScale& scale,
                                    float* rows, float* lookupRows) noexcept
    {
        avx2::estimateFrequencyRows<VectorMaths::Avx2Lanes> (stepPhasor, binCount, scale, rows, lookupRows);
        _mm256_zeroupper();
    }
}

 TESSARINE_END_AVX2_REGION

namespace
{
    // Whether the eight-lane loops may run; the per-bin ones need a multiple of eight bins.
    bool useAvx2 (VectorMaths::InstructionSet set, int binCount = 0) noexcept
    {
        // A bin count of 1000 is a multiple of eight, so it takes the eight-lane loops; 1004
        // leaves 4 and falls back to the four-lane loops, which still divide it. reorderSpectrum
        // passes no count, so the default of 0 always passes the test.
        return set == VectorMaths::InstructionSet::avx2 && binCount % VectorMaths::Avx2Lanes::width == 0;
    }
}
#endif


void FrameAnalysis::reorderSpectrum (float* values, int size, InstructionSet set) noexcept
{
   #if TESSARINE_AVX2_LANES
    // No count test here: the reorder loop reverses whatever remains in the middle one element at
    // a time, so any size works at either width.
    if (useAvx2 (set))
        return reorderSpectrumAvx2 (values, size);
   #endif

    sse2::reorderSpectrum<VectorMaths::Sse2Lanes> (values, size);
}

void FrameAnalysis::measureBins (PerChannel<const float*> spectrum, int binCount, float averaging, float epsilon,
                                 PerChannel<float*> magnitude, PerChannel<float*> avgMag,
                                 float* prevSum, float* sumRatio, int32_t* onsetCounter, InstructionSet set) noexcept
{
   #if TESSARINE_AVX2_LANES
    if (useAvx2 (set, binCount))
        return measureBinsAvx2 (spectrum, binCount, averaging, epsilon, magnitude, avgMag, prevSum, sumRatio, onsetCounter);
   #endif

    sse2::measureBins<VectorMaths::Sse2Lanes> (spectrum, binCount, averaging, epsilon, magnitude, avgMag,
                                               prevSum, sumRatio, onsetCounter);
}

void FrameAnalysis::phaseDifference (const float* spectrum, const float* magnitude, const int32_t* onsetCounter, int binCount,
                                     float* stepPhasor, float* prevPhasor, InstructionSet set) noexcept
{
   #if TESSARINE_AVX2_LANES
    if (useAvx2 (set, binCount))
        return phaseDifferenceAvx2 (spectrum, magnitude, onsetCounter, binCount, stepPhasor, prevPhasor);
   #endif

    sse2::phaseDifference<VectorMaths::Sse2Lanes> (spectrum, magnitude, onsetCounter, binCount, stepPhasor, prevPhasor);
}

void FrameAnalysis::estimateFrequencyRows (const float* stepPhasor, int binCount, const RowScale& scale,
                                           float* rows, float* lookupRows, InstructionSet set) noexcept
{
   #if TESSARINE_AVX2_LANES
    if (useAvx2 (set, binCount))
        return estimateFrequencyRowsAvx2 (stepPhasor, binCount, scale, rows, lookupRows);
   #endif

    sse2::estimateFrequencyRows<VectorMaths::Sse2Lanes> (stepPhasor, binCount, scale, rows, lookupRows);
}

float FrameAnalysis::log2Fast (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    // The biased exponent: 127 for x in [1, 2), 130 for x in [8, 16).
    const auto exponent = (int32_t) ((bits >> 23) & 255u);
    // Keeps the sign and mantissa and sets the exponent to 127, so a positive x gives m in [1, 2).
    const uint32_t mantissaBits = (bits & 0x807FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof m);
    // The quadratic maps m = 1 to 1 and m toward 2 to 2, so the result is exact at powers of two,
    // and the -128 removes the bias plus that extra 1. For x = 12: exponent 130 and m = 1.5 give
    // (2 - 0.5) * 1.5 - 0.6667 + 2 = 3.583, against a true value of 3.585.
    return (2.0f - m * 0.33333334f) * m - 0.6666667f + (float) (exponent - 128);
}
