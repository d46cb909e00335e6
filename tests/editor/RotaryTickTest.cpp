#include "RotaryTickTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr float degrees (float d)   { return d * juce::MathConstants<float>::pi / 180.0f; }

    const juce::Colour pointerColour (0xffc0c040);
    const juce::Colour background (0xff3060a0);

    // Paints one dial at the given proportion into a fresh image filled with the background colour.
    juce::Image paintDial (RotaryTick& look, int width, int height, float proportion, float start, float end)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (background);

        juce::Slider dial;
        look.drawRotarySlider (g, 0, 0, width, height, proportion, start, end, dial);
        return image;
    }

    // The pixel on the pointer's axis at `fraction` of m from the centre.
    juce::Colour alongPointer (const juce::Image& image, const RotaryTickAccess::Geometry& geometry, float fraction)
    {
        const auto p = geometry.centre + juce::Point<float> (std::sin (geometry.angle), -std::cos (geometry.angle))
                                         * (fraction * geometry.size);
        return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
    }

    bool isClose (juce::Colour a, juce::Colour b, int tolerance = 12)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}

TEST (RotaryTick, GeometryOfA100By100Dial)
{
    const auto geometry = RotaryTickAccess::geometry (0, 0, 100, 100, 0.25f, 1.0f, 3.0f);

    EXPECT_EQ (geometry.size, 100.0f);
    EXPECT_EQ (geometry.centre, juce::Point<float> (50.0f, 50.0f));
    EXPECT_FLOAT_EQ (geometry.angle, 1.5f);

    // The bar spans 15 to 40 pixels from the centre, passed with a negative height.
    EXPECT_FLOAT_EQ (geometry.pointerBar.getX(), -3.0f);
    EXPECT_FLOAT_EQ (geometry.pointerBar.getY(), -15.0f);
    EXPECT_FLOAT_EQ (geometry.pointerBar.getWidth(), 6.0f);
    EXPECT_FLOAT_EQ (geometry.pointerBar.getHeight(), -25.0f);

    EXPECT_FLOAT_EQ (geometry.shadowBar.getX(), -6.25f);
    EXPECT_FLOAT_EQ (geometry.shadowBar.getWidth(), 12.5f);
    EXPECT_FLOAT_EQ (geometry.shadowBar.getHeight(), -25.0f);

    EXPECT_FLOAT_EQ (geometry.centreLine.getX(), -1.25f);
    EXPECT_FLOAT_EQ (geometry.centreLine.getWidth(), 2.5f);

    const struct { float offset, opacity, corner; } shadows[] = { { 3.0f, 0.2f, 3.0f }, { 6.0f, 0.16f, 2.0f }, { 9.0f, 0.12f, 3.0f } };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (geometry.shadows[i].offset.x, shadows[i].offset);
        EXPECT_FLOAT_EQ (geometry.shadows[i].offset.y, shadows[i].offset);
        EXPECT_FLOAT_EQ (geometry.shadows[i].opacity, shadows[i].opacity);
        EXPECT_FLOAT_EQ (geometry.shadows[i].cornerSize, shadows[i].corner);
    }
}

TEST (RotaryTick, NonSquareDialUsesTheSmallerSideAndItsOwnCentre)
{
    const auto geometry = RotaryTickAccess::geometry (0, 0, 100, 60, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (geometry.size, 60.0f);
    EXPECT_EQ (geometry.centre, juce::Point<float> (50.0f, 30.0f));

    // The centre is formed from the integer sum, then halved.
    const auto odd = RotaryTickAccess::geometry (3, 4, 10, 11, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (odd.centre, juce::Point<float> (6.5f, 7.5f));
}

TEST (RotaryTick, PointerTurnsClockwiseFromStraightUp)
{
    RotaryTick look;
    look.setColour (juce::Slider::thumbColourId, pointerColour);

    const struct { float proportion; float expectedDx, expectedDy; } cases[] =
    {
        { 0.0f, -1.0f, 1.0f },      // 215 degrees: down and to the left
        { 1.0f, 1.0f, 1.0f },       // 505 degrees: down and to the right
        { 145.0f / 290.0f, 0.0f, -1.0f },  // 360 degrees: straight up
    };

    for (const auto& c : cases)
    {
        // Drawn large, so that the 1/40 m centre line covers whole pixels at any angle.
        const auto image = paintDial (look, 400, 400, c.proportion, degrees (215.0f), degrees (505.0f));
        const auto geometry = RotaryTickAccess::geometry (0, 0, 400, 400, c.proportion, degrees (215.0f), degrees (505.0f));

        // Half way along the bar the pointer shows its colour, with the white line in its middle.
        const auto tip = geometry.centre + juce::Point<float> (std::sin (geometry.angle), -std::cos (geometry.angle)) * 110.0f;
        EXPECT_EQ (tip.x > 201.0f, c.expectedDx > 0.5f) << c.proportion;
        EXPECT_EQ (tip.x < 199.0f, c.expectedDx < -0.5f) << c.proportion;
        EXPECT_EQ (tip.y > 200.0f, c.expectedDy > 0.0f) << c.proportion;

        EXPECT_TRUE (isClose (alongPointer (image, geometry, 0.275f), juce::Colours::white, 40)) << c.proportion;

        const auto side = tip + juce::Point<float> (std::cos (geometry.angle), std::sin (geometry.angle)) * 8.5f;
        EXPECT_TRUE (isClose (image.getPixelAt ((int) std::floor (side.x), (int) std::floor (side.y)), pointerColour, 40))
            << c.proportion;

        // Nothing is drawn on the opposite side of the centre.
        EXPECT_EQ (alongPointer (image, geometry, -0.3f), background) << c.proportion;
    }
}

TEST (RotaryTick, PointerStillDrawsAtExactlyZeroAngle)
{
    // An endless dial at its start rests at angle 0: a pure translation, no rotation at all.
    RotaryTick look;
    look.setColour (juce::Slider::thumbColourId, pointerColour);

    const auto image = paintDial (look, 100, 100, 0.0f, 0.0f, degrees (359.0f));
    EXPECT_EQ (image.getPixelAt (50, 22), juce::Colours::white);    // centre line, 28 px above the centre
    EXPECT_TRUE (isClose (image.getPixelAt (52, 22), pointerColour, 4));
    EXPECT_EQ (image.getPixelAt (50, 5), background);                // beyond the bar's outer end (40 px)
    EXPECT_EQ (image.getPixelAt (50, 46), background);               // inside its inner end (15 px), clear of the shadows
}

TEST (RotaryTick, ShadowsFallDownAndToTheRightAtEveryAngle)
{
    RotaryTick look;
    look.setColour (juce::Slider::thumbColourId, pointerColour);

    // Pointing straight up: the shadows lie beside the bar to the right, never to the left.
    const auto image = paintDial (look, 100, 100, 0.0f, 0.0f, degrees (359.0f));
    EXPECT_LT (image.getPixelAt (60, 30).getBrightness(), background.getBrightness());
    EXPECT_EQ (image.getPixelAt (43, 30), background);
}

TEST (RotaryTick, OnlyTheLookAndFeelsOwnColourCounts)
{
    RotaryTick look;
    look.setColour (juce::Slider::thumbColourId, pointerColour);

    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        juce::Slider dial;
        dial.setColour (juce::Slider::thumbColourId, juce::Colours::red);
        look.drawRotarySlider (g, 0, 0, 100, 100, 0.0f, 0.0f, degrees (359.0f), dial);
    }

    EXPECT_TRUE (isClose (image.getPixelAt (52, 22), pointerColour, 4));
}
