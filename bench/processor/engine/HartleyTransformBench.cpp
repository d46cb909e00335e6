#include "HartleyTransformTestAccess.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

// Each iteration restores the same input before transforming it (a transform of a transform
// grows by N and overflows after a few rounds). The copy costs the same in every benchmark;
// restoreInputOnly shows it on its own.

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

    // One transform of the same input per iteration. makeTransform builds, for the buffer it will
    // work in, the call that transforms it.
    using InstructionSet = HartleyTransform::InstructionSet;

    template <typename MakeTransform>
    void timeTransform (benchmark::State& state, MakeTransform makeTransform, InstructionSet needs = InstructionSet::sse2)
    {
        if (! HartleyTransform::processorHas (needs))
        {
            state.SkipWithError ("this processor lacks the instruction set");
            return;
        }

        const auto input = benchInput();
        FftwBuffer buffer;
        const auto transform = makeTransform (buffer.data);

        for (auto _ : state)
        {
            std::memcpy (buffer.data, input.data(), sizeof (float) * benchSize);
            transform (buffer.data);
            benchmark::ClobberMemory();
        }
    }

    // A form of this plug-in's transform: run (transform, values).
    template <typename Run>
    auto hartley (Run run)
    {
        return [run] (float*)
        {
            return [run, transform = std::make_shared<const HartleyTransform> (benchSize)] (float* values) { run (*transform, values); };
        };
    }

    // The same transform from FFTW, planned by measurement, in place, single precision.
    auto fftwDht()
    {
        return [] (float* data)
        {
            const std::shared_ptr<fftwf_plan_s> plan (fftwf_plan_r2r_1d (benchSize, data, data, FFTW_DHT, FFTW_MEASURE),
                                                      fftwf_destroy_plan);
            return [plan] (float*) { fftwf_execute (plan.get()); };
        };
    }
}

BENCHMARK_CAPTURE (timeTransform, restoreInputOnly, [] (float*) { return [] (float*) {}; });
BENCHMARK_CAPTURE (timeTransform, hartley, hartley ([] (const HartleyTransform& t, float* v) { t.performTransform (v); }));
BENCHMARK_CAPTURE (timeTransform, hartleyPlain,
                   hartley ([] (const HartleyTransform& t, float* v) { TransformAccess::performTransformReference (t, v); }));
BENCHMARK_CAPTURE (timeTransform, hartleySse2,
                   hartley ([] (const HartleyTransform& t, float* v) { TransformAccess::performTransformVector (t, v, InstructionSet::sse2); }));
BENCHMARK_CAPTURE (timeTransform, hartleyAvx,
                   hartley ([] (const HartleyTransform& t, float* v) { TransformAccess::performTransformVector (t, v, InstructionSet::avx); }),
                   InstructionSet::avx);
BENCHMARK_CAPTURE (timeTransform, fftwDht, fftwDht());
