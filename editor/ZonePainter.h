#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct ZoneRecord;

// Draws the zone overlay from its records: a shaded mask over the active zones' areas (or around them
// when the zones are inverted), four corner handles per zone, its outline (a rectangle, or the ellipse
// inscribed in it) and the pitch labels of its upper and lower edges.
class ZonePainter
{
public:
    ZonePainter();
    ~ZonePainter();

    // The panel's size in pixels, and its width / 712, which sizes the labels.
    void setPanelSize (int width, int height, float panelScale);

    // Paints the first `activeZones` records; handleSize is the handles' side as a panel fraction.
    void paint (juce::Graphics& g, const juce::OwnedArray<ZoneRecord>& zones, int activeZones,
                bool inverted, float handleSize);

    struct TestAccess;

private:
    friend struct TestAccess;

    // Redraws the zone mask into maskImage; `mg` must be a context opened on maskImage.
    void drawZoneMask (juce::Graphics& mg, const juce::OwnedArray<ZoneRecord>& zones, int activeZones,
                       bool inverted, float handleSize);

    // Pitch of the upper and lower edge of a record as a note value (0 = bottom of the display,
    // 136 = top, 69 = 440 Hz), and the label text for a note value, e.g. "14243Hz, A9".
    static float upperNoteValue (const ZoneRecord&, float handleSize) noexcept;
    static float lowerNoteValue (const ZoneRecord&, float handleSize) noexcept;
    juce::String labelText (float noteValue) const;

    // The pitch labels' font: the plug-in's own typeface at 15 design pixels of the display, and never
    // below 12 pixels; labelScale is the factor that sizes the labels and their boxes.
    juce::Font getLabelFont() const;
    float labelScale() const noexcept;

    // Width of the dark stroke around the labels' glyphs, in pixels.
    float labelOutlineThickness() const noexcept;

    void drawPitchLabel (juce::Graphics&, const juce::String& text, juce::Rectangle<float> box,
                         juce::Justification) const;

    float panelScale = 1.0f;
    float panelWidth = 712.0f;
    juce::Rectangle<int> panelArea;
    juce::Colour unselectedColour { 0xfff5deb3 };
    juce::Colour selectedColour { 0xffffffff };
    juce::Image maskImage;
    juce::String noteNames[12];
    juce::Font labelFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZonePainter)
};
