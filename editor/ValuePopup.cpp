#include "ValuePopup.h"
#include "EditorResources.h"
#include "ParameterIds.h"
#include "TessarineAudioProcessor.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
    constexpr float popupDesignWidth = 80.0f;
    constexpr float popupDesignHeight = 28.0f;
    constexpr float popupFontDesignHeight = 25.0f;

    // Ticks of the editor's 60 ms timer: six seconds.
    constexpr int popupLifetimeTicks = 100;

    // Room left and right of the popup's text. The popup is only 40 pixels wide in the smallest window,
    // so the label's default of 5 pixels a side would take a quarter of it.
    constexpr float popupTextDesignInset = 2.0f;

    // The framework's own default: a line squeezed further than this reads as distorted.
    constexpr float popupMinimumHorizontalScale = 0.7f;

    const juce::String helpName { "parHelp" };
    const juce::String logoName { "URL" };
    const juce::String zonePanelName { "zonePanel" };

    bool isOn (float value)   { return value >= 0.5f; }
}

ValuePopup::ValuePopup (const TessarineAudioProcessor& p)
    : processor (p),
      popupFont (EditorResources::createPopupTypeface())
{
    setColour (juce::Label::backgroundColourId, juce::Colour (0xc0205020));
    setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    setJustificationType (juce::Justification::centred);
    setMinimumHorizontalScale (popupMinimumHorizontalScale);
    setInterceptsMouseClicks (false, false);
}

ValuePopup::~ValuePopup() = default;

//==============================================================================
juce::String ValuePopup::formatNumber (double value)
{
    // Whatever locale the host runs in, the popup writes a full stop.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << std::setprecision (6) << value;
    return stream.str();
}

juce::String ValuePopup::getValueText (const juce::String& name, bool helpIsOn) const
{
    const auto value = processor.getParameterValue (name);

    // Zone controls share their rules across the eight zones.
    const auto& table = processor.getParameterTable();
    const auto global = table.findGlobal (name);
    const auto zone = table.findZone (name);

    const bool isToggle = (global && (*global == GlobalParameter::bypass || *global == GlobalParameter::invert
                                      || *global == GlobalParameter::solo))
                       || (zone && (zone->kind == ZoneParameter::ellipse || zone->kind == ZoneParameter::lock));

    juce::String text = formatNumber ((double) value);

    if (name == helpName)
        text = helpIsOn ? "on" : "off";
    else if (isToggle)
        text = isOn (value) ? "on" : "off";
    else if (global == GlobalParameter::selectZone)
        return {};

    if (auto* parameter = processor.parameters.getParameter (name))
        text << " " << parameter->getLabel();

    return text;
}

//==============================================================================
void ValuePopup::setEditorScale (float newScale)
{
    editorScale = newScale;

    setSize ((int) (popupDesignWidth * editorScale), (int) (popupDesignHeight * editorScale));
    const auto inset = juce::jmax (1, juce::roundToInt (popupTextDesignInset * editorScale));
    setBorderSize ({ 0, inset, 0, inset });
}

void ValuePopup::showFor (const juce::Component& control, const juce::String& text)
{
    const auto name = control.getName();

    if (text.isEmpty() || name == zonePanelName || name == logoName)
        return;

    // The linear sliders show their value below and to the right, where the hand does not cover it.
    const bool isLinear = (name == ParameterIds::intensity || name == ParameterIds::pointSize);
    const float dx = isLinear ? 56.0f : 0.0f;
    const float dy = isLinear ? 48.0f : -8.0f;

    popupFont.setHeight (popupFontDesignHeight * editorScale);
    setFont (fitPopupFont (text));
    setText (text, juce::dontSendNotification);
    setCentrePosition (control.getX() + (int) (dx * editorScale) + control.getWidth() / 2,
                       control.getY() + (int) (dy * editorScale));
    setVisible (true);
    popupCountdown = popupLifetimeTicks;
}

void ValuePopup::timerTick()
{
    if (popupCountdown != 0)
    {
        --popupCountdown;

        if (popupCountdown == 0)
            setVisible (false);
    }
}

//==============================================================================
float ValuePopup::lineWidth (const juce::Font& font, const juce::String& text)
{
    // Measured as the label measures the line it draws: trimmed, from the first glyph to the last.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text.trim(), 0.0f, 0.0f);

    if (glyphs.getNumGlyphs() == 0)
        return 0.0f;

    return glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight() - glyphs.getGlyph (0).getLeft();
}

juce::Font ValuePopup::fitPopupFont (const juce::String& text) const
{
    auto font = popupFont;
    const auto room = (float) getBorderSize().subtractedFrom (getLocalBounds()).getWidth();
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
