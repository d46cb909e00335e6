/*
 * Owns the point buffers and draws them as additive GL point sprites. Each frame it refills and
 * uploads only the first buffer from the engine's newest frame. It then binds every buffer in
 * turn, points the position and colour attributes into the 28-byte vertex, draws, and disables the
 * attributes again.
 */
#include "PointCloud.h"
#include "GL_MainPanel.h"
#include "ParameterIds.h"
#include "TessarineAudioProcessor.h"

using namespace juce::gl;

PointCloud::PointCloud (TessarineAudioProcessor* p)
    : processor (p)
{
    // Without a processor the pointer stays null, and drawPoints falls back to a size of 100.
    if (processor != nullptr)
        pointSizeValue = processor->parameters.getRawParameterValue (ParameterIds::pointSize);
}

PointCloud::~PointCloud() = default;

void PointCloud::addPointBuffer (std::unique_ptr<PointBuffer> buffer)
{
    // From here on the OwnedArray deletes the buffer when the cloud is destroyed.
    pointBuffers.add (buffer.release());
}

void PointCloud::drawPoints (juce::OpenGLExtensionFunctions& functions, const ShaderAttributes& attributes,
                             float pointSizeScale)
{
    if (auto* first = pointBuffers.getFirst())
    {
        first->buildPointVertices();
        first->uploadVertices();
    }

    for (auto* buffer : pointBuffers)
    {
        const float size = pointSizeValue != nullptr ? pointSizeValue->load (std::memory_order_relaxed) : 100.0f;

        functions.glBindBuffer (GL_ARRAY_BUFFER, buffer->vertexBuffer);

        glDisable (GL_DEPTH_TEST);
        // Source alpha times one adds overlapping points together instead of covering them, so
        // dense regions brighten.
        glBlendFunc (GL_SRC_ALPHA, GL_ONE);
        glEnable (GL_POINT_SPRITE);

        // In framebuffer pixels: the sprites do not follow the rendering scale.
        glPointSize (size * pointSizeScale);

        if (attributes.position != nullptr)
        {
            functions.glVertexAttribPointer (attributes.position->attributeID, 3, GL_FLOAT, GL_FALSE,
                                             (GLsizei) sizeof (PointVertex), nullptr);
            functions.glEnableVertexAttribArray (attributes.position->attributeID);
        }

        if (attributes.colourIn != nullptr)
        {
            // Colour reads four floats, r, g, b and a, starting at the r field, 12 bytes into each
            // vertex.
            functions.glVertexAttribPointer (attributes.colourIn->attributeID, 4, GL_FLOAT, GL_FALSE,
                                             (GLsizei) sizeof (PointVertex),
                                             reinterpret_cast<const void*> (offsetof (PointVertex, r)));
            functions.glEnableVertexAttribArray (attributes.colourIn->attributeID);
        }

        // The count comes from the CPU-side vector; for the first buffer this is exactly what was
        // just uploaded.
        glDrawArrays (GL_POINTS, 0, (GLsizei) buffer->vertices.size());

        if (attributes.position != nullptr)
            functions.glDisableVertexAttribArray (attributes.position->attributeID);

        if (attributes.colourIn != nullptr)
            functions.glDisableVertexAttribArray (attributes.colourIn->attributeID);
    }
}
