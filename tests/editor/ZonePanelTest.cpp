#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "TestHelpers.h"
#include "ZonePanelTestAccess.h"

#include <BinaryData.h>

#include <cmath>
#include <limits>

using namespace TestHelpers;
using PixelTestSupport::brightness;

namespace
{
    constexpr int panelSide = 712;

    juce::String zoneId (int number, const juce::String& suffix)     { return ParameterIds::zone (number, suffix); }

    // Every parameter write in the order the host hears of it.
    struct WriteRecorder  : public juce::AudioProcessorListener
    {
        explicit WriteRecorder (TessarineAudioProcessor& processorToWatch) : processor (processorToWatch)
        {
            processor.addListener (this);
        }

        ~WriteRecorder() override    { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
                ids.add (parameter->paramID);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        TessarineAudioProcessor& processor;
        juce::StringArray ids;
    };

    struct ZonePanelFixture  : public ::testing::Test
    {
        TessarineAudioProcessor p;
        ZonePanel panel { p };
        juce::Point<float> pressPosition;

        ZonePanelFixture()                  { panel.setSize (panelSide, panelSide); }

        float hs() const                    { return panel.handleSize.load(); }
        float k() const                     { return 1.0f / (1.0f - 2.0f * hs()); }
        float param (const juce::String& id) const   { return p.getParameterValue (id); }
        void set (const juce::String& id, float value) { p.setParameterValue (id, value); }

        void setZone (int number, float tlX, float tlY, float brX, float brY, bool ellipse = false)
        {
            set (zoneId (number, ParameterIds::topLeftX), tlX);
            set (zoneId (number, ParameterIds::topLeftY), tlY);
            set (zoneId (number, ParameterIds::bottomRightX), brX);
            set (zoneId (number, ParameterIds::bottomRightY), brY);
            set (zoneId (number, ParameterIds::ellipse), ellipse ? 1.0f : 0.0f);
        }

        struct Corners { float tlX, tlY, brX, brY; };

        Corners corners (int number) const
        {
            return { param (zoneId (number, ParameterIds::topLeftX)), param (zoneId (number, ParameterIds::topLeftY)),
                     param (zoneId (number, ParameterIds::bottomRightX)), param (zoneId (number, ParameterIds::bottomRightY)) };
        }

        int numZones() const                { return (int) param (ParameterIds::numZones); }
        int selectedZone() const            { return (int) param (ParameterIds::selectZone); }

        // Pixel positions on a zone as the parameters place it, worked out by a panel of our own so
        // that the panel under test sees no read before its first event.
        juce::Point<float> innerCentre (int index)
        {
            ZonePanel probe (p);
            probe.setSize (panelSide, panelSide);
            ZonePanelAccess::readZones (probe);
            const auto& z = ZonePanelAccess::zoneRecord (probe, index);
            return { std::round ((z.x + z.w / 2.0f) * panelSide), std::round ((z.y + z.h / 2.0f) * panelSide) };
        }

        // Middle of one of a zone's handles: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
        juce::Point<float> handleCentre (int index, int corner)
        {
            ZonePanel probe (p);
            probe.setSize (panelSide, panelSide);
            ZonePanelAccess::readZones (probe);
            const auto& z = ZonePanelAccess::zoneRecord (probe, index);
            const float h = probe.handleSize.load();
            const float x = (corner % 2 == 0) ? z.x + h / 2.0f : z.x + z.w - h / 2.0f;
            const float y = (corner < 2) ? z.y + h / 2.0f : z.y + z.h - h / 2.0f;
            return { std::round (x * panelSide), std::round (y * panelSide) };
        }

        juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &panel, &panel, now, pressPosition, now, 1, dragged);
        }

        void press (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            pressPosition = position;
            panel.mouseDown (event (position, mods, false));
        }

        void dragBy (float dx, float dy)
        {
            panel.mouseDrag (event (pressPosition + juce::Point<float> (dx, dy), juce::ModifierKeys::leftButtonModifier, true));
        }

        void release()
        {
            panel.mouseUp (event (pressPosition, {}, false));
        }

        void click (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            press (position, mods);
            release();
        }

        // The panel painted over the display's background, optionally at a higher pixel density.
        juce::Image render (float scale = 1.0f, juce::Colour background = juce::Colour (19, 19, 19))
        {
            const int side = juce::roundToInt ((float) panel.getWidth() * scale);
            juce::Image image (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (background);
            panel.paint (g);
            return image;
        }
    };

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

//==============================================================================
TEST (ZonePanelSizing, HandleSizeIsOneUntilTheFirstResize)
{
    TessarineAudioProcessor p;
    ZonePanel panel (p);
    EXPECT_EQ (panel.handleSize.load(), 1.0f);
    EXPECT_EQ (ZonePanelAccess::numZoneRecords (panel), 0);

    // The handle is the same fraction of the panel at every size.
    panel.setSize (356, 356);
    EXPECT_FLOAT_EQ (panel.handleSize.load(), 16.0f / 712.0f);
    panel.setSize (1024, 1024);
    EXPECT_FLOAT_EQ (panel.handleSize.load(), 16.0f / 712.0f);
}

TEST_F (ZonePanelFixture, RecordsSpanTheCornersInEitherOrderWithinTheMargin)
{
    struct Case { float tlX, tlY, brX, brY; };
    const Case cases[] = { { 0.2f, 0.3f, 0.6f, 0.9f },
                           { 0.6f, 0.9f, 0.2f, 0.3f },
                           { 0.6f, 0.3f, 0.2f, 0.9f },
                           { 0.0f, 0.0f, 1.0f, 1.0f } };

    set (ParameterIds::selectZone, 2);

    for (const auto& c : cases)
    {
        setZone (3, c.tlX, c.tlY, c.brX, c.brY, true);
        ZonePanelAccess::readZones (panel);
        ASSERT_EQ (ZonePanelAccess::numZoneRecords (panel), 8);

        const auto& z = ZonePanelAccess::zoneRecord (panel, 2);
        EXPECT_FLOAT_EQ (z.x, std::min (c.tlX, c.brX) / k());
        EXPECT_FLOAT_EQ (z.y, std::min (c.tlY, c.brY) / k());
        EXPECT_FLOAT_EQ (z.w, (std::abs (c.tlX - c.brX) + 2.0f * hs()) / k());
        EXPECT_FLOAT_EQ (z.h, (std::abs (c.tlY - c.brY) + 2.0f * hs()) / k());
        EXPECT_TRUE (z.selected);
        EXPECT_TRUE (z.ellipse);

        // The inner area of the normalised square lies one handle inside the panel.
        EXPECT_NEAR (z.x + hs(), hs() + std::min (c.tlX, c.brX) * (1.0f - 2.0f * hs()), 1.0e-6f);
    }

    EXPECT_FALSE (ZonePanelAccess::zoneRecord (panel, 0).selected);
}

TEST_F (ZonePanelFixture, WrittenRecordsReadBackUnchangedOrMirroredWhenThin)
{
    struct Case
    {
        const char* name;
        float x, w;             // the written record on both axes
        float expectedX, expectedW;
    };

    const float h = hs();
    const float kk = k();

    const Case cases[] = {
        { "ordinary",           0.3f,  0.2f,               0.3f,                       0.2f },
        { "just wide enough",   0.3f,  2.0f * h / kk,      0.3f,                       2.0f * h / kk },
        { "thin",               0.3f,  h / kk,             0.3f + h / kk - 2.0f * h / kk, (4.0f * h - h) / kk },
        { "width 0",            0.3f,  0.0f,               0.3f - 2.0f * h / kk,       4.0f * h / kk },
        { "width 0 at x = 0",   0.0f,  0.0f,               0.0f,                       2.0f * h / kk },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZonePanelAccess::readZones (panel);
        auto& z = ZonePanelAccess::zoneRecord (panel, 4);
        z = { c.x, c.x, c.w, c.w, false, false };
        ZonePanelAccess::writeZone (panel, 4);
        ZonePanelAccess::readZones (panel);

        const auto& back = ZonePanelAccess::zoneRecord (panel, 4);
        EXPECT_NEAR (back.x, c.expectedX, 1.0e-6f);
        EXPECT_NEAR (back.w, c.expectedW, 1.0e-6f);
        EXPECT_NEAR (back.y, c.expectedX, 1.0e-6f);
        EXPECT_NEAR (back.h, c.expectedW, 1.0e-6f);
    }
}

TEST_F (ZonePanelFixture, WritesClampEveryCornerAndTheEllipseFlag)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZonePanelAccess::readZones (panel);
    ZonePanelAccess::zoneRecord (panel, 1) = { -0.2f, nan, 1.5f, 0.5f, false, true };
    ZonePanelAccess::writeZone (panel, 1);

    const auto c = corners (2);
    EXPECT_EQ (c.tlX, 0.0f);
    EXPECT_EQ (c.tlY, 0.0f);
    EXPECT_EQ (c.brX, 1.0f);
    EXPECT_EQ (c.brY, 0.0f);    // NaN + anything is NaN, which counts as 0
    EXPECT_EQ (param (zoneId (2, ParameterIds::ellipse)), 1.0f);

    ZonePanelAccess::zoneRecord (panel, 1).ellipse = false;
    ZonePanelAccess::writeZone (panel, 1);
    EXPECT_EQ (param (zoneId (2, ParameterIds::ellipse)), 0.0f);
}

TEST_F (ZonePanelFixture, LabelTextsNameFrequencyAndNote)
{
    struct Case { float noteValue; const char* text; };
    const Case cases[] = { { 136.0f, "21096Hz, E10" },
                           { 0.0f,   "8Hz, C-1" },
                           { 69.0f,  "440Hz, A4" },
                           { 60.5f,  "269Hz, C4" } };

    for (const auto& c : cases)
        EXPECT_EQ (ZonePanelAccess::labelText (panel, c.noteValue), juce::String (c.text)) << c.noteValue;
}

TEST_F (ZonePanelFixture, ZoneEdgesGiveThePitchesOfTheirRows)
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
TEST_F (ZonePanelFixture, PitchLabelsAreSetInThePluginsTypeface)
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

TEST_F (ZonePanelFixture, PitchLabelsHaveADarkRimOverABrightBackground)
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

TEST_F (ZonePanelFixture, FirstPressBeforeAnyPaintMovesTheZoneUnderIt)
{
    ASSERT_EQ (ZonePanelAccess::numZoneRecords (panel), 0);
    const auto before = corners (1);

    press (innerCentre (0));
    dragBy (10.0f, -20.0f);

    const auto after = corners (1);
    EXPECT_EQ (numZones(), 1);
    EXPECT_NEAR (after.tlX - before.tlX, 10.0f / panelSide * k(), 1.0e-5f);
    EXPECT_NEAR (after.brX - before.brX, 10.0f / panelSide * k(), 1.0e-5f);
    EXPECT_NEAR (after.tlY - before.tlY, -20.0f / panelSide * k(), 1.0e-5f);
    EXPECT_NEAR (after.brY - before.brY, -20.0f / panelSide * k(), 1.0e-5f);
}

TEST_F (ZonePanelFixture, FirstRightClickBeforeAnyPaintKeepsTheOnlyZone)
{
    const auto before = corners (1);
    click (innerCentre (0), juce::ModifierKeys::rightButtonModifier);

    const auto after = corners (1);
    EXPECT_EQ (numZones(), 1);
    EXPECT_EQ (after.tlX, before.tlX);
    EXPECT_EQ (after.brY, before.brY);
}

TEST_F (ZonePanelFixture, PressOnNoZoneAddsOneWithItsWritesInOrder)
{
    set (zoneId (2, ParameterIds::ellipse), 0.0f);
    WriteRecorder recorder (p);

    const juce::Point<float> at (100.0f, 600.0f);
    press (at);

    const juce::StringArray expectedOrder { "parNumZones", "parSelectZone", "parZ2tlX", "parZ2tlY", "parZ2brX", "parZ2brY", "parZ2Ellipse" };
    EXPECT_EQ (recorder.ids, expectedOrder);

    const float c = at.x / panelSide - hs();
    const float e = at.y / panelSide - hs();
    const auto z = corners (2);
    EXPECT_EQ (numZones(), 2);
    EXPECT_EQ (selectedZone(), 1);
    EXPECT_FLOAT_EQ (z.tlX, c * k());
    EXPECT_FLOAT_EQ (z.tlY, e * k());
    EXPECT_FLOAT_EQ (z.brX, c * k() - 2.0f * hs());
    EXPECT_FLOAT_EQ (z.brY, e * k() - 2.0f * hs());
    EXPECT_EQ (param (zoneId (2, ParameterIds::ellipse)), 0.0f);    // the flag the zone had

    // Drawn out to the lower right, the new zone keeps its press point as top-left corner.
    dragBy (150.0f, 50.0f);
    release();
    const auto drawn = corners (2);
    EXPECT_EQ (numZones(), 2);
    EXPECT_FLOAT_EQ (drawn.tlX, c * k());
    EXPECT_NEAR (drawn.brX, (at.x + 150.0f) / panelSide * k() - 2.0f * hs(), 1.0e-5f);
    EXPECT_NEAR (drawn.brY, (at.y + 50.0f) / panelSide * k() - 2.0f * hs(), 1.0e-5f);
}

TEST_F (ZonePanelFixture, HandleOfAnyZoneWinsOverInnerAreas)
{
    // Zone 2's top-left handle lies inside zone 1's inner area.
    setZone (1, 0.1f, 0.1f, 0.8f, 0.8f);
    setZone (2, 0.4f, 0.4f, 0.6f, 0.6f);
    set (ParameterIds::numZones, 2);
    const auto before = corners (2);

    press (handleCentre (1, 0));
    EXPECT_EQ (selectedZone(), 1);

    dragBy (-30.0f, -10.0f);
    const auto after = corners (2);
    EXPECT_NEAR (after.tlX - before.tlX, -30.0f / panelSide * k(), 1.0e-5f);
    EXPECT_NEAR (after.tlY - before.tlY, -10.0f / panelSide * k(), 1.0e-5f);
    EXPECT_FLOAT_EQ (after.brX, before.brX);
    EXPECT_FLOAT_EQ (after.brY, before.brY);
}

TEST_F (ZonePanelFixture, InnerAreaWithTheNearestCentreWinsAndTiesKeepTheLowerIndex)
{
    struct Case { const char* name; float zone2Shift; juce::Point<float> at; int expected; };

    // Zone 1 spans 0.1..0.5; zone 2 is the same zone shifted right; the press is near zone 1's centre,
    // near zone 2's centre, or exactly between the two centres.
    const Case cases[] = { { "nearer the first", 0.2f, { 0.32f, 0.3f }, 0 },
                           { "nearer the second", 0.2f, { 0.48f, 0.3f }, 1 },
                           { "identical zones", 0.0f, { 0.3f, 0.3f }, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setZone (1, 0.1f, 0.1f, 0.5f, 0.5f);
        setZone (2, 0.1f + c.zone2Shift, 0.1f, 0.5f + c.zone2Shift, 0.5f);
        set (ParameterIds::numZones, 2);
        set (ParameterIds::selectZone, 1 - c.expected);
        ZonePanelAccess::readZones (panel);

        click ({ std::round ((c.at.x / k() + hs()) * panelSide), std::round ((c.at.y / k() + hs()) * panelSide) });
        EXPECT_EQ (selectedZone(), c.expected);
        EXPECT_EQ (numZones(), 2);
    }
}

TEST_F (ZonePanelFixture, PressOnTheStripBetweenTwoHandlesAddsAZone)
{
    setZone (1, 0.2f, 0.2f, 0.6f, 0.6f);
    ZonePanelAccess::readZones (panel);
    const auto& z = ZonePanelAccess::zoneRecord (panel, 0);

    // Middle of the top edge: in the top band, but in neither corner handle.
    press ({ std::round ((z.x + z.w / 2.0f) * panelSide), std::round ((z.y + hs() / 2.0f) * panelSide) });
    EXPECT_EQ (numZones(), 2);
    EXPECT_EQ (selectedZone(), 1);
}

TEST_F (ZonePanelFixture, RightOrCtrlClickDeletesOnInnerAreasAndDragsOnHandles)
{
    const juce::ModifierKeys deleteModifiers[] = { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                                   juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier) };

    for (const auto& mods : deleteModifiers)
    {
        SCOPED_TRACE (mods.getRawFlags());
        setZone (1, 0.1f, 0.1f, 0.3f, 0.3f);
        setZone (2, 0.5f, 0.5f, 0.9f, 0.9f, true);
        set (ParameterIds::numZones, 2);
        set (ParameterIds::selectZone, 1);
        set (zoneId (1, ParameterIds::onsetGain), -10.0f);
        set (zoneId (2, ParameterIds::onsetGain), -20.0f);
        ZonePanelAccess::readZones (panel);
        const auto second = corners (2);

        // On zone 1's inner area: zone 1 goes, zone 2 moves into its place with its settings.
        press (innerCentre (0), mods);
        EXPECT_EQ (numZones(), 1);
        EXPECT_EQ (selectedZone(), 0);
        EXPECT_FLOAT_EQ (corners (1).tlX, second.tlX);
        EXPECT_FLOAT_EQ (corners (1).brY, second.brY);
        EXPECT_EQ (param (zoneId (1, ParameterIds::ellipse)), 1.0f);
        EXPECT_EQ (param (zoneId (1, ParameterIds::onsetGain)), -20.0f);

        // On the only zone's inner area: nothing changes.
        const auto only = corners (1);
        press (innerCentre (0), mods);
        EXPECT_EQ (numZones(), 1);
        EXPECT_EQ (corners (1).tlX, only.tlX);

        // On a handle: a corner drag, the modifier notwithstanding.
        press (handleCentre (0, 3), mods);
        dragBy (-20.0f, 0.0f);
        EXPECT_NEAR (corners (1).brX - only.brX, -20.0f / panelSide * k(), 1.0e-5f);
        EXPECT_FLOAT_EQ (corners (1).tlX, only.tlX);
    }
}

TEST_F (ZonePanelFixture, WithEightZonesAPressOutsideThemDoesNothing)
{
    for (int n = 1; n <= 8; ++n)
        setZone (n, 0.05f * (float) n, 0.05f, 0.05f * (float) n + 0.03f, 0.2f);

    set (ParameterIds::numZones, 8);
    set (ParameterIds::selectZone, 3);
    ZonePanelAccess::readZones (panel);

    WriteRecorder recorder (p);
    press ({ 400.0f, 600.0f });
    dragBy (50.0f, 50.0f);
    EXPECT_TRUE (recorder.ids.isEmpty());
    EXPECT_EQ (numZones(), 8);
}

TEST_F (ZonePanelFixture, DragModesMoveTheGrabbedEdgesOnly)
{
    struct Case { const char* name; int corner; bool movesTlX, movesTlY, movesBrX, movesBrY; };

    // corner -1 grabs the inner area: the whole zone moves.
    const Case cases[] = { { "move",         -1, true,  true,  true,  true },
                           { "top-left",      0, true,  true,  false, false },
                           { "top-right",     1, false, true,  true,  false },
                           { "bottom-left",   2, true,  false, false, true },
                           { "bottom-right",  3, false, false, true,  true } };

    const float dx = 17.0f, dy = -9.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setZone (1, 0.3f, 0.3f, 0.6f, 0.7f);
        ZonePanelAccess::readZones (panel);
        const auto before = corners (1);

        press (c.corner < 0 ? innerCentre (0) : handleCentre (0, c.corner));
        dragBy (dx, dy);
        const auto after = corners (1);

        const float stepX = dx / panelSide * k();
        const float stepY = dy / panelSide * k();
        EXPECT_NEAR (after.tlX, before.tlX + (c.movesTlX ? stepX : 0.0f), 1.0e-5f);
        EXPECT_NEAR (after.tlY, before.tlY + (c.movesTlY ? stepY : 0.0f), 1.0e-5f);
        EXPECT_NEAR (after.brX, before.brX + (c.movesBrX ? stepX : 0.0f), 1.0e-5f);
        EXPECT_NEAR (after.brY, before.brY + (c.movesBrY ? stepY : 0.0f), 1.0e-5f);
        release();
    }
}

TEST_F (ZonePanelFixture, MovingAZoneBeyondAnEdgeClampsItsCorners)
{
    setZone (1, 0.6f, 0.3f, 0.9f, 0.5f);
    ZonePanelAccess::readZones (panel);
    const float w = ZonePanelAccess::zoneRecord (panel, 0).w;

    press (innerCentre (0));
    dragBy (400.0f, 0.0f);

    // The centre is held at the panel's right edge, so the right corner is cut off at 1.
    const auto c = corners (1);
    EXPECT_EQ (c.brX, 1.0f);
    EXPECT_NEAR (c.tlX, (1.0f - w / 2.0f) * k(), 1.0e-5f);
    EXPECT_NEAR (c.tlY, 0.3f, 1.0e-5f);

    // Once repainted the drag continues with the smaller record.
    ZonePanelAccess::readZones (panel);
    EXPECT_LT (ZonePanelAccess::zoneRecord (panel, 0).w, w);
}

TEST_F (ZonePanelFixture, CornerDraggedPastTheOppositeOneWritesTheCornersSwapped)
{
    setZone (1, 0.3f, 0.3f, 0.4f, 0.4f);
    press (handleCentre (0, 3));
    dragBy (-200.0f, 0.0f);

    const auto first = corners (1);
    EXPECT_LT (first.brX, first.tlX);
    EXPECT_NEAR (first.tlX, 0.3f, 1.0e-5f);
    EXPECT_NEAR (first.brX, 0.4f - 200.0f / panelSide * k(), 1.0e-5f);

    // Rebuilt from the smaller to the larger coordinate, the drag carries on in the same mode: the
    // record's right edge, once the zone's left edge, follows the pointer, and its left edge is
    // where the pointer was.
    ZonePanelAccess::readZones (panel);
    dragBy (-210.0f, 0.0f);
    const auto second = corners (1);
    EXPECT_NEAR (second.tlX, first.brX, 1.0e-5f);
    EXPECT_NEAR (second.brX, 0.4f - 210.0f / panelSide * k(), 1.0e-5f);
}

TEST_F (ZonePanelFixture, AddedZoneReleasedInPlaceGoesUnlessRepaintedOrDrawnOut)
{
    struct Case { const char* name; bool repaint; float dx, dy; int expectedZones; };
    const Case cases[] = { { "released in place",      false, 0.0f,  0.0f,  1 },
                           { "repainted in between",   true,  0.0f,  0.0f,  2 },
                           { "drawn out",              false, 17.0f, 20.0f, 2 },
                           { "drawn out too little",   false, 16.0f, 20.0f, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (ParameterIds::numZones, 1);
        ZonePanelAccess::readZones (panel);

        press ({ 150.0f, 400.0f });
        ASSERT_EQ (numZones(), 2);

        if (c.repaint)
            render();

        if (c.dx != 0.0f || c.dy != 0.0f)
            dragBy (c.dx, c.dy);
        release();
        EXPECT_EQ (numZones(), c.expectedZones);
    }
}

TEST_F (ZonePanelFixture, ZoneAddedAtTheLeftEdgeCannotBeDrawnOut)
{
    struct Case { const char* name; int zonesBefore; int zonesAfter; };
    const Case cases[] = { { "beside another zone", 1, 1 },
                           { "as the only zone",    0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setZone (1, 0.35f, 0.05f, 0.65f, 0.7f, true);
        set (ParameterIds::numZones, (float) c.zonesBefore);
        ZonePanelAccess::readZones (panel);

        press ({ 5.0f, 650.0f });
        const auto added = corners (c.zonesBefore + 1);
        EXPECT_EQ (added.tlX, 0.0f);

        dragBy (100.0f, -50.0f);
        EXPECT_EQ (corners (c.zonesBefore + 1).brX, added.brX);
        EXPECT_EQ (corners (c.zonesBefore + 1).brY, added.brY);

        ZonePanelAccess::readZones (panel);
        EXPECT_LE (ZonePanelAccess::zoneRecord (panel, c.zonesBefore).w, 2.0f * hs() / k() + 1.0e-6f);

        release();
        EXPECT_EQ (numZones(), c.zonesAfter);
    }
}

TEST_F (ZonePanelFixture, ReleaseRemovesTheFirstThinZoneWhateverThePress)
{
    setZone (1, 0.1f, 0.1f, 0.1f, 0.3f);    // made thin by automation
    setZone (2, 0.4f, 0.4f, 0.5f, 0.5f);
    setZone (3, 0.7f, 0.7f, 0.7f, 0.8f);    // thin as well, but later
    set (ParameterIds::numZones, 3);
    ZonePanelAccess::readZones (panel);
    const auto second = corners (2);

    click (innerCentre (1));
    EXPECT_EQ (numZones(), 2);
    EXPECT_FLOAT_EQ (corners (1).tlX, second.tlX);
    EXPECT_FLOAT_EQ (corners (1).brY, second.brY);

    click (innerCentre (0));
    EXPECT_EQ (numZones(), 1);
}

TEST_F (ZonePanelFixture, RemovingAZoneKeepsOrMovesTheSelection)
{
    struct Case { const char* name; int zones, selected, removed; int expectedSelected; bool settingsMove; };
    const Case cases[] = { { "selected last zone",       3, 2, 2, 1, false },
                           { "zone before the selected", 4, 2, 0, 2, true },
                           { "selection beyond the end", 3, 2, 1, 1, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (int n = 1; n <= 8; ++n)
        {
            setZone (n, 0.1f * (float) n, 0.1f, 0.1f * (float) n + 0.05f, 0.5f);
            set (zoneId (n, ParameterIds::pan), 10.0f * (float) n);
        }

        set (ParameterIds::numZones, (float) c.zones);
        set (ParameterIds::selectZone, (float) c.selected);
        ZonePanelAccess::readZones (panel);

        ZonePanelAccess::removeZone (panel, c.removed);
        EXPECT_EQ (numZones(), c.zones - 1);
        EXPECT_EQ (selectedZone(), c.expectedSelected);

        // The zone after the removed one moves into its place, position and settings alike.
        const int number = c.removed + 1;
        EXPECT_NEAR (corners (number).tlX, c.settingsMove ? 0.1f * (float) (number + 1) : 0.1f * (float) number, 1.0e-5f);
        EXPECT_EQ (param (zoneId (number, ParameterIds::pan)), 10.0f * (float) (c.settingsMove ? number + 1 : number));
    }
}

TEST_F (ZonePanelFixture, TheOnlyZoneIsNeverRemoved)
{
    ZonePanelAccess::readZones (panel);
    WriteRecorder recorder (p);
    ZonePanelAccess::removeZone (panel, 0);
    EXPECT_TRUE (recorder.ids.isEmpty());
    EXPECT_EQ (numZones(), 1);
}

//==============================================================================
TEST_F (ZonePanelFixture, MaskDarkensZonesAndSwapsWithInvert)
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

TEST_F (ZonePanelFixture, EllipseMaskStaysInsideItsOutline)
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

TEST_F (ZonePanelFixture, HandleOutlinesShowTheSelectionAndLaterZonesLieOnTop)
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

TEST_F (ZonePanelFixture, SelectedZoneHasTheThickOutline)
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

TEST_F (ZonePanelFixture, ZonesAtAndBeyondTheActiveCountAreNotDrawn)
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

TEST_F (ZonePanelFixture, SwappedCornersPaintTheSameZone)
{
    setZone (1, 0.2f, 0.15f, 0.7f, 0.6f, true);
    const auto ordered = render();

    setZone (1, 0.7f, 0.6f, 0.2f, 0.15f, true);
    EXPECT_TRUE (sameImage (render(), ordered));
}

// Renders the three-zone picture (normal and inverted) into $TESSARINE_SNAPSHOT_DIR for a person to
// look at; run with --gtest_also_run_disabled_tests.
TEST_F (ZonePanelFixture, DISABLED_WriteSnapshots)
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
