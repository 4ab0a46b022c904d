#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Halvoren {

namespace RTC {
class ColorSpace;
class HdrMetadata;
class HdrMasteringMetadata;
} // namespace RTC

// ITU-T H.273 code points (Tables 2 to 4). Any byte may be held; values the tables do not list are
// shown as unknown. Transfer 64 is a pure gamma-2.6 curve, which H.273 does not define.
enum class ColorSpacePrimaries : uint8_t {
    BT709 = 1,
    Unspecified = 2,
    BT470M = 4,
    BT470BG = 5,
    SMPTE_ST170 = 6,
    SMPTE_ST240 = 7,
    Film = 8,
    BT2020 = 9,
    SMPTE_ST428 = 10,
    SMPTE_RP431 = 11,
    SMPTE_EG432 = 12,
    EBU3213 = 22,
};

enum class TransferCharacteristic : uint8_t {
    BT709 = 1,
    Unspecified = 2,
    Gamma22 = 4,
    Gamma28 = 5,
    SMPTE_ST170 = 6,
    SMPTE_ST240 = 7,
    Linear = 8,
    Log = 9,
    LogSqrt = 10,
    IEC61966_2_4 = 11,
    BT1361_ECG = 12,
    IEC61966_2_1 = 13,
    BT2020_10 = 14,
    BT2020_12 = 15,
    SMPTE_ST2084 = 16,
    SMPTE_ST428 = 17,
    ARIB_STD_B67 = 18,
    Gamma26 = 64,
};

enum class LumaChromaMatrix : uint8_t {
    Identity = 0,
    BT709 = 1,
    Unspecified = 2,
    FCC = 4,
    BT601 = 5,
    SMPTE_ST170 = 6,
    SMPTE_ST240 = 7,
    YCoCg = 8,
    BT2020_NCL = 9,
    BT2020_CL = 10,
    SMPTE_ST2085 = 11,
    CDNCLS = 12,
    CDCLS = 13,
    BT2100_ICtCp = 14,
};

enum class VideoRange : uint8_t {
    Unspecified = 0,
    Limited = 1,
    Full = 2,
};

enum class ChromaSubsampling : uint8_t {
    Subsampling420 = 0,
    Subsampling422 = 1,
    Subsampling444 = 2,
};

// Display names for the user interface.
std::string GetColorSpacePrimariesName(ColorSpacePrimaries primaries);
std::string GetTransferCharacteristicName(TransferCharacteristic transfer);
std::string GetLumaChromaMatrixName(LumaChromaMatrix matrix);
std::string GetVideoRangeName(VideoRange range);
std::string GetChromaSubsamplingName(ChromaSubsampling subsampling);

// Upper-case forms for descriptions, JSON strings and logs.
std::string GetColorSpacePrimariesString(ColorSpacePrimaries primaries);
std::string GetTransferCharacteristicString(TransferCharacteristic transfer);
std::string GetLumaChromaMatrixString(LumaChromaMatrix matrix);
std::string GetVideoRangeString(VideoRange range);

// The matrix to assume when a source states its primaries but no matrix.
LumaChromaMatrix GetLumaChromaMatrixForPrimaries(ColorSpacePrimaries primaries);

// CIE 1931 xy coordinates.
struct Chromaticity {
    float x = 0.0f;
    float y = 0.0f;

    std::string GetDescription() const;
};

struct ColorSpaceChromaticities {
    Chromaticity red;
    Chromaticity green;
    Chromaticity blue;
    Chromaticity white;

    std::string GetDescription() const;
    // Share of the reference triangle of the given primaries that this gamut's triangle covers.
    double CalculateOverlapWithColorSpace(ColorSpacePrimaries primaries) const;
    RTC::HdrMasteringMetadata ToWebRTC() const;
    static ColorSpaceChromaticities FromWebRTC(const RTC::HdrMasteringMetadata& metadata);
};

// Luminances in cd/m².
struct MasteringDisplayColorVolume {
    ColorSpaceChromaticities chromaticities;
    float minLuminance = 0.0f;
    float maxLuminance = 0.0f;

    std::string GetDescription() const;
    RTC::HdrMasteringMetadata ToWebRTC() const;
    static MasteringDisplayColorVolume FromWebRTC(const RTC::HdrMasteringMetadata& metadata);
};

struct HDRMetadata {
    MasteringDisplayColorVolume masteringDisplay;
    float maxFALL = 0.0f;
    float maxCLL = 0.0f;

    std::string GetDescription() const;
    RTC::HdrMetadata ToWebRTC() const;
    static HDRMetadata FromWebRTC(const RTC::HdrMetadata& metadata);
};

// How the pixel values of a stream are to be read. A plain value, usable from any thread.
struct VideoColorCharacteristics {
    ColorSpacePrimaries colorSpacePrimaries = ColorSpacePrimaries::BT709;
    TransferCharacteristic transferCharacteristic = TransferCharacteristic::BT709;
    LumaChromaMatrix lumaChromaMatrix = LumaChromaMatrix::BT709;
    VideoRange videoRange = VideoRange::Limited;
    std::optional<HDRMetadata> hdrMetadata;

    static VideoColorCharacteristics BT709() { return {}; }

    bool operator==(const VideoColorCharacteristics& other) const;
    bool operator!=(const VideoColorCharacteristics& other) const { return !(*this == other); }
    bool IsValid() const;

    std::string GetColorSpacePrimariesString() const;
    std::string GetTransferCharacteristicString() const;
    std::string GetLumaChromaMatrixString() const;
    std::string GetVideoRangeString() const;
    std::string GetDescription() const;
    std::string GetShortDescription() const;
    // The "colorSpace" string of the desktop-stream request; HDR metadata is not part of it.
    std::string ToJSONString() const;

    RTC::ColorSpace ToWebRTC() const;
    static VideoColorCharacteristics FromWebRTC(const RTC::ColorSpace& colorSpace);
};

} // namespace Halvoren
