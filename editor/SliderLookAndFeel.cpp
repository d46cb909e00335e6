/*
 * Draws linear sliders from a geometry worked out without a graphics context. The layers are a
 * rounded track line through the middle of the bounds, two black rounded shadows widened along the
 * track, and the puck image stretched into a box centred on the slider position. Puck size and
 * thumb radius scale with lookAndFeelScale, and the horizontal and vertical styles differ only in
 * which axis they use.
 */
#include "SliderLookAndFeel.h"

SliderLookAndFeel::SliderLookAndFeel (const void* puckPngData, int puckPngSize)
    : puckImage (juce::ImageCache::getFromMemory (puckPngData, puckPngSize))
{
}

SliderLookAndFeel::~SliderLookAndFeel()
{
    puckImage = {};
}

bool SliderLookAndFeel::isHorizontalStyle (juce::Slider::SliderStyle style) noexcept
{
    return style == juce::Slider::LinearHorizontal
        || style == juce::Slider::LinearBar
        || style == juce::Slider::TwoValueHorizontal
        || style == juce::Slider::ThreeValueHorizontal;
}

int SliderLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // The slider insets its track by this at both ends, so the puck's centre never leaves the track.
    const auto side = isHorizontalStyle (slider.getSliderStyle()) ? puckImage.getWidth() : puckImage.getHeight();
    // For a horizontal slider with a 40 px wide puck at scale 1.5, this gives (int) (40 * 1.5 *
    // 0.8) = 48.
    return (int) ((float) side * lookAndFeelScale * 0.8f);
}

SliderLookAndFeel::Geometry SliderLookAndFeel::getGeometry (int x, int y, int width, int height,
                                                            float sliderPos, bool horizontal) const
{
    Geometry geometry;

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    // Thickness is the side across the track, height when horizontal and width when vertical; the
    // track is 7% of it but never thinner than 2 px.
    const auto thickness = horizontal ? fh : fw;
    geometry.trackWidth = juce::jmax (2.0f, 0.07f * thickness);

    // A vertical track runs from the bottom edge up to the top, along the middle of the bounds.
    if (horizontal)
        geometry.track = { fx, fy + fh * 0.5f, fx + fw, fy + fh * 0.5f };
    else
        geometry.track = { fx + fw * 0.5f, fy + fh, fx + fw * 0.5f, fy };

    const auto pw = (float) puckImage.getWidth() * lookAndFeelScale;
    const auto ph = (float) puckImage.getHeight() * lookAndFeelScale;
    // sliderPos is already a pixel coordinate along the track, and the other coordinate is the
    // middle of the bounds.
    const auto centre = horizontal ? juce::Point<float> (sliderPos, fy + fh * 0.5f)
                                   : juce::Point<float> (fx + fw * 0.5f, sliderPos);

    geometry.puck = { centre.x - pw * 0.5f, centre.y - ph * 0.5f, pw, ph };

    // Each shadow reaches 0.12 of the puck's size further along the track on both sides.
    auto widenAlongTrack = [&] (juce::Rectangle<float> r)
    {
        if (horizontal)
            return juce::Rectangle<float> (r.getX() - 0.12f * pw, r.getY(), juce::jmax (0.0f, r.getWidth() + 0.24f * pw), r.getHeight());

        return juce::Rectangle<float> (r.getX(), r.getY() - 0.12f * ph, r.getWidth(), juce::jmax (0.0f, r.getHeight() + 0.24f * ph));
    };

    geometry.innerShadow = widenAlongTrack (geometry.puck);
    // The outer shadow is widened from the inner one, so it reaches 0.24 of the puck beyond each
    // side: for a 40 px puck that is 9.6 px per side.
    geometry.outerShadow = widenAlongTrack (geometry.innerShadow);

    return geometry;
}

void SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float, float,
                                          juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto geometry = getGeometry (x, y, width, height, sliderPos, isHorizontalStyle (slider.getSliderStyle()));

    juce::Path track;
    track.startNewSubPath (geometry.track.getStart());
    track.lineTo (geometry.track.getEnd());

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (track, juce::PathStrokeType (geometry.trackWidth, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));

    // Two overlapping fills at the same opacity: the shadow is darker close to the puck.
    g.setColour (juce::Colours::black);
    g.setOpacity (shadowOpacity);
    g.fillRoundedRectangle (geometry.innerShadow, shadowCornerSize);
    g.fillRoundedRectangle (geometry.outerShadow, shadowCornerSize);

    // Restored so that the puck image draws fully opaque.
    g.setOpacity (1.0f);

    // Image data that failed to load leaves no puck, but the track and shadows still draw.
    if (puckImage.isValid())
        g.drawImage (puckImage, geometry.puck, juce::RectanglePlacement::stretchToFit);
}
