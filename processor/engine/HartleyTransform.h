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

    // The instruction sets the fast form is built for, narrowest first. performTransform runs the
    // widest one the processor has; all of them give the same bits.
    enum class InstructionSet { sse2, avx };

    static bool processorHas (InstructionSet set) noexcept;

    // Tests and benchmarks reach the tables and the transform's other forms through this.
    struct TestAccess;

private:
    friend struct TestAccess;

    // The fast form for one instruction set, which processorHas must confirm. Sizes without a fast
    // form (below 256) run the plain form.
    void performTransformVector (float* values, InstructionSet set) const noexcept;

    // The same transform written plainly, one butterfly at a time, with no vector code.
    // performTransform is restructured for speed but must produce exactly these bits.
    void performTransformReference (float* values) const noexcept;

    TwiddleEntry* table = nullptr;
    SwapPair* swaps = nullptr;
    // The twiddles of the stages that the fast form runs across butterflies, regrouped for four
    // lanes and for eight (see the constructor).
    float* laneTable = nullptr;
    juce::MemoryBlock laneBlock;
    float* laneTable8 = nullptr;
    juce::MemoryBlock laneBlock8;
    InstructionSet instructionSet = InstructionSet::sse2;
    bool hasFastForm = false;
    int log2Size = 0;
    juce::MemoryBlock tableBlock;
    juce::MemoryBlock swapBlock;
    int swapCount = 0;
    int size = 0;
    int halfSize = 0;
    int oddLog2 = 0;
    float sqrt2 = 1.4142135f;

    JUCE_DECLARE_NON_COPYABLE (HartleyTransform)
};
