#version 120

varying vec4 colour;

void main()
{
    // A round spot, brightest at its centre and dark outside the inscribed circle.
    vec2 p = gl_PointCoord * 2.0 - 1.0;
    float r = length (p);
    float i = pow (max (0.0, 1.0 - r), 5.0);
    gl_FragColor = vec4 (colour.rgb * i, colour.a);
}
