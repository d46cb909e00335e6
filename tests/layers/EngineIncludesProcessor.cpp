// Must not compile: the engine knows nothing of the plug-in.
#include "SpectralEngine.h"
#include "TessarineAudioProcessor.h"
