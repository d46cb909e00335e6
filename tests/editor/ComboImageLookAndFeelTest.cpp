/*
 * Tests the picture-based combo box look. A fixture loads the eight embedded "Combo_n_png"
 * resources into entries 0..7 and sets known menu colours. One group of tests checks how setImage
 * replaces or appends entries, and how selections and item texts map to a picture index. The
 * others paint into software images over a known background and compare pixels: the closed box,
 * the popup item's size, its geometry and drawing, the highlight, the tick, the separator, the
 * menu background, and labels, which must draw nothing. Picture checks compare against the cached
 * image for the same resource.
 */
#include "ComboImageLookAndFeelTestAccess.h"
#include "GeometryTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using GeometryTestSupport::expectRect;
using ComboAccess = ComboImageLookAndFeelAccess;

namespace
{
    struct PngData { const char* data; int size; };

    // Looks up "Combo_<zone>_png" in the embedded resources; size receives the byte count, and
    // data is whatever getNamedResource returns for that name.
    PngData comboPng (int zone)
    {
        int size = 0;
        const auto name = "Combo_" + juce::String (zone) + "_png";
        const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        return { data, size };
    }

    // Decodes through ImageCache, so asking twice for the same resource returns the cached image.
    // The equality checks below depend on this.
    juce::Image comboPicture (int zone)
    {
        const auto png = comboPng (zone);
        return juce::ImageCache::getFromMemory (png.data, png.size);
    }

    // The look as the editor sets it up: eight pictures, entry i showing the digit i + 1.
    struct ComboImageLookAndFeelTest  : public ::testing::Test
    {
        // The highlight colour set here is the one HighlightOnlyWhenHighlightedAndActive looks
        // for. Entry i gets resource i + 1, so entry 0 shows the digit 1.
        void SetUp() override
        {
            look.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff808080));
            look.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff000000));

            for (int i = 0; i < 8; ++i)
                look.setImage (i, comboPng (i + 1).data, comboPng (i + 1).size);
        }

        // Paints one popup item into an image 4 pixels wider and taller than the area's far edges,
        // filled with background first. The item is never a separator, has no submenu, no shortcut
        // text, no icon and no colour override.
        juce::Image paintItem (juce::Rectangle<int> area, bool isActive, bool isHighlighted, bool isTicked,
                               const juce::String& text = "2")
        {
            juce::Image image (juce::Image::ARGB, area.getRight() + 4, area.getBottom() + 4, true);
            juce::Graphics g (image);
            g.fillAll (background);
            look.drawPopupMenuItem (g, area, false, isActive, isHighlighted, isTicked, false, text, {}, nullptr, nullptr);
            return image;
        }

        ComboImageLookAndFeel look;
        const juce::Colour background { 0xff102030 };
    };

    // Exact pixel equality over r. An empty rectangle compares nothing and gives true.
    bool sameInside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
    {
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
}

TEST_F (ComboImageLookAndFeelTest, HoldsTheEightPicturesInOrder)
{
    // Every picture matches its source resource and keeps the PNG's own 64 × 40 size.
    ASSERT_EQ (ComboAccess::numImages (look), 8);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (ComboAccess::image (look, i), comboPicture (i + 1)) << i;
        EXPECT_EQ (ComboAccess::image (look, i).getWidth(), 64);
        EXPECT_EQ (ComboAccess::image (look, i).getHeight(), 40);
    }
}

TEST_F (ComboImageLookAndFeelTest, SetImageReplacesAppendsOrIgnores)
{
    // An index past the end appends the picture as the next entry, so the count goes from 8 to 9.
    look.setImage (10, comboPng (2).data, comboPng (2).size);
    ASSERT_EQ (ComboAccess::numImages (look), 9);
    EXPECT_EQ (ComboAccess::image (look, 8), comboPicture (2));     // appended as the next entry, not at 10

    // An index inside the list replaces that entry in place without changing the count.
    look.setImage (3, comboPng (8).data, comboPng (8).size);
    ASSERT_EQ (ComboAccess::numImages (look), 9);
    EXPECT_EQ (ComboAccess::image (look, 3), comboPicture (8));

    // A negative index changes nothing. The loop below confirms that every entry not replaced
    // still holds its original picture.
    look.setImage (-1, comboPng (5).data, comboPng (5).size);
    ASSERT_EQ (ComboAccess::numImages (look), 9);

    for (int i : { 0, 1, 2, 4, 5, 6, 7 })
        EXPECT_EQ (ComboAccess::image (look, i), comboPicture (i + 1)) << i;
}

TEST_F (ComboImageLookAndFeelTest, SelectionsAndItemTextsAreClampedToThePictures)
{
    // Selections are clamped to 0..7: -1 gives picture 0 and 12 gives picture 7.
    const struct { int selection, picture; } selections[] = { { -1, 0 }, { 0, 0 }, { 3, 3 }, { 7, 7 }, { 12, 7 } };

    for (const auto& c : selections)
        EXPECT_EQ (ComboAccess::pictureIndexForSelection (look, c.selection), c.picture) << c.selection;

    // Item texts are read as numbers and clamped the same way. "12" gives 7, while "-3", "zone"
    // and the empty string all give 0.
    const struct { const char* text; int picture; } texts[] = { { "0", 0 }, { "5", 5 }, { "12", 7 }, { "-3", 0 }, { "zone", 0 }, { "", 0 } };

    for (const auto& c : texts)
        EXPECT_EQ (ComboAccess::pictureIndexForItemText (look, c.text), c.picture) << c.text;

    // A look with no pictures answers -1 for both lookups.
    ComboImageLookAndFeel empty;
    EXPECT_EQ (ComboAccess::pictureIndexForSelection (empty, 2), -1);
    EXPECT_EQ (ComboAccess::pictureIndexForItemText (empty, "0"), -1);
}

TEST_F (ComboImageLookAndFeelTest, ClosedBoxShowsTheSelectedPictureWithItsCaret)
{
    const juce::Colour caretColour { 0xffbac0c8 };
    look.setColour (juce::ComboBox::arrowColourId, caretColour);

    // Ten items with ids 1..10, two more than there are pictures, so the clamping to the last
    // picture shows up when drawn.
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    for (int i = 0; i < 10; ++i)
        box.addItem (juce::String (i), i + 1);

    // The box is exactly the picture's 64 × 40, so a picture drawn 1:1 can be compared pixel for
    // pixel.
    box.setBounds (0, 0, 64, 40);

    auto paintBox = [&]
    {
        juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics g (image);
        box.paintEntireComponent (g, false);
        return image;
    };

    // The caret's bounds are grown to whole pixels plus one, so its antialiased edge falls inside
    // the area left out of the comparison.
    const auto caret = ComboAccess::caret (64.0f, 40.0f).getBounds();
    const auto caretArea = caret.getSmallestIntegerContainer().expanded (1);
    ASSERT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 64.0f, 40.0f).contains (caret));

    // Nothing selected shows entry 0; items past the pictures show the last one; no label text anywhere.
    // Beside the caret the picture shows unchanged.
    const struct { int selectedId, picture; } cases[] = { { 0, 0 }, { 5, 4 }, { 10, 7 } };

    for (const auto& c : cases)
    {
        box.setSelectedId (c.selectedId, juce::dontSendNotification);
        const auto image = paintBox();
        const auto picture = comboPicture (c.picture + 1);

        // These four strips cover everything outside caretArea: left, above, below and right of
        // it.
        EXPECT_TRUE (sameInside (image, picture, { 0, 0, caretArea.getX(), 40 })) << c.selectedId;
        EXPECT_TRUE (sameInside (image, picture, { 0, 0, 64, caretArea.getY() })) << c.selectedId;
        EXPECT_TRUE (sameInside (image, picture, { 0, caretArea.getBottom(), 64, 40 - caretArea.getBottom() })) << c.selectedId;
        EXPECT_TRUE (sameInside (image, picture, { caretArea.getRight(), 0, 64 - caretArea.getRight(), 40 })) << c.selectedId;

        // The pixel one above the caret's centre has to be exactly the caret colour, so the caret
        // is drawn solid there.
        const auto middle = caret.getCentre().translated (0.0f, -1.0f).roundToInt();
        EXPECT_EQ (image.getPixelAt (middle.x, middle.y), caretColour) << c.selectedId;
    }

    box.setLookAndFeel (nullptr);
}

TEST_F (ComboImageLookAndFeelTest, IdealItemSizes)
{
    // A separator is always 50 × 32, whatever the standard height. For a normal item, 38 gives 114
    // × 57: three times and one and a half times the standard height.
    const struct { bool separator; int standard, width, height; } cases[] =
    {
        { false, 38, 114, 57 },
        { false, 25, 74, 37 },       // 75 / 2 truncated
        { true,  38, 50, 32 },
        { true,  10, 50, 32 },
    };

    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize ("3", c.separator, c.standard, w, h);
        EXPECT_EQ (w, c.width) << c.standard;
        EXPECT_EQ (h, c.height) << c.standard;
    }
}

TEST_F (ComboImageLookAndFeelTest, ItemGeometryPutsThePictureRightAndTheTickLeft)
{
    // Picture, tick area and highlight all follow the item's origin. The highlight is the item
    // inset by one pixel on every side.
    const auto g = ComboAccess::popupItemGeometry ({ 10, 20, 114, 57 }, comboPicture (1));
    expectRect (g.picture, 10 + 39.0f, 20 + 1.0f, 74.0f, 55.0f);
    expectRect (g.tickArea, 10 + 7.6f, 20.0f, 22.8f, 57.0f);
    expectRect (g.highlight, 11.0f, 21.0f, 112.0f, 55.0f);

    // A wide row keeps the picture's proportions at the row's height.
    const auto wide = ComboAccess::popupItemGeometry ({ 0, 0, 300, 40 }, comboPicture (1));
    // In a row 300 wide and 40 high, the picture sits one pixel in from the top, bottom and right,
    // instead of stretching across the row.
    expectRect (wide.picture, 300 - 64 + 1.0f, 1.0f, 62.0f, 38.0f);

    // No picture, no picture rectangle.
    EXPECT_TRUE (ComboAccess::popupItemGeometry ({ 0, 0, 114, 57 }, {}).picture.isEmpty());
}

TEST_F (ComboImageLookAndFeelTest, SeparatorIsOneThinLineAcrossTheMiddle)
{
    // The line lies in the vertical middle of the area, one pixel thick, and inset by a tenth of
    // the width on each side.
    EXPECT_EQ (ComboAccess::separatorLine ({ 0, 0, 50, 32 }), juce::Rectangle<int> (5, 16, 40, 1));
    EXPECT_EQ (ComboAccess::separatorLine ({ 3, 10, 8, 7 }), juce::Rectangle<int> (8, 13, 0, 1));
    // An area with zero height gives a line with zero height.
    EXPECT_EQ (ComboAccess::separatorLine ({ 0, 0, 50, 0 }).getHeight(), 0);
}

TEST_F (ComboImageLookAndFeelTest, ItemDrawsItsPictureInItsRectangle)
{
    const juce::Rectangle<int> area (0, 0, 114, 57);
    // Text "2" selects entry 2, which is the resource Combo_3. The expected image draws that same
    // picture by hand over the same background.
    const auto image = paintItem (area, true, false, false, "2");

    // The same picture (entry 2, the digit 3) stretched into (39, 1, 74, 55) by hand.
    juce::Image expected (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.fillAll (background);
        g.drawImage (comboPicture (3), juce::Rectangle<float> (39.0f, 1.0f, 74.0f, 55.0f), juce::RectanglePlacement::stretchToFit);
    }

    EXPECT_TRUE (sameInside (image, expected, { 0, 0, image.getWidth(), image.getHeight() }));
    // An item with a different text must differ inside the picture's rectangle, so the text does
    // choose the picture.
    EXPECT_FALSE (sameInside (image, paintItem (area, true, false, false, "5"), { 39, 1, 74, 55 }));
}

TEST_F (ComboImageLookAndFeelTest, HighlightOnlyWhenHighlightedAndActive)
{
    const juce::Rectangle<int> area (0, 0, 114, 57);
    const juce::Colour highlight (0xff808080);

    const struct { bool active, highlighted, expectHighlight; } cases[] =
    {
        { true, true, true }, { false, true, false }, { true, false, false }, { false, false, false },
    };

    for (const auto& c : cases)
    {
        const auto image = paintItem (area, c.active, c.highlighted, false);
        // Pixel (3, 3) lies inside the highlight, which is inset by one pixel. Only the active,
        // highlighted case may show the highlight colour there.
        EXPECT_EQ (image.getPixelAt (3, 3) == highlight, c.expectHighlight) << c.active << c.highlighted;
        EXPECT_EQ (image.getPixelAt (0, 0), background);     // the 1-pixel inset stays clear
    }
}

TEST_F (ComboImageLookAndFeelTest, TickOnlyForTheTickedItem)
{
    const juce::Rectangle<int> area (0, 0, 114, 57);
    const auto plain = paintItem (area, true, false, false);
    const auto ticked = paintItem (area, true, false, true);

    // The tick's room (7.6, 0, 22.8, 57) rounded out to whole pixels. The comparisons on either
    // side of it must match exactly.
    const juce::Rectangle<int> tickArea (7, 0, 25, 57);
    EXPECT_FALSE (sameInside (plain, ticked, tickArea));
    EXPECT_TRUE (sameInside (plain, ticked, { 32, 0, 82, 57 }));     // nothing outside the tick's room changes
    EXPECT_TRUE (sameInside (plain, ticked, { 0, 0, 7, 57 }));

    // The tick is drawn in the menu's text colour.
    const auto textColour = look.findColour (juce::PopupMenu::textColourId);
    bool found = false;
    // Searches the tick's room for one pixel of exactly the text colour. Nested "! found"
    // conditions stop both loops at the first match.
    for (int y = 0; y < 57 && ! found; ++y)
        for (int x = 7; x < 32 && ! found; ++x)
            found = ticked.getPixelAt (x, y) == textColour;

    EXPECT_TRUE (found);
}

TEST_F (ComboImageLookAndFeelTest, MenuBackgroundIsFilledAndOutlined)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 40, 20);
    }

    // The centre shows the background colour set in SetUp.
    EXPECT_EQ (image.getPixelAt (20, 10), juce::Colour (0xff000000));
    const auto outline = look.findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x99);
    // The outline is the text colour at alpha 0x99 over black. Each channel may differ by 1 for
    // rounding in the blend.
    const auto edge = image.getPixelAt (0, 10), expected = juce::Colours::black.overlaidWith (outline);
    EXPECT_NEAR (edge.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (edge.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (edge.getBlue(), expected.getBlue(), 1);
}

TEST_F (ComboImageLookAndFeelTest, LabelsDrawNothing)
{
    juce::Label label ({}, "visible text?");
    label.setLookAndFeel (&look);
    // Even with a red background colour set on the label, the look must leave every pixel
    // transparent.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    label.setBounds (0, 0, 80, 20);

    juce::Image image (juce::Image::ARGB, 80, 20, true);
    {
        juce::Graphics g (image);
        label.paintEntireComponent (g, false);
    }

    label.setLookAndFeel (nullptr);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}
