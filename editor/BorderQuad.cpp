/*
 * Builds the border quad's GL buffers. The constructor creates a vertex buffer and an index
 * buffer, fills them with static-draw data from fillQuadGeometry, and passes the resulting
 * QuadBuffers to entries, which then owns it. Because GL calls are made, construction needs a
 * current context.
 */
#include "BorderQuad.h"

using namespace juce::gl;

BorderQuad::BorderQuad (juce::OpenGLExtensionFunctions& functions)
{
    // Held in a unique_ptr until it is added, so if anything throws, the QuadBuffers destructor
    // deletes whichever buffers were already generated.
    auto entry = std::make_unique<QuadBuffers> (functions);

    functions.glGenBuffers (1, &entry->vertexBuffer);
    functions.glBindBuffer (GL_ARRAY_BUFFER, entry->vertexBuffer);

    std::vector<QuadVertex> vertices;
    std::vector<juce::uint32> indices;
    fillQuadGeometry (vertices, indices);

    functions.glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (vertices.size() * sizeof (QuadVertex)),
                            vertices.data(), GL_STATIC_DRAW);

    // Kept for the draw call: six indices, which make two triangles.
    entry->numIndices = (int) indices.size();
    functions.glGenBuffers (1, &entry->indexBuffer);
    functions.glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, entry->indexBuffer);
    functions.glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) (indices.size() * sizeof (juce::uint32)),
                            indices.data(), GL_STATIC_DRAW);

    entries.add (entry.release());
}

BorderQuad::~BorderQuad() = default;

void BorderQuad::fillQuadGeometry (std::vector<QuadVertex>& vertices, std::vector<juce::uint32>& indices)
{
    // z is 1 at all four corners; u and v run from 0 at the bottom-left to 1 at the top-right.
    vertices.push_back ({ -1.0f, -1.0f, 1.0f, 0.0f, 0.0f });
    vertices.push_back ({  1.0f, -1.0f, 1.0f, 1.0f, 0.0f });
    vertices.push_back ({  1.0f,  1.0f, 1.0f, 1.0f, 1.0f });
    vertices.push_back ({ -1.0f,  1.0f, 1.0f, 0.0f, 1.0f });

    // Triangles 0-1-2 and 2-3-0 share the diagonal from the bottom-left corner to the top-right
    // corner.
    for (juce::uint32 index : { 0u, 1u, 2u, 2u, 3u, 0u })
        indices.push_back (index);
}
