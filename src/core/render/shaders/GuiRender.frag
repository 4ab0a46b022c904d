#version 450
#extension GL_GOOGLE_include_directive : require
#include "ColorPipeline.glsl"

// The user interface is always sRGB, premultiplied by alpha. Its white sits at a fixed level in every
// target (1.0 linear, HLG signal 0.5, PQ 100 cd/m2), whatever the window's SDR luminance.
layout(set = 0, binding = 0, std140) uniform Settings {
    ColorSpaceTransform colorSpaceTransform;
} settings;

layout(set = 1, binding = 0) uniform sampler2D gui;

// Fixed when the pipeline is made: false for an sRGB window, which shows the interface as drawn. The
// shader then holds none of the encodings, which a software rasteriser would otherwise run for every
// pixel whatever the settings say, as it runs every branch.
layout(constant_id = 0) const bool kEncodesForTarget = true;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 color;

vec3 BT709OETF(vec3 v)
{
    return mix(4.5 * v, 1.099 * pow(v, vec3(0.45)) - 0.099, greaterThanEqual(v, vec3(0.018)));
}

vec3 EncodeForTarget(vec3 srgb, uint target)
{
    vec3 linear = clamp(SRGBToLinear(srgb), 0.0, 1.0);
    switch (target) {
    case 0u: return srgb;
    case 1u: return BT709OETF(linear);
    case 2u: return LinearToSRGB(clamp(kXYZToP3D65 * (kBT709ToXYZ * linear), 0.0, 1.0));
    case 3u: return pow(clamp(kXYZToDCIP3 * (kBT709ToXYZ * linear), 0.0, 1.0), vec3(1.0 / 2.6));
    case 4u: return max(kXYZToBT2020 * (kBT709ToXYZ * linear), 0.0);
    case 5u: return SceneToHLG(max(kXYZToBT2020 * (kBT709ToXYZ * linear), 0.0) / 12.0);
    case 6u: return NitsToPQ(max(kXYZToBT2020 * (kBT709ToXYZ * linear), 0.0) * 100.0);
    default: return srgb;
    }
}

void main()
{
    vec4 pixel = texture(gui, texCoord);
    if (pixel.a <= 0.0) {
        color = vec4(0.0);
        return;
    }
    // The transfer functions are not linear: they act on the straight colour, and the result is
    // premultiplied again for the ONE / ONE_MINUS_SRC_ALPHA blend.
    const vec3 straight = clamp(pixel.rgb / pixel.a, 0.0, 1.0);
    vec3 converted = straight;
    if (kEncodesForTarget)
        converted = EncodeForTarget(straight, settings.colorSpaceTransform.targetColorSpace);
    color = vec4(converted * pixel.a, pixel.a);
}
