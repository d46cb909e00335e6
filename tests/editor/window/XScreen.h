#pragma once

#include <cstdint>
#include <vector>

// Xlib's macros clash with JUCE's names, so everything that touches Xlib directly lives in XScreen.cpp.
namespace XScreen
{
    // A bare Xvfb lacks atoms that JUCE asks for; without a forgiving handler the first window kills the process.
    void prepareBeforeJuce();

    // The screen's pixels in a rectangle, as 0xAARRGGBB with opaque alpha; empty when the display cannot be read.
    std::vector<std::uint32_t> grab (int x, int y, int width, int height);
}
