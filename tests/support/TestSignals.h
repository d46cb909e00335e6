#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

// Stereo test signals, one pair of samples per call, and what to measure on them.
namespace TestSignals
{
    using Signal = std::vector<std::pair<float, float>>;

    inline Signal sine (size_t length, double hz, double rate, float left, float right, size_t start = 0)
    {
        Signal s (length, { 0.0f, 0.0f });

        for (size_t i = start; i < length; ++i)
        {
            const auto v = (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (i - start) / rate);
            s[i] = { left * v, right * v };
        }

        return s;
    }

    // A signal written sample by sample: pairAt (i, tone) gives sample i, where tone (hz) is a unit
    // sine at that sample's time.
    template <typename PairAt>
    Signal build (size_t length, double rate, PairAt&& pairAt)
    {
        Signal s (length);

        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            s[i] = pairAt (i, [t] (double hz) { return (float) std::sin (juce::MathConstants<double>::twoPi * hz * t); });
        }

        return s;
    }

    // Uniform noise in -0.5 .. 0.5 from a fixed seed, one channel.
    inline std::vector<float> noise (size_t length, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        std::vector<float> samples (length);

        for (auto& x : samples)
            x = uniform (random);

        return samples;
    }

    inline Signal impulse (size_t length, size_t position, float left, float right)
    {
        Signal signal (length, { 0.0f, 0.0f });
        signal[position] = { left, right };
        return signal;
    }

    inline double rms (const Signal& s, size_t from, size_t to, bool right)
    {
        double sum = 0.0;

        for (size_t i = from; i < to; ++i)
        {
            const double v = right ? s[i].second : s[i].first;
            sum += v * v;
        }

        return std::sqrt (sum / (double) (to - from));
    }
}
