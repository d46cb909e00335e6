#pragma once

#include <cstdint>
#include <vector>

// X services for tests that open windows; implemented apart from JUCE's headers.
namespace XTestSupport
{
    // Reads what an X window shows, row by row from the top, as 0xRRGGBB values. False when the
    // window cannot be read.
    bool readWindow (unsigned long window, int width, int height, std::vector<uint32_t>& pixels);
}
