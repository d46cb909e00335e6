#include "TessarineAudioProcessor.h"
#include "ParameterIds.h"
#include "NormalisedFloatParameter.h"
#include "StateBlock.h"
#include "EditorProportions.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr float minimumDecibels = -100.0f;
    constexpr float maximumDecibels = 6.0f;

    juce::NormalisableRange<float> makeGainRange()
    {
        // Normalised values move linearly in amplitude, so a host or a dial sweeps gain, not decibels.
        auto fromNormalised = [] (float start, float end, float normalised)
        {
            const float y = TessarineAudioProcessor::decibelsToGain (end) * normalised;
            return y > 0.0f ? juce::jmax (20.0f * std::log10 (y), start) : start;
        };

        auto toNormalised = [] (float start, float end, float decibels)
        {
            const float gain = decibels > start ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
            return gain / TessarineAudioProcessor::decibelsToGain (end);
        };

        return { minimumDecibels, maximumDecibels, fromNormalised, toNormalised };
    }

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                          juce::NormalisableRange<float> range, float defaultValue,
                                                          const juce::String& label = {})
    {
        return std::make_unique<NormalisedFloatParameter> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                           juce::AudioParameterFloatAttributes().withLabel (label));
    }

    std::unique_ptr<juce::AudioParameterInt> makeInt (const juce::String& id, const juce::String& name,
                                                      int minimum, int maximum, int defaultValue)
    {
        return std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name, minimum, maximum, defaultValue);
    }

    std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& id, const juce::String& name, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
    }
}

//==============================================================================
TessarineAudioProcessor::TessarineAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr),
      gainRange (makeGainRange())
{
    uiHeight = 0;
    for (auto& ms : onsetLengthMs)
        ms = 1.0f;

    engine = std::make_unique<SpectralEngine> (zoneMap);

    using namespace ParameterIds;

    auto addGlobal = [this] (std::unique_ptr<juce::RangedAudioParameter> parameter)
    {
        const auto id = parameter->paramID;
        parameters.createAndAddParameter (std::move (parameter));
        parameters.addParameterListener (id, this);
    };

    addGlobal (makeFloat (averaging, "Frame averaging", { 0.0f, 99.0f, 0.1f, 4.0f }, 80.0f));
    addGlobal (makeFloat (intensity, "Spectrum brightness", { 0.0f, 2.0f, 0.02f, 0.5f }, 0.5f));
    addGlobal (makeFloat (pointSize, "Point size", { 40.0f, 200.0f, 1.0f, 1.0f }, 100.0f));
    addGlobal (makeInt (selectZone, "Zone select", 0, 7, 0));
    addGlobal (makeInt (numZones, "Number of Zones", 0, 8, 1));
    addGlobal (makeBool (solo, "Solo selected Zone", false));
    addGlobal (makeBool (invert, "Invert all Zones", false));
    addGlobal (makeBool (bypass, "Bypass whole effect", false));

    addZoneParameters();

    parameters.state = juce::ValueTree ("Tessarine");

    notifyAllParameters();
}

TessarineAudioProcessor::~TessarineAudioProcessor() = default;

void TessarineAudioProcessor::addZoneParameters()
{
    using namespace ParameterIds;

    for (int n = 1; n <= numZoneSlots; ++n)
    {
        const auto idPrefix = zonePrefixFor (n);
        const auto namePrefix = "Zone " + juce::String (n);
        const bool isFirst = (n == 1);

        auto add = [this] (std::unique_ptr<juce::RangedAudioParameter> parameter)
        {
            const auto id = parameter->paramID;
            parameters.createAndAddParameter (std::move (parameter));
            parameters.addParameterListener (id, this);
        };

        add (makeFloat (idPrefix + onsetGain, namePrefix + " Onset gain", gainRange, 0.0f, "dB"));
        add (makeFloat (idPrefix + sustainGain, namePrefix + " Sustain gain", gainRange, 0.0f, "dB"));
        add (makeFloat (idPrefix + onsetLength, namePrefix + " Transient onset length", { 1.0f, 400.0f, 1.0f, 1.0f }, 200.0f, "ms"));
        add (makeFloat (idPrefix + pan, namePrefix + " Pan", { 0.0f, 359.0f, 1.0f, 1.0f }, 0.0f, " deg"));
        add (makeFloat (idPrefix + lock, namePrefix + " Lock onset & sustain", { 0.0f, 1.0f, 0.0f, 1.0f }, 0.0f));
        add (makeBool (idPrefix + ellipse, namePrefix + " Ellipse", true));
        add (makeFloat (idPrefix + topLeftX, namePrefix + " Position top left X", { 0.0f, 1.0f, 0.0f, 1.0f }, isFirst ? 0.35f : 0.0f));
        add (makeFloat (idPrefix + topLeftY, namePrefix + " Position top left Y", { 0.0f, 1.0f, 0.0f, 1.0f }, isFirst ? 0.05f : 0.0f));
        add (makeFloat (idPrefix + bottomRightX, namePrefix + " Position bottom right X", { 0.0f, 1.0f, 0.0f, 1.0f }, isFirst ? 0.65f : 0.0f));
        add (makeFloat (idPrefix + bottomRightY, namePrefix + " Position bottom right Y", { 0.0f, 1.0f, 0.0f, 1.0f }, isFirst ? 0.7f : 0.0f));
    }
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

    engine->bypassed.store (forceBypass || parameters.getRawParameterValue (ParameterIds::bypass)->load() >= 0.5f,
                            std::memory_order_relaxed);

    const int numSamples = buffer.getNumSamples();

    // A host may hand over fewer channels than the bus has: only what is there is read and written.
    const int channelsPresent = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());

    if (channelsPresent <= 0)
        return;

    auto& e = *engine;

    if (channelsPresent == 1)
    {
        // The single channel keeps the engine's second output.
        auto* data = buffer.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
            e.processSample (data[i], data[i], data[i], data[i]);
    }
    else
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
            e.processSample (left[i], right[i], left[i], right[i]);
    }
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
    juce::XmlElement xml (StateBlock::tagName);
    writeStateXml (xml);
    StateBlock::write (xml, destData);
}

void TessarineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    std::unique_ptr<juce::XmlElement> xml;

    // Any block of exactly this size is the earlier version's.
    if (sizeInBytes == LegacyStateBlock::size && data != nullptr)
    {
        xml = std::make_unique<juce::XmlElement> (StateBlock::tagName);
        convertLegacyState (data, *xml);
    }
    else
    {
        xml = StateBlock::read (data, sizeInBytes);
    }

    if (xml == nullptr)
        return;

    if (StateBlock::isStateElement (*xml))
    {
        uiHeight = StateBlock::readHeight (*xml);

        // Host order: "parNumZones" redraws every zone from the corners still in place, then each zone's
        // corners redraw that zone as they change. A missing value is set to itself, so the host hears of it.
        for (auto* parameter : getParameters())
        {
            if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            {
                const float value = StateBlock::readValue (*xml, withID->paramID).value_or (parameter->getValue());

                // setValueNotifyingHost without a change gesture around it.
                parameter->setValue (value);
                parameter->sendValueChangedMessageToListeners (value);
            }
        }
    }

    resizeEditorAfterRestore();
}

void TessarineAudioProcessor::writeStateXml (juce::XmlElement& xml) const
{
    xml.setTagName (StateBlock::tagName);
    xml.setAttribute (StateBlock::heightAttribute, uiHeight.load());

    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            xml.setAttribute (juce::Identifier (withID->paramID), (double) parameter->getValue());
}

void TessarineAudioProcessor::convertLegacyState (const void* legacyBlock, juce::XmlElement& xml)
{
    StateBlock::convertLegacyState (legacyBlock, xml);
}

void TessarineAudioProcessor::resizeEditorAfterRestore()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        editorResizer.cancelPendingUpdate();
        resizeEditorToHeight();
        return;
    }

    // Components belong to the message thread: the editor is looked up again there, so one that has been
    // closed in between is never touched.
    const juce::ScopedLock sl (openEditorLock);

    if (openEditor != nullptr)
        editorResizer.triggerAsyncUpdate();
}

void TessarineAudioProcessor::resizeEditorToHeight()
{
    auto* editor = getActiveEditor();
    auto* proportions = dynamic_cast<EditorProportions*> (editor);

    if (editor == nullptr || proportions == nullptr)
        return;

    // A damaged block can carry any height; the window keeps to the sizes its constrainer allows, as
    // when it opens (a height it cannot have would also have it lay out gigantic images).
    int height = uiHeight;

    if (auto* constrainer = editor->getConstrainer())
        height = juce::jlimit (constrainer->getMinimumHeight(), juce::jmax (constrainer->getMinimumHeight(), constrainer->getMaximumHeight()), height);

    // Truncated toward zero; the width can then never overflow.
    const float width = (float) height * proportions->getAspectRatio();
    const int truncatedWidth = width < 2147483520.0f ? (int) width : std::numeric_limits<int>::max();

    editor->setBounds (editor->getX(), editor->getY(), truncatedWidth, height);
}

bool TessarineAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
float TessarineAudioProcessor::decibelsToGain (float decibels) noexcept
{
    return decibels > minimumDecibels ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

void TessarineAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    parameterChangesDispatched.fetch_add (1, std::memory_order_relaxed);

    if (parameterID == ParameterIds::numZones)
    {
        rebuildAllZones();
        return;
    }

    const int i = parameterID.indexOf (ParameterIds::zonePrefix);

    if (i < 0)
    {
        applyParameterToEngine (parameterID, newValue);
        return;
    }

    const int zoneIndex = parameterID.substring (i + 4, i + 5).getIntValue() - 1;
    const auto corner = parameterID.substring (i + 5, i + 7);
    const auto suffix = parameterID.substring (i + 5);

    if (corner == "tl" || corner == "br" || suffix == ParameterIds::ellipse)
    {
        rebuildZone (zoneIndex);
        notifyEditorOfZoneChange();
        return;
    }

    applyParameterToEngine (parameterID, newValue);
}

void TessarineAudioProcessor::notifyEditorOfZoneChange()
{
    // Zone edits arrive on any thread while the host may close the editor on the message thread:
    // the message is posted under the lock the editor takes to unregister.
    const juce::ScopedLock sl (openEditorLock);

    if (openEditor != nullptr)
        openEditor->sendChangeMessage();
}

void TessarineAudioProcessor::setOpenEditor (juce::ChangeBroadcaster* editor)
{
    const juce::ScopedLock sl (openEditorLock);
    openEditor = editor;
}

void TessarineAudioProcessor::clearOpenEditor (juce::ChangeBroadcaster* editor)
{
    // An older editor closing must not silence the one that is open now.
    const juce::ScopedLock sl (openEditorLock);

    if (openEditor == editor)
        openEditor = nullptr;
}

void TessarineAudioProcessor::applyParameterToEngine (const juce::String& parameterID, float newValue)
{
    using namespace ParameterIds;
    auto& e = *engine;
    constexpr auto relaxed = std::memory_order_relaxed;

    const int i = parameterID.indexOf (zonePrefix);

    if (i < 0)
    {
        if (parameterID == averaging)
            e.averaging.store (newValue * 0.01f, relaxed);
        else if (parameterID == solo)
            e.soloZone.store (newValue >= 0.5f ? (int) getRawValue (selectZone) : -1, relaxed);
        else if (parameterID == selectZone)
        {
            if (getRawValue (solo) != 0.0f)
                e.soloZone.store ((int) newValue, relaxed);
        }
        else if (parameterID == bypass)
            e.bypassed.store (newValue >= 0.5f, relaxed);
        else if (parameterID == invert)
            e.inverted.store (newValue >= 0.5f, relaxed);

        return;
    }

    const int z = parameterID.substring (i + 4, i + 5).getIntValue() - 1;

    if (! juce::isPositiveAndBelow (z, numZoneSlots))
        return;

    auto& zone = e.zoneSettings[(size_t) z];
    const auto suffix = parameterID.substring (i + 5);

    if (suffix == onsetGain)
        zone.onsetGain.store (decibelsToGain (newValue), relaxed);
    else if (suffix == sustainGain)
        zone.sustainGain.store (decibelsToGain (newValue), relaxed);
    else if (suffix == onsetLength)
    {
        onsetLengthMs[(size_t) z] = newValue;
        updateOnsetLengths (z);
    }
    else if (suffix == pan)
    {
        // Half a turn over the dial's 0..359 degrees; Pan 0 is the angle pi, which the rotation
        // applies as the identity.
        const float pi = juce::MathConstants<float>::pi;
        const float theta = (newValue * (1.0f / 360.0f) + 0.5f) * pi + pi / 2.0f;
        float sine = 0.0f, cosine = 0.0f;
       #if defined (__GLIBC__)
        ::sincosf (theta, &sine, &cosine);
       #else
        sine = std::sin (theta);
        cosine = std::cos (theta);
       #endif
        zone.rotCos.store (cosine, relaxed);
        zone.rotSin.store (sine, relaxed);
    }
}

float TessarineAudioProcessor::getRawValue (const juce::String& parameterID) const
{
    if (auto* raw = parameters.getRawParameterValue (parameterID))
        return raw->load();

    return 0.0f;
}

//==============================================================================
juce::Point<float> TessarineAudioProcessor::getZonePoint (const juce::String& idPrefix) const
{
    return { getRawValue (idPrefix + "X"), getRawValue (idPrefix + "Y") };
}

ZoneRect TessarineAudioProcessor::getZoneRect (int zoneIndex) const
{
    const auto prefix = ParameterIds::zonePrefixFor (zoneIndex + 1);
    const auto tl = getZonePoint (prefix + "tl");
    const auto br = getZonePoint (prefix + "br");
    return ZoneMap::getZoneRect (tl.x, tl.y, br.x, br.y);
}

void TessarineAudioProcessor::rebuildZone (int zoneIndex)
{
    if (! juce::isPositiveAndBelow (zoneIndex, ParameterIds::numZoneSlots))
        return;

    const juce::ScopedLock sl (processorLock);

    const auto rect = getZoneRect (zoneIndex);
    zoneMap.clearZonePlane (zoneIndex);

    if ((float) zoneIndex < std::trunc (getRawValue (ParameterIds::numZones)))
    {
        const bool ellipse = getRawValue (ParameterIds::zone (zoneIndex + 1, ParameterIds::ellipse)) > 0.5f;
        zoneMap.drawZoneIntoMap (rect, zoneIndex, ellipse);
    }
}

void TessarineAudioProcessor::rebuildAllZones()
{
    // One lock per zone, so an audio block can run between two zones' redraws.
    for (int z = 0; z < ParameterIds::numZoneSlots; ++z)
        rebuildZone (z);
}

//==============================================================================
float TessarineAudioProcessor::getParameterValue (const juce::String& parameterID) const
{
    auto* parameter = parameters.getParameter (parameterID);

    if (parameter == nullptr)
        return 0.0f;

    return parameters.getParameterRange (parameterID).convertFrom0to1 (parameter->getValue());
}

void TessarineAudioProcessor::setParameterValue (const juce::String& parameterID, float value)
{
    auto* parameter = parameters.getParameter (parameterID);

    if (parameter == nullptr)
        return;

    const float normalised = parameters.getParameterRange (parameterID).convertTo0to1 (value);

    // The two steps of setValueNotifyingHost, without a change gesture around them.
    parameter->setValue (normalised);
    parameter->sendValueChangedMessageToListeners (normalised);
}

void TessarineAudioProcessor::deleteZone (int zoneIndex)
{
    using namespace ParameterIds;
    const juce::String movedSuffixes[] = { onsetGain, sustainGain, onsetLength, pan, lock, ellipse };

    if (zoneIndex < 0)
        return;

    for (int m = zoneIndex + 1; m <= 7; ++m)
        for (const auto& suffix : movedSuffixes)
            setParameterValue (zone (m, suffix), getParameterValue (zone (m + 1, suffix)));
}

void TessarineAudioProcessor::updateOnsetLengths (int zoneIndex)
{
    if (zoneIndex < 0)
    {
        for (int z = 0; z < ParameterIds::numZoneSlots; ++z)
            engine->setOnsetLengthMs (z, onsetLengthMs[(size_t) z]);
    }
    else if (zoneIndex < ParameterIds::numZoneSlots)
    {
        engine->setOnsetLengthMs (zoneIndex, onsetLengthMs[(size_t) zoneIndex]);
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessarineAudioProcessor();
}
