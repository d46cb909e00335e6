/*
 * Checks two display-geometry helpers reached through GL_MainPanelAccess: the inset viewport for a
 * square side, a rendering scale and a border fraction, and the power-of-two resize of a border
 * image.
 */
#include <gtest/gtest.h>

#include "GL_MainPanelTestAccess.h"

TEST (DisplayGeometry, InnerViewport)
{
    struct Case { float side, renderingScale; juce::Rectangle<int> expected; };

    // The second case is the first at twice the rendering scale, and every expected value doubles.
    const Case cases[] = {
        { 712.0f, 1.0f, { 24, 24, 656, 664 } },
        { 712.0f, 2.0f, { 48, 48, 1312, 1328 } },
        // hs x 474 = 10.65: the insets of the size truncated (37 and 31), the offsets rounded (16).
        { 474.0f, 1.0f, { 16, 16, 437, 443 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GL_MainPanelAccess::innerViewport (c.side, c.side, c.renderingScale, 16.0f / 712.0f), c.expected)
            << c.side << " at scale " << c.renderingScale;
}

TEST (DisplayGeometry, PowerOfTwoBorderImage)
{
    struct Case { int w, h, expectedW, expectedH; };

    // Each side rounds up to the next power of two and is capped at 1024: 712 becomes 1024, 300
    // becomes 512, and 2000 and 1025 fall to 1024.
    const Case cases[] = {
        { 712, 712, 1024, 1024 },
        { 512, 256, 512, 256 },
        { 2000, 300, 1024, 512 },
        { 1024, 1024, 1024, 1024 },
        { 3, 1, 4, 1 },
        { 1, 1025, 1, 1024 },
    };

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::RGB, c.w, c.h, true);
        const auto result = GL_MainPanelAccess::makePowerOfTwoImage (image);

        EXPECT_EQ (result.getWidth(), c.expectedW) << c.w << " x " << c.h;
        EXPECT_EQ (result.getHeight(), c.expectedH) << c.w << " x " << c.h;

        // juce::Image equality compares the shared pixel data, so this checks that the same image
        // comes back.
        if (c.w == c.expectedW && c.h == c.expectedH)
            EXPECT_TRUE (result == image) << "a power-of-two image is used as it is";
    }
}
