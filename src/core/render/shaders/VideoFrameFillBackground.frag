#version 450

// The bars around a fitted frame and the area a filled one crops: opaque black.
// The quad's coordinates are not needed, but taken, so that the interface matches the vertex shader.
layout(location = 0) in vec2 coords;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
