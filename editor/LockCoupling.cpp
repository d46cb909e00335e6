/*
 * Queues, per zone, the gain that must follow a moved locked dial, and sets it later from one
 * async callback with the coupling flag raised.
 */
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

    if (coupling || ! juce::isPositiveAndBelow (zoneIndex, ZoneMap::numZones))
        return;

    // Lock is stored as a float, and a value below 0.5 counts as off.
    if (processor.getParameterTable().zone (zoneIndex, ZoneParameter::lock).raw() < 0.5f)
        return;

    // The slot holds the dial that did not move: moving onset to -6 dB queues sustain at -6 dB,
    // and a later move of either dial overwrites this zone's slot.
    pending[(size_t) zoneIndex] = { true, moved == Gain::onset ? Gain::sustain : Gain::onset, decibels };
    triggerAsyncUpdate();
}

void LockCoupling::applyPending()
{
    handleUpdateNowIfNeeded();
}

void LockCoupling::handleAsyncUpdate()
{
    for (int i = 0; i < ZoneMap::numZones; ++i)
    {
        auto& gain = pending[(size_t) i];

        if (! gain.due)
            continue;

        gain.due = false;

        const auto target = gain.target == Gain::onset ? ZoneParameter::onsetGain : ZoneParameter::sustainGain;
        // Raised for the duration of the set, so any gainMoved call made while it runs returns
        // without queueing anything back.
        const juce::ScopedValueSetter<bool> setting (coupling, true);
        processor.setParameterValue (processor.getParameterTable().zone (i, target).id, gain.decibels);
    }
}
