#pragma once

#include <juce_opengl/juce_opengl.h>

// The border's GPU vertex format: clip-space position and texture coordinate, tightly packed.
struct QuadVertex
{
    float x, y, z;
    float u, v;
};

static_assert (sizeof (QuadVertex) == 20, "the border pass reads tightly packed 20-byte vertices");

// One indexed quad in GL buffers; deletes them with the context current.
struct QuadBuffers
{
    explicit QuadBuffers (juce::OpenGLExtensionFunctions& functions) : glFunctions (&functions) {}

    ~QuadBuffers()
    {
        if (vertexBuffer != 0)
            glFunctions->glDeleteBuffers (1, &vertexBuffer);

        if (indexBuffer != 0)
            glFunctions->glDeleteBuffers (1, &indexBuffer);
    }

    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    int numIndices = 0;
    juce::OpenGLExtensionFunctions* glFunctions;

    JUCE_DECLARE_NON_COPYABLE (QuadBuffers)
};

// The quad the border picture is drawn on: two triangles filling the viewport, uploaded once per
// context.
class BorderQuad
{
public:
    explicit BorderQuad (juce::OpenGLExtensionFunctions& functions);
    ~BorderQuad();

    // The quads to draw: exactly one, the border's.
    const juce::OwnedArray<QuadBuffers>& getEntries() const noexcept     { return entries; }

    struct TestAccess;

private:
    friend struct TestAccess;

    // Appends the quad's four vertices and six indices; v = 1 at the top edge, where the texture
    // holds the picture's top row, so the picture shows upright.
    static void fillQuadGeometry (std::vector<QuadVertex>& vertices, std::vector<juce::uint32>& indices);

    juce::OwnedArray<QuadBuffers> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BorderQuad)
};
