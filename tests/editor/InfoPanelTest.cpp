/*
 * Tests the help overlay panel, which maps a control name to a help text. The text is split at its
 * first colon into a yellow title and a body editor, and dials and sliders get a key hint
 * appended. Only the onset-related dials show the onset picture. The zone number in a name does
 * not affect which text is found. A name with no text hides the panel but keeps the previous
 * title, body and picture. setHelpText never shows the panel, so tests call setVisible after it.
 * Geometry cases check how the box, editor, icon, picture, title and font follow the panel's side,
 * and snapshot tests check what is painted.
 */
#include <gtest/gtest.h>

#include "InfoPanelTestAccess.h"

namespace
{
    // One row per help entry: the control name, the full expected text whose part up to the first
    // colon is the title, whether the body ends with expectedHint, and whether the onset picture
    // is shown.
    struct HelpCase
    {
        const char* name;
        const char* text;
        bool dialHint;
        bool picture;
    };

    // Only the three onset-related dials show the picture, and every dial and slider gets the hint
    // whether or not it has a picture. Buttons, switches, the zone selector and zonePanel get
    // neither.
    const HelpCase helpCases[] =
    {
        { "parZ1OnsetGain",
          "Onset gain: An onset is when a new burst of energy is detected in the frequency domain.The "
          "start any sound frequency from silence will be seen as an onset. The gain of the initial onset "
          "can be be altered allowed the user to reduce or exaggerate the initial hit of a sound.",
          true, true },
        { "parZ4SustainGain",
          "Sustain gain: When an onset carries forward it turns into a sustain, and the sustain volume can "
          "be adjusted here. \n"
          " Note, when both onset and sustain values are at equal top, the volume is not altered from "
          "original audio.",
          true, true },
        { "parZ8OnsetLength",
          "Onset length: Onset length is the amount of time the onset turns into the sustain. It is "
          "adjusted in milliseconds and acts as a cross - fade time from onset to sustain.It can be very "
          "useful to remove obtrusive percussion or initial instrument hits from a vocal for example. The "
          "onset length of a sound is represented on the main panel as bright to dark colours, starting at "
          "white and going through to blue.",
          true, true },
        { "parZ2Pan",
          "Pan: Pan has a dial that allows 180 degree movement of stereo positioning. For example, if a "
          "sound is on the far right of the stereo mix, then a 180 degree shift will put it on the far "
          "left, and vice - versa. The dial can spin all the way around to give the effect of left and "
          "right channels rotating around the listener, although the sound is always just in stereo space.",
          true, false },
        { "parZ3Lock",
          "Lock button: This simply joins the two dials together for conveniently adjusting onset and "
          "sustain in equal amounts.",
          false, false },
        { "parZ5Ellipse",
          "Ellipse: This button toggles between a square or elliptical shape for the current zone.",
          false, false },
        { "parAveraging",
          "Frame averaging: This global parameter sets the amount of averaging the onset transient "
          "detectors receive. This controls what percentage is fed back into the next frame. It often has "
          "a surprising effect on audio detection, like isolating some reverb, and is always best to "
          "experiment with.",
          true, false },
        { "parPointSize",
          "Point size: The spectrum point is rendered with about 4000 points, the size of which can be "
          "adjusted with this slider control.",
          true, false },
        { "parIntensity",
          "Spectrum Brightness: This slider sets the over intensity of the spectrum plot. It can be useful "
          "to hide overly bright areas to find the frequency you're looking for. This value multiplies "
          "volume of the music received only visually NOT audibly.",
          true, false },
        { "parHelp",
          "Information switch: This switch controls this information text.\n"
          "Hover over any control for information.",
          false, false },
        { "parBypass",
          "Bypass: This passes the audio straight through the plug-in, but keeps the plug-ins time "
          "latency. This is for comparing your results from the original audio. ",
          false, false },
        { "parInvert",
          "Invert: This inverts the masking, so it toggles between everything inside and outside zone "
          "masking. The very pale grey areas show where the sound is removed.*Note - it's impossible to "
          "define a single 'outside' area, so the pan settings are ignored when this is enabled.",
          false, false },
        { "parSolo",
          "Solo: This enable to see the influence of a single zone. When enabled, just select a zone by "
          "either clicking it or using the zone selector at the top.",
          false, false },
        { "parSelectZone",
          "Zone selection: Select a zone to edit. When a zone is clicked on, or it is chosen on this drop "
          "down zone selecting, it is high-lighted and all it's controls are displayed below.",
          false, false },
        { "zonePanel",
          "Zone panel: This is the main stereo frequency display. The vertical axis is the frequency "
          "detection and the horizontal represents the stereo position of a sound.The brightness reflects "
          "the gain of the frequency detected. And the colour shows how long the frequency has been active "
          "at that point, i.e. The transient length.\n"
          "To draw a zone left click and drag to the bottom right. To MOVE a zone, click its centre and "
          "drag it about. To move a corner also click and drag it.\n"
          "To DELETE a zone right-click or CTRL-click it - You can't delete it if there is only one zone "
          "active.\n"
          "If a newly create zone has a zero area then it is considered redundant and removed from the "
          "list automatically.",
          false, false },
    };

    // Appended to the body of every dial and slider; TitlesAndHint checks that
    // InfoPanelAccess::dialHint has the same 72 characters.
    const juce::String expectedHint ("\nControl Drag for fine movements.\nAlt Click to snap to default position.");

    // The area accessors return float rectangles, and rounding lets them be compared with integer
    // expectations: at side 474 the box inset 64 × 474 / 712 = 42.6 becomes 43.
    juce::Rectangle<int> rounded (juce::Rectangle<float> r)
    {
        return r.toNearestInt();
    }

    // Summed colour difference of two snapshots over an area.
    int64_t difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Adds the absolute red, green and blue differences and ignores alpha, so each pixel
        // contributes between 0 and 765.
        int64_t sum = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y);
                const auto q = b.getPixelAt (x, y);
                sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                       + std::abs (p.getBlue() - q.getBlue());
            }

        return sum;
    }
}

TEST (InfoPanel, EveryHelpTextTitleHintAndPicture)
{
    InfoPanel panel;
    panel.setBounds (0, 0, 712, 712);

    for (const auto& c : helpCases)
    {
        panel.setHelpText (c.name);

        const juce::String text (c.text);
        // The title runs up to and including the first colon and the body is everything after it.
        // A text without a colon past index 0 stops the whole test, because ASSERT returns from
        // the test function.
        const int colon = text.indexOfChar (':');
        ASSERT_GT (colon, 0) << c.name;

        EXPECT_EQ (InfoPanelAccess::helpTitle (panel), text.substring (0, colon + 1)) << c.name;
        EXPECT_EQ (InfoPanelAccess::bodyEditor (panel).getText(),
                   text.substring (colon + 1) + (c.dialHint ? expectedHint : juce::String())) << c.name;
        // Every text has a space after its colon, so every body keeps that leading space.
        EXPECT_TRUE (InfoPanelAccess::bodyEditor (panel).getText().startsWithChar (' ')) << c.name;
        EXPECT_EQ (InfoPanelAccess::showPicture (panel), c.picture) << c.name;

        if (c.picture)
            EXPECT_TRUE (InfoPanelAccess::picture (panel) == InfoPanelAccess::onsetPicture (panel)) << c.name;
    }
}

TEST (InfoPanel, TitlesAndHint)
{
    // The zone digits here differ from helpCases: sustain gain is Z2 here and Z4 there. The titles
    // still match, so only the text after the zone number selects the entry.
    const std::pair<const char*, const char*> titles[] = {
        { "parZ1OnsetGain", "Onset gain:" },      { "parZ2SustainGain", "Sustain gain:" },
        { "parZ3OnsetLength", "Onset length:" },  { "parZ4Pan", "Pan:" },
        { "parZ5Lock", "Lock button:" },          { "parZ6Ellipse", "Ellipse:" },
        { "parAveraging", "Frame averaging:" },   { "parPointSize", "Point size:" },
        { "parIntensity", "Spectrum Brightness:" }, { "parHelp", "Information switch:" },
        { "parBypass", "Bypass:" },               { "parInvert", "Invert:" },
        { "parSolo", "Solo:" },                   { "parSelectZone", "Zone selection:" },
        { "zonePanel", "Zone panel:" },
    };

    InfoPanel panel;

    for (const auto& [name, title] : titles)
    {
        panel.setHelpText (name);
        EXPECT_EQ (InfoPanelAccess::helpTitle (panel), juce::String (title)) << name;
    }

    // A newline plus 32 characters, then a newline plus 38 characters: 1 + 32 + 1 + 38 = 72, the
    // same length as expectedHint.
    EXPECT_EQ (juce::String (InfoPanelAccess::dialHint()).length(), 72);

    // Every zone number finds the same text.
    for (int zone = 1; zone <= 8; ++zone)
    {
        panel.setHelpText ("parZ" + juce::String (zone) + "SustainGain");
        EXPECT_EQ (InfoPanelAccess::helpTitle (panel), "Sustain gain:");
        // Each zone digit from 1 to 8 yields the same body, with the hint after its last sentence.
        EXPECT_TRUE (InfoPanelAccess::bodyEditor (panel).getText().endsWith ("original audio." + expectedHint));
    }

    panel.setHelpText ("parInvert");
    // The body keeps the text exactly as written, including the missing space before the asterisk.
    EXPECT_TRUE (InfoPanelAccess::bodyEditor (panel).getText().endsWith ("is removed.*Note - it's impossible to define a single "
                                                      "'outside' area, so the pan settings are ignored when this is enabled."));
}

TEST (InfoPanel, ANameWithoutTextHidesAndKeepsThePreviousText)
{
    InfoPanel panel;
    panel.setBounds (0, 0, 712, 712);

    panel.setHelpText ("parZ4SustainGain");
    panel.setVisible (true);
    ASSERT_TRUE (panel.isVisible());
    // Reference body for comparing against after each unknown name.
    const auto body = InfoPanelAccess::bodyEditor (panel).getText();

    // Names the lookup must not match: unrelated names, a zone-numbered name with no entry, and
    // zonePanel with a par prefix or a capital Z, which shows the match is case-sensitive. The
    // empty string is included too.
    for (const char* name : { "URL", "MainPanel", "parZ4tlX", "parNumZones", "parzonePanel", "ZonePanel", "" })
    {
        // Each name starts from the same shown sustain-gain state, so a hide caused by one name
        // cannot carry into the next.
        panel.setHelpText ("parZ4SustainGain");
        panel.setVisible (true);

        panel.setHelpText (name);
        EXPECT_FALSE (panel.isVisible()) << name;
        EXPECT_EQ (InfoPanelAccess::helpTitle (panel), "Sustain gain:") << name;
        EXPECT_EQ (InfoPanelAccess::bodyEditor (panel).getText(), body) << name;
        // The picture stays the onset picture but is no longer flagged for showing.
        EXPECT_TRUE (InfoPanelAccess::picture (panel) == InfoPanelAccess::onsetPicture (panel)) << name;
        EXPECT_FALSE (InfoPanelAccess::showPicture (panel)) << name;
    }
}

TEST (InfoPanel, ShowsOnlyWithAText)
{
    InfoPanel panel;
    EXPECT_FALSE (panel.isVisible());

    panel.setVisible (true);
    // Showing is refused while no text has been set.
    EXPECT_FALSE (panel.isVisible()) << "no text yet";

    panel.setHelpText ("parHelp");
    EXPECT_FALSE (panel.isVisible()) << "setting a text never shows the overlay";
    // parHelp is not a dial, so its body ends without the hint.
    EXPECT_EQ (InfoPanelAccess::bodyEditor (panel).getText(), " This switch controls this information text.\nHover over any control for information.");

    panel.setVisible (true);
    EXPECT_TRUE (panel.isVisible());

    panel.setVisible (false);
    EXPECT_FALSE (panel.isVisible());
}

TEST (InfoPanel, GeometryAndFontHeight)
{
    struct Case
    {
        int side;
        juce::Rectangle<int> box, editor, icon, picture, title;
        float fontHeight;
    };

    // At 712 the box is inset 64 on each side (712 − 2 × 64 = 584), and the editor is 16 inside it
    // horizontally. The title keeps a fixed 200 × 200 size at every side. The expected fonts are
    // 0.065 of the editor height: 456 × 0.065 = 29.64 and 304 × 0.065 = 19.76, while 66 × 0.065 =
    // 4.29 is raised to the floor of 8.
    const Case cases[] = {
        { 712, { 64, 64, 584, 584 }, { 80, 128, 552, 456 }, { 64, 20, 96, 44 }, { 244, 440, 388, 192 },
          { 80, 80, 200, 200 }, 29.64f },
        // The editor's default size: s = 474 / 712.
        { 474, { 43, 43, 389, 389 }, { 53, 85, 368, 304 }, { 43, 13, 64, 29 }, { 163, 294, 258, 128 },
          { 53, 53, 200, 200 }, 19.76f },
        // Too small for the margins: nothing below zero, the font not below 8.
        { 100, { 9, 9, 82, 82 }, { 11, 17, 78, 66 }, { 9, 3, 13, 6 }, { 35, 62, 54, 27 },
          { 11, 11, 200, 200 }, 8.0f },
    };

    for (const auto& c : cases)
    {
        InfoPanel panel;
        // Set before setBounds so that the layout run by the resize already has this case's scale.
        panel.infoScale = (float) c.side / 712.0f;
        panel.setBounds (0, 0, c.side, c.side);
        panel.setHelpText ("parZ1OnsetGain");

        EXPECT_EQ (rounded (InfoPanelAccess::boxArea (panel)), c.box) << c.side;
        EXPECT_EQ (InfoPanelAccess::bodyEditor (panel).getBounds(), c.editor) << c.side;
        EXPECT_EQ (rounded (InfoPanelAccess::iconArea (panel)), c.icon) << c.side;
        EXPECT_EQ (rounded (InfoPanelAccess::pictureArea (panel)), c.picture) << c.side;
        EXPECT_EQ (InfoPanelAccess::titleArea (panel), c.title) << c.side;
        // The panel's font and the body editor's font must agree.
        EXPECT_NEAR (InfoPanelAccess::panelFont (panel).getHeight(), c.fontHeight, 1.0e-4f) << c.side;
        EXPECT_NEAR (InfoPanelAccess::bodyEditor (panel).getFont().getHeight(), c.fontHeight, 1.0e-4f) << c.side;
    }

    // Before the first layout the editor has no height: the smallest font.
    InfoPanel unlaid;
    unlaid.setHelpText ("parHelp");
    EXPECT_FLOAT_EQ (InfoPanelAccess::panelFont (unlaid).getHeight(), 8.0f);

    InfoPanel tiny;
    // At 50 pixels the box collapses to zero width and the editor to zero height.
    tiny.setBounds (0, 0, 50, 50);
    EXPECT_EQ (InfoPanelAccess::boxArea (tiny).getWidth(), 0.0f);
    EXPECT_EQ (InfoPanelAccess::bodyEditor (tiny).getHeight(), 0);
}

TEST (InfoPanel, PaintsTheBoxTitleAndPictureOnlyForOnsetDials)
{
    InfoPanel panel;
    panel.setBounds (0, 0, 712, 712);

    // setHelpText never shows the panel, so visibility is set after each text. The snapshot is
    // clipped to the panel at scale 1, so pixel coordinates match the 712 layout.
    auto snapshotFor = [&panel] (const char* name)
    {
        panel.setHelpText (name);
        panel.setVisible (true);
        return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    };

    // Both names are dials with the hint and differ in their picture flag. Sampling below the
    // editor keeps their different texts out of the comparison.
    const auto withPicture = snapshotFor ("parZ4SustainGain");
    const auto withoutPicture = snapshotFor ("parZ4Pan");

    // Below the text editor and inside the picture's rectangle.
    const juce::Rectangle<int> pictureOnly (250, 590, 370, 40);
    // The editor ends at 128 + 456 = 584, so rows 590 to 630 lie below it and inside the picture's
    // rows 440 to 632. Requiring more than 30000 over these 14800 pixels means an average
    // difference above 2 per pixel.
    EXPECT_GT (difference (withPicture, withoutPicture, pictureOnly), 30000);

    // Without the picture that strip is the box's fill.
    const auto fill = withoutPicture.getPixelAt (400, 610);
    // Each channel may be off by up to 3.
    EXPECT_NEAR (fill.getRed(), 0x30, 3);
    EXPECT_NEAR (fill.getGreen(), 0x35, 3);
    EXPECT_NEAR (fill.getBlue(), 0x30, 3);

    // The title is yellow, at (80, 80).
    int yellow = 0;

    // The scan covers the title's 200-pixel width and its top 40 rows. A pixel counts as yellow
    // when red and green exceed 200 and blue is below 80.
    for (int y = 80; y < 120; ++y)
        for (int x = 80; x < 280; ++x)
        {
            const auto p = withoutPicture.getPixelAt (x, y);
            if (p.getRed() > 200 && p.getGreen() > 200 && p.getBlue() < 80)
                ++yellow;
        }

    EXPECT_GT (yellow, 50);

    // The white outline at the box's left edge; outside the box nothing is drawn.
    EXPECT_GT (withoutPicture.getPixelAt (64, 300).getBrightness(), 0.8f);
    // x 30 lies left of the box edge at 64, so its alpha must stay zero.
    EXPECT_EQ (withoutPicture.getPixelAt (30, 300).getAlpha(), 0);
}
