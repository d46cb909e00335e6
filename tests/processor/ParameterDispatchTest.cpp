/*
 * Checks how each parameter change reaches the spectral engine, the zone map and the editor. The
 * conversions run before set returns: decibels become linear gain, milliseconds become frames at
 * the prepared rate and hop, and pan degrees become a rotation. Corner, ellipse and zone-count
 * changes redraw the zone map. Corner and ellipse changes also raise a flag that
 * takeZoneGeometryChange clears when it reads it. An open editor's timer turns that flag into a
 * change message on the message thread, and the message is sent only to the newest open editor.
 */
#include <gtest/gtest.h>

#include "ProcessorFixture.h"
#include "ParameterIds.h"
#include "SpectralEngineTestAccess.h"
#include "TessarineAudioProcessorEditor.h"

#include <cmath>
#include <functional>
#include <thread>

namespace
{
    using DispatchFixture = ProcessorFixture;

    // One float step either side: 10^(6 * 0.05) and 80 * 0.01 land one step off their printed values.
    void expectWithinOneStep (float actual, float expected)
    {
        // nextafter toward a huge negative and a huge positive value gives the floats just below
        // and just above expected, so at most one step off either way passes.
        EXPECT_GE (actual, std::nextafter (expected, -1.0e30f));
        EXPECT_LE (actual, std::nextafter (expected, 1.0e30f));
    }

    struct ChangeCounter  : public juce::ChangeListener
    {
        int count = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }
    };

    // The editor's 60 ms timer sends the change message after a geometry change and the message loop
    // delivers it: runs the loop until the condition holds, or for the time a late timer may need.
    void pumpUntil (const std::function<bool()>& condition, int timeoutMs = 2000)
    {
        // The condition is checked before each 10 ms slice of the dispatch loop, so a met
        // condition returns at once and the deadline only bounds a failing wait.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // Several of the editor's timer ticks: time enough for a message that should not come to arrive.
    void pumpSeveralTicks()
    {
        // 250 ms spans four full 60 ms ticks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    }
}

TEST_F (DispatchFixture, ConstructionLeavesEveryEngineSettingAtItsDefault)
{
    for (int z = 0; z < 8; ++z)
    {
        EXPECT_EQ (zone (z).onsetGain.load(), 1.0f);
        EXPECT_EQ (zone (z).sustainGain.load(), 1.0f);
        // The same frame count the rate table below gives for 200 ms at 44.1 kHz.
        EXPECT_EQ (zone (z).onsetLengthFrames.load(), 17.2265625f);
        // Pan 0 gives the angle pi, so the cosine is -1 and the sine is 0; the pan test shows the
        // formula.
        EXPECT_NEAR (zone (z).rotCos.load(), -1.0f, 1.0e-6f);
        EXPECT_NEAR (zone (z).rotSin.load(), 0.0f, 1.0e-6f);
        EXPECT_EQ (ProcessorAccess::onsetLengthMs (p, z), 200.0f);
    }

    expectWithinOneStep (e.averaging.load(), 0.8f);
    EXPECT_EQ (e.soloZone.load(), -1);
    EXPECT_FALSE (e.inverted.load());
    EXPECT_FALSE (e.bypassed.load());

    // The map holds zone 1's default ellipse and nothing else.
    ZoneMap expected;
    // Zone 1's default corners with its ellipse flag on, drawn into slot 0.
    expected.drawZoneIntoMap (ZoneMap::getZoneRect (0.35f, 0.05f, 0.65f, 0.7f), 0, true);
    // Compares every cell, so any cell from another zone, or one missing, fails.
    EXPECT_EQ (std::memcmp (ProcessorAccess::zoneMap (p).data(), expected.data(), ZoneMap::numCells), 0);
}

TEST_F (DispatchFixture, SoloFollowsTheSelectedZoneOnlyWhileItIsOn)
{
    // The solo zone copies the selected zone while parSolo is on and reads -1 while it is off,
    // even when the selection changes.
    set ("parSelectZone", 5);
    set ("parSolo", 1);
    EXPECT_EQ (e.soloZone.load(), 5);
    set ("parSelectZone", 2);
    EXPECT_EQ (e.soloZone.load(), 2);
    set ("parSolo", 0);
    EXPECT_EQ (e.soloZone.load(), -1);
    set ("parSelectZone", 6);
    EXPECT_EQ (e.soloZone.load(), -1);
}

TEST_F (DispatchFixture, GlobalConversions)
{
    set ("parAveraging", 0.0f);
    EXPECT_EQ (e.averaging.load(), 0.0f);
    set ("parAveraging", 99.0f);
    // 99 becomes 0.99, one float step either way, as the helper's comment allows.
    expectWithinOneStep (e.averaging.load(), 0.99f);
    set ("parInvert", 1.0f);
    EXPECT_TRUE (e.inverted.load());
    set ("parInvert", 0.0f);
    EXPECT_FALSE (e.inverted.load());
}

TEST_F (DispatchFixture, GainsInDecibelsBecomeLinear)
{
    // Pairs of decibels and the expected linear gain: 6 dB is 10^(6/20), -20 dB is 0.1, and -100
    // dB, the range floor, is exactly 0.
    const std::pair<float, float> cases[] = { { -100.0f, 0.0f }, { 0.0f, 1.0f }, { 6.0f, 1.9952623f }, { -20.0f, 0.1f } };

    for (const auto& [decibels, gain] : cases)
    {
        set ("parZ2OnsetGain", decibels);
        set ("parZ2SustainGain", decibels);
        expectWithinOneStep (zone (1).onsetGain.load(), gain);
        expectWithinOneStep (zone (1).sustainGain.load(), gain);
    }

    // -99.9 dB is not yet silence.
    EXPECT_NEAR (TessarineAudioProcessor::decibelsToGain (-99.9f), 1.0116e-5f, 1.0e-8f);
    EXPECT_EQ (TessarineAudioProcessor::decibelsToGain (-100.0f), 0.0f);
    // Only parZ2 was set, so slot 0 keeps its default gain of 1.
    EXPECT_EQ (zone (0).onsetGain.load(), 1.0f) << "other zones untouched";
}

TEST_F (DispatchFixture, OnsetLengthsBecomeFramesForTheRate)
{
    // Frames are ms * 0.001 * rate / hop: 200 ms at 44100 is 8820 samples, and 8820 / 512 =
    // 17.2265625. At 96000 the 19200 samples give 18.75 only with a hop of 1024, and at 48000 they
    // give 37.5 with 512, so the hop depends on the rate.
    struct { double rate; float ms; float frames; } cases[] = {
        { 44100.0, 200.0f, 17.2265625f }, { 96000.0, 200.0f, 18.75f }, { 48000.0, 400.0f, 37.5f },
    };

    for (const auto& c : cases)
    {
        p.prepareToPlay (c.rate, 512);
        set ("parZ4OnsetLength", c.ms);
        EXPECT_EQ (zone (3).onsetLengthFrames.load(), c.frames) << c.rate;
        // Zone 3 is never set and keeps 200 ms; its frames follow each new rate and hop because
        // prepareToPlay recomputes every zone.
        EXPECT_EQ (zone (2).onsetLengthFrames.load(), ((200.0f * 0.001f) * (float) c.rate) / EngineAccess::hopSize (e))
            << "a prepare recomputes all zones; a change only its own";
    }

    p.prepareToPlay (44100.0, 512);
    set ("parZ4OnsetLength", 1.0f);
    // 1 ms at 44100 is 44.1 samples, and 44.1 / 512 is about 0.0861 frames, less than one frame.
    EXPECT_NEAR (zone (3).onsetLengthFrames.load(), 0.0861f, 1.0e-4f);
}

TEST_F (DispatchFixture, PanIsAHalfTurnRotation)
{
    // The angle is (degrees / 360 + 0.5) * pi + pi / 2, so a full turn of pan spans only pi. 0
    // gives pi, 90 gives 1.25 pi (both components -0.70711), 180 gives 1.5 pi (sine -1) and 270
    // gives 1.75 pi.
    struct { float degrees, cosine, sine; } cases[] = {
        { 0.0f, -1.0f, 0.0f }, { 90.0f, -0.70711f, -0.70711f }, { 180.0f, 0.0f, -1.0f }, { 270.0f, 0.70711f, -0.70711f },
    };

    for (const auto& c : cases)
    {
        set ("parZ1Pan", c.degrees);
        EXPECT_NEAR (zone (0).rotCos.load(), c.cosine, 1.0e-5f) << c.degrees;
        EXPECT_NEAR (zone (0).rotSin.load(), c.sine, 1.0e-5f) << c.degrees;
    }

    // Computed exactly as written, in single precision.
    set ("parZ1Pan", 359.0f);
    const float pi = juce::MathConstants<float>::pi;
    const float theta = (359.0f * (1.0f / 360.0f) + 0.5f) * pi + pi / 2.0f;
    // Exact equality holds only while the processor evaluates the same single-precision expression
    // in the same order.
    EXPECT_EQ (zone (0).rotCos.load(), std::cos (theta));
    EXPECT_EQ (zone (0).rotSin.load(), std::sin (theta));
}

TEST_F (DispatchFixture, LockChangesNoEngineSettingAndSendsNothing)
{
    const float before[] = { zone (0).onsetGain, zone (0).sustainGain, zone (0).onsetLengthFrames, zone (0).rotCos, zone (0).rotSin };
    set ("parZ1Lock", 1.0f);
    const float after[] = { zone (0).onsetGain, zone (0).sustainGain, zone (0).onsetLengthFrames, zone (0).rotCos, zone (0).rotSin };
    // Compares bit patterns, so even a rewrite of the same value with different bits would fail.
    EXPECT_EQ (std::memcmp (before, after, sizeof (before)), 0);
}

TEST_F (DispatchFixture, DisplayParametersTouchNothingInTheEngine)
{
    const auto mapBefore = std::vector<uint8_t> (ProcessorAccess::zoneMap (p).data(), ProcessorAccess::zoneMap (p).data() + ZoneMap::numCells);
    set ("parIntensity", 1.5f);
    set ("parPointSize", 150.0f);
    EXPECT_EQ (std::memcmp (mapBefore.data(), ProcessorAccess::zoneMap (p).data(), ZoneMap::numCells), 0);
    // Averaging still holds its default, so the display parameters reached no global engine
    // setting either.
    expectWithinOneStep (e.averaging.load(), 0.8f);
}

TEST_F (DispatchFixture, NumZonesRedrawsEveryPlaneFromKeptCorners)
{
    for (int n = 2; n <= 3; ++n)
    {
        // Zones 2 and 3 get separate, non-overlapping boxes while only zone 1 is active.
        set (ParameterIds::zone (n, "tlX"), 0.1f * (float) n);
        set (ParameterIds::zone (n, "tlY"), 0.1f);
        set (ParameterIds::zone (n, "brX"), 0.1f * (float) n + 0.2f);
        set (ParameterIds::zone (n, "brY"), 0.5f);
    }

    // The masks 0x01, 0x02 and 0x04 select zones 1, 2 and 3 in the map, and 0xff selects any zone.
    EXPECT_EQ (countCells (0x02), 0) << "inactive zones stay empty whatever their corners";

    set ("parNumZones", 3);
    EXPECT_GT (countCells (0x02), 0);
    EXPECT_GT (countCells (0x04), 0);
    const int zone3Cells = countCells (0x04);

    set ("parNumZones", 1);
    EXPECT_EQ (countCells (0x02), 0);
    EXPECT_EQ (countCells (0x04), 0);
    EXPECT_GT (countCells (0x01), 0);

    set ("parNumZones", 3);
    // Switching zone 3 back on redraws exactly the same cells from its kept corners.
    EXPECT_EQ (countCells (0x04), zone3Cells);

    set ("parNumZones", 0);
    // A zone count of 0 leaves no cell marked for any zone.
    EXPECT_EQ (countCells (0xff), 0);
}

TEST_F (DispatchFixture, EllipseFlagRedrawsItsZone)
{
    // Kept so that switching the ellipse back on can be checked against the first drawing.
    const int asEllipse = countCells (0x01);
    set ("parZ1Ellipse", 0.0f);
    EXPECT_EQ (countCells (0x01), 154 * 333) << "rows 152..484, columns 179..332";
    set ("parZ1Ellipse", 1.0f);
    EXPECT_EQ (countCells (0x01), asEllipse);
}

TEST_F (DispatchFixture, GeometryChangesAreMarkedOnceForTheEditorFromAnyThread)
{
    EXPECT_TRUE (p.takeZoneGeometryChange()) << "construction drew the zones";

    // Only corners and the ellipse flag raise the mark; the zone count redraws the map but raises
    // none.
    struct { const char* id; float value; bool marks; } cases[] = {
        { "parZ3tlX", 0.2f, true }, { "parZ3tlY", 0.2f, true }, { "parZ3brX", 0.6f, true }, { "parZ3brY", 0.6f, true },
        { "parZ3Ellipse", 0.0f, true }, { "parZ3OnsetGain", -6.0f, false }, { "parZ3SustainGain", -6.0f, false },
        { "parZ3OnsetLength", 50.0f, false }, { "parZ3Pan", 90.0f, false }, { "parZ3Lock", 1.0f, false },
        { "parNumZones", 3.0f, false }, { "parSelectZone", 2.0f, false }, { "parInvert", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        set (c.id, c.value);
        EXPECT_EQ (p.takeZoneGeometryChange(), c.marks) << c.id;
        EXPECT_FALSE (p.takeZoneGeometryChange()) << c.id << ": taken once";
    }

    // Host automation on another thread, the audio thread among them, marks it the same way.
    std::thread automation ([this] { set ("parZ1brX", 0.9f); });
    automation.join();
    EXPECT_TRUE (p.takeZoneGeometryChange());
}

TEST_F (DispatchFixture, GeometryChangesPostAChangeMessageOnlyToAnOpenEditor)
{
    // Without an editor the change is drawn and nothing is sent.
    set ("parZ1tlX", 0.2f);

    // The unique_ptr owns the editor; the processor is told before it is destroyed.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    auto* ours = dynamic_cast<TessarineAudioProcessorEditor*> (editor.get());
    ASSERT_NE (ours, nullptr);

    // The first ticks take what was marked before the editor opened.
    pumpSeveralTicks();
    ChangeCounter counter;
    // Added after the ticks, so the mark from before the editor opened is not counted.
    ours->addChangeListener (&counter);

    set ("parZ1tlX", 0.25f);
    set ("parZ1Ellipse", 0.0f);
    set ("parZ1Lock", 1.0f);
    set ("parZ1OnsetGain", -3.0f);
    pumpUntil ([&] { return counter.count > 0; });
    pumpSeveralTicks();
    // The two geometry changes made before pumping arrive as one message, and the gain and Lock
    // changes add none.
    EXPECT_EQ (counter.count, 1) << "change messages coalesce; only geometry sends them";

    set ("parZ1OnsetGain", -6.0f);
    set ("parZ1Lock", 0.0f);
    set ("parZ1Pan", 90.0f);
    pumpSeveralTicks();
    EXPECT_EQ (counter.count, 1) << "gains, Lock and Pan send no change message";

    // A geometry change from another thread (host automation) reaches the message thread too.
    std::thread automation ([this] { set ("parZ1brX", 0.9f); });
    automation.join();
    pumpUntil ([&] { return counter.count > 1; });
    EXPECT_EQ (counter.count, 2);

    ours->removeChangeListener (&counter);
    // Called before the editor is destroyed, so the processor stops posting to it.
    p.editorBeingDeleted (editor.get());
    editor.reset();

    // Once the editor is gone, geometry changes post nothing and touch nothing of it.
    set ("parZ1tlX", 0.3f);
    // Runs the loop so that any message posted by mistake would reach the deleted editor within
    // this test.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST_F (DispatchFixture, AnOlderEditorClosingDoesNotSilenceTheOpenOne)
{
    // Both editors come from createEditor and are owned here; the newer one is the one expected to
    // get messages.
    std::unique_ptr<TessarineAudioProcessorEditor> older (dynamic_cast<TessarineAudioProcessorEditor*> (p.createEditor()));
    std::unique_ptr<TessarineAudioProcessorEditor> newer (dynamic_cast<TessarineAudioProcessorEditor*> (p.createEditor()));
    ASSERT_NE (newer, nullptr);
    pumpSeveralTicks();

    ChangeCounter counter;
    newer->addChangeListener (&counter);
    // Destroying the older editor while the newer one is open must not stop the newer one's
    // messages.
    older.reset();

    set ("parZ1tlX", 0.22f);
    pumpUntil ([&] { return counter.count > 0; });
    EXPECT_EQ (counter.count, 1);

    newer->removeChangeListener (&counter);
}
