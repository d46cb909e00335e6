/*
 * Checks the border quad's geometry: four vertices at the corners ±1 on the z = 1 plane, two
 * triangles sharing the 0–2 diagonal, and texture coordinates that map x and y from -1..1 onto
 * 0..1.
 */
#include <gtest/gtest.h>

#include "BorderQuadTestAccess.h"

#include <cmath>

TEST (DisplayGeometry, BorderQuadFillsTheViewportUpright)
{
    std::vector<QuadVertex> vertices;
    std::vector<juce::uint32> indices;
    BorderQuadAccess::fillQuadGeometry (vertices, indices);

    ASSERT_EQ (vertices.size(), 4u);
    EXPECT_EQ (indices, (std::vector<juce::uint32> { 0, 1, 2, 2, 3, 0 }));

    for (const auto& v : vertices)
    {
        EXPECT_EQ (std::abs (v.x), 1.0f);
        EXPECT_EQ (std::abs (v.y), 1.0f);
        EXPECT_EQ (v.z, 1.0f);
        EXPECT_EQ (v.u, (v.x + 1.0f) * 0.5f);
        EXPECT_EQ (v.v, (v.y + 1.0f) * 0.5f) << "v = 1 at the top edge";
    }
}
