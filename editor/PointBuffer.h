#pragma once

#include <juce_opengl/juce_opengl.h>

#include "DisplayFrames.h"

#include <array>
#include <atomic>
#include <vector>

class TessarineAudioProcessor;

// One point sprite as the GPU reads it: clip-space position, then colour premultiplied by the
// point's brightness with the brightness itself as alpha.
struct PointVertex
{
    float x, y, z;
    float r, g, b, a;
};

static_assert (sizeof (PointVertex) == 28, "the point pass reads tightly packed 28-byte vertices");

// The vertices of the engine's newest display frame and the GL buffer they are uploaded into.
// Lives on the display's render thread, with the context current.
class PointBuffer
{
public:
    // Colour of each transient age, held from age 9 (row 0) down to age 0 (row 9).
    using AgeColourTable = std::array<std::array<float, 3>, 10>;

    PointBuffer (juce::OpenGLExtensionFunctions& functions, TessarineAudioProcessor* p);
    ~PointBuffer();

    // Refills vertices from the frame the engine finished last, which it holds while it reads it.
    void buildPointVertices();

    // Copies vertices into the GL buffer.
    void uploadVertices();

    // The pure step of buildPointVertices: empties out and appends one vertex per visible record.
    // Allocates only when out's capacity is below the number of visible records.
    static void fillVertices (std::vector<PointVertex>& out, const DisplayPoint* frame, int numRecords,
                              float intensity, const AgeColourTable& colours);

    static const AgeColourTable& defaultAgeColours() noexcept;

    //==============================================================================
    TessarineAudioProcessor* processor;
    std::vector<PointVertex> vertices;
    AgeColourTable ageColours;
    GLuint vertexBuffer = 0;
    juce::OpenGLExtensionFunctions* glFunctions;

private:
    // Looked up once: a lookup by name per frame would build a string on the render thread.
    std::atomic<float>* intensityValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PointBuffer)
};
