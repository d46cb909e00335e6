#include "DisplayFramesTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    constexpr int numFrames = DisplayFrames::numFrames;
    constexpr int records = DisplayFrames::recordsPerFrame;

    // Every record of the frame carries the stamp in all four fields.
    void stamp (DisplayPoint* frame, int32_t value)
    {
        for (int i = 0; i < records; ++i)
            frame[i] = { (float) value, (float) value, (float) value, value };
    }

    // The one stamp every record carries, or -1 when the records disagree (a torn frame).
    int32_t stampOf (const DisplayPoint* frame)
    {
        const int32_t value = frame[0].age;

        for (int i = 0; i < records; ++i)
        {
            const auto& p = frame[i];

            if (p.age != value || p.pan != (float) value || p.row != (float) value || p.amplitude != (float) value)
                return -1;
        }

        return value;
    }

    int32_t writeStampedFrame (DisplayFrames& frames, int32_t value)
    {
        stamp (frames.beginFrame(), value);
        frames.publishFrame();
        return value;
    }
}

TEST (DisplayFrames, StartZeroWithTheLastFrameAsTheNewest)
{
    DisplayFrames frames;
    EXPECT_EQ (DisplayFramesAccess::writeIndex (frames), 0);

    for (int k = 0; k < numFrames; ++k)
        EXPECT_EQ (stampOf (DisplayFramesAccess::frame (frames, k)), 0) << k;

    const DisplayFrames::ScopedRead newest (frames);
    EXPECT_EQ (newest.getFrameIndex(), numFrames - 1);
    EXPECT_EQ (newest.data(), DisplayFramesAccess::frame (frames, numFrames - 1));
    EXPECT_EQ (newest.size(), records);
}

TEST (DisplayFrames, WithoutReadersTheFramesAreWrittenInTurnAndEachIsPublished)
{
    DisplayFrames frames;

    for (int32_t n = 1; n <= 2 * numFrames + 1; ++n)
    {
        const int expected = (n - 1) % numFrames;
        EXPECT_EQ (frames.beginFrame(), DisplayFramesAccess::frame (frames, expected)) << n;
        EXPECT_EQ (DisplayFramesAccess::writeIndex (frames), expected) << "published only once written";

        stamp (DisplayFramesAccess::frame (frames, expected), n);
        frames.publishFrame();
        EXPECT_EQ (DisplayFramesAccess::writeIndex (frames), (expected + 1) % numFrames);

        const DisplayFrames::ScopedRead newest (frames);
        EXPECT_EQ (newest.getFrameIndex(), expected);
        EXPECT_EQ (stampOf (newest.data()), n);
    }
}

TEST (DisplayFrames, RecordsLeftAloneKeepWhatTheSameFrameHeldBefore)
{
    DisplayFrames frames;

    for (int32_t n = 1; n <= 3 * numFrames; ++n)
    {
        auto* frame = frames.beginFrame();
        frame[0].age = n;                           // every time
        if (n <= numFrames)
            frame[1].age = 100 + n;                 // only in the first round
        frames.publishFrame();
    }

    for (int k = 0; k < numFrames; ++k)
    {
        EXPECT_EQ (DisplayFramesAccess::frame (frames, k)[0].age, 2 * numFrames + k + 1);
        EXPECT_EQ (DisplayFramesAccess::frame (frames, k)[1].age, 100 + k + 1);
    }
}

// A render thread that stalls holds its frame as long as it likes; the writer goes round it.
TEST (DisplayFrames, AHeldFrameIsNeverWrittenAndTheWriterGoesOn)
{
    DisplayFrames frames;
    writeStampedFrame (frames, 1);

    const DisplayFrames::ScopedRead held (frames);
    ASSERT_EQ (held.getFrameIndex(), 0);

    for (int32_t n = 2; n < 2 + 5 * numFrames; ++n)
    {
        writeStampedFrame (frames, n);
        EXPECT_EQ (stampOf (held.data()), 1) << "the held frame is untouched";

        const DisplayFrames::ScopedRead newest (frames);
        EXPECT_NE (newest.getFrameIndex(), 0);
        EXPECT_EQ (stampOf (newest.data()), n) << "every frame is still published";
    }
}

TEST (DisplayFrames, WithEveryFrameHeldTheWriterWritesAsideAndPublishesNothing)
{
    DisplayFrames frames;
    std::vector<std::unique_ptr<DisplayFrames::ScopedRead>> held;

    for (int32_t n = 1; n <= numFrames; ++n)
    {
        writeStampedFrame (frames, n);
        held.push_back (std::make_unique<DisplayFrames::ScopedRead> (frames));
        ASSERT_EQ (stampOf (held.back()->data()), n);
    }

    const int index = DisplayFramesAccess::writeIndex (frames);
    auto* aside = frames.beginFrame();

    for (int k = 0; k < numFrames; ++k)
        EXPECT_NE (aside, DisplayFramesAccess::frame (frames, k));

    stamp (aside, 99);
    frames.publishFrame();
    EXPECT_EQ (DisplayFramesAccess::writeIndex (frames), index);

    for (int k = 0; k < numFrames; ++k)
        EXPECT_EQ (stampOf (held[(size_t) k]->data()), k + 1);

    // Once one is let go, the writer uses it again.
    held[1].reset();
    writeStampedFrame (frames, 100);
    EXPECT_EQ (stampOf (DisplayFramesAccess::frame (frames, 1)), 100);
    EXPECT_EQ (DisplayFramesAccess::writeIndex (frames), 2);
}

TEST (DisplayFrames, ClearZeroesEveryFrameAndRestartsTheRing)
{
    DisplayFrames frames;
    const auto storage = DisplayFramesAccess::storage (frames);

    for (int32_t n = 1; n <= 6; ++n)
        writeStampedFrame (frames, n);

    frames.clear();

    EXPECT_EQ (DisplayFramesAccess::writeIndex (frames), 0);
    EXPECT_EQ (DisplayFramesAccess::storage (frames), storage);

    for (int k = 0; k < numFrames; ++k)
        EXPECT_EQ (stampOf (DisplayFramesAccess::frame (frames, k)), 0) << k;
}

TEST (DisplayFrames, ClearWaitsForAReaderToLetGoOfItsFrame)
{
    DisplayFrames frames;
    writeStampedFrame (frames, 5);

    auto held = std::make_unique<DisplayFrames::ScopedRead> (frames);
    std::atomic<bool> cleared { false };
    std::thread clearing ([&] { frames.clear(); cleared = true; });

    // However long this takes, the held frame stays as it was until it is let go.
    for (int i = 0; i < 200 && ! cleared; ++i)
        std::this_thread::yield();

    EXPECT_FALSE (cleared.load());
    EXPECT_EQ (stampOf (held->data()), 5);

    held.reset();
    clearing.join();
    EXPECT_TRUE (cleared.load());
    EXPECT_EQ (stampOf (DisplayFramesAccess::frame (frames, 0)), 0);
}

// The audio thread writes frames as fast as it can while a render thread reads them, sometimes
// stalling with a frame held until several more frames are published. Every frame the reader holds
// carries one stamp in every record, and the writer finishes without waiting for the reader.
TEST (DisplayFrames, AReaderOnAnotherThreadNeverSeesATornFrame)
{
    DisplayFrames frames;
    constexpr int32_t framesToWrite = 4000;
    std::atomic<int32_t> published { 0 };
    std::atomic<bool> writerDone { false };
    int reads = 0, stalls = 0, torn = 0, missed = 0;

    std::thread reader ([&]
    {
        for (int n = 0; ! writerDone; ++n)
        {
            const DisplayFrames::ScopedRead read (frames);

            if (read.data() == nullptr)
            {
                ++missed;
                continue;
            }

            const auto seen = stampOf (read.data());

            if (seen < 0)
                ++torn;

            // Now and then a stall: the frame stays held while the writer laps the ring twice.
            if (n % 16 == 0)
            {
                const auto until = published.load() + 2 * numFrames;

                while (published.load() < until && ! writerDone)
                    std::this_thread::yield();

                if (stampOf (read.data()) != seen)
                    ++torn;

                ++stalls;
            }

            ++reads;
        }
    });

    for (int32_t n = 1; n <= framesToWrite; ++n)
        published = writeStampedFrame (frames, n);

    writerDone = true;
    reader.join();

    EXPECT_EQ (torn, 0);
    EXPECT_GT (reads, 0);
    EXPECT_EQ (missed, 0);

    const DisplayFrames::ScopedRead last (frames);
    EXPECT_EQ (stampOf (last.data()), framesToWrite);
    RecordProperty ("stalls", stalls);
}
