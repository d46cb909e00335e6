#pragma once

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "ZonePanelTestAccess.h"

#include <cmath>

// A zone overlay of the display's design size on a processor of its own, with the mouse gestures the
// framework would send it and a way to see what it paints.
struct ZonePanelFixture  : public ::testing::Test
{
    static constexpr int panelSide = 712;

    static juce::String zoneId (int number, const juce::String& suffix)  { return ParameterIds::zone (number, suffix); }

    TessarineAudioProcessor p;
    ZonePanel panel { p };
    juce::Point<float> pressPosition;

    ZonePanelFixture()                  { panel.setSize (panelSide, panelSide); }

    float hs() const                    { return panel.handleSize.load(); }
    float k() const                     { return 1.0f / (1.0f - 2.0f * hs()); }
    float param (const juce::String& id) const   { return p.getParameterValue (id); }
    void set (const juce::String& id, float value) { p.setParameterValue (id, value); }

    void setZone (int number, float tlX, float tlY, float brX, float brY, bool ellipse = false)
    {
        TestHelpers::setZone (p, number, tlX, tlY, brX, brY, ellipse);
    }

    struct Corners { float tlX, tlY, brX, brY; };

    Corners corners (int number) const
    {
        return { param (zoneId (number, ParameterIds::topLeftX)), param (zoneId (number, ParameterIds::topLeftY)),
                 param (zoneId (number, ParameterIds::bottomRightX)), param (zoneId (number, ParameterIds::bottomRightY)) };
    }

    int numZones() const                { return (int) param (ParameterIds::numZones); }
    int selectedZone() const            { return (int) param (ParameterIds::selectZone); }

    // Pixel positions on a zone as the parameters place it, worked out by a panel of our own so
    // that the panel under test sees no read before its first event.
    juce::Point<float> innerCentre (int index)
    {
        ZonePanel probe (p);
        probe.setSize (panelSide, panelSide);
        ZonePanelAccess::readZones (probe);
        const auto& z = ZonePanelAccess::zoneRecord (probe, index);
        return { std::round ((z.x + z.w / 2.0f) * panelSide), std::round ((z.y + z.h / 2.0f) * panelSide) };
    }

    // Middle of one of a zone's handles: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    juce::Point<float> handleCentre (int index, int corner)
    {
        ZonePanel probe (p);
        probe.setSize (panelSide, panelSide);
        ZonePanelAccess::readZones (probe);
        const auto& z = ZonePanelAccess::zoneRecord (probe, index);
        const float h = probe.handleSize.load();
        const float x = (corner % 2 == 0) ? z.x + h / 2.0f : z.x + z.w - h / 2.0f;
        const float y = (corner < 2) ? z.y + h / 2.0f : z.y + z.h - h / 2.0f;
        return { std::round (x * panelSide), std::round (y * panelSide) };
    }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &panel, &panel, now, pressPosition, now, 1, dragged);
    }

    void press (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        pressPosition = position;
        panel.mouseDown (event (position, mods, false));
    }

    void dragBy (float dx, float dy)
    {
        panel.mouseDrag (event (pressPosition + juce::Point<float> (dx, dy), juce::ModifierKeys::leftButtonModifier, true));
    }

    void release()
    {
        panel.mouseUp (event (pressPosition, {}, false));
    }

    void click (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        press (position, mods);
        release();
    }

    // The panel painted over the display's background, optionally at a higher pixel density.
    juce::Image render (float scale = 1.0f, juce::Colour background = juce::Colour (19, 19, 19))
    {
        const int side = juce::roundToInt ((float) panel.getWidth() * scale);
        juce::Image image (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (background);
        panel.paint (g);
        return image;
    }
};
