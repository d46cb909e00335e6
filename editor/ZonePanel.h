#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class TessarineAudioProcessor;

// Working copy of one zone in panel fractions (0..1 of the panel's width on both axes).
// (x, y, w, h) is the handle rectangle: the outer corners of the four corner handles.
// The inner area, which the mask fills and the outline surrounds, lies one handle size inside it.
struct ZoneRecord
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool selected = false;
    bool ellipse = false;
};

// The transparent overlay of the display square: paints the zones (mask, handles, outlines, pitch
// labels) and edits them with the mouse. It owns no zone state: the zones are the processor's
// parameters, read into `zones` on every paint and written back after every edit.
class ZonePanel  : public juce::Component,
                   public juce::ChangeListener
{
public:
    explicit ZonePanel (TessarineAudioProcessor&);
    ~ZonePanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Side of a corner handle and width of the margin around the inner area, as a fraction of the
    // panel. The display's render thread reads it every frame, hence atomic.
    std::atomic<float> handleSize { 1.0f };

    struct TestAccess;

private:
    friend struct TestAccess;

    // Rebuilds all eight records from the zone parameters (inactive zones too).
    void readZones();

    // Writes record `index` (0..7) to the corner and "Ellipse" parameters of zone number index + 1.
    void writeZone (int index);

    // The raw values of the parameters prefix + "X" and prefix + "Y".
    juce::Point<float> getZonePoint (const juce::String& prefix) const;

    // Redraws the zone mask into maskImage; `mg` must be a context opened on maskImage.
    void drawZoneMask (juce::Graphics& mg);

    void clearZoneRecords();
    void destroyZoneRecordList();

    void selectZone (int index);

    // Removes an active zone; the only remaining zone is never removed.
    void removeZone (int index);

    int getNumZoneRecords() const noexcept                  { return zones.size(); }
    ZoneRecord& getZoneRecord (int index) noexcept          { return *zones.getUnchecked (index); }

    // Pitch of the upper and lower edge of a record as a note value (0 = bottom of the display,
    // 136 = top, 69 = 440 Hz), and the label text for a note value, e.g. "14243Hz, A9".
    float upperNoteValue (const ZoneRecord&) const noexcept;
    float lowerNoteValue (const ZoneRecord&) const noexcept;
    juce::String labelText (float noteValue) const;

    // The pitch labels' font: the plug-in's own typeface at 15 design pixels of the display, and never
    // below 12 pixels; labelScale is the factor that sizes the labels and their boxes.
    juce::Font getLabelFont() const;
    float labelScale() const noexcept;

    // Width of the dark stroke around the labels' glyphs, in pixels.
    float labelOutlineThickness() const noexcept;

    float rawValue (const juce::String& parameterID) const;
    int activeZoneCount() const;
    void ensureZoneRecords();
    void drawPitchLabel (juce::Graphics&, const juce::String& text, juce::Rectangle<float> box,
                         juce::Justification) const;

    float panelScale = 1.0f;
    float panelWidth = 712.0f;
    juce::Colour unselectedColour { 0xfff5deb3 };
    juce::Colour selectedColour { 0xffffffff };
    juce::Image maskImage;
    TessarineAudioProcessor& processor;
    juce::OwnedArray<ZoneRecord> zones;
    juce::Point<float> dragAnchor;
    int dragMode = 0;
    juce::String noteNames[12];
    juce::Font labelFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZonePanel)
};
