// The colour functions of the video frame shaders: Y'CbCr decoding, the transfer functions, the gamut
// matrices and the transform from the frame's colour space into the window's. Linear light has 1.0 at
// SDR reference white (a fixed 100 nits); PQ decodes to a fraction of 10000 nits; HLG is taken without
// a system gamma, 1.0 at its signal peak. Nothing is clamped: the float targets keep what lies outside.

struct LumaChromaDecodeParameters {
    uint matrix;
    uint isFullRange;
    uint bitDepth;
    uint _pad;
};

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

// --- Y'CbCr to R'G'B' ---

// Limited-range scale of an m-bit code: (2^m - 1) / (range * 2^(m - 8)).
float LimitedScale(float range, uint m)
{
    return float((1u << m) - 1u) / (range * float(1u << (m - 8u)));
}

vec3 LumaChromaToRGB(vec3 color, LumaChromaDecodeParameters decode)
{
    const uint n = decode.bitDepth;
    const float maxValue = float((1u << n) - 1u);
    const float blackLevel = decode.isFullRange != 0u ? 0.0 : float(1u << (n - 4u));
    const bool limited = decode.isFullRange == 0u;

    // Identity: the planes carry G, B and R, each with the black level and the luma scale, no chroma offset.
    if (decode.matrix == 0u) {
        const vec3 gbr = (color - blackLevel / maxValue) * (limited ? LimitedScale(219.0, n) : 1.0);
        return gbr.zxy;
    }

    const float achromaticLevel = float(1u << (n - 1u));
    const vec3 c = color - vec3(blackLevel, achromaticLevel, achromaticLevel) / maxValue;
    float kr;
    float kb;
    uint m;
    if (decode.matrix == 1u) {
        kr = 0.2126;
        kb = 0.0722;
        m = n == 10u ? 10u : 8u;
    } else if (decode.matrix == 5u || decode.matrix == 6u) {
        kr = 0.299;
        kb = 0.114;
        m = n == 10u ? 10u : 8u;
    } else if (decode.matrix == 9u) {
        kr = 0.2627;
        kb = 0.0593;
        m = n == 8u ? 8u : (n == 12u ? 12u : 10u);
    } else {
        // A matrix the renderer does not decode: the planes pass unmixed.
        return c;
    }
    const float sY = limited ? LimitedScale(219.0, m) : 1.0;
    const float sC = limited ? LimitedScale(224.0, m) : 1.0;
    const float kg = 1.0 - kr - kb;
    return vec3(sY * c.x + sC * 2.0 * (1.0 - kr) * c.z,
                sY * c.x - sC * (2.0 * kb * (1.0 - kb) / kg) * c.y - sC * (2.0 * kr * (1.0 - kr) / kg) * c.z,
                sY * c.x + sC * 2.0 * (1.0 - kb) * c.y);
}

// --- Transfer functions, per component ---

// v^g with the sign kept, so that negative components stay finite.
vec3 SignedPow(vec3 v, float g)
{
    return sign(v) * pow(abs(v), vec3(g));
}

vec3 sRGB_EOTF(vec3 v)
{
    return mix(pow(abs(v + 0.055) / 1.055, vec3(2.4)), v / 12.92, lessThan(v, vec3(0.04045)));
}

vec3 sRGB_InverseEOTF(vec3 v)
{
    return mix(1.055 * pow(abs(v), vec3(1.0 / 2.4)) - 0.055, 12.92 * v, lessThan(v, vec3(0.0031308)));
}

vec3 BT709_OETF(vec3 v)
{
    return mix(1.099 * pow(abs(v), vec3(0.45)) - 0.099, 4.5 * v, lessThan(v, vec3(0.018)));
}

vec3 BT709_InverseOETF(vec3 v)
{
    return mix(pow(abs(v + 0.099) / 1.099, vec3(1.0 / 0.45)), v / 4.5, lessThan(v, vec3(0.081)));
}

vec3 Gamma26_EOTF(vec3 v)
{
    return SignedPow(v, 2.6);
}

vec3 Gamma26_InverseEOTF(vec3 v)
{
    return SignedPow(v, 1.0 / 2.6);
}

const float kPQ_m1 = 0.1593017578125;
const float kPQ_m2 = 78.84375;
const float kPQ_c1 = 0.8359375;
const float kPQ_c2 = 18.8515625;
const float kPQ_c3 = 18.6875;

// Linear light as a fraction of 10000 nits.
vec3 PQ_EOTF(vec3 v)
{
    const vec3 e = pow(abs(v), vec3(1.0 / kPQ_m2));
    return pow(abs(max(e - kPQ_c1, 0.0) / (kPQ_c2 - kPQ_c3 * e)), vec3(1.0 / kPQ_m1));
}

vec3 PQ_InverseEOTF(vec3 v)
{
    const vec3 p = pow(abs(v), vec3(kPQ_m1));
    return pow((kPQ_c1 + kPQ_c2 * p) / (1.0 + kPQ_c3 * p), vec3(kPQ_m2));
}

const float kHLG_a = 0.17883277;
const float kHLG_b = 0.28466892;
const float kHLG_c = 0.55991073;

vec3 HLG_OETF(vec3 v)
{
    return mix(kHLG_a * log(abs(12.0 * v - kHLG_b)) + kHLG_c, sign(v) * sqrt(abs(3.0 * v)),
               lessThanEqual(v, vec3(1.0 / 12.0)));
}

vec3 HLG_InverseOETF(vec3 v)
{
    return mix((exp((v - kHLG_c) / kHLG_a) + kHLG_b) / 12.0, v * v / 3.0, lessThanEqual(v, vec3(0.5)));
}

// --- Gamut conversions of linear RGB: out = M in, written row by row (colour * mat3(rows)). ---

const mat3 kDisplayP3ToBT709 = mat3(1.22494, -0.22494, 0.0, -0.042057, 1.04206, 0.0, -0.0196376, -0.078636, 1.09827);
const mat3 kDCIP3ToBT709 = mat3(1.12071, -0.234649, 0.0, -0.0384784, 1.08703, 0.0, -0.0179666, -0.0820301, 0.954576);
const mat3 kBT2020ToBT709 = mat3(1.66049, -0.587641, -0.0728499, -0.12455, 1.1329, -0.00834942, -0.0181508, -0.100579,
                                 1.11873);
const mat3 kBT709ToDisplayP3 = mat3(0.822462, 0.177538, 0.0, 0.0331942, 0.966806, 0.0, 0.0170826, 0.0723974, 0.91052);
const mat3 kDCIP3ToDisplayP3 = mat3(0.914912, 0.0, 0.0, 0.0, 1.04316, 0.0, 0.0, 0.0, 0.869161);
const mat3 kBT2020ToDisplayP3 = mat3(1.34358, -0.28218, -0.0613986, -0.0652975, 1.07579, -0.0104905, 0.00282179,
                                    -0.0195985, 1.01678);
const mat3 kBT709ToDCIP3 = mat3(0.898952, 0.194049, 0.0, 0.0318208, 0.926803, 0.0, 0.0196542, 0.0832958, 1.04759);
const mat3 kDisplayP3ToDCIP3 = mat3(1.093, 0.0, 0.0, 0.0, 0.958624, 0.0, 0.0, 0.0, 1.15054);
const mat3 kBT2020ToDCIP3 = mat3(1.46853, -0.308423, -0.0671087, -0.0625957, 1.03128, -0.0100564, 0.00324657,
                                 -0.0225488, 1.16984);
const mat3 kBT709ToBT2020 = mat3(0.627404, 0.329283, 0.0433131, 0.0690973, 0.91954, 0.0113623, 0.0163914, 0.0880133,
                                 0.895595);
const mat3 kDisplayP3ToBT2020 = mat3(0.753833, 0.198597, 0.0475696, 0.0457439, 0.941777, 0.0124789, -0.00121034,
                                     0.0176017, 0.983609);
const mat3 kDCIP3ToBT2020 = mat3(0.689691, 0.207169, 0.0413456, 0.0418516, 0.982426, 0.0108462, -0.00110736,
                                 0.0183614, 0.854914);

// Gamuts: 0 BT.709, 1 Display P3, 2 DCI-P3, 3 BT.2020.
uint SourceGamut(uint source)
{
    return source <= 1u ? 0u : (source <= 4u ? 1u : (source == 5u ? 2u : 3u));
}

uint TargetGamut(uint target)
{
    return target <= 1u ? 0u : (target == 2u ? 1u : (target == 3u ? 2u : 3u));
}

vec3 ConvertGamut(vec3 linear, uint from, uint to)
{
    if (from == to)
        return linear;
    switch (from * 4u + to) {
    case 1u: return linear * kBT709ToDisplayP3;
    case 2u: return linear * kBT709ToDCIP3;
    case 3u: return linear * kBT709ToBT2020;
    case 4u: return linear * kDisplayP3ToBT709;
    case 6u: return linear * kDisplayP3ToDCIP3;
    case 7u: return linear * kDisplayP3ToBT2020;
    case 8u: return linear * kDCIP3ToBT709;
    case 9u: return linear * kDCIP3ToDisplayP3;
    case 11u: return linear * kDCIP3ToBT2020;
    case 12u: return linear * kBT2020ToBT709;
    case 13u: return linear * kBT2020ToDisplayP3;
    default: return linear * kBT2020ToDCIP3;
    }
}

// --- From the frame's colour space into the window's ---

vec3 DecodeSource(vec3 c, uint source)
{
    switch (source) {
    case 0u: case 2u: return sRGB_EOTF(c);
    case 3u: case 5u: return Gamma26_EOTF(c);
    case 4u: case 8u: return PQ_EOTF(c);
    case 7u: return HLG_InverseOETF(c);
    default: return BT709_InverseOETF(c);
    }
}

vec3 EncodeSDRTarget(vec3 linear, uint target)
{
    switch (target) {
    case 1u: return BT709_OETF(linear);
    case 3u: return Gamma26_InverseEOTF(linear);
    default: return sRGB_InverseEOTF(linear);
    }
}

bool PassesUnchanged(uint source, uint target)
{
    return (source == 0u && target == 0u) || (source == 1u && target <= 1u) || (source == 2u && target == 2u)
        || (source == 5u && target == 3u) || (source == 7u && target == 5u) || (source == 8u && target == 6u);
}

vec3 TransformColorValue(vec3 c, ColorSpaceTransform transform, ToneMappingParameters toneMapping)
{
    const uint source = transform.sourceColorSpace;
    const uint target = transform.targetColorSpace;
    if (source > 8u || target > 6u || PassesUnchanged(source, target))
        return c;
    const bool pq = source == 4u || source == 8u;
    const vec3 linear = ConvertGamut(DecodeSource(c, source), SourceGamut(source), TargetGamut(target));
    if (target <= 3u) {
        // SDR targets: a PQ source's nits over SDR white, or over its mastering peak when tone-mapped.
        const float peak = toneMapping.enabled != 0u ? toneMapping.masteringMaxLuminance : 100.0;
        return EncodeSDRTarget(pq ? linear * 10000.0 / peak : linear, target);
    }
    // In SDR-white units: HLG's signal peak is 12 times SDR white (signal 0.5 lands on white).
    const vec3 relative = pq ? linear * 100.0 : (source == 7u ? linear * 12.0 : linear);
    if (target == 4u)
        return relative;
    if (target == 5u)
        return HLG_OETF(relative / 12.0);
    return PQ_InverseEOTF(relative / 100.0);
}

// Fixed when the pipeline is made: false for frames that pass into the window unchanged. Their shader
// then holds none of the conversions, which a software rasteriser would otherwise run for every pixel
// whatever the settings say, as it runs every branch.
layout(constant_id = 0) const bool kConvertsColor = true;

vec3 ShownColor(vec3 c, ColorSpaceTransform transform, ToneMappingParameters toneMapping)
{
    if (kConvertsColor)
        return TransformColorValue(c, transform, toneMapping);
    return c;
}
