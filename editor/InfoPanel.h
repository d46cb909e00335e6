#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The help overlay: a translucent box over the display that explains the control under the mouse
// while the help toggle is on. Every click passes through it (its owner makes sure of that).
class InfoPanel  : public juce::Component
{
public:
    InfoPanel();
    ~InfoPanel() override;

    // Shows only while a help text is installed: with an empty body the overlay stays hidden.
    void setVisible (bool shouldBeVisible) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Installs the help text of a control's component name (or "parHelp"). A name without a help text
    // hides the overlay and keeps the previous title, body and picture. Never shows the overlay.
    void setHelpText (const juce::String& name);

    // The display's width / 712; written by the display and by the editor's layout.
    float infoScale = 1.0f;

    struct TestAccess;

private:
    friend struct TestAccess;

    // Where paint draws, in the overlay's coordinates, for the current size and infoScale.
    juce::Rectangle<float> getBoxArea() const;
    juce::Rectangle<float> getIconArea() const;
    juce::Rectangle<float> getPictureArea() const;
    juce::Rectangle<int> getTitleArea() const;

    void updateFontHeight();

    // The line break and two lines of advice appended to the texts of dials and sliders.
    static const char* const dialHint;

    juce::TextEditor bodyEditor;
    juce::String helpTitle;
    juce::Image picture;
    bool showPicture = false;
    juce::Font panelFont;
    juce::Image panelIcon;
    juce::Image onsetPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanel)
};
