#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The linear sliders: a thin track line and an image puck with a soft shadow along the track.
// The puck follows the editor's scale; the shadows' corner size does not.
class SliderLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    SliderLookAndFeel (const void* puckPngData, int puckPngSize);
    ~SliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    int getSliderThumbRadius (juce::Slider&) override;

    // The editor's scale; the editor's layout writes it.
    float lookAndFeelScale = 1.0f;

    struct TestAccess;

private:
    friend struct TestAccess;

    struct Geometry
    {
        juce::Line<float> track;
        float trackWidth = 0.0f;
        juce::Rectangle<float> puck, innerShadow, outerShadow;
    };

    static constexpr float shadowCornerSize = 8.0f;
    static constexpr float shadowOpacity = 0.2f;

    static bool isHorizontalStyle (juce::Slider::SliderStyle style) noexcept;

    // Where drawLinearSlider puts the track, the puck and its shadows.
    Geometry getGeometry (int x, int y, int width, int height, float sliderPos, bool horizontal) const;

    juce::Image puckImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLookAndFeel)
};
