#pragma once

#include "SpectralEngine.h"

#include <cmath>

// The engine's settings written as the plug-in's parameter dispatch writes them, and its zones drawn
// as the processor draws them, for tests and benchmarks that run the engine without a processor.
// Zones are numbered 1..8, as the parameters number them.
namespace EngineSettings
{
    // Decibels to linear gain; -100 dB and below is silence.
    inline void setGainsDb (SpectralEngine& engine, int zone, float onsetDb, float sustainDb)
    {
        const auto gain = [] (float decibels) { return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f; };
        auto& settings = engine.zoneSettings[(size_t) (zone - 1)];
        settings.onsetGain = gain (onsetDb);
        settings.sustainGain = gain (sustainDb);
    }

    // Half a turn over the dial's 0..359 degrees; 0 degrees is the angle pi, the identity.
    inline void setPan (SpectralEngine& engine, int zone, float degrees)
    {
        const float pi = juce::MathConstants<float>::pi;
        const float theta = (degrees * (1.0f / 360.0f) + 0.5f) * pi + pi / 2.0f;
        auto& settings = engine.zoneSettings[(size_t) (zone - 1)];
        settings.rotCos = std::cos (theta);
        settings.rotSin = std::sin (theta);
    }

    inline void setOnsetLengths (SpectralEngine& engine, float milliseconds)
    {
        for (int z = 0; z < ZoneMap::numZones; ++z)
            engine.setOnsetLengthMs (z, milliseconds);
    }

    inline void setAveragingPercent (SpectralEngine& engine, float percent)
    {
        engine.averaging = percent * 0.01f;
    }

    // Zone n as the rectangle or ellipse between two corners, in place of what it was.
    inline void drawZone (ZoneMap& map, int zone, float tlX, float tlY, float brX, float brY, bool ellipse)
    {
        map.clearZonePlane (zone - 1);
        map.drawZoneIntoMap (ZoneMap::getZoneRect (tlX, tlY, brX, brY), zone - 1, ellipse);
    }

    // What a new plug-in instance sets: zone 1 the default ellipse in the middle, every zone at 0 dB
    // with an onset length of 200 ms and no rotation, 80 % averaging, no solo, not inverted.
    inline void applyDefaults (SpectralEngine& engine, ZoneMap& map)
    {
        for (int zone = 1; zone <= ZoneMap::numZones; ++zone)
        {
            setGainsDb (engine, zone, 0.0f, 0.0f);
            setPan (engine, zone, 0.0f);
        }

        setOnsetLengths (engine, 200.0f);
        setAveragingPercent (engine, 80.0f);
        engine.soloZone = -1;
        engine.inverted = false;
        engine.bypassed = false;
        drawZone (map, 1, 0.35f, 0.05f, 0.65f, 0.7f, true);
    }

    // Sets the engine up for a host rate, with the oversampling the processor picks for it, and
    // converts the onset lengths again for it.
    inline void prepare (SpectralEngine& engine, double rate, float onsetLengthMs = 200.0f)
    {
        engine.setup ((float) rate, rate >= 64000.0 ? 2 : 4);
        setOnsetLengths (engine, onsetLengthMs);
    }
}
