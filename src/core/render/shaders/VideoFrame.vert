#version 450

// The full-viewport quad of every video pipeline; (-1, -1) samples the frame's top-left texel.
layout(location = 0) in vec4 vertices;
layout(location = 0) out vec2 coords;

void main()
{
    gl_Position = vertices;
    coords = (vertices.xy + 1.0) / 2.0;
}
