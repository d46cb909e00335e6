#include "SpectralEngine.h"
#include "HartleyTransform.h"
#include "ZoneMap.h"
#include "VectorMaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // Non-finite samples would poison the running averages and phasors for good; absurdly large ones
    // would overflow the squared magnitudes. Both are cut at the door.
    inline float sanitiseInput (float x) noexcept
    {
        if (! std::isfinite (x))
            return 0.0f;

        return juce::jlimit (-SpectralEngine::inputLimit, SpectralEngine::inputLimit, x);
    }
}

SpectralEngine::SpectralEngine (const ZoneMap& zoneMapToRead)
    : zoneMap (zoneMapToRead)
{
    setup (44100.0f, 4);
    epsilon = 1.0e-20f;
}

SpectralEngine::~SpectralEngine()
{
    releaseBuffers();
}

void SpectralEngine::releaseBuffers()
{
    const juce::ScopedLock sl (engineLock);

    buffersReady = false;

    window.release();
    onsetCounter.release();
    prevSum.release();
    sumRatio.release();

    for (int ch = 0; ch < 2; ++ch)
    {
        avgMag[ch].release();
        inRing[ch].release();
        outRing[ch].release();
        magnitude[ch].release();
        stepPhasor[ch].release();
        prevPhasor[ch].release();
        outPhasor[ch].release();
        frameBuffer[ch].release();
        binRow[ch].release();
        lookupRow[ch].release();
    }

    binZone.release();
    binZoneIndex.release();
    unrolledInput.release();
    windowBySubPoint.release();
    transform.reset();
}

void SpectralEngine::setup (float newSampleRate, int newOversampling)
{
    const juce::ScopedLock sl (engineLock);

    releaseBuffers();

    channelCount = 2;
    oversampling = newOversampling;
    sampleRate = newSampleRate;
    transformSize = 8192;
    binCount = 4096;

    transform = std::make_unique<HartleyTransform> (transformSize);
    hopsPerFrame = 4.0f;
    hopFraction = 0.25f;

    frameLen = 8192 / oversampling;
    inMask = frameLen - 1;
    outMask = 2 * frameLen - 1;
    halfFrame = frameLen / 2;
    hopSize = (float) frameLen * 0.25f;
    accumulateLength = (float) frameLen - hopSize;

    allocateBuffers();

    inIndex = 0;
    outIndex = 0;
    hopCounter = 0;

    binHz = sampleRate / (float) transformSize;
    synthesisScale = 1.0f / (2.0f * (float) transformSize);

    makeSqrtHann();

    buffersReady = true;
}

void SpectralEngine::setOnsetLengthMs (int zoneIndex, float milliseconds)
{
    if (! juce::isPositiveAndBelow (zoneIndex, (int) zoneSettings.size()))
        return;

    const juce::ScopedLock sl (engineLock);
    const float rate = sampleRate != 0.0f ? sampleRate : 44100.0f;
    zoneSettings[(size_t) zoneIndex].onsetLengthFrames.store (((milliseconds * 0.001f) * rate) / hopSize,
                                                              std::memory_order_relaxed);
}

void SpectralEngine::allocateBuffers()
{
    const auto n = (size_t) transformSize;
    const auto bins = (size_t) binCount;

    window.allocate (n);
    onsetCounter.allocate (bins);
    prevSum.allocate (bins);
    sumRatio.allocate (bins);

    for (int ch = 0; ch < 2; ++ch)
    {
        avgMag[ch].allocate (bins);
        inRing[ch].allocate (n);
        outRing[ch].allocate (2 * n);
        magnitude[ch].allocate (bins);
        stepPhasor[ch].allocate (n);
        prevPhasor[ch].allocate (n);
        outPhasor[ch].allocate (n);
        frameBuffer[ch].allocate (n);
        binRow[ch].allocate (bins);
        lookupRow[ch].allocate (bins);
    }

    binZone.allocate (bins);
    binZoneIndex.allocate (bins);
    unrolledInput.allocate ((size_t) frameLen + 8);
    windowBySubPoint.allocate (n);

    displayFrames.clear();
}

void SpectralEngine::makeSqrtHann()
{
    const double step = juce::MathConstants<double>::twoPi / (double) (transformSize - 1);
    double angle = 0.0;

    for (int k = 0; k < transformSize; ++k)
    {
        const auto hann = (float) ((1.0 - std::cos (angle)) * 0.5);
        window.data[k] = std::sqrt (hann);
        angle += step;
    }

    for (int k = 0; k < frameLen; ++k)
        for (int l = 0; l < oversampling; ++l)
            windowBySubPoint.data[l * frameLen + k] = window.data[oversampling * k + l];
}

void SpectralEngine::processSample (float in0, float in1, float& out0, float& out1)
{
    const juce::ScopedLock sl (engineLock);

    if (! buffersReady)
    {
        out0 = 0.0f;
        out1 = 0.0f;
        return;
    }

    inIndex = (inIndex + 1) & inMask;
    inRing[0].data[inIndex] = sanitiseInput (in0);
    inRing[1].data[inIndex] = sanitiseInput (in1);

    const int r = (outIndex - frameLen) & outMask;
    out0 = outRing[0].data[r];
    out1 = outRing[1].data[r];

    hopCounter += 1;
    outIndex = (outIndex + 1) & outMask;

    if ((float) hopCounter >= hopSize)
    {
        hopCounter = 0;

        if (bypassed.load (std::memory_order_relaxed))
            runBypassFrame();
        else
            runProcessedFrame();
    }
}

void SpectralEngine::runBypassFrame()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* out = outRing[ch].data;
        const auto* in = inRing[ch].data;

        for (int t = 0; t < frameLen; ++t)
            out[(outIndex - halfFrame + t) & outMask] = in[(inIndex - halfFrame + t) & inMask];
    }
}

void SpectralEngine::runProcessedFrame()
{
    oversampleChannel (0);
    oversampleChannel (1);

    analyseFrame();
    phaseDifference (0);
    estimateFrequencyRows (0);
    phaseDifference (1);
    estimateFrequencyRows (1);
    classifyBins();

    for (int ch = 0; ch < 2; ++ch)
    {
        synthesiseChannel (ch);
        overlapAddChannel (ch);
    }
}

void SpectralEngine::oversampleChannel (int ch)
{
    const auto* in = inRing[ch].data;
    auto* dest = frameBuffer[ch].data;
    float* unrolled = unrolledInput.data;

    // unrolled[k + i] is neighbour i - 1 of element k (input slot t - 1 + i, around the ring):
    // the ring's used slots copied from slot inIndex - frameLen - 1 on, wrapping at frameLen.
    for (int done = 0, slot = (inIndex - frameLen - 1) & inMask; done < frameLen + 3; slot = 0)
    {
        const int run = std::min (frameLen + 3 - done, frameLen - slot);
        std::memcpy (unrolled + done, in + slot, sizeof (float) * (size_t) run);
        done += run;
    }

    // Four elements side by side in the lanes, one sub-point l after the other; every lane
    // computes exactly what the single-point formula computes. The four results of an element
    // are then transposed into place.
    if (oversampling == 4)
    {
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 oneAndHalf = _mm_set1_ps (1.5f);
        const __m128 twoAndHalf = _mm_set1_ps (2.5f);
        const __m128 two = _mm_set1_ps (2.0f);

        for (int k = 0; k < frameLen; k += 4)
        {
            const __m128 s0 = _mm_loadu_ps (unrolled + k);
            const __m128 s1 = _mm_loadu_ps (unrolled + k + 1);
            const __m128 s2 = _mm_loadu_ps (unrolled + k + 2);
            const __m128 s3 = _mm_loadu_ps (unrolled + k + 3);
            __m128 points[4];

            for (int l = 0; l < 4; ++l)
            {
                const __m128 x = _mm_set1_ps ((float) l / 4.0f);
                const __m128 wp = _mm_loadu_ps (windowBySubPoint.data + l * frameLen + k);
                const __m128 a = _mm_mul_ps (wp, s0);
                const __m128 b = _mm_mul_ps (wp, s1);
                const __m128 c = _mm_mul_ps (wp, s2);
                const __m128 d = _mm_mul_ps (wp, s3);

                const __m128 cubic = _mm_add_ps (_mm_sub_ps (_mm_sub_ps (_mm_mul_ps (oneAndHalf, b), _mm_mul_ps (half, a)),
                                                             _mm_mul_ps (oneAndHalf, c)),
                                                 _mm_mul_ps (half, d));
                const __m128 square = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (a, _mm_mul_ps (twoAndHalf, b)), _mm_mul_ps (two, c)),
                                                  _mm_mul_ps (half, d));
                const __m128 linear = _mm_sub_ps (_mm_mul_ps (half, c), _mm_mul_ps (half, a));

                points[l] = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (cubic, x), square), x),
                                                                linear), x), b);
            }

            _MM_TRANSPOSE4_PS (points[0], points[1], points[2], points[3]);

            for (int e = 0; e < 4; ++e)
                _mm_storeu_ps (dest + 4 * (k + e), points[e]);
        }
    }
    else
    {
        const __m128 oneMinusHalf = _mm_set1_ps (1.0f - 0.5f);
        const __m128 half = _mm_set1_ps (0.5f);

        for (int k = 0; k < frameLen; k += 4)
        {
            const __m128 s1 = _mm_loadu_ps (unrolled + k + 1);
            const __m128 s2 = _mm_loadu_ps (unrolled + k + 2);
            const __m128 w0 = _mm_loadu_ps (windowBySubPoint.data + k);
            const __m128 w1 = _mm_loadu_ps (windowBySubPoint.data + frameLen + k);

            // Sub-point 0 (x = 0) and sub-point 1 (x = 1/2) of four elements, then interleaved.
            const __m128 p0 = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (w0, s1), _mm_set1_ps (1.0f)),
                                          _mm_mul_ps (_mm_mul_ps (w0, s2), _mm_setzero_ps()));
            const __m128 p1 = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (w1, s1), oneMinusHalf),
                                          _mm_mul_ps (_mm_mul_ps (w1, s2), half));

            _mm_storeu_ps (dest + 2 * k, _mm_unpacklo_ps (p0, p1));
            _mm_storeu_ps (dest + 2 * k + 4, _mm_unpackhi_ps (p0, p1));
        }
    }
}

//==============================================================================
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    inline __m128 load (const float* p) noexcept            { return _mm_loadu_ps (p); }
    inline void store (float* p, __m128 v) noexcept         { _mm_storeu_ps (p, v); }
    inline __m128i loadInts (const int32_t* p) noexcept     { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); }
    inline void storeInts (int32_t* p, __m128i v) noexcept  { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v); }
    inline __m128 splat (float x) noexcept                  { return _mm_set1_ps (x); }

    // The transform leaves bin j's pair at elements j and N - j. Reversing elements
    // N/2 + 1 .. N - 1 (the exchange of N - j with N/2 + j for every j from 1 to N/4 - 1) moves the
    // second half of each pair to binCount + j, and moves it back before the inverse transform.
    inline void reorderUpperHalf (float* values, int size) noexcept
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

    // A transient age as the display reads it. Counters that run for days, or a zone length that
    // is vanishingly small, give products beyond the 32-bit range: they saturate rather than wrap.
    inline int32_t truncateAge (float product) noexcept
    {
        if (product != product)
            return 0;

        if (product <= -2147483648.0f)
            return std::numeric_limits<int32_t>::min();

        if (product >= 2147483648.0f)
            return std::numeric_limits<int32_t>::max();

        return (int32_t) product;
    }

    // The highest-numbered zone whose bit is set in a cell; 0 for cells 0 and 1.
    inline int highestZone (unsigned cell) noexcept
    {
        int zone = 0;

        for (unsigned rest = cell >> 1; rest != 0; rest >>= 1)
            ++zone;

        return zone;
    }
}

float SpectralEngine::log2Fast (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const auto exponent = (int32_t) ((bits >> 23) & 255u);
    const uint32_t mantissaBits = (bits & 0x807FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof m);
    return (2.0f - m * 0.33333334f) * m - 0.6666667f + (float) (exponent - 128);
}

void SpectralEngine::analyseFrame()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        transform->performTransform (frameBuffer[ch].data);
        reorderUpperHalf (frameBuffer[ch].data, transformSize);
    }

    const float a = averaging.load (relaxed);
    const __m128 keep = splat (a);
    const __m128 take = splat (1.0f - a);
    const __m128 eps = splat (epsilon);
    const __m128 two = splat (2.0f);
    const __m128i onsetMark = _mm_set1_epi32 (-1);
    const __m128i counterLimit = _mm_set1_epi32 (std::numeric_limits<int32_t>::max());
    const __m128i one = _mm_set1_epi32 (1);

    for (int j = 0; j < binCount; j += 4)
    {
        // The channel sum starts at 0 and takes channel 0's magnitude, then channel 1's.
        __m128 sum = _mm_setzero_ps();

        for (int ch = 0; ch < 2; ++ch)
        {
            const __m128 re = load (frameBuffer[ch].data + j);
            const __m128 im = load (frameBuffer[ch].data + binCount + j);
            const __m128 m = _mm_sqrt_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im)), eps));
            store (magnitude[ch].data + j, m);
            store (avgMag[ch].data + j, _mm_add_ps (_mm_mul_ps (load (avgMag[ch].data + j), keep), _mm_mul_ps (m, take)));
            sum = _mm_add_ps (sum, m);
        }

        const __m128 ratio = _mm_div_ps (sum, _mm_add_ps (load (prevSum.data + j), eps));
        store (prevSum.data + j, sum);
        store (sumRatio.data + j, ratio);

        // More than doubled (or no number at all): an onset. Otherwise one frame older; a counter
        // that has counted for the 2^31 frames of some months stays at its limit.
        const __m128i onset = _mm_castps_si128 (_mm_cmpnle_ps (ratio, two));
        const __m128i counter = loadInts (onsetCounter.data + j);
        const __m128i older = _mm_add_epi32 (counter, _mm_andnot_si128 (_mm_cmpeq_epi32 (counter, counterLimit), one));
        storeInts (onsetCounter.data + j, VectorMaths::select (onset, onsetMark, older));
    }
}

void SpectralEngine::phaseDifference (int ch)
{
    const float* re = frameBuffer[ch].data;
    const float* im = frameBuffer[ch].data + binCount;
    float* stepRe = stepPhasor[ch].data;
    float* stepIm = stepPhasor[ch].data + binCount;
    float* prevRe = prevPhasor[ch].data;
    float* prevIm = prevPhasor[ch].data + binCount;
    const __m128 one = splat (1.0f);
    const __m128i onsetMark = _mm_set1_epi32 (-1);

    for (int j = 0; j < binCount; j += 4)
    {
        const __m128 r = _mm_div_ps (one, load (magnitude[ch].data + j));
        const __m128 zr = _mm_mul_ps (r, load (re + j));
        const __m128 zi = _mm_mul_ps (r, load (im + j));
        const __m128 pr = load (prevRe + j);
        const __m128 pi = load (prevIm + j);

        // z times the conjugate of the previous z; on an onset frame the unit phasor itself.
        const __m128 onset = _mm_castsi128_ps (_mm_cmpeq_epi32 (loadInts (onsetCounter.data + j), onsetMark));
        const __m128 sr = _mm_add_ps (_mm_mul_ps (zr, pr), _mm_mul_ps (zi, pi));
        const __m128 si = _mm_sub_ps (_mm_mul_ps (zi, pr), _mm_mul_ps (zr, pi));

        store (stepRe + j, VectorMaths::select (onset, zr, sr));
        store (stepIm + j, VectorMaths::select (onset, zi, si));
        store (prevRe + j, zr);
        store (prevIm + j, zi);
    }
}

void SpectralEngine::estimateFrequencyRows (int ch)
{
    const float* stepRe = stepPhasor[ch].data;
    const float* stepIm = stepPhasor[ch].data + binCount;
    float* rows = binRow[ch].data;
    float* lookupRows = lookupRow[ch].data;

    const __m128 hopShare = splat (hopFraction);
    const __m128 hops = splat (hopsPerFrame);
    const __m128 hz = splat (binHz);
    const __m128 factor = splat ((float) oversampling);
    const __m128 topRow = splat (511.0f);
    const __m128 aboveScale = splat (512.0f);
    const __m128 scaleEnd = splat (22050.0f);
    const __m128 hostRate = splat (sampleRate);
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
        const __m128 folded = _mm_andnot_ps (VectorMaths::signBits(), _mm_sub_ps (frequency, multiple));
        const __m128 heard = VectorMaths::select (above, folded, frequency);

        const __m128 x = _mm_mul_ps (heard, splat (0.0022727272f));
        __m128 row = _mm_add_ps (_mm_mul_ps (VectorMaths::log2Fast (x), splat (45.088234f)), splat (259.25735f));
        row = VectorMaths::select (_mm_cmpge_ps (row, _mm_setzero_ps()), _mm_min_ps (row, topRow), _mm_setzero_ps());
        store (rows + j, VectorMaths::select (above, aboveScale, row));
        store (lookupRows + j, VectorMaths::select (_mm_cmpge_ps (heard, scaleEnd), aboveScale, row));
    }
}

void SpectralEngine::classifyBins()
{
    // The settings as this frame reads them: each value once, at the start of the frame.
    const bool isInverted = inverted.load (relaxed);
    const int solo = soloZone.load (relaxed);

    float rotCos[8], rotSin[8], ageScale[8];
    bool hasAge[8];

    for (size_t z = 0; z < 8; ++z)
    {
        const auto& settings = zoneSettings[z];
        const float length = settings.onsetLengthFrames.load (relaxed);
        rotCos[z] = settings.rotCos.load (relaxed);
        rotSin[z] = settings.rotSin.load (relaxed);
        hasAge[z] = length > 0.0f;
        ageScale[z] = hasAge[z] ? 3.0f / length : 0.0f;
    }

    // What a cell means this frame: the zone whose settings the bin gets (-1 none), the zone that
    // gives it its transient age (-1 none), and what happens to its magnitudes.
    enum class Action : int8_t { silence, rotate, keep };

    struct Decision
    {
        int8_t settingsZone;
        int8_t ageZone;
        Action action;
    };

    Decision decisions[256];

    for (unsigned cell = 0; cell < 256; ++cell)
    {
        const auto zone = (int8_t) highestZone (cell);
        const bool soloMatches = solo < 0 || zone == solo;
        auto& d = decisions[cell];

        if (! isInverted)
        {
            if (cell == 0)
                d = { -1, -1, Action::silence };
            else if (soloMatches)
                d = { zone, zone, Action::rotate };
            else
                d = { -1, zone, Action::silence };
        }
        else
        {
            if (cell == 0)
                d = { 0, 0, Action::keep };
            else if (soloMatches)
                d = { -1, -1, Action::silence };
            else
                d = { zone, zone, Action::keep };
        }
    }

    const uint8_t* cells = zoneMap.data();
    DisplayPoint* frame = displayFrames.beginFrame();

    float* m0 = magnitude[0].data;
    float* m1 = magnitude[1].data;
    const int32_t* counters = onsetCounter.data;

    alignas (16) float pans[4], rows[4], amplitudes[4];
    alignas (16) int32_t cellIndex[4], insideMap[4];

    const __m128 one = splat (1.0f);
    const __m128 tiny = splat (1.0e-20f);

    for (int j = 0; j < binCount; j += 4)
    {
        const __m128 a0 = _mm_add_ps (load (avgMag[0].data + j), tiny);
        const __m128 a1 = _mm_add_ps (load (avgMag[1].data + j), tiny);
        const __m128 pan = VectorMaths::select (_mm_cmpgt_ps (a0, a1),
                                                _mm_sub_ps (_mm_div_ps (a1, a0), one),
                                                _mm_sub_ps (_mm_sub_ps (splat (2.0f), _mm_div_ps (a0, a1)), one));
        const __m128 row = _mm_mul_ps (_mm_add_ps (load (binRow[1].data + j), load (binRow[0].data + j)), splat (0.5f));
        const __m128 lookup = _mm_mul_ps (_mm_add_ps (load (lookupRow[1].data + j), load (lookupRow[0].data + j)), splat (0.5f));
        const __m128 column = _mm_add_ps (_mm_mul_ps (pan, splat (256.0f)), splat (255.0f));

        store (pans, pan);
        store (rows, row);
        store (amplitudes, _mm_add_ps (a1, a0));

        // No zone covers row 511 or column 511, and none can reach beyond the map: the top row 510
        // holds everything from its frequency up (rows 511 and 512), column 0 hard-left sound
        // (column -1) and column 510 hard-right sound (column 511), so zones that reach an edge
        // keep what lies beyond it. A column that is no number lies in no zone.
        const __m128 inside = _mm_cmpord_ps (column, column);
        const __m128i c = _mm_cvttps_epi32 (_mm_max_ps (_mm_min_ps (column, splat (510.0f)), _mm_setzero_ps()));
        const __m128i r = _mm_cvttps_epi32 (_mm_max_ps (_mm_min_ps (lookup, splat (510.0f)), _mm_setzero_ps()));
        const __m128i index = _mm_and_si128 (_mm_or_si128 (_mm_slli_epi32 (r, 9), c), _mm_castps_si128 (inside));
        storeInts (cellIndex, index);
        storeInts (insideMap, _mm_castps_si128 (inside));

        for (int k = 0; k < 4; ++k)
        {
            const int bin = j + k;
            auto& point = frame[bin];
            point.pan = pans[k];
            point.row = rows[k];
            point.amplitude = amplitudes[k];

            const auto cell = (unsigned) (cells[cellIndex[k]] & (uint8_t) insideMap[k]);
            const auto& decision = decisions[cell];

            if (decision.ageZone >= 0 && hasAge[decision.ageZone])
                point.age = truncateAge ((float) counters[bin] * ageScale[decision.ageZone]);

            binZone.data[bin] = decision.settingsZone >= 0 ? &zoneSettings[(size_t) decision.settingsZone] : nullptr;
            binZoneIndex.data[bin] = decision.settingsZone >= 0 ? decision.settingsZone : 8;

            if (decision.action == Action::silence)
            {
                m0[bin] = 0.0f;
                m1[bin] = 0.0f;
            }
            else if (decision.action == Action::rotate)
            {
                rotateBin (bin, rotCos[decision.settingsZone], rotSin[decision.settingsZone]);
            }
        }
    }

    // Every record is written: now the display may read the frame.
    displayFrames.publishFrame();
}

void SpectralEngine::rotateBin (int j, float c, float s) noexcept
{
    const float M0 = magnitude[0].data[j];
    const float M1 = magnitude[1].data[j];

    // A channel that is all but silent takes the other's phase, so the rotation can move sound
    // into it with a phase that belongs to the sound.
    const auto copyPhase = [this, j] (int from, int to)
    {
        for (const int e : { j, binCount + j })
        {
            outPhasor[to].data[e] = outPhasor[from].data[e];
            stepPhasor[to].data[e] = stepPhasor[from].data[e];
        }
    };

    if (std::abs (M0) < 1.0e-5f && std::abs (M1) > 1.5f)
    {
        copyPhase (1, 0);
        magnitude[0].data[j] = std::abs (M1 * s);
        magnitude[1].data[j] = std::abs (M1 * c);
    }
    else if (std::abs (M1) < 1.0e-5f && std::abs (M0) > 1.5f)
    {
        copyPhase (0, 1);
        magnitude[0].data[j] = std::abs (M0 * c);
        magnitude[1].data[j] = std::abs (M0 * s);
    }
    else
    {
        magnitude[0].data[j] = std::abs (M0 * c - M1 * s);
        magnitude[1].data[j] = std::abs (M1 * c + M0 * s);
    }
}

void SpectralEngine::synthesiseChannel (int ch)
{
    const bool withGains = ! inverted.load (relaxed);

    for (size_t z = 0; z < 8; ++z)
    {
        const auto& settings = zoneSettings[z];
        zoneGains[z] = { settings.onsetGain.load (relaxed), settings.sustainGain.load (relaxed),
                         settings.onsetLengthFrames.load (relaxed) };
    }

    // Bins without a zone are silenced, magnitude 0: neutral gains leave them at 0.
    zoneGains[8] = {};

    const float* stepRe = stepPhasor[ch].data;
    const float* stepIm = stepPhasor[ch].data + binCount;
    float* outRe = outPhasor[ch].data;
    float* outIm = outPhasor[ch].data + binCount;
    float* re = frameBuffer[ch].data;
    float* im = frameBuffer[ch].data + binCount;

    const __m128 scale = splat (synthesisScale);
    const __m128 one = splat (1.0f);
    const __m128i onsetMark = _mm_set1_epi32 (-1);

    for (int j = 0; j < binCount; j += 4)
    {
        const __m128i counter = loadInts (onsetCounter.data + j);
        const __m128 onset = _mm_castsi128_ps (_mm_cmpeq_epi32 (counter, onsetMark));
        const __m128 sr = load (stepRe + j);
        const __m128 si = load (stepIm + j);
        const __m128 pr = load (outRe + j);
        const __m128 pi = load (outIm + j);

        // Reset to the analysed phase on the onset frame, otherwise advanced by the step.
        const __m128 nr = VectorMaths::select (onset, sr, _mm_sub_ps (_mm_mul_ps (sr, pr), _mm_mul_ps (si, pi)));
        const __m128 ni = VectorMaths::select (onset, si, _mm_add_ps (_mm_mul_ps (sr, pi), _mm_mul_ps (si, pr)));
        store (outRe + j, nr);
        store (outIm + j, ni);

        __m128 e = load (magnitude[ch].data + j);

        if (withGains)
        {
            const auto& g0 = zoneGains[(size_t) binZoneIndex.data[j]];
            const auto& g1 = zoneGains[(size_t) binZoneIndex.data[j + 1]];
            const auto& g2 = zoneGains[(size_t) binZoneIndex.data[j + 2]];
            const auto& g3 = zoneGains[(size_t) binZoneIndex.data[j + 3]];
            const __m128 og = _mm_setr_ps (g0.onsetGain, g1.onsetGain, g2.onsetGain, g3.onsetGain);
            const __m128 sg = _mm_setr_ps (g0.sustainGain, g1.sustainGain, g2.sustainGain, g3.sustainGain);
            const __m128 length = _mm_setr_ps (g0.onsetLengthFrames, g1.onsetLengthFrames, g2.onsetLengthFrames, g3.onsetLengthFrames);

            // The cross-fade position, 0 to 1; a length of 0 (no number, or infinite) means 1.
            __m128 l = _mm_div_ps (_mm_cvtepi32_ps (counter), length);
            l = _mm_max_ps (_mm_min_ps (l, one), _mm_setzero_ps());

            const __m128 atOnset = _mm_mul_ps (e, og);
            const __m128 crossFade = _mm_add_ps (_mm_mul_ps (atOnset, _mm_sub_ps (one, l)), _mm_mul_ps (_mm_mul_ps (e, sg), l));
            e = VectorMaths::select (onset, atOnset, crossFade);
        }

        store (re + j, _mm_mul_ps (_mm_mul_ps (e, nr), scale));
        store (im + j, _mm_mul_ps (_mm_mul_ps (e, ni), scale));
    }

    reorderUpperHalf (frameBuffer[ch].data, transformSize);
    transform->performTransform (frameBuffer[ch].data);
}

void SpectralEngine::overlapAddChannel (int ch)
{
    auto* out = outRing[ch].data;
    const auto* frame = frameBuffer[ch].data;
    const auto* w = window.data;
    const int base = outIndex - frameLen;
    const int accumulateEnd = (int) std::ceil (accumulateLength);

    // Every oversampling-th point of four elements at a time, as long as their four ring slots
    // lie side by side (frames start on hop boundaries, so they always do in practice).
    const auto fourPoints = [this] (const float* source, int d)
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
