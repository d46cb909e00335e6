#include "editor/TessarineAudioProcessorEditor.h"
#include "processor/TessarineAudioProcessor.h"

TessarineAudioProcessorEditor::TessarineAudioProcessorEditor (TessarineAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (682, 533);
    processor.setOpenEditor (this);
}

TessarineAudioProcessorEditor::~TessarineAudioProcessorEditor()
{
    processor.setOpenEditor (nullptr);
}

void TessarineAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202020));
}
