#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/SpectralEngine.h"

#include <array>
#include <atomic>
#include <memory>

class TessarineAudioProcessor  : public juce::AudioProcessor,
                                 public juce::AudioProcessorValueTreeState::Listener
{
public:
    TessarineAudioProcessor();
    ~TessarineAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Recomputes the cross-fade length in frames of one zone, or of all eight for -1.
    void updateOnsetLengths (int zoneIndex);

    // Decibels to linear gain: -100 dB and below is silence.
    static float decibelsToGain (float decibels) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<SpectralEngine> engine;
    juce::NormalisableRange<float> gainRange;
    juce::CriticalSection processorLock;
    std::atomic<int> uiHeight { 0 };
    std::array<float, 8> onsetLengthMs;

    // How many parameter changes have reached the dispatch since construction.
    std::atomic<int> parameterChangesDispatched { 0 };

private:
    void addZoneParameters();
    void notifyAllParameters();
    void applyParameterToEngine (const juce::String& parameterID, float newValue);
    void processWithEngine (juce::AudioBuffer<float>& buffer, bool forceBypass);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarineAudioProcessor)
};
