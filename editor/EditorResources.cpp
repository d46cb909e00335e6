/*
 * Decodes the editor's embedded pictures into images held by this object, and hands out raw
 * embedded PNG and font data for the parts that decode their own. loadImages must run before the
 * design size is read, because both sides stay 0 until the background is decoded.
 */
#include "EditorResources.h"

#include <BinaryData.h>

void EditorResources::loadImages()
{
    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::TessarineBackground_png, BinaryData::TessarineBackground_pngSize);
    designWidth = backgroundImage.getWidth();
    designHeight = backgroundImage.getHeight();

    buttonOffImage = juce::ImageCache::getFromMemory (BinaryData::Button_Off_png, BinaryData::Button_Off_pngSize);
    buttonOnImage = juce::ImageCache::getFromMemory (BinaryData::Button_On_png, BinaryData::Button_On_pngSize);
    helpOnImage = juce::ImageCache::getFromMemory (BinaryData::Help_On_png, BinaryData::Help_On_pngSize);
    makerLogoImage = juce::ImageCache::getFromMemory (BinaryData::Korvalis_logo_png, BinaryData::Korvalis_logo_pngSize);
}

juce::Typeface::Ptr EditorResources::createPopupTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::RobotoCondensedMedium_ttf,
                                                    (size_t) BinaryData::RobotoCondensedMedium_ttfSize);
}

EditorResources::PngData EditorResources::sliderPuck() noexcept
{
    return { BinaryData::Slider_Puck_png, BinaryData::Slider_Puck_pngSize };
}

EditorResources::PngData EditorResources::zoneSelectorPicture (int index) noexcept
{
    // Built once, on the first call. Each row pairs one embedded picture's data with its byte
    // count.
    static const PngData pictures[numZoneSelectorPictures] =
    {
        { BinaryData::Combo_1_png, BinaryData::Combo_1_pngSize }, { BinaryData::Combo_2_png, BinaryData::Combo_2_pngSize },
        { BinaryData::Combo_3_png, BinaryData::Combo_3_pngSize }, { BinaryData::Combo_4_png, BinaryData::Combo_4_pngSize },
        { BinaryData::Combo_5_png, BinaryData::Combo_5_pngSize }, { BinaryData::Combo_6_png, BinaryData::Combo_6_pngSize },
        { BinaryData::Combo_7_png, BinaryData::Combo_7_pngSize }, { BinaryData::Combo_8_png, BinaryData::Combo_8_pngSize },
    };

    // Only indices 0 to 7 pass. Any other index, such as -1 or 8, gets a null pointer with size 0
    // instead of a read past the table.
    if (! juce::isPositiveAndBelow (index, numZoneSelectorPictures))
        return { nullptr, 0 };

    return pictures[index];
}
