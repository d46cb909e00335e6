#include "RotaryTick.h"

juce::AffineTransform RotaryTick::Geometry::barTransform (juce::Point<float> translation) const
{
    return juce::AffineTransform::rotation (angle).translated (translation.x, translation.y);
}

RotaryTick::Geometry RotaryTick::getGeometry (int x, int y, int width, int height,
                                              float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle)
{
    Geometry geometry;

    const auto m = (float) juce::jmin (width, height);
    geometry.size = m;
    geometry.centre = { (float) (x + width) * 0.5f, (float) (y + height) * 0.5f };
    geometry.angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // Passed with a negative height on purpose: the rounded-rectangle path limits the corner to half of
    // each side as given, which turns the shadows' ends into long soft curves.
    geometry.shadowBar  = { 0.125f * m * -0.5f,  -0.15f * m, 0.125f * m, -0.25f * m };
    geometry.pointerBar = { 0.06f * m * -0.5f,   -0.15f * m, 0.06f * m,  -0.25f * m };
    geometry.centreLine = { 0.025f * m * -0.5f,  -0.15f * m, 0.025f * m, -0.25f * m };

    geometry.shadows = {{ { { 0.03f * m, 0.03f * m }, 0.2f,  3.0f },
                          { { 0.06f * m, 0.06f * m }, 0.16f, 2.0f },
                          { { 0.09f * m, 0.09f * m }, 0.12f, 3.0f } }};

    return geometry;
}

namespace
{
    // The software renderer drops a plain rectangle with a negative height when the transform is a pure
    // translation (a dial resting exactly at angle 0), so plain fills get the same area the right way up.
    juce::Rectangle<float> upright (juce::Rectangle<float> r)
    {
        if (r.getHeight() < 0.0f)
            return { r.getX(), r.getY() + r.getHeight(), r.getWidth(), -r.getHeight() };

        return r;
    }
}

void RotaryTick::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                   float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                   juce::Slider&)
{
    const auto geometry = getGeometry (x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle);

    g.setColour (juce::Colours::black);

    for (const auto& shadow : geometry.shadows)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (geometry.barTransform (geometry.centre + shadow.offset));
        g.setOpacity (shadow.opacity);
        g.fillRoundedRectangle (geometry.shadowBar, shadow.cornerSize);
    }

    // Only the look-and-feel's own colour counts: a colour set on the dial component is ignored.
    g.setColour (findColour (juce::Slider::thumbColourId));
    g.setOpacity (1.0f);
    g.addTransform (geometry.barTransform (geometry.centre));
    g.fillRect (upright (geometry.pointerBar));

    g.setColour (juce::Colours::white);
    g.fillRect (upright (geometry.centreLine));
}
