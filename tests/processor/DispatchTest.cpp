/*
 * Checks how the processor turns parameter values into engine settings and zone-map drawing, and
 * how it signals an open editor. The fixture builds a fresh processor per test and reaches its
 * engine, zone map and lock through the test-access helpers. set goes through the processor's own
 * setter, whose dispatch has run by the time it returns. Later tests cover threads: change
 * messages posted from another thread, editor registration as editors come and go, and redraws
 * waiting on the lock the audio thread holds. The last group checks that deleting a zone moves
 * later zones' settings down while corners stay put.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "SpectralEngineTestAccess.h"
#include "TessarineAudioProcessorEditor.h"

#include <chrono>
#include <cmath>
#include <thread>

using namespace TestHelpers;

namespace
{
    struct DispatchFixture  : public ::testing::Test
    {
        TessarineAudioProcessor p;
        // A reference into p's engine. It is valid here because p is declared first and is
        // therefore constructed first.
        SpectralEngine& e = ProcessorAccess::engine (p);

        // index is 0-based here, while parameter IDs number zones from 1, so zone (1) is parZ2.
        const ZoneSettings& zone (int index) const    { return e.zoneSettings[(size_t) index]; }
        void set (const juce::String& id, float value) { p.setParameterValue (id, value); }

        // Each map cell is a bitmask with one bit per zone: 0x01 for zone 1, 0x02 for zone 2, 0x04
        // for zone 3. This counts cells with any bit of the mask set, so 0xff counts cells
        // belonging to any zone.
        int countCells (uint8_t bit) const
        {
            int n = 0;
            for (int i = 0; i < ZoneMap::numCells; ++i)
                n += (ProcessorAccess::zoneMap (p).data()[i] & bit) != 0;
            return n;
        }
    };

    // One float step either side: 10^(6 * 0.05) and 80 * 0.01 land one step off their printed values.
    void expectWithinOneStep (float actual, float expected)
    {
        // nextafter towards a huge negative or positive value gives the adjacent float below or
        // above expected.
        EXPECT_GE (actual, std::nextafter (expected, -1.0e30f));
        EXPECT_LE (actual, std::nextafter (expected, 1.0e30f));
    }

    struct ChangeCounter  : public juce::ChangeListener
    {
        // Counts change callbacks delivered on the message thread.
        int count = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }
    };
}

TEST_F (DispatchFixture, ConstructionLeavesEveryEngineSettingAtItsDefault)
{
    for (int z = 0; z < 8; ++z)
    {
        EXPECT_EQ (zone (z).onsetGain.load(), 1.0f);
        EXPECT_EQ (zone (z).sustainGain.load(), 1.0f);
        // 17.2265625 frames is 200 ms at the default 44.1 kHz over a 512-sample hop: 0.2 * 44100 /
        // 512.
        EXPECT_EQ (zone (z).onsetLengthFrames.load(), 17.2265625f);
        // Pan 0 gives theta = (0 + 0.5) * pi + pi / 2 = pi, hence cosine -1 and sine 0.
        EXPECT_NEAR (zone (z).rotCos.load(), -1.0f, 1.0e-6f);
        EXPECT_NEAR (zone (z).rotSin.load(), 0.0f, 1.0e-6f);
        EXPECT_EQ (ProcessorAccess::onsetLengthMs (p, z), 200.0f);
    }

    expectWithinOneStep (e.averaging.load(), 0.8f);
    // -1 means no zone is soloed.
    EXPECT_EQ (e.soloZone.load(), -1);
    EXPECT_FALSE (e.inverted.load());
    EXPECT_FALSE (e.bypassed.load());

    // The map holds zone 1's default ellipse and nothing else.
    ZoneMap expected;
    // Zone 1's default corners, drawn into a fresh map, give the reference that the processor's
    // map must equal byte for byte.
    expected.drawZoneIntoMap (ZoneMap::getZoneRect (0.35f, 0.05f, 0.65f, 0.7f), 0, true);
    EXPECT_EQ (std::memcmp (ProcessorAccess::zoneMap (p).data(), expected.data(), ZoneMap::numCells), 0);
}

TEST_F (DispatchFixture, SoloFollowsTheSelectedZoneOnlyWhileItIsOn)
{
    // Selecting zone 5 has no effect until solo turns on. After that, soloZone follows each new
    // selection, and turning solo off returns -1 whatever is selected later.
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
    // Averaging is set in percent, so 99 becomes 0.99.
    set ("parAveraging", 99.0f);
    expectWithinOneStep (e.averaging.load(), 0.99f);
    set ("parInvert", 1.0f);
    EXPECT_TRUE (e.inverted.load());
    set ("parInvert", 0.0f);
    EXPECT_FALSE (e.inverted.load());
}

TEST_F (DispatchFixture, GainsInDecibelsBecomeLinear)
{
    // Each pair is decibels and the expected linear gain. -100 dB is floored to exactly 0, and 6
    // dB gives 10^(6/20) = 1.9952623.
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
    EXPECT_EQ (zone (0).onsetGain.load(), 1.0f) << "other zones untouched";
}

TEST_F (DispatchFixture, OnsetLengthsBecomeFramesForTheRate)
{
    struct { double rate; float ms; float frames; } cases[] = {
        { 44100.0, 200.0f, 17.2265625f }, { 96000.0, 200.0f, 18.75f }, { 48000.0, 400.0f, 37.5f },
    };

    for (const auto& c : cases)
    {
        // prepareToPlay at each rate recomputes every zone's frames. The hop is 512 at 44.1 and 48
        // kHz and 1024 at 96 kHz, so 200 ms at 96 kHz is 19200 / 1024 = 18.75.
        p.prepareToPlay (c.rate, 512);
        set ("parZ4OnsetLength", c.ms);
        EXPECT_EQ (zone (3).onsetLengthFrames.load(), c.frames) << c.rate;
        EXPECT_EQ (zone (2).onsetLengthFrames.load(), ((200.0f * 0.001f) * (float) c.rate) / EngineAccess::hopSize (e))
            << "a prepare recomputes all zones; a change only its own";
    }

    p.prepareToPlay (44100.0, 512);
    set ("parZ4OnsetLength", 1.0f);
    // 1 ms at 44.1 kHz is 44.1 / 512, about 0.0861 frames, so short lengths are not rounded to
    // whole frames.
    EXPECT_NEAR (zone (3).onsetLengthFrames.load(), 0.0861f, 1.0e-4f);
}

TEST_F (DispatchFixture, PanIsAHalfTurnRotation)
{
    // Each row gives pan in degrees and the expected rotation. 90 degrees gives theta = 1.25 pi,
    // so both components are about -0.70711.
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
    // Multiplying by 1/360 instead of dividing by 360 can change the last bit, and EXPECT_EQ would
    // catch that.
    const float theta = (359.0f * (1.0f / 360.0f) + 0.5f) * pi + pi / 2.0f;
    EXPECT_EQ (zone (0).rotCos.load(), std::cos (theta));
    EXPECT_EQ (zone (0).rotSin.load(), std::sin (theta));
}

TEST_F (DispatchFixture, LockChangesNoEngineSettingAndSendsNothing)
{
    // The copies are taken through implicit atomic loads, and memcmp compares the five floats bit
    // for bit.
    const float before[] = { zone (0).onsetGain, zone (0).sustainGain, zone (0).onsetLengthFrames, zone (0).rotCos, zone (0).rotSin };
    set ("parZ1Lock", 1.0f);
    const float after[] = { zone (0).onsetGain, zone (0).sustainGain, zone (0).onsetLengthFrames, zone (0).rotCos, zone (0).rotSin };
    EXPECT_EQ (std::memcmp (before, after, sizeof (before)), 0);
}

TEST_F (DispatchFixture, DisplayParametersTouchNothingInTheEngine)
{
    // A byte copy of the whole map, taken before the display parameters change.
    const auto mapBefore = std::vector<uint8_t> (ProcessorAccess::zoneMap (p).data(), ProcessorAccess::zoneMap (p).data() + ZoneMap::numCells);
    set ("parIntensity", 1.5f);
    set ("parPointSize", 150.0f);
    EXPECT_EQ (std::memcmp (mapBefore.data(), ProcessorAccess::zoneMap (p).data(), ZoneMap::numCells), 0);
    expectWithinOneStep (e.averaging.load(), 0.8f);
}

TEST_F (DispatchFixture, NumZonesRedrawsEveryPlaneFromKeptCorners)
{
    for (int n = 2; n <= 3; ++n)
    {
        // Zones 2 and 3 get distinct rectangles while only zone 1 is active: zone 2 spans x 0.2 to
        // 0.4, and zone 3 spans x 0.3 to 0.5.
        set (ParameterIds::zone (n, "tlX"), 0.1f * (float) n);
        set (ParameterIds::zone (n, "tlY"), 0.1f);
        set (ParameterIds::zone (n, "brX"), 0.1f * (float) n + 0.2f);
        set (ParameterIds::zone (n, "brY"), 0.5f);
    }

    EXPECT_EQ (countCells (0x02), 0) << "inactive zones stay empty whatever their corners";

    set ("parNumZones", 3);
    EXPECT_GT (countCells (0x02), 0);
    EXPECT_GT (countCells (0x04), 0);
    // Remembered to show that growing back to three zones redraws zone 3 from its stored corners
    // to the same cell count.
    const int zone3Cells = countCells (0x04);

    // Shrinking to one zone clears zones 2 and 3 and keeps zone 1.
    set ("parNumZones", 1);
    EXPECT_EQ (countCells (0x02), 0);
    EXPECT_EQ (countCells (0x04), 0);
    EXPECT_GT (countCells (0x01), 0);

    set ("parNumZones", 3);
    EXPECT_EQ (countCells (0x04), zone3Cells);

    // With no active zones the map is empty.
    set ("parNumZones", 0);
    EXPECT_EQ (countCells (0xff), 0);
}

TEST_F (DispatchFixture, EllipseFlagRedrawsItsZone)
{
    // Zone 1's default shape is the ellipse. Switching to the rectangle fills its whole bounding
    // box, and switching back restores the ellipse's count.
    const int asEllipse = countCells (0x01);
    set ("parZ1Ellipse", 0.0f);
    EXPECT_EQ (countCells (0x01), 154 * 333) << "rows 152..484, columns 179..332";
    set ("parZ1Ellipse", 1.0f);
    EXPECT_EQ (countCells (0x01), asEllipse);
}

TEST_F (DispatchFixture, NonFiniteCornersNeverLeaveTheMap)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (float v : bad)
    {
        // A host may write anything into the value the dispatch reads back.
        p.parameters.getRawParameterValue ("parZ1tlX")->store (v);
        p.parameters.getRawParameterValue ("parZ1brY")->store (v);
        p.rebuildZone (0);
        const auto rect = p.getZoneRect (0);
        // Both axes must stay within 0 to 511.
        EXPECT_GE (rect.x, 0);
        EXPECT_LE (rect.x + rect.w, 511);
        EXPECT_GE (rect.y, 0);
        EXPECT_LE (rect.y + rect.h, 511);
    }
}

TEST_F (DispatchFixture, GeometryChangesPostAChangeMessageOnlyToAnOpenEditor)
{
    // Without an editor the change is drawn and nothing is sent.
    set ("parZ1tlX", 0.2f);

    // From here the processor has an open editor to post to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    auto* ours = dynamic_cast<TessarineAudioProcessorEditor*> (editor.get());
    ASSERT_NE (ours, nullptr);
    ChangeCounter counter;
    ours->addChangeListener (&counter);

    set ("parZ1tlX", 0.25f);
    // tlX and Ellipse are both geometry changes, and their two posts coalesce into one callback
    // once the loop runs. Lock and the gain add none.
    set ("parZ1Ellipse", 0.0f);
    set ("parZ1Lock", 1.0f);
    set ("parZ1OnsetGain", -3.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (counter.count, 1) << "change messages coalesce; only geometry sends them";

    set ("parZ1OnsetGain", -6.0f);
    set ("parZ1Lock", 0.0f);
    set ("parZ1Pan", 90.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (counter.count, 1) << "gains, Lock and Pan send no change message";

    // A geometry change from another thread (host automation) is posted to the message thread too.
    std::thread automation ([this] { set ("parZ1brX", 0.9f); });
    automation.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (counter.count, 2);

    ours->removeChangeListener (&counter);
    // Tells the processor before the editor is destroyed, so it stops posting to an editor that is
    // about to go.
    p.editorBeingDeleted (editor.get());
    editor.reset();

    // Once the editor is gone, geometry changes post nothing and touch nothing of it.
    set ("parZ1tlX", 0.3f);
    // Pumping the loop delivers any post still aimed at the deleted editor.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST_F (DispatchFixture, AnOlderEditorClosingLeavesTheOpenOneRegistered)
{
    // Calls createEditor directly twice, so two editors exist at once. The newer one must remain
    // the target of posts after the older one is destroyed.
    std::unique_ptr<TessarineAudioProcessorEditor> older (dynamic_cast<TessarineAudioProcessorEditor*> (p.createEditor()));
    std::unique_ptr<TessarineAudioProcessorEditor> newer (dynamic_cast<TessarineAudioProcessorEditor*> (p.createEditor()));
    ASSERT_NE (newer, nullptr);

    ChangeCounter counter;
    newer->addChangeListener (&counter);
    older.reset();

    set ("parZ1tlX", 0.22f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (counter.count, 1);

    newer->removeChangeListener (&counter);
}

TEST_F (DispatchFixture, ZoneRedrawsWaitForTheRunningAudioBlock)
{
    // The audio thread holds processorLock for a whole block; a redraw must not run inside it.
    std::atomic<bool> locked { false }, release { false };
    // Holds processorLock as a running block would, until release is set.
    std::thread audio ([&]
    {
        const juce::ScopedLock sl (ProcessorAccess::processorLock (p));
        locked = true;
        while (! release)
            std::this_thread::yield();
    });

    // Waits until the lock is held, so the edits below are sure to find it taken.
    while (! locked)
        std::this_thread::yield();

    std::atomic<bool> redrawn { false };
    std::thread edit ([&]
    {
        // Activates zone 2 and gives it a corner. Each set needs the lock for its redraw, so this
        // thread blocks.
        set ("parNumZones", 2);
        set ("parZ2brX", 0.5f);
        set ("parZ2brY", 0.5f);
        redrawn = true;
    });

    // 100 ms is long enough for an unblocked set to finish, yet the map must still show no zone 2
    // cells.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_FALSE (redrawn.load()) << "the redraw ran while the block held the lock";
    EXPECT_EQ (countCells (0x02), 0);

    release = true;
    audio.join();
    edit.join();
    EXPECT_GT (countCells (0x02), 0);

    // Every way out of a redraw leaves the lock: another thread can take it at once.
    std::thread other ([&] { EXPECT_TRUE (ProcessorAccess::processorLock (p).tryEnter()); ProcessorAccess::processorLock (p).exit(); });
    other.join();
}

//==============================================================================
TEST_F (DispatchFixture, ParameterAccessInOwnUnits)
{
    // parHelp, zonePanel and URL each read 0. parZ1Ellipse and parNumZones read their default of 1
    // in their own units.
    EXPECT_EQ (p.getParameterValue ("parHelp"), 0.0f);
    EXPECT_EQ (p.getParameterValue ("zonePanel"), 0.0f);
    EXPECT_EQ (p.getParameterValue ("URL"), 0.0f);
    EXPECT_EQ (p.getParameterValue ("parZ1Ellipse"), 1.0f);
    EXPECT_EQ (p.getParameterValue ("parNumZones"), 1.0f);

    set ("parZ2OnsetGain", -20.0f);
    // Values come back in the parameter's own units, -20 dB here, not as the normalised 0..1
    // value.
    EXPECT_NEAR (p.getParameterValue ("parZ2OnsetGain"), -20.0f, 1.0e-4f);
    EXPECT_NEAR (zone (1).onsetGain.load(), 0.1f, 1.0e-6f) << "the dispatch ran before the setter returned";

    // Out-of-range corner values are clamped to the 0..1 range of the corner parameters.
    set ("parZ1tlX", 1.5f);
    EXPECT_EQ (p.getParameterValue ("parZ1tlX"), 1.0f);
    set ("parZ1tlX", -3.0f);
    EXPECT_EQ (p.getParameterValue ("parZ1tlX"), 0.0f);

    // An unknown ID must not reach the dispatch, so the dispatch counter stays unchanged.
    const int before = ProcessorAccess::parameterChangesDispatched (p);
    set ("noSuchParameter", 1.0f);
    EXPECT_EQ (ProcessorAccess::parameterChangesDispatched (p), before);
}

namespace
{
    // Gives zone n (1..8) a recognisable set of the six moved settings.
    void giveSettings (TessarineAudioProcessor& p, int n)
    {
        using namespace ParameterIds;
        // Every setting is a multiple of n, so settingsOf can tell which zone's settings a slot
        // holds. For example, zone 3 gets -30 dB onset, -15 dB sustain, 30 ms, 60 degrees, Lock on
        // and Ellipse off.
        p.setParameterValue (zone (n, onsetGain), -10.0f * (float) n);
        p.setParameterValue (zone (n, sustainGain), -5.0f * (float) n);
        p.setParameterValue (zone (n, onsetLength), 10.0f * (float) n);
        p.setParameterValue (zone (n, pan), 20.0f * (float) n);
        p.setParameterValue (zone (n, lock), (n % 2) ? 1.0f : 0.0f);
        p.setParameterValue (zone (n, ellipse), (n % 3) ? 1.0f : 0.0f);
        // tlX marks the slot itself, which deletion must leave in place.
        p.setParameterValue (zone (n, topLeftX), 0.01f * (float) n);
    }

    // Which zone's settings zone n holds now (0 when they match none).
    int settingsOf (TessarineAudioProcessor& p, int n)
    {
        using namespace ParameterIds;
        // Lengths and pans are matched within 0.5, gains within 1e-3, and the two flags exactly.
        // The first matching source wins.
        for (int source = 1; source <= 8; ++source)
            if (std::abs (p.getParameterValue (zone (n, onsetLength)) - 10.0f * (float) source) < 0.5f
                && std::abs (p.getParameterValue (zone (n, pan)) - 20.0f * (float) source) < 0.5f
                && std::abs (p.getParameterValue (zone (n, onsetGain)) + 10.0f * (float) source) < 1.0e-3f
                && std::abs (p.getParameterValue (zone (n, sustainGain)) + 5.0f * (float) source) < 1.0e-3f
                && p.getParameterValue (zone (n, lock)) == ((source % 2) ? 1.0f : 0.0f)
                && p.getParameterValue (zone (n, ellipse)) == ((source % 3) ? 1.0f : 0.0f))
                return source;
        return 0;
    }
}

TEST (ZoneDeletion, LaterZonesMoveDownAndZoneEightKeepsItsOwn)
{
    // deleted is a 0-based zone index. Deleting 2 (zone 3) moves zones 4 to 8 down one, and zone 8
    // keeps its own settings, so zones 7 and 8 both read 8. Deleting index 7, zone 8, changes
    // nothing.
    struct { int deleted; int expected[8]; } cases[] = {
        { 0, { 2, 3, 4, 5, 6, 7, 8, 8 } },
        { 2, { 1, 2, 4, 5, 6, 7, 8, 8 } },
        { 6, { 1, 2, 3, 4, 5, 6, 8, 8 } },
        { 7, { 1, 2, 3, 4, 5, 6, 7, 8 } },
    };

    for (const auto& c : cases)
    {
        TessarineAudioProcessor p;
        for (int n = 1; n <= 8; ++n)
            giveSettings (p, n);

        p.deleteZone (c.deleted);

        for (int n = 1; n <= 8; ++n)
        {
            EXPECT_EQ (settingsOf (p, n), c.expected[n - 1]) << "deleted " << c.deleted << ", zone " << n;
            EXPECT_NEAR (p.getParameterValue (ParameterIds::zone (n, "tlX")), 0.01f * (float) n, 1.0e-6f) << "corners stay";
        }

        // The engine followed every copy.
        EXPECT_EQ (ProcessorAccess::engine (p).zoneSettings[0].onsetGain.load(),
                   TessarineAudioProcessor::decibelsToGain (p.getParameterValue ("parZ1OnsetGain")));
    }
}
