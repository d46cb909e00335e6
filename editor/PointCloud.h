#pragma once

#include "PointBuffer.h"

struct ShaderAttributes;

// The engine's newest display frame as additive point sprites, placed by stereo position and
// frequency row. Runs on the display's render thread with the context current.
class PointCloud
{
public:
    explicit PointCloud (TessarineAudioProcessor* p);
    ~PointCloud();

    // Rebuilds and uploads the first buffer, then draws every buffer. Expects the point program
    // current, the inner viewport set and blending enabled.
    void drawPoints (juce::OpenGLExtensionFunctions& functions, const ShaderAttributes& attributes,
                     float pointSizeScale);

    // Takes ownership of a buffer; the first one added is the one refilled every frame.
    void addPointBuffer (std::unique_ptr<PointBuffer> buffer);

private:
    TessarineAudioProcessor* processor;
    juce::OwnedArray<PointBuffer> pointBuffers;
    std::atomic<float>* pointSizeValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PointCloud)
};
