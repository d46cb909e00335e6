#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TessarineAudioProcessor;

class TessarineAudioProcessorEditor  : public juce::AudioProcessorEditor,
                                       public juce::ChangeBroadcaster
{
public:
    explicit TessarineAudioProcessorEditor (TessarineAudioProcessor&);
    ~TessarineAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

    // Width / height of the design size; the processor sizes an open editor with it after a restore.
    float aspectRatio = 1024.0f / 800.0f;

private:
    TessarineAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarineAudioProcessorEditor)
};
