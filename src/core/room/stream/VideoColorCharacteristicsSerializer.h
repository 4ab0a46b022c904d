/*
 * Holds the member names of the colour form and the conversions that write and read it; both
 * directions use the same constants, so changing a string changes what is sent and what is
 * accepted together.
 */
#pragma once

#include <nlohmann/json.hpp>

#include "colour/VideoColorCharacteristics.h"

namespace Halvoren::Stream {

// These strings are the wire format. The first four members are required for a form to be
// accepted.
inline constexpr const char* PrimariesKey = "primaries";
inline constexpr const char* TransferKey = "transfer";
inline constexpr const char* MatrixKey = "matrix";
inline constexpr const char* RangeKey = "range";
inline constexpr const char* HDRMetadataKey = "hdrMetadata";
inline constexpr const char* ChromaticityRedXKey = "chromaticityRedX";
inline constexpr const char* ChromaticityRedYKey = "chromaticityRedY";
inline constexpr const char* ChromaticityGreenXKey = "chromaticityGreenX";
inline constexpr const char* ChromaticityGreenYKey = "chromaticityGreenY";
inline constexpr const char* ChromaticityBlueXKey = "chromaticityBlueX";
inline constexpr const char* ChromaticityBlueYKey = "chromaticityBlueY";
inline constexpr const char* ChromaticityWhiteXKey = "chromaticityWhiteX";
inline constexpr const char* ChromaticityWhiteYKey = "chromaticityWhiteY";
inline constexpr const char* MinLuminanceKey = "minLuminance";
// The text on the wire is "peakLuminance", unlike the constant's name.
inline constexpr const char* MaxLuminanceKey = "peakLuminance";
inline constexpr const char* MaxFALLKey = "maxFALL";
inline constexpr const char* MaxCLLKey = "maxCLL";

// The JSON form of colour characteristics carried by the colour broadcast. Pure functions.
class VideoColorCharacteristicsSerializer {
public:
    static nlohmann::json Serialize(const VideoColorCharacteristics& characteristics);
    // Anything malformed gives the unspecified value (2, 2, 2, 0); never throws.
    static VideoColorCharacteristics Deserialize(const nlohmann::json& value);
    // Deserialize returns the same value on failure, so a caller cannot tell a rejected form from
    // one that announces 2, 2, 2, 0 without HDR metadata.
    static VideoColorCharacteristics Unspecified();
};

} // namespace Halvoren::Stream
