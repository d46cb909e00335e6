#pragma once

#include "SpectralEngine.h"
#include "DisplayFramesTestAccess.h"

// The tests' and benchmarks' one way into the engine's own state and its frame steps.
struct SpectralEngine::TestAccess
{
    static DisplayFrames& displayFrames (SpectralEngine& e)                 { return e.displayFrames; }
};

using EngineAccess = SpectralEngine::TestAccess;
