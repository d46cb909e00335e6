/*
 * Gives the tests and benchmarks read and write access to a SpectralEngine's private setup values,
 * ring positions and buffers, and lets them call each step of a processed frame on its own. Being
 * nested in the engine, the struct reaches private members without making them public. Each
 * function forwards to one member or method and adds nothing, except useAvx2, which picks the
 * instruction set. Buffers come back as raw pointers into the engine's own storage, so writing
 * through them changes the engine's state directly.
 */
#pragma once

#include "SpectralEngine.h"
#include "DisplayFramesTestAccess.h"
#include "HartleyTransform.h"
#include "VectorMaths.h"

// The tests' and benchmarks' one way into the engine's own state and its frame steps.
struct SpectralEngine::TestAccess
{
    using Engine = SpectralEngine;

    // The sizes and scales of the last setup.
    static float sampleRate (const Engine& e)           { return e.sampleRate; }
    static int transformSize (const Engine& e)          { return e.transformSize; }
    static int binCount (const Engine& e)               { return e.binCount; }
    static int oversampling (const Engine& e)           { return e.oversampling; }
    static int frameLen (const Engine& e)               { return e.frameLen; }
    static int inMask (const Engine& e)                 { return e.inMask; }
    static int outMask (const Engine& e)                { return e.outMask; }
    static int halfFrame (const Engine& e)              { return e.halfFrame; }
    static float hopSize (const Engine& e)              { return e.hopSize; }
    static float accumulateLength (const Engine& e)     { return e.accumulateLength; }
    static float hopsPerFrame (const Engine& e)         { return e.hopsPerFrame; }
    static float hopFraction (const Engine& e)          { return e.hopFraction; }
    static float binHz (const Engine& e)                { return e.binHz; }
    static float synthesisScale (const Engine& e)       { return e.synthesisScale; }
    // The pointer is not owned by the caller and is null while the engine holds no transform.
    static const HartleyTransform* transform (const Engine& e) { return e.transform.get(); }

    // Where the rings stand.
    static int inIndex (const Engine& e)                { return e.inIndex; }
    static int outIndex (const Engine& e)               { return e.outIndex; }
    static int hopCounter (const Engine& e)             { return e.hopCounter; }

    // The buffers, channel by channel where they have two.
    static float* window (Engine& e)                    { return e.window.data; }
    // The channel index is not checked here, so it must name one of the engine's per-channel
    // arrays.
    static float* inRing (Engine& e, int ch)            { return e.inRing[ch].data; }
    static float* outRing (Engine& e, int ch)           { return e.outRing[ch].data; }
    static float* frameBuffer (Engine& e, int ch)       { return e.frameBuffer[ch].data; }
    static float* magnitude (Engine& e, int ch)         { return e.magnitude[ch].data; }
    static float* avgMag (Engine& e, int ch)            { return e.avgMag[ch].data; }
    static float* stepPhasor (Engine& e, int ch)        { return e.stepPhasor[ch].data; }
    static float* prevPhasor (Engine& e, int ch)        { return e.prevPhasor[ch].data; }
    static float* outPhasor (Engine& e, int ch)         { return e.outPhasor[ch].data; }
    static float* binRow (Engine& e, int ch)            { return e.binRow[ch].data; }
    static float* lookupRow (Engine& e, int ch)         { return e.lookupRow[ch].data; }
    // These three buffers are shared by both channels, so they take no channel argument.
    static float* prevSum (Engine& e)                   { return e.prevSum.data; }
    static float* sumRatio (Engine& e)                  { return e.sumRatio.data; }
    static int32_t* onsetCounter (Engine& e)            { return e.onsetCounter.data; }
    // Each entry points to a zone's settings or is whatever the engine stored for a bin; the
    // pointers are not owned.
    static const ZoneSettings** binZone (Engine& e)     { return e.binZone.data; }
    static int32_t* binZoneIndex (Engine& e)            { return e.binZoneIndex.data; }
    // A reference rather than a copy, so DisplayFramesTestAccess sees the engine's live frames.
    static DisplayFrames& displayFrames (Engine& e)     { return e.displayFrames; }

    // Whether every step runs eight lanes at a time (AVX2) or four (SSE2). The wide loops can only
    // be chosen on a processor that has AVX2: the result says whether the engine now runs them.
    static bool processorHasAvx2()                      { return VectorMaths::widestInstructionSet() == VectorMaths::InstructionSet::avx2; }
    // Asking for wide loops on a processor without AVX2 gives SSE2 and returns false, so a test
    // can skip its AVX2 case.
    static bool useAvx2 (Engine& e, bool wide)
    {
        // && binds tighter than ?:, so AVX2 is chosen only when both the request and the processor
        // allow it.
        e.instructionSet = wide && processorHasAvx2() ? VectorMaths::InstructionSet::avx2 : VectorMaths::InstructionSet::sse2;
        return e.instructionSet == VectorMaths::InstructionSet::avx2;
    }


    // The steps of a processed frame, to run one by one.
    static void oversampleChannel (Engine& e, int ch)       { e.oversampleChannel (ch); }
    static void analyseFrame (Engine& e)                    { e.analyseFrame(); }
    static void phaseDifference (Engine& e, int ch)         { e.phaseDifference (ch); }
    static void estimateFrequencyRows (Engine& e, int ch)   { e.estimateFrequencyRows (ch); }
    static void classifyBins (Engine& e)                    { e.classifyBins(); }
    static void synthesiseChannel (Engine& e, int ch)       { e.synthesiseChannel (ch); }
    static void overlapAddChannel (Engine& e, int ch)       { e.overlapAddChannel (ch); }
};

using EngineAccess = SpectralEngine::TestAccess;
