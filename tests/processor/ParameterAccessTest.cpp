/*
 * Checks reading and writing parameters in their own units through getParameterValue and
 * setParameterValue, and checks zone deletion. giveSettings stamps zone n with values that are
 * multiples of n, and settingsOf finds which zone's stamp a zone carries now. The deletion test
 * deletes one slot and compares every zone's stamp against a table of expected sources, then
 * checks that corners stay with their slot and that the engine matches zone 1's new gain.
 */
#include <gtest/gtest.h>

#include "ProcessorFixture.h"
#include "ParameterIds.h"

#include <cmath>

namespace
{
    using ParameterAccessFixture = ProcessorFixture;

    // Gives zone n (1..8) a recognisable set of the six moved settings.
    void giveSettings (TessarineAudioProcessor& p, int n)
    {
        using namespace ParameterIds;
        // For n up to 8, the gains stay within the -100..6 dB range, the length of 10n ms stays
        // within 1..400 and the pan of 20n degrees stays within 0..359.
        p.setParameterValue (zone (n, onsetGain), -10.0f * (float) n);
        p.setParameterValue (zone (n, sustainGain), -5.0f * (float) n);
        p.setParameterValue (zone (n, onsetLength), 10.0f * (float) n);
        p.setParameterValue (zone (n, pan), 20.0f * (float) n);
        p.setParameterValue (zone (n, lock), (n % 2) ? 1.0f : 0.0f);
        p.setParameterValue (zone (n, ellipse), (n % 3) ? 1.0f : 0.0f);
        // The corner is part of no stamp that settingsOf checks, so the deletion test can check
        // separately that corners stay with their slot.
        p.setParameterValue (zone (n, topLeftX), 0.01f * (float) n);
    }

    // Which zone's settings zone n holds now (0 when they match none).
    int settingsOf (TessarineAudioProcessor& p, int n)
    {
        using namespace ParameterIds;
        // Length and pan snap to whole units, hence the half-unit tolerance; gains are continuous
        // and must match almost exactly. A zone that still holds its own stamp returns its own
        // number.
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

TEST_F (ParameterAccessFixture, ParameterAccessInOwnUnits)
{
    // Ids outside the 88 parameters of the layout read 0; zone 1's ellipse flag and the zone count
    // read their default of 1.
    EXPECT_EQ (p.getParameterValue ("parHelp"), 0.0f);
    EXPECT_EQ (p.getParameterValue ("zonePanel"), 0.0f);
    EXPECT_EQ (p.getParameterValue ("URL"), 0.0f);
    EXPECT_EQ (p.getParameterValue ("parZ1Ellipse"), 1.0f);
    EXPECT_EQ (p.getParameterValue ("parNumZones"), 1.0f);

    set ("parZ2OnsetGain", -20.0f);
    EXPECT_NEAR (p.getParameterValue ("parZ2OnsetGain"), -20.0f, 1.0e-4f);
    // -20 dB is a linear gain of 0.1; zone (1) is the engine's second slot, the one that parZ2
    // drives.
    EXPECT_NEAR (zone (1).onsetGain.load(), 0.1f, 1.0e-6f) << "the dispatch ran before the setter returned";

    // The corner range is 0..1, so 1.5 reads back as 1 and -3 reads back as 0.
    set ("parZ1tlX", 1.5f);
    EXPECT_EQ (p.getParameterValue ("parZ1tlX"), 1.0f);
    set ("parZ1tlX", -3.0f);
    EXPECT_EQ (p.getParameterValue ("parZ1tlX"), 0.0f);

    // An unknown id must leave the dispatch counter where it was.
    const int before = ProcessorAccess::parameterChangesDispatched (p);
    set ("noSuchParameter", 1.0f);
    EXPECT_EQ (ProcessorAccess::parameterChangesDispatched (p), before);
}

TEST (ZoneDeletion, LaterZonesMoveDownAndZoneEightKeepsItsOwn)
{
    // deleted is a 0-based slot. Deleting slot 2 (zone 3) moves zones 4..8 down one place, and the
    // last zone keeps its own stamp rather than being cleared. Deleting slot 7 changes nothing.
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
