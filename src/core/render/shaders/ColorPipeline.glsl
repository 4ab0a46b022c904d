// The colour helpers of the user-interface composite: the sRGB curve, the HDR encodings and the
// primaries' matrices. The video shaders have their own library (VideoFrameColor.glsl).

struct ColorSpaceTransform {
    uint sourceColorSpace;
    uint targetColorSpace;
    uint _pad1;
    uint _pad2;
};

const mat3 kBT709ToXYZ = mat3(0.4123908, 0.2126390, 0.0193308, 0.3575843, 0.7151687, 0.1191948, 0.1804808, 0.0721923, 0.9505322);
const mat3 kXYZToP3D65 = mat3(2.4934969, -0.8294890, 0.0358458, -0.9313836, 1.7626641, -0.0761724, -0.4027108, 0.0236247, 0.9568845);
const mat3 kXYZToDCIP3 = mat3(2.7253940, -0.7951680, 0.0412419, -1.0180030, 1.6897321, -0.0876390, -0.4401632, 0.0226472, 1.1009294);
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

vec3 NitsToPQ(vec3 nits)
{
    vec3 y = pow(clamp(nits / 10000.0, 0.0, 1.0), vec3(kPQ_m1));
    return pow((kPQ_c1 + kPQ_c2 * y) / (1.0 + kPQ_c3 * y), vec3(kPQ_m2));
}

vec3 SceneToHLG(vec3 e)
{
    e = max(e, 0.0);
    return mix(sqrt(3.0 * e), kHLG_a * log(max(12.0 * e - kHLG_b, 1e-6)) + kHLG_c, greaterThan(e, vec3(1.0 / 12.0)));
}
