/*
 * Pins the parameter layout the host sees: eight global parameters, then ten for each of eight
 * zones. Each is checked for its id, display name, label, parameter class, range and both
 * defaults. Tables hold the expected values, and the first test walks getParameters in order,
 * reading plain defaults from the tree's raw values and normalised defaults from getDefaultValue.
 * Further tests cover how zone ids are built from a digit, how the gain range maps decibels onto
 * an amplitude-linear scale, and how integer parameters round to whole numbers.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"

using namespace TestHelpers;

namespace
{
    // Chooses which framework parameter class each entry must cast to.
    enum class Kind { floating, integer, boolean };

    struct ParameterCase
    {
        const char* id;
        const char* name;
        Kind kind;
        float start, end, interval, skew, defaultValue, normalisedDefault;
        const char* label;
    };

    // Normalised defaults follow the skew: averaging 80 of 0..99 is 0.80808, raised to the power 4
    // is 0.42640; brightness 0.5 of 0..2 is 0.25, to the power 0.5 is 0.5; point size (100 - 40) /
    // 160 = 0.375; one zone of 0..8 is 0.125.
    const ParameterCase globalCases[] = {
        { "parAveraging",  "Frame averaging",     Kind::floating, 0.0f, 99.0f, 0.1f, 4.0f, 80.0f, 0.42640f, "" },
        { "parIntensity",  "Spectrum brightness", Kind::floating, 0.0f, 2.0f, 0.02f, 0.5f, 0.5f, 0.5f, "" },
        { "parPointSize",  "Point size",          Kind::floating, 40.0f, 200.0f, 1.0f, 1.0f, 100.0f, 0.375f, "" },
        { "parSelectZone", "Zone select",         Kind::integer, 0.0f, 7.0f, 1.0f, 1.0f, 0.0f, 0.0f, "" },
        { "parNumZones",   "Number of Zones",     Kind::integer, 0.0f, 8.0f, 1.0f, 1.0f, 1.0f, 0.125f, "" },
        { "parSolo",       "Solo selected Zone",  Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, "" },
        { "parInvert",     "Invert all Zones",    Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, "" },
        { "parBypass",     "Bypass whole effect", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, "" },
    };

    struct ZoneCase
    {
        const char* suffix;
        const char* text;
        Kind kind;
        // firstZoneDefault differs from defaultValue only for the corners; a normalisedDefault of
        // -1 means the default is compared with the plain value.
        float start, end, interval, defaultValue, firstZoneDefault, normalisedDefault;
        const char* label;
    };

    // An interval of 0 means a continuous range. Onset length 200 of 1..400 normalises to 199 /
    // 399 = 0.49875, and 0 dB normalises to 0.50119 through the gain mapping tested below. Pan's
    // label starts with a space, while the dB and ms labels do not.
    const ZoneCase zoneCases[] = {
        { "OnsetGain",   " Onset gain",              Kind::floating, -100.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0.50119f, "dB" },
        { "SustainGain", " Sustain gain",            Kind::floating, -100.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0.50119f, "dB" },
        { "OnsetLength", " Transient onset length",  Kind::floating, 1.0f, 400.0f, 1.0f, 200.0f, 200.0f, 0.49875f, "ms" },
        { "Pan",         " Pan",                     Kind::floating, 0.0f, 359.0f, 1.0f, 0.0f, 0.0f, 0.0f, " deg" },
        { "Lock",        " Lock onset & sustain",    Kind::floating, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, "" },
        { "Ellipse",     " Ellipse",                 Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, "" },
        { "tlX",         " Position top left X",     Kind::floating, 0.0f, 1.0f, 0.0f, 0.0f, 0.35f, -1.0f, "" },
        { "tlY",         " Position top left Y",     Kind::floating, 0.0f, 1.0f, 0.0f, 0.0f, 0.05f, -1.0f, "" },
        { "brX",         " Position bottom right X", Kind::floating, 0.0f, 1.0f, 0.0f, 0.0f, 0.65f, -1.0f, "" },
        { "brY",         " Position bottom right Y", Kind::floating, 0.0f, 1.0f, 0.0f, 0.0f, 0.7f, -1.0f, "" },
    };

    void checkKind (juce::AudioProcessorParameter* p, Kind kind)
    {
        switch (kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case Kind::integer:  EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr); break;
            case Kind::boolean:  EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
        }
    }
}

TEST (Parameters, EightyEightInHostOrderWithTheirIdsNamesRangesAndDefaults)
{
    TessarineAudioProcessor processor;
    const auto& list = processor.getParameters();
    // 8 globals plus 8 zones of 10 parameters each is 88.
    ASSERT_EQ (list.size(), 88);

    for (int i = 0; i < 8; ++i)
    {
        const auto& c = globalCases[i];
        SCOPED_TRACE (c.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, c.id);
        EXPECT_EQ (p->getName (100), c.name);
        EXPECT_EQ (p->getLabel(), c.label);
        checkKind (p, c.kind);

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, c.start);
        EXPECT_EQ (range.end, c.end);
        if (c.kind == Kind::floating)
        {
            // FLOAT_EQ allows for 0.1 and 0.02 not being exact in binary; integer and boolean
            // ranges skip the interval and skew checks.
            EXPECT_FLOAT_EQ (range.interval, c.interval);
            EXPECT_EQ (range.skew, c.skew);
        }
        EXPECT_NEAR (p->getDefaultValue(), c.normalisedDefault, 1.0e-5f);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.defaultValue, 1.0e-4f);
    }

    for (int n = 1; n <= 8; ++n)
    {
        for (int s = 0; s < 10; ++s)
        {
            const auto& c = zoneCases[s];
            // Each zone's block starts after the 8 globals: zone 2's Pan (s = 3) sits at 8 + 10 +
            // 3 = 21.
            const auto index = 8 + (n - 1) * 10 + s;
            const auto id = "parZ" + juce::String (n) + c.suffix;
            SCOPED_TRACE (id);

            auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[index]);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->paramID, id);
            EXPECT_EQ (p->getName (100), "Zone " + juce::String (n) + c.text);
            EXPECT_EQ (p->getLabel(), c.label);
            checkKind (p, c.kind);

            const auto& range = p->getNormalisableRange();
            EXPECT_EQ (range.start, c.start);
            EXPECT_EQ (range.end, c.end);
            if (c.kind == Kind::floating)
                EXPECT_EQ (range.interval, c.interval);

            // Only zone 1 starts with the default rectangle; the corners of the other zones start
            // at 0.
            const float plainDefault = (n == 1) ? c.firstZoneDefault : c.defaultValue;
            EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (id)->load(), plainDefault);

            // Corners use a 0..1 range with interval 0, so the normalised default equals the plain
            // one, and zone 1's 0.35 is compared directly.
            if (c.normalisedDefault >= 0.0f)
                EXPECT_NEAR (p->getDefaultValue(), c.normalisedDefault, 1.0e-5f);
            else
                EXPECT_EQ (p->getDefaultValue(), plainDefault);
        }
    }
}

TEST (Parameters, ZoneIdsAndNamesAreComposedFromOneDigit)
{
    EXPECT_EQ (ParameterIds::zone (3, ParameterIds::ellipse), "parZ3Ellipse");
    EXPECT_EQ (ParameterIds::zone (8, ParameterIds::bottomRightY), "parZ8brY");

    TessarineAudioProcessor processor;
    auto* p = processor.parameters.getParameter ("parZ3Ellipse");
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getName (100), "Zone 3 Ellipse");
    // Zone numbers run 1..8, so a ninth zone's id finds no parameter.
    EXPECT_EQ (processor.parameters.getParameter ("parZ9Pan"), nullptr);
}

TEST (Parameters, GainRangeMovesLinearlyInAmplitude)
{
    TessarineAudioProcessor processor;
    const auto& range = ProcessorAccess::gainRange (processor);
    // g6 = 10^(6/20), about 1.9953, the linear gain at the top of the range; the normalised value
    // is the linear gain divided by g6.
    const float g6 = std::pow (10.0f, 6.0f * 0.05f);

    // -150 dB lies below the floor and clamps to 0; -6 dB gives 10^(-0.3) / g6, about 0.2512.
    struct { float decibels, normalised; } cases[] = {
        { 6.0f, 1.0f }, { 0.0f, 1.0f / g6 }, { -100.0f, 0.0f }, { -150.0f, 0.0f }, { -6.0f, std::pow (10.0f, -6.0f * 0.05f) / g6 },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (range.convertTo0to1 (c.decibels), c.normalised) << c.decibels;

    EXPECT_NEAR (range.convertTo0to1 (0.0f), 0.50119f, 1.0e-5f);
    // 0.25059 * g6 is about 0.5 linear, which is -6.02 dB.
    EXPECT_NEAR (range.convertFrom0to1 (0.25059f), -6.02f, 1.0e-3f);
    // Normalised 0 maps back to the -100 dB floor exactly, not to minus infinity.
    EXPECT_EQ (range.convertFrom0to1 (0.0f), -100.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 6.0f);
}

TEST (Parameters, IntegerParametersTakeOnlyWholeNumbersInTheirRange)
{
    TessarineAudioProcessor processor;

    // 0.52 of 0..7 is 3.64, which rounds to 4; 1.0 lands on the top value, 7.
    setNormalised (processor, "parSelectZone", 0.52f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("parSelectZone")->load(), 4.0f);
    setNormalised (processor, "parSelectZone", 1.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("parSelectZone")->load(), 7.0f);
    setNormalised (processor, "parNumZones", 1.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("parNumZones")->load(), 8.0f);
    setNormalised (processor, "parNumZones", 0.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("parNumZones")->load(), 0.0f);
}
