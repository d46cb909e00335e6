/*
 * Runs a stereo spectral processor sample by sample or in blocks: sanitised inputs go into a ring
 * of frameLen slots, and outputs are read from a ring of twice that, frameLen samples behind
 * outIndex. At the end of each hop, endRun either copies input to output (bypass) or runs a frame.
 * A frame oversamples and transforms both channels, measures bins, finds phase steps and frequency
 * rows, and classifies bins. It then resynthesises, inverse transforms and overlap-adds each
 * channel. engineLock serialises setup, buffer release, onset-length changes and processing;
 * buffersReady gates processing.
 */
#include "SpectralEngine.h"
#include "BinClassification.h"
#include "FrameAnalysis.h"
#include "HartleyTransform.h"
#include "Oversampling.h"
#include "Resynthesis.h"
#include "VectorMaths.h"
#include "ZoneMap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // Non-finite samples would poison the running averages and phasors for good; absurdly large ones
    // would overflow the squared magnitudes. Both are cut at the door. A sample that passes keeps
    // its own bits, a denormal included, whether or not the caller flushes them: a per-sample call
    // and a run of samples leave the same bits in the rings.
    inline __m128 sanitiseLanes (__m128 x) noexcept
    {
        using namespace VectorMaths;
        // Clearing the sign bit gives |x|; |x| <= FLT_MAX fails for infinities and for NaN (every
        // NaN comparison is false), so the final mask turns them into +0.
        const __m128 finite = _mm_cmple_ps (_mm_andnot_ps (signBits(), x), splat (FLT_MAX));
        const __m128 upper = splat (SpectralEngine::inputLimit);
        const __m128 lower = splat (-SpectralEngine::inputLimit);
        // For x = 2 inputLimit the result is inputLimit; a NaN passes both selects unchanged and
        // only the mask stops it.
        return _mm_and_ps (finite, select (_mm_cmplt_ps (x, lower), lower, select (_mm_cmplt_ps (upper, x), upper, x)));
    }

    inline float sanitiseInput (float x) noexcept
    {
        return _mm_cvtss_f32 (sanitiseLanes (_mm_set_ss (x)));
    }

    void sanitiseInputs (const float* in, float* out, int numSamples) noexcept
    {
        int i = 0;

        // Four samples per step with unaligned loads and stores; up to three left over take the
        // scalar path through the same lane code.
        for (; i + 4 <= numSamples; i += 4)
            _mm_storeu_ps (out + i, sanitiseLanes (_mm_loadu_ps (in + i)));

        for (; i < numSamples; ++i)
            out[i] = sanitiseInput (in[i]);
    }

    // Calls copy (slot, offset, count) for the runs of ring slots first, first + 1, ... (around the
    // ring of mask + 1 slots) that numSamples samples take, offset counting the samples.
    template <typename Copy>
    void forEachRingRun (int first, int mask, int numSamples, Copy&& copy)
    {
        for (int done = 0; done < numSamples;)
        {
            const int slot = (first + done) & mask;
            // Example: mask 2047, first 2046, five samples gives copy (2046, 0, 2), then copy (0,
            // 2, 3).
            const int count = std::min (numSamples - done, mask + 1 - slot);
            copy (slot, done, count);
            done += count;
        }
    }
}

SpectralEngine::SpectralEngine (const ZoneMap& zoneMapToRead)
    : zoneMap (zoneMapToRead)
{
    instructionSet = VectorMaths::widestInstructionSet();
    setup (44100.0f, 4);
    epsilon = 1.0e-20f;
}

SpectralEngine::~SpectralEngine()
{
    releaseBuffers();
}

void SpectralEngine::releaseBuffers()
{
    // juce::CriticalSection is re-entrant, so setup may call this while holding the lock.
    // buffersReady stays false until setup finishes, so if the transform's constructor throws,
    // processing outputs silence.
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
    // The transform is always 8192 points with half as many bins; oversampling changes only how
    // many input samples fill a frame.
    transformSize = 8192;
    binCount = 4096;

    transform = std::make_unique<HartleyTransform> (transformSize);
    hopsPerFrame = 4.0f;
    hopFraction = 0.25f;

    // Oversampling 4 gives frameLen 2048, hopSize 512 and accumulateLength 1536; 2 gives 4096,
    // 1024 and 3072. The masks need a power-of-two frameLen.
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

    // At 44100 Hz binHz is about 5.38. synthesisScale is 1 / 16384, which includes the factor N
    // that the unnormalised inverse Hartley transform multiplies by.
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
    // Example: 50 ms at 44100 Hz with hopSize 512 stores 2205 / 512, about 4.31 frames.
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
        // Phasors hold binCount real parts, then binCount imaginary parts.
        stepPhasor[ch].allocate (n);
        prevPhasor[ch].allocate (n);
        outPhasor[ch].allocate (n);
        frameBuffer[ch].allocate (n);
        binRow[ch].allocate (bins);
        lookupRow[ch].allocate (bins);
    }

    binZone.allocate (bins);
    binZoneIndex.allocate (bins);
    unrolledInput.allocate ((size_t) Oversampling::scratchLength (frameLen));
    windowBySubPoint.allocate (n);

    displayFrames.clear();
}

void SpectralEngine::makeSqrtHann()
{
    // The step 2 pi / (N - 1) makes a symmetric window starting at 0. The same square-rooted
    // values weight both the analysis frame and the overlap-add, so their product is Hann.
    const double step = juce::MathConstants<double>::twoPi / (double) (transformSize - 1);
    double angle = 0.0;

    for (int k = 0; k < transformSize; ++k)
    {
        const auto hann = (float) ((1.0 - std::cos (angle)) * 0.5);
        window.data[k] = std::sqrt (hann);
        angle += step;
    }

    // Its first frameLen floats, sub-point 0 of each element, are the row overlapAdd weights with.
    Oversampling::regroupWindow (window.data, frameLen, oversampling, windowBySubPoint.data);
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

    // Pre-incremented, so inIndex always names the newest sample, the slot oversampleFrame treats
    // as the frame's end.
    inIndex = (inIndex + 1) & inMask;
    inRing[0].data[inIndex] = sanitiseInput (in0);
    inRing[1].data[inIndex] = sanitiseInput (in1);

    const int r = (outIndex - frameLen) & outMask;
    out0 = outRing[0].data[r];
    out1 = outRing[1].data[r];

    outIndex = (outIndex + 1) & outMask;
    endRun (1);
}

void SpectralEngine::processBlock (const float* in0, const float* in1, float* out0, float* out1, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        // A setup on another thread waits for the end of a run, never for the end of the block.
        const juce::ScopedLock sl (engineLock);

        if (! buffersReady)
        {
            std::fill (out0 + done, out0 + numSamples, 0.0f);
            std::fill (out1 + done, out1 + numSamples, 0.0f);
            return;
        }

        // Up to and including the sample that ends the hop. Every input of the run is in the rings
        // before any output is written, so the outputs may overwrite the inputs.
        const int toHop = std::max (1, (int) std::ceil (hopSize) - hopCounter);
        // Example: hopSize 512 and hopCounter 500 allow at most 12 samples, the last of which
        // starts the frame exactly where processSample would; max keeps a run at least one sample
        // long.
        const int run = std::min (numSamples - done, toHop);

        const float* in[] = { in0 + done, in1 + done };
        float* out[] = { out0 + done, out1 + done };

        for (int ch = 0; ch < 2; ++ch)
            forEachRingRun (inIndex + 1, inMask, run, [&, ch] (int slot, int offset, int count)
            {
                // Slots from the one after the newest, just as processSample would fill them one
                // by one.
                sanitiseInputs (in[ch] + offset, inRing[ch].data + slot, count);
            });

        for (int ch = 0; ch < 2; ++ch)
            forEachRingRun (outIndex - frameLen, outMask, run, [&, ch] (int slot, int offset, int count)
            {
                std::memcpy (out[ch] + offset, outRing[ch].data + slot, sizeof (float) * (size_t) count);
            });

        inIndex = (inIndex + run) & inMask;
        outIndex = (outIndex + run) & outMask;
        endRun (run);
        done += run;
    }
}

void SpectralEngine::endRun (int numSamples)
{
    hopCounter += numSamples;

    // The reset to 0 makes a hop ceil (hopSize) samples. bypassed is read once per hop, so one
    // choice covers the whole frame.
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

        // inIndex and outIndex start at 0 and advance together, so input and output slots here
        // agree modulo frameLen; the copy overwrites rather than adds.
        for (int t = 0; t < frameLen; ++t)
            out[(outIndex - halfFrame + t) & outMask] = in[(inIndex - halfFrame + t) & inMask];
    }
}

void SpectralEngine::runProcessedFrame()
{
    // measureBins reads both channels' spectra, so both are oversampled and transformed first.
    // Each channel's phase steps precede its frequency rows, which read them.
    oversampleChannel (0);
    oversampleChannel (1);

    analyseFrame();
    phaseDifference (0);
    estimateFrequencyRows (0);
    phaseDifference (1);
    estimateFrequencyRows (1);
    // Uses every channel's rows and magnitudes, so it follows both analyses and precedes
    // synthesis.
    classifyBins();

    for (int ch = 0; ch < 2; ++ch)
    {
        synthesiseChannel (ch);
        overlapAddChannel (ch);
    }
}

void SpectralEngine::oversampleChannel (int ch)
{
    // unrolledInput is scratch shared by both channels; frameBuffer[ch] receives frameLen *
    // oversampling points, the full transform size.
    Oversampling::oversampleFrame (inRing[ch].data, inIndex, frameLen, oversampling, windowBySubPoint.data,
                                   unrolledInput.data, frameBuffer[ch].data, instructionSet);
}

void SpectralEngine::analyseFrame()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        transform->performTransform (frameBuffer[ch].data);
        FrameAnalysis::reorderSpectrum (frameBuffer[ch].data, transformSize, instructionSet);
    }

    FrameAnalysis::measureBins ({ frameBuffer[0].data, frameBuffer[1].data }, binCount, averaging.load (relaxed), epsilon,
                                { magnitude[0].data, magnitude[1].data }, { avgMag[0].data, avgMag[1].data },
                                prevSum.data, sumRatio.data, onsetCounter.data, instructionSet);
}

void SpectralEngine::phaseDifference (int ch)
{
    FrameAnalysis::phaseDifference (frameBuffer[ch].data, magnitude[ch].data, onsetCounter.data, binCount,
                                    stepPhasor[ch].data, prevPhasor[ch].data, instructionSet);
}

void SpectralEngine::estimateFrequencyRows (int ch)
{
    const FrameAnalysis::RowScale scale { hopFraction, hopsPerFrame, binHz, (float) oversampling, sampleRate };
    FrameAnalysis::estimateFrequencyRows (stepPhasor[ch].data, binCount, scale, binRow[ch].data, lookupRow[ch].data, instructionSet);
}

void SpectralEngine::classifyBins()
{
    const BinClassification::FrameRules rules (zoneSettings.data(), inverted.load (relaxed), soloZone.load (relaxed));

    const BinClassification::Bins bins {
        binCount,
        { avgMag[0].data, avgMag[1].data }, { binRow[0].data, binRow[1].data }, { lookupRow[0].data, lookupRow[1].data },
        onsetCounter.data,
        { magnitude[0].data, magnitude[1].data }, { stepPhasor[0].data, stepPhasor[1].data }, { outPhasor[0].data, outPhasor[1].data },
        binZone.data, binZoneIndex.data
    };

    BinClassification::classify (rules, zoneSettings.data(), zoneMap.data(), bins, displayFrames.beginFrame(), instructionSet);

    // Every record is written: now the display may read the frame.
    displayFrames.publishFrame();
}

void SpectralEngine::synthesiseChannel (int ch)
{
    const bool withGains = ! inverted.load (relaxed);
    // Read per channel, so every bin of one channel sees the same gains even if a zone changes
    // meanwhile.
    const auto gains = Resynthesis::readGains (zoneSettings.data());

    Resynthesis::synthesise (magnitude[ch].data, stepPhasor[ch].data, onsetCounter.data, binZoneIndex.data,
                             withGains ? &gains : nullptr, synthesisScale, binCount, outPhasor[ch].data, frameBuffer[ch].data, instructionSet);

    // The same call inverts the frame, the transform being its own inverse up to the factor
    // synthesisScale includes.
    transform->performTransform (frameBuffer[ch].data);
}

void SpectralEngine::overlapAddChannel (int ch)
{
    // The frame starts at outIndex - frameLen, the next slot read, so its first hop, already
    // summed with three earlier frames, plays over the next hop.
    Resynthesis::overlapAdd (frameBuffer[ch].data, windowBySubPoint.data, oversampling, frameLen, accumulateLength,
                             outIndex, outMask, outRing[ch].data, instructionSet);
}
