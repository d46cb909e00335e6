// The processor's output for a fixed set of signals and settings against reference files recorded
// before the engine was made faster. Faster arithmetic may differ from the recorded output only in
// the last bits of an approximation: never by more than -90 dB of the signal.
// TESSARINE_WRITE_REFERENCE=<folder> records the files anew into that folder.
#include <gtest/gtest.h>

#include "ProcessorPlayback.h"
#include "TestHelpers.h"

#include <cmath>
#include <cstring>
#include <functional>

using namespace TestSignals;

namespace
{
    // A generator of its own, so the signals do not depend on a library's distributions.
    struct Noise
    {
        // Must start nonzero: each step only shifts and xors, so a zero state would stay zero. The
        // fixed seeds make every run give the same sequence, which the recorded files rely on.
        uint32_t state;

        float next() noexcept
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The top 24 bits over 2^24 lie in [0, 1), so the result lies in [-0.5, 0.5); a
            // shifted value of 8388608 gives exactly 0.
            return (float) (state >> 8) / 16777216.0f - 0.5f;
        }
    };

    // Steady tones in each channel, one of them near the top of the band, plus noise that turns
    // loud at the start of every 0.18 s, so the engine meets onsets as well as sustained sound.
    Signal mixWithOnsets (double rate, size_t length)
    {
        Signal s (length);
        Noise noise { 12345u };
        const double twoPi = juce::MathConstants<double>::twoPi;
        // At 44100 Hz a period is 7938 samples, and its loud part, burst / 6, is the first 1323 of
        // them.
        const size_t burst = (size_t) (0.18 * rate);

        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            const bool inBurst = i % burst < burst / 6;
            const float n = inBurst ? 0.4f * noise.next() : 0.02f * noise.next();
            const auto tone = [t, twoPi] (double hz) { return (float) std::sin (twoPi * hz * t); };

            float left = 0.25f * tone (220.0) + 0.10f * tone (3300.0) + 0.03f * tone (19000.0) + n;
            float right = 0.25f * tone (220.0) + 0.12f * tone (5100.0) + 0.02f * tone (21000.0) + 0.7f * n;

            // A stretch of hard-left, then hard-right sound.
            if (t > 0.30 && t < 0.38)
                right = 0.0f;
            else if (t > 0.42 && t < 0.50)
                left = 0.0f;

            s[i] = { left, right };
        }

        return s;
    }

    // The rate is unused. Both channels share one noise source and add separate draws of a second,
    // so they are only partly correlated.
    Signal decorrelatedNoise (double, size_t length)
    {
        Signal s (length);
        Noise a { 777u }, b { 4242u };

        for (auto& pair : s)
        {
            const float common = a.next();
            pair = { common + 0.3f * b.next(), 0.6f * common - 0.4f * b.next() };
        }

        return s;
    }

    // Exponential sweep over nine octaves: 40 Hz at i = 0, about 905 Hz halfway, nearly 20480 Hz
    // at the end; the summed phase keeps the sine from jumping as the frequency changes.
    Signal sweep (double rate, size_t length)
    {
        Signal s (length);
        double phase = 0.0;

        for (size_t i = 0; i < length; ++i)
        {
            const double hz = 40.0 * std::pow (2.0, 9.0 * (double) i / (double) length);
            phase += juce::MathConstants<double>::twoPi * hz / rate;
            const auto v = (float) std::sin (phase);
            s[i] = { 0.5f * v, 0.5f * v * (float) i / (float) length };
        }

        return s;
    }

    using Settings = std::function<void (TessarineAudioProcessor&)>;

    // Zones 1 and 3 are ellipses, and both other zones overlap zone 1, so overlapping shapes are
    // part of the recording.
    void threeShapedZones (TessarineAudioProcessor& p)
    {
        p.setParameterValue ("parNumZones", 3.0f);
        TestHelpers::setZone (p, 1, 0.30f, 0.00f, 0.70f, 0.60f, true);
        TestHelpers::setZone (p, 2, 0.00f, 0.40f, 0.45f, 1.00f, false);
        TestHelpers::setZone (p, 3, 0.55f, 0.20f, 1.00f, 0.90f, true);
        p.setParameterValue ("parZ1OnsetGain", 4.0f);
        p.setParameterValue ("parZ1SustainGain", -9.0f);
        p.setParameterValue ("parZ1OnsetLength", 60.0f);
        p.setParameterValue ("parZ2Pan", 120.0f);
        p.setParameterValue ("parZ2SustainGain", -3.0f);
        p.setParameterValue ("parZ3Pan", 250.0f);
        p.setParameterValue ("parZ3OnsetGain", -20.0f);
        p.setParameterValue ("parZ3OnsetLength", 5.0f);
    }

    void eightZones (TessarineAudioProcessor& p)
    {
        p.setParameterValue ("parNumZones", 8.0f);

        for (int n = 1; n <= 8; ++n)
        {
            // Zone n starts at x = 0.11 (n - 1) and is 0.25 wide, so neighbours overlap: zone 1
            // spans 0 to 0.25, zone 2 spans 0.11 to 0.36.
            const float x = 0.11f * (float) (n - 1);
            TestHelpers::setZone (p, n, x, 0.05f * (float) n, x + 0.25f, 0.45f + 0.06f * (float) n, n % 2 == 0);
            p.setParameterValue ("parZ" + juce::String (n) + "Pan", 40.0f * (float) n);
            p.setParameterValue ("parZ" + juce::String (n) + "OnsetGain", -2.0f * (float) n);
        }
    }

    // Block sizes 333 and 77 do not divide the 512-sample hop the engine uses at 44100 Hz, so
    // frames fall in the middle of host blocks.
    struct Scenario
    {
        const char* name;
        double rate;
        size_t blockSize;
        Signal (*signal) (double, size_t);
        Settings settings;
    };

    const Scenario scenarios[] =
    {
        { "default-zone-mix-44k", 44100.0, 512, mixWithOnsets, [] (TessarineAudioProcessor&) {} },
        { "shaped-zones-mix-44k", 44100.0, 333, mixWithOnsets, threeShapedZones },
        { "shaped-zones-noise-48k", 48000.0, 1024, decorrelatedNoise, [] (TessarineAudioProcessor& p)
            { threeShapedZones (p); p.setParameterValue ("parAveraging", 0.0f); } },
        { "solo-inverted-mix-44k", 44100.0, 77, mixWithOnsets, [] (TessarineAudioProcessor& p)
            { threeShapedZones (p); p.setParameterValue ("parSelectZone", 1.0f);
              p.setParameterValue ("parSolo", 1.0f); p.setParameterValue ("parInvert", 1.0f); } },
        { "whole-square-sweep-44k", 44100.0, 512, sweep, [] (TessarineAudioProcessor& p)
            { TestHelpers::setZone (p, 1, 0.0f, 0.0f, 1.0f, 1.0f, false); p.setParameterValue ("parAveraging", 99.0f); } },
        { "eight-zones-mix-96k", 96000.0, 256, mixWithOnsets, eightZones },
    };

    // 0.6 s covers the hard-left and hard-right stretches of mixWithOnsets, which end at 0.50 s;
    // at 44100 Hz that is 26460 sample pairs.
    constexpr double seconds = 0.6;

    juce::File referenceFile (const juce::File& folder, const Scenario& s)
    {
        return folder.getChildFile (juce::String (s.name) + ".f32");
    }

    // A new processor per scenario, so nothing from an earlier one reaches this output.
    Signal render (const Scenario& s)
    {
        TessarineAudioProcessor p;
        p.prepareToPlay (s.rate, (int) s.blockSize);
        s.settings (p);
        return playThrough (p, s.signal (s.rate, (size_t) (seconds * s.rate)), s.blockSize);
    }

    // Interleaved little-endian 32-bit floats, as the machine stores them.
    std::vector<float> interleaved (const Signal& signal)
    {
        std::vector<float> samples;

        for (const auto& pair : signal)
        {
            samples.push_back (pair.first);
            samples.push_back (pair.second);
        }

        return samples;
    }
}

TEST (ReferenceOutput, EveryScenarioSoundsAsRecorded)
{
    const auto writeTo = juce::SystemStats::getEnvironmentVariable ("TESSARINE_WRITE_REFERENCE", {});

    for (const auto& scenario : scenarios)
    {
        const auto output = interleaved (render (scenario));

        if (writeTo.isNotEmpty())
        {
            const juce::File folder (writeTo);
            folder.createDirectory();
            // Raw bytes, 8 per sample pair, with no header; nothing is compared in this mode, so
            // the test passes once the files are written.
            ASSERT_TRUE (referenceFile (folder, scenario).replaceWithData (output.data(), output.size() * sizeof (float)));
            continue;
        }

        juce::MemoryBlock recorded;
        ASSERT_TRUE (referenceFile (juce::File (TESSARINE_REFERENCE_DIR), scenario).loadFileAsData (recorded)) << scenario.name;
        // Checking the length first keeps memcpy within expected; a change in seconds or in the
        // signal length fails here.
        ASSERT_EQ (recorded.getSize(), output.size() * sizeof (float)) << scenario.name;

        std::vector<float> expected (output.size());
        std::memcpy (expected.data(), recorded.getData(), recorded.getSize());

        for (size_t channel = 0; channel < 2; ++channel)
        {
            double signal = 0.0, error = 0.0;
            size_t identical = 0, count = 0;

            for (size_t i = channel; i < output.size(); i += 2, ++count)
            {
                signal += (double) expected[i] * expected[i];
                error += ((double) output[i] - expected[i]) * ((double) output[i] - expected[i]);
                // memcmp compares bit patterns, so +0 and -0 count as different here; the count
                // appears only in the failure message.
                identical += std::memcmp (&output[i], &expected[i], sizeof (float)) == 0;
            }

            // A silent reference channel would make the ratio below divide by zero.
            ASSERT_GT (signal, 0.0) << scenario.name << ": a reference that says nothing";
            // An error energy of 1e-10 of the signal gives -100 dB and passes, while 1e-8 gives
            // -80 dB and fails; with no error at all the log would get zero, so that case is set
            // to -400 dB.
            const double errorDb = error > 0.0 ? 10.0 * std::log10 (error / signal) : -400.0;
            EXPECT_LE (errorDb, -90.0) << scenario.name << " channel " << channel << ": "
                                       << identical << " of " << count << " samples bit for bit";
        }
    }
}
