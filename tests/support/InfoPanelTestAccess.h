/*
 * Lets tests read the help overlay's title, body editor, pictures, picture flag and font, and the
 * four layout areas. The areas are computed by calling the panel's own getters each time, so they
 * follow the panel's state at the moment of the call. The other accessors return references to
 * live members.
 */
#pragma once

#include "InfoPanel.h"

// The tests' one way into the help overlay's own state.
struct InfoPanel::TestAccess
{
    static const juce::String& helpTitle (const InfoPanel& p)          { return p.helpTitle; }
    static const juce::TextEditor& bodyEditor (const InfoPanel& p)     { return p.bodyEditor; }
    static const juce::Image& picture (const InfoPanel& p)             { return p.picture; }
    static const juce::Image& onsetPicture (const InfoPanel& p)        { return p.onsetPicture; }
    static bool showPicture (const InfoPanel& p)                       { return p.showPicture; }
    static const juce::Font& panelFont (const InfoPanel& p)            { return p.panelFont; }

    // The box, icon and picture areas are float rectangles, while the title area is an integer
    // one.
    static juce::Rectangle<float> boxArea (const InfoPanel& p)         { return p.getBoxArea(); }
    static juce::Rectangle<float> iconArea (const InfoPanel& p)        { return p.getIconArea(); }
    static juce::Rectangle<float> pictureArea (const InfoPanel& p)     { return p.getPictureArea(); }
    static juce::Rectangle<int> titleArea (const InfoPanel& p)         { return p.getTitleArea(); }

    // Returns the static hint as a String by value.
    static juce::String dialHint()                                     { return InfoPanel::dialHint; }
};

using InfoPanelAccess = InfoPanel::TestAccess;
