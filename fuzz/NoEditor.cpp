#include "TessarineAudioProcessor.h"

// The fuzzer exercises the processor alone: it links none of the editor's code.
juce::AudioProcessorEditor* TessarineAudioProcessor::createEditor()
{
    return nullptr;
}
