#version 450
#extension GL_GOOGLE_include_directive : require
#include "ColorPipeline.glsl"

layout(set = 0, binding = 0, std140) uniform Settings {
    LumaChromaDecodeParameters lumaChromaDecode;
    ColorSpaceTransform colorSpaceTransform;
    ToneMappingParameters toneMapping;
    uint disabled;
} settings;

layout(set = 1, binding = 0) uniform sampler2D planeY;
layout(set = 1, binding = 1) uniform sampler2D planeU;
layout(set = 1, binding = 2) uniform sampler2D planeV;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 color;

void main()
{
    if (settings.disabled != 0u) {
        color = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec3 ycbcr = vec3(texture(planeY, texCoord).r, texture(planeU, texCoord).r, texture(planeV, texCoord).r);
    vec3 rgb = DecodeLumaChroma(ycbcr, settings.lumaChromaDecode, false);
    color = vec4(ConvertColor(rgb, settings.colorSpaceTransform, settings.toneMapping), 1.0);
}
