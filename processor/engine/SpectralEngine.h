#pragma once

#include <juce_core/juce_core.h>

#include "DisplayFrames.h"
#include "EngineBuffer.h"
#include "ZoneMap.h"
#include "ZoneSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace VectorMaths { enum class InstructionSet; }

class HartleyTransform;

// The stereo analysis and resynthesis engine: a phase vocoder that runs one spectral frame every
// hop, keeps or silences each bin by the zone map's cell under it, shapes and rotates what it keeps,
// and publishes a display frame of every processed frame.
class SpectralEngine
{
public:
    explicit SpectralEngine (const ZoneMap& zoneMapToRead);
    ~SpectralEngine();

    // Rebuilds every buffer for the rate, clearing all history. Throws std::bad_alloc.
    void setup (float newSampleRate, int newOversampling);
    void releaseBuffers();

    // One stereo sample in, the sample of getFrameLength() + 1 calls earlier out; every hop a frame.
    void processSample (float in0, float in1, float& out0, float& out1);

    // numSamples stereo samples, with exactly the results of as many processSample calls: the
    // rings are filled and emptied a run at a time, a run ending at each hop's frame, and the lock
    // is taken once per run. Each output may be the buffer of its input (in place), and a mono
    // caller may pass one buffer for all four: it keeps the second output, as with processSample.
    void processBlock (const float* in0, const float* in1, float* out0, float* out1, int numSamples);

    // The delay of the engine's output behind its input is this plus one sample.
    int getFrameLength() const noexcept                 { return frameLen; }

    // A zone's onset-to-sustain cross-fade length from milliseconds to frames at the rate and hop size
    // of the last setup (44100 Hz before any). A setup on another thread changes both together, so they
    // are read and the result stored under the engine's lock.
    void setOnsetLengthMs (int zoneIndex, float milliseconds);

    // The display frames, which the display's render thread reads without a lock.
    const DisplayFrames& getDisplayFrames() const noexcept   { return displayFrames; }

    // Largest magnitude accepted at the input; far beyond any real signal, small enough that the
    // squared magnitudes of the transform stay finite.
    static constexpr float inputLimit = 1.0e6f;

    //==============================================================================
    // The settings, written by the parameter dispatch on whatever thread delivers a change and read
    // whole by the frame at their next use.
    std::atomic<bool> bypassed { false };
    std::array<ZoneSettings, ZoneMap::numZones> zoneSettings;
    std::atomic<int> soloZone { -1 };
    std::atomic<bool> inverted { false };
    std::atomic<float> averaging { 0.0f };

    // Tests and benchmarks reach the engine's buffers and its steps through this.
    struct TestAccess;

private:
    friend struct TestAccess;

    void allocateBuffers();
    void makeSqrtHann();
    void runBypassFrame();
    void runProcessedFrame();
    // After the ring indices have moved by the samples of a run: the frame, if the run ended a hop.
    void endRun (int numSamples);

    // The steps of a processed frame, in their order; runProcessedFrame runs them all.
    //
    // The last frame of input, oversampled and windowed, into frameBuffer[ch].
    void oversampleChannel (int ch);
    // Both channels' spectra, magnitudes, averaged magnitudes and onset counters.
    void analyseFrame();
    // Unit phasors and phase steps of one channel.
    void phaseDifference (int ch);
    // The frequency row of every bin of one channel, for the display and for the zone lookup.
    void estimateFrequencyRows (int ch);
    // Zone decisions, stereo rotation and the display frame, which it publishes.
    void classifyBins();
    // One channel's resynthesised frame in frameBuffer[ch], then its overlap-add into outRing[ch].
    void synthesiseChannel (int ch);
    void overlapAddChannel (int ch);

    //==============================================================================
    float sampleRate = 0.0f;
    int transformSize = 8192;
    int binCount = 4096;
    float hopsPerFrame = 4.0f;
    float hopFraction = 0.25f;
    int frameLen = 2048;
    int outMask = 4095;
    int inMask = 2047;
    int halfFrame = 1024;
    float hopSize = 512.0f;
    float accumulateLength = 1536.0f;
    int oversampling = 4;
    float synthesisScale = 1.0f / 16384.0f;
    float binHz = 0.0f;
    int inIndex = 0;
    int outIndex = 0;
    int hopCounter = 0;
    const ZoneMap& zoneMap;
    juce::CriticalSection engineLock;

    EngineBuffer<float> avgMag[2];
    EngineBuffer<float> inRing[2];
    EngineBuffer<float> outRing[2];
    EngineBuffer<float> magnitude[2];
    EngineBuffer<float> stepPhasor[2];
    EngineBuffer<float> prevPhasor[2];
    EngineBuffer<float> outPhasor[2];
    EngineBuffer<float> frameBuffer[2];
    EngineBuffer<float> binRow[2];
    // Each channel's row for the zone lookup. The oversampling leaves an image of every sound
    // above the host's Nyquist frequency; here it is folded back onto the frequency it mirrors, so
    // a zone hears the image where it hears the sound. binRow keeps the unfolded row for the
    // display, which shows no images.
    EngineBuffer<float> lookupRow[2];
    EngineBuffer<float> window;
    EngineBuffer<float> prevSum;
    EngineBuffer<float> sumRatio;
    EngineBuffer<int32_t> onsetCounter;
    EngineBuffer<const ZoneSettings*> binZone;
    // Each bin's zone as an index 0 .. numZones - 1 (numZones for none), beside binZone for the
    // resynthesis's four-bin loop.
    EngineBuffer<int32_t> binZoneIndex;

    std::unique_ptr<HartleyTransform> transform;

    // The display's render thread reads these without a lock, so they live as long as the engine:
    // setup only zeroes them and never frees or moves them.
    DisplayFrames displayFrames;

    float epsilon = 1.0e-20f;
    int channelCount = 2;

    // Scratch for the oversampling: the input ring unrolled from the oldest neighbour on, and the
    // window regrouped by sub-point (all points l of every element, then l + 1, ...). Built in
    // setup, so the frame needs neither index masks nor strided window reads; its first row is
    // the window at the points the overlap-add reads.
    EngineBuffer<float> unrolledInput;
    EngineBuffer<float> windowBySubPoint;

    // The widest loops every step runs (eight lanes with AVX2, else four): asked of the processor
    // once, at construction.
    VectorMaths::InstructionSet instructionSet;

    // False from the start of a setup until it has built every buffer: a setup that threw part-way
    // leaves the engine silent instead of running frames on missing buffers.
    bool buffersReady = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectralEngine)
};
