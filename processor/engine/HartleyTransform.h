#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Cosine and sine of one twiddle angle t and of its double and triple, for one butterfly
// index of one radix-4 stage.
struct TwiddleEntry
{
    float c1, s1, c2, s2, c3, s3;
};

// One exchange of the bit-reversal permutation: j is i reversed within log2 N bits, j < i.
struct SwapPair
{
    int16_t i, j;
};

static_assert (sizeof (TwiddleEntry) == 6 * sizeof (float), "the stages read twiddles as packed floats");
static_assert (sizeof (SwapPair) == 4, "swap pairs are two 16-bit indices");

// In-place radix-4 fast Hartley transform of N real values, N a power of two from 4 to 32768:
//
//     H[k] = sum over n of x[n] * (cos (2 pi n k / N) + sin (2 pi n k / N))
//
// It is unnormalised and its own inverse up to a factor N, so the same call serves both
// directions. H[k] + i H[N - k] equals (1 + i) times the DFT bin X[k].
//
// All trigonometry happens in the constructor; the object is immutable afterwards, so one
// instance may transform different buffers from several threads at once.
class HartleyTransform
{
public:
    // Builds the twiddle table and the swap list for numPoints points. Throws std::bad_alloc
    // when a table cannot be allocated and std::invalid_argument for an unsupported size.
    explicit HartleyTransform (int numPoints);

    // Transforms size floats in place. Allocates nothing.
    void performTransform (float* values) const noexcept;

    // Whether this processor runs the eight-lane stages.
    static bool hasAvx() noexcept;

    // Tests and benchmarks reach the tables and the transform's other forms through this.
    struct TestAccess;

private:
    friend struct TestAccess;

    // The fast form with its radix-4 stages eight butterflies at a time (AVX) or four (SSE2).
    // performTransform picks the wider one where the processor has it; both give the same bits.
    // useAvx must be false unless hasAvx() is true.
    void performTransformVector (float* values, bool useAvx) const noexcept;

    // The same transform written plainly, one butterfly at a time, with no vector code.
    // performTransform is restructured for speed but must produce exactly these bits.
    void performTransformReference (float* values) const noexcept;

    TwiddleEntry* table = nullptr;
    SwapPair* swaps = nullptr;
    // The twiddles of the stages with f >= 8 regrouped for four butterflies at a time: per block
    // of four indices i, six runs of four floats (c1, s1, c2, s2, c3, s3), the lane past the
    // stage's last index holding zeros.
    float* laneTable = nullptr;
    juce::MemoryBlock laneBlock;
    // The same for eight butterflies at a time (runs of eight floats), for the stages with f >= 16.
    float* laneTable8 = nullptr;
    juce::MemoryBlock laneBlock8;
    bool avxStages = false;
    juce::MemoryBlock tableBlock;
    juce::MemoryBlock swapBlock;
    int swapCount = 0;
    int size = 0;
    int halfSize = 0;
    int oddLog2 = 0;
    float sqrt2 = 1.4142135f;

    JUCE_DECLARE_NON_COPYABLE (HartleyTransform)
};
