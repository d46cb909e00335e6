/*
 * Tests ZoneMap's three stages. getZoneRect turns two normalized corners into a cell rectangle
 * limited to 511 cells. drawZoneIntoMap draws that rectangle or an ellipse into one bit plane of a
 * byte-per-cell grid stored row after row, taking each row's half-width from the walk exposed by
 * getEllipseHalfWidths. extentOf and spanOf read a plane back as a bounding box or per-row span,
 * and expectEllipsePlane rebuilds the expected plane from the half-width table alone.
 * referenceHalfWidths checks that table against exact 64-bit midpoint tests. Other tests clip
 * shapes at the map edges, feed NaNs, infinities and extreme integers, and require each draw or
 * clear to change only its own bit.
 */
#include "ZoneMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{
    constexpr int size = ZoneMap::size;

    // Field-wise equality lets cases compare whole rectangles; describe prints them when a check
    // fails.
    bool operator== (const ZoneRect& l, const ZoneRect& r)
    {
        return l.x == r.x && l.y == r.y && l.w == r.w && l.h == r.h;
    }

    std::string describe (const ZoneRect& r)
    {
        return "{x " + std::to_string (r.x) + ", y " + std::to_string (r.y)
             + ", w " + std::to_string (r.w) + ", h " + std::to_string (r.h) + "}";
    }

    // Each cell byte holds one bit per zone, so bit z says whether zone z covers the cell.
    bool covers (const ZoneMap& map, int row, int col, int z)
    {
        return (map.getCell (row, col) & (1u << z)) != 0;
    }

    // The bounding box and cell count of one bit plane; empty when count is 0.
    struct PlaneExtent
    {
        // The sentinels let the first covered cell set all four bounds through min and max; with
        // no covered cell they keep these values and count stays 0.
        int firstRow = INT_MAX, lastRow = INT_MIN, firstCol = INT_MAX, lastCol = INT_MIN;
        long count = 0;
    };

    PlaneExtent extentOf (const ZoneMap& map, int z)
    {
        PlaneExtent e;

        for (int row = 0; row < size; ++row)
        {
            for (int col = 0; col < size; ++col)
            {
                if (! covers (map, row, col, z))
                    continue;

                e.firstRow = std::min (e.firstRow, row);
                e.lastRow = std::max (e.lastRow, row);
                e.firstCol = std::min (e.firstCol, col);
                e.lastCol = std::max (e.lastCol, col);
                ++e.count;
            }
        }

        return e;
    }

    // The columns of one row covered by plane z, as a single span; unbroken is false when the
    // covered cells of the row are not contiguous.
    struct RowSpan
    {
        int first = -1, last = -1, count = 0;
        bool unbroken = true;
    };

    RowSpan spanOf (const ZoneMap& map, int row, int z)
    {
        RowSpan s;

        for (int col = 0; col < size; ++col)
        {
            if (! covers (map, row, col, z))
                continue;

            if (s.count == 0)
                s.first = col;

            s.last = col;
            ++s.count;
        }

        // The covered cells are contiguous exactly when the count equals the span length. Columns
        // 3, 4 and 6 give count 3 over a span of 4, so unbroken is false; an empty row counts as
        // unbroken.
        s.unbroken = s.count == 0 || s.count == s.last - s.first + 1;
        return s;
    }

    std::vector<int> halfWidths (int a, int b)
    {
        // There are b + 1 entries, one per row distance 0 to b, prefilled with -1 so a row the
        // walk never writes shows up as -1.
        std::vector<int> x ((size_t) b + 1, -1);
        ZoneMap::getEllipseHalfWidths (a, b, x.data());
        return x;
    }

    // The same walk decided by the midpoint tests themselves, e(x + 1, y - 1/2) <= 0 or
    // e(x + 1/2, y) <= 0 to widen, e(x + 1/2, y - 1) > 0 to drop a row without widening,
    // evaluated exactly at four times scale in 64 bits.
    std::vector<int> referenceHalfWidths (int a, int b)
    {
        // Prefilled the same way as halfWidths, so the vector comparison also matches rows left
        // unwritten.
        std::vector<int> x ((size_t) b + 1, -1);

        // With b 0 the ellipse is a single row at the full half-width a.
        if (b == 0)
        {
            x[0] = a;
            return x;
        }

        const int64_t a2 = (int64_t) a * a;
        const int64_t b2 = (int64_t) b * b;
        // e4 is four times b²x² + a²y² - a²b² at x = twiceX / 2, y = twiceY / 2. Doubling puts the
        // half-cell midpoints on integers, so the sign tests are exact; a value of 0 or less means
        // on or inside the ellipse.
        const auto e4 = [&] (int64_t twiceX, int64_t twiceY)
        {
            return b2 * twiceX * twiceX + a2 * twiceY * twiceY - 4 * a2 * b2;
        };

        int64_t cx = 0;
        int64_t cy = b;

        // For a 3, b 1, the walk starts at (0, 1) and widens twice, since e4(2, 1) = -23 and e4(4,
        // 1) = -11. At cx 2 both widen tests fail (9 and 25), but e4(5, 0) = -11 is inside, so row
        // 1 gets 2 and the walk steps diagonally. At (3, 0) nothing widens and e4(7, -2) = 49 > 0,
        // so row 0 gets 3, giving { 2, 3 } from the top.
        while (cy >= 0 && cx <= a)
        {
            if (e4 (2 * cx + 2, 2 * cy - 1) <= 0 || e4 (2 * cx + 1, 2 * cy) <= 0)
            {
                ++cx;
            }
            else if (e4 (2 * cx + 1, 2 * cy - 2) > 0)
            {
                // The next row's midpoint lies outside, so this row ends at cx and the walk steps
                // straight down.
                x[(size_t) cy] = (int) cx;
                --cy;
            }
            else
            {
                // The row below is still inside at cx + 1/2, so this row ends here and the walk
                // steps down and one column wider at once.
                x[(size_t) cy] = (int) cx;
                ++cx;
                --cy;
            }
        }

        return x;
    }

    // Checks that plane z holds exactly the ellipse around (cx, cy) with radii a, b, as far as
    // it lies inside the map: every row a centred span of half-width X(|v|), nothing elsewhere.
    void expectEllipsePlane (const ZoneMap& map, int z, int64_t cx, int64_t cy, int a, int b)
    {
        const auto x = halfWidths (a, b);

        for (int row = 0; row < size; ++row)
        {
            const auto v = std::abs ((int64_t) row - cy);
            // first 1 and last 0 form an empty range for rows beyond the radius, so the expected
            // count there is 0.
            int64_t first = 1, last = 0;

            if (v <= b)
            {
                // The expected span is cx ± X(v) clipped to columns 0 to size - 1, so ellipses
                // partly off the map are checked only where they land.
                first = std::max<int64_t> (cx - x[(size_t) v], 0);
                last = std::min<int64_t> (cx + x[(size_t) v], size - 1);
            }

            const auto span = spanOf (map, row, z);
            const auto expectedCount = first <= last ? (int) (last - first + 1) : 0;

            // These ASSERTs return from this helper only; gtest still marks the calling test as
            // failed.
            ASSERT_EQ (span.count, expectedCount) << "row " << row << ", a " << a << ", b " << b;

            if (expectedCount > 0)
            {
                ASSERT_TRUE (span.unbroken) << "row " << row;
                ASSERT_EQ (span.first, first) << "row " << row << ", a " << a << ", b " << b;
                ASSERT_EQ (span.last, last) << "row " << row << ", a " << a << ", b " << b;
            }
        }
    }
}

//==============================================================================
TEST (ZoneMap, StartsWithEveryCellZero)
{
    ZoneMap map;

    for (int i = 0; i < ZoneMap::numCells; ++i)
        ASSERT_EQ (map.data()[i], 0) << "cell " << i;
}

TEST (ZoneMap, CellsAreStoredRowAfterRow)
{
    ZoneMap map;
    // The arguments are column, row, width, height and mask. Column 7, row 3 puts the byte at 3 *
    // size + 7, and mask 0x10 is bit 4, the plane extentOf reads below.
    map.fillMapRect (7, 3, 1, 1, 0x10);

    EXPECT_EQ (map.data()[3 * size + 7], 0x10);
    EXPECT_EQ (map.getCell (3, 7), 0x10);
    EXPECT_EQ (extentOf (map, 4).count, 1);
}

//==============================================================================
struct CornerCase
{
    const char* name;
    float tlX, tlY, brX, brY;
    ZoneRect expected;
};

TEST (ZoneMapRect, CornersBecomeCells)
{
    // The names count cells at 512 to the unit, so 0.5009765625 is 256.5 cells. x is the smaller
    // corner's cell and w the span's, both rounded to nearest with halves going to the even
    // neighbour: zone 1 gives 0.35 × 512 = 179.2 → 179 and 0.3 × 512 = 153.6 → 154. Sizes are then
    // limited to 511 and positions moved back so x + w ≤ 511: the 0.9 to 1.0 case would give x
    // 461, w 51, and gets x 460.
    const CornerCase cases[] = {
        { "zone 1 defaults",              0.35f, 0.05f, 0.65f, 0.7f,  { 179, 26, 154, 333 } },
        { "defaults, corners swapped",    0.65f, 0.7f,  0.35f, 0.05f, { 179, 26, 154, 333 } },
        { "defaults, x swapped only",     0.65f, 0.05f, 0.35f, 0.7f,  { 179, 26, 154, 333 } },
        { "full square limited to 511",   0.0f,  0.0f,  1.0f,  1.0f,  { 0, 0, 511, 511 } },
        { "full square swapped",          1.0f,  1.0f,  0.0f,  0.0f,  { 0, 0, 511, 511 } },
        { "256.5 cells rounds down",      0.5009765625f, 0.25f, 0.75f, 0.5f, { 256, 128, 128, 128 } },   // w 127.5 -> 128
        { "257.5 cells rounds up",        0.5029296875f, 0.25f, 0.75f, 0.5f, { 258, 128, 126, 128 } },   // w 126.5 -> 126
        { "0.5 cells down rounds to 0",   0.25f, 0.0009765625f, 0.5f, 0.5f, { 128, 0, 128, 256 } },      // h 255.5 -> 256
        { "1.5 cells down rounds to 2",   0.25f, 0.0029296875f, 0.5f, 0.5f, { 128, 2, 128, 254 } },      // h 254.5 -> 254
        { "right edge moved inward",      0.9f,  0.25f, 1.0f,  0.5f,  { 460, 128, 51, 128 } },
        { "bottom edge moved inward",     0.25f, 0.9f,  0.5f,  1.0f,  { 128, 460, 128, 51 } },
        { "zero width",                   0.3f,  0.25f, 0.3f,  0.5f,  { 154, 128, 0, 128 } },
        { "half a cell wide is empty",    0.25f, 0.25f, 0.25f + 0.5f / 512.0f, 0.5f, { 128, 128, 0, 128 } },
        { "zero height",                  0.25f, 0.4f,  0.5f,  0.4f,  { 128, 205, 128, 0 } },
        { "left of and above the square", -0.25f, -0.125f, 0.25f, 0.5f, { 0, 0, 256, 320 } },
        { "right of the square",          1.5f,  0.0f,  2.0f,  0.5f,  { 255, 0, 256, 256 } },
    };

    for (const auto& c : cases)
    {
        const auto r = ZoneMap::getZoneRect (c.tlX, c.tlY, c.brX, c.brY);
        EXPECT_TRUE (r == c.expected) << c.name << ": got " << describe (r) << ", expected " << describe (c.expected);
    }
}

TEST (ZoneMapRect, NonFiniteCoordinateCountsAsZero)
{
    const float base[4] = { 0.35f, 0.05f, 0.65f, 0.7f };
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };

    for (int slot = 0; slot < 4; ++slot)
    {
        for (auto bad : badValues)
        {
            float corrupted[4] = { base[0], base[1], base[2], base[3] };
            float zeroed[4] = { base[0], base[1], base[2], base[3] };
            corrupted[slot] = bad;
            zeroed[slot] = 0.0f;

            // The expected rect comes from getZoneRect with 0 in that slot, so the substitute must
            // match through rounding and limits, not merely stay in range.
            const auto r = ZoneMap::getZoneRect (corrupted[0], corrupted[1], corrupted[2], corrupted[3]);
            const auto expected = ZoneMap::getZoneRect (zeroed[0], zeroed[1], zeroed[2], zeroed[3]);
            EXPECT_TRUE (r == expected) << "slot " << slot << " = " << bad << ": got " << describe (r);
        }
    }

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (ZoneMap::getZoneRect (nan, nan, nan, nan) == (ZoneRect { 0, 0, 0, 0 }));
}

TEST (ZoneMapRect, HugeCoordinatesStayInsideTheLimits)
{
    const float values[] = { 0.0f, 0.5f, 1.0f, -1.0f, 3.0e9f, -3.0e9f, 1.0e30f, -1.0e30f, FLT_MAX, -FLT_MAX,
                             std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };

    // Twelve values in each of four slots give 20736 rects, each inside the 511-cell square with x
    // + w and y + h at most 511.
    for (auto tlX : values)
    {
        for (auto tlY : values)
        {
            for (auto brX : values)
            {
                for (auto brY : values)
                {
                    const auto r = ZoneMap::getZoneRect (tlX, tlY, brX, brY);
                    const bool inside = r.w >= 0 && r.w <= 511 && r.h >= 0 && r.h <= 511
                                     && r.x >= 0 && r.x <= 511 - r.w && r.y >= 0 && r.y <= 511 - r.h;
                    ASSERT_TRUE (inside) << tlX << ", " << tlY << ", " << brX << ", " << brY << ": " << describe (r);
                }
            }
        }
    }

    // Spans too wide to represent still come out as the widest zone, not as a wrapped integer.
    EXPECT_TRUE (ZoneMap::getZoneRect (-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX) == (ZoneRect { 0, 0, 511, 511 }));
    // Both x corners lie far right, so the zone narrows to width 0 and is pushed back to x 511.
    EXPECT_TRUE (ZoneMap::getZoneRect (1.0e30f, 0.0f, 1.0e30f, 1.0f) == (ZoneRect { 511, 0, 0, 511 }));
    // The y corners are swapped and billions of cells apart, so h limits to 511 and y falls to 0.
    EXPECT_TRUE (ZoneMap::getZoneRect (0.25f, 3.0e9f, 0.5f, -3.0e9f) == (ZoneRect { 128, 0, 128, 511 }));
}

//==============================================================================
struct DrawCase
{
    const char* name;
    ZoneRect rect;
    bool ellipse;
    PlaneExtent expected;   // count -1: not checked
};

TEST (ZoneMapDraw, ZonesCoverTheirCells)
{
    // Rows run upward: a rectangle covers columns x to x + w - 1 and rows 510 - y - h + 1 to 510 -
    // y, so zone 1 (y 26, h 333) fills rows 152 to 484. An ellipse side of even size gains one
    // cell at its high-index end (w 10 covers columns 100 to 110), while an odd side matches the
    // rectangle (w 9 covers 100 to 108).
    const DrawCase cases[] = {
        { "zone 1 defaults, ellipse",         { 179, 26, 154, 333 }, true,  { 152, 484, 179, 333, -1 } },
        { "zone 1 defaults, rectangle",       { 179, 26, 154, 333 }, false, { 152, 484, 179, 332, 154L * 333 } },
        { "full square, rectangle",           { 0, 0, 511, 511 },    false, { 0, 510, 0, 510, 511L * 511 } },
        { "full square, ellipse",             { 0, 0, 511, 511 },    true,  { 0, 510, 0, 510, -1 } },
        { "right edge, rectangle",            { 460, 128, 51, 128 }, false, { 255, 382, 460, 510, 51L * 128 } },
        { "one cell wide ellipse",            { 100, 50, 1, 40 },    true,  { 421, 461, 100, 100, 41 } },
        { "one cell wide rectangle",          { 100, 50, 1, 40 },    false, { 421, 460, 100, 100, 40 } },
        { "one cell high, even width",        { 100, 50, 10, 1 },    true,  { 460, 460, 100, 110, 11 } },
        { "one cell high, odd width",         { 100, 50, 9, 1 },     true,  { 460, 460, 100, 108, 9 } },
        { "even sizes, ellipse one larger",   { 100, 50, 40, 60 },   true,  { 401, 461, 100, 140, -1 } },
        { "even sizes, rectangle",            { 100, 50, 40, 60 },   false, { 401, 460, 100, 139, 40L * 60 } },
        { "odd sizes, ellipse",               { 100, 50, 41, 61 },   true,  { 400, 460, 100, 140, -1 } },
        { "odd sizes, rectangle",             { 100, 50, 41, 61 },   false, { 400, 460, 100, 140, 41L * 61 } },
        { "single cell ellipse",              { 300, 0, 1, 1 },      true,  { 510, 510, 300, 300, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZoneMap map;
        // The arguments are the rect, the zone index (bit 2 here) and whether to draw the ellipse.
        map.drawZoneIntoMap (c.rect, 2, c.ellipse);

        const auto e = extentOf (map, 2);
        EXPECT_EQ (e.firstRow, c.expected.firstRow);
        EXPECT_EQ (e.lastRow, c.expected.lastRow);
        EXPECT_EQ (e.firstCol, c.expected.firstCol);
        EXPECT_EQ (e.lastCol, c.expected.lastCol);

        if (c.expected.count >= 0)
        {
            EXPECT_EQ (e.count, c.expected.count);
        }

        // Bit 2 and nothing else.
        for (int i = 0; i < ZoneMap::numCells; ++i)
            ASSERT_EQ (map.data()[i] & ~0x04, 0) << "cell " << i;
    }
}

TEST (ZoneMapDraw, EmptyZonesDrawNothing)
{
    const ZoneRect rects[] = { { 100, 50, 0, 40 }, { 100, 50, 40, 0 }, { 0, 0, 0, 0 }, { 100, 50, -5, 40 }, { 100, 50, 40, -5 } };

    for (const auto& r : rects)
    {
        for (bool ellipse : { false, true })
        {
            ZoneMap map;
            map.drawZoneIntoMap (r, 0, ellipse);
            EXPECT_EQ (extentOf (map, 0).count, 0) << describe (r) << (ellipse ? " ellipse" : " rectangle");
        }
    }
}

TEST (ZoneMapDraw, DefaultZoneEllipseGeometry)
{
    ZoneMap map;
    map.drawZoneIntoMap (ZoneMap::getZoneRect (0.35f, 0.05f, 0.65f, 0.7f), 0, true);

    // Centre column 256, centre row 318, radii 77 and 166.
    expectEllipsePlane (map, 0, 256, 318, 77, 166);

    // Row 318 is the centre row, so it spans 256 ± 77 = 179 to 333, one column past the
    // rectangle's 332 because w 154 is even.
    const auto widest = spanOf (map, 318, 0);
    EXPECT_EQ (widest.first, 179);
    EXPECT_EQ (widest.last, 333);
}

TEST (ZoneMapDraw, FullSquareEllipseGeometry)
{
    ZoneMap map;
    map.drawZoneIntoMap (ZoneMap::getZoneRect (0.0f, 0.0f, 1.0f, 1.0f), 1, true);
    // Centre 255 and radius 255 reach rows and columns 0 to 510.
    expectEllipsePlane (map, 1, 255, 255, 255, 255);
}

TEST (ZoneMapDraw, SwappedCornersDrawTheSameCells)
{
    const float corners[][4] = { { 0.35f, 0.05f, 0.65f, 0.7f }, { 0.0f, 0.0f, 1.0f, 1.0f }, { 0.12f, 0.8f, 0.31f, 0.2f } };

    for (const auto& c : corners)
    {
        for (bool ellipse : { false, true })
        {
            ZoneMap ordered, swapped, mixed;
            ordered.drawZoneIntoMap (ZoneMap::getZoneRect (c[0], c[1], c[2], c[3]), 0, ellipse);
            swapped.drawZoneIntoMap (ZoneMap::getZoneRect (c[2], c[3], c[0], c[1]), 0, ellipse);
            // mixed swaps only the x corners; all three orderings must give byte-identical maps.
            mixed.drawZoneIntoMap (ZoneMap::getZoneRect (c[2], c[1], c[0], c[3]), 0, ellipse);

            EXPECT_TRUE (std::equal (ordered.data(), ordered.data() + ZoneMap::numCells, swapped.data()));
            EXPECT_TRUE (std::equal (ordered.data(), ordered.data() + ZoneMap::numCells, mixed.data()));
            EXPECT_GT (extentOf (ordered, 0).count, 0);
        }
    }
}

TEST (ZoneMapDraw, OverlappingZonesSetBothBits)
{
    const ZoneRect first { 100, 100, 120, 100 };
    const ZoneRect second { 160, 150, 150, 120 };

    ZoneMap onlyFirst, onlySecond, both;
    onlyFirst.drawZoneIntoMap (first, 0, false);
    onlySecond.drawZoneIntoMap (second, 5, true);
    both.drawZoneIntoMap (first, 0, false);
    both.drawZoneIntoMap (second, 5, true);

    int shared = 0;

    for (int i = 0; i < ZoneMap::numCells; ++i)
    {
        ASSERT_EQ (both.data()[i], onlyFirst.data()[i] | onlySecond.data()[i]) << "cell " << i;
        // 0x21 is bit 0 from the first zone plus bit 5 from the second; more than 1000 such cells
        // shows the zones really overlap, so the OR check is not vacuous.
        shared += both.data()[i] == 0x21 ? 1 : 0;
    }

    EXPECT_GT (shared, 1000);
}

TEST (ZoneMapDraw, ClearZonePlaneClearsOnlyItsBit)
{
    ZoneMap map;

    for (int z = 0; z < 8; ++z)
        map.drawZoneIntoMap ({ 20 * z, 10 * z, 300, 320 }, z, (z % 2) == 1);

    const std::vector<uint8_t> before (map.data(), map.data() + ZoneMap::numCells);

    map.clearZonePlane (3);

    for (int i = 0; i < ZoneMap::numCells; ++i)
        ASSERT_EQ (map.data()[i], before[(size_t) i] & ~0x08) << "cell " << i;

    EXPECT_EQ (extentOf (map, 3).count, 0);
    EXPECT_GT (extentOf (map, 2).count, 0);

    // Redrawing after a clear gives back the same plane.
    map.drawZoneIntoMap ({ 60, 30, 300, 320 }, 3, true);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), map.data()));
}

TEST (ZoneMapDraw, ZoneIndicesOutsideTheEightPlanesAreIgnored)
{
    ZoneMap map;
    map.drawZoneIntoMap ({ 0, 0, 511, 511 }, 7, false);

    // Indices below 0 or above 7, up to the int limits, must neither draw nor clear; the
    // full-square zone 7 stays the only bit set.
    for (int z : { -1, 8, 31, 32, INT_MIN, INT_MAX })
    {
        map.drawZoneIntoMap ({ 0, 0, 511, 511 }, z, true);
        map.clearZonePlane (z);
    }

    EXPECT_EQ (map.getCell (0, 0), 0x80);
    EXPECT_EQ (extentOf (map, 7).count, 511L * 511);

    // 0x7f covers bits 0 to 6, and none of them may be set anywhere.
    for (int i = 0; i < ZoneMap::numCells; ++i)
        ASSERT_EQ (map.data()[i] & 0x7f, 0);
}

//==============================================================================
struct HalfWidthCase
{
    int a, b;
    std::vector<int> fromTopRow;   // X(b) .. X(0)
};

TEST (ZoneMapEllipse, HalfWidthTables)
{
    // Each table lists half-widths from row b down to the centre row. a 5, b 3 covers 5 cells
    // either side at the centre and 2 at rows ±3; a 0 gives one column and b 0 one row.
    const HalfWidthCase cases[] = {
        { 3, 1, { 2, 3 } },
        { 2, 2, { 1, 2, 2 } },
        { 4, 4, { 1, 3, 3, 4, 4 } },
        { 5, 3, { 2, 4, 5, 5 } },
        { 6, 2, { 3, 5, 6 } },
        { 1, 4, { 0, 1, 1, 1, 1 } },
        { 0, 3, { 0, 0, 0, 0 } },
        { 0, 1, { 0, 0 } },
        { 7, 0, { 7 } },
        { 0, 0, { 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("a " + std::to_string (c.a) + ", b " + std::to_string (c.b));

        auto x = halfWidths (c.a, c.b);
        // halfWidths is indexed by distance from the centre, so reversing it gives the tables'
        // top-down order.
        std::reverse (x.begin(), x.end());
        EXPECT_EQ (x, c.fromTopRow);

        // The map holds the same rows, mirrored about the centre.
        ZoneMap map;
        map.fillMapEllipse (200, 300, c.a, c.b, 0x01);

        for (int v = -c.b; v <= c.b; ++v)
        {
            const auto span = spanOf (map, 300 + v, 0);
            // Row 300 + v uses the entry |v| rows from the centre, which in the top-down table
            // sits at index b - |v|.
            const auto half = c.fromTopRow[(size_t) (c.b - std::abs (v))];
            EXPECT_TRUE (span.unbroken);
            EXPECT_EQ (span.first, 200 - half) << "v " << v;
            EXPECT_EQ (span.last, 200 + half) << "v " << v;
        }

        // The rows just beyond ±b must stay empty.
        EXPECT_EQ (spanOf (map, 300 - c.b - 1, 0).count, 0);
        EXPECT_EQ (spanOf (map, 300 + c.b + 1, 0).count, 0);
    }
}

TEST (ZoneMapEllipse, EveryZoneRadiusGivesWellFormedRows)
{
    // Covers all 65536 radius pairs from 0 to 255.
    for (int a = 0; a <= 255; ++a)
    {
        for (int b = 0; b <= 255; ++b)
        {
            const auto x = halfWidths (a, b);

            // Every row finished, the centre row widest at exactly a, narrowing outward.
            ASSERT_EQ (x[0], a) << "a " << a << ", b " << b;

            for (int v = 1; v <= b; ++v)
            {
                // A -1 left from halfWidths' prefill means the walk never wrote that row.
                ASSERT_GE (x[(size_t) v], 0) << "row " << v << " never finished, a " << a << ", b " << b;
                ASSERT_LE (x[(size_t) v], x[(size_t) v - 1]) << "a " << a << ", b " << b << ", v " << v;
            }
        }
    }
}

TEST (ZoneMapEllipse, IntegerWalkMatchesTheMidpointTests)
{
    for (int a = 0; a <= 255; ++a)
    {
        for (int b = 0; b <= 255; ++b)
        {
            ASSERT_EQ (halfWidths (a, b), referenceHalfWidths (a, b)) << "a " << a << ", b " << b;
        }
    }

    // The largest radii the 32-bit walk accepts, where its intermediates come closest to overflow.
    constexpr int r = ZoneMap::maxEllipseRadius;

    // Each radius from 0 to maxEllipseRadius is paired with the maximum in both orders.
    for (int other = 0; other <= r; ++other)
    {
        ASSERT_EQ (halfWidths (r, other), referenceHalfWidths (r, other)) << "b " << other;
        ASSERT_EQ (halfWidths (other, r), referenceHalfWidths (other, r)) << "a " << other;
    }
}

TEST (ZoneMapEllipse, MapRowsAreUnbrokenSpansOnAGridOfRadii)
{
    ZoneMap map;

    // a steps by 15 and b by 17 over 0 to 255, giving 18 × 16 shapes. Mask 0x10 is plane 4,
    // cleared before each draw so the shapes do not pile up.
    for (int a = 0; a <= 255; a += 15)
    {
        for (int b = 0; b <= 255; b += 17)
        {
            map.clearZonePlane (4);
            map.fillMapEllipse (255, 256, a, b, 0x10);
            expectEllipsePlane (map, 4, 255, 256, a, b);
        }
    }
}

//==============================================================================
TEST (ZoneMapClipping, RectanglesAreClippedToTheMap)
{
    struct Box { int firstCol, firstRow, width, height; };
    const Box boxes[] = {
        { -10, -10, 30, 40 }, { 500, 490, 100, 100 }, { -1000, 200, 2000, 3 }, { INT_MIN, INT_MIN, INT_MAX, INT_MAX },
        { INT_MAX, INT_MAX, INT_MAX, INT_MAX }, { 0, 0, INT_MAX, INT_MAX }, { 600, 0, 10, 10 }, { 0, -20, 10, 10 },
    };

    for (const auto& bx : boxes)
    {
        ZoneMap map;
        map.fillMapRect (bx.firstCol, bx.firstRow, bx.width, bx.height, 0x40);

        // The last column and row are computed in 64 bits because first + width can pass INT_MAX,
        // as with four INT_MAX values; each cell is then judged against the unclipped box.
        const int64_t lastCol = (int64_t) bx.firstCol + bx.width - 1;
        const int64_t lastRow = (int64_t) bx.firstRow + bx.height - 1;

        for (int row = 0; row < size; ++row)
        {
            for (int col = 0; col < size; ++col)
            {
                const bool inside = col >= bx.firstCol && col <= lastCol && row >= bx.firstRow && row <= lastRow;
                // Every cell must be exactly 0x40 inside the box and 0 outside, which checks
                // clipping on all four sides at once.
                ASSERT_EQ (map.getCell (row, col), inside ? 0x40 : 0) << "row " << row << ", col " << col;
            }
        }
    }
}

TEST (ZoneMapClipping, EllipsesPartlyOutsideKeepTheirVisibleCells)
{
    struct Ellipse { int cx, cy, a, b; };
    // Centres off the map and radii up to 768 leave only part of each ellipse visible; mask 0x02
    // is plane 1, the plane checked below.
    const Ellipse ellipses[] = {
        { -100, 600, 300, 200 }, { 600, -50, 150, 120 }, { 0, 0, 255, 255 }, { 511, 511, 40, 700 },
        { 256, 256, 768, 3 }, { -768, 256, 768, 768 }, { 256, 1279, 10, 768 },
    };

    for (const auto& el : ellipses)
    {
        SCOPED_TRACE (std::to_string (el.cx) + ", " + std::to_string (el.cy) + ", " + std::to_string (el.a) + ", " + std::to_string (el.b));
        ZoneMap map;
        map.fillMapEllipse (el.cx, el.cy, el.a, el.b, 0x02);
        expectEllipsePlane (map, 1, el.cx, el.cy, el.a, el.b);
    }
}

TEST (ZoneMapClipping, AbsurdZonesNeverWriteOutsideTheMap)
{
    // Every write lands in the map's own storage; an address sanitizer build turns any stray
    // write here into a failure. What can be checked in any build: only the plane's bit changes.
    const ZoneRect rects[] = {
        { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, { INT_MAX, INT_MAX, INT_MAX, INT_MAX }, { 0, 0, INT_MAX, INT_MAX },
        { -1000, -1000, 3000, 3000 }, { 400, -300, 600, 200 }, { -5000000, 256, 10000000, 4 }, { 100, 100, 2, INT_MAX },
        { INT_MAX - 1, 0, 2, 2 }, { 0, INT_MIN, 511, 1 },
    };

    for (const auto& r : rects)
    {
        for (bool ellipse : { false, true })
        {
            ZoneMap map;
            // Plane 6 is bit 0x40; every other bit must stay clear whatever the rect.
            map.drawZoneIntoMap (r, 6, ellipse);

            for (int i = 0; i < ZoneMap::numCells; ++i)
                ASSERT_EQ (map.data()[i] & ~0x40, 0) << describe (r);
        }
    }

    // An ellipse far larger than the map around a centre inside it covers every cell.
    ZoneMap map;
    // The arguments are centre column, centre row, radii a and b, and the mask; radii of INT_MAX
    // around a centre on the map must fill every cell.
    map.fillMapEllipse (300, 200, INT_MAX, INT_MAX, 0x01);
    EXPECT_EQ (extentOf (map, 0).count, (long) ZoneMap::numCells);

    // Negative radii draw nothing.
    ZoneMap other;
    other.fillMapEllipse (300, 200, -1, 5, 0x01);
    other.fillMapEllipse (300, 200, 5, INT_MIN, 0x01);
    EXPECT_EQ (extentOf (other, 0).count, 0);
}

TEST (ZoneMapClipping, NonFiniteAndHugeCornersDrawInsideTheMap)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float corners[][4] = {
        { nan, nan, nan, nan }, { nan, 0.05f, 0.65f, 0.7f }, { 0.35f, inf, 0.65f, 0.7f }, { 0.35f, 0.05f, -inf, 0.7f },
        { -inf, -inf, inf, inf }, { FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX }, { 1.0e30f, 0.0f, 1.0e30f, 1.0f },
        { 0.0f, 0.0f, 3.0e9f, 3.0e9f }, { -3.0e9f, 0.2f, 0.4f, 1.0e20f },
    };

    for (const auto& c : corners)
    {
        // The rect from getZoneRect is drawn unchanged, so whatever these corners limit to must
        // land inside the map in both shapes.
        const auto r = ZoneMap::getZoneRect (c[0], c[1], c[2], c[3]);

        for (bool ellipse : { false, true })
        {
            ZoneMap map;
            map.drawZoneIntoMap (r, 0, ellipse);
            const auto e = extentOf (map, 0);

            // An empty plane passes; only drawn cells are bounded.
            if (e.count == 0)
                continue;

            // A limited rectangle reaches row and column 510 at most; its ellipse one further.
            EXPECT_GE (e.firstRow, 0);
            EXPECT_GE (e.firstCol, 0);
            // The ellipse may reach 511 because an even side gains a cell at its high-index end,
            // as in the DrawCase table.
            EXPECT_LE (e.lastRow, ellipse ? 511 : 510);
            EXPECT_LE (e.lastCol, ellipse ? 511 : 510);
        }
    }
}
