/*
 * Tests how PointBuffer::fillVertices turns a frame of DisplayPoint records (pan, row, amplitude,
 * age) into PointVertex records, and how DisplayFrames hands a reader the frame behind its write
 * index. The vertex tests fix the mapping: x is the pan, y is (row + 1) / 256 - 1, z is 1, and
 * brightness f is intensity × log10(amplitude). The age picks a colour from the default table,
 * which is scaled by f, while alpha is f. The frame tests reach into the engine's ring through the
 * test access helpers to set the write index and inspect its storage.
 */
#include <gtest/gtest.h>

#include "PointBuffer.h"
#include "TestHelpers.h"
#include "SpectralEngineTestAccess.h"

#include <cmath>
#include <vector>

namespace
{
    // Runs fillVertices over a whole frame with the default age colours and returns what it wrote.
    std::vector<PointVertex> build (const std::vector<DisplayPoint>& frame, float intensity)
    {
        std::vector<PointVertex> out;
        PointBuffer::fillVertices (out, frame.data(), (int) frame.size(), intensity, PointBuffer::defaultAgeColours());
        return out;
    }

    struct RGB { float r, g, b; };
}

TEST (PointVertices, SkipsRowsOffTheDisplayAndQuietBins)
{
    // Rows of 512 and above and amplitudes at or below 0.01 are dropped; row 511.99 gives y =
    // 512.99 / 256 - 1 ≈ 1.004 and is still kept, even though it lies above 1.
    const std::vector<DisplayPoint> frame {
        { 0.1f, 512.0f,   100.0f,  0 },     // at or above 22050 Hz
        { 0.2f, 600.0f,   100.0f,  0 },
        { 0.3f, 100.0f,   0.01f,   0 },     // not above 0.01
        { 0.4f, 100.0f,   0.0f,    0 },
        { 0.5f, 100.0f,  -5.0f,    0 },
        { 0.6f, 511.99f,  100.0f,  0 },     // kept: drawn above the clip volume and discarded by OpenGL
        { 0.7f, 0.0f,     0.0101f, 0 },
    };

    const auto vertices = build (frame, 0.5f);

    ASSERT_EQ (vertices.size(), 2u);
    EXPECT_FLOAT_EQ (vertices[0].x, 0.6f);
    EXPECT_GT (vertices[0].y, 1.0f);
    EXPECT_FLOAT_EQ (vertices[1].x, 0.7f);
}

TEST (PointVertices, PositionAndBrightness)
{
    struct Case { float pan, row, amplitude, intensity, expectedY, expectedF; };

    // Worked rows: 0 gives 1/256 - 1 = -0.99609375, 383 gives 384/256 - 1 = 0.5, and 300.5 gives
    // 45.5/256. Amplitude 10000 at intensity 2 gives brightness 2 × 4 = 8, which is not clamped to
    // 1.
    const Case cases[] = {
        { -1.0f, 0.0f,   100.0f,   0.5f,  -0.99609375f, 1.0f },
        {  1.0f, 511.0f, 100.0f,   0.25f,  1.0f,        0.5f },
        {  0.0f, 255.0f, 1.0f,     0.5f,   0.0f,        0.0f },     // amplitude 1 adds nothing
        {  0.3f, 383.0f, 0.5f,     1.0f,   0.5f,        std::log10 (0.5f) },  // negative: adds nothing
        {  0.3f, 127.0f, 1000.0f,  0.0f,  -0.5f,        0.0f },     // intensity 0 hides the cloud
        { -0.5f, 300.5f, 1.0e4f,   2.0f,   45.5f / 256.0f, 8.0f },
    };

    for (const auto& c : cases)
    {
        const auto vertices = build ({ { c.pan, c.row, c.amplitude, 0 } }, c.intensity);
        ASSERT_EQ (vertices.size(), 1u) << "row " << c.row;

        const auto& v = vertices[0];
        EXPECT_FLOAT_EQ (v.x, c.pan);
        EXPECT_FLOAT_EQ (v.y, c.expectedY) << "row " << c.row;
        EXPECT_FLOAT_EQ (v.z, 1.0f);
        EXPECT_FLOAT_EQ (v.a, c.expectedF) << "amplitude " << c.amplitude;

        // Age 0 is white: every channel carries the brightness.
        EXPECT_FLOAT_EQ (v.r, c.expectedF);
        EXPECT_FLOAT_EQ (v.g, c.expectedF);
        EXPECT_FLOAT_EQ (v.b, c.expectedF);
    }
}

TEST (PointVertices, AgeColoursClampedIntoTheTable)
{
    struct Case { int age; RGB colour; };

    // Ages 0 to 9 index the table directly; any age below 0, down to the smallest int32, takes the
    // age 0 entry, and any age above 9 takes the age 9 entry.
    const Case cases[] = {
        { -1,  { 1.0f, 1.0f,  1.0f } },     // counts as age 0: white
        { 0,   { 1.0f, 1.0f,  1.0f } },
        { 1,   { 1.0f, 1.0f,  0.5f } },
        { 2,   { 1.0f, 1.0f,  0.0f } },
        { 3,   { 1.0f, 0.75f, 0.0f } },
        { 4,   { 1.0f, 0.5f,  0.0f } },
        { 5,   { 1.0f, 0.25f, 0.0f } },
        { 6,   { 1.0f, 0.0f,  0.5f } },
        { 7,   { 1.0f, 0.0f,  1.0f } },
        { 8,   { 0.5f, 0.0f,  1.0f } },
        { 9,   { 0.0f, 0.0f,  1.0f } },
        { 40,  { 0.0f, 0.0f,  1.0f } },     // counts as age 9: blue
        { std::numeric_limits<int32_t>::min(), { 1.0f, 1.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        // Amplitude 100 at intensity 0.25 gives f = 0.5: the colour scaled by it, alpha f.
        const auto vertices = build ({ { 0.0f, 200.0f, 100.0f, c.age } }, 0.25f);
        ASSERT_EQ (vertices.size(), 1u);

        EXPECT_FLOAT_EQ (vertices[0].r, c.colour.r * 0.5f) << "age " << c.age;
        EXPECT_FLOAT_EQ (vertices[0].g, c.colour.g * 0.5f) << "age " << c.age;
        EXPECT_FLOAT_EQ (vertices[0].b, c.colour.b * 0.5f) << "age " << c.age;
        EXPECT_FLOAT_EQ (vertices[0].a, 0.5f);
    }
}

TEST (PointVertices, KeepsBinOrderAndReusesStorage)
{
    // Every third bin (i % 3 == 0, which is 1366 of the 4096 bins, from 0 to 4095) is silent and
    // dropped. Rows i % 512 stay below 512, so 2730 vertices remain, with x = i / 4096 rising
    // strictly.
    std::vector<DisplayPoint> frame (4096);

    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = { (float) i / 4096.0f, (float) (i % 512), (i % 3 == 0) ? 0.0f : 10.0f, (int32_t) (i % 12) };

    std::vector<PointVertex> out;
    out.reserve (4096);
    const auto* storage = out.data();

    // Three refills into a vector whose capacity was reserved up front must keep the same data
    // pointer.
    for (int pass = 0; pass < 3; ++pass)
    {
        PointBuffer::fillVertices (out, frame.data(), (int) frame.size(), 1.0f, PointBuffer::defaultAgeColours());
        EXPECT_EQ (out.data(), storage) << "refilled in place";
    }

    ASSERT_EQ (out.size(), 4096u - 1366u);

    for (size_t k = 1; k < out.size(); ++k)
        EXPECT_LT (out[k - 1].x, out[k].x);

    // A frame that yields nothing empties the list.
    PointBuffer::fillVertices (out, frame.data(), 1, 1.0f, PointBuffer::defaultAgeColours());
    EXPECT_TRUE (out.empty());
    // A null frame pointer with a nonzero count also yields an empty list.
    PointBuffer::fillVertices (out, nullptr, 4096, 1.0f, PointBuffer::defaultAgeColours());
    EXPECT_TRUE (out.empty());
}

TEST (DisplayFrames, ReadsTheFrameBehindTheWriteIndex)
{
    TessarineAudioProcessor p;
    auto& frames = EngineAccess::displayFrames (ProcessorAccess::engine (p));

    // After setup nothing is published yet: frame 3 is read, and it is all zero.
    EXPECT_EQ (DisplayFramesAccess::writeIndex (frames), 0);
    EXPECT_EQ (DisplayFrames::ScopedRead (p.getDisplayFrames()).getFrameIndex(), 3);

    std::vector<PointVertex> out;
    {
        const DisplayFrames::ScopedRead newest (p.getDisplayFrames());
        ASSERT_EQ (newest.data(), DisplayFramesAccess::frame (frames, 3));
        // Even at intensity 2 nothing is produced, which shows that the zeroed frame holds only
        // bins with amplitude 0.
        PointBuffer::fillVertices (out, newest.data(), newest.size(), 2.0f, PointBuffer::defaultAgeColours());
    }
    EXPECT_TRUE (out.empty());

    // written & 3 wraps the write index the way the four-frame ring does, so written 4 stores 0
    // and the read index is 3, which equals written - 1 in every pass.
    for (int written = 1; written <= 4; ++written)
    {
        DisplayFramesAccess::setWriteIndex (frames, written & 3);
        EXPECT_EQ (DisplayFrames::ScopedRead (p.getDisplayFrames()).getFrameIndex(), written - 1);
    }
}

TEST (DisplayFrames, FramesLiveAsLongAsTheEngine)
{
    TessarineAudioProcessor p;
    auto& frames = EngineAccess::displayFrames (ProcessorAccess::engine (p));
    const auto framesBefore = DisplayFramesAccess::storage (frames);

    // Marks frame 1 and moves the write index, so the test can see both of them cleared by the
    // next setup.
    DisplayFramesAccess::frame (frames, 1)[7] = { 0.5f, 300.0f, 100.0f, 2 };
    DisplayFramesAccess::setWriteIndex (frames, 2);

    p.prepareToPlay (96000.0, 512);
    p.releaseResources();
    p.prepareToPlay (44100.0, 256);

    // Setup zeroes the frames in place and starts the ring again; the reader's pointers stay valid.
    EXPECT_EQ (DisplayFramesAccess::storage (frames), framesBefore);
    EXPECT_EQ (DisplayFramesAccess::frame (frames, 1)[7].amplitude, 0.0f);
    EXPECT_EQ (DisplayFrames::ScopedRead (p.getDisplayFrames()).getFrameIndex(), 3);
}
