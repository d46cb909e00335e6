#include "TessarineAudioProcessor.h"
#include "ParameterLayout.h"
#include "StateBlock.h"

//==============================================================================
TessarineAudioProcessor::TessarineAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr),
      gainRange (ParameterLayout::makeGainRange())
{
    uiHeight = 0;
    for (auto& ms : onsetLengthMs)
        ms = 1.0f;

    engine = std::make_unique<SpectralEngine> (zoneMap);
    dispatch = std::make_unique<ParameterDispatch> (parameterTable, *engine, geometry, onsetLengthMs);

    ParameterLayout::addGlobalParameters (parameters, parameterTable, *this);
    addZoneParameters();
    parameterTable.bind (parameters);

    parameters.state = juce::ValueTree ("Tessarine");

    notifyAllParameters();
}

TessarineAudioProcessor::~TessarineAudioProcessor() = default;

void TessarineAudioProcessor::addZoneParameters()
{
    ParameterLayout::addZoneParameters (parameters, parameterTable, gainRange, *this);
}

void TessarineAudioProcessor::notifyAllParameters()
{
    // Each of the tree's parameter adapters passes its first notification on even when the value is
    // unchanged, so this gives every engine setting and the zone map their first values, in host order.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = parameters.getParameterRange (ranged->paramID);
            ranged->sendValueChangedMessageToListeners (range.convertFrom0to1 (ranged->getValue()));
        }
    }
}

//==============================================================================
const juce::String TessarineAudioProcessor::getName() const
{
    return "Tessarine";
}

void TessarineAudioProcessor::prepareToPlay (double sampleRate, int)
{
    const int factor = sampleRate >= 64000.0 ? 2 : 4;

    engine->setup ((float) sampleRate, factor);
    updateOnsetLengths (-1);

    // A sample leaves the engine frameLen + 1 calls after it entered, bypassed or processed: the host must
    // compensate all of it, or the track lands one sample late against the others and combs with a dry copy.
    setLatencySamples (engine->getFrameLength() + 1);
}

void TessarineAudioProcessor::releaseResources()
{
}

void TessarineAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithEngine (buffer, false);
}

void TessarineAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithEngine (buffer, true);
}

void TessarineAudioProcessor::processWithEngine (juce::AudioBuffer<float>& buffer, bool forceBypass)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock sl (processorLock);

    engine->bypassed.store (forceBypass || parameterTable.global (GlobalParameter::bypass).raw() >= 0.5f,
                            std::memory_order_relaxed);

    const int numSamples = buffer.getNumSamples();

    // A host may hand over fewer channels than the bus has: only what is there is read and written.
    const int channelsPresent = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());

    if (channelsPresent <= 0)
        return;

    // The engine takes the block in runs up to each frame, not sample by sample.
    auto* left = buffer.getWritePointer (0);
    auto* right = channelsPresent == 1 ? left : buffer.getWritePointer (1);

    // The single channel of a mono bus feeds both inputs and keeps the engine's second output.
    engine->processBlock (left, right, left, right, numSamples);
}

double TessarineAudioProcessor::getTailLengthSeconds() const   { return 0.0; }
bool TessarineAudioProcessor::acceptsMidi() const              { return true; }
bool TessarineAudioProcessor::producesMidi() const             { return false; }
bool TessarineAudioProcessor::isMidiEffect() const             { return false; }

bool TessarineAudioProcessor::hasEditor() const                 { return true; }

int TessarineAudioProcessor::getNumPrograms()                   { return 1; }
int TessarineAudioProcessor::getCurrentProgram()                { return 0; }
void TessarineAudioProcessor::setCurrentProgram (int)           {}

// Hosts list the one program by this name; a blank entry looks like a fault.
const juce::String TessarineAudioProcessor::getProgramName (int index)
{
    return index == 0 ? "Default" : juce::String();
}

void TessarineAudioProcessor::changeProgramName (int, const juce::String&) {}

void TessarineAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    savedState.save (destData);
}

void TessarineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    savedState.restore (data, sizeInBytes);
}

void TessarineAudioProcessor::writeStateXml (juce::XmlElement& xml) const
{
    savedState.writeStateXml (xml);
}

void TessarineAudioProcessor::convertLegacyState (const void* legacyBlock, juce::XmlElement& xml)
{
    StateBlock::convertLegacyState (legacyBlock, xml);
}

bool TessarineAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void TessarineAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    parameterChangesDispatched.fetch_add (1, std::memory_order_relaxed);
    dispatch->parameterChanged (parameterID, newValue);
}

void TessarineAudioProcessor::updateOnsetLengths (int zoneIndex)
{
    dispatch->updateOnsetLengths (zoneIndex);
}

float TessarineAudioProcessor::decibelsToGain (float decibels) noexcept
{
    return ParameterLayout::decibelsToGain (decibels);
}

//==============================================================================
juce::Point<float> TessarineAudioProcessor::getZonePoint (int zoneIndex, ZoneGeometry::Corner corner) const noexcept
{
    return geometry.getZonePoint (zoneIndex, corner);
}

ZoneRect TessarineAudioProcessor::getZoneRect (int zoneIndex) const noexcept    { return geometry.getZoneRect (zoneIndex); }
void TessarineAudioProcessor::rebuildZone (int zoneIndex)                       { geometry.rebuildZone (zoneIndex); }
void TessarineAudioProcessor::rebuildAllZones()                                 { geometry.rebuildAllZones(); }
bool TessarineAudioProcessor::takeZoneGeometryChange() noexcept                 { return geometry.takeChangeForEditor(); }

//==============================================================================
float TessarineAudioProcessor::getParameterValue (const juce::String& parameterID) const
{
    return parameterAccess.getParameterValue (parameterID);
}

void TessarineAudioProcessor::setParameterValue (const juce::String& parameterID, float value)
{
    parameterAccess.setParameterValue (parameterID, value);
}

void TessarineAudioProcessor::deleteZone (int zoneIndex)
{
    parameterAccess.deleteZone (zoneIndex);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessarineAudioProcessor();
}
