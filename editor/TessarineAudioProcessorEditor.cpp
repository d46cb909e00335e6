#include "editor/TessarineAudioProcessorEditor.h"
#include "processor/TessarineAudioProcessor.h"

TessarineAudioProcessorEditor::TessarineAudioProcessorEditor (TessarineAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (682, 533);
}

TessarineAudioProcessorEditor::~TessarineAudioProcessorEditor() = default;

void TessarineAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202020));
}
