#pragma once

#include <gtest/gtest.h>

#include "TessarineAudioProcessor.h"
#include "ProcessorTestAccess.h"

// A processor with its engine at hand, for tests that change parameters and look at what followed.
struct ProcessorFixture  : public ::testing::Test
{
    TessarineAudioProcessor p;
    SpectralEngine& e = ProcessorAccess::engine (p);

    const ZoneSettings& zone (int index) const      { return e.zoneSettings[(size_t) index]; }
    void set (const juce::String& id, float value)  { p.setParameterValue (id, value); }

    // How many cells of the zone map have any of these bits set.
    int countCells (uint8_t bit) const
    {
        int n = 0;
        for (int i = 0; i < ZoneMap::numCells; ++i)
            n += (ProcessorAccess::zoneMap (p).data()[i] & bit) != 0;
        return n;
    }
};
