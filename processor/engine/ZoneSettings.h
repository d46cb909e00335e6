#pragma once

#include <atomic>

// A zone's sound settings in engine units. Written by the parameter dispatch on whatever thread
// delivers a change, read by the audio thread at its next use: each value is read whole, but a
// zone's values are not guaranteed to be read as a consistent group.
struct ZoneSettings
{
    std::atomic<float> onsetGain { 0.0f };
    std::atomic<float> sustainGain { 0.0f };
    std::atomic<float> onsetLengthFrames { 0.0f };
    std::atomic<float> rotCos { 0.0f };
    std::atomic<float> rotSin { 0.0f };
};
