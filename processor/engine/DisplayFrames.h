#pragma once

#include "EngineBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>

// One frequency bin as the display sees it.
struct DisplayPoint
{
    float pan;
    float row;
    float amplitude;
    int32_t age;
};

static_assert (sizeof (DisplayPoint) == 16, "the display reads four 32-bit values per record");

// The ring of display frames that the engine fills on the audio thread and the display reads on its
// render thread, without a lock and without the audio thread ever waiting.
//
// displayWriteIndex names the frame written next; the newest complete frame is the one behind it. A
// reader claims the frame it reads, and the writer never writes a claimed frame: it takes the next
// one instead, and when every frame is claimed it writes a scratch frame that is never published.
// Each frame keeps its own records: a record the writer leaves alone keeps the value it held in
// that frame before.
//
// How the two sides meet: the writer marks the frame it is about to write, then looks for readers of
// it; a reader counts itself into a frame, then looks for the writer's mark. Both marks are
// sequentially consistent, so at least one side sees the other and steps aside: the writer to
// another frame, the reader to retry. A reader therefore reads either a frame that no write touches
// until it lets go, or it retries.
class DisplayFrames
{
public:
    static constexpr int numFrames = 4;
    static constexpr int recordsPerFrame = 4096;

    // Every frame zero, the ring at frame 0. Throws std::bad_alloc.
    DisplayFrames();

    //==============================================================================
    // The writer's side: one writer at a time (the engine, under its lock).

    // The frame to fill now: the frame at displayWriteIndex, or the first one after it that no reader
    // holds, or the scratch frame. Never waits.
    DisplayPoint* beginFrame() noexcept;

    // Publishes the frame that beginFrame gave, unless it was the scratch frame.
    void publishFrame() noexcept;

    // Every frame zero and the ring back at frame 0, as after construction. Not for the audio
    // thread: it waits for readers still holding a frame, each for the moment of one read.
    void clear() noexcept;

    //==============================================================================
    // The reader's side: holds the newest complete frame, unchanged, for its lifetime. Any number
    // of readers may read at once.
    class ScopedRead
    {
    public:
        explicit ScopedRead (const DisplayFrames& framesToRead) noexcept;
        ~ScopedRead();

        // The frame's records, or nullptr in the rare case that every attempt met the writer.
        const DisplayPoint* data() const noexcept;
        int size() const noexcept                   { return recordsPerFrame; }
        // 0 .. numFrames - 1, or -1 without a frame.
        int getFrameIndex() const noexcept          { return frameIndex; }

    private:
        const DisplayFrames& frames;
        int frameIndex = -1;

        JUCE_DECLARE_NON_COPYABLE (ScopedRead)
    };

    // Tests reach the frames and the index through this.
    struct TestAccess;

private:
    friend struct TestAccess;

    static constexpr int noFrame = -1;
    static constexpr int scratchFrame = numFrames;

    std::array<EngineBuffer<DisplayPoint>, numFrames> displayFrames;
    EngineBuffer<DisplayPoint> scratch;
    std::atomic<int> displayWriteIndex { 0 };

    // The frame the writer is writing (noFrame between frames), and how many readers hold each frame.
    std::atomic<int> frameBeingWritten { noFrame };
    mutable std::array<std::atomic<int>, numFrames> readers {};

    // The writer's own note of the frame beginFrame gave.
    int frameBegun = noFrame;

    JUCE_DECLARE_NON_COPYABLE (DisplayFrames)
};
