#version 450
#extension GL_GOOGLE_include_directive : require
#include "VideoFrameColor.glsl"

layout(set = 0, binding = 0, std140) uniform RenderSettingsRGB8 {
    ColorSpaceTransform colorSpaceTransform;
    ToneMappingParameters toneMapping;
    uint disabled;
} settings;

layout(set = 1, binding = 0) uniform sampler2D frame;

layout(location = 0) in vec2 coords;
layout(location = 0) out vec4 fragColor;

void main()
{
    if (settings.disabled != 0u) {
        fragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    const vec3 rgb = texture(frame, coords).rgb;
    fragColor = vec4(ShownColor(rgb, settings.colorSpaceTransform, settings.toneMapping), 1.0);
}
