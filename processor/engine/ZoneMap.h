#pragma once

#include <cstdint>
#include <vector>

// A zone's rectangle in cells. x is the first column; y counts cells down from the top of the
// zone square (the highest frequency row), in the direction of the corner parameters' y.
struct ZoneRect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The raster the spectral engine classifies bins with: 512 frequency rows (row 0 the lowest) by
// 512 stereo columns (column 0 full left), one byte per cell, bit z set where zone index z covers
// the cell. Stored row after row so the engine's lookup is a single read at row * size + column.
//
// No locking here: the owner serialises redraws against the audio thread. Nothing allocates after
// construction, and no input, however absurd, makes a write land outside the cells.
class ZoneMap
{
public:
    static constexpr int size = 512;
    static constexpr int numCells = size * size;
    static constexpr int numZones = 8;

    // The ellipse walk is exact in 32-bit integers only up to this radius; larger radii are cut to
    // it. Zones never come near it (their radii are at most 255).
    static constexpr int maxEllipseRadius = 768;

    ZoneMap();

    // 0 for a row or column outside the map.
    uint8_t getCell (int row, int col) const noexcept;

    const uint8_t* data() const noexcept    { return cells.data(); }

    // Clears bit z in every cell; any other z is ignored.
    void clearZonePlane (int z) noexcept;

    // ORs the mask into rows firstRow .. firstRow + height - 1 and columns firstCol ..
    // firstCol + width - 1 (map orientation, rows counting upward), clipped to the map.
    void fillMapRect (int firstCol, int firstRow, int width, int height, uint8_t mask) noexcept;

    // ORs the mask into the filled ellipse around column cx, row cy with horizontal radius a and
    // vertical radius b, clipped to the map. A negative radius draws nothing.
    void fillMapEllipse (int cx, int cy, int a, int b, uint8_t mask) noexcept;

    // Sets bit z in the zone's cells: the rectangle, or the ellipse inscribed in it. A rectangle
    // with no width or height, or a z outside 0..7, draws nothing.
    void drawZoneIntoMap (const ZoneRect& r, int z, bool ellipse) noexcept;

    // The zone's rectangle in cells from two opposite corners in normalised coordinates (x 0..1
    // left to right, y 0..1 top to bottom), in either order. A non-finite coordinate counts as 0.
    // The result always lies within the 511 x 511 cells from (0, 0).
    static ZoneRect getZoneRect (float tlX, float tlY, float brX, float brY) noexcept;

    // The half-widths X(0) .. X(b) of the rows of the ellipse with radii a, b (each 0 ..
    // maxEllipseRadius): row cy + v spans columns cx - X(|v|) .. cx + X(|v|). halfWidths needs
    // b + 1 entries; radii out of range write nothing.
    static void getEllipseHalfWidths (int a, int b, int* halfWidths) noexcept;

private:
    void orBox (int64_t firstRow, int64_t lastRow, int64_t firstCol, int64_t lastCol, uint8_t mask) noexcept;
    void fillEllipse (int64_t cx, int64_t cy, int a, int b, uint8_t mask) noexcept;

    std::vector<uint8_t> cells;
};
