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

} // namespace Halvoren
