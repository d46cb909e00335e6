#pragma once

#include <juce_graphics/juce_graphics.h>

// The pictures and the typeface the editor itself draws with, decoded from the data embedded in the
// plug-in. The background's size is the design size every layout is given in.
class EditorResources
{
public:
    // Embedded PNG data, handed to the look-and-feel objects that decode their own pictures.
    struct PngData
    {
        const void* data;
        int size;
    };

    // Decodes the editor's images; the framework's cache shares them with any other owner.
    void loadImages();

    int getDesignWidth() const noexcept                     { return designWidth; }
    int getDesignHeight() const noexcept                    { return designHeight; }

    const juce::Image& getBackgroundImage() const noexcept  { return backgroundImage; }
    const juce::Image& getButtonOffImage() const noexcept   { return buttonOffImage; }
    const juce::Image& getButtonOnImage() const noexcept    { return buttonOnImage; }
    const juce::Image& getHelpOnImage() const noexcept      { return helpOnImage; }
    const juce::Image& getMakerLogoImage() const noexcept   { return makerLogoImage; }

    // The value popup's typeface.
    static juce::Typeface::Ptr createPopupTypeface();

    // The linear sliders' puck, and the zone selector's picture of entry 0..7 (the digits 1..8).
    static PngData sliderPuck() noexcept;
    static PngData zoneSelectorPicture (int index) noexcept;

    static constexpr int numZoneSelectorPictures = 8;

private:
    int designWidth = 0, designHeight = 0;
    juce::Image backgroundImage, buttonOffImage, buttonOnImage, helpOnImage, makerLogoImage;
};
