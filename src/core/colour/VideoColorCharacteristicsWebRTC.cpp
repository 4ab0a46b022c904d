#include "colour/VideoColorCharacteristicsWebRTC.h"

#include "rtc/video/HdrMetadata.h"

namespace Halvoren {

namespace {

bool IsListedPrimaries(int value)
{
    return value == 1 || (value >= 4 && value <= 12) || value == 22;
}

bool IsListedTransfer(int value)
{
    return value == 1 || (value >= 4 && value <= 18);
}

bool IsListedMatrix(int value)
{
    return value == 0 || value == 1 || (value >= 4 && value <= 14);
}

constexpr int kWebRTCGamma26 = static_cast<int>(RTC::ColorSpace::TransferID::kGAMMA26);

RTC::HdrMasteringMetadata::Chromaticity ToWebRTC(const Chromaticity& c)
{
    return {c.x, c.y};
}

Chromaticity FromWebRTC(const RTC::HdrMasteringMetadata::Chromaticity& c)
{
    return {c.x, c.y};
}

} // namespace

RTC::ColorSpace::PrimaryID GetWebRTCColorSpacePrimaries(ColorSpacePrimaries primaries)
{
    const int value = static_cast<int>(primaries);
    return static_cast<RTC::ColorSpace::PrimaryID>(IsListedPrimaries(value) ? value : 2);
}

RTC::ColorSpace::TransferID GetWebRTCTransferCharacteristic(TransferCharacteristic transfer)
{
    const int value = static_cast<int>(transfer);
    if (transfer == TransferCharacteristic::Gamma26)
        return RTC::ColorSpace::TransferID::kGAMMA26;
    return static_cast<RTC::ColorSpace::TransferID>(IsListedTransfer(value) ? value : 2);
}

RTC::ColorSpace::MatrixID GetWebRTCLumaChromaMatrix(LumaChromaMatrix matrix)
{
    const int value = static_cast<int>(matrix);
    return static_cast<RTC::ColorSpace::MatrixID>(IsListedMatrix(value) ? value : 2);
}

RTC::ColorSpace::RangeID GetWebRTCVideoRange(VideoRange range)
{
    if (range == VideoRange::Limited || range == VideoRange::Full)
        return static_cast<RTC::ColorSpace::RangeID>(range);
    return RTC::ColorSpace::RangeID::kInvalid;
}

ColorSpacePrimaries GetColorSpacePrimaries(RTC::ColorSpace::PrimaryID primaries)
{
    const int value = static_cast<int>(primaries);
    return static_cast<ColorSpacePrimaries>(IsListedPrimaries(value) ? value : 2);
}

TransferCharacteristic GetTransferCharacteristic(RTC::ColorSpace::TransferID transfer)
{
    const int value = static_cast<int>(transfer);
    if (value == kWebRTCGamma26)
        return TransferCharacteristic::Gamma26;
    return static_cast<TransferCharacteristic>(IsListedTransfer(value) ? value : 2);
}

LumaChromaMatrix GetLumaChromaMatrix(RTC::ColorSpace::MatrixID matrix)
{
    const int value = static_cast<int>(matrix);
    return static_cast<LumaChromaMatrix>(IsListedMatrix(value) ? value : 2);
}

VideoRange GetVideoRange(RTC::ColorSpace::RangeID range)
{
    if (range == RTC::ColorSpace::RangeID::kLimited || range == RTC::ColorSpace::RangeID::kFull)
        return static_cast<VideoRange>(range);
    return VideoRange::Unspecified;
}

RTC::HdrMasteringMetadata ColorSpaceChromaticities::ToWebRTC() const
{
    RTC::HdrMasteringMetadata metadata;
    metadata.primary_r = Halvoren::ToWebRTC(red);
    metadata.primary_g = Halvoren::ToWebRTC(green);
    metadata.primary_b = Halvoren::ToWebRTC(blue);
    metadata.white_point = Halvoren::ToWebRTC(white);
    return metadata;
}

ColorSpaceChromaticities ColorSpaceChromaticities::FromWebRTC(const RTC::HdrMasteringMetadata& metadata)
{
    return {Halvoren::FromWebRTC(metadata.primary_r), Halvoren::FromWebRTC(metadata.primary_g),
            Halvoren::FromWebRTC(metadata.primary_b), Halvoren::FromWebRTC(metadata.white_point)};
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
