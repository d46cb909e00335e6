#include "TessarineAudioProcessorEditor.h"
#include "ParameterIds.h"
#include "TessarineAudioProcessor.h"

#include <BinaryData.h>

#include <iomanip>
#include <locale>
#include <sstream>

const char* const TessarineAudioProcessorEditor::makerUrl = "https://korvalis.example";

namespace
{
    // Layout in pixels of the 1024 x 800 background.
    const juce::Rectangle<int> onsetGainArea    { 750,  78, 100, 100 };
    const juce::Rectangle<int> sustainGainArea  { 894,  78, 100, 100 };
    const juce::Rectangle<int> onsetLengthArea  { 750, 238, 100, 100 };
    const juce::Rectangle<int> panArea          { 894, 238, 100, 100 };
    const juce::Rectangle<int> lockArea         { 847, 104,  50,  50 };
    const juce::Rectangle<int> ellipseArea      { 823, 390,  50,  50 };
    const juce::Rectangle<int> soloArea         { 750, 470,  50,  50 };
    const juce::Rectangle<int> invertArea       { 750, 550,  50,  50 };
    const juce::Rectangle<int> bypassArea       { 750, 630,  50,  50 };
    const juce::Rectangle<int> helpArea         { 894, 654,  50,  50 };
    const juce::Rectangle<int> averagingArea    { 894, 512, 100, 100 };
    const juce::Rectangle<int> intensityArea    {  22, 733, 164,  34 };
    const juce::Rectangle<int> pointSizeArea    { 238, 733, 164,  34 };
    const juce::Rectangle<int> zoneSelectorArea { 840,  24,  64,  40 };
    const juce::Rectangle<int> displayArea      {   8,   8, 712, 712 };
    const juce::Rectangle<int> logoArea         { 768, 748, 224,  32 };

    constexpr float popupDesignWidth = 80.0f;
    constexpr float popupDesignHeight = 28.0f;
    constexpr float popupFontDesignHeight = 25.0f;

    // Room left and right of the popup's text. The popup is only 40 pixels wide in the smallest window,
    // so the label's default of 5 pixels a side would take a quarter of it.
    constexpr float popupTextDesignInset = 2.0f;

    // The framework's own default: a line squeezed further than this reads as distorted.
    constexpr float popupMinimumHorizontalScale = 0.7f;

    const juce::String helpName { "parHelp" };
    const juce::String logoName { "URL" };
    const juce::String zonePanelName { "zonePanel" };

    float degreesToRadians (float degrees)     { return degrees * juce::MathConstants<float>::pi / 180.0f; }

    bool isOn (float value)   { return value >= 0.5f; }
}

//==============================================================================
TessarineAudioProcessorEditor::TessarineAudioProcessorEditor (TessarineAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      popupFont (juce::Typeface::createSystemTypefaceFor (BinaryData::RobotoCondensedMedium_ttf, BinaryData::RobotoCondensedMedium_ttfSize)),
      processor (p)
{
    launchUrl = [] (const juce::String& address) { juce::URL (address).launchInDefaultBrowser(); };

    loadImages();

    rotaryLookAndFeel = std::make_unique<RotaryTick>();
    rotaryLookAndFeel->setColour (juce::Slider::thumbColourId, juce::Colour (0xffc0c040));

    linearLookAndFeel = std::make_unique<SliderLookAndFeel> (BinaryData::Slider_Puck_png, BinaryData::Slider_Puck_pngSize);
    linearLookAndFeel->setColour (juce::Slider::trackColourId, juce::Colour (0xff000000));

    comboLookAndFeel = std::make_unique<ComboImageLookAndFeel>();

    displayPanel = std::make_unique<GL_MainPanel> (processor);
    displayPanel->setName ("MainPanel");

    // Sizing: the background's proportions at every size, the stored height (or two thirds of the
    // design height the first time), and limits that keep the layout readable and sharp.
    aspectRatio = (float) designWidth / (float) designHeight;
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    setResizable (true, true);

    auto height = processor.uiHeight.load();

    if (height == 0)
        height = (2 * designHeight) / 3;

    // The limits below would bring any height inside them, but only after a first layout at this
    // size: a height from a damaged saved state would lay out gigantic images before that.
    height = juce::jlimit (400, juce::jmax (400, designHeight), height);

    setSize ((int) ((float) height * aspectRatio), height);
    setResizable (true, true);
    setResizeLimits (400, 400, designWidth, designHeight);

    addAndMakeVisible (*displayPanel);

    setupDial (averagingDial, ParameterIds::averaging, true);
    setupLinearSlider (intensitySlider, ParameterIds::intensity);
    setupLinearSlider (pointSizeSlider, ParameterIds::pointSize);

    setupToggleButton (soloButton, ParameterIds::solo, buttonOffImage, buttonOnImage);
    setupToggleButton (invertButton, ParameterIds::invert, buttonOffImage, buttonOnImage);
    setupToggleButton (bypassButton, ParameterIds::bypass, buttonOffImage, buttonOnImage);
    setupToggleButton (helpButton, helpName, buttonOffImage, helpOnImage);

    comboLookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff808080));
    comboLookAndFeel->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff000000));
    comboLookAndFeel->setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffbac0c8));

    const std::pair<const char*, int> comboPictures[] =
    {
        { BinaryData::Combo_1_png, BinaryData::Combo_1_pngSize }, { BinaryData::Combo_2_png, BinaryData::Combo_2_pngSize },
        { BinaryData::Combo_3_png, BinaryData::Combo_3_pngSize }, { BinaryData::Combo_4_png, BinaryData::Combo_4_pngSize },
        { BinaryData::Combo_5_png, BinaryData::Combo_5_pngSize }, { BinaryData::Combo_6_png, BinaryData::Combo_6_pngSize },
        { BinaryData::Combo_7_png, BinaryData::Combo_7_pngSize }, { BinaryData::Combo_8_png, BinaryData::Combo_8_pngSize },
    };

    for (int i = 0; i < 8; ++i)
        comboLookAndFeel->setImage (i, comboPictures[i].first, comboPictures[i].second);

    // Each item's text is the index of its picture; the pictures show the zone numbers 1..8.
    for (int i = 0; i < 8; ++i)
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

    valuePopup.setColour (juce::Label::backgroundColourId, juce::Colour (0xc0205020));
    valuePopup.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    valuePopup.setJustificationType (juce::Justification::centred);
    valuePopup.setMinimumHorizontalScale (popupMinimumHorizontalScale);
    valuePopup.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (valuePopup);
    valuePopup.setVisible (false);    // the attachments' first notifications may have shown it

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
    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::TessarineBackground_png, BinaryData::TessarineBackground_pngSize);
    designWidth = backgroundImage.getWidth();
    designHeight = backgroundImage.getHeight();

    buttonOffImage = juce::ImageCache::getFromMemory (BinaryData::Button_Off_png, BinaryData::Button_Off_pngSize);
    buttonOnImage = juce::ImageCache::getFromMemory (BinaryData::Button_On_png, BinaryData::Button_On_pngSize);
    helpOnImage = juce::ImageCache::getFromMemory (BinaryData::Help_On_png, BinaryData::Help_On_pngSize);
    makerLogoImage = juce::ImageCache::getFromMemory (BinaryData::Korvalis_logo_png, BinaryData::Korvalis_logo_pngSize);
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
    using namespace ParameterIds;
    auto& state = processor.parameters;

    for (int n = 1; n <= numZoneSlots; ++n)
    {
        const auto i = (size_t) (n - 1);
        const auto prefix = zonePrefixFor (n);

        setupDial (onsetGainDials[i], prefix + onsetGain, true);
        setupDial (sustainGainDials[i], prefix + sustainGain, true);
        setupDial (onsetLengthDials[i], prefix + onsetLength, true);
        setupDial (panDials[i], prefix + pan, false);
        setupToggleButton (lockButtons[i], prefix + lock, buttonOffImage, buttonOnImage);
        setupToggleButton (ellipseButtons[i], prefix + ellipse, buttonOffImage, buttonOnImage);

        for (auto* dial : { &onsetGainDials[i], &sustainGainDials[i], &onsetLengthDials[i], &panDials[i] })
            sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (state, dial->getName(), *dial));

        for (auto* button : { &lockButtons[i], &ellipseButtons[i] })
            buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (state, button->getName(), *button));
    }
}

//==============================================================================
juce::Rectangle<int> TessarineAudioProcessorEditor::scaledBounds (juce::Rectangle<int> designBounds, float scale) noexcept
{
    // Each edge value on its own, rounded to nearest with ties to even.
    return { juce::roundToInt ((float) designBounds.getX() * scale),
             juce::roundToInt ((float) designBounds.getY() * scale),
             juce::roundToInt ((float) designBounds.getWidth() * scale),
             juce::roundToInt ((float) designBounds.getHeight() * scale) };
}

void TessarineAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void TessarineAudioProcessorEditor::resized()
{
    editorScale = (float) getWidth() / (float) designWidth;

    // The display's own resized corrects these to its exact width / 712 when its size changes.
    linearLookAndFeel->lookAndFeelScale = editorScale;
    displayPanel->pointSizeScale = editorScale;
    displayPanel->helpOverlay.infoScale = editorScale;

    const auto place = [this] (juce::Component& c, juce::Rectangle<int> design)
    {
        c.setBounds (scaledBounds (design, editorScale));
    };

    // The eight zones share one set of places; only the selected zone's controls are visible.
    for (size_t i = 0; i < 8; ++i)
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

    valuePopup.setSize ((int) (popupDesignWidth * editorScale), (int) (popupDesignHeight * editorScale));
    const auto inset = juce::jmax (1, juce::roundToInt (popupTextDesignInset * editorScale));
    valuePopup.setBorderSize ({ 0, inset, 0, inset });

    // The constructor's own sizing happens while the editor is hidden and must not overwrite the stored height.
    if (isVisible())
        processor.uiHeight = getHeight();
}

//==============================================================================
juce::String TessarineAudioProcessorEditor::formatNumber (double value)
{
    // Whatever locale the host runs in, the popup writes a full stop.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << std::setprecision (6) << value;
    return stream.str();
}

juce::String TessarineAudioProcessorEditor::getValueText (const juce::String& name) const
{
    const auto value = processor.getParameterValue (name);

    // Zone controls share their rules across the eight zones: parZ3Lock reads as parLock.
    auto key = name;
    const auto zoneAt = name.indexOf (ParameterIds::zonePrefix);

    if (zoneAt >= 0)
        key = "par" + name.substring (zoneAt + ParameterIds::zonePrefix.length() + 1);

    juce::String text = formatNumber ((double) value);

    if (name == helpName)
        text = helpButton.getToggleState() ? "on" : "off";
    else if (name == ParameterIds::bypass || name == ParameterIds::invert || name == ParameterIds::solo
             || key == "par" + ParameterIds::ellipse || key == "par" + ParameterIds::lock)
        text = isOn (value) ? "on" : "off";
    else if (name == ParameterIds::selectZone)
        return {};

    if (auto* parameter = processor.parameters.getParameter (name))
        text << " " << parameter->getLabel();

    return text;
}

void TessarineAudioProcessorEditor::showValuePopup (juce::Component& control)
{
    const auto name = control.getName();
    const auto text = getValueText (name);

    if (text.isEmpty() || name == zonePanelName || name == logoName)
        return;

    // The linear sliders show their value below and to the right, where the hand does not cover it.
    const bool isLinear = (name == ParameterIds::intensity || name == ParameterIds::pointSize);
    const float dx = isLinear ? 56.0f : 0.0f;
    const float dy = isLinear ? 48.0f : -8.0f;

    popupFont.setHeight (popupFontDesignHeight * editorScale);
    valuePopup.setFont (fitPopupFont (text));
    valuePopup.setText (text, juce::dontSendNotification);
    valuePopup.setCentrePosition (control.getX() + (int) (dx * editorScale) + control.getWidth() / 2,
                                  control.getY() + (int) (dy * editorScale));
    valuePopup.setVisible (true);
    popupCountdown = popupLifetimeTicks;
}

float TessarineAudioProcessorEditor::lineWidth (const juce::Font& font, const juce::String& text)
{
    // Measured as the label measures the line it draws: trimmed, from the first glyph to the last.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text.trim(), 0.0f, 0.0f);

    if (glyphs.getNumGlyphs() == 0)
        return 0.0f;

    return glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight() - glyphs.getGlyph (0).getLeft();
}

juce::Font TessarineAudioProcessorEditor::fitPopupFont (const juce::String& text) const
{
    auto font = popupFont;
    const auto room = (float) valuePopup.getBorderSize().subtractedFrom (valuePopup.getLocalBounds()).getWidth();
    const auto fits = [&] { return lineWidth (font, text) * popupMinimumHorizontalScale < room; };

    if (room <= 0.0f || fits())
        return font;

    // The label squeezes a line down to the minimum scale and beyond that cuts it short with an ellipsis,
    // which could take the unit away: a text that long gets a smaller font instead. Width grows with
    // height, so one step lands close; the loop covers the rounding of the glyphs' advances.
    font.setHeight (font.getHeight() * room / (lineWidth (font, text) * popupMinimumHorizontalScale) * 0.99f);

    while (! fits() && font.getHeight() > 1.0f)
        font.setHeight (font.getHeight() * 0.98f);

    return font;
}

void TessarineAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    auto* component = event.eventComponent;

    if (component == nullptr || component->getName().isEmpty())
        return;

    showValuePopup (*component);

    if (helpButton.getToggleState())
    {
        displayPanel->helpOverlay.setHelpText (component->getName());
        displayPanel->helpOverlay.setVisible (true);
    }
}

void TessarineAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    valuePopup.setVisible (false);
    displayPanel->helpOverlay.setVisible (false);
}

void TessarineAudioProcessorEditor::timerCallback()
{
    // Zone edits come on any thread, the audio thread included; the processor only marks them, and the
    // overlay hears of them from here, on the message thread.
    if (processor.takeZoneGeometryChange())
        sendChangeMessage();

    if (popupCountdown != 0)
    {
        --popupCountdown;

        if (popupCountdown == 0)
            valuePopup.setVisible (false);
    }
}

void TessarineAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const auto value = (float) slider->getValue();
    auto& state = processor.parameters;

    // With Lock on, the two gains of a zone move together, in decibels (they share one range).
    for (int n = 1; n <= ParameterIds::numZoneSlots; ++n)
    {
        const auto i = (size_t) (n - 1);
        const auto prefix = ParameterIds::zonePrefixFor (n);
        const auto locked = [&] { return isOn (state.getRawParameterValue (prefix + ParameterIds::lock)->load()); };

        if (slider == &onsetGainDials[i] && locked())
            processor.setParameterValue (prefix + ParameterIds::sustainGain, value);
        else if (slider == &sustainGainDials[i] && locked())
            processor.setParameterValue (prefix + ParameterIds::onsetGain, value);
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
    for (int i = 0; i < 8; ++i)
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
        const bool on = helpButton.getToggleState();

        if (on)
            displayPanel->helpOverlay.setHelpText (helpName);

        displayPanel->helpOverlay.setVisible (on);
    }
    else if (button == &logoButton)
    {
        openUrlInBrowser (makerUrl);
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
    // A failure to open the page is not reported: there is nothing useful the user could do about it.
    if (launchUrl)
        launchUrl (address);
}

//==============================================================================
juce::AudioProcessorEditor* TessarineAudioProcessor::createEditor()
{
    return new TessarineAudioProcessorEditor (*this);
}
