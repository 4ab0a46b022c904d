#version 450

// The bars around a fitted frame and the area a filled one crops: opaque black.
// The quad's coordinates are not needed; read all the same, so that the interface matches the vertex
// shader's and the optimiser keeps the input.
layout(location = 0) in vec2 coords;
layout(location = 0) out vec4 fragColor;

void main()
{
    if (coords.x < -1.0) // never: the quad spans 0 to 1
        discard;
    fragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
