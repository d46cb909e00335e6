#include <benchmark/benchmark.h>

#include "ZonePanel.h"

// One paint of the zone overlay with all eight zones and their sixteen pitch labels, into a software
// image of the display's size at the editor's largest size: what every zone edit costs the display.
static void BM_PaintEightZones (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const int side = (int) state.range (0);

    ZonePainter painter;
    painter.setPanelSize (side, side, (float) side / 712.0f);

    juce::OwnedArray<ZoneRecord> zones;

    for (int i = 0; i < 8; ++i)
        zones.add (new ZoneRecord { 0.05f + 0.1f * (float) i, 0.1f + 0.05f * (float) i, 0.2f, 0.3f, i == 2, i % 2 == 0 });

    juce::Image image (juce::Image::ARGB, side, side, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        painter.paint (g, zones, 8, false, 16.0f / 712.0f);
    }
}

BENCHMARK (BM_PaintEightZones)->Arg (356)->Arg (712)->Unit (benchmark::kMicrosecond);
