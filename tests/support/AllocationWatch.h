#pragma once

#include <cstddef>
#include <vector>

// Counts the heap allocations of one thread. The executable that links AllocationWatch.cpp has every form
// of operator new and glibc's malloc, calloc, realloc and aligned allocations replaced; they count only on
// the thread that called watchThisThread, until it calls stopWatching, and keep the call stack of each.
namespace AllocationWatch
{
    // One distinct call stack that allocated, innermost frame first, and how often it did.
    struct Stack
    {
        std::vector<void*> frames;
        std::size_t count = 0;
        std::size_t bytes = 0;
    };

    // Loads what taking a call stack needs, so that the first counted allocation does not load it.
    void prepare();

    // Starts counting on the calling thread, from zero; the earlier counts and stacks are dropped.
    void watchThisThread();
    void stopWatching();

    std::size_t count();

    // The distinct stacks behind count(); allocations beyond the table's room are counted but keep no stack.
    std::vector<Stack> stacks();
    std::size_t countWithoutStack();
}
