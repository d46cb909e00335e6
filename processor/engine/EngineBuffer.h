#pragma once

#include <juce_core/juce_core.h>

// A zero-filled byte block owned by the engine, with a typed view for the processing loops.
template <typename ElementType>
struct EngineBuffer
{
    juce::MemoryBlock block;
    ElementType* data = nullptr;

    void allocate (size_t numElements)
    {
        data = nullptr;
        block.setSize (numElements * sizeof (ElementType), true);   // throws std::bad_alloc on failure
        data = static_cast<ElementType*> (block.getData());
    }

    void release()
    {
        data = nullptr;
        block.reset();
    }

    void clear()
    {
        if (data != nullptr)
            block.fillWith (0);
    }
};
