#include "HartleyTransform.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <random>
#include <vector>

// Each iteration restores the same input before transforming it (a transform of a transform
// grows by N and overflows after a few rounds). The copy costs the same in every benchmark;
// BM_RestoreInput8192 shows it on its own.

namespace
{
    constexpr int benchSize = 8192;

    std::vector<float> benchInput()
    {
        std::mt19937 generator (42);
        std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
        std::vector<float> values (benchSize);

        for (auto& value : values)
            value = distribution (generator);

        return values;
    }

    struct FftwBuffer
    {
        FftwBuffer() : data (fftwf_alloc_real (benchSize)) {}
        ~FftwBuffer() { fftwf_free (data); }

        float* data;
    };
}

static void BM_RestoreInput8192 (benchmark::State& state)
{
    const auto input = benchInput();
    FftwBuffer buffer;

    for (auto _ : state)
    {
        std::memcpy (buffer.data, input.data(), sizeof (float) * benchSize);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_RestoreInput8192);

static void BM_HartleyTransform8192 (benchmark::State& state)
{
    const HartleyTransform transform (benchSize);
    const auto input = benchInput();
    FftwBuffer buffer;

    for (auto _ : state)
    {
        std::memcpy (buffer.data, input.data(), sizeof (float) * benchSize);
        transform.performTransform (buffer.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_HartleyTransform8192);

static void BM_HartleyTransformPlain8192 (benchmark::State& state)
{
    const HartleyTransform transform (benchSize);
    const auto input = benchInput();
    FftwBuffer buffer;

    for (auto _ : state)
    {
        std::memcpy (buffer.data, input.data(), sizeof (float) * benchSize);
        transform.performTransformReference (buffer.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_HartleyTransformPlain8192);

// The same transform from FFTW, planned by measurement, in place, single precision.
static void BM_FftwDht8192 (benchmark::State& state)
{
    const auto input = benchInput();
    FftwBuffer buffer;
    auto plan = fftwf_plan_r2r_1d (benchSize, buffer.data, buffer.data, FFTW_DHT, FFTW_MEASURE);

    for (auto _ : state)
    {
        std::memcpy (buffer.data, input.data(), sizeof (float) * benchSize);
        fftwf_execute (plan);
        benchmark::ClobberMemory();
    }

    fftwf_destroy_plan (plan);
}
BENCHMARK (BM_FftwDht8192);
