// The colour path shared by the video and GUI shaders: linearise the source, convert its primaries
// to the target's, tone-map when asked, and encode for the target. Linear light is relative to
// SDR white (1.0 = SDR white); the codes are the renderer's source and target colour-space codes.

struct ColorSpaceTransform {
    uint sourceColorSpace;
    uint targetColorSpace;
    uint _pad1;
    uint _pad2;
};

struct ToneMappingParameters {
    uint enabled;
    float masteringMaxLuminance;
    float sdrLuminanceNits;
    float edrMaximum;
};

struct LumaChromaDecodeParameters {
    uint matrix;
    uint isFullRange;
    uint bitDepth;
    uint _pad;
};

const mat3 kBT709ToXYZ = mat3(0.4123908, 0.2126390, 0.0193308, 0.3575843, 0.7151687, 0.1191948, 0.1804808, 0.0721923, 0.9505322);
const mat3 kXYZToBT709 = mat3(3.2409699, -0.9692436, 0.0556301, -1.5373832, 1.8759675, -0.2039770, -0.4986108, 0.0415551, 1.0569715);
const mat3 kP3D65ToXYZ = mat3(0.4865709, 0.2289746, 0.0, 0.2656677, 0.6917385, 0.0451134, 0.1982173, 0.0792869, 1.0439444);
const mat3 kXYZToP3D65 = mat3(2.4934969, -0.8294890, 0.0358458, -0.9313836, 1.7626641, -0.0761724, -0.4027108, 0.0236247, 0.9568845);
const mat3 kDCIP3ToXYZ = mat3(0.4451698, 0.2094917, 0.0, 0.2771344, 0.7215953, 0.0470606, 0.1722827, 0.0689131, 0.9073554);
const mat3 kXYZToDCIP3 = mat3(2.7253940, -0.7951680, 0.0412419, -1.0180030, 1.6897321, -0.0876390, -0.4401632, 0.0226472, 1.1009294);
const mat3 kBT2020ToXYZ = mat3(0.6369580, 0.2627002, 0.0, 0.1446169, 0.6779981, 0.0280727, 0.1688810, 0.0593017, 1.0609851);
const mat3 kXYZToBT2020 = mat3(1.7166512, -0.6666844, 0.0176399, -0.3556708, 1.6164812, -0.0427706, -0.2533663, 0.0157685, 0.9421031);

const float kPQ_m1 = 0.1593017578125;
const float kPQ_m2 = 78.84375;
const float kPQ_c1 = 0.8359375;
const float kPQ_c2 = 18.8515625;
const float kPQ_c3 = 18.6875;
const float kHLG_a = 0.17883277;
const float kHLG_b = 0.28466892;
const float kHLG_c = 0.55991073;

vec3 SRGBToLinear(vec3 v)
{
    return mix(v / 12.92, pow((v + 0.055) / 1.055, vec3(2.4)), greaterThan(v, vec3(0.04045)));
}

vec3 LinearToSRGB(vec3 v)
{
    return mix(v * 12.92, 1.055 * pow(v, vec3(1.0 / 2.4)) - 0.055, greaterThan(v, vec3(0.0031308)));
}

// Absolute luminance in cd/m2 from PQ code values.
vec3 PQToNits(vec3 v)
{
    vec3 p = pow(clamp(v, 0.0, 1.0), vec3(1.0 / kPQ_m2));
    return 10000.0 * pow(max(p - kPQ_c1, 0.0) / (kPQ_c2 - kPQ_c3 * p), vec3(1.0 / kPQ_m1));
}

vec3 NitsToPQ(vec3 nits)
{
    vec3 y = pow(clamp(nits / 10000.0, 0.0, 1.0), vec3(kPQ_m1));
    return pow((kPQ_c1 + kPQ_c2 * y) / (1.0 + kPQ_c3 * y), vec3(kPQ_m2));
}

vec3 HLGToScene(vec3 v)
{
    return mix(v * v / 3.0, (exp((v - kHLG_c) / kHLG_a) + kHLG_b) / 12.0, greaterThan(v, vec3(0.5)));
}

vec3 SceneToHLG(vec3 e)
{
    e = max(e, 0.0);
    return mix(sqrt(3.0 * e), kHLG_a * log(max(12.0 * e - kHLG_b, 1e-6)) + kHLG_c, greaterThan(e, vec3(1.0 / 12.0)));
}

// Source code to linear light relative to SDR white, and the primaries' matrix to XYZ.
vec3 SourceToLinear(vec3 v, uint source, float sdrNits)
{
    switch (source) {
    case 0u: return SRGBToLinear(v);
    case 2u: return SRGBToLinear(v);
    case 3u: return pow(max(v, 0.0), vec3(2.6));
    case 4u: return PQToNits(v) / sdrNits;
    case 5u: return pow(max(v, 0.0), vec3(2.6));
    case 7u: {
        // HLG reference white (75 %) is SDR white.
        const float kHLGWhite = 0.26496256; // HLGToScene(0.75)
        return HLGToScene(clamp(v, 0.0, 1.0)) / kHLGWhite;
    }
    case 8u: return PQToNits(v) / sdrNits;
    default: return pow(max(v, 0.0), vec3(2.4));
    }
}

mat3 SourceToXYZ(uint source)
{
    switch (source) {
    case 2u: case 3u: case 4u: return kP3D65ToXYZ;
    case 5u: return kDCIP3ToXYZ;
    case 6u: case 7u: case 8u: return kBT2020ToXYZ;
    default: return kBT709ToXYZ;
    }
}

mat3 XYZToTarget(uint target)
{
    switch (target) {
    case 2u: return kXYZToP3D65;
    case 3u: return kXYZToDCIP3;
    case 4u: case 5u: case 6u: return kXYZToBT2020;
    default: return kXYZToBT709;
    }
}

// Compresses highlights above a knee so that the source's peak lands on what the display can
// show now; everything below the knee, SDR white included, stays as it is.
vec3 ToneMap(vec3 linear, ToneMappingParameters toneMapping)
{
    float peak = max(toneMapping.masteringMaxLuminance / max(toneMapping.sdrLuminanceNits, 1.0), 1.0);
    float limit = max(toneMapping.edrMaximum, 1.0);
    float knee = 0.75 * limit;
    float level = max(max(linear.r, linear.g), linear.b);
    if (peak <= limit || level <= knee)
        return linear;
    float t = (level - knee) / (limit - knee);
    float tp = (peak - knee) / (limit - knee);
    float mapped = knee + (limit - knee) * t * (1.0 + t / (tp * tp)) / (1.0 + t);
    return linear * (min(mapped, level) / level);
}

vec3 LinearToTarget(vec3 linear, uint target, ToneMappingParameters toneMapping)
{
    switch (target) {
    case 0u: return LinearToSRGB(clamp(linear, 0.0, 1.0));
    case 1u: return pow(clamp(linear, 0.0, 1.0), vec3(1.0 / 2.4));
    case 2u: return LinearToSRGB(clamp(linear, 0.0, 1.0));
    case 3u: return pow(clamp(linear, 0.0, 1.0), vec3(1.0 / 2.6));
    case 4u: return max(linear, 0.0);
    case 5u: return SceneToHLG(linear * 0.26496256);
    case 6u: return NitsToPQ(linear * toneMapping.sdrLuminanceNits);
    default: return clamp(linear, 0.0, 1.0);
    }
}

vec3 ConvertColor(vec3 encoded, ColorSpaceTransform transform, ToneMappingParameters toneMapping)
{
    vec3 linear = SourceToLinear(encoded, transform.sourceColorSpace, max(toneMapping.sdrLuminanceNits, 1.0));
    linear = XYZToTarget(transform.targetColorSpace) * (SourceToXYZ(transform.sourceColorSpace) * linear);
    if (toneMapping.enabled != 0u)
        linear = ToneMap(linear, toneMapping);
    return LinearToTarget(linear, transform.targetColorSpace, toneMapping);
}

// Y'CbCr to non-linear R'G'B' by the source's matrix, range and bit depth. Samples of 10-bit
// planes sit in the low bits of 16-bit texels.
vec3 DecodeLumaChroma(vec3 ycbcr, LumaChromaDecodeParameters decode, bool sixteenBit)
{
    float maxCode = decode.bitDepth == 10u ? 1023.0 : 255.0;
    vec3 code = ycbcr * (sixteenBit ? 65535.0 : 255.0);
    if (sixteenBit && decode.bitDepth != 10u)
        code = ycbcr * 255.0; // 8-bit samples stretched over the full 16-bit range
    float scale = maxCode == 1023.0 ? 4.0 : 1.0;
    float y;
    vec2 c;
    if (decode.isFullRange != 0u) {
        y = code.x / maxCode;
        c = (code.yz - 128.0 * scale) / maxCode;
    } else {
        y = (code.x - 16.0 * scale) / (219.0 * scale);
        c = (code.yz - 128.0 * scale) / (224.0 * scale);
    }
    float kr = 0.2126;
    float kb = 0.0722;
    if (decode.matrix == 5u || decode.matrix == 6u) {
        kr = 0.299;
        kb = 0.114;
    } else if (decode.matrix == 9u || decode.matrix == 10u) {
        kr = 0.2627;
        kb = 0.0593;
    } else if (decode.matrix == 7u) {
        kr = 0.212;
        kb = 0.087;
    }
    float kg = 1.0 - kr - kb;
    float r = y + 2.0 * (1.0 - kr) * c.y;
    float b = y + 2.0 * (1.0 - kb) * c.x;
    float g = (y - kr * r - kb * b) / kg;
    return vec3(r, g, b);
}
