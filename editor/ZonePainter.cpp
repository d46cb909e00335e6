#include "ZonePainter.h"
#include "ZonePanel.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
    // The pitch labels' height in design pixels, and the least height in pixels they shrink to: below
    // it the plug-in's typeface, small for its height, runs the digits together.
    constexpr float labelDesignHeight = 15.0f;
    constexpr float minimumLabelHeight = 12.0f;

    const juce::Colour handleFillColour { 0xff00008b };
    const juce::Colour faintOutlineColour { 0x20ffffff };
    const juce::Colour outlineColour { 0xffffffff };
    const juce::Colour labelColour { 0xffffe4c4 };
    const juce::Colour labelOutlineColour { 0xe0000000 };
    const juce::Colour veilColour { 0x20ffffff };
    const juce::Colour opaqueBlack { 0xff000000 };
}

ZonePainter::ZonePainter()
    : labelFont (juce::Typeface::createSystemTypefaceFor (BinaryData::ManropeMedium_ttf, BinaryData::ManropeMedium_ttfSize))
{
    const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    for (int i = 0; i < 12; ++i)
        noteNames[i] = names[i];
}

ZonePainter::~ZonePainter()
{
    maskImage = {};
}

void ZonePainter::setPanelSize (int width, int height, float newPanelScale)
{
    // Every paint redraws the whole mask, so a new size needs only a new image. JUCE cannot make
    // an image of zero size: a collapsed panel keeps its old one.
    if (width > 0 && height > 0 && maskImage.getBounds() != juce::Rectangle<int> (width, height))
        maskImage = juce::Image (juce::Image::ARGB, width, height, true);

    panelArea = { width, height };
    panelWidth = (float) width;
    panelScale = newPanelScale;
}

//==============================================================================
void ZonePainter::drawZoneMask (juce::Graphics& mg, const juce::OwnedArray<ZoneRecord>& zones, int activeZones,
                                bool inverted, float hs)
{
    const auto background = inverted ? opaqueBlack : veilColour;
    const auto zoneColour = inverted ? veilColour : opaqueBlack;

    maskImage.clear (panelArea, background);

    mg.setColour (zoneColour);

    const float W = panelWidth;

    for (int i = 0; i < activeZones && i < zones.size(); ++i)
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

float ZonePainter::upperNoteValue (const ZoneRecord& z, float hs) noexcept
{
    return (1.0f - z.y / (1.0f - 2.0f * hs)) * 136.0f;
}

float ZonePainter::lowerNoteValue (const ZoneRecord& z, float hs) noexcept
{
    return (1.0f - ((z.y + z.h) / (1.0f - 2.0f * hs) - 2.0f * hs)) * 136.0f;
}

juce::String ZonePainter::labelText (float noteValue) const
{
    const float frequency = 440.0f * std::pow (2.0f, (noteValue - 69.0f) * 0.083333336f);
    const int m = (int) noteValue;

    // Note values below 0 cannot come from clamped corners, but must not index before the names.
    const int noteIndex = ((m % 12) + 12) % 12;

    return juce::String ((int) std::floor (frequency)) + "Hz, " + noteNames[noteIndex] + juce::String (m / 12 - 1);
}

void ZonePainter::paint (juce::Graphics& g, const juce::OwnedArray<ZoneRecord>& zones, int activeZones,
                         bool inverted, float hs)
{
    if (maskImage.isValid())
    {
        juce::Graphics mg (maskImage);
        drawZoneMask (mg, zones, activeZones, inverted, hs);

        g.setOpacity (0.25f);
        g.drawImageAt (maskImage, 0, 0);
    }

    const float W = panelWidth;

    for (int i = 0; i < activeZones && i < zones.size(); ++i)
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
        drawPitchLabel (g, labelText (upperNoteValue (z, hs)),
                        { b.getX() + 8.0f * t, b.getY() - 23.0f * t, 200.0f * t, 32.0f * t },
                        juce::Justification::centredLeft);
        drawPitchLabel (g, labelText (lowerNoteValue (z, hs)),
                        { b.getRight() - 208.0f * t, b.getBottom() - hs * W / 2.0f, 200.0f * t, 32.0f * t },
                        juce::Justification::centredRight);
    }
}

float ZonePainter::labelScale() const noexcept
{
    return juce::jmax (panelScale, minimumLabelHeight / labelDesignHeight);
}

juce::Font ZonePainter::getLabelFont() const
{
    return labelFont.withHeight (labelDesignHeight * labelScale());
}

void ZonePainter::drawPitchLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                                  juce::Justification justification) const
{
    // Laid out as Graphics::drawText lays out a line, ellipsis included, but drawn as an outline: the
    // labels lie over the point cloud, whose brightest points are as light as the labels themselves.
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (getLabelFont(), text, 0.0f, 0.0f, box.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification);

    // A dark rim: the glyphs drawn dark around their own place, then light on top. The glyphs come from
    // the typeface's cache, so this costs far less than stroking their outlines.
    const float r = 0.5f * labelOutlineThickness();
    g.setColour (labelOutlineColour);

    for (int k = 0; k < 8; ++k)
    {
        const float angle = juce::MathConstants<float>::twoPi * (float) k / 8.0f;
        glyphs.draw (g, juce::AffineTransform::translation (r * std::cos (angle), r * std::sin (angle)));
    }

    g.setColour (labelColour);
    glyphs.draw (g);
}

float ZonePainter::labelOutlineThickness() const noexcept
{
    // Half of the stroke lies outside the glyphs; below about a pixel it no longer separates them from a bright point.
    return juce::jmax (2.0f, 3.0f * labelScale());
}
