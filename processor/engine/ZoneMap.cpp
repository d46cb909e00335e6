#include "ZoneMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr uint64_t everyByte = 0x0101010101010101ull;

    // Eight cells per step; a span is at most one row, so the tail loop is short.
    inline void orSpan (uint8_t* p, int count, uint8_t mask) noexcept
    {
        const uint64_t pattern = everyByte * mask;

        for (; count >= 8; count -= 8, p += 8)
        {
            uint64_t v;
            std::memcpy (&v, p, sizeof v);
            v |= pattern;
            std::memcpy (p, &v, sizeof v);
        }

        for (; count > 0; --count, ++p)
            *p = (uint8_t) (*p | mask);
    }

    // A damaged saved state or a careless host can hand us NaN or infinities; they would survive
    // min/abs and turn the rounding below into garbage.
    inline float finiteOrZero (float v) noexcept
    {
        return std::isfinite (v) ? v : 0.0f;
    }

    // Rounds to the nearest integer with ties to even, bit for bit as juce::roundToInt does it:
    // adding 1.5 * 2^52 pushes the fraction out of the double's mantissa, leaving the rounded
    // integer in its low 32 bits. Values are first saturated well beyond anything the limits let
    // through, so huge or infinite products end up at the same limited rectangle instead of
    // wrapping around.
    inline int roundToCells (float v) noexcept
    {
        constexpr float saturation = 1048576.0f;
        v = std::min (std::max (v, -saturation), saturation);

        const double shifted = (double) v + 6755399441055744.0;
        uint64_t bits;
        std::memcpy (&bits, &shifted, sizeof bits);
        return (int) (int32_t) (uint32_t) bits;
    }

    // The midpoint walk over one quadrant of the ellipse b^2 x^2 + a^2 y^2 = a^2 b^2, starting at
    // the top (x 0, y b) and calling rowDone (y, X(y)) once for each row y = b .. 0 as it ends.
    // t is e(x + 1/2, y - 1/2) - (a^2 + b^2) / 4 kept incrementally; the three limits are the
    // real-valued midpoint tests moved to integers (McIlroy's criteria), so the decisions are
    // exact. Every intermediate fits 32 bits for radii up to ZoneMap::maxEllipseRadius. b must
    // be at least 1: the walk has no row to finish for b = 0.
    template <typename RowDone>
    inline void walkEllipse (int32_t a, int32_t b, RowDone&& rowDone) noexcept
    {
        const int32_t a2 = a * a;
        const int32_t b2 = b * b;
        const int32_t widenLimit = -(a2 / 4 + a % 2 + b2);
        const int32_t sideLimit = -(b2 / 4 + b % 2);
        const int32_t dropLimit = -(b2 / 4 + b % 2 + a2);

        int32_t x = 0;
        int32_t y = b;
        int32_t t = -a2 * b;

        while (y >= 0 && x <= a)
        {
            if (t + b2 * x <= widenLimit || t + a2 * y <= sideLimit)
            {
                ++x;
                t += 2 * b2 * x;
            }
            else if (t - a2 * y > dropLimit)
            {
                rowDone (y, x);
                --y;
                t -= 2 * a2 * y;
            }
            else
            {
                rowDone (y, x);
                ++x;
                t += 2 * b2 * x;
                --y;
                t -= 2 * a2 * y;
            }
        }
    }
}

ZoneMap::ZoneMap()
    : cells ((size_t) numCells, 0)
{
}

uint8_t ZoneMap::getCell (int row, int col) const noexcept
{
    if (row < 0 || row >= size || col < 0 || col >= size)
        return 0;

    return cells[(size_t) row * size + (size_t) col];
}

void ZoneMap::clearZonePlane (int z) noexcept
{
    if (z < 0 || z >= numZones)
        return;

    // The bit sits at the same place in each of the eight bytes, so no shift crosses a byte.
    const uint64_t keep = ~(everyByte << z);
    auto* p = cells.data();

    for (int i = 0; i < numCells; i += 8)
    {
        uint64_t v;
        std::memcpy (&v, p + i, sizeof v);
        v &= keep;
        std::memcpy (p + i, &v, sizeof v);
    }
}

void ZoneMap::orBox (int64_t firstRow, int64_t lastRow, int64_t firstCol, int64_t lastCol, uint8_t mask) noexcept
{
    firstRow = std::max<int64_t> (firstRow, 0);
    lastRow = std::min<int64_t> (lastRow, size - 1);
    firstCol = std::max<int64_t> (firstCol, 0);
    lastCol = std::min<int64_t> (lastCol, size - 1);

    if (mask == 0 || firstRow > lastRow || firstCol > lastCol)
        return;

    const auto count = (int) (lastCol - firstCol + 1);
    auto* p = cells.data() + firstRow * size + firstCol;

    for (auto row = firstRow; row <= lastRow; ++row, p += size)
        orSpan (p, count, mask);
}

void ZoneMap::fillMapRect (int firstCol, int firstRow, int width, int height, uint8_t mask) noexcept
{
    orBox (firstRow, (int64_t) firstRow + height - 1, firstCol, (int64_t) firstCol + width - 1, mask);
}

void ZoneMap::fillMapEllipse (int cx, int cy, int a, int b, uint8_t mask) noexcept
{
    fillEllipse (cx, cy, a, b, mask);
}

void ZoneMap::fillEllipse (int64_t cx, int64_t cy, int a, int b, uint8_t mask) noexcept
{
    if (a < 0 || b < 0 || mask == 0)
        return;

    a = std::min (a, maxEllipseRadius);
    b = std::min (b, maxEllipseRadius);

    if (cx + a < 0 || cx - a >= size || cy + b < 0 || cy - b >= size)
        return;

    if (b == 0)
    {
        orBox (cy, cy, cx - a, cx + a, mask);
        return;
    }

    auto* base = cells.data();

    // Each row ends exactly once in the walk, so it is written straight away, mirrored about cy.
    walkEllipse (a, b, [&] (int32_t y, int32_t halfWidth)
    {
        const auto firstCol = std::max<int64_t> (cx - halfWidth, 0);
        const auto lastCol = std::min<int64_t> (cx + halfWidth, size - 1);

        if (firstCol > lastCol)
            return;

        const auto count = (int) (lastCol - firstCol + 1);
        const auto upper = cy + y;
        const auto lower = cy - y;

        if (upper >= 0 && upper < size)
            orSpan (base + upper * size + firstCol, count, mask);

        if (y != 0 && lower >= 0 && lower < size)
            orSpan (base + lower * size + firstCol, count, mask);
    });
}

void ZoneMap::drawZoneIntoMap (const ZoneRect& r, int z, bool ellipse) noexcept
{
    if (z < 0 || z >= numZones || r.w <= 0 || r.h <= 0)
        return;

    const auto mask = (uint8_t) (1u << z);

    // Widened so that no rectangle, however far off, overflows on the way to being clipped.
    const int64_t x = r.x;
    const int64_t w = r.w;
    const int64_t h = r.h;

    // The zone's y runs downward from the top of the square, the map's rows upward from the
    // bottom: the zone's top edge is the exclusive upper bound of its rows, so they end at
    // 510 - y and start h rows lower.
    const int64_t rowsEnd = (int64_t) (size - 1) - r.y;
    const int64_t rowsStart = rowsEnd - h;

    if (ellipse)
        fillEllipse ((2 * x + w) >> 1, (rowsEnd + rowsStart) >> 1, r.w >> 1, r.h >> 1, mask);
    else
        orBox (rowsStart, rowsEnd - 1, x, x + w - 1, mask);
}

ZoneRect ZoneMap::getZoneRect (float tlX, float tlY, float brX, float brY) noexcept
{
    tlX = finiteOrZero (tlX);
    tlY = finiteOrZero (tlY);
    brX = finiteOrZero (brX);
    brY = finiteOrZero (brY);

    const auto cellsPerUnit = (float) size;

    ZoneRect r;
    r.x = roundToCells (std::min (tlX, brX) * cellsPerUnit);
    r.y = roundToCells (std::min (tlY, brY) * cellsPerUnit);
    r.w = roundToCells (std::abs (tlX - brX) * cellsPerUnit);
    r.h = roundToCells (std::abs (tlY - brY) * cellsPerUnit);

    // Inside the 511 x 511 cells from (0, 0); a zone past the right or bottom edge is moved in,
    // keeping its size.
    const int limit = size - 1;
    r.w = std::min (r.w, limit);
    r.h = std::min (r.h, limit);
    r.x = r.x < 0 ? 0 : std::min (r.x, limit - r.w);
    r.y = r.y < 0 ? 0 : std::min (r.y, limit - r.h);
    return r;
}

void ZoneMap::getEllipseHalfWidths (int a, int b, int* halfWidths) noexcept
{
    if (halfWidths == nullptr || a < 0 || b < 0 || a > maxEllipseRadius || b > maxEllipseRadius)
        return;

    if (b == 0)
    {
        halfWidths[0] = a;
        return;
    }

    walkEllipse (a, b, [halfWidths] (int32_t y, int32_t halfWidth) { halfWidths[y] = halfWidth; });
}
