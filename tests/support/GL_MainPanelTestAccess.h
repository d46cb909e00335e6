/*
 * Exposes the display panel's OpenGL context, shader programs, shader attributes and uniforms, and
 * point cloud, along with two of its static helpers. The pointer accessors return raw pointers, or
 * the contents of owning pointers through get(), so a test sees null wherever the panel holds
 * none.
 */
#pragma once

#include "GL_MainPanel.h"

// The tests' one way into the display panel's GL state.
struct GL_MainPanel::TestAccess
{
    static juce::OpenGLContext& context (GL_MainPanel& p)                          { return p.openGLContext; }
    static const juce::OwnedArray<juce::OpenGLShaderProgram>& shaderPrograms (const GL_MainPanel& p) { return p.shaderPrograms; }
    static const juce::OpenGLShaderProgram* pointProgram (const GL_MainPanel& p)   { return p.pointProgram; }
    static const juce::OpenGLShaderProgram* borderProgram (const GL_MainPanel& p)  { return p.borderProgram; }
    // get() only reads the owned object; ownership stays with the panel.
    static const ShaderAttributes* pointAttributes (const GL_MainPanel& p)         { return p.pointAttributes.get(); }
    static const ShaderAttributes* borderAttributes (const GL_MainPanel& p)        { return p.borderAttributes.get(); }
    static const ShaderUniforms* uniforms (const GL_MainPanel& p)                  { return p.uniforms.get(); }
    static const PointCloud* pointCloud (const GL_MainPanel& p)                    { return p.pointCloud.get(); }

    static juce::Image makePowerOfTwoImage (const juce::Image& image)              { return GL_MainPanel::makePowerOfTwoImage (image); }

    // Forwards to the panel's static viewport calculation, so it can be checked with plain numbers
    // and no live panel.
    static juce::Rectangle<int> innerViewport (float width, float height, float renderingScale, float handleSize)
    {
        return GL_MainPanel::innerViewport (width, height, renderingScale, handleSize);
    }
};

using GL_MainPanelAccess = GL_MainPanel::TestAccess;
