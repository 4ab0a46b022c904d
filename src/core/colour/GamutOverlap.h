#pragma once

#include "colour/VideoColorCharacteristics.h"

#include <vector>

namespace Halvoren {

// Reference chromaticities of H.273 Table 2; primaries without an entry read as BT.709.
ColorSpaceChromaticities ChromaticitiesForPrimaries(ColorSpacePrimaries primaries);

// The signed area of a polygon in the xy plane: positive when its vertices run counter-clockwise.
double ShoelaceArea(const std::vector<Chromaticity>& polygon);

// Polygon clipping in the CIE 1931 xy plane; a polygon's last vertex joins its first.
namespace SutherlandHodgman {

struct ChromaticityEdge {
    Chromaticity start;
    Chromaticity end;
};

std::vector<Chromaticity> Clip(std::vector<Chromaticity> subject, std::vector<Chromaticity> clip);
// Strictly left of the directed edge; a point on the edge's line is outside.
bool IsInsideEdge(Chromaticity point, ChromaticityEdge edge);
// Crossing of the two infinite lines; only asked for segments that do cross the edge's line.
Chromaticity CalculateIntersection(ChromaticityEdge edge, ChromaticityEdge segment);

} // namespace SutherlandHodgman
} // namespace Halvoren
