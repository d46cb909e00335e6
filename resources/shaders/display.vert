#version 120

attribute vec4 position;
attribute vec4 colourIn;

varying vec4 colour;

void main()
{
    colour = colourIn;
    gl_Position = position;
}
