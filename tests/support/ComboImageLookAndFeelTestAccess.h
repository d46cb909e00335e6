/*
 * Forwards static calls to ComboImageLookAndFeel's image lookup and to its popup item, separator
 * and caret geometry, so tests reach all of them through one alias without creating the access
 * struct.
 */
#pragma once

#include "ComboImageLookAndFeel.h"

// The tests' one way into the zone selector's look.
struct ComboImageLookAndFeel::TestAccess
{
    using PopupItemGeometry = ComboImageLookAndFeel::PopupItemGeometry;

    // These take the look by const reference and return exactly what its own method returns for
    // the given index or text.
    static int numImages (const ComboImageLookAndFeel& l)                          { return l.getNumImages(); }
    static juce::Image image (const ComboImageLookAndFeel& l, int index)           { return l.getImage (index); }
    static int pictureIndexForSelection (const ComboImageLookAndFeel& l, int selectedItemIndex) { return l.getPictureIndexForSelection (selectedItemIndex); }
    static int pictureIndexForItemText (const ComboImageLookAndFeel& l, const juce::String& text) { return l.getPictureIndexForItemText (text); }

    // These need no look object and pass the area, picture or size straight through to the static
    // helpers.
    static PopupItemGeometry popupItemGeometry (juce::Rectangle<int> area, const juce::Image& picture) { return getPopupItemGeometry (area, picture); }
    static juce::Rectangle<int> separatorLine (juce::Rectangle<int> area)          { return getSeparatorLine (area); }
    static juce::Path caret (float width, float height)                            { return getCaret (width, height); }
};

using ComboImageLookAndFeelAccess = ComboImageLookAndFeel::TestAccess;
