#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ComboImageLookAndFeel.h"
#include "EditorResources.h"
#include "GL_MainPanel.h"
#include "LockCoupling.h"
#include "MakerLink.h"
#include "RotaryTick.h"
#include "SliderLookAndFeel.h"
#include "SnapSlider.h"
#include "ValuePopup.h"
#include "EditorProportions.h"

#include <array>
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

    // Shows the six controls of one zone (0..7) and hides those of the others; -1 hides them all.
    void showZoneControls (int zoneIndex);

    void openUrlInBrowser (const juce::String& address);

    // Width / height of the design size; the processor sizes an open editor with it after a restore.
    float aspectRatio = 1024.0f / 800.0f;
    float getAspectRatio() const noexcept override      { return aspectRatio; }

    struct TestAccess;

private:
    friend struct TestAccess;

    void loadImages();
    void setupToggleButton (juce::ImageButton& button, const juce::String& name,
                            const juce::Image& offImage, const juce::Image& onImage);
    void setupDial (juce::Slider& dial, const juce::String& name, bool limited);
    void setupLinearSlider (juce::Slider& slider, const juce::String& name);
    void setupZoneControls();

    //==============================================================================
    std::unique_ptr<GL_MainPanel> displayPanel;
    EditorResources resources;
    std::unique_ptr<RotaryTick> rotaryLookAndFeel;
    std::unique_ptr<SliderLookAndFeel> linearLookAndFeel;
    std::unique_ptr<ComboImageLookAndFeel> comboLookAndFeel;

    float editorScale = 1.0f;

    ValuePopup valuePopup;
    juce::ImageButton logoButton;

    std::array<SnapSlider, ZoneMap::numZones> onsetGainDials, sustainGainDials, onsetLengthDials, panDials;
    SnapSlider intensitySlider, pointSizeSlider, averagingDial;
    std::array<juce::ImageButton, ZoneMap::numZones> lockButtons, ellipseButtons;
    juce::ImageButton soloButton, invertButton, bypassButton, helpButton;
    juce::ComboBox zoneSelector;

    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachments;

    TessarineAudioProcessor& processor;

    LockCoupling lockCoupling;
    MakerLink makerLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarineAudioProcessorEditor)
};
