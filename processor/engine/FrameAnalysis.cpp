#include "FrameAnalysis.h"
#include "VectorMaths.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace VectorMaths;

void FrameAnalysis::reorderSpectrum (float* values, int size) noexcept
{
    float* front = values + size / 2 + 1;
    float* back = values + size;

    // Four from each end at a time, each group reversed in its lanes; the few in the middle
    // one by one.
    while (back - front >= 8)
    {
        back -= 4;
        const __m128 a = _mm_loadu_ps (front);
        const __m128 b = _mm_loadu_ps (back);
        _mm_storeu_ps (front, _mm_shuffle_ps (b, b, _MM_SHUFFLE (0, 1, 2, 3)));
        _mm_storeu_ps (back, _mm_shuffle_ps (a, a, _MM_SHUFFLE (0, 1, 2, 3)));
        front += 4;
    }

    std::reverse (front, back);
}

void FrameAnalysis::measureBins (PerChannel<const float*> spectrum, int binCount, float averaging, float epsilon,
                                 PerChannel<float*> magnitude, PerChannel<float*> avgMag,
                                 float* prevSum, float* sumRatio, int32_t* onsetCounter) noexcept
{
    const __m128 keep = splat (averaging);
    const __m128 take = splat (1.0f - averaging);
    const __m128 eps = splat (epsilon);
    const __m128 two = splat (2.0f);
    const __m128i onsetMark = _mm_set1_epi32 (-1);
    const __m128i counterLimit = _mm_set1_epi32 (std::numeric_limits<int32_t>::max());
    const __m128i one = _mm_set1_epi32 (1);

    for (int j = 0; j < binCount; j += 4)
    {
        // The channel sum starts at 0 and takes channel 0's magnitude, then channel 1's.
        __m128 sum = _mm_setzero_ps();

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const __m128 re = load (spectrum[ch] + j);
            const __m128 im = load (spectrum[ch] + binCount + j);
            const __m128 m = _mm_sqrt_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im)), eps));
            store (magnitude[ch] + j, m);
            store (avgMag[ch] + j, _mm_add_ps (_mm_mul_ps (load (avgMag[ch] + j), keep), _mm_mul_ps (m, take)));
            sum = _mm_add_ps (sum, m);
        }

        const __m128 ratio = _mm_div_ps (sum, _mm_add_ps (load (prevSum + j), eps));
        store (prevSum + j, sum);
        store (sumRatio + j, ratio);

        // More than doubled (or no number at all): an onset. Otherwise one frame older; a counter
        // that has counted for the 2^31 frames of some months stays at its limit.
        const __m128i onset = _mm_castps_si128 (_mm_cmpnle_ps (ratio, two));
        const __m128i counter = loadInts (onsetCounter + j);
        const __m128i older = _mm_add_epi32 (counter, _mm_andnot_si128 (_mm_cmpeq_epi32 (counter, counterLimit), one));
        storeInts (onsetCounter + j, select (onset, onsetMark, older));
    }
}

void FrameAnalysis::phaseDifference (const float* spectrum, const float* magnitude, const int32_t* onsetCounter, int binCount,
                                     float* stepPhasor, float* prevPhasor) noexcept
{
    const float* re = spectrum;
    const float* im = spectrum + binCount;
    float* stepRe = stepPhasor;
    float* stepIm = stepPhasor + binCount;
    float* prevRe = prevPhasor;
    float* prevIm = prevPhasor + binCount;
    const __m128 one = splat (1.0f);
    const __m128i onsetMark = _mm_set1_epi32 (-1);

    for (int j = 0; j < binCount; j += 4)
    {
        const __m128 r = _mm_div_ps (one, load (magnitude + j));
        const __m128 zr = _mm_mul_ps (r, load (re + j));
        const __m128 zi = _mm_mul_ps (r, load (im + j));
        const __m128 pr = load (prevRe + j);
        const __m128 pi = load (prevIm + j);

        // z times the conjugate of the previous z; on an onset frame the unit phasor itself.
        const __m128 onset = _mm_castsi128_ps (_mm_cmpeq_epi32 (loadInts (onsetCounter + j), onsetMark));
        const __m128 sr = _mm_add_ps (_mm_mul_ps (zr, pr), _mm_mul_ps (zi, pi));
        const __m128 si = _mm_sub_ps (_mm_mul_ps (zi, pr), _mm_mul_ps (zr, pi));

        store (stepRe + j, select (onset, zr, sr));
        store (stepIm + j, select (onset, zi, si));
        store (prevRe + j, zr);
        store (prevIm + j, zi);
    }
}

void FrameAnalysis::estimateFrequencyRows (const float* stepPhasor, int binCount, const RowScale& scale,
                                           float* rows, float* lookupRows) noexcept
{
    const float* stepRe = stepPhasor;
    const float* stepIm = stepPhasor + binCount;

    const __m128 hopShare = splat (scale.hopFraction);
    const __m128 hops = splat (scale.hopsPerFrame);
    const __m128 hz = splat (scale.binHz);
    const __m128 factor = splat (scale.oversampling);
    const __m128 topRow = splat (511.0f);
    const __m128 aboveScale = splat (512.0f);
    const __m128 scaleEnd = splat (22050.0f);
    const __m128 hostRate = splat (scale.hostRate);
    const __m128i one = _mm_set1_epi32 (1);
    __m128 bin = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);

    // Three passes over the rows: the phases, the frequencies, then the rows themselves. One pass
    // per bin's whole computation makes a chain of dependent operations too long for the
    // processor to overlap enough bins; each shorter pass runs far more of them side by side.
    for (int j = 0; j < binCount; j += 4)
        store (rows + j, VectorMaths::atan2 (load (stepIm + j), load (stepRe + j)));

    for (int j = 0; j < binCount; j += 4, bin = _mm_add_ps (bin, splat (4.0f)))
    {
        const __m128 phase = load (rows + j);

        // The deviation from bin j's expected advance over one hop, wrapped into -pi..pi: the
        // half-turn count truncated toward zero, and an odd count moved away from zero.
        __m128 d = _mm_sub_ps (phase, _mm_mul_ps (_mm_mul_ps (bin, splat (6.2831855f)), hopShare));
        __m128i q = _mm_cvttps_epi32 (_mm_mul_ps (d, splat (0.31830987f)));
        const __m128i odd = _mm_cmpeq_epi32 (_mm_and_si128 (q, one), one);
        q = _mm_add_epi32 (q, _mm_and_si128 (odd, _mm_or_si128 (_mm_srai_epi32 (q, 31), one)));
        d = _mm_sub_ps (d, _mm_mul_ps (_mm_cvtepi32_ps (q), splat (3.1415927f)));

        const __m128 position = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (d, hops), splat (0.15915494f)), bin);
        store (rows + j, _mm_mul_ps (_mm_mul_ps (position, hz), factor));
    }

    for (int j = 0; j < binCount; j += 4)
    {
        const __m128 frequency = load (rows + j);
        const __m128 above = _mm_cmpge_ps (frequency, scaleEnd);

        // Above the scale, the distance to the nearest multiple of the host's rate: the interpolator
        // mirrors sound at f to k * rate +- f, so an image folds back onto f, while true ultrasound
        // at high host rates folds onto itself and stays above the scale. A tie can round the
        // multiple either way; both are equally far.
        const __m128 multiple = _mm_mul_ps (hostRate, _mm_cvtepi32_ps (_mm_cvtps_epi32 (_mm_div_ps (frequency, hostRate))));
        const __m128 folded = _mm_andnot_ps (signBits(), _mm_sub_ps (frequency, multiple));
        const __m128 heard = select (above, folded, frequency);

        const __m128 x = _mm_mul_ps (heard, splat (0.0022727272f));
        __m128 row = _mm_add_ps (_mm_mul_ps (VectorMaths::log2Fast (x), splat (45.088234f)), splat (259.25735f));
        row = select (_mm_cmpge_ps (row, _mm_setzero_ps()), _mm_min_ps (row, topRow), _mm_setzero_ps());
        store (rows + j, select (above, aboveScale, row));
        store (lookupRows + j, select (_mm_cmpge_ps (heard, scaleEnd), aboveScale, row));
    }
}

float FrameAnalysis::log2Fast (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const auto exponent = (int32_t) ((bits >> 23) & 255u);
    const uint32_t mantissaBits = (bits & 0x807FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof m);
    return (2.0f - m * 0.33333334f) * m - 0.6666667f + (float) (exponent - 128);
}
