/*
 * Checks the editor's resources: the sizes and alpha of the images that loadImages decodes, which
 * the layout assumes. It also checks that the background fixes the design size, that the embedded
 * puck and zone pictures decode to fixed sizes, and that out-of-range zone indexes yield empty
 * data.
 */
#include "EditorResources.h"

#include <gtest/gtest.h>

TEST (EditorResources, ImagesDecodeAtTheSizesTheLayoutAssumes)
{
    EditorResources resources;
    // The design size comes from the decoded background, so it reads 0 before anything is loaded.
    EXPECT_EQ (resources.getDesignWidth(), 0) << "nothing decoded before loadImages";

    resources.loadImages();

    // These are references into `resources`, so the cases are valid only while it lives.
    const struct { const juce::Image& image; int width, height; bool alpha; const char* name; } cases[] =
    {
        { resources.getBackgroundImage(), 1024, 800, false, "background" },
        { resources.getButtonOffImage(),    46,  46, true,  "toggle off" },
        { resources.getButtonOnImage(),     46,  46, true,  "toggle on" },
        { resources.getHelpOnImage(),       46,  46, true,  "help on" },
        { resources.getMakerLogoImage(),   239,  46, true,  "maker logo" },
    };

    for (const auto& c : cases)
    {
        // An invalid image stops the test, because its size and alpha checks would mean nothing.
        ASSERT_TRUE (c.image.isValid()) << c.name;
        EXPECT_EQ (c.image.getWidth(), c.width) << c.name;
        EXPECT_EQ (c.image.getHeight(), c.height) << c.name;
        EXPECT_EQ (c.image.hasAlphaChannel(), c.alpha) << c.name;
    }

    // The background's size is the design size.
    EXPECT_EQ (resources.getDesignWidth(), 1024);
    EXPECT_EQ (resources.getDesignHeight(), 800);
}

TEST (EditorResources, EmbeddedPicturesForTheLooksAndThePopupTypeface)
{
    const auto puck = EditorResources::sliderPuck();
    // The puck decodes to 20 x 34 pixels.
    EXPECT_EQ (juce::ImageCache::getFromMemory (puck.data, puck.size).getBounds(), juce::Rectangle<int> (20, 34));

    // Entry i shows the digit i + 1; there is no entry outside 0..7.
    for (int i = 0; i < EditorResources::numZoneSelectorPictures; ++i)
    {
        const auto picture = EditorResources::zoneSelectorPicture (i);
        EXPECT_EQ (juce::ImageCache::getFromMemory (picture.data, picture.size).getBounds(), juce::Rectangle<int> (64, 40)) << i;
    }

    for (const int outside : { -1, 8 })
    {
        // An index outside 0..7 returns a null pointer with size 0 rather than out-of-range data.
        EXPECT_EQ (EditorResources::zoneSelectorPicture (outside).data, nullptr) << outside;
        EXPECT_EQ (EditorResources::zoneSelectorPicture (outside).size, 0) << outside;
    }

    // Not the framework's fallback face.
    EXPECT_NE (juce::Font (EditorResources::createPopupTypeface()).getTypefaceName(), juce::Font().getTypefaceName());
}
