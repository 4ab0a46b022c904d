#version 450
#extension GL_GOOGLE_include_directive : require
#include "ColorPipeline.glsl"

// The user interface is always sRGB, premultiplied by alpha.
layout(set = 0, binding = 0, std140) uniform Settings {
    ColorSpaceTransform colorSpaceTransform;
} settings;

layout(set = 1, binding = 0) uniform sampler2D gui;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 color;

void main()
{
    vec4 pixel = texture(gui, texCoord);
    if (pixel.a <= 0.0) {
        color = vec4(0.0);
        return;
    }
    ToneMappingParameters none = ToneMappingParameters(0u, 100.0, 100.0, 1.0);
    vec3 converted = ConvertColor(pixel.rgb / pixel.a, settings.colorSpaceTransform, none);
    color = vec4(converted * pixel.a, pixel.a);
}
