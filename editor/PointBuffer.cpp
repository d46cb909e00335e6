#include "PointBuffer.h"
#include "ParameterIds.h"
#include "TessarineAudioProcessor.h"

#include <cmath>

using namespace juce::gl;

PointBuffer::PointBuffer (juce::OpenGLExtensionFunctions& functions, TessarineAudioProcessor* p)
    : processor (p),
      ageColours (defaultAgeColours()),
      glFunctions (&functions)
{
    if (processor != nullptr)
        intensityValue = processor->parameters.getRawParameterValue (ParameterIds::intensity);

    // A frame never yields more vertices than it has records: reserving them now keeps the render
    // thread from allocating in every later frame.
    vertices.reserve ((size_t) DisplayFrames::recordsPerFrame);

    glFunctions->glGenBuffers (1, &vertexBuffer);
    glFunctions->glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);

    buildPointVertices();
    uploadVertices();
}

PointBuffer::~PointBuffer()
{
    if (vertexBuffer != 0)
        glFunctions->glDeleteBuffers (1, &vertexBuffer);
}

const PointBuffer::AgeColourTable& PointBuffer::defaultAgeColours() noexcept
{
    // A fresh onset shows white and fades through yellow, orange and red to magenta, violet and blue.
    static const AgeColourTable table {{
        { 0.0f,  0.0f,  1.0f },    // age 9
        { 0.5f,  0.0f,  1.0f },
        { 1.0f,  0.0f,  1.0f },
        { 1.0f,  0.0f,  0.5f },
        { 1.0f,  0.25f, 0.0f },
        { 1.0f,  0.5f,  0.0f },
        { 1.0f,  0.75f, 0.0f },
        { 1.0f,  1.0f,  0.0f },
        { 1.0f,  1.0f,  0.5f },
        { 1.0f,  1.0f,  1.0f },    // age 0
    }};

    return table;
}

void PointBuffer::fillVertices (std::vector<PointVertex>& out, const DisplayPoint* frame, int numRecords,
                                float intensity, const AgeColourTable& colours)
{
    out.clear();

    if (frame == nullptr)
        return;

    for (int i = 0; i < numRecords; ++i)
    {
        const auto& point = frame[i];

        // Row 512 marks a bin whose frequency lies at or above 22050 Hz: off the display.
        if (point.row >= 512.0f)
            continue;

        if (! (point.amplitude > 0.01f))
            continue;

        const float f = std::log10 (point.amplitude) * intensity;
        const int age = juce::jlimit (0, 9, (int) point.age);
        const auto& colour = colours[(size_t) (9 - age)];

        out.push_back ({ point.pan, (point.row - 255.0f) * 0.00390625f, 1.0f,
                         colour[0] * f, colour[1] * f, colour[2] * f, f });
    }
}

void PointBuffer::buildPointVertices()
{
    vertices.clear();

    if (processor == nullptr)
        return;

    const float intensity = intensityValue != nullptr ? intensityValue->load (std::memory_order_relaxed) : 0.0f;
    // The engine never writes a frame while it is held here, and the hold is no longer than the copy.
    const DisplayFrames::ScopedRead frame (processor->getDisplayFrames());
    fillVertices (vertices, frame.data(), frame.size(), intensity, ageColours);
}

void PointBuffer::uploadVertices()
{
    glFunctions->glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glFunctions->glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (vertices.size() * sizeof (PointVertex)),
                               vertices.data(), GL_DYNAMIC_DRAW);
}
