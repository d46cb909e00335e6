#pragma once

#include <juce_events/juce_events.h>

#include "ZoneMap.h"

#include <array>

class TessarineAudioProcessor;

// A zone's Lock joins its two gain dials: moving either sets the other gain to the same value in
// decibels (the two share one range), also when the move comes from automation.
//
// The other gain is set after the notification of the moved one has returned, from a message of its
// own: setting it inside that notification would take the framework's listener locks of the two gain
// parameters nested, in one order for the onset gain and in the other for the sustain gain, and two
// threads taking them so could deadlock.
class LockCoupling  : private juce::AsyncUpdater
{
public:
    enum class Gain { onset, sustain };

    explicit LockCoupling (TessarineAudioProcessor& processor);
    ~LockCoupling() override;

    // A gain dial of a zone (0..7) moved to a value in dB; message thread only. With the zone's Lock on,
    // the zone's other gain follows shortly. A later move of either dial of the zone replaces a coupled
    // value that has not been set yet.
    void gainMoved (int zoneIndex, Gain moved, float decibels);

    // Sets a pending coupled gain at once. Only where no parameter's notification is running: in the
    // editor's constructor, whose attachments send their first values from their own constructors, so
    // that a zone opened with Lock on and unequal gains ends as it always did.
    void applyPending();

    // True while a coupled gain is being set: the dial that follows it moves, but the user moved nothing.
    bool isCoupling() const noexcept        { return coupling; }

private:
    void handleAsyncUpdate() override;

    struct CoupledGain
    {
        bool due = false;
        Gain target = Gain::onset;
        float decibels = 0.0f;
    };

    TessarineAudioProcessor& processor;
    std::array<CoupledGain, ZoneMap::numZones> pending;
    bool coupling = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockCoupling)
};
