#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Draws only a dial's pointer (the face is part of the background artwork): a bar turned with the
// value, three soft drop shadows beneath it and a thin white line along its middle.
class RotaryTick  : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    struct TestAccess;

private:
    friend struct TestAccess;

    // Everything drawRotarySlider needs, worked out without a graphics context.
    struct Geometry
    {
        float size = 0.0f;                          // m: the smaller side of the dial
        juce::Point<float> centre;
        float angle = 0.0f;                         // clockwise from straight up, in radians

        // In the bar's own frame: origin at the rotation centre, the bar pointing up at angle 0.
        // Heights are negative: the bar runs from 0.15 m to 0.40 m above the centre.
        juce::Rectangle<float> shadowBar, pointerBar, centreLine;

        struct Shadow
        {
            juce::Point<float> offset;              // added to the centre, along the screen axes
            float opacity;
            float cornerSize;
        };

        std::array<Shadow, 3> shadows;

        juce::AffineTransform barTransform (juce::Point<float> translation) const;
    };

    static Geometry getGeometry (int x, int y, int width, int height,
                                 float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle);
};
