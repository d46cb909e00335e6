#pragma once

#include <gtest/gtest.h>

#include "EngineSettings.h"
#include "SpectralEngineTestAccess.h"
#include "TestSignals.h"

#include <cmath>

// Runs a signal through the engine one sample at a time and returns both outputs.
inline TestSignals::Signal runEngine (SpectralEngine& engine, const TestSignals::Signal& input)
{
    TestSignals::Signal output (input.size());

    for (size_t i = 0; i < input.size(); ++i)
        engine.processSample (input[i].first, input[i].second, output[i].first, output[i].second);

    return output;
}

// The engine on its own with the zone map it reads, set as the plug-in's parameter dispatch leaves
// a new instance (EngineSettings::applyDefaults). Settings are written as the dispatch writes them,
// zones drawn as the processor draws them.
struct EngineFixture  : public ::testing::Test
{
    using Access = EngineAccess;

    ZoneMap zoneMap;
    SpectralEngine engine { zoneMap };

    EngineFixture()                                     { EngineSettings::applyDefaults (engine, zoneMap); }

    // Sets the engine up for a host rate, as the processor's prepareToPlay does.
    void prepare (double rate)                          { EngineSettings::prepare (engine, rate); }

    //==============================================================================
    // Zone n (1..8) as the rectangle or ellipse between two corners, in place of what it was.
    void drawZone (int n, float tlX, float tlY, float brX, float brY, bool ellipse = false)
    {
        EngineSettings::drawZone (zoneMap, n, tlX, tlY, brX, brY, ellipse);
    }

    void removeAllZones()
    {
        for (int z = 0; z < ZoneMap::numZones; ++z)
            zoneMap.clearZonePlane (z);
    }

    void setGainsDb (int n, float onsetDb, float sustainDb)   { EngineSettings::setGainsDb (engine, n, onsetDb, sustainDb); }
    void setPan (int n, float degrees)                  { EngineSettings::setPan (engine, n, degrees); }
    void setAveragingPercent (float percent)            { EngineSettings::setAveragingPercent (engine, percent); }
    void setInverted (bool inverted)                    { engine.inverted = inverted; }

    // Solo on the zone index 0..7, or off for -1.
    void setSolo (int zoneIndex)                        { engine.soloZone = zoneIndex; }

    //==============================================================================
    // Runs a signal of whole hops through the engine, except that the frame at its end is left
    // for the test to run step by step: the last hop goes through a bypassed engine, whose
    // frame leaves the analysis untouched.
    void runToFrameBoundary (const TestSignals::Signal& s)
    {
        const auto hop = (size_t) Access::hopSize (engine);
        ASSERT_EQ (s.size() % hop, 0u);
        ASSERT_EQ (Access::hopCounter (engine), 0);

        runEngine (engine, TestSignals::Signal (s.begin(), s.end() - (std::ptrdiff_t) hop));
        engine.bypassed = true;
        runEngine (engine, TestSignals::Signal (s.end() - (std::ptrdiff_t) hop, s.end()));
        engine.bypassed = false;
    }

    // One processed frame, by hand, up to (not including) the classification.
    void analyseUpToClassification()
    {
        Access::oversampleChannel (engine, 0);
        Access::oversampleChannel (engine, 1);
        Access::analyseFrame (engine);
        Access::phaseDifference (engine, 0);
        Access::estimateFrequencyRows (engine, 0);
        Access::phaseDifference (engine, 1);
        Access::estimateFrequencyRows (engine, 1);
    }

    // The same, up to and including the classification.
    void analyseAndClassify()
    {
        analyseUpToClassification();
        Access::classifyBins (engine);
    }

    const DisplayPoint* newestDisplayFrame() const
    {
        return DisplayFramesAccess::newestFrame (engine.getDisplayFrames());
    }

    // The bin nearest to a frequency: bins are binHz * oversampling apart.
    int binOf (double hz) const
    {
        return (int) std::lround (hz / ((double) Access::binHz (engine) * Access::oversampling (engine)));
    }

    const ZoneSettings* zoneSettings (int index) const   { return &engine.zoneSettings[(size_t) index]; }

    // Short ways to the buffers the tests read most.
    int frameLen() const                                 { return Access::frameLen (engine); }
    int binCount() const                                 { return Access::binCount (engine); }
    float* magnitude (int ch)                            { return Access::magnitude (engine, ch); }
    float* avgMag (int ch)                               { return Access::avgMag (engine, ch); }
    float* binRow (int ch)                               { return Access::binRow (engine, ch); }
    float* stepPhasor (int ch)                           { return Access::stepPhasor (engine, ch); }
    float* outPhasor (int ch)                            { return Access::outPhasor (engine, ch); }
    float* frameBuffer (int ch)                          { return Access::frameBuffer (engine, ch); }
    int32_t* onsetCounter()                              { return Access::onsetCounter (engine); }
    const ZoneSettings** binZone()                       { return Access::binZone (engine); }
    int32_t* binZoneIndex()                              { return Access::binZoneIndex (engine); }
};
