#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// Reading what a picture of the editor shows.
namespace PixelTestSupport
{
    // The mean of a colour's three channels, 0..1.
    inline float brightness (juce::Colour c)
    {
        return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f;
    }

    // The columns of a region that hold a pixel brighter than the threshold, from the first to one past
    // the last; empty when there is none.
    inline juce::Range<int> brightColumns (const juce::Image& image, juce::Rectangle<int> region, float threshold)
    {
        int left = region.getRight(), right = region.getX();

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if (brightness (image.getPixelAt (x, y)) > threshold)
                {
                    left = std::min (left, x);
                    right = std::max (right, x + 1);
                }

        return left < right ? juce::Range<int> (left, right) : juce::Range<int>();
    }
}
