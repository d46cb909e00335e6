#pragma once

// What the processor the engine runs on can do beyond the baseline x86-64 (SSE2) that every build
// assumes. Ask once, when the engine or its parts are built, and keep the answer, so that every
// frame of an instance runs the same loops.
namespace CpuFeatures
{
    // 256-bit float vectors (AVX), with the operating system saving their registers.
    inline bool hasAvx() noexcept
    {
       #if defined (__GNUC__) && (defined (__x86_64__) || defined (__i386__))
        return __builtin_cpu_supports ("avx");
       #else
        return false;
       #endif
    }

    // 256-bit integer vectors too (AVX2).
    inline bool hasAvx2() noexcept
    {
       #if defined (__GNUC__) && (defined (__x86_64__) || defined (__i386__))
        return __builtin_cpu_supports ("avx2");
       #else
        return false;
       #endif
    }
}
