/*
 * Opens the Hartley transform's sizes, tables, swap list and both transform paths to tests and
 * benchmarks. Tables and swaps are exposed both as pointers and as MemoryBlocks. Both the
 * reference form and the vector form are forwarded, so a test can run the same input through each.
 */
#pragma once

#include "HartleyTransform.h"

// The tests' and benchmarks' one way into the transform's tables and its other forms.
struct HartleyTransform::TestAccess
{
    static int size (const HartleyTransform& t)                         { return t.size; }
    static int halfSize (const HartleyTransform& t)                     { return t.halfSize; }
    static int oddLog2 (const HartleyTransform& t)                      { return t.oddLog2; }
    static float sqrt2 (const HartleyTransform& t)                      { return t.sqrt2; }

    static const TwiddleEntry* table (const HartleyTransform& t)        { return t.table; }
    static const juce::MemoryBlock& tableBlock (const HartleyTransform& t) { return t.tableBlock; }
    static const SwapPair* swaps (const HartleyTransform& t)            { return t.swaps; }
    static const juce::MemoryBlock& swapBlock (const HartleyTransform& t) { return t.swapBlock; }
    static int swapCount (const HartleyTransform& t)                    { return t.swapCount; }

    // The plain form, and the fast form for one instruction set.
    static void performTransformReference (const HartleyTransform& t, float* values)  { t.performTransformReference (values); }
    // Runs the vector form for whichever instruction set the caller names, so each set can be
    // compared with performTransformReference on matching input.
    static void performTransformVector (const HartleyTransform& t, float* values, HartleyTransform::InstructionSet set)
    {
        t.performTransformVector (values, set);
    }
};

using TransformAccess = HartleyTransform::TestAccess;
