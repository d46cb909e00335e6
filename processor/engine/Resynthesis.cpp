#include "Resynthesis.h"
#include "VectorMaths.h"

#include <cmath>

using namespace VectorMaths;

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
}

Resynthesis::FrameGains Resynthesis::readGains (const ZoneSettings* zones) noexcept
{
    FrameGains gains;

    for (size_t z = 0; z < (size_t) ZoneMap::numZones; ++z)
    {
        const auto& settings = zones[z];
        gains[z] = { settings.onsetGain.load (relaxed), settings.sustainGain.load (relaxed),
                     settings.onsetLengthFrames.load (relaxed) };
    }

    return gains;
}

void Resynthesis::synthesise (const float* magnitude, const float* stepPhasor, const int32_t* onsetCounter,
                              const int32_t* binZoneIndex, const FrameGains* gains, float synthesisScale, int binCount,
                              float* outPhasor, float* spectrum) noexcept
{
    const float* stepRe = stepPhasor;
    const float* stepIm = stepPhasor + binCount;
    float* outRe = outPhasor;
    float* outIm = outPhasor + binCount;
    float* re = spectrum;
    float* im = spectrum + binCount;

    const __m128 scale = splat (synthesisScale);
    const __m128 one = splat (1.0f);
    const __m128i onsetMark = _mm_set1_epi32 (-1);

    for (int j = 0; j < binCount; j += 4)
    {
        const __m128i counter = loadInts (onsetCounter + j);
        const __m128 onset = _mm_castsi128_ps (_mm_cmpeq_epi32 (counter, onsetMark));
        const __m128 sr = load (stepRe + j);
        const __m128 si = load (stepIm + j);
        const __m128 pr = load (outRe + j);
        const __m128 pi = load (outIm + j);

        // Reset to the analysed phase on the onset frame, otherwise advanced by the step.
        const __m128 nr = select (onset, sr, _mm_sub_ps (_mm_mul_ps (sr, pr), _mm_mul_ps (si, pi)));
        const __m128 ni = select (onset, si, _mm_add_ps (_mm_mul_ps (sr, pi), _mm_mul_ps (si, pr)));
        store (outRe + j, nr);
        store (outIm + j, ni);

        __m128 e = load (magnitude + j);

        if (gains != nullptr)
        {
            const auto& g0 = (*gains)[(size_t) binZoneIndex[j]];
            const auto& g1 = (*gains)[(size_t) binZoneIndex[j + 1]];
            const auto& g2 = (*gains)[(size_t) binZoneIndex[j + 2]];
            const auto& g3 = (*gains)[(size_t) binZoneIndex[j + 3]];
            const __m128 og = _mm_setr_ps (g0.onsetGain, g1.onsetGain, g2.onsetGain, g3.onsetGain);
            const __m128 sg = _mm_setr_ps (g0.sustainGain, g1.sustainGain, g2.sustainGain, g3.sustainGain);
            const __m128 length = _mm_setr_ps (g0.onsetLengthFrames, g1.onsetLengthFrames, g2.onsetLengthFrames, g3.onsetLengthFrames);

            // The cross-fade position, 0 to 1; a length of 0 (no number, or infinite) means 1.
            __m128 l = _mm_div_ps (_mm_cvtepi32_ps (counter), length);
            l = _mm_max_ps (_mm_min_ps (l, one), _mm_setzero_ps());

            const __m128 atOnset = _mm_mul_ps (e, og);
            const __m128 crossFade = _mm_add_ps (_mm_mul_ps (atOnset, _mm_sub_ps (one, l)), _mm_mul_ps (_mm_mul_ps (e, sg), l));
            e = select (onset, atOnset, crossFade);
        }

        store (re + j, _mm_mul_ps (_mm_mul_ps (e, nr), scale));
        store (im + j, _mm_mul_ps (_mm_mul_ps (e, ni), scale));
    }
}

void Resynthesis::overlapAdd (const float* frame, const float* w, int oversampling, int frameLen, float accumulateLength,
                              int outIndex, int outMask, float* out) noexcept
{
    const int base = outIndex - frameLen;
    const int accumulateEnd = (int) std::ceil (accumulateLength);

    // Every oversampling-th point of four elements at a time, as long as their four ring slots
    // lie side by side (frames start on hop boundaries, so they always do in practice).
    const auto fourPoints = [oversampling] (const float* source, int d)
    {
        const float* p = source + oversampling * d;

        if (oversampling == 4)
        {
            const __m128 lanes01 = _mm_unpacklo_ps (_mm_loadu_ps (p), _mm_loadu_ps (p + 4));
            const __m128 lanes23 = _mm_unpacklo_ps (_mm_loadu_ps (p + 8), _mm_loadu_ps (p + 12));
            return _mm_movelh_ps (lanes01, lanes23);
        }

        return _mm_shuffle_ps (_mm_loadu_ps (p), _mm_loadu_ps (p + 4), _MM_SHUFFLE (2, 0, 2, 0));
    };

    const auto addOne = [&] (int d, bool accumulate)
    {
        const int p = oversampling * d;
        auto& slot = out[(base + d) & outMask];
        slot = accumulate ? (frame[p] * w[p]) + slot : w[p] * frame[p];
    };

    for (int d = 0; d < frameLen; d += 4)
    {
        const int slot = (base + d) & outMask;
        const bool accumulate = d + 3 < accumulateEnd;

        if (slot + 3 > outMask || (d < accumulateEnd && ! accumulate) || (oversampling != 4 && oversampling != 2))
        {
            for (int k = d; k < d + 4; ++k)
                addOne (k, (float) k < accumulateLength);

            continue;
        }

        const __m128 weighted = _mm_mul_ps (fourPoints (frame, d), fourPoints (w, d));
        _mm_storeu_ps (out + slot, accumulate ? _mm_add_ps (weighted, _mm_loadu_ps (out + slot)) : weighted);
    }
}
