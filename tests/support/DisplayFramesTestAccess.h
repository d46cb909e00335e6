#pragma once

#include "DisplayFrames.h"

#include <algorithm>

// The tests' one way into the display frames, as they lie, without the readers' claims.
struct DisplayFrames::TestAccess
{
    static int writeIndex (const DisplayFrames& f)                 { return f.displayWriteIndex.load (std::memory_order_acquire); }
    static void setWriteIndex (DisplayFrames& f, int index)        { f.displayWriteIndex.store (index, std::memory_order_release); }

    static DisplayPoint* frame (DisplayFrames& f, int k)           { return f.displayFrames[(size_t) k].data; }
    static const DisplayPoint* frame (const DisplayFrames& f, int k) { return f.displayFrames[(size_t) k].data; }

    // The frame the writer fills next, unless a reader holds it, and the newest complete one.
    static DisplayPoint* nextFrame (DisplayFrames& f)              { return frame (f, writeIndex (f)); }
    static const DisplayPoint* newestFrame (const DisplayFrames& f) { return frame (f, (writeIndex (f) - 1) & (numFrames - 1)); }

    // Where the frames' records live; they never move.
    static std::array<const DisplayPoint*, numFrames> storage (const DisplayFrames& f)
    {
        std::array<const DisplayPoint*, numFrames> pointers {};

        for (int k = 0; k < numFrames; ++k)
            pointers[(size_t) k] = frame (f, k);

        return pointers;
    }

    // Puts the points at the start of frame k, zeroes the rest of it and publishes it.
    template <typename Points>
    static void publish (DisplayFrames& f, int k, const Points& points)
    {
        auto* records = frame (f, k);
        std::fill (records, records + recordsPerFrame, DisplayPoint { 0.0f, 0.0f, 0.0f, 0 });
        std::copy (std::begin (points), std::end (points), records);
        setWriteIndex (f, (k + 1) & (numFrames - 1));
    }
};

using DisplayFramesAccess = DisplayFrames::TestAccess;
