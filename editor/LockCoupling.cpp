#include "LockCoupling.h"
#include "TessarineAudioProcessor.h"

LockCoupling::LockCoupling (TessarineAudioProcessor& p)
    : processor (p)
{
}

LockCoupling::~LockCoupling()
{
    cancelPendingUpdate();
}

void LockCoupling::gainMoved (int zoneIndex, Gain moved, float decibels)
{
    // Posting a message allocates: never from the audio thread, where automation may arrive. The
    // attachments bring every dial's change to the message thread first.
    JUCE_ASSERT_MESSAGE_THREAD

    if (coupling || ! juce::isPositiveAndBelow (zoneIndex, ParameterIds::numZoneSlots))
        return;

    const auto prefix = ParameterIds::zonePrefixFor (zoneIndex + 1);

    if (processor.parameters.getRawParameterValue (prefix + ParameterIds::lock)->load() < 0.5f)
        return;

    pending[(size_t) zoneIndex] = { true, moved == Gain::onset ? Gain::sustain : Gain::onset, decibels };
    triggerAsyncUpdate();
}

void LockCoupling::applyPending()
{
    handleUpdateNowIfNeeded();
}

void LockCoupling::handleAsyncUpdate()
{
    for (int i = 0; i < ParameterIds::numZoneSlots; ++i)
    {
        auto& gain = pending[(size_t) i];

        if (! gain.due)
            continue;

        gain.due = false;

        const auto prefix = ParameterIds::zonePrefixFor (i + 1);
        const juce::ScopedValueSetter<bool> setting (coupling, true);
        processor.setParameterValue (prefix + (gain.target == Gain::onset ? ParameterIds::onsetGain
                                                                           : ParameterIds::sustainGain),
                                     gain.decibels);
    }
}
