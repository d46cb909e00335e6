/*
 * Times ZoneMap's work on single planes: clearing a zone's plane and drawing a rectangle or an
 * ellipse into it, for the full unit square and for the default zone. It also times clearing on
 * its own and redrawing every plane. Each iteration clears before it draws, so every draw starts
 * on an empty plane. DoNotOptimize on the map's data, together with ClobberMemory, keeps the
 * writes from being optimised away.
 */
#include "ZoneMap.h"

#include <benchmark/benchmark.h>

namespace
{
    // One zone's redraw as the processor does it on every corner change: clear its plane, draw it.
    void rebuild (benchmark::State& state, const ZoneRect& rect, bool ellipse)
    {
        // Each run gets a fresh map, and only plane 0 is touched.
        ZoneMap map;

        for (auto _ : state)
        {
            map.clearZonePlane (0);
            map.drawZoneIntoMap (rect, 0, ellipse);
            benchmark::DoNotOptimize (map.data());
            benchmark::ClobberMemory();
        }
    }

    void BM_RebuildFullSquareEllipse (benchmark::State& state)
    {
        rebuild (state, ZoneMap::getZoneRect (0.0f, 0.0f, 1.0f, 1.0f), true);
    }

    void BM_RebuildFullSquareRectangle (benchmark::State& state)
    {
        rebuild (state, ZoneMap::getZoneRect (0.0f, 0.0f, 1.0f, 1.0f), false);
    }

    void BM_RebuildDefaultZoneEllipse (benchmark::State& state)
    {
        rebuild (state, ZoneMap::getZoneRect (0.35f, 0.05f, 0.65f, 0.7f), true);
    }

    void BM_RebuildDefaultZoneRectangle (benchmark::State& state)
    {
        rebuild (state, ZoneMap::getZoneRect (0.35f, 0.05f, 0.65f, 0.7f), false);
    }

    void BM_ClearZonePlane (benchmark::State& state)
    {
        ZoneMap map;

        for (auto _ : state)
        {
            // Nothing is drawn between clears, so after the first iteration this times clearing a
            // plane that is already clear.
            map.clearZonePlane (3);
            benchmark::DoNotOptimize (map.data());
            benchmark::ClobberMemory();
        }
    }

    // What a change of the number of zones costs: eight full-size planes, one after the other.
    void BM_RebuildAllEightFullSquareEllipses (benchmark::State& state)
    {
        ZoneMap map;
        const auto rect = ZoneMap::getZoneRect (0.0f, 0.0f, 1.0f, 1.0f);

        for (auto _ : state)
        {
            // All numZones planes, each cleared and then drawn with the same full-square ellipse.
            for (int z = 0; z < ZoneMap::numZones; ++z)
            {
                map.clearZonePlane (z);
                map.drawZoneIntoMap (rect, z, true);
            }

            benchmark::DoNotOptimize (map.data());
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (BM_RebuildFullSquareEllipse);
BENCHMARK (BM_RebuildFullSquareRectangle);
BENCHMARK (BM_RebuildDefaultZoneEllipse);
BENCHMARK (BM_RebuildDefaultZoneRectangle);
BENCHMARK (BM_ClearZonePlane);
BENCHMARK (BM_RebuildAllEightFullSquareEllipses);
