#include "TessarineAudioProcessorEditor.h"
#include "EditorLayout.h"
#include "HelpRouting.h"
#include "ParameterIds.h"
#include "TessarineAudioProcessor.h"

namespace
{
    const juce::String logoName { "URL" };

    // Zone edits reach the overlay on its ticks, and the value popup's lifetime is counted in them.
    constexpr int timerIntervalMs = 60;

    float degreesToRadians (float degrees)     { return degrees * juce::MathConstants<float>::pi / 180.0f; }
}

//==============================================================================
TessarineAudioProcessorEditor::TessarineAudioProcessorEditor (TessarineAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      valuePopup (p),
      processor (p),
      lockCoupling (p)
{
    loadImages();

    rotaryLookAndFeel = std::make_unique<RotaryTick>();
    rotaryLookAndFeel->setColour (juce::Slider::thumbColourId, juce::Colour (0xffc0c040));

    const auto puck = EditorResources::sliderPuck();
    linearLookAndFeel = std::make_unique<SliderLookAndFeel> (puck.data, puck.size);
    linearLookAndFeel->setColour (juce::Slider::trackColourId, juce::Colour (0xff000000));

    comboLookAndFeel = std::make_unique<ComboImageLookAndFeel>();

    displayPanel = std::make_unique<GL_MainPanel> (processor);
    displayPanel->setName ("MainPanel");

    // Sizing: the background's proportions at every size, the stored height (or two thirds of the
    // design height the first time), and limits that keep the layout readable and sharp.
    const auto designWidth = resources.getDesignWidth();
    const auto designHeight = resources.getDesignHeight();

    aspectRatio = (float) designWidth / (float) designHeight;
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    setResizable (true, true);

    const auto height = EditorLayout::openingHeight (processor.uiHeight.load(), designHeight);

    setSize ((int) ((float) height * aspectRatio), height);
    setResizable (true, true);
    setResizeLimits (EditorLayout::minimumSide, EditorLayout::minimumSide, designWidth, designHeight);

    addAndMakeVisible (*displayPanel);

    setupDial (averagingDial, ParameterIds::averaging, true);
    setupLinearSlider (intensitySlider, ParameterIds::intensity);
    setupLinearSlider (pointSizeSlider, ParameterIds::pointSize);

    const auto& buttonOffImage = resources.getButtonOffImage();
    const auto& buttonOnImage = resources.getButtonOnImage();
    setupToggleButton (soloButton, ParameterIds::solo, buttonOffImage, buttonOnImage);
    setupToggleButton (invertButton, ParameterIds::invert, buttonOffImage, buttonOnImage);
    setupToggleButton (bypassButton, ParameterIds::bypass, buttonOffImage, buttonOnImage);
    setupToggleButton (helpButton, HelpRouting::helpToggleName, buttonOffImage, resources.getHelpOnImage());

    comboLookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff808080));
    comboLookAndFeel->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff000000));
    comboLookAndFeel->setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffbac0c8));

    for (int i = 0; i < EditorResources::numZoneSelectorPictures; ++i)
    {
        const auto picture = EditorResources::zoneSelectorPicture (i);
        comboLookAndFeel->setImage (i, picture.data, picture.size);
    }

    // Each item's text is the index of its picture; the pictures show the zone numbers 1..8.
    for (int i = 0; i < ZoneMap::numZones; ++i)
        zoneSelector.addItem (juce::String (i), i + 1);

    zoneSelector.setLookAndFeel (comboLookAndFeel.get());

    // Posted rather than sent: if the stored selection is item 0 the attachment below changes nothing,
    // and this message is what first leaves only the selected zone's controls visible.
    zoneSelector.setSelectedId (1, juce::sendNotificationAsync);
    zoneSelector.setName (ParameterIds::selectZone);
    addAndMakeVisible (zoneSelector);
    zoneSelector.addListener (this);

    setupZoneControls();

    // Listeners first, attachments after: a control calls its newest listener first, so the attachment
    // has written the parameter by the time the editor reads it for the popup.
    auto& state = processor.parameters;
    comboAttachments.add (new juce::AudioProcessorValueTreeState::ComboBoxAttachment (state, zoneSelector.getName(), zoneSelector));

    for (auto* slider : { &intensitySlider, &pointSizeSlider, &averagingDial })
        sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (state, slider->getName(), *slider));

    for (auto* button : { &soloButton, &invertButton, &bypassButton })
        buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (state, button->getName(), *button));

    addAndMakeVisible (valuePopup);
    valuePopup.setVisible (false);    // the attachments' first notifications may have shown it

    const auto& makerLogoImage = resources.getMakerLogoImage();
    logoButton.setImages (true, true, false,
                          makerLogoImage, 1.0f, juce::Colour (0x00000000),
                          makerLogoImage, 1.0f, juce::Colour (0x20ffffff),
                          makerLogoImage, 1.0f, juce::Colour (0x00000000),
                          0.0f);
    addAndMakeVisible (logoButton);
    logoButton.setName (logoName);
    logoButton.addListener (this);

    // Hover over any control, however deeply nested, reaches mouseEnter / mouseExit.
    addMouseListener (this, true);

    startTimer (timerIntervalMs);

    resized();

    addChangeListener (displayPanel->zoneOverlay.get());
}

TessarineAudioProcessorEditor::~TessarineAudioProcessorEditor()
{
    removeAllChangeListeners();
    stopTimer();

    processor.uiHeight = getHeight();

    juce::PopupMenu::dismissAllActiveMenus();

    // Nothing may keep pointing at the look-and-feel objects that die with the editor.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

//==============================================================================
void TessarineAudioProcessorEditor::loadImages()
{
    resources.loadImages();
}

void TessarineAudioProcessorEditor::setupToggleButton (juce::ImageButton& button, const juce::String& name,
                                                       const juce::Image& offImage, const juce::Image& onImage)
{
    button.setImages (true, true, true,
                      offImage, 1.0f, juce::Colour (0x00000000),
                      offImage, 1.0f, juce::Colour (0x0200ff00),
                      onImage, 1.0f, juce::Colour (0x00000000),
                      0.0f);
    button.setName (name);
    button.setClickingTogglesState (true);
    addAndMakeVisible (button);
    button.addListener (this);
}

void TessarineAudioProcessorEditor::setupDial (juce::Slider& dial, const juce::String& name, bool limited)
{
    dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    dial.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    dial.setLookAndFeel (rotaryLookAndFeel.get());

    // Limited dials sweep 290 degrees through the top; the Pan dial turns without end.
    if (limited)
        dial.setRotaryParameters (degreesToRadians (215.0f), degreesToRadians (505.0f), true);
    else
        dial.setRotaryParameters (degreesToRadians (0.0f), degreesToRadians (359.0f), false);

    dial.setName (name);
    addAndMakeVisible (dial);
    dial.addListener (this);
}

void TessarineAudioProcessorEditor::setupLinearSlider (juce::Slider& slider, const juce::String& name)
{
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 4, 16);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setSliderSnapsToMousePosition (false);
    slider.setLookAndFeel (linearLookAndFeel.get());
    slider.setName (name);
    addAndMakeVisible (slider);
    slider.addListener (this);
}

void TessarineAudioProcessorEditor::setupZoneControls()
{
    auto& state = processor.parameters;
    const auto& table = processor.getParameterTable();
    const auto& buttonOffImage = resources.getButtonOffImage();
    const auto& buttonOnImage = resources.getButtonOnImage();

    for (int zone = 0; zone < ZoneMap::numZones; ++zone)
    {
        const auto i = (size_t) zone;
        const auto id = [&table, zone] (ZoneParameter kind) { return table.zone (zone, kind).id; };

        setupDial (onsetGainDials[i], id (ZoneParameter::onsetGain), true);
        setupDial (sustainGainDials[i], id (ZoneParameter::sustainGain), true);
        setupDial (onsetLengthDials[i], id (ZoneParameter::onsetLength), true);
        setupDial (panDials[i], id (ZoneParameter::pan), false);
        setupToggleButton (lockButtons[i], id (ZoneParameter::lock), buttonOffImage, buttonOnImage);
        setupToggleButton (ellipseButtons[i], id (ZoneParameter::ellipse), buttonOffImage, buttonOnImage);

        for (auto* dial : { &onsetGainDials[i], &sustainGainDials[i], &onsetLengthDials[i], &panDials[i] })
        {
            sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (state, dial->getName(), *dial));

            // The attachment's first value came from its constructor, inside no parameter's notification:
            // a gain it couples is set before the zone's other gain dial reads its parameter.
            lockCoupling.applyPending();
        }

        for (auto* button : { &lockButtons[i], &ellipseButtons[i] })
            buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (state, button->getName(), *button));
    }
}

//==============================================================================
void TessarineAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& backgroundImage = resources.getBackgroundImage();

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void TessarineAudioProcessorEditor::resized()
{
    using namespace EditorLayout;

    editorScale = (float) getWidth() / (float) resources.getDesignWidth();

    // The display's own resized corrects these to its exact width / 712 when its size changes.
    linearLookAndFeel->lookAndFeelScale = editorScale;
    displayPanel->pointSizeScale = editorScale;
    displayPanel->helpOverlay.infoScale = editorScale;

    const auto place = [this] (juce::Component& c, juce::Rectangle<int> design)
    {
        c.setBounds (scaledBounds (design, editorScale));
    };

    // The eight zones share one set of places; only the selected zone's controls are visible.
    for (size_t i = 0; i < (size_t) ZoneMap::numZones; ++i)
    {
        place (onsetGainDials[i], onsetGainArea);
        place (sustainGainDials[i], sustainGainArea);
        place (onsetLengthDials[i], onsetLengthArea);
        place (panDials[i], panArea);
        place (lockButtons[i], lockArea);
        place (ellipseButtons[i], ellipseArea);
    }

    place (soloButton, soloArea);
    place (invertButton, invertArea);
    place (bypassButton, bypassArea);
    place (helpButton, helpArea);
    place (averagingDial, averagingArea);
    place (intensitySlider, intensityArea);
    place (pointSizeSlider, pointSizeArea);
    place (zoneSelector, zoneSelectorArea);
    place (*displayPanel, displayArea);
    place (logoButton, logoArea);

    valuePopup.setEditorScale (editorScale);

    // The constructor's own sizing happens while the editor is hidden and must not overwrite the stored height.
    if (isVisible())
        processor.uiHeight = getHeight();
}

//==============================================================================
juce::String TessarineAudioProcessorEditor::getValueText (const juce::String& name) const
{
    return valuePopup.getValueText (name, helpButton.getToggleState());
}

void TessarineAudioProcessorEditor::showValuePopup (juce::Component& control)
{
    valuePopup.showFor (control, getValueText (control.getName()));
}

void TessarineAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    auto* component = event.eventComponent;

    if (component == nullptr || component->getName().isEmpty())
        return;

    showValuePopup (*component);
    HelpRouting::controlEntered (displayPanel->helpOverlay, component->getName(), helpButton.getToggleState());
}

void TessarineAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    valuePopup.setVisible (false);
    HelpRouting::controlLeft (displayPanel->helpOverlay);
}

void TessarineAudioProcessorEditor::timerCallback()
{
    // Zone edits come on any thread, the audio thread included; the processor only marks them, and the
    // overlay hears of them from here, on the message thread.
    if (processor.takeZoneGeometryChange())
        sendChangeMessage();

    valuePopup.timerTick();
}

void TessarineAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // The dial that follows its coupled partner is no move of the user's: it neither couples back nor
    // takes the popup away from the dial that was moved.
    if (lockCoupling.isCoupling())
        return;

    const auto value = (float) slider->getValue();

    for (size_t i = 0; i < (size_t) ZoneMap::numZones; ++i)
    {
        if (slider == &onsetGainDials[i])
            lockCoupling.gainMoved ((int) i, LockCoupling::Gain::onset, value);
        else if (slider == &sustainGainDials[i])
            lockCoupling.gainMoved ((int) i, LockCoupling::Gain::sustain, value);
    }

    showValuePopup (*slider);
}

void TessarineAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &zoneSelector)
        return;

    showZoneControls (zoneSelector.getSelectedItemIndex());
    displayPanel->repaint();
}

void TessarineAudioProcessorEditor::showZoneControls (int zoneIndex)
{
    for (int i = 0; i < ZoneMap::numZones; ++i)
    {
        const bool visible = (i == zoneIndex);
        const auto z = (size_t) i;

        onsetGainDials[z].setVisible (visible);
        sustainGainDials[z].setVisible (visible);
        onsetLengthDials[z].setVisible (visible);
        panDials[z].setVisible (visible);
        lockButtons[z].setVisible (visible);
        ellipseButtons[z].setVisible (visible);
    }
}

void TessarineAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &invertButton)
    {
        displayPanel->repaint();
    }
    else if (button == &helpButton)
    {
        HelpRouting::helpToggled (displayPanel->helpOverlay, helpButton.getToggleState());
    }
    else if (button == &logoButton)
    {
        openUrlInBrowser (MakerLink::makerUrl);
    }
    else
    {
        for (auto& ellipseButton : ellipseButtons)
            if (button == &ellipseButton)
                displayPanel->repaint();
    }

    showValuePopup (*button);
}

void TessarineAudioProcessorEditor::openUrlInBrowser (const juce::String& address)
{
    makerLink.open (address);
}

//==============================================================================
juce::AudioProcessorEditor* TessarineAudioProcessor::createEditor()
{
    return new TessarineAudioProcessorEditor (*this);
}
