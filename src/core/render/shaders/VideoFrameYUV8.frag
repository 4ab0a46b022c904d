#version 450
#extension GL_GOOGLE_include_directive : require
#include "VideoFrameColor.glsl"

layout(set = 0, binding = 0, std140) uniform RenderSettingsYUV8 {
    LumaChromaDecodeParameters lumaChromaDecode;
    ColorSpaceTransform colorSpaceTransform;
    ToneMappingParameters toneMapping;
    uint disabled;
} settings;

layout(set = 1, binding = 0) uniform sampler2D frameY;
layout(set = 1, binding = 1) uniform sampler2D frameU;
layout(set = 1, binding = 2) uniform sampler2D frameV;

layout(location = 0) in vec2 coords;
layout(location = 0) out vec4 fragColor;

void main()
{
    if (settings.disabled != 0u) {
        fragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec3 yuv = vec3(texture(frameY, coords).r, texture(frameU, coords).r, texture(frameV, coords).r);
    const vec3 rgb = LumaChromaToRGB(yuv, settings.lumaChromaDecode);
    fragColor = vec4(ShownColor(rgb, settings.colorSpaceTransform, settings.toneMapping), 1.0);
}
