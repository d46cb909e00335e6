#pragma once

#include "TessarineAudioProcessor.h"

// The tests' and benchmarks' one way into the processor's own state.
struct TessarineAudioProcessor::TestAccess
{
    static SpectralEngine& engine (TessarineAudioProcessor& p)                          { return *p.engine; }
    static const ZoneMap& zoneMap (const TessarineAudioProcessor& p)                    { return p.zoneMap; }
    static juce::CriticalSection& processorLock (TessarineAudioProcessor& p)            { return p.processorLock; }
    static const juce::NormalisableRange<float>& gainRange (const TessarineAudioProcessor& p) { return p.gainRange; }
    static float onsetLengthMs (const TessarineAudioProcessor& p, int zoneIndex)        { return p.onsetLengthMs[(size_t) zoneIndex].load(); }

    // How many parameter changes have reached the dispatch since construction.
    static int parameterChangesDispatched (const TessarineAudioProcessor& p)            { return p.parameterChangesDispatched.load(); }
};

using ProcessorAccess = TessarineAudioProcessor::TestAccess;
