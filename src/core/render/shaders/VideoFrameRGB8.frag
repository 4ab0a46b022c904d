#version 450
#extension GL_GOOGLE_include_directive : require
#include "ColorPipeline.glsl"

layout(set = 0, binding = 0, std140) uniform Settings {
    ColorSpaceTransform colorSpaceTransform;
    ToneMappingParameters toneMapping;
    uint disabled;
} settings;

layout(set = 1, binding = 0) uniform sampler2D frame;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 color;

void main()
{
    if (settings.disabled != 0u) {
        color = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec3 rgb = texture(frame, texCoord).rgb;
    color = vec4(ConvertColor(rgb, settings.colorSpaceTransform, settings.toneMapping), 1.0);
}
