#version 450

// The full-window quad the user interface is composited with; the image's top row lands on the
// window's top row.
layout(location = 0) in vec2 position;
layout(location = 0) out vec2 texCoord;

void main()
{
    texCoord = position * 0.5 + 0.5;
    gl_Position = vec4(position, 0.0, 1.0);
}
