/*
 * Times PointBuffer::fillVertices turning one fixed frame of 4096 seeded random display records
 * into vertices, using 0.5 and the default age colours. The vertex vector is reserved once,
 * outside the loop. DoNotOptimize and ClobberMemory stop the compiler from discarding the writes.
 * Throughput is reported per record.
 */
#include <benchmark/benchmark.h>

#include "PointBuffer.h"

#include <random>
#include <vector>

namespace
{
    // A full frame in which every record is visible: the most work one rendered frame can bring.
    std::vector<DisplayPoint> busyFrame()
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> pan (-1.0f, 1.0f), row (0.0f, 511.0f), level (0.02f, 1000.0f);
        std::uniform_int_distribution<int> age (-2, 40);

        std::vector<DisplayPoint> frame (4096);

        for (auto& point : frame)
            point = { pan (random), row (random), level (random), age (random) };

        return frame;
    }
}

static void BM_BuildPointVertices (benchmark::State& state)
{
    const auto frame = busyFrame();
    std::vector<PointVertex> vertices;
    vertices.reserve (frame.size());

    for (auto _ : state)
    {
        PointBuffer::fillVertices (vertices, frame.data(), (int) frame.size(), 0.5f, PointBuffer::defaultAgeColours());
        benchmark::DoNotOptimize (vertices.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) frame.size());
}

BENCHMARK (BM_BuildPointVertices);
