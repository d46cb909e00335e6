#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

// Comparing worked-out geometry with the numbers it should have.
namespace GeometryTestSupport
{
    inline void expectRect (juce::Rectangle<float> actual, float x, float y, float w, float h)
    {
        EXPECT_NEAR (actual.getX(), x, 1.0e-4f);
        EXPECT_NEAR (actual.getY(), y, 1.0e-4f);
        EXPECT_NEAR (actual.getWidth(), w, 1.0e-4f);
        EXPECT_NEAR (actual.getHeight(), h, 1.0e-4f);
    }
}
