#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterAccess.h"
#include "ParameterDispatch.h"
#include "ParameterTable.h"
#include "ProcessorState.h"
#include "SpectralEngine.h"
#include "ZoneGeometry.h"
#include "ZoneMap.h"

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

    // Defined with the editor, so the processor's code depends on nothing of the editor's.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The saved state's element: the tag, "uiHeight", then every parameter's normalised value in host order.
    void writeStateXml (juce::XmlElement& xml) const;

    // The earlier version's 800-byte block as the attributes of the current parameters.
    static void convertLegacyState (const void* legacyBlock, juce::XmlElement& xml);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Recomputes the cross-fade length in frames of one zone, or of all eight for -1.
    void updateOnsetLengths (int zoneIndex);

    // Zone geometry: corners from the parameters, raster planes redrawn under processorLock.
    juce::Point<float> getZonePoint (int zoneIndex, ZoneGeometry::Corner corner) const noexcept;
    ZoneRect getZoneRect (int zoneIndex) const noexcept;
    void rebuildZone (int zoneIndex);
    void rebuildAllZones();

    // True once after any change of a zone's corners or "Ellipse", on whatever thread it came: the editor
    // takes it on the message thread and repaints its zone overlay.
    bool takeZoneGeometryChange() noexcept;

    // The editor's services: a parameter in its own units by ID (0 for a name that is no parameter),
    // a complete parameter change by ID, and moving the settings of later zones down one place.
    float getParameterValue (const juce::String& parameterID) const;
    void setParameterValue (const juce::String& parameterID, float value);
    void deleteZone (int zoneIndex);

    // Every parameter's ID and handle by kind and zone, for the editor as for the processor.
    const ParameterTable& getParameterTable() const noexcept     { return parameterTable; }

    // Decibels to linear gain: -100 dB and below is silence.
    static float decibelsToGain (float decibels) noexcept;

    // The engine's display frames, which the display's render thread reads without a lock.
    const DisplayFrames& getDisplayFrames() const noexcept      { return engine->getDisplayFrames(); }

    // Tests reach the processor's own state through this, and only through this.
    struct TestAccess;

    //==============================================================================
    // Read directly by the editor and its controls' attachments.
    juce::AudioProcessorValueTreeState parameters;

private:
    ZoneMap zoneMap;
    std::unique_ptr<SpectralEngine> engine;
    juce::NormalisableRange<float> gainRange;
    juce::CriticalSection processorLock;

public:
    // The editor's height: read when it opens, written while it is resized and when it closes, saved.
    std::atomic<int> uiHeight { 0 };

private:
    friend struct TestAccess;

    std::array<std::atomic<float>, ZoneMap::numZones> onsetLengthMs;

    // How many parameter changes have reached the dispatch since construction.
    std::atomic<int> parameterChangesDispatched { 0 };

    // The IDs are composed here, before the parameters are created under them.
    ParameterTable parameterTable;
    ZoneGeometry geometry { parameterTable, zoneMap, processorLock };
    ParameterAccess parameterAccess { parameterTable };
    ProcessorState savedState { *this, uiHeight };

    // Made with the engine, which the constructor makes in its body.
    std::unique_ptr<ParameterDispatch> dispatch;

    void addZoneParameters();
    void notifyAllParameters();
    void processWithEngine (juce::AudioBuffer<float>& buffer, bool forceBypass);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarineAudioProcessor)
};
