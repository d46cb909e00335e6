#version 120

attribute vec4 position;
attribute vec2 textureCoordIn;

varying vec2 texCoord;

void main()
{
    texCoord = textureCoordIn;
    gl_Position = position;
}
