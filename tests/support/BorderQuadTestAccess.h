#pragma once

#include "BorderQuad.h"

// The tests' one way into the border quad's geometry.
struct BorderQuad::TestAccess
{
    static void fillQuadGeometry (std::vector<QuadVertex>& vertices, std::vector<juce::uint32>& indices)
    {
        BorderQuad::fillQuadGeometry (vertices, indices);
    }
};

using BorderQuadAccess = BorderQuad::TestAccess;
