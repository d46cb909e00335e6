#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ParameterTable.h"
#include "ZoneGeometry.h"
#include "ZonePainter.h"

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

// The transparent overlay of the display square: shows the zones (its painter draws them) and edits
// them with the mouse. It owns no zone state: the zones are the processor's parameters, read into
// `zones` on every paint and written back after every edit.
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

    // The raw values of one corner of zone index zoneIndex (0..7).
    juce::Point<float> getZonePoint (int zoneIndex, ZoneGeometry::Corner corner) const noexcept;

    void clearZoneRecords();
    void destroyZoneRecordList();

    void selectZone (int index);

    // Removes an active zone; the only remaining zone is never removed.
    void removeZone (int index);

    int getNumZoneRecords() const noexcept                  { return zones.size(); }
    ZoneRecord& getZoneRecord (int index) noexcept          { return *zones.getUnchecked (index); }

    float rawValue (GlobalParameter kind) const noexcept;
    float rawValue (int zoneIndex, ZoneParameter kind) const noexcept;
    const juce::String& idOf (int zoneIndex, ZoneParameter kind) const noexcept;
    int activeZoneCount() const;
    void ensureZoneRecords();


    ZonePainter painter;
    TessarineAudioProcessor& processor;
    juce::OwnedArray<ZoneRecord> zones;
    juce::Point<float> dragAnchor;
    int dragMode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZonePanel)
};
