/*
 * Tests SliderLookAndFeel, which draws a linear slider as a track line with a PNG puck and two
 * shadow rectangles around it. The puck image is decoded from the bytes given to the constructor.
 * Its size along the track, times 0.8 and lookAndFeelScale, sets the thumb radius. The geometry
 * helper, read through the test access class, places the track, the puck and the shadows from the
 * slider area and the thumb position. An image that cannot be decoded leaves a zero radius and an
 * empty puck.
 */
#include "SliderLookAndFeelTestAccess.h"
#include "GeometryTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using GeometryTestSupport::expectRect;

namespace
{
    std::unique_ptr<SliderLookAndFeel> makePuckLook()
    {
        // Uses the puck image embedded in the build's binary data, which is 20 by 34 pixels.
        return std::make_unique<SliderLookAndFeel> (BinaryData::Slider_Puck_png, BinaryData::Slider_Puck_pngSize);
    }
}

TEST (SliderLookAndFeel, DecodesThePuckAtScaleOne)
{
    auto look = makePuckLook();
    EXPECT_EQ (look->lookAndFeelScale, 1.0f);
    ASSERT_TRUE (SliderLookAndFeelAccess::puckImage (*look).isValid());
    EXPECT_EQ (SliderLookAndFeelAccess::puckImage (*look).getWidth(), 20);
    EXPECT_EQ (SliderLookAndFeelAccess::puckImage (*look).getHeight(), 34);
}

TEST (SliderLookAndFeel, ThumbRadiusFollowsStyleAndScale)
{
    auto look = makePuckLook();

    // Horizontal styles measure the puck's width and vertical ones its height; the product is
    // truncated to an int.
    const struct { juce::Slider::SliderStyle style; float scale; int radius; } cases[] =
    {
        { juce::Slider::LinearHorizontal,     1.0f,  16 },   // 20 x 0.8
        { juce::Slider::LinearBar,            1.0f,  16 },
        { juce::Slider::TwoValueHorizontal,   1.0f,  16 },
        { juce::Slider::ThreeValueHorizontal, 1.0f,  16 },
        { juce::Slider::LinearVertical,       1.0f,  27 },   // 34 x 0.8 = 27.2
        { juce::Slider::LinearBarVertical,    1.0f,  27 },
        { juce::Slider::LinearHorizontal,     0.6f,  9 },    // 9.6 truncated
        { juce::Slider::LinearHorizontal,     0.5f,  8 },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        // The scale is a public field that is read on each call, so one look serves all the cases.
        look->lookAndFeelScale = c.scale;
        EXPECT_EQ (look->getSliderThumbRadius (slider), c.radius) << (int) c.style << " at " << c.scale;
    }
}

TEST (SliderLookAndFeel, InvalidPuckHasNoSizeAndNoRadius)
{
    const char notPng[] = "not a picture";
    SliderLookAndFeel look (notPng, (int) sizeof (notPng));
    EXPECT_FALSE (SliderLookAndFeelAccess::puckImage (look).isValid());

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    EXPECT_EQ (look.getSliderThumbRadius (slider), 0);

    const auto geometry = SliderLookAndFeelAccess::geometry (look, 0, 0, 100, 34, 50.0f, true);
    EXPECT_TRUE (geometry.puck.isEmpty());

    // Drawing it is harmless: the track alone.
    juce::Image image (juce::Image::ARGB, 100, 34, true);
    juce::Graphics g (image);
    look.drawLinearSlider (g, 0, 0, 100, 34, 50.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
}

TEST (SliderLookAndFeel, HorizontalGeometryOfThe164PixelSlider)
{
    auto look = makePuckLook();

    // At scale 1 the slider hands over the area inset by the radius 16 at both ends.
    const auto g = SliderLookAndFeelAccess::geometry (*look, 16, 0, 132, 34, 80.0f, true);

    // The track width is 0.07 of the 34-pixel height; the track runs along the middle row, y = 17,
    // from x = 16 to 16 + 132.
    EXPECT_NEAR (g.trackWidth, 2.38f, 1.0e-5f);
    EXPECT_EQ (g.track.getStart(), juce::Point<float> (16.0f, 17.0f));
    EXPECT_EQ (g.track.getEnd(), juce::Point<float> (148.0f, 17.0f));

    // The puck is centred on thumb position 80, so x = 80 - 10. Each shadow widens it by 24 % of
    // its width per step, split equally on both sides: the inner one is 20 × 1.24 = 24.8 wide and
    // starts 2.4 to the left, the outer one is 29.6 wide and starts 4.8 to the left.
    expectRect (g.puck, 70.0f, 0.0f, 20.0f, 34.0f);
    expectRect (g.innerShadow, 67.6f, 0.0f, 24.8f, 34.0f);
    expectRect (g.outerShadow, 65.2f, 0.0f, 29.6f, 34.0f);
    EXPECT_EQ (SliderLookAndFeelAccess::shadowCornerSize, 8.0f);
}

TEST (SliderLookAndFeel, HalfScaleShrinksThePuckButNotTheTrackMinimum)
{
    auto look = makePuckLook();
    look->lookAndFeelScale = 0.5f;

    const auto g = SliderLookAndFeelAccess::geometry (*look, 8, 0, 66, 17, 40.0f, true);
    EXPECT_EQ (g.trackWidth, 2.0f);                 // 0.07 x 17 = 1.19 is below the minimum
    // Half scale halves the puck to 10 by 17, centred on 40 at x = 35; the inner shadow is 12.4
    // wide and starts 1.2 to its left.
    expectRect (g.puck, 35.0f, 0.0f, 10.0f, 17.0f);
    expectRect (g.innerShadow, 33.8f, 0.0f, 12.4f, 17.0f);
}

TEST (SliderLookAndFeel, VerticalGeometryRunsAlongY)
{
    auto look = makePuckLook();
    const auto g = SliderLookAndFeelAccess::geometry (*look, 0, 27, 40, 146, 100.0f, false);

    // Vertical sliders use 0.07 of the 40-pixel width and start the track at the bottom (27 + 146
    // = 173), running upwards. The puck is centred on y = 100, so its top is 100 - 17 = 83, and
    // the shadows grow along y.
    EXPECT_NEAR (g.trackWidth, 2.8f, 1.0e-5f);
    EXPECT_EQ (g.track.getStart(), juce::Point<float> (20.0f, 173.0f));
    EXPECT_EQ (g.track.getEnd(), juce::Point<float> (20.0f, 27.0f));
    expectRect (g.puck, 10.0f, 83.0f, 20.0f, 34.0f);
    expectRect (g.innerShadow, 10.0f, 83.0f - 0.12f * 34.0f, 20.0f, 34.0f * 1.24f);
    expectRect (g.outerShadow, 10.0f, 83.0f - 0.24f * 34.0f, 20.0f, 34.0f * 1.48f);
}

TEST (SliderLookAndFeel, DrawsTrackPuckAndShadowInPlace)
{
    auto look = makePuckLook();
    look->setColour (juce::Slider::trackColourId, juce::Colours::black);

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (look.get());
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);
    // At 164 pixels wide, the thumb radius of 16 leaves the track from 16 to 148, so value 0.5 of
    // the range 0 to 1 lands at x = 82.
    slider.setBounds (0, 0, 164, 34);

    const juce::Colour background (0xffd0d0d0);
    juce::Image image (juce::Image::ARGB, 164, 34, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        slider.paintEntireComponent (g, false);
    }
    slider.setLookAndFeel (nullptr);

    // The puck is centred on the track's middle (82, 17); the track line is black away from it.
    const auto puckCentre = image.getPixelAt (82, 17);
    const auto puckPixel = SliderLookAndFeelAccess::puckImage (*look).getPixelAt (10, 17);
    EXPECT_NEAR (puckCentre.getBrightness(), puckPixel.getBrightness(), 0.05f);

    EXPECT_LT (image.getPixelAt (30, 17).getBrightness(), 0.05f);
    EXPECT_EQ (image.getPixelAt (30, 5), background);

    // Beside the puck, inside the shadows, the background is darkened.
    EXPECT_LT (image.getPixelAt (70, 12).getBrightness(), background.getBrightness() - 0.05f);
    // The puck starts at 82 - 10 = 72, so the outer shadow starts at 67.2 and the inner one at
    // 69.6. x = 70 therefore lies inside both, and x = 64 stays background.
    EXPECT_EQ (image.getPixelAt (64, 12), background);
}
