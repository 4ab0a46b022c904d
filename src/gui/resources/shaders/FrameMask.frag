#version 440

// Fully transparent: with blending off, the item's rectangle of the QML image becomes a hole.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};

void main()
{
    fragColor = vec4(0.0);
}
