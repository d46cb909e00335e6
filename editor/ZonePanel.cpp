#include "ZonePanel.h"
#include "TessarineAudioProcessor.h"
#include "ParameterIds.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
    // The display square's design width in pixels, and a handle's design side.
    constexpr float designWidth = 712.0f;
    constexpr float designHandleSide = 16.0f;

    // The pitch labels' height in design pixels, and the least height in pixels they shrink to: below
    // it the plug-in's typeface, small for its height, runs the digits together.
    constexpr float labelDesignHeight = 15.0f;
    constexpr float minimumLabelHeight = 12.0f;

    // Zone corners live in 0..1; NaN counts as 0.
    float clampUnit (float v) noexcept
    {
        if (! (v >= 0.0f))
            return 0.0f;

        return juce::jmin (v, 1.0f);
    }

    const juce::Colour handleFillColour { 0xff00008b };
    const juce::Colour faintOutlineColour { 0x20ffffff };
    const juce::Colour outlineColour { 0xffffffff };
    const juce::Colour labelColour { 0xffffe4c4 };
    const juce::Colour labelOutlineColour { 0xe0000000 };
    const juce::Colour veilColour { 0x20ffffff };
    const juce::Colour opaqueBlack { 0xff000000 };
}

ZonePanel::ZonePanel (TessarineAudioProcessor& p)
    : processor (p),
      labelFont (juce::Typeface::createSystemTypefaceFor (BinaryData::ManropeMedium_ttf, BinaryData::ManropeMedium_ttfSize))
{
    const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    for (int i = 0; i < 12; ++i)
        noteNames[i] = names[i];
}

ZonePanel::~ZonePanel()
{
    destroyZoneRecordList();
    maskImage = {};
}

//==============================================================================
float ZonePanel::rawValue (const juce::String& parameterID) const
{
    if (auto* raw = processor.parameters.getRawParameterValue (parameterID))
        return raw->load();

    return 0.0f;
}

int ZonePanel::activeZoneCount() const
{
    return (int) rawValue (ParameterIds::numZones);
}

void ZonePanel::ensureZoneRecords()
{
    // The records come from the last paint; an event before the first paint reads them itself, so
    // it behaves like any later one.
    if (zones.size() < ParameterIds::numZoneSlots)
        readZones();
}

juce::Point<float> ZonePanel::getZonePoint (const juce::String& prefix) const
{
    return { rawValue (prefix + "X"), rawValue (prefix + "Y") };
}

void ZonePanel::clearZoneRecords()
{
    zones.clearQuick (true);
}

void ZonePanel::destroyZoneRecordList()
{
    zones.clear (true);
}

void ZonePanel::readZones()
{
    clearZoneRecords();

    const int sel = (int) rawValue (ParameterIds::selectZone);
    const float hs = handleSize.load();
    const float k = 1.0f / (1.0f - 2.0f * hs);

    for (int n = 1; n <= ParameterIds::numZoneSlots; ++n)
    {
        const auto prefix = ParameterIds::zonePrefixFor (n);
        const float tlX = rawValue (prefix + ParameterIds::topLeftX);
        const float tlY = rawValue (prefix + ParameterIds::topLeftY);
        const auto br = getZonePoint (prefix + "br");

        auto* record = new ZoneRecord();
        record->x = juce::jmin (tlX, br.x) / k;
        record->y = juce::jmin (tlY, br.y) / k;
        record->w = (std::abs (tlX - br.x) + 2.0f * hs) / k;
        record->h = (std::abs (tlY - br.y) + 2.0f * hs) / k;
        record->selected = (n - 1 == sel);
        record->ellipse = rawValue (prefix + ParameterIds::ellipse) >= 0.5f;
        zones.add (record);
    }
}

void ZonePanel::writeZone (int index)
{
    if (! juce::isPositiveAndBelow (index, zones.size()))
        return;

    const auto& z = *zones.getUnchecked (index);
    const auto prefix = ParameterIds::zonePrefixFor (index + 1);
    const float hs = handleSize.load();
    const float k = 1.0f / (1.0f - 2.0f * hs);

    // A record thinner than its two margins comes back mirrored on the next read: its "br" corner
    // lands before its "tl" corner.
    processor.setParameterValue (prefix + ParameterIds::topLeftX, clampUnit (z.x * k));
    processor.setParameterValue (prefix + ParameterIds::topLeftY, clampUnit (z.y * k));
    processor.setParameterValue (prefix + ParameterIds::bottomRightX, clampUnit (z.w * k - 2.0f * hs + z.x * k));
    processor.setParameterValue (prefix + ParameterIds::bottomRightY, clampUnit (z.h * k - 2.0f * hs + z.y * k));
    processor.setParameterValue (prefix + ParameterIds::ellipse, z.ellipse ? 1.0f : 0.0f);
}

void ZonePanel::selectZone (int index)
{
    processor.setParameterValue (ParameterIds::selectZone, (float) index);

    for (int i = 0; i < zones.size(); ++i)
        zones.getUnchecked (i)->selected = (i == index);
}

void ZonePanel::removeZone (int index)
{
    ensureZoneRecords();

    const int n = activeZoneCount();
    const int last = n - 1;

    if (index < 0 || index > last || n == 1)
        return;

    if (index < last)
    {
        for (int i = index; i < last; ++i)
            *zones.getUnchecked (i) = *zones.getUnchecked (i + 1);

        // The processor moves the later zones' sound settings; the corners come from our records.
        processor.deleteZone (index);
    }

    processor.setParameterValue (ParameterIds::numZones, (float) last);

    if ((int) rawValue (ParameterIds::selectZone) >= activeZoneCount())
        selectZone (last - 1);

    for (int i = 0; i < ParameterIds::numZoneSlots; ++i)
        writeZone (i);

    repaint();
}

//==============================================================================
void ZonePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void ZonePanel::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    // Every paint redraws the mask, so a rescaled image only needs the new size. JUCE cannot make
    // an image of zero size: a collapsed panel keeps its old one.
    if (width > 0 && height > 0)
    {
        if (! maskImage.isValid())
            maskImage = juce::Image (juce::Image::ARGB, width, height, true);
        else
            maskImage = maskImage.rescaled (width, height);
    }

    panelWidth = (float) width;
    panelScale = (float) width / designWidth;
    handleSize = designHandleSide / designWidth;
}

void ZonePanel::drawZoneMask (juce::Graphics& mg)
{
    const bool invert = rawValue (ParameterIds::invert) != 0.0f;
    const auto background = invert ? opaqueBlack : veilColour;
    const auto zoneColour = invert ? veilColour : opaqueBlack;

    maskImage.clear ({ 0, 0, getWidth(), getHeight() }, background);

    mg.setColour (zoneColour);

    const int n = activeZoneCount();
    const float hs = handleSize.load();
    const float W = panelWidth;

    for (int i = 0; i < n && i < zones.size(); ++i)
    {
        const auto& z = *zones.getUnchecked (i);
        const juce::Rectangle<float> inner ((z.x + hs) * W, (z.y + hs) * W,
                                            juce::jmax (0.0f, z.w - 2.0f * hs) * W,
                                            juce::jmax (0.0f, z.h - 2.0f * hs) * W);

        if (z.ellipse)
            mg.fillEllipse (inner);
        else
            mg.fillRect (inner);
    }
}

float ZonePanel::upperNoteValue (const ZoneRecord& z) const noexcept
{
    const float hs = handleSize.load();
    return (1.0f - z.y / (1.0f - 2.0f * hs)) * 136.0f;
}

float ZonePanel::lowerNoteValue (const ZoneRecord& z) const noexcept
{
    const float hs = handleSize.load();
    return (1.0f - ((z.y + z.h) / (1.0f - 2.0f * hs) - 2.0f * hs)) * 136.0f;
}

juce::String ZonePanel::labelText (float noteValue) const
{
    const float frequency = 440.0f * std::pow (2.0f, (noteValue - 69.0f) * 0.083333336f);
    const int m = (int) noteValue;

    // Note values below 0 cannot come from clamped corners, but must not index before the names.
    const int noteIndex = ((m % 12) + 12) % 12;

    return juce::String ((int) std::floor (frequency)) + "Hz, " + noteNames[noteIndex] + juce::String (m / 12 - 1);
}

void ZonePanel::paint (juce::Graphics& g)
{
    readZones();

    if (maskImage.isValid())
    {
        juce::Graphics mg (maskImage);
        drawZoneMask (mg);

        g.setOpacity (0.25f);
        g.drawImageAt (maskImage, 0, 0);
    }

    const int n = activeZoneCount();
    const float W = panelWidth;
    const float hs = handleSize.load();

    for (int i = 0; i < n && i < zones.size(); ++i)
    {
        const auto& z = *zones.getUnchecked (i);

        const juce::Point<float> handleCorners[] = { { z.x, z.y },
                                                     { z.x + z.w - hs, z.y },
                                                     { z.x, z.y + z.h - hs },
                                                     { z.x + z.w - hs, z.y + z.h - hs } };

        for (auto corner : handleCorners)
        {
            const juce::Rectangle<float> handle (corner.x * W, corner.y * W, hs * W, hs * W);

            g.setColour (handleFillColour);
            g.setOpacity (0.3f);
            g.fillRect (handle);

            g.setColour (z.selected ? selectedColour : unselectedColour);
            g.setOpacity (1.0f);
            g.drawRect (handle, 0.5f);
        }

        // The outline surrounds the inner area one pixel outside it.
        const juce::Rectangle<float> outline ((z.x + hs) * W - 1.0f,
                                              (z.y + hs) * W - 1.0f,
                                              juce::jmax (0.0f, juce::jmax (0.0f, z.w - 2.0f * hs) * W + 2.0f),
                                              juce::jmax (0.0f, juce::jmax (0.0f, z.h - 2.0f * hs) * W + 2.0f));
        const float thickness = z.selected ? 2.0f : 0.5f;
        auto labelBounds = outline;

        if (z.ellipse)
        {
            g.setColour (faintOutlineColour);
            g.drawRect (outline, thickness);

            const juce::Rectangle<float> ellipse (outline.getX() + 2.0f,
                                                  outline.getY() + 2.0f,
                                                  juce::jmax (0.0f, outline.getWidth() - 4.0f),
                                                  juce::jmax (0.0f, outline.getHeight() - 4.0f));
            g.setColour (outlineColour);
            g.drawEllipse (ellipse, thickness);
            labelBounds = ellipse;
        }
        else
        {
            g.setColour (outlineColour);
            g.drawRect (outline, thickness);
        }

        // The label boxes grow with the labels' own scale, so a label kept at its least height still
        // clears the edge it names.
        const auto& b = labelBounds;
        const float t = labelScale();
        drawPitchLabel (g, labelText (upperNoteValue (z)),
                        { b.getX() + 8.0f * t, b.getY() - 23.0f * t, 200.0f * t, 32.0f * t },
                        juce::Justification::centredLeft);
        drawPitchLabel (g, labelText (lowerNoteValue (z)),
                        { b.getRight() - 208.0f * t, b.getBottom() - hs * W / 2.0f, 200.0f * t, 32.0f * t },
                        juce::Justification::centredRight);
    }
}

float ZonePanel::labelScale() const noexcept
{
    return juce::jmax (panelScale, minimumLabelHeight / labelDesignHeight);
}

juce::Font ZonePanel::getLabelFont() const
{
    return labelFont.withHeight (labelDesignHeight * labelScale());
}

void ZonePanel::drawPitchLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                                juce::Justification justification) const
{
    // Laid out as Graphics::drawText lays out a line, ellipsis included, but drawn as an outline: the
    // labels lie over the point cloud, whose brightest points are as light as the labels themselves.
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (getLabelFont(), text, 0.0f, 0.0f, box.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification);

    juce::Path outline;
    glyphs.createPath (outline);

    g.setColour (labelOutlineColour);
    g.strokePath (outline, juce::PathStrokeType (labelOutlineThickness(), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    g.setColour (labelColour);
    g.fillPath (outline);
}

float ZonePanel::labelOutlineThickness() const noexcept
{
    // Half of the stroke lies outside the glyphs; below about a pixel it no longer separates them from a bright point.
    return juce::jmax (2.0f, 3.0f * labelScale());
}

//==============================================================================
void ZonePanel::mouseDown (const juce::MouseEvent& e)
{
    ensureZoneRecords();

    const float c = (float) juce::roundToInt (e.position.x) / (float) getWidth();
    const float v = (float) juce::roundToInt (e.position.y) / (float) getHeight();
    const float hs = handleSize.load();

    dragAnchor = { -1.0f, -1.0f };

    const int n = activeZoneCount();
    int candidate = -1;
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
        dragAnchor = { z.x + z.w / 2.0f, z.y + z.h / 2.0f };
        selectZone (candidate);
        repaint();
        return;
    }

    if (n >= ParameterIds::numZoneSlots || n < 0)
        return;

    // A press on no zone draws a new one from here; its writes repaint the panel.
    processor.setParameterValue (ParameterIds::numZones, (float) (n + 1));

    auto& z = *zones.getUnchecked (n);
    dragMode = 4;
    dragAnchor = { c - hs, v - hs };
    z.x = c - hs;
    z.y = v - hs;
    z.w = 0.0f;
    z.h = 0.0f;

    selectZone (n);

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

    const float g = clampUnit (dragAnchor.x + (float) e.getDistanceFromDragStartX() / (float) getWidth());
    const float f = clampUnit (dragAnchor.y + (float) e.getDistanceFromDragStartY() / (float) getHeight());
    const float hs = handleSize.load();

    const int sel = (int) rawValue (ParameterIds::selectZone);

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

    const float minimum = 2.01f * handleSize.load();

    // One thin zone per release, whatever the press did: a zone made thin by automation goes too.
    for (int i = 0; i < n && i < zones.size(); ++i)
    {
        const auto& z = *zones.getUnchecked (i);

        if (! (z.w > minimum) || ! (z.h > minimum))
        {
            removeZone (i);
            return;
        }
    }
}
