/*
 * Gives tests direct access to the editor's private members: its display panel, look-and-feels,
 * value popup, per-zone dials and toggles, global controls and how many attachments it holds. Each
 * accessor returns a reference to the live member, or to the object a held pointer points at, so
 * tests drive the real controls rather than copies. EditorFixture builds its zone control lists
 * from the six zone arrays. EditorSession installs its URL launcher through this struct right
 * after opening the editor.
 */
#pragma once

#include "TessarineAudioProcessorEditor.h"

// The tests' one way into the editor's own members.
struct TessarineAudioProcessorEditor::TestAccess
{
    using Editor = TessarineAudioProcessorEditor;
    using Dials = std::array<SnapSlider, 8>;
    using Toggles = std::array<juce::ImageButton, 8>;

    // Dereferences the held pointer with no check, so the caller gets the panel object itself.
    static GL_MainPanel& displayPanel (Editor& e)                     { return *e.displayPanel; }
    static const EditorResources& resources (const Editor& e)         { return e.resources; }
    static float editorScale (const Editor& e)                        { return e.editorScale; }
    static ValuePopup& valuePopup (Editor& e)                         { return e.valuePopup; }

    // The three look-and-feels are also held through pointers and handed back as references to
    // what those pointers point at.
    static RotaryTick& rotaryLookAndFeel (Editor& e)                  { return *e.rotaryLookAndFeel; }
    static SliderLookAndFeel& linearLookAndFeel (Editor& e)           { return *e.linearLookAndFeel; }
    static ComboImageLookAndFeel& comboLookAndFeel (Editor& e)        { return *e.comboLookAndFeel; }

    // Each array has one control per zone, indexed 0..7, which is the order
    // EditorFixture::zoneControls reads them in.
    static Dials& onsetGainDials (Editor& e)                          { return e.onsetGainDials; }
    static Dials& sustainGainDials (Editor& e)                        { return e.sustainGainDials; }
    static Dials& onsetLengthDials (Editor& e)                        { return e.onsetLengthDials; }
    static Dials& panDials (Editor& e)                                { return e.panDials; }
    static Toggles& lockButtons (Editor& e)                           { return e.lockButtons; }
    static Toggles& ellipseButtons (Editor& e)                        { return e.ellipseButtons; }

    static SnapSlider& intensitySlider (Editor& e)                    { return e.intensitySlider; }
    static SnapSlider& pointSizeSlider (Editor& e)                    { return e.pointSizeSlider; }
    static SnapSlider& averagingDial (Editor& e)                      { return e.averagingDial; }
    static juce::ImageButton& soloButton (Editor& e)                  { return e.soloButton; }
    static juce::ImageButton& invertButton (Editor& e)                { return e.invertButton; }
    static juce::ImageButton& bypassButton (Editor& e)                { return e.bypassButton; }
    static juce::ImageButton& helpButton (Editor& e)                  { return e.helpButton; }
    static juce::ImageButton& logoButton (Editor& e)                  { return e.logoButton; }
    static juce::ComboBox& zoneSelector (Editor& e)                   { return e.zoneSelector; }

    // Only the sizes of the attachment containers are exposed, so a test can count the bindings
    // the editor made without touching them.
    static int numButtonAttachments (const Editor& e)                 { return e.buttonAttachments.size(); }
    static int numSliderAttachments (const Editor& e)                 { return e.sliderAttachments.size(); }
    static int numComboAttachments (const Editor& e)                  { return e.comboAttachments.size(); }

    // Moves the launcher into the editor's maker link, replacing whatever that link would
    // otherwise do with an address.
    static void setUrlLauncher (Editor& e, MakerLink::Launcher launcher) { e.makerLink.setLauncher (std::move (launcher)); }
};

using EditorAccess = TessarineAudioProcessorEditor::TestAccess;
