#include "Oversampling.h"

#include <algorithm>
#include <cstring>

namespace
{
    namespace sse2
    {
       #include "OversamplingLanes.h"
    }
}

// The same loops eight elements at a time, compiled for AVX2 here and only here: nothing but this
// region's own functions may be defined inside it, or the instruction set would follow them.
#if TESSARINE_AVX2_LANES
 #if defined (__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target ("avx2")
 #endif

namespace
{
    namespace avx2
    {
       #include "OversamplingLanes.h"
    }

    void interpolateAvx2 (const float* unrolled, const float* windowBySubPoint, int frameLen, int factor, float* dest) noexcept
    {
        if (factor == 4)
            avx2::cubicFrame<VectorMaths::Avx2Lanes> (unrolled, windowBySubPoint, frameLen, dest);
        else
            avx2::linearFrame<VectorMaths::Avx2Lanes> (unrolled, windowBySubPoint, frameLen, dest);

        _mm256_zeroupper();
    }
}

 #if defined (__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#endif

void Oversampling::regroupWindow (const float* window, int frameLen, int factor, float* windowBySubPoint) noexcept
{
    for (int k = 0; k < frameLen; ++k)
        for (int l = 0; l < factor; ++l)
            windowBySubPoint[l * frameLen + k] = window[factor * k + l];
}

void Oversampling::oversampleFrame (const float* in, int inIndex, int frameLen, int factor,
                                    const float* windowBySubPoint, float* unrolled, float* dest,
                                    VectorMaths::InstructionSet set) noexcept
{
    const int inMask = frameLen - 1;

    // unrolled[k + i] is neighbour i - 1 of element k (input slot t - 1 + i, around the ring):
    // the ring's used slots copied from slot inIndex - frameLen - 1 on, wrapping at frameLen.
    for (int done = 0, slot = (inIndex - frameLen - 1) & inMask; done < frameLen + 3; slot = 0)
    {
        const int run = std::min (frameLen + 3 - done, frameLen - slot);
        std::memcpy (unrolled + done, in + slot, sizeof (float) * (size_t) run);
        done += run;
    }

   #if TESSARINE_AVX2_LANES
    if (set == VectorMaths::InstructionSet::avx2)
        return interpolateAvx2 (unrolled, windowBySubPoint, frameLen, factor, dest);
   #endif

    if (factor == 4)
        sse2::cubicFrame<VectorMaths::Sse2Lanes> (unrolled, windowBySubPoint, frameLen, dest);
    else
        sse2::linearFrame<VectorMaths::Sse2Lanes> (unrolled, windowBySubPoint, frameLen, dest);
}
