/*
 * Renders the square display on the OpenGL render thread and lays out the two overlay components
 * on the message thread. The constructor adds the overlays and only then attaches the context.
 * Each new context rebuilds the border texture, the geometry and the two shader programs. Each
 * frame draws the border quad into the full viewport and then the point cloud into an inset one,
 * skipping any pass whose program or geometry is missing. Sizes cross between the threads only
 * through atomics written in resized.
 */
#include "GL_MainPanel.h"
#include "TessarineAudioProcessor.h"

#include <BinaryData.h>

using namespace juce::gl;

namespace
{
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> makeAttribute (juce::OpenGLContext& context,
                                                                         juce::OpenGLShaderProgram& program,
                                                                         const char* name)
    {
        // Returns null when the program has no active attribute of that name (a location below
        // zero). An input that a shader drops or never declares therefore leaves its handle empty,
        // and the draw code skips it.
        if (context.extensions.glGetAttribLocation (program.getProgramID(), name) < 0)
            return {};

        return std::make_unique<juce::OpenGLShaderProgram::Attribute> (program, name);
    }

    juce::String embeddedText (const char* data, int size)
    {
        // Decodes exactly size bytes of the embedded shader file as UTF-8.
        return juce::String::fromUTF8 (data, size);
    }

    bool isPowerOfTwo (int x) noexcept
    {
        // Clearing the lowest set bit leaves zero only for powers of two: 512 & 511 is 0, while
        // 600 & 599 is not.
        return (x & (x - 1)) == 0;
    }

    int powerOfTwoSide (int x) noexcept
    {
        int side = 1;

        // Doubles up to the smallest power of two at or above x, stopping at 1024. For example,
        // 300 gives 512, 600 gives 1024, and 1500 is held at 1024.
        while (side < x && side < 1024)
            side <<= 1;

        return side;
    }
}

//==============================================================================
ShaderUniforms::ShaderUniforms (juce::OpenGLContext& context, juce::OpenGLShaderProgram& program)
{
    // Created only where the linked program keeps the sampler active. Otherwise texture0 stays
    // null and drawBorder sets nothing.
    if (context.extensions.glGetUniformLocation (program.getProgramID(), "texture0") >= 0)
        texture0 = std::make_unique<juce::OpenGLShaderProgram::Uniform> (program, "texture0");
}

ShaderSources ShaderSources::embedded()
{
    return { embeddedText (BinaryData::display_vert, BinaryData::display_vertSize),
             embeddedText (BinaryData::display_frag, BinaryData::display_fragSize),
             embeddedText (BinaryData::SimpleTexture_vert, BinaryData::SimpleTexture_vertSize),
             embeddedText (BinaryData::SimpleTexture_frag, BinaryData::SimpleTexture_fragSize) };
}

//==============================================================================
GL_MainPanel::GL_MainPanel (TessarineAudioProcessor& p, ShaderSources sources)
    : processor (p), shaderSources (std::move (sources))
{
    zoneOverlay = std::make_unique<ZonePanel> (processor);
    addAndMakeVisible (*zoneOverlay);
    // This name is the key the help overlay's text lookup uses for the display.
    zoneOverlay->setName ("zonePanel");

    // Topmost; it stays hidden until it holds a help text, and lets every click fall through to the
    // zone overlay.
    addAndMakeVisible (helpOverlay);
    helpOverlay.setInterceptsMouseClicks (false, false);

    // Attached last: the render thread reads the zone overlay from its first frame on.
    openGLContext.setRenderer (this);
    openGLContext.attachTo (*this);
    openGLContext.setContinuousRepainting (true);
}

GL_MainPanel::~GL_MainPanel()
{
    // Stops the render thread, which runs openGLContextClosing with the context current, before any
    // member that the render thread uses is destroyed.
    openGLContext.detach();
    releaseGLResources();
}

void GL_MainPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    zoneOverlay->setSize (w, h);
    helpOverlay.setBounds (0, 0, w, h);

    // The scale is measured against the 712-pixel design side. A 534-pixel-wide panel gives 0.75,
    // which sizes both the points and the help box.
    const float scale = (float) w / designSide;
    pointSizeScale = scale;
    helpOverlay.infoScale = scale;

    // Stored last, for the render thread, which reads these values at the start of each frame.
    panelWidth = w;
    panelHeight = h;
}

//==============================================================================
juce::Image GL_MainPanel::makePowerOfTwoImage (const juce::Image& image)
{
    const int w = image.getWidth();
    const int h = image.getHeight();

    // An image with power-of-two sides is returned unchanged. Otherwise each side is resized on
    // its own, so 700 x 300 becomes 1024 x 512.
    if (isPowerOfTwo (w) && isPowerOfTwo (h))
        return image;

    return image.rescaled (powerOfTwoSide (w), powerOfTwoSide (h));
}

juce::Rectangle<int> GL_MainPanel::innerViewport (float width, float height, float renderingScale, float handleSize)
{
    // The offsets and shrinks scale with handleSize times the panel side in framebuffer pixels.
    // For a 712-pixel panel at rendering scale 1 with handleSize 0.02: x and y are round(21.36) =
    // 21, w is 712 - (int) 49.84 = 663, and h is 712 - (int) 42.72 = 670.
    const int x = juce::roundToInt (1.5f * handleSize * width * renderingScale);
    const int y = juce::roundToInt (1.5f * handleSize * height * renderingScale);
    const int w = juce::roundToInt (width * renderingScale) - (int) (3.5f * handleSize * height * renderingScale);
    const int h = juce::roundToInt (height * renderingScale) - (int) (3.0f * handleSize * height * renderingScale);

    return { x, y, w, h };
}

//==============================================================================
void GL_MainPanel::newOpenGLContextCreated()
{
    // A context can be recreated, so anything left from the previous one is dropped first and
    // nothing is built twice.
    releaseGLResources();

    borderImage = makePowerOfTwoImage (juce::ImageCache::getFromMemory (BinaryData::ScreenBorder_png,
                                                                       BinaryData::ScreenBorder_pngSize));
    borderTexture.loadImage (borderImage);

    pointCloud = std::make_unique<PointCloud> (&processor);
    pointCloud->addPointBuffer (std::make_unique<PointBuffer> (openGLContext.extensions, &processor));

    borderQuad = std::make_unique<BorderQuad> (openGLContext.extensions);

    buildShaderPrograms();
}

std::unique_ptr<juce::OpenGLShaderProgram> GL_MainPanel::buildProgram (const juce::String& vertexSource,
                                                                       const juce::String& fragmentSource)
{
    auto program = std::make_unique<juce::OpenGLShaderProgram> (openGLContext);

    // The fragment shader is added only when the vertex shader compiled, and linking happens only
    // when both did. The first failure ends the chain.
    if (program->addShader (vertexSource, GL_VERTEX_SHADER)
         && program->addShader (fragmentSource, GL_FRAGMENT_SHADER)
         && program->link())
        return program;

    // Discarded: its error log is shown nowhere, and the pass that needs it is skipped.
    return {};
}

void GL_MainPanel::buildShaderPrograms()
{
    if (auto program = buildProgram (shaderSources.pointVertex, shaderSources.pointFragment))
    {
        // Ownership moves to shaderPrograms, which deletes the program in releaseGLResources. The
        // raw pointer is set only on success, so a failed point build leaves the border pass
        // working.
        pointProgram = shaderPrograms.add (program.release());
        pointAttributes = createPointAttributes (openGLContext, *pointProgram);
    }

    if (auto program = buildProgram (shaderSources.borderVertex, shaderSources.borderFragment))
    {
        borderProgram = shaderPrograms.add (program.release());
        borderAttributes = createBorderAttributes (openGLContext, *borderProgram);
        uniforms = std::make_unique<ShaderUniforms> (openGLContext, *borderProgram);
    }
}

std::unique_ptr<ShaderAttributes> GL_MainPanel::createPointAttributes (juce::OpenGLContext& context,
                                                                       juce::OpenGLShaderProgram& program)
{
    auto attributes = std::make_unique<ShaderAttributes>();
    attributes->position = makeAttribute (context, program, "position");
    attributes->colourIn = makeAttribute (context, program, "colourIn");
    return attributes;
}

std::unique_ptr<ShaderAttributes> GL_MainPanel::createBorderAttributes (juce::OpenGLContext& context,
                                                                        juce::OpenGLShaderProgram& program)
{
    auto attributes = std::make_unique<ShaderAttributes>();
    attributes->position = makeAttribute (context, program, "position");
    attributes->textureCoordIn = makeAttribute (context, program, "textureCoordIn");
    return attributes;
}

//==============================================================================
void GL_MainPanel::renderOpenGL()
{
    auto& gl = openGLContext.extensions;

    // These sizes come from the atomics rather than the component. They are in component pixels
    // until multiplied by the rendering scale.
    const float w = (float) panelWidth.load();
    const float h = (float) panelHeight.load();
    const float rs = (float) openGLContext.getRenderingScale();
    const float hs = zoneOverlay->handleSize;

    // The border is drawn opaque with blending off. Blending is turned on only for the points that
    // follow.
    glDisable (GL_BLEND);
    gl.glActiveTexture (GL_TEXTURE0);
    glEnable (GL_TEXTURE_2D);
    glBindTexture (GL_TEXTURE_2D, borderTexture.getTextureID());

    glViewport (0, 0, juce::roundToInt (w * rs), juce::roundToInt (h * rs));

    if (borderProgram != nullptr && borderQuad != nullptr)
    {
        drawBorder();
    }
    else
    {
        // Without the border program the points are drawn on the plain field; the frame would
        // otherwise show whatever the framebuffer held before.
        const auto field = juce::Colour (fieldColour);
        glClearColor (field.getFloatRed(), field.getFloatGreen(), field.getFloatBlue(), 1.0f);
        glClear (GL_COLOR_BUFFER_BIT);
    }

    glEnable (GL_BLEND);

    const auto inner = innerViewport (w, h, rs, hs);
    // The points are confined to the inset viewport, leaving the handle-sized margins free.
    glViewport (inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight());

    if (pointProgram != nullptr && pointCloud != nullptr)
    {
        pointProgram->use();
        pointCloud->drawPoints (gl, *pointAttributes, pointSizeScale.load());
    }

    // Unbinds the buffers and the texture this frame used, so nothing drawn next on the context
    // inherits them.
    gl.glBindBuffer (GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture (GL_TEXTURE_2D, 0);
}

void GL_MainPanel::drawBorder()
{
    auto& gl = openGLContext.extensions;

    borderProgram->use();

    // The sampler reads texture unit 0, where renderOpenGL bound the border texture.
    if (uniforms != nullptr && uniforms->texture0 != nullptr)
        uniforms->texture0->set ((GLint) 0);

    // The attribute set always exists alongside the border program, since both are made together.
    // Its handles may still be null.
    const auto* position = borderAttributes->position.get();
    const auto* textureCoord = borderAttributes->textureCoordIn.get();

    for (auto* quad : borderQuad->getEntries())
    {
        gl.glBindBuffer (GL_ARRAY_BUFFER, quad->vertexBuffer);
        gl.glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, quad->indexBuffer);

        if (position != nullptr)
        {
            // Each vertex is a QuadVertex. Position is three floats from the vertex's start, and
            // the texture coordinate is two floats from the offset of u. Both use the struct's
            // size as the stride.
            gl.glVertexAttribPointer (position->attributeID, 3, GL_FLOAT, GL_FALSE, (GLsizei) sizeof (QuadVertex), nullptr);
            gl.glEnableVertexAttribArray (position->attributeID);
        }

        if (textureCoord != nullptr)
        {
            gl.glVertexAttribPointer (textureCoord->attributeID, 2, GL_FLOAT, GL_FALSE, (GLsizei) sizeof (QuadVertex),
                                      reinterpret_cast<const void*> (offsetof (QuadVertex, u)));
            gl.glEnableVertexAttribArray (textureCoord->attributeID);
        }

        glDrawElements (GL_TRIANGLES, quad->numIndices, GL_UNSIGNED_INT, nullptr);

        // The arrays are disabled after each draw so the point pass does not read this quad's
        // buffer layout.
        if (position != nullptr)
            gl.glDisableVertexAttribArray (position->attributeID);

        if (textureCoord != nullptr)
            gl.glDisableVertexAttribArray (textureCoord->attributeID);
    }
}

void GL_MainPanel::openGLContextClosing()
{
    releaseGLResources();
}

void GL_MainPanel::releaseGLResources()
{
    // reset() empties each owner before it deletes the object, so a second call finds nothing.
    borderQuad.reset();
    pointCloud.reset();

    // Geometry is released first, then the programs. The two raw pointers are nulled before the
    // owning array deletes the programs, so no pass can reach a deleted one.
    pointProgram = nullptr;
    borderProgram = nullptr;
    shaderPrograms.clear (true);

    borderAttributes.reset();
    pointAttributes.reset();
    uniforms.reset();

    // OpenGLTexture deletes its texture only with its own context current.
    borderTexture.release();
}
