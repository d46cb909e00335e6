#pragma once

#include <juce_opengl/juce_opengl.h>

#include "BorderQuad.h"
#include "InfoPanel.h"
#include "PointCloud.h"
#include "ZonePanel.h"

#include <atomic>
#include <memory>

class TessarineAudioProcessor;

// Attribute handles of one program; a handle exists only where the program has an active vertex
// attribute of that name.
struct ShaderAttributes
{
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> position;
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> textureCoordIn;
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> colourIn;
};

// The border program's sampler handle; null where the program has no active "texture0".
struct ShaderUniforms
{
    ShaderUniforms (juce::OpenGLContext& context, juce::OpenGLShaderProgram& program);

    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> texture0;
};

// The GLSL sources of the two programs. The panel builds from the embedded files; a test can hand
// it others, for instance one that does not compile.
struct ShaderSources
{
    juce::String pointVertex, pointFragment, borderVertex, borderFragment;

    static ShaderSources embedded();
};

// The square stereo frequency display: the border picture, then the engine's newest display frame
// as point sprites, with the zone overlay and the help overlay composited on top by the framework.
class GL_MainPanel  : public juce::Component,
                      public juce::OpenGLRenderer
{
public:
    explicit GL_MainPanel (TessarineAudioProcessor& p, ShaderSources sources = ShaderSources::embedded());
    ~GL_MainPanel() override;

    void resized() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // Panel width / 712; written on the message thread, read by the render thread every frame.
    std::atomic<float> pointSizeScale { 1.0f };

    // The two overlays the framework composites over each frame: the zones, and the help on top.
    std::unique_ptr<ZonePanel> zoneOverlay;
    InfoPanel helpOverlay;

    struct TestAccess;

private:
    friend struct TestAccess;

    void releaseGLResources();
    void buildShaderPrograms();
    std::unique_ptr<juce::OpenGLShaderProgram> buildProgram (const juce::String& vertexSource,
                                                             const juce::String& fragmentSource);
    static std::unique_ptr<ShaderAttributes> createPointAttributes (juce::OpenGLContext& context,
                                                                    juce::OpenGLShaderProgram& program);
    static std::unique_ptr<ShaderAttributes> createBorderAttributes (juce::OpenGLContext& context,
                                                                     juce::OpenGLShaderProgram& program);

    void drawBorder();

    // Brings an image to a power-of-two size no larger than 1024 on either side.
    static juce::Image makePowerOfTwoImage (const juce::Image& image);

    // The points' viewport in framebuffer pixels for a panel of width x height component pixels:
    // 1.5 handle sizes free at the left, bottom and top, 2 at the right.
    static juce::Rectangle<int> innerViewport (float width, float height, float renderingScale, float handleSize);

    // The field colour the frame is cleared to when the border cannot be drawn.
    static constexpr juce::uint32 fieldColour = 0xff131313;

    //==============================================================================
    TessarineAudioProcessor& processor;
    juce::Image borderImage;
    float designSide = 712.0f;

    juce::OpenGLContext openGLContext;
    juce::OpenGLTexture borderTexture;

    // Built programs in the order built. The two pointers below name each program only while it
    // was built, so a pass never uses a program that failed and never takes the other by position.
    juce::OwnedArray<juce::OpenGLShaderProgram> shaderPrograms;
    juce::OpenGLShaderProgram* pointProgram = nullptr;
    juce::OpenGLShaderProgram* borderProgram = nullptr;

    std::unique_ptr<BorderQuad> borderQuad;
    std::unique_ptr<PointCloud> pointCloud;
    std::unique_ptr<ShaderAttributes> borderAttributes;
    std::unique_ptr<ShaderAttributes> pointAttributes;
    std::unique_ptr<ShaderUniforms> uniforms;

    ShaderSources shaderSources;

    // The panel's size for the render thread, which must not read the component's bounds.
    std::atomic<int> panelWidth { 0 };
    std::atomic<int> panelHeight { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GL_MainPanel)
};
