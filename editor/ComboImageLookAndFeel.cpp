/*
 * Draws a combo box and its popup rows as pictures decoded from PNG data and stored by index. The
 * box's selected index picks the picture after being clamped to the stored range. A popup row uses
 * the integer value of its text instead. drawComboBox stretches the picture over the box and adds
 * a triangular caret. drawPopupMenuItem places the highlight, picture and tick using
 * getPopupItemGeometry. With no pictures stored, every lookup gives an invalid image, and only the
 * highlight, caret or tick is drawn.
 */
#include "ComboImageLookAndFeel.h"

ComboImageLookAndFeel::ComboImageLookAndFeel()
{
    // Reserves room for 16 pictures; more can still be appended.
    comboImages.ensureStorageAllocated (16);
}

ComboImageLookAndFeel::~ComboImageLookAndFeel()
{
    comboImages.clear();
}

void ComboImageLookAndFeel::setImage (int index, const void* pngData, int pngSize)
{
    // Negative indexes are ignored.
    if (index < 0)
        return;

    // The PNG is loaded through JUCE's image cache. A picture that fails to decode is still
    // stored, as an invalid image. Replacing an existing entry deletes the picture it replaces.
    auto item = std::make_unique<ComboImageItem> (juce::ImageCache::getFromMemory (pngData, pngSize));

    // Entries stay consecutive: an index past the end appends.
    if (index < comboImages.size())
        comboImages.set (index, item.release(), true);
    else
        comboImages.add (item.release());
}

juce::Image ComboImageLookAndFeel::getImage (int index) const
{
    // OwnedArray's operator[] gives null for any out-of-range index, including -1, so an unset
    // slot returns an invalid Image.
    if (auto* item = comboImages[index])
        return item->picture;

    return {};
}

int ComboImageLookAndFeel::getPictureIndexForSelection (int selectedItemIndex) const noexcept
{
    // Clamps to the last picture. With three pictures, selection 5 gives 2, and no selection (-1)
    // gives 0. With an empty list, both give -1.
    return selectedItemIndex < 0 ? juce::jmin (0, comboImages.size() - 1)
                                 : juce::jmin (selectedItemIndex, comboImages.size() - 1);
}

// Text that is not a number reads as 0, so it shows the first picture.
int ComboImageLookAndFeel::getPictureIndexForItemText (const juce::String& itemText) const noexcept
{
    // The selector's item texts are the indexes of their pictures.
    return getPictureIndexForSelection (itemText.getIntValue());
}

ComboImageLookAndFeel::PopupItemGeometry ComboImageLookAndFeel::getPopupItemGeometry (juce::Rectangle<int> area,
                                                                                      const juce::Image& picture)
{
    PopupItemGeometry geometry;

    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();

    // The highlight is the row inset by one pixel on each side, and its size is never negative.
    geometry.highlight = { x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f) };

    // The left part, which holds the tick, is two thirds of the row height but never wider than
    // the row. For a 72 by 36 row, leftW is 24 and 48 is left for the picture.
    const auto leftW = juce::jmin (w, h * 0.6666667f);
    const auto remW = w - leftW;

    if (picture.isValid())
    {
        // The picture keeps its aspect ratio at full row height, capped to the remaining width,
        // and is right-aligned with a one-pixel inset. For a 100 by 50 picture in a 72 by 36 row,
        // 72 is capped to 48, so the picture starts at x+25 and is 46 wide.
        const auto imageW = juce::jmin ((float) picture.getWidth() * (h / (float) picture.getHeight()), remW);
        geometry.picture = { x + w - imageW + 1.0f, y + 1.0f, juce::jmax (0.0f, imageW - 2.0f), juce::jmax (0.0f, h - 2.0f) };
    }

    // The tick fills the middle 60 % of the left part. With leftW 24, it starts at x+4.8, is 14.4
    // wide and spans the full height.
    geometry.tickArea = { x + 0.2f * leftW, y, 0.6f * leftW, h };
    return geometry;
}

juce::Rectangle<int> ComboImageLookAndFeel::getSeparatorLine (juce::Rectangle<int> area)
{
    auto r = area.reduced (5, 0);
    r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
    return r.withHeight (juce::jmin (1, r.getHeight()));
}

void ComboImageLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));

    // The frame is one pixel wide, drawn in the text colour at alpha 0x99.
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x99));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void ComboImageLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                               bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                               bool, const juce::String& text, const juce::String&,
                                               const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        // Separators use the text colour at the fainter alpha 0x4c.
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (getSeparatorLine (area));
        return;
    }

    // The row's picture comes from its text, not from its position in the menu.
    const auto pictureIndex = getPictureIndexForItemText (text);
    const auto picture = getImage (pictureIndex);
    const auto geometry = getPopupItemGeometry (area, picture);

    // Only rows that are both highlighted and active get the highlight.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (geometry.highlight);
    }

    if (picture.isValid())
        g.drawImage (picture, geometry.picture, juce::RectanglePlacement::stretchToFit);

    if (isTicked)
    {
        g.setColour (findColour (juce::PopupMenu::textColourId));
        const auto tick = getTickShape (1.0f);
        // The tick shape is scaled to fit the tick area, keeping its proportions, and is centred
        // there.
        g.fillPath (tick, tick.getTransformToScaleToFit (geometry.tickArea, true, juce::Justification::centred));
    }
}

void ComboImageLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool isSeparator, int standardMenuItemHeight,
                                                       int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 32;
        return;
    }

    // A row is one and a half standard heights tall and twice that wide: a standard height of 24
    // gives 36 by 72. Integer division rounds down, so 25 gives 37 by 74.
    idealHeight = (3 * standardMenuItemHeight) / 2;
    idealWidth = 2 * idealHeight;
}

juce::Path ComboImageLookAndFeel::getCaret (float width, float height)
{
    // Right of the picture's centred digit, in the box's own proportions.
    juce::Path caret;
    // For a 100 by 40 box, the top edge runs from x 75 to x 89 at y 17.6, and the point is at (82,
    // 23.6).
    caret.addTriangle (0.75f * width, 0.44f * height, 0.89f * width, 0.44f * height, 0.82f * width, 0.59f * height);
    return caret;
}

void ComboImageLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                          int, int, int, int, juce::ComboBox& box)
{
    // With nothing selected, the box shows picture 0.
    const auto picture = getImage (getPictureIndexForSelection (box.getSelectedItemIndex()));

    if (picture.isValid())
        g.drawImage (picture, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height),
                     juce::RectanglePlacement::stretchToFit);

    // The drop-down cue belongs to the box, so a click on it opens the menu. The menu's rows share the
    // pictures and show no caret.
    g.setColour (findColour (juce::ComboBox::arrowColourId));
    // Filled after the picture, so the caret is drawn on top of it.
    g.fillPath (getCaret ((float) width, (float) height));
}

// Every label painted with this look-and-feel stays blank.
void ComboImageLookAndFeel::drawLabel (juce::Graphics&, juce::Label&)
{
}
