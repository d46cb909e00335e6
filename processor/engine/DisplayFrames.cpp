#include "DisplayFrames.h"

#include <thread>

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr auto acquire = std::memory_order_acquire;
    constexpr auto release = std::memory_order_release;
    constexpr auto sequential = std::memory_order_seq_cst;

    constexpr int frameMask = DisplayFrames::numFrames - 1;
    static_assert ((DisplayFrames::numFrames & frameMask) == 0, "the ring's index wraps by masking");

    // A reader retries only when the writer reached its frame between the reader's look at the index
    // and its claim, which takes the writer several frames: two attempts all but always suffice.
    constexpr int readAttempts = 8;
}

DisplayFrames::DisplayFrames()
{
    for (auto& frame : displayFrames)
        frame.allocate ((size_t) recordsPerFrame);

    scratch.allocate ((size_t) recordsPerFrame);
}

DisplayPoint* DisplayFrames::beginFrame() noexcept
{
    // Only this side moves the index, so its own read needs no order.
    int candidate = displayWriteIndex.load (relaxed);

    for (int attempt = 0; attempt < numFrames; ++attempt, candidate = (candidate + 1) & frameMask)
    {
        frameBeingWritten.store (candidate, sequential);

        if (readers[(size_t) candidate].load (sequential) == 0)
        {
            frameBegun = candidate;
            return displayFrames[(size_t) candidate].data;
        }
    }

    // Every frame is held: this frame of display records goes nowhere.
    frameBeingWritten.store (noFrame, release);
    frameBegun = scratchFrame;
    return scratch.data;
}

void DisplayFrames::publishFrame() noexcept
{
    if (frameBegun == noFrame || frameBegun == scratchFrame)
    {
        frameBegun = noFrame;
        return;
    }

    // Release: whoever sees the mark gone, or the index moved, sees every record of the frame.
    frameBeingWritten.store (noFrame, release);
    displayWriteIndex.store ((frameBegun + 1) & frameMask, release);
    frameBegun = noFrame;
}

void DisplayFrames::clear() noexcept
{
    for (int k = 0; k < numFrames; ++k)
    {
        frameBeingWritten.store (k, sequential);

        while (readers[(size_t) k].load (sequential) != 0)
            std::this_thread::yield();

        displayFrames[(size_t) k].clear();
    }

    frameBeingWritten.store (noFrame, release);
    frameBegun = noFrame;
    displayWriteIndex.store (0, release);
}

//==============================================================================
DisplayFrames::ScopedRead::ScopedRead (const DisplayFrames& framesToRead) noexcept
    : frames (framesToRead)
{
    for (int attempt = 0; attempt < readAttempts; ++attempt)
    {
        const int newest = (frames.displayWriteIndex.load (acquire) - 1) & frameMask;
        auto& count = frames.readers[(size_t) newest];

        count.fetch_add (1, sequential);

        if (frames.frameBeingWritten.load (sequential) != newest)
        {
            frameIndex = newest;
            return;
        }

        count.fetch_sub (1, release);
    }
}

DisplayFrames::ScopedRead::~ScopedRead()
{
    // Release: the writer that sees the count drop sees this reader's reads finished.
    if (frameIndex >= 0)
        frames.readers[(size_t) frameIndex].fetch_sub (1, release);
}

const DisplayPoint* DisplayFrames::ScopedRead::data() const noexcept
{
    return frameIndex >= 0 ? frames.displayFrames[(size_t) frameIndex].data : nullptr;
}
