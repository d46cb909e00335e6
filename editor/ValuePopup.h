#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TessarineAudioProcessor;

// The small label that shows a control's value in the parameter's own units: which text it shows,
// the font that fits that text whole into it, and where it sits beside the control. It hides again a
// number of timer ticks after it was last shown; clicks pass through it.
class ValuePopup  : public juce::Label
{
public:
    explicit ValuePopup (const TessarineAudioProcessor& processor);
    ~ValuePopup() override;

    // The text for a control by its component name: the value and the parameter's label, "on"/"off"
    // for toggles (helpIsOn answers for the help toggle), nothing for the zone selector.
    juce::String getValueText (const juce::String& name, bool helpIsOn) const;

    // Shows the text for a control, a sibling of the popup: above a dial or toggle, below and right of a
    // linear slider. An empty text, the display and the logo get no popup and leave it as it is.
    void showFor (const juce::Component& control, const juce::String& text);

    // Sizes the popup and its text insets for the editor's scale; the next showing uses the scale too.
    void setEditorScale (float editorScale);

    // One tick of the editor's timer: the popup hides 100 ticks after it was last shown.
    void timerTick();

    struct TestAccess;

private:
    friend struct TestAccess;

    juce::Font fitPopupFont (const juce::String& text) const;
    static float lineWidth (const juce::Font& font, const juce::String& text);
    static juce::String formatNumber (double value);

    const TessarineAudioProcessor& processor;
    float editorScale = 1.0f;
    int popupCountdown = 1;
    juce::Font popupFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValuePopup)
};
