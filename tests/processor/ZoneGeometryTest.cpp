#include <gtest/gtest.h>

#include "ProcessorFixture.h"

#include <chrono>
#include <limits>
#include <thread>

namespace
{
    using ZoneGeometryFixture = ProcessorFixture;
}

TEST_F (ZoneGeometryFixture, NonFiniteCornersNeverLeaveTheMap)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (float v : bad)
    {
        // A host may write anything into the value the dispatch reads back.
        p.parameters.getRawParameterValue ("parZ1tlX")->store (v);
        p.parameters.getRawParameterValue ("parZ1brY")->store (v);
        p.rebuildZone (0);
        const auto rect = p.getZoneRect (0);
        EXPECT_GE (rect.x, 0);
        EXPECT_LE (rect.x + rect.w, 511);
        EXPECT_GE (rect.y, 0);
        EXPECT_LE (rect.y + rect.h, 511);
    }
}

TEST_F (ZoneGeometryFixture, ZoneRedrawsWaitForTheRunningAudioBlock)
{
    // The audio thread holds processorLock for a whole block; a redraw must not run inside it.
    std::atomic<bool> locked { false }, release { false };
    std::thread audio ([&]
    {
        const juce::ScopedLock sl (ProcessorAccess::processorLock (p));
        locked = true;
        while (! release)
            std::this_thread::yield();
    });

    while (! locked)
        std::this_thread::yield();

    std::atomic<bool> redrawn { false };
    std::thread edit ([&]
    {
        set ("parNumZones", 2);
        set ("parZ2brX", 0.5f);
        set ("parZ2brY", 0.5f);
        redrawn = true;
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_FALSE (redrawn.load()) << "the redraw ran while the block held the lock";
    EXPECT_EQ (countCells (0x02), 0);

    release = true;
    audio.join();
    edit.join();
    EXPECT_GT (countCells (0x02), 0);

    // Every way out of a redraw leaves the lock: another thread can take it at once.
    std::thread other ([&] { EXPECT_TRUE (ProcessorAccess::processorLock (p).tryEnter()); ProcessorAccess::processorLock (p).exit(); });
    other.join();
}
