// What the zone overlay paints: the mask, the handles and outlines, and the pitch labels.
#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "ZonePanelFixture.h"

#include <BinaryData.h>

#include <cmath>

using PixelTestSupport::brightness;

namespace
{
    struct ZonePainterTest  : public ZonePanelFixture {};

    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    void expectGrey (juce::Colour c, float expected, const char* where)
    {
        SCOPED_TRACE (where);
        EXPECT_NEAR (c.getRed(), expected, 1.5f);
        EXPECT_NEAR (c.getGreen(), expected, 1.5f);
        EXPECT_NEAR (c.getBlue(), expected, 1.5f);
    }

    int colourDistance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    // Whether a pixel of this colour (within rounding) lies in the region.
    bool regionHolds (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour)
    {
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if (colourDistance (image.getPixelAt (x, y), colour) <= 3)
                    return true;

        return false;
    }

    const juce::Colour selectedHandle { 0xffffffff };
    const juce::Colour unselectedHandle { 0xfff5deb3 };
}

TEST_F (ZonePainterTest, LabelTextsNameFrequencyAndNote)
{
    struct Case { float noteValue; const char* text; };
    const Case cases[] = { { 136.0f, "21096Hz, E10" },
                           { 0.0f,   "8Hz, C-1" },
                           { 69.0f,  "440Hz, A4" },
                           { 60.5f,  "269Hz, C4" } };

    for (const auto& c : cases)
        EXPECT_EQ (ZonePanelAccess::labelText (panel, c.noteValue), juce::String (c.text)) << c.noteValue;
}

TEST_F (ZonePainterTest, ZoneEdgesGiveThePitchesOfTheirRows)
{
    // Zone 1 at its defaults, then zones touching the top and the bottom of the display.
    ZonePanelAccess::readZones (panel);
    EXPECT_EQ (ZonePanelAccess::labelText (panel, ZonePanelAccess::upperNoteValue (panel, ZonePanelAccess::zoneRecord (panel, 0))), "14243Hz, A9");
    EXPECT_EQ (ZonePanelAccess::labelText (panel, ZonePanelAccess::lowerNoteValue (panel, ZonePanelAccess::zoneRecord (panel, 0))), "86Hz, E2");

    setZone (2, 0.1f, 1.0f, 0.4f, 0.0f);
    ZonePanelAccess::readZones (panel);
    EXPECT_EQ (ZonePanelAccess::labelText (panel, ZonePanelAccess::upperNoteValue (panel, ZonePanelAccess::zoneRecord (panel, 1))), "21096Hz, E10");
    EXPECT_EQ (ZonePanelAccess::labelText (panel, ZonePanelAccess::lowerNoteValue (panel, ZonePanelAccess::zoneRecord (panel, 1))), "8Hz, C-1");
}

//==============================================================================
TEST_F (ZonePainterTest, PitchLabelsAreSetInThePluginsTypeface)
{
    const juce::Font pluginFont (juce::Typeface::createSystemTypefaceFor (BinaryData::ManropeMedium_ttf,
                                                                          BinaryData::ManropeMedium_ttfSize));
    const auto pluginFace = pluginFont.getTypefacePtr()->getName();
    ASSERT_NE (pluginFace, juce::Font().getTypefacePtr()->getName());

    // 15 design pixels of the display, but never smaller than 12 pixels.
    const struct { int side; float height; } sizes[] = { { 712, 15.0f }, { 640, 13.483146f }, { 534, 12.0f }, { 356, 12.0f } };

    for (const auto& size : sizes)
    {
        panel.setSize (size.side, size.side);
        const auto font = ZonePanelAccess::labelFont (panel);
        EXPECT_EQ (font.getTypefacePtr()->getName(), pluginFace) << size.side;
        EXPECT_NEAR (font.getHeight(), size.height, 0.01f) << size.side;
    }

    // What the panel paints is that font: the upper label's ink is as wide as the text set in it, and
    // the framework's default face would set it measurably wider. The zone is wide enough to keep its
    // other handle out of the way.
    panel.setSize (panelSide, panelSide);
    setZone (1, 0.1f, 0.05f, 0.9f, 0.7f);
    ZonePanelAccess::readZones (panel);
    const auto& z = ZonePanelAccess::zoneRecord (panel, 0);
    const auto text = ZonePanelAccess::labelText (panel, ZonePanelAccess::upperNoteValue (panel, z));
    ASSERT_EQ (text, "14243Hz, A9");
    const int top = juce::roundToInt ((z.y + hs()) * panelSide) - 23;
    const juce::Rectangle<int> labelBox (juce::roundToInt ((z.x + hs()) * panelSide) + 4, top, 200, 21);
    const auto ink = PixelTestSupport::brightColumns (render(), labelBox, 0.5f);

    const auto expectedWidth = pluginFont.withHeight (15.0f).getStringWidthFloat (text);
    const auto defaultWidth = juce::Font (15.0f).getStringWidthFloat (text);
    ASSERT_GT (std::abs (defaultWidth - expectedWidth), 6.0f);
    EXPECT_NEAR ((float) ink.getLength(), expectedWidth, 3.0f) << text;
}

TEST_F (ZonePainterTest, PitchLabelsHaveADarkRimOverABrightBackground)
{
    // Every pixel of a glyph that shows over black has a dark pixel right beside it over white: the
    // label stays legible over the brightest points, at the smallest editor size and at full size.
    setZone (1, 0.2f, 0.4f, 0.8f, 0.8f);

    for (const int side : { 356, 712 })
    {
        SCOPED_TRACE (side);
        panel.setSize (side, side);
        ZonePanelAccess::readZones (panel);
        const auto& z = ZonePanelAccess::zoneRecord (panel, 0);
        const float t = ZonePanelAccess::labelScale (panel);
        const float outlineLeft = (z.x + hs()) * (float) side - 1.0f;
        const float outlineTop = (z.y + hs()) * (float) side - 1.0f;

        // The upper label above the zone's top edge, right of its handle, clear of the edge line.
        const auto labelArea = juce::Rectangle<float> (outlineLeft + 8.0f * t - 2.0f, outlineTop - 23.0f * t,
                                                       200.0f * t, 23.0f * t - 2.0f).getSmallestIntegerContainer();

        const auto overBlack = render (1.0f, juce::Colours::black);
        const auto overWhite = render (1.0f, juce::Colours::white);

        auto darkNear = [&] (int x, int y)
        {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (brightness (overWhite.getPixelAt (x + dx, y + dy)) < 0.45f)
                        return true;

            return false;
        };

        int glyphPixels = 0, unrimmed = 0, stillLight = 0;

        for (int y = labelArea.getY(); y < labelArea.getBottom(); ++y)
            for (int x = labelArea.getX(); x < labelArea.getRight(); ++x)
                if (brightness (overBlack.getPixelAt (x, y)) > 0.5f)
                {
                    ++glyphPixels;
                    unrimmed += darkNear (x, y) ? 0 : 1;
                    stillLight += brightness (overWhite.getPixelAt (x, y)) > 0.5f ? 1 : 0;
                }

        EXPECT_GT (glyphPixels, 20);
        EXPECT_EQ (unrimmed, 0);

        // The rim surrounds the glyphs without swallowing them.
        EXPECT_GT (stillLight, glyphPixels / 2);
    }
}

//==============================================================================
TEST_F (ZonePainterTest, MaskDarkensZonesAndSwapsWithInvert)
{
    // The mask goes on at a quarter opacity over the display's (19, 19, 19). Outside the zones it is
    // 0x20ffffff, inside opaque black; inverted it is opaque black outside and 0x20ffffff laid over
    // black (32, 32, 32) inside.
    const float veil = 19.0f + (255.0f - 19.0f) * (32.0f / 255.0f) * 0.25f;
    const float black = 19.0f * 0.75f;
    const float greyOverBlack = 32.0f * 0.25f + 19.0f * 0.75f;

    struct Case { bool invert; float inside, outside; };
    const Case cases[] = { { false, black, veil }, { true, greyOverBlack, black } };

    setZone (1, 0.2f, 0.2f, 0.8f, 0.8f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.invert);
        set (ParameterIds::invert, c.invert ? 1.0f : 0.0f);
        const auto image = render();
        expectGrey (image.getPixelAt (356, 356), c.inside, "inside");
        expectGrey (image.getPixelAt (5, 700), c.outside, "outside");
    }
}

TEST_F (ZonePainterTest, EllipseMaskStaysInsideItsOutline)
{
    setZone (1, 0.2f, 0.2f, 0.8f, 0.8f, true);
    ZonePanelAccess::readZones (panel);
    const auto& z = ZonePanelAccess::zoneRecord (panel, 0);
    const int innerLeft = juce::roundToInt ((z.x + hs()) * panelSide);
    const int innerTop = juce::roundToInt ((z.y + hs()) * panelSide);

    const auto image = render();
    const auto outside = image.getPixelAt (5, 700);
    EXPECT_EQ (image.getPixelAt (innerLeft + 4, innerTop + 20), outside);
    EXPECT_NE (image.getPixelAt (356, 356), outside);
}

TEST_F (ZonePainterTest, HandleOutlinesShowTheSelectionAndLaterZonesLieOnTop)
{
    struct Case { const char* name; int selected; int activeZones; juce::Colour seen, hidden; };

    // Both zones have the same corners: where their handles coincide the later one shows.
    const Case cases[] = { { "first selected, alone",  0, 1, selectedHandle,   unselectedHandle },
                           { "second alone, unselected", 1, 1, unselectedHandle, selectedHandle },
                           { "first selected, second on top", 0, 2, unselectedHandle, selectedHandle },
                           { "second selected, on top", 1, 2, selectedHandle,   unselectedHandle } };

    setZone (1, 0.3f, 0.3f, 0.7f, 0.7f);
    setZone (2, 0.3f, 0.3f, 0.7f, 0.7f);
    ZonePanelAccess::readZones (panel);
    const auto& z = ZonePanelAccess::zoneRecord (panel, 0);

    // Four times the pixel density makes the half-pixel outline two whole pixels wide. The region
    // is the top-left handle's upper edge, clear of the inner outline and the labels.
    constexpr float scale = 4.0f;
    const juce::Rectangle<int> topEdge (juce::roundToInt (z.x * panelSide * scale) + 2,
                                        juce::roundToInt (z.y * panelSide * scale) - 2,
                                        juce::roundToInt (hs() * panelSide * scale * 0.6f), 6);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (ParameterIds::numZones, (float) c.activeZones);
        set (ParameterIds::selectZone, (float) c.selected);
        const auto image = render (scale);
        EXPECT_TRUE (regionHolds (image, topEdge, c.seen));
        EXPECT_FALSE (regionHolds (image, topEdge, c.hidden));
    }
}

TEST_F (ZonePainterTest, SelectedZoneHasTheThickOutline)
{
    setZone (1, 0.2f, 0.2f, 0.6f, 0.6f);
    ZonePanelAccess::readZones (panel);
    const auto& z = ZonePanelAccess::zoneRecord (panel, 0);
    const int outlineLeft = juce::roundToInt ((z.x + hs()) * panelSide);
    const int row = 356;

    auto brightestNearOutline = [&]
    {
        const auto image = render();
        int brightest = 0;

        for (int x = outlineLeft - 3; x <= outlineLeft + 3; ++x)
            brightest = std::max (brightest, (int) image.getPixelAt (x, row).getRed());

        return brightest;
    };

    set (ParameterIds::selectZone, 0);
    EXPECT_GE (brightestNearOutline(), 250);

    set (ParameterIds::selectZone, 1);
    EXPECT_LE (brightestNearOutline(), 160);
}

TEST_F (ZonePainterTest, ZonesAtAndBeyondTheActiveCountAreNotDrawn)
{
    setZone (1, 0.1f, 0.1f, 0.3f, 0.3f);
    setZone (2, 0.5f, 0.5f, 0.9f, 0.9f);
    set (ParameterIds::numZones, 1);
    const auto oneZone = render();

    setZone (2, 0.6f, 0.2f, 0.8f, 0.4f, true);
    EXPECT_TRUE (sameImage (render(), oneZone));

    set (ParameterIds::numZones, 2);
    EXPECT_FALSE (sameImage (render(), oneZone));

    // With no active zone only the mask's background shows.
    set (ParameterIds::numZones, 0);
    const auto empty = render();
    const auto background = empty.getPixelAt (0, 0);

    for (int y = 0; y < panelSide; y += 7)
        for (int x = 0; x < panelSide; x += 7)
            ASSERT_EQ (empty.getPixelAt (x, y), background) << x << ", " << y;
}

TEST_F (ZonePainterTest, SwappedCornersPaintTheSameZone)
{
    setZone (1, 0.2f, 0.15f, 0.7f, 0.6f, true);
    const auto ordered = render();

    setZone (1, 0.7f, 0.6f, 0.2f, 0.15f, true);
    EXPECT_TRUE (sameImage (render(), ordered));
}

// Renders the three-zone picture (normal and inverted) into $TESSARINE_SNAPSHOT_DIR for a person to
// look at; run with --gtest_also_run_disabled_tests.
TEST_F (ZonePainterTest, DISABLED_WriteSnapshots)
{
    const auto dir = juce::File (juce::SystemStats::getEnvironmentVariable ("TESSARINE_SNAPSHOT_DIR", "."));
    dir.createDirectory();

    setZone (1, 0.35f, 0.05f, 0.65f, 0.7f, true);
    setZone (2, 0.05f, 0.55f, 0.3f, 0.95f, false);
    setZone (3, 0.7f, 0.3f, 0.95f, 0.9f, false);
    set (ParameterIds::numZones, 3);
    set (ParameterIds::selectZone, 2);

    for (const bool invert : { false, true })
    {
        set (ParameterIds::invert, invert ? 1.0f : 0.0f);
        const auto file = dir.getChildFile (invert ? "zones-inverted.png" : "zones-normal.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (render(), out);
    }

    // The handles and labels of the selected zone and of an ellipse zone at three times the density.
    set (ParameterIds::invert, 0.0f);
    const auto detail = render (3.0f).getClippedImage ({ 3 * 225, 3 * 20, 3 * 470, 3 * 220 });
    const auto file = dir.getChildFile ("zones-detail.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (detail, out);

    // The labels over white at the smallest editor size.
    panel.setSize (356, 356);
    const auto small = render (1.0f, juce::Colours::white);
    const auto smallFile = dir.getChildFile ("zones-small-over-white.png");
    smallFile.deleteFile();
    juce::FileOutputStream smallOut (smallFile);
    ASSERT_TRUE (smallOut.openedOk());
    juce::PNGImageFormat().writeImageToStream (small, smallOut);
}
