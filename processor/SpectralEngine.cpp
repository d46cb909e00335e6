/*
 * Runs a per-sample stereo frame processor. Each call pushes one input sample per channel into a
 * ring and reads one output sample a frame length behind. Every hop runs either a bypass copy or a
 * processed frame. A processed frame is upsampled into the transform-sized buffer with the
 * square-root Hann window applied, then passed through synthesis. It is then overlap-added back at
 * the original rate with the window applied again. One lock guards setup, release and every
 * sample.
 */
#include "processor/SpectralEngine.h"
#include "processor/HartleyTransform.h"

#include <algorithm>
#include <cmath>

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

SpectralEngine::SpectralEngine (TessarineAudioProcessor& owner)
    : processor (owner)
{
    // The display frames are allocated once here and only cleared by later setups; displayFrames
    // holds raw pointers into them.
    for (auto& frame : displayFrameStorage)
        frame.allocate (4096);

    for (size_t k = 0; k < displayFrames.size(); ++k)
        displayFrames[k] = displayFrameStorage[k].data;

    setup (44100.0f, 4);
    epsilon = 1.0e-20f;
}

SpectralEngine::~SpectralEngine()
{
    releaseBuffers();

    const juce::ScopedLock sl (engineLock);

    // The pointers are cleared under the lock before the storage they point into is freed.
    for (auto& p : displayFrames)
        p = nullptr;

    for (auto& frame : displayFrameStorage)
        frame.release();
}

void SpectralEngine::releaseBuffers()
{
    const juce::ScopedLock sl (engineLock);

    // Cleared under the lock, so processSample either finds every buffer in place or outputs
    // silence.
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
    }

    binZone.release();
    transform.reset();
}

void SpectralEngine::setup (float newSampleRate, int newOversampling)
{
    const juce::ScopedLock sl (engineLock);

    // engineLock is a juce::CriticalSection, which is re-entrant, so releaseBuffers can take it
    // again here.
    releaseBuffers();

    channelCount = 2;
    oversampling = newOversampling;
    sampleRate = newSampleRate;
    transformSize = 8192;
    binCount = 4096;

    transform = std::make_unique<HartleyTransform> (transformSize);
    displayWriteIndex.store (0, std::memory_order_release);
    hopsPerFrame = 4.0f;
    hopFraction = 0.25f;

    // With the default oversampling of 4, frameLen is 2048, inMask 2047, outMask 4095, halfFrame
    // 1024, hopSize 512 and accumulateLength 1536. The masks need frameLen to be a power of two.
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

    // For example, at 44100 Hz each transform bin spans 44100 / 8192, about 5.38 Hz.
    binHz = sampleRate / (float) transformSize;
    synthesisScale = 1.0f / (2.0f * (float) transformSize);

    makeSqrtHann();

    buffersReady = true;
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
    }

    binZone.allocate (bins);

    for (auto& frame : displayFrameStorage)
        frame.clear();
}

void SpectralEngine::makeSqrtHann()
{
    // Dividing by transformSize - 1 makes the window symmetric and zero at both ends; its square
    // root, applied in both passes, multiplies back to a Hann window.
    const double step = juce::MathConstants<double>::twoPi / (double) (transformSize - 1);
    double angle = 0.0;

    for (int k = 0; k < transformSize; ++k)
    {
        const auto hann = (float) ((1.0 - std::cos (angle)) * 0.5);
        window.data[k] = std::sqrt (hann);
        angle += step;
    }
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

    // The readout sits frameLen behind outIndex, the same slot where each overlap-added frame
    // begins.
    const int r = (outIndex - frameLen) & outMask;
    out0 = outRing[0].data[r];
    out1 = outRing[1].data[r];

    hopCounter += 1;
    outIndex = (outIndex + 1) & outMask;

    // With oversampling 4, a frame runs every 512 samples, four times per 2048-sample frame.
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
    const auto* w = window.data;

    // A Catmull-Rom cubic between s1 and s2, taken at x = 0, 0.25, 0.5 and 0.75; x = 0 gives w *
    // s1 exactly. Windowing each neighbour first equals windowing the result, because the cubic is
    // linear in the samples. 2048 * 4 points fill all 8192.
    if (oversampling == 4)
    {
        for (int k = 0; k < frameLen; ++k)
        {
            const int t = (inIndex - frameLen + k) & inMask;
            const float s0 = in[(t - 1) & inMask];
            const float s1 = in[t];
            const float s2 = in[(t + 1) & inMask];
            const float s3 = in[(t + 2) & inMask];

            for (int l = 0; l < 4; ++l)
            {
                const int p = 4 * k + l;
                const float x = (float) l / 4.0f;
                const float wp = w[p];
                const float a = wp * s0;
                const float b = wp * s1;
                const float c = wp * s2;
                const float d = wp * s3;

                dest[p] = (((1.5f * b - 0.5f * a - 1.5f * c + 0.5f * d) * x
                            + (a - 2.5f * b + 2.0f * c - 0.5f * d)) * x
                           + (0.5f * c - 0.5f * a)) * x + b;
            }
        }
    }
    else
    {
        // Other factors interpolate linearly between two neighbours; frameLen * oversampling is
        // always 8192.
        for (int k = 0; k < frameLen; ++k)
        {
            const int t = (inIndex - frameLen + k) & inMask;
            const float s1 = in[t];
            const float s2 = in[(t + 1) & inMask];

            for (int l = 0; l < oversampling; ++l)
            {
                const int p = oversampling * k + l;
                const float x = (float) l / (float) oversampling;
                const float wp = w[p];
                dest[p] = wp * s1 * (1.0f - x) + wp * s2 * x;
            }
        }
    }
}

void SpectralEngine::synthesiseChannel (int ch)
{
    // Until the analysis and resynthesis exist every bin is silenced: the frame is all zero.
    std::fill (frameBuffer[ch].data, frameBuffer[ch].data + transformSize, 0.0f);
}

void SpectralEngine::overlapAddChannel (int ch)
{
    auto* out = outRing[ch].data;
    const auto* frame = frameBuffer[ch].data;
    const auto* w = window.data;
    const int base = outIndex - frameLen;

    int d = 0;

    // The first accumulateLength samples overlap earlier frames and are added. The last hopSize
    // samples lie beyond every earlier frame and are overwritten, for example 1536 and 512 at
    // oversampling 4.
    for (; (float) d < accumulateLength; ++d)
    {
        // Taking every oversampling-th point brings the frame back down to the host rate, windowed
        // a second time.
        const int p = oversampling * d;
        auto& slot = out[(base + d) & outMask];
        slot = (frame[p] * w[p]) + slot;
    }

    for (; d < frameLen; ++d)
    {
        const int p = oversampling * d;
        out[(base + d) & outMask] = w[p] * frame[p];
    }
}
