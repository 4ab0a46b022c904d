#include "colour/GamutOverlap.h"

namespace Halvoren {

namespace {

constexpr Chromaticity kD65{0.3127f, 0.3290f};
constexpr Chromaticity kIlluminantC{0.310f, 0.316f};

constexpr ColorSpaceChromaticities kBT709{{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, kD65};

} // namespace

ColorSpaceChromaticities ChromaticitiesForPrimaries(ColorSpacePrimaries primaries)
{
    switch (primaries) {
    case ColorSpacePrimaries::BT470M:
        return {{0.67f, 0.33f}, {0.21f, 0.71f}, {0.14f, 0.08f}, kIlluminantC};
    case ColorSpacePrimaries::BT470BG:
        return {{0.64f, 0.33f}, {0.29f, 0.60f}, {0.15f, 0.06f}, kD65};
    case ColorSpacePrimaries::SMPTE_ST170:
    case ColorSpacePrimaries::SMPTE_ST240:
        return {{0.630f, 0.340f}, {0.310f, 0.595f}, {0.155f, 0.070f}, kD65};
    case ColorSpacePrimaries::Film:
        return {{0.681f, 0.319f}, {0.243f, 0.692f}, {0.145f, 0.049f}, kIlluminantC};
    case ColorSpacePrimaries::BT2020:
        return {{0.708f, 0.292f}, {0.170f, 0.797f}, {0.131f, 0.046f}, kD65};
    case ColorSpacePrimaries::SMPTE_ST428:
        return {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f / 3.0f, 1.0f / 3.0f}};
    case ColorSpacePrimaries::SMPTE_RP431:
        return {{0.680f, 0.320f}, {0.265f, 0.690f}, {0.150f, 0.060f}, {0.314f, 0.351f}};
    case ColorSpacePrimaries::SMPTE_EG432:
        return {{0.680f, 0.320f}, {0.265f, 0.690f}, {0.150f, 0.060f}, kD65};
    case ColorSpacePrimaries::EBU3213:
        return {{0.630f, 0.340f}, {0.295f, 0.605f}, {0.155f, 0.077f}, kD65};
    default:
        return kBT709;
    }
}

double ShoelaceArea(const std::vector<Chromaticity>& polygon)
{
    if (polygon.empty())
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        sum += static_cast<double>(a.x * b.y - a.y * b.x);
    }
    return sum / 2.0;
}

namespace SutherlandHodgman {

bool IsInsideEdge(Chromaticity p, ChromaticityEdge edge)
{
    const auto& a = edge.start;
    const auto& b = edge.end;
    return (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x) > 0.0f;
}

Chromaticity CalculateIntersection(ChromaticityEdge edge, ChromaticityEdge segment)
{
    const auto& a = edge.start;
    const auto& b = edge.end;
    const auto& p = segment.start;
    const auto& q = segment.end;
    const float cAB = a.x * b.y - a.y * b.x;
    const float cPQ = p.x * q.y - p.y * q.x;
    const float d = (a.x - b.x) * (p.y - q.y) - (a.y - b.y) * (p.x - q.x);
    return {(cAB * (p.x - q.x) - cPQ * (a.x - b.x)) / d, (cAB * (p.y - q.y) - cPQ * (a.y - b.y)) / d};
}

std::vector<Chromaticity> Clip(std::vector<Chromaticity> subject, std::vector<Chromaticity> clip)
{
    std::vector<Chromaticity> output = std::move(subject);
    for (size_t e = 0; e < clip.size(); ++e) {
        const ChromaticityEdge edge{clip[e], clip[(e + 1) % clip.size()]};
        const std::vector<Chromaticity> input = std::move(output);
        output.clear();
        for (size_t i = 0; i < input.size(); ++i) {
            const auto& p = input[i];
            const auto& q = input[(i + 1) % input.size()];
            const bool pInside = IsInsideEdge(p, edge);
            const bool qInside = IsInsideEdge(q, edge);
            if (pInside && qInside) {
                output.push_back(q);
            } else if (!pInside && qInside) {
                output.push_back(CalculateIntersection(edge, {p, q}));
                output.push_back(q);
            } else if (pInside) {
                output.push_back(CalculateIntersection(edge, {p, q}));
            }
        }
    }
    return output;
}

} // namespace SutherlandHodgman
} // namespace Halvoren
