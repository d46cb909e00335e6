#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ComboImageLookAndFeel.h"
#include "GL_MainPanel.h"
#include "RotaryTick.h"
#include "SliderLookAndFeel.h"
#include "SnapSlider.h"
#include "EditorProportions.h"

#include <array>
#include <functional>
#include <memory>

class TessarineAudioProcessor;

// The plug-in's window. Everything is laid out in the pixels of the 1024 x 800 background and scaled
// by one factor, so the window keeps its proportions at every size the host or the user gives it.
// The timer sends a change message through the broadcaster after any change of zone geometry that
// the processor has marked since; the display's zone overlay is its only listener.
class TessarineAudioProcessorEditor  : public juce::AudioProcessorEditor,
                                       public juce::Button::Listener,
                                       public juce::Slider::Listener,
                                       public juce::ComboBox::Listener,
                                       public juce::Timer,
                                       public juce::ChangeBroadcaster,
                                       public EditorProportions
{
public:
    explicit TessarineAudioProcessorEditor (TessarineAudioProcessor&);
    ~TessarineAudioProcessorEditor() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void timerCallback() override;

    // The popup text of a control by its component name: the value in the parameter's own units and
    // its label, "on"/"off" for toggles, nothing for the zone selector.
    juce::String getValueText (const juce::String& name) const;
    void showValuePopup (juce::Component& control);

    // The popup's font for a text: popupFont while the label can squeeze the text into its room, else
    // popupFont made just small enough that it can, so the text always shows whole.
    juce::Font fitPopupFont (const juce::String& text) const;

    // A line's width in a font as the popup's label measures it before squeezing.
    static float lineWidth (const juce::Font& font, const juce::String& text);

    // Six significant digits, trailing zeros dropped, exponent form outside 1e-4 .. 1e6.
    static juce::String formatNumber (double value);

    // Shows the six controls of one zone (0..7) and hides those of the others; -1 hides them all.
    void showZoneControls (int zoneIndex);

    void openUrlInBrowser (const juce::String& address);

    // Where the logo button leads.
    static const char* const makerUrl;

    // How openUrlInBrowser reaches the operating system; tests put a recorder here instead of a browser.
    std::function<void (const juce::String&)> launchUrl;

    // Design-pixel rectangles of the layout (x, y, width, height at editorScale 1).
    static juce::Rectangle<int> scaledBounds (juce::Rectangle<int> designBounds, float scale) noexcept;

    static constexpr int popupLifetimeTicks = 100;
    static constexpr int timerIntervalMs = 60;

    //==============================================================================
    std::unique_ptr<GL_MainPanel> displayPanel;
    int designWidth = 0, designHeight = 0;
    juce::Image backgroundImage, buttonOffImage, buttonOnImage, helpOnImage, makerLogoImage;
    std::unique_ptr<RotaryTick> rotaryLookAndFeel;
    std::unique_ptr<SliderLookAndFeel> linearLookAndFeel;
    std::unique_ptr<ComboImageLookAndFeel> comboLookAndFeel;

    // Width / height of the design size; the processor sizes an open editor with it after a restore.
    float aspectRatio = 1024.0f / 800.0f;
    float getAspectRatio() const noexcept override      { return aspectRatio; }
    float editorScale = 1.0f;

    juce::Label valuePopup;
    juce::ImageButton logoButton;
    int popupCountdown = 1;

    std::array<SnapSlider, 8> onsetGainDials, sustainGainDials, onsetLengthDials, panDials;
    SnapSlider intensitySlider, pointSizeSlider, averagingDial;
    std::array<juce::ImageButton, 8> lockButtons, ellipseButtons;
    juce::ImageButton soloButton, invertButton, bypassButton, helpButton;
    juce::ComboBox zoneSelector;
    juce::Font popupFont;

    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachments;

    TessarineAudioProcessor& processor;

private:
    void loadImages();
    void setupToggleButton (juce::ImageButton& button, const juce::String& name,
                            const juce::Image& offImage, const juce::Image& onImage);
    void setupDial (juce::Slider& dial, const juce::String& name, bool limited);
    void setupLinearSlider (juce::Slider& slider, const juce::String& name);
    void setupZoneControls();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarineAudioProcessorEditor)
};
