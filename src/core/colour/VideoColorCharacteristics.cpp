#include "colour/VideoColorCharacteristics.h"

#include "colour/GamutOverlap.h"
#include "colour/VideoColorCharacteristicsWebRTC.h"
#include "rtc/video/HdrMetadata.h"

#include <cmath>
#include <sstream>

namespace Halvoren {

namespace {

struct Names {
    const char* string;
    const char* display;
};

Names PrimariesNames(ColorSpacePrimaries value)
{
    switch (value) {
    case ColorSpacePrimaries::BT709:
        return {"BT709", "Rec. 709"};
    case ColorSpacePrimaries::Unspecified:
        return {"UNSPECIFIED", "Unknown"};
    case ColorSpacePrimaries::BT470M:
        return {"BT470M", "BT.470M"};
    case ColorSpacePrimaries::BT470BG:
        return {"BT470BG", "BT.470BG"};
    case ColorSpacePrimaries::SMPTE_ST170:
        return {"SMPTE_ST170", "SMPTE ST 170"};
    case ColorSpacePrimaries::SMPTE_ST240:
        return {"SMPTE_ST240", "SMPTE ST 240"};
    case ColorSpacePrimaries::Film:
        return {"FILM", "Film"};
    case ColorSpacePrimaries::BT2020:
        return {"BT2020", "Rec. 2020"};
    case ColorSpacePrimaries::SMPTE_ST428:
        return {"SMPTE_ST428", "CIE XYZ"};
    case ColorSpacePrimaries::SMPTE_RP431:
        return {"SMPTE_RP431", "DCI-P3"};
    case ColorSpacePrimaries::SMPTE_EG432:
        return {"SMPTE_EG432", "P3-D65"};
    case ColorSpacePrimaries::EBU3213:
        return {"NOSTD", "~SMPTE C"};
    }
    return {"UNKNOWN", "Unknown"};
}

Names TransferNames(TransferCharacteristic value)
{
    switch (value) {
    case TransferCharacteristic::BT709:
        return {"BT709", "Gamma 2.4"};
    case TransferCharacteristic::Unspecified:
        return {"UNSPECIFIED", "Unspecified"};
    case TransferCharacteristic::Gamma22:
        return {"GAMMA22", "Gamma 2.2"};
    case TransferCharacteristic::Gamma28:
        return {"GAMMA28", "Gamma 2.8"};
    case TransferCharacteristic::SMPTE_ST170:
        return {"SMPTE_ST170", "SMPTE ST 170"};
    case TransferCharacteristic::SMPTE_ST240:
        return {"SMPTE_ST240", "SMPTE ST 240"};
    case TransferCharacteristic::Linear:
        return {"LINEAR", "Linear"};
    case TransferCharacteristic::Log:
        return {"LOG", "Log"};
    case TransferCharacteristic::LogSqrt:
        return {"LOG_SQRT", "Log Sqrt"};
    case TransferCharacteristic::IEC61966_2_4:
        return {"IEC61966-2.4", "IEC61966-2.4"};
    case TransferCharacteristic::BT1361_ECG:
        return {"BT1361_ECG", "BT.1361"};
    case TransferCharacteristic::IEC61966_2_1:
        return {"IEC61966-2.1", "sRGB"};
    case TransferCharacteristic::BT2020_10:
        return {"BT2020-10", "Gamma 2.4"};
    case TransferCharacteristic::BT2020_12:
        return {"BT2020-12", "Gamma 2.4"};
    case TransferCharacteristic::SMPTE_ST2084:
        return {"SMPTE_ST2084", "PQ (ST 2084)"};
    case TransferCharacteristic::SMPTE_ST428:
        return {"SMPTE_ST428", "Gamma 2.6"};
    case TransferCharacteristic::ARIB_STD_B67:
        return {"ARIB_STD_B67", "HLG"};
    case TransferCharacteristic::Gamma26:
        return {"GAMMA26", "Gamma 2.6"};
    }
    return {"UNKNOWN", "Unknown"};
}

Names MatrixNames(LumaChromaMatrix value)
{
    switch (value) {
    case LumaChromaMatrix::Identity:
        return {"IDENTITY", "Identity"};
    case LumaChromaMatrix::BT709:
        return {"BT709", "Rec. 709"};
    case LumaChromaMatrix::Unspecified:
        return {"UNSPECIFIED", "Unspecified"};
    case LumaChromaMatrix::FCC:
        return {"FCC", "FCC"};
    case LumaChromaMatrix::BT601:
        return {"BT601", "Rec. 601"};
    case LumaChromaMatrix::SMPTE_ST170:
        return {"SMPTE_ST170", "SMPTE ST 170"};
    case LumaChromaMatrix::SMPTE_ST240:
        return {"SMPTE_ST240", "SMPTE ST 240"};
    case LumaChromaMatrix::YCoCg:
        return {"YCoCg", "YCoCg"};
    case LumaChromaMatrix::BT2020_NCL:
        return {"BT2020-NCL", "BT.2020 NCL"};
    case LumaChromaMatrix::BT2020_CL:
        return {"BT2020-CL", "BT.2020 CL"};
    case LumaChromaMatrix::SMPTE_ST2085:
        return {"SMPTE_ST2085", "SMPTE ST 2085"};
    case LumaChromaMatrix::CDNCLS:
        return {"CDNCLS", "CDNCLS"};
    case LumaChromaMatrix::CDCLS:
        return {"CDCLS", "CDCLS"};
    case LumaChromaMatrix::BT2100_ICtCp:
        return {"BT2100_ICtCp", "BT.2100 ICtCp"};
    }
    return {"UNKNOWN", "Unknown"};
}

Names RangeNames(VideoRange value)
{
    switch (value) {
    case VideoRange::Unspecified:
        return {"UNSPECIFIED", "Unspecified"};
    case VideoRange::Limited:
        return {"LIMITED", "Legal (Video)"};
    case VideoRange::Full:
        return {"FULL", "Full"};
    }
    return {"UNKNOWN", "Unknown"};
}

// Default float stream formatting: six significant digits, trailing zeros dropped.
std::string FormatNumber(float value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

bool Equal(const Chromaticity& a, const Chromaticity& b)
{
    return a.x == b.x && a.y == b.y;
}

bool Equal(const HDRMetadata& a, const HDRMetadata& b)
{
    const auto& ca = a.masteringDisplay.chromaticities;
    const auto& cb = b.masteringDisplay.chromaticities;
    return Equal(ca.red, cb.red) && Equal(ca.green, cb.green) && Equal(ca.blue, cb.blue)
        && Equal(ca.white, cb.white) && a.masteringDisplay.minLuminance == b.masteringDisplay.minLuminance
        && a.masteringDisplay.maxLuminance == b.masteringDisplay.maxLuminance && a.maxFALL == b.maxFALL
        && a.maxCLL == b.maxCLL;
}

bool InUnitRange(float value)
{
    return value >= 0.0f && value <= 1.0f;
}

bool InUnitRange(const Chromaticity& c)
{
    return InUnitRange(c.x) && InUnitRange(c.y);
}

} // namespace

std::string GetColorSpacePrimariesName(ColorSpacePrimaries primaries)
{
    return PrimariesNames(primaries).display;
}

std::string GetTransferCharacteristicName(TransferCharacteristic transfer)
{
    return TransferNames(transfer).display;
}

std::string GetLumaChromaMatrixName(LumaChromaMatrix matrix)
{
    return MatrixNames(matrix).display;
}

std::string GetVideoRangeName(VideoRange range)
{
    return RangeNames(range).display;
}

std::string GetChromaSubsamplingName(ChromaSubsampling subsampling)
{
    switch (subsampling) {
    case ChromaSubsampling::Subsampling420:
        return "4:2:0";
    case ChromaSubsampling::Subsampling422:
        return "4:2:2";
    case ChromaSubsampling::Subsampling444:
        return "4:4:4";
    }
    return "Unknown";
}

std::string GetColorSpacePrimariesString(ColorSpacePrimaries primaries)
{
    return PrimariesNames(primaries).string;
}

std::string GetTransferCharacteristicString(TransferCharacteristic transfer)
{
    return TransferNames(transfer).string;
}

std::string GetLumaChromaMatrixString(LumaChromaMatrix matrix)
{
    return MatrixNames(matrix).string;
}

std::string GetVideoRangeString(VideoRange range)
{
    return RangeNames(range).string;
}

LumaChromaMatrix GetLumaChromaMatrixForPrimaries(ColorSpacePrimaries primaries)
{
    switch (primaries) {
    case ColorSpacePrimaries::Unspecified:
    case ColorSpacePrimaries::BT470M:
    case ColorSpacePrimaries::Film:
    case ColorSpacePrimaries::EBU3213:
        return LumaChromaMatrix::Unspecified;
    case ColorSpacePrimaries::BT470BG:
        return LumaChromaMatrix::BT601;
    case ColorSpacePrimaries::SMPTE_ST170:
        return LumaChromaMatrix::SMPTE_ST170;
    case ColorSpacePrimaries::SMPTE_ST240:
        return LumaChromaMatrix::SMPTE_ST240;
    case ColorSpacePrimaries::BT2020:
        return LumaChromaMatrix::BT2020_NCL;
    case ColorSpacePrimaries::SMPTE_ST428:
        return LumaChromaMatrix::Identity;
    default:
        return LumaChromaMatrix::BT709;
    }
}

std::string Chromaticity::GetDescription() const
{
    return "x=" + FormatNumber(x) + " y=" + FormatNumber(y);
}

std::string ColorSpaceChromaticities::GetDescription() const
{
    return "red=(" + red.GetDescription() + ") green=(" + green.GetDescription() + ") blue=("
        + blue.GetDescription() + ") white=(" + white.GetDescription() + ")";
}

std::string MasteringDisplayColorVolume::GetDescription() const
{
    return chromaticities.GetDescription() + " minLuminance=" + FormatNumber(minLuminance)
        + " maxLuminance=" + FormatNumber(maxLuminance);
}

std::string HDRMetadata::GetDescription() const
{
    return masteringDisplay.GetDescription() + " maxFALL=" + FormatNumber(maxFALL) + " maxCLL="
        + FormatNumber(maxCLL);
}

bool VideoColorCharacteristics::operator==(const VideoColorCharacteristics& other) const
{
    if (hdrMetadata.has_value() != other.hdrMetadata.has_value())
        return false;
    if (colorSpacePrimaries != other.colorSpacePrimaries || transferCharacteristic != other.transferCharacteristic
        || lumaChromaMatrix != other.lumaChromaMatrix || videoRange != other.videoRange)
        return false;
    return !hdrMetadata || Equal(*hdrMetadata, *other.hdrMetadata);
}

bool VideoColorCharacteristics::IsValid() const
{
    if (colorSpacePrimaries == ColorSpacePrimaries::Unspecified
        || transferCharacteristic == TransferCharacteristic::Unspecified
        || lumaChromaMatrix == LumaChromaMatrix::Unspecified || videoRange == VideoRange::Unspecified)
        return false;
    if (!hdrMetadata)
        return true;
    const auto& display = hdrMetadata->masteringDisplay;
    const auto& c = display.chromaticities;
    // Written so that a NaN anywhere fails.
    return InUnitRange(c.red) && InUnitRange(c.green) && InUnitRange(c.blue) && InUnitRange(c.white)
        && display.maxLuminance >= display.minLuminance && hdrMetadata->maxFALL >= 0.0f
        && hdrMetadata->maxCLL >= 0.0f;
}

std::string VideoColorCharacteristics::GetColorSpacePrimariesString() const
{
    return Halvoren::GetColorSpacePrimariesString(colorSpacePrimaries);
}

std::string VideoColorCharacteristics::GetTransferCharacteristicString() const
{
    return Halvoren::GetTransferCharacteristicString(transferCharacteristic);
}

std::string VideoColorCharacteristics::GetLumaChromaMatrixString() const
{
    return Halvoren::GetLumaChromaMatrixString(lumaChromaMatrix);
}

std::string VideoColorCharacteristics::GetVideoRangeString() const
{
    return Halvoren::GetVideoRangeString(videoRange);
}

std::string VideoColorCharacteristics::GetDescription() const
{
    std::string text = "primaries=" + GetColorSpacePrimariesString() + " transfer="
        + GetTransferCharacteristicString() + " matrix=" + GetLumaChromaMatrixString() + " range="
        + GetVideoRangeString();
    if (hdrMetadata)
        text += " hdr=(" + hdrMetadata->GetDescription() + ")";
    return text;
}

std::string VideoColorCharacteristics::GetShortDescription() const
{
    return GetColorSpacePrimariesString() + " " + GetTransferCharacteristicString() + " "
        + GetLumaChromaMatrixString() + " " + GetVideoRangeString();
}

std::string VideoColorCharacteristics::ToJSONString() const
{
    // Every string form is plain ASCII without quotes or backslashes, so no escaping is needed.
    return "{\"primaries\":\"" + GetColorSpacePrimariesString() + "\",\"transfer\":\""
        + GetTransferCharacteristicString() + "\",\"matrix\":\"" + GetLumaChromaMatrixString()
        + "\",\"range\":\"" + GetVideoRangeString() + "\"}";
}

double ColorSpaceChromaticities::CalculateOverlapWithColorSpace(ColorSpacePrimaries primaries) const
{
    const auto reference = ChromaticitiesForPrimaries(primaries);
    const auto clipped = SutherlandHodgman::Clip({reference.red, reference.green, reference.blue}, {red, green, blue});
    const auto& r = reference.red;
    const auto& g = reference.green;
    const auto& b = reference.blue;
    const float bracket = r.x * g.y - r.y * g.x + g.x * b.y - g.y * b.x + b.x * r.y - b.y * r.x;
    return ShoelaceArea(clipped) / (static_cast<double>(bracket) / 2.0);
}

// Conversions to and from the WebRTC layer's colour space.

namespace {

RTC::HdrMasteringMetadata::Chromaticity ChromaticityToWebRTC(const Chromaticity& c)
{
    return {c.x, c.y};
}

Chromaticity ChromaticityFromWebRTC(const RTC::HdrMasteringMetadata::Chromaticity& c)
{
    return {c.x, c.y};
}

} // namespace

RTC::HdrMasteringMetadata ColorSpaceChromaticities::ToWebRTC() const
{
    RTC::HdrMasteringMetadata metadata;
    metadata.primary_r = ChromaticityToWebRTC(red);
    metadata.primary_g = ChromaticityToWebRTC(green);
    metadata.primary_b = ChromaticityToWebRTC(blue);
    metadata.white_point = ChromaticityToWebRTC(white);
    return metadata;
}

ColorSpaceChromaticities ColorSpaceChromaticities::FromWebRTC(const RTC::HdrMasteringMetadata& metadata)
{
    return {ChromaticityFromWebRTC(metadata.primary_r), ChromaticityFromWebRTC(metadata.primary_g),
            ChromaticityFromWebRTC(metadata.primary_b), ChromaticityFromWebRTC(metadata.white_point)};
}

RTC::HdrMasteringMetadata MasteringDisplayColorVolume::ToWebRTC() const
{
    auto metadata = chromaticities.ToWebRTC();
    metadata.luminance_max = maxLuminance;
    metadata.luminance_min = minLuminance;
    return metadata;
}

MasteringDisplayColorVolume MasteringDisplayColorVolume::FromWebRTC(const RTC::HdrMasteringMetadata& metadata)
{
    return {ColorSpaceChromaticities::FromWebRTC(metadata), metadata.luminance_min, metadata.luminance_max};
}

namespace {

// Truncated toward zero; NaN and negative levels carry as 0, levels beyond the type saturate.
uint32_t LightLevel(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 4294967295.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

} // namespace

RTC::HdrMetadata HDRMetadata::ToWebRTC() const
{
    RTC::HdrMetadata metadata;
    metadata.mastering_metadata = masteringDisplay.ToWebRTC();
    metadata.max_content_light_level = LightLevel(maxCLL);
    metadata.max_frame_average_light_level = LightLevel(maxFALL);
    return metadata;
}

HDRMetadata HDRMetadata::FromWebRTC(const RTC::HdrMetadata& metadata)
{
    HDRMetadata hdr;
    hdr.masteringDisplay = MasteringDisplayColorVolume::FromWebRTC(metadata.mastering_metadata);
    hdr.maxCLL = static_cast<float>(static_cast<int32_t>(metadata.max_content_light_level));
    hdr.maxFALL = static_cast<float>(static_cast<int32_t>(metadata.max_frame_average_light_level));
    return hdr;
}

RTC::ColorSpace VideoColorCharacteristics::ToWebRTC() const
{
    std::optional<RTC::HdrMetadata> hdr;
    if (hdrMetadata)
        hdr = hdrMetadata->ToWebRTC();
    return RTC::ColorSpace(GetWebRTCColorSpacePrimaries(colorSpacePrimaries),
                           GetWebRTCTransferCharacteristic(transferCharacteristic),
                           GetWebRTCLumaChromaMatrix(lumaChromaMatrix), GetWebRTCVideoRange(videoRange),
                           RTC::ColorSpace::ChromaSiting::kUnspecified, RTC::ColorSpace::ChromaSiting::kUnspecified,
                           hdr ? &*hdr : nullptr);
}

VideoColorCharacteristics VideoColorCharacteristics::FromWebRTC(const RTC::ColorSpace& colorSpace)
{
    VideoColorCharacteristics c;
    c.colorSpacePrimaries = GetColorSpacePrimaries(colorSpace.primaries());
    c.transferCharacteristic = GetTransferCharacteristic(colorSpace.transfer());
    c.lumaChromaMatrix = GetLumaChromaMatrix(colorSpace.matrix());
    c.videoRange = GetVideoRange(colorSpace.range());
    if (const auto* hdr = colorSpace.hdr_metadata())
        c.hdrMetadata = HDRMetadata::FromWebRTC(*hdr);
    return c;
}

} // namespace Halvoren
