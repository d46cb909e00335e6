/*
 * Shows the help box for a named control. setHelpText finds the name's text in two fixed tables,
 * splits it at its first colon into a yellow title and a read-only body, and may mark the onset
 * picture for display. The box, its icon, the picture and the title are painted at positions
 * multiplied by infoScale, which the owner sets; resized lays out the body editor with the same
 * scale. The overridden setVisible keeps the panel hidden while the body holds no text.
 */
#include "InfoPanel.h"
#include "ParameterIds.h"

#include <BinaryData.h>

namespace
{
    // One help text: the key it is found by, the text whose part up to the first colon becomes the
    // title, whether the dial hint is appended, and whether the onset picture is shown with it.
    struct HelpEntry
    {
        const char* key;
        const char* text;
        bool withDialHint;
        bool withPicture;
    };

    // Zone controls are named "parZ" + zone digit + key; the texts are the same for every zone.
    const HelpEntry zoneHelpEntries[] =
    {
        { "OnsetGain",
          "Onset gain: An onset is when a new burst of energy is detected in the frequency domain.The start "
          "any sound frequency from silence will be seen as an onset. The gain of the initial onset can be be "
          "altered allowed the user to reduce or exaggerate the initial hit of a sound.",
          true, true },
        { "SustainGain",
          "Sustain gain: When an onset carries forward it turns into a sustain, and the sustain volume can be "
          "adjusted here. \n"
          " Note, when both onset and sustain values are at equal top, the volume is not altered from original "
          "audio.",
          true, true },
        { "OnsetLength",
          "Onset length: Onset length is the amount of time the onset turns into the sustain. It is adjusted "
          "in milliseconds and acts as a cross - fade time from onset to sustain.It can be very useful to "
          "remove obtrusive percussion or initial instrument hits from a vocal for example. The onset length "
          "of a sound is represented on the main panel as bright to dark colours, starting at white and going "
          "through to blue.",
          true, true },
        { "Pan",
          "Pan: Pan has a dial that allows 180 degree movement of stereo positioning. For example, if a sound "
          "is on the far right of the stereo mix, then a 180 degree shift will put it on the far left, and "
          "vice - versa. The dial can spin all the way around to give the effect of left and right channels "
          "rotating around the listener, although the sound is always just in stereo space.",
          true, false },
        { "Lock",
          "Lock button: This simply joins the two dials together for conveniently adjusting onset and sustain "
          "in equal amounts.",
          false, false },
        { "Ellipse",
          "Ellipse: This button toggles between a square or elliptical shape for the current zone.",
          false, false },
    };

    // Global controls, looked up by their whole component name.
    const HelpEntry globalHelpEntries[] =
    {
        { "parAveraging",
          "Frame averaging: This global parameter sets the amount of averaging the onset transient detectors "
          "receive. This controls what percentage is fed back into the next frame. It often has a surprising "
          "effect on audio detection, like isolating some reverb, and is always best to experiment with.",
          true, false },
        { "parPointSize",
          "Point size: The spectrum point is rendered with about 4000 points, the size of which can be "
          "adjusted with this slider control.",
          true, false },
        { "parIntensity",
          "Spectrum Brightness: This slider sets the over intensity of the spectrum plot. It can be useful to "
          "hide overly bright areas to find the frequency you're looking for. This value multiplies volume of "
          "the music received only visually NOT audibly.",
          true, false },
        { "parHelp",
          "Information switch: This switch controls this information text.\n"
          "Hover over any control for information.",
          false, false },
        { "parBypass",
          "Bypass: This passes the audio straight through the plug-in, but keeps the plug-ins time latency. "
          "This is for comparing your results from the original audio. ",
          false, false },
        { "parInvert",
          "Invert: This inverts the masking, so it toggles between everything inside and outside zone masking. "
          "The very pale grey areas show where the sound is removed.*Note - it's impossible to define a single "
          "'outside' area, so the pan settings are ignored when this is enabled.",
          false, false },
        { "parSolo",
          "Solo: This enable to see the influence of a single zone. When enabled, just select a zone by either "
          "clicking it or using the zone selector at the top.",
          false, false },
        { "parSelectZone",
          "Zone selection: Select a zone to edit. When a zone is clicked on, or it is chosen on this drop down "
          "zone selecting, it is high-lighted and all it's controls are displayed below.",
          false, false },
        { "zonePanel",
          "Zone panel: This is the main stereo frequency display. The vertical axis is the frequency detection "
          "and the horizontal represents the stereo position of a sound.The brightness reflects the gain of "
          "the frequency detected. And the colour shows how long the frequency has been active at that point, "
          "i.e. The transient length.\n"
          "To draw a zone left click and drag to the bottom right. To MOVE a zone, click its centre and drag "
          "it about. To move a corner also click and drag it.\n"
          "To DELETE a zone right-click or CTRL-click it - You can't delete it if there is only one zone "
          "active.\n"
          "If a newly create zone has a zero area then it is considered redundant and removed from the list "
          "automatically.",
          false, false },
    };

    // A linear search of a fixed table. The first entry whose key equals the string wins, and null
    // means the key is not in that table.
    template <size_t N>
    const HelpEntry* findEntry (const HelpEntry (&entries)[N], const juce::String& key)
    {
        for (auto& entry : entries)
            if (key == entry.key)
                return &entry;

        return nullptr;
    }

    // The box colour is dark and nearly opaque (alpha 0xf0 of 0xff); the title colour is pure
    // yellow.
    const juce::Colour boxColour { 0xf0303530 };
    const juce::Colour titleColour { 0xffffff00 };
}

// Appended to the texts of entries flagged withDialHint. Its leading newline starts it on a line
// of its own.
const char* const InfoPanel::dialHint = "\nControl Drag for fine movements.\nAlt Click to snap to default position.";

InfoPanel::InfoPanel()
    : panelFont (juce::Typeface::createSystemTypefaceFor (BinaryData::ManropeMedium_ttf,
                                                          (size_t) BinaryData::ManropeMedium_ttfSize)),
      panelIcon (juce::ImageCache::getFromMemory (BinaryData::Help_PanelIcon_png, BinaryData::Help_PanelIcon_pngSize)),
      onsetPicture (juce::ImageCache::getFromMemory (BinaryData::Help_Onset_png, BinaryData::Help_Onset_pngSize))
{
    addAndMakeVisible (bodyEditor);

    // The editor wraps its text, is read-only and is transparent around the text, so only the
    // words show over the painted box.
    bodyEditor.setMultiLine (true, true);
    bodyEditor.setReadOnly (true);
    bodyEditor.setFont (juce::Font (48.0f));

    bodyEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    bodyEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffffff00));
    bodyEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x00000000));
    bodyEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));

    setVisible (false);
}

InfoPanel::~InfoPanel() = default;

void InfoPanel::setVisible (bool shouldBeVisible)
{
    // Any request to show is refused while the body is empty, so callers can ask for visibility
    // without checking for text first.
    juce::Component::setVisible (shouldBeVisible && bodyEditor.getText().isNotEmpty());
}

void InfoPanel::updateFontHeight()
{
    // The font height follows the body editor. A 456-pixel editor gives 0.065 x 456 = 29.64, and a
    // very small editor still gets 8.
    panelFont.setHeight (juce::jmax (8.0f, 0.065f * (float) bodyEditor.getHeight()));
}

void InfoPanel::setHelpText (const juce::String& name)
{
    updateFontHeight();
    // Passing true also makes this the editor's current font, so the text set below is drawn at
    // this height.
    bodyEditor.applyFontToAllText (panelFont, true);

    // The picture flag is cleared on every call and set again only by an entry that asks for it.
    showPicture = false;
    juce::String text;

    // Only a non-empty suffix is looked up in the zone table. The whole name is then looked up
    // among the global entries.
    const auto zoneSuffix = ParameterIds::zoneSuffixOf (name);

    if (zoneSuffix.isNotEmpty())
    {
        if (auto* entry = findEntry (zoneHelpEntries, zoneSuffix))
        {
            text = entry->text;

            if (entry->withDialHint)
                text += dialHint;

            if (entry->withPicture)
            {
                picture = onsetPicture;
                showPicture = true;
            }
        }
    }

    // This lookup runs whatever the zone lookup found. A match here replaces the text, but not a
    // picture flag set above.
    if (auto* entry = findEntry (globalHelpEntries, name))
    {
        text = entry->text;

        if (entry->withDialHint)
            text += dialHint;
    }

    // An unknown name leaves the editor and the title as they were and just hides the panel.
    if (text.isEmpty())
    {
        setVisible (false);
        return;
    }

    // The title runs up to and including the first colon, and the body is the rest. For example,
    // "Pan: Pan has..." gives colon 3, title "Pan:" and a body starting " Pan has". Without a
    // colon, indexOfChar gives -1, so the title is empty and the body is the whole text.
    const int colon = text.indexOfChar (':');
    helpTitle = text.substring (0, colon + 1);
    bodyEditor.setText (text.substring (colon + 1), true);
    repaint();
}

juce::Rectangle<float> InfoPanel::getBoxArea() const
{
    const float s = infoScale;
    // A 64-unit margin on every side at scale 1, never negative. A 712-pixel panel at scale 1
    // gives a 584 x 584 box at (64, 64).
    return { 64.0f * s, 64.0f * s,
             juce::jmax (0.0f, (float) getWidth() - 128.0f * s),
             juce::jmax (0.0f, (float) getHeight() - 128.0f * s) };
}

juce::Rectangle<float> InfoPanel::getIconArea() const
{
    const float s = infoScale;
    // A 96 x 44 tab whose bottom edge meets the box's top. At scale 1 it spans y 20 to 64.
    return { 64.0f * s, 64.0f * s - 44.0f * s, 96.0f * s, 44.0f * s };
}

juce::Rectangle<float> InfoPanel::getPictureArea() const
{
    const float s = infoScale;
    const auto box = getBoxArea();
    // The picture, 388 x 192 at scale 1, sits in the box's bottom-right corner, inset by 16 scaled
    // units truncated to whole pixels.
    const auto inset = (float) (int) (16.0f * s);
    return { box.getRight() - 388.0f * s - inset, box.getBottom() - 192.0f * s - inset, 388.0f * s, 192.0f * s };
}

juce::Rectangle<int> InfoPanel::getTitleArea() const
{
    // The title's area does not scale: only its position does.
    const int offset = (int) (80.0f * infoScale);
    return { offset, offset, 200, 200 };
}

void InfoPanel::paint (juce::Graphics& g)
{
    const auto box = getBoxArea();

    g.setColour (boxColour);
    // The box is filled first, then outlined in white one pixel wide. The icon, the picture and
    // the title are painted over it in that order.
    g.fillRect (box);
    g.setColour (juce::Colours::white);
    g.drawRect (box, 1.0f);

    if (panelIcon.isValid())
        g.drawImage (panelIcon, getIconArea(), juce::RectanglePlacement::stretchToFit);

    if (picture.isValid() && showPicture)
        g.drawImage (picture, getPictureArea(), juce::RectanglePlacement::stretchToFit, false);

    g.setFont (panelFont);
    g.setColour (titleColour);
    // The title uses the panel font at its latest height and is clipped to the fixed 200 x 200
    // area, with an ellipsis if it is too long.
    g.drawText (helpTitle, getTitleArea(), juce::Justification::topLeft, true);
}

void InfoPanel::resized()
{
    // The new height reaches the title at once; the body takes it with the next help text.
    updateFontHeight();

    // At scale 1, a 712-pixel panel places the editor at (80, 128) with size 552 x 456. The width
    // and height cannot go below zero.
    const int sideInset = (int) (80.0f * infoScale);
    const int topInset = (int) (128.0f * infoScale);

    bodyEditor.setBounds (sideInset, topInset,
                          juce::jmax (0, getWidth() - 2 * sideInset),
                          juce::jmax (0, getHeight() - 2 * topInset));
}
