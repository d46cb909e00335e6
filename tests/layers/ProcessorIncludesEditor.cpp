// Must not compile: the processor knows nothing of the editor.
#include "TessarineAudioProcessor.h"
#include "TessarineAudioProcessorEditor.h"
