/*
 * Turns the processor's zone corner parameters into working records in panel fractions and back,
 * paints them through the painter, and edits them with the mouse. Each paint rebuilds the records
 * with readZones, and each mouse handler first calls ensureZoneRecords. A press picks a corner
 * handle, an inner area or empty space and sets the shared dragMode and dragAnchor. Each drag
 * moves edges of the selected record and writes it back with writeZone. A release removes a zone
 * that has become too thin, and a negative dragAnchor.x means no drag is under way.
 */
#include "ZonePanel.h"
#include "TessarineAudioProcessor.h"

#include <cmath>

namespace
{
    // The display square's design width in pixels, and a handle's design side.
    constexpr float designWidth = 712.0f;
    constexpr float designHandleSide = 16.0f;

    // Zone corners live in 0..1; NaN counts as 0.
    float clampUnit (float v) noexcept
    {
        if (! (v >= 0.0f))
            return 0.0f;

        return juce::jmin (v, 1.0f);
    }
}

ZonePanel::ZonePanel (TessarineAudioProcessor& p)
    : processor (p)
{
}

ZonePanel::~ZonePanel()
{
    destroyZoneRecordList();
}

//==============================================================================
float ZonePanel::rawValue (GlobalParameter kind) const noexcept
{
    return processor.getParameterTable().global (kind).raw();
}

float ZonePanel::rawValue (int zoneIndex, ZoneParameter kind) const noexcept
{
    return processor.getParameterTable().zone (zoneIndex, kind).raw();
}

const juce::String& ZonePanel::idOf (int zoneIndex, ZoneParameter kind) const noexcept
{
    return processor.getParameterTable().zone (zoneIndex, kind).id;
}

int ZonePanel::activeZoneCount() const
{
    // The raw zone count is a float parameter; the cast truncates it.
    return (int) rawValue (GlobalParameter::numZones);
}

void ZonePanel::ensureZoneRecords()
{
    // The records come from the last paint; an event before the first paint reads them itself, so
    // it behaves like any later one.
    if (zones.size() < ZoneMap::numZones)
        readZones();
}

juce::Point<float> ZonePanel::getZonePoint (int zoneIndex, ZoneGeometry::Corner corner) const noexcept
{
    return processor.getZonePoint (zoneIndex, corner);
}

void ZonePanel::clearZoneRecords()
{
    // Deletes the records but keeps the array's storage for the next read; destroyZoneRecordList
    // below frees that storage too.
    zones.clearQuick (true);
}

void ZonePanel::destroyZoneRecordList()
{
    zones.clear (true);
}

void ZonePanel::readZones()
{
    clearZoneRecords();

    const int sel = (int) rawValue (GlobalParameter::selectZone);
    const float hs = handleSize.load();
    // Maps parameter space onto the panel, leaving room for the handle margins. With hs = 16/712 ≈
    // 0.0225, k ≈ 1.047, so tlX = 0 and brX = 1 give x = 0 and w = (1 + 2hs) / k ≈ 0.998.
    const float k = 1.0f / (1.0f - 2.0f * hs);

    for (int i = 0; i < ZoneMap::numZones; ++i)
    {
        const float tlX = rawValue (i, ZoneParameter::topLeftX);
        const float tlY = rawValue (i, ZoneParameter::topLeftY);
        const auto br = getZonePoint (i, ZoneGeometry::Corner::bottomRight);

        auto* record = new ZoneRecord();
        // jmin and abs let swapped corners still give a top-left origin and a non-negative size.
        record->x = juce::jmin (tlX, br.x) / k;
        record->y = juce::jmin (tlY, br.y) / k;
        record->w = (std::abs (tlX - br.x) + 2.0f * hs) / k;
        record->h = (std::abs (tlY - br.y) + 2.0f * hs) / k;
        record->selected = (i == sel);
        record->ellipse = rawValue (i, ZoneParameter::ellipse) >= 0.5f;
        zones.add (record);
    }
}

void ZonePanel::writeZone (int index)
{
    // An index with no record, such as one before the first read, writes nothing.
    if (! juce::isPositiveAndBelow (index, zones.size()))
        return;

    const auto& z = *zones.getUnchecked (index);
    const float hs = handleSize.load();
    const float k = 1.0f / (1.0f - 2.0f * hs);

    // A record thinner than its two margins comes back mirrored on the next read: its "br" corner
    // lands before its "tl" corner.
    processor.setParameterValue (idOf (index, ZoneParameter::topLeftX), clampUnit (z.x * k));
    processor.setParameterValue (idOf (index, ZoneParameter::topLeftY), clampUnit (z.y * k));
    // Undoes readZones: w * k - 2hs gives back |tlX - brX|, and adding x * k, the smaller corner,
    // gives back the larger one.
    processor.setParameterValue (idOf (index, ZoneParameter::bottomRightX), clampUnit (z.w * k - 2.0f * hs + z.x * k));
    processor.setParameterValue (idOf (index, ZoneParameter::bottomRightY), clampUnit (z.h * k - 2.0f * hs + z.y * k));
    processor.setParameterValue (idOf (index, ZoneParameter::ellipse), z.ellipse ? 1.0f : 0.0f);
}

void ZonePanel::selectZone (int index)
{
    // Records are marked at once, so the next hit test and paint need not wait for a re-read.
    processor.setParameterValue (processor.getParameterTable().global (GlobalParameter::selectZone).id, (float) index);

    for (int i = 0; i < zones.size(); ++i)
        zones.getUnchecked (i)->selected = (i == index);
}

void ZonePanel::removeZone (int index)
{
    ensureZoneRecords();

    const int n = activeZoneCount();
    const int last = n - 1;

    // This covers indexes outside the active zones, a count of zero (last is then -1) and the last
    // remaining zone.
    if (index < 0 || index > last || n == 1)
        return;

    if (index < last)
    {
        // Shifts records down, including their selected flags. The record at index last keeps its
        // own corners and becomes inactive once the count drops.
        for (int i = index; i < last; ++i)
            *zones.getUnchecked (i) = *zones.getUnchecked (i + 1);

        // The processor moves the later zones' sound settings; the corners come from our records.
        processor.deleteZone (index);
    }

    // The count drops before the selection check below, so activeZoneCount already returns the new
    // count there. For example, with n = 3 and zone 2 selected, removing 2 leaves a count of 2 and
    // selects zone 1.
    processor.setParameterValue (processor.getParameterTable().global (GlobalParameter::numZones).id, (float) last);

    if ((int) rawValue (GlobalParameter::selectZone) >= activeZoneCount())
        selectZone (last - 1);

    // Every record is written back so that the shifted corners reach their parameters.
    for (int i = 0; i < ZoneMap::numZones; ++i)
        writeZone (i);

    repaint();
}

//==============================================================================
void ZonePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A repaint re-reads the zones, so the panel follows changes made elsewhere.
    repaint();
}

void ZonePanel::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    painter.setPanelSize (width, height, (float) width / designWidth);
    // The handle's side as a fraction is the same at every panel size; only the painter's scale
    // follows the width.
    handleSize = designHandleSide / designWidth;
}

void ZonePanel::paint (juce::Graphics& g)
{
    readZones();
    painter.paint (g, zones, activeZoneCount(), rawValue (GlobalParameter::invert) != 0.0f, handleSize.load());
}


//==============================================================================
void ZonePanel::mouseDown (const juce::MouseEvent& e)
{
    ensureZoneRecords();

    const float c = (float) juce::roundToInt (e.position.x) / (float) getWidth();
    const float v = (float) juce::roundToInt (e.position.y) / (float) getHeight();
    const float hs = handleSize.load();

    // Stays negative when the press starts no drag, and mouseDrag then returns early.
    dragAnchor = { -1.0f, -1.0f };

    const int n = activeZoneCount();
    int candidate = -1;
    // Larger than any distance inside the unit square, so the first inner hit always becomes a
    // candidate.
    float best = 8.0f;

    for (int i = 0; i < n && i < zones.size(); ++i)
    {
        const auto& z = *zones.getUnchecked (i);

        if (! (z.x <= c && c < z.x + z.w && z.y <= v && v < z.y + z.h))
            continue;

        const bool left = c < z.x + hs;
        const bool right = c >= z.x + z.w - hs;
        const bool top = v < z.y + hs;
        const bool bottom = v >= z.y + z.h - hs;

        // A handle ends the search at once, whatever the modifiers: it wins over any inner area.
        int mode = 0;
        juce::Point<float> anchor;

        // A handle's anchor is its own top-left corner. That is why mouseDrag adds hs back for
        // right and bottom edges.
        if (left && top)            { mode = 1; anchor = { z.x, z.y }; }
        else if (right && top)      { mode = 2; anchor = { z.x + z.w - hs, z.y }; }
        else if (bottom && left)    { mode = 3; anchor = { z.x, z.y + z.h - hs }; }
        else if (right && bottom)   { mode = 4; anchor = { z.x + z.w - hs, z.y + z.h - hs }; }

        if (mode != 0)
        {
            dragMode = mode;
            dragAnchor = anchor;
            selectZone (i);
            repaint();
            return;
        }

        const float innerW = juce::jmax (0.0f, z.w - 2.0f * hs);
        const float innerH = juce::jmax (0.0f, z.h - 2.0f * hs);

        if (z.x + hs <= c && c < z.x + hs + innerW && z.y + hs <= v && v < z.y + hs + innerH)
        {
            // Among overlapping zones, the one whose inner centre is nearest wins; strict < keeps
            // the earlier index on a tie.
            const float d = juce::Point<float> (c, v).getDistanceFrom ({ z.x + hs + innerW / 2.0f, z.y + hs + innerH / 2.0f });

            if (d < best)
            {
                candidate = i;
                best = d;
            }
        }
    }

    if (candidate >= 0)
    {
        // JUCE's popup-menu flag is the right button alone outside macOS; Ctrl-click deletes everywhere.
        if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        {
            removeZone (candidate);
            return;
        }

        const auto& z = *zones.getUnchecked (candidate);
        dragMode = 0;
        // A move anchors at the record's centre, and mode 0 in mouseDrag re-centres the record on
        // the dragged point.
        dragAnchor = { z.x + z.w / 2.0f, z.y + z.h / 2.0f };
        selectZone (candidate);
        repaint();
        return;
    }

    // With no room for another zone the press does nothing, and dragAnchor stays negative.
    if (n >= ZoneMap::numZones || n < 0)
        return;

    // A press on no zone draws a new one from here; its writes repaint the panel.
    processor.setParameterValue (processor.getParameterTable().global (GlobalParameter::numZones).id, (float) (n + 1));

    // Reuses the first inactive record. ensureZoneRecords has built all numZones records, and n is
    // below that, so the index exists.
    auto& z = *zones.getUnchecked (n);
    dragMode = 4;
    // The new zone starts at zero size, and mode 4 drags its bottom-right handle. Since setRight
    // gets g + hs, the right edge follows the pointer.
    dragAnchor = { c - hs, v - hs };
    z.x = c - hs;
    z.y = v - hs;
    z.w = 0.0f;
    z.h = 0.0f;

    selectZone (n);

    // Clamps the new zone into the unit square without letting its size go negative. For example,
    // a press at c = 0.01 gives z.x ≈ -0.0125, which becomes left = 0 and w = 0.
    const float left = clampUnit (z.x);
    const float top = clampUnit (z.y);
    const float right = juce::jmin (juce::jmax (z.x + z.w, left), 1.0f);
    const float bottom = juce::jmin (juce::jmax (z.y + z.h, top), 1.0f);
    z.x = left;
    z.y = top;
    z.w = right - left;
    z.h = bottom - top;

    writeZone (n);
}

void ZonePanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! (dragAnchor.x >= 0.0f))
        return;

    ensureZoneRecords();

    // The anchor shifted by the drag distance in panel fractions, then clamped to 0..1.
    const float g = clampUnit (dragAnchor.x + (float) e.getDistanceFromDragStartX() / (float) getWidth());
    const float f = clampUnit (dragAnchor.y + (float) e.getDistanceFromDragStartY() / (float) getHeight());
    const float hs = handleSize.load();

    const int sel = (int) rawValue (GlobalParameter::selectZone);

    // The selected zone comes from the parameter, and an index with no record is ignored.
    if (! juce::isPositiveAndBelow (sel, zones.size()))
        return;

    auto& z = *zones.getUnchecked (sel);

    // Edges not named stay put; an edge dragged past the opposite one gives a negative size.
    const auto setLeft   = [&z] (float edge) { z.w = z.x + z.w - edge; z.x = edge; };
    const auto setTop    = [&z] (float edge) { z.h = z.y + z.h - edge; z.y = edge; };
    const auto setRight  = [&z] (float edge) { z.w = edge - z.x; };
    const auto setBottom = [&z] (float edge) { z.h = edge - z.y; };

    switch (dragMode)
    {
        // A move keeps the size and centres the record on (g, f).
        case 0:  z.x = g - z.w / 2.0f; z.y = f - z.h / 2.0f; break;
        case 1:  setLeft (g);       setTop (f);         break;
        case 2:  setRight (g + hs); setTop (f);         break;
        case 3:  setLeft (g);       setBottom (f + hs); break;
        case 4:  setRight (g + hs); setBottom (f + hs); break;
        default: break;
    }

    writeZone (sel);
    repaint();
}

void ZonePanel::mouseUp (const juce::MouseEvent&)
{
    const int n = activeZoneCount();

    if (n < 1)
        return;

    ensureZoneRecords();

    // Slightly more than the two margins, so any zone whose inner area is empty or nearly empty
    // counts as thin.
    const float minimum = 2.01f * handleSize.load();

    // One thin zone per release, whatever the press did: a zone made thin by automation goes too.
    for (int i = 0; i < n && i < zones.size(); ++i)
    {
        const auto& z = *zones.getUnchecked (i);

        // The negated comparisons also treat a NaN size as thin.
        if (! (z.w > minimum) || ! (z.h > minimum))
        {
            // removeZone refuses the only zone, so the search stops after one attempt. For
            // example, a plain click on empty space adds a zero-size zone and the release removes
            // it again.
            removeZone (i);
            return;
        }
    }
}
