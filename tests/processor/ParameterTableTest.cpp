/*
 * Checks the processor's ParameterTable against the host's parameter list and the state tree. Each
 * handle must carry its ID, the same parameter object the host sees at the expected index, and the
 * raw-value pointer the state tree gives for that ID. Lookups by ID must lead back to the right
 * global or zone kind and reject near misses. Raw values must read in each parameter's own units.
 * In host order, the globals come first, then each zone's parameters in suffix order.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"

namespace
{
    // Index k is cast to ZoneParameter, so this order must match that enum. An ID is "parZ", then
    // the one-based zone number, then the suffix: zone index 2 with kind 3 gives "parZ3Pan".
    const char* const zoneSuffixes[] = { "OnsetGain", "SustainGain", "OnsetLength", "Pan", "Lock",
                                         "Ellipse", "tlX", "tlY", "brX", "brY" };

    // Index g is both the GlobalParameter value and the host index, so this order must match the
    // first eight host parameters.
    const char* const globalIds[] = { "parAveraging", "parIntensity", "parPointSize", "parSelectZone",
                                      "parNumZones", "parSolo", "parInvert", "parBypass" };
}

TEST (ParameterTable, EveryHandleIsItsParameterInHostOrder)
{
    TessarineAudioProcessor p;
    const auto& table = p.getParameterTable();
    const auto& list = p.getParameters();
    ASSERT_EQ (list.size(), ParameterTable::numParameters);

    // Each handle is checked three ways: against the host list by index, and against the state
    // tree by ID for both the parameter and the raw value pointer.
    auto expectHandle = [&] (const ParameterHandle& handle, const juce::String& id, int hostIndex)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (handle.id, id);
        EXPECT_EQ (handle.parameter, list[hostIndex]);
        EXPECT_EQ (handle.parameter, p.parameters.getParameter (id));
        EXPECT_EQ (handle.rawValue, p.parameters.getRawParameterValue (id));
    };

    for (int g = 0; g < ParameterTable::numGlobals; ++g)
        expectHandle (table.global ((GlobalParameter) g), globalIds[g], g);

    for (int z = 0; z < ParameterTable::numZones; ++z)
        for (int k = 0; k < ParameterTable::numZoneKinds; ++k)
            expectHandle (table.zone (z, (ZoneParameter) k), "parZ" + juce::String (z + 1) + zoneSuffixes[k], 8 + 10 * z + k);
}

TEST (ParameterTable, IdsLeadBackToTheirKindAndZone)
{
    TessarineAudioProcessor p;
    const auto& table = p.getParameterTable();

    for (int g = 0; g < ParameterTable::numGlobals; ++g)
    {
        EXPECT_EQ (table.findGlobal (globalIds[g]), std::optional<GlobalParameter> ((GlobalParameter) g)) << globalIds[g];
        EXPECT_FALSE (table.findZone (globalIds[g]).has_value()) << globalIds[g];
        EXPECT_EQ (table.find (globalIds[g]), &table.global ((GlobalParameter) g));
    }

    for (int z = 0; z < ParameterTable::numZones; ++z)
    {
        for (int k = 0; k < ParameterTable::numZoneKinds; ++k)
        {
            const auto id = "parZ" + juce::String (z + 1) + zoneSuffixes[k];
            const auto key = table.findZone (id);
            ASSERT_TRUE (key.has_value()) << id;
            EXPECT_EQ (key->zoneIndex, z) << id;
            EXPECT_EQ (key->kind, (ZoneParameter) k) << id;
            EXPECT_FALSE (table.findGlobal (id).has_value()) << id;
            EXPECT_EQ (table.find (id), &table.zone (z, (ZoneParameter) k));
        }
    }

    // The editor's other component names, and near misses of real IDs.
    for (auto* name : { "parHelp", "zonePanel", "URL", "", "parZ9Pan", "parZ0Pan", "parZ1tl", "parZ1tlXX", "parz1tlX",
                        "parZ1", "parZ", "parNumZone", "parBypasss", "ParBypass" })
    {
        // Every lookup must reject each of these names. "parZ9Pan" and "parZ0Pan" lie outside the
        // one-based range of zones, while "parz1tlX" and "ParBypass" differ only in case, so
        // matching must be exact.
        EXPECT_EQ (table.find (name), nullptr) << name;
        EXPECT_FALSE (table.findGlobal (name).has_value()) << name;
        EXPECT_FALSE (table.findZone (name).has_value()) << name;
    }
}

TEST (ParameterTable, GeometryIsTheCornersAndTheEllipseFlag)
{
    for (int k = 0; k < ParameterTable::numZoneKinds; ++k)
        EXPECT_EQ (ParameterTable::isGeometry ((ZoneParameter) k), k >= (int) ZoneParameter::ellipse) << zoneSuffixes[k];
}

TEST (ParameterTable, RawValuesFollowTheParametersInTheirOwnUnits)
{
    TessarineAudioProcessor p;
    const auto& table = p.getParameterTable();

    p.setParameterValue ("parZ4Pan", 90.0f);
    p.setParameterValue ("parNumZones", 5.0f);
    TestHelpers::setNormalised (p, "parZ2OnsetGain", 0.0f);

    // A value set in units reads back unchanged: 90 for a pan, 5 for the zone count.
    EXPECT_EQ (table.zone (3, ZoneParameter::pan).raw(), 90.0f);
    EXPECT_EQ (table.global (GlobalParameter::numZones).raw(), 5.0f);
    // A normalised 0 for an onset gain reads as -100 in that gain's own units, the bottom of its
    // range.
    EXPECT_EQ (table.zone (1, ZoneParameter::onsetGain).raw(), -100.0f);
    // Zone 1's top-left X was never set, so it keeps its default of 0.35.
    EXPECT_EQ (table.zone (0, ZoneParameter::topLeftX).raw(), 0.35f);
}
