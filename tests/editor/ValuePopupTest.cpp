// The value popup: the text of every control's value, where it shows, how long, and that every value
// shows whole at every window size.
#include "EditorFixture.h"
#include "ValuePopupTestAccess.h"

#include <cmath>
#include <map>

namespace
{
    struct ValuePopupTest  : public EditorFixture {};
}

// Each text is the number, one space and the parameter's unit label, so parameters without a unit
// still end in a space. Toggles read on or off, a lock at 0.25 reads off, and the zone selector
// gives an empty text.
TEST_F (ValuePopupTest, ValueTextsInTheParametersOwnUnits)
{
    auto& e = open();

    const struct { const char* id; float value; const char* text; } cases[] =
    {
        { "parZ1OnsetGain",   -6.0f,  "-6 dB" },
        { "parZ4SustainGain", -12.0f, "-12 dB" },
        { "parZ2OnsetLength", 200.0f, "200 ms" },
        { "parZ2OnsetLength", 1.0f,   "1 ms" },
        { "parZ7Pan",         90.0f,  "90  deg" },
        { "parAveraging",     80.0f,  "80 " },
        { "parIntensity",     0.5f,   "0.5 " },
        { "parPointSize",     100.0f, "100 " },
        { "parSolo",          1.0f,   "on " },
        { "parSolo",          0.0f,   "off " },
        { "parInvert",        1.0f,   "on " },
        { "parBypass",        0.0f,   "off " },
        { "parZ3Lock",        1.0f,   "on " },
        { "parZ3Lock",        0.25f,  "off " },
        { "parZ8Ellipse",     0.0f,   "off " },
        { "parZ8Ellipse",     1.0f,   "on " },
        { "parSelectZone",    5.0f,   "" },
    };

    for (const auto& c : cases)
    {
        processor.setParameterValue (c.id, c.value);
        EXPECT_EQ (e.getValueText (c.id), juce::String (c.text)) << c.id << " = " << c.value;
    }

    // Names that are no parameter read as 0 with nothing appended; the help toggle reads its own state.
    EXPECT_EQ (e.getValueText ("MainPanel"), "0");
    EXPECT_EQ (e.getValueText ("URL"), "0");
    EXPECT_EQ (e.getValueText ("parHelp"), "off");
    // dontSendNotification changes only the button's state, and getValueText reads it straight
    // back.
    EditorAccess::helpButton (e).setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (e.getValueText ("parHelp"), "on");
}

TEST_F (ValuePopupTest, NumbersUseSixSignificantDigits)
{
    // The outputs match the C %g conversion: six significant digits, trailing zeros dropped, and
    // exponent form below 1e-4 or from a seventh digit before the point.
    const struct { double value; const char* text; } cases[] =
    {
        { -6.0, "-6" }, { 0.5, "0.5" }, { 12.345, "12.345" }, { 0.00001, "1e-05" }, { 1234567.0, "1.23457e+06" },
        { 0.0001, "0.0001" }, { 123456.0, "123456" }, { 0.0, "0" }, { 1.0 / 3.0, "0.333333" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ValuePopupAccess::formatNumber (c.value), juce::String (c.text)) << c.value;
}

TEST_F (ValuePopupTest, PopupSitsAboveDialsAndTogglesAndBelowSliders)
{
    // Three stored heights give three editor scales; each pass opens a fresh editor, checks five
    // controls and closes it again.
    const struct { int stored; } sizes[] = { { 533 }, { 800 }, { 400 } };

    for (const auto& size : sizes)
    {
        processor.uiHeight = size.stored;
        auto& e = open();
        auto& popup = EditorAccess::valuePopup (e);
        pump();
        const auto scale = EditorAccess::editorScale (e);
        // The popup size and every offset are scaled and truncated to int separately, and the
        // exact bounds comparison below depends on this.
        const auto popupSize = juce::Point<int> ((int) (80.0f * scale), (int) (28.0f * scale));

        for (juce::Component* control : { (juce::Component*) &EditorAccess::onsetGainDials (e)[0], (juce::Component*) &EditorAccess::soloButton (e),
                                          (juce::Component*) &EditorAccess::averagingDial (e), (juce::Component*) &EditorAccess::intensitySlider (e),
                                          (juce::Component*) &EditorAccess::pointSizeSlider (e) })
        {
            hover (*control);
            ASSERT_TRUE (popup.isVisible()) << control->getName();

            const bool linear = control == &EditorAccess::intensitySlider (e) || control == &EditorAccess::pointSizeSlider (e);
            // Dials and toggles centre the popup on the control's middle column, 8 scaled pixels
            // above its top. Linear sliders centre it 56 scaled pixels right of their middle and
            // 48 below their top. width / 2 is integer division.
            const auto centreX = control->getX() + (int) ((linear ? 56.0f : 0.0f) * scale) + control->getWidth() / 2;
            const auto centreY = control->getY() + (int) ((linear ? 48.0f : -8.0f) * scale);

            EXPECT_EQ (popup.getBounds(), Rect (centreX - popupSize.x / 2, centreY - popupSize.y / 2, popupSize.x, popupSize.y))
                << control->getName() << " at " << size.stored;
            EXPECT_EQ (popup.getText(), e.getValueText (control->getName()));
            EXPECT_FLOAT_EQ (popup.getFont().getHeight(), 25.0f * scale);

            // Leaving hides the popup at once, without waiting for the countdown.
            leave (*control);
            EXPECT_FALSE (popup.isVisible());
        }

        close();
    }

    // The worked numbers at full size: dial popup centred 8 px above the dial's top edge, slider popup's
    // top edge on the slider's bottom edge.
    processor.uiHeight = 800;
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);
    hover (EditorAccess::onsetGainDials (e)[0]);
    // At scale 1 the dial popup's centre is (800, 70), which gives x = 800 - 40 = 760 and y = 70 -
    // 14 = 56.
    EXPECT_EQ (popup.getBounds(), Rect (760, 56, 80, 28));
    hover (EditorAccess::intensitySlider (e));
    // The slider popup's centre (160, 781) gives 120 and 767; its top sits 48 - 14 = 34 pixels
    // below the slider's top.
    EXPECT_EQ (popup.getBounds(), Rect (120, 767, 80, 28));
    EXPECT_EQ (popup.getText(), "0.5 ");
}

namespace
{
    // The popup's line as its label draws it: the label's own font, area, justification, line count and
    // least horizontal scale, given to the framework's fitted-text layout.
    struct PopupLine
    {
        juce::String shown;
        juce::Font font;
        juce::Rectangle<float> area, ink;
        float naturalWidth = 0.0f;
    };

    // Reads the label's font and border from its look and feel, so the measured layout matches
    // what the label paints; the line count is how many font heights fit, at least 1.
    PopupLine layOutPopup (juce::Label& popup)
    {
        PopupLine line;
        line.font = popup.getLookAndFeel().getLabelFont (popup);
        const auto area = popup.getLookAndFeel().getLabelBorderSize (popup).subtractedFrom (popup.getLocalBounds());
        line.area = area.toFloat();

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (line.font, popup.getText(), line.area.getX(), line.area.getY(), line.area.getWidth(),
                              line.area.getHeight(), popup.getJustificationType(),
                              juce::jmax (1, (int) (line.area.getHeight() / line.font.getHeight())),
                              popup.getMinimumHorizontalScale());

        // Collects the characters actually placed, so an ellipsis or dropped characters show up as
        // a different string.
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            line.shown << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

        line.ink = glyphs.getBoundingBox (0, -1, false);
        // The width of the trimmed text at the unsqueezed font, which is the baseline for the
        // squeeze ratio.
        line.naturalWidth = line.font.getStringWidthFloat (popup.getText().trim());
        return line;
    }

    // Whole (no ellipsis, nothing cut), inside the popup, squeezed no further than the label allows, and
    // set no smaller than 70 % of the popup's specified font.
    void expectWholeAndReadable (TessarineAudioProcessorEditor& e)
    {
        auto& popup = EditorAccess::valuePopup (e);
        const auto line = layOutPopup (popup);
        const auto what = popup.getText() + " at " + juce::String (e.getWidth()) + " wide";

        // Equal strings mean that no character was cut or replaced by an ellipsis.
        EXPECT_EQ (line.shown, popup.getText().trim()) << what;
        EXPECT_GE (line.ink.getX(), line.area.getX() - 0.01f) << what;
        EXPECT_LE (line.ink.getRight(), line.area.getRight() + 0.01f) << what;
        EXPECT_LE (line.font.getHeight(), line.area.getHeight() + 0.01f) << what;
        // Ink width over natural width is the horizontal squeeze actually applied, and it may not
        // fall below the label's minimum horizontal scale.
        EXPECT_GE (line.ink.getWidth() / line.naturalWidth, popup.getMinimumHorizontalScale() - 0.001f) << what;
        // At scale 1 the font must stay at least 0.7 × 25 = 17.5 pixels high.
        EXPECT_GE (line.font.getHeight(), 0.7f * 25.0f * EditorAccess::editorScale (e)) << what;
    }
}

TEST_F (ValuePopupTest, PopupShowsEveryValueWholeInTheSmallestAndTheLargestWindow)
{
    // Every text the value-to-text code gives over each control's range: a sweep of the range, and in
    // every decade the range reaches, values with six significant digits (the exponent form included).
    const auto candidateValues = [this] (const juce::String& id)
    {
        const auto range = processor.parameters.getParameterRange (id);
        std::vector<float> values;

        // 2001 evenly spaced normalised points, mapped through the range so that any skew is
        // followed.
        for (int i = 0; i <= 2000; ++i)
            values.push_back (range.convertFrom0to1 ((float) i / 2000.0f));

        // Mantissas from 1 to 9.99999 in the decades 1e-12 to 1e6, with both signs, are kept only
        // when they lie inside the range, so gains near 0 dB such as -9.99999e-05 are met.
        for (int exponent = -12; exponent <= 6; ++exponent)
            for (const double mantissa : { 1.0, 1.11111, 1.23457, 4.44444, 8.88889, 9.99999 })
                for (const double sign : { -1.0, 1.0 })
                {
                    const auto v = (float) (sign * mantissa * std::pow (10.0, exponent));

                    if (range.start <= v && v <= range.end)
                        values.push_back (v);
                }

        return values;
    };

    for (const int stored : { 400, 800 })
    {
        processor.uiHeight = stored;
        auto& e = open();
        auto& popup = EditorAccess::valuePopup (e);
        pump();

        const std::pair<juce::Component*, juce::String> controls[] =
        {
            { &EditorAccess::onsetGainDials (e)[0], "parZ1OnsetGain" }, { &EditorAccess::sustainGainDials (e)[0], "parZ1SustainGain" },
            { &EditorAccess::onsetLengthDials (e)[0], "parZ1OnsetLength" }, { &EditorAccess::panDials (e)[0], "parZ1Pan" },
            { &EditorAccess::lockButtons (e)[0], "parZ1Lock" }, { &EditorAccess::ellipseButtons (e)[0], "parZ1Ellipse" },
            { &EditorAccess::averagingDial (e), "parAveraging" }, { &EditorAccess::intensitySlider (e), "parIntensity" },
            { &EditorAccess::pointSizeSlider (e), "parPointSize" }, { &EditorAccess::soloButton (e), "parSolo" },
            { &EditorAccess::invertButton (e), "parInvert" }, { &EditorAccess::bypassButton (e), "parBypass" },
        };

        // The reference font for ranking texts by width is the popup font at its full 25-pixel
        // height times the scale, independent of any shrinking.
        const auto fullFont = ValuePopupAccess::popupFont (popup).withHeight (25.0f * EditorAccess::editorScale (e));
        std::map<juce::String, juce::String> longest;
        bool exponentFormShown = false;

        for (const auto& [control, id] : controls)
        {
            auto* parameter = processor.parameters.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;

            for (const auto v : candidateValues (id))
            {
                // setValueNotifyingHost takes a normalised value, so the candidate is converted
                // back through the same range.
                parameter->setValueNotifyingHost (processor.parameters.getParameterRange (id).convertTo0to1 (v));
                // Hovering again after each change shows the popup with the new value text.
                hover (*control);
                ASSERT_TRUE (popup.isVisible()) << id;
                expectWholeAndReadable (e);

                const auto text = popup.getText();
                // Only gain texts in exponent form count.
                exponentFormShown = exponentFormShown || (text.contains ("e-") && text.endsWith (" dB"));

                // Texts are ranked by drawn width rather than by character count; longest[id]
                // starts as an empty string, so the first text always wins.
                if (fullFont.getStringWidthFloat (text.trim()) > fullFont.getStringWidthFloat (longest[id].trim()))
                    longest[id] = text;
            }
        }

        for (const bool on : { false, true })
        {
            // The help toggle has no parameter, so both of its states are set directly and
            // checked.
            EditorAccess::helpButton (e).setToggleState (on, juce::dontSendNotification);
            hover (EditorAccess::helpButton (e));
            expectWholeAndReadable (e);
        }

        // The gains' longest texts have all six digits and the unit (a fixed form such as -0.000100438 dB),
        // and the exponent form of values just below 0 dB was among those shown.
        EXPECT_EQ (longest["parZ1OnsetGain"].length(), 15) << longest["parZ1OnsetGain"];
        EXPECT_TRUE (longest["parZ1OnsetGain"].endsWith (" dB"));
        EXPECT_TRUE (exponentFormShown);

        // The cases a user meets first: a typical gain in the full-size window, and the exponent form
        // in the smallest.
        for (const auto* text : { "-37.455 dB", "-9.99999e-05 dB", "359  deg" })
        {
            // The font is fitted for the text before the text is set, and the same check then
            // applies as for hovered values.
            popup.setFont (ValuePopupAccess::fitPopupFont (popup, text));
            popup.setText (text, juce::dontSendNotification);
            expectWholeAndReadable (e);
        }

        // Closing lets the next stored height open a new editor.
        close();
    }
}

TEST_F (ValuePopupTest, DisplayLogoAndSelectorShowNoPopup)
{
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);

    for (juce::Component* c : { (juce::Component*) EditorAccess::displayPanel (e).zoneOverlay.get(), (juce::Component*) &EditorAccess::logoButton (e),
                                 (juce::Component*) &EditorAccess::zoneSelector (e) })
    {
        hover (*c);
        EXPECT_FALSE (popup.isVisible()) << c->getName();
    }

    // A nameless component does nothing at all.
    juce::Component nameless;
    // A local component outside the editor still passes through hover without showing the popup.
    hover (nameless);
    EXPECT_FALSE (popup.isVisible());
}

TEST_F (ValuePopupTest, PopupLivesOneHundredTicks)
{
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);
    hover (EditorAccess::averagingDial (e));
    ASSERT_TRUE (popup.isVisible());

    // Showing the popup sets the countdown to 100 and each timer tick lowers it by one, so 99
    // ticks leave 1 with the popup still visible.
    for (int tick = 1; tick < 100; ++tick)
        e.timerCallback();

    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (ValuePopupAccess::popupCountdown (popup), 1);

    // Showing it again restarts the count.
    e.sliderValueChanged (&EditorAccess::averagingDial (e));
    for (int tick = 1; tick < 100; ++tick)
        e.timerCallback();

    EXPECT_TRUE (popup.isVisible());
    e.timerCallback();
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (ValuePopupAccess::popupCountdown (popup), 0);

    // The text and position stay those of the last showing.
    EXPECT_EQ (popup.getText(), "80 ");
}

TEST_F (ValuePopupTest, TogglesShowTheirStateWhenClicked)
{
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);

    // sendNotificationSync runs the click handling at once, so the popup and the parameter are
    // both updated before the next line.
    EditorAccess::soloButton (e).setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getText(), "on ");
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parSolo"), 1.0f);

    EditorAccess::helpButton (e).setToggleState (true, juce::sendNotificationSync);
    // The help button's texts carry no trailing space, unlike the on and off of the parameter
    // toggles.
    EXPECT_EQ (popup.getText(), "on");
    EditorAccess::helpButton (e).setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (popup.getText(), "off");
}
