#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One picture of the zone selector.
struct ComboImageItem
{
    explicit ComboImageItem (juce::Image pictureToUse) : picture (std::move (pictureToUse)) {}

    juce::Image picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboImageItem)
};

// The zone selector and its menu drawn with pictures: the closed box shows the selected entry's picture
// with a drop-down caret, each menu row its own picture at the right with room for a tick at the left.
// No text.
class ComboImageLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    ComboImageLookAndFeel();
    ~ComboImageLookAndFeel() override;

    // Replaces entry `index`, or appends when index is at or past the end; a negative index stores nothing.
    void setImage (int index, const void* pngData, int pngSize);

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    // The selector's own text label is never shown.
    void drawLabel (juce::Graphics&, juce::Label&) override;

    struct TestAccess;

private:
    friend struct TestAccess;

    int getNumImages() const noexcept                   { return comboImages.size(); }
    juce::Image getImage (int index) const;

    // Entry shown for a selected item index (-1: nothing selected) or for a menu item's text;
    // -1 when there is no entry at all.
    int getPictureIndexForSelection (int selectedItemIndex) const noexcept;
    int getPictureIndexForItemText (const juce::String& itemText) const noexcept;

    struct PopupItemGeometry
    {
        juce::Rectangle<float> highlight, picture, tickArea;
    };

    // Where a menu row's highlight, picture and tick go; the picture keeps the row's height unless
    // that would push it into the tick's room.
    static PopupItemGeometry getPopupItemGeometry (juce::Rectangle<int> area, const juce::Image& picture);
    static juce::Rectangle<int> getSeparatorLine (juce::Rectangle<int> area);

    // The closed box's drop-down caret, in the box's own coordinates; drawn in ComboBox::arrowColourId.
    static juce::Path getCaret (float width, float height);

    juce::OwnedArray<ComboImageItem> comboImages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboImageLookAndFeel)
};
