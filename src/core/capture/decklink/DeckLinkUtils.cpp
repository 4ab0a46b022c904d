/*
 * Translates between the card's codes and the program's own enums, and turns captured card frames
 * into planar stream frames with their colour description. Display modes rest on one table, built
 * at first use and constant afterwards, in which an entry's position is its DeckLinkDisplayMode
 * value. The other mappings are plain choices that fall back to a default for values they do not
 * know, so several do not survive a round trip. ConvertDeckLinkVideoFrameToPlanar picks a path by
 * pixel format and passes packed 10-bit and 12-bit RGB to UnpackRGB, while
 * GetFrameColorCharacteristics combines the frame's metadata with the colour mappings.
 */
#include "capture/decklink/DeckLinkUtils.h"

#include "log/Logger.h"
#include "rtc/base/AlignedMalloc.h"
#include "rtc/video/I210Buffer.h"
#include "video/PackedPixels.h"
#include "video/VideoFrameTransformer.h"

#include <array>
#include <vector>

namespace Halvoren {

namespace {

// Joins two characters of each argument into a big-endian four-character code: "Hp" and "25" give
// 0x48703235. The uint8_t casts stop a signed char from spilling into the higher bytes. Both
// strings need at least two characters; later ones are ignored.
constexpr uint32_t Code(const char* family, const char* rate)
{
    return uint32_t(uint8_t(family[0])) << 24 | uint32_t(uint8_t(family[1])) << 16 |
           uint32_t(uint8_t(rate[0])) << 8 | uint32_t(uint8_t(rate[1]));
}

struct Rate {
    const char* text;
    const char* code;
};
// The order is fixed: the mode families pick rates by position (7, 8 and 9 are 50, 59.94 and 60),
// and GetDisplayMode adds the position to a family's first mode value.
constexpr std::array<Rate, 15> kRates = {{{"23.98", "23"},
                                          {"24", "24"},
                                          {"25", "25"},
                                          {"29.97", "29"},
                                          {"30", "30"},
                                          {"47.95", "47"},
                                          {"48", "48"},
                                          {"50", "50"},
                                          {"59.94", "59"},
                                          {"60", "60"},
                                          {"95.90", "95"},
                                          {"96", "96"},
                                          {"100", "10"},
                                          {"119.88", "11"},
                                          {"120", "12"}}};

// The code is not a unique key, as the 4K and 8K families share theirs; the position in the table
// is what identifies a mode.
struct ModeEntry {
    uint32_t code;
    std::string name;
    std::string shortName;
};

// The 110 modes in value order, built from their families.
const std::vector<ModeEntry>& Modes()
{
    // A function-local static is initialised once even when several threads call at the same time,
    // and later calls only read it.
    static const std::vector<ModeEntry> modes = [] {
        std::vector<ModeEntry> m = {
            {FourCC("ntsc"), "NTSC", "NTSC"},
            {FourCC("nt23"), "NTSC 23.98 fps", "NTSC 23.98"},
            {FourCC("pal "), "PAL", "PAL"},
            {FourCC("ntsp"), "NTSCp", "NTSCp"},
            {FourCC("palp"), "PALp", "PALp"},
        };
        // family prefix, label, short label, short joined with a blank, first rate, rate count
        struct Family {
            const char* prefix;
            const char* label;
            const char* shortLabel;
            bool blank;
            // Positions in kRates, in ascending order.
            std::vector<int> rates;
        };
        const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        const std::vector<int> firstTen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        // After the five entries above, the families start at values 5, 20, 23, 26, 29, 44, 59, 74
        // and 84, and the computer modes at 94. Inserting or reordering anything shifts the later
        // values, and GetDisplayMode has 44, 59, 74 and 84 written out.
        const Family families[] = {
            {"Hp", "1080p", "1080p", false, all},
            {"Hi", "1080i", "1080i", false, {7, 8, 9}},
            {"hp", "720p", "720p", false, {7, 8, 9}},
            {"2k", "2K (1440p)", "1440p", false, {0, 1, 2}},
            {"2d", "2K DCI", "2K DCI", true, all},
            {"4k", "4K (2160p)", "2160p", false, all},
            {"4d", "4K DCI", "4K DCI", true, all},
            {"4k", "8K (4320p)", "4320p", false, firstTen},
            {"4d", "8K DCI", "8K DCI", true, firstTen},
        };
        for (const auto& family : families) {
            for (const int r : family.rates) {
                const Rate& rate = kRates[size_t(r)];
                uint32_t code = Code(family.prefix, rate.code);
                // The two slowest 1080p rates have codes that do not follow the prefix and rate
                // pattern. The prefix is wrapped in a std::string because comparing the bare
                // pointers would not compare the text.
                if (std::string(family.prefix) == "Hp" && r == 0)
                    code = FourCC("23ps");
                else if (std::string(family.prefix) == "Hp" && r == 1)
                    code = FourCC("24ps");
                // For "4k" at position 8 this yields "4K (2160p) 59.94 fps" and "2160p59.94"; for
                // "2d" the blank makes the short name "2K DCI 59.94".
                m.push_back({code, std::string(family.label) + " " + rate.text + " fps",
                             std::string(family.shortLabel) + (family.blank ? " " : "") + rate.text});
            }
        }
        const struct {
            const char* code;
            const char* size;
            const char* rate;
        } computer[] = {{"vga6", "640×480", "60"},   {"svg6", "800×600", "60"},   {"wxg5", "1440×900", "50"},
                        {"wxg6", "1440×900", "60"},  {"sxg5", "1440×1080", "50"}, {"sxg6", "1440×1080", "60"},
                        {"uxg5", "1600×1200", "50"}, {"uxg6", "1600×1200", "60"}, {"wux5", "1920×1200", "50"},
                        {"wux6", "1920×1200", "60"}, {"1945", "1920×1440", "50"}, {"1946", "1920×1440", "60"},
                        {"wqh5", "2560×1440", "50"}, {"wqh6", "2560×1440", "60"}, {"wqx5", "2560×1600", "50"},
                        {"wqx6", "2560×1600", "60"}};
        for (const auto& c : computer) {
            // The code is already complete, so its two halves are passed as the two arguments. The
            // first entry becomes "640×480p 60 fps", in short "640×480p60".
            m.push_back({Code(c.code, c.code + 2), std::string(c.size) + "p " + c.rate + " fps", std::string(c.size) + "p" + c.rate});
        }
        return m;
    }();
    return modes;
}

// The pointer holds no reference, so the pool must stay alive elsewhere while an unpacker uses it.
ThreadPool* SharedPool()
{
    return VideoFrameTransformer::GetThreadPool().get();
}

// Planar RGB of 16-bit samples that the frame owns.
StreamVideoFrame::Ref UnpackRGB(IDeckLinkVideoFrame* frame, const uint8_t* bytes, BMDPixelFormat format)
{
    const int width = int(frame->GetWidth());
    const int height = int(frame->GetHeight());
    const size_t rowBytes = size_t(frame->GetRowBytes());
    if (width <= 0 || height <= 0)
        return nullptr;
    // Rows and planes on 64-byte boundaries, as the transformer reads them in place.
    const int stride = (width * 2 + 63) / 64 * 64;
    // These are bare allocations without a guard. Each way out from here on has to free them or
    // give them to the returned frame, so an early return added below would leak three planes.
    StreamVideoFrame::Planes planes{};
    for (int p = 0; p < 3; ++p)
        planes[size_t(p)] = static_cast<unsigned char*>(RTC::AlignedMalloc(size_t(stride) * height, 64));
    // The same memory seen as 16-bit samples: the unpackers count strides in samples, the stream
    // frame in bytes. A width of 1920 has a stride of 3840 bytes, or 1920 samples.
    const PackedPixels::Planes16 target{{reinterpret_cast<uint16_t*>(planes[0]), reinterpret_cast<uint16_t*>(planes[1]),
                                         reinterpret_cast<uint16_t*>(planes[2])},
                                        {stride / 2, stride / 2, stride / 2}};
    // Stays false for a format without a case, which then takes the same clean-up path as a failed
    // unpack.
    bool unpacked = false;
    VFTPixelFormat layout = kVFTPixelFormatRGBP10;
    switch (format) {
    // The three 10-bit formats differ only in how a pixel's bits are arranged in memory, so they
    // share the planar 10-bit result.
    case bmdFormat10BitRGB:
        unpacked = PackedPixels::UnpackRGB10(PackedPixels::RGB10Layout::kR210, bytes, rowBytes, width, height, target,
                                             SharedPool());
        break;
    case bmdFormat10BitRGBX:
        unpacked = PackedPixels::UnpackRGB10(PackedPixels::RGB10Layout::kR10b, bytes, rowBytes, width, height, target,
                                             SharedPool());
        break;
    case bmdFormat10BitRGBXLE:
        unpacked = PackedPixels::UnpackRGB10(PackedPixels::RGB10Layout::kR10l, bytes, rowBytes, width, height, target,
                                             SharedPool());
        break;
    // 12-bit sources keep their depth; the layout has to change along with the unpacker, or the
    // samples would be read at the wrong scale.
    case bmdFormat12BitRGB:
    case bmdFormat12BitRGBLE:
        layout = kVFTPixelFormatRGBP12;
        unpacked = PackedPixels::UnpackRGB12(format == bmdFormat12BitRGB ? PackedPixels::RGB12Layout::kR12B
                                                                          : PackedPixels::RGB12Layout::kR12L,
                                             bytes, rowBytes, width, height, target, SharedPool());
        break;
    default:
        break;
    }
    if (!unpacked) {
        for (auto* plane : planes)
            RTC::AlignedFree(plane);
        LOG(Logger::Error, "DeckLink", "Frame of %dx%d with %zu row bytes cannot be unpacked", width, height, rowBytes);
        return nullptr;
    }
    // The strides given here are in bytes. The planes now belong to the frame, so this path must
    // not free them.
    return StreamVideoFrame::FromCustomPlanar(planes, {stride, stride, stride, 0}, layout, width, height, true);
}

} // namespace

// The unsigned cast turns a negative value into a very large one, so one comparison guards both
// ends of the table. The mode count must therefore not exceed the table's size.
std::string DeckLinkUtils::GetDisplayModeName(DeckLinkDisplayMode mode)
{
    const auto value = uint32_t(mode);
    return value < kDeckLinkDisplayModeCount ? Modes()[value].name : "Unknown";
}

std::string DeckLinkUtils::GetDisplayModeShortName(DeckLinkDisplayMode mode)
{
    const auto value = uint32_t(mode);
    return value < kDeckLinkDisplayModeCount ? Modes()[value].shortName : "Unknown";
}

// Modes 74 to 83 and 84 to 93 yield the same codes as 44 to 53 and 59 to 68, so feeding the result
// to GetDisplayMode leads to the 4K value.
BMDDisplayMode DeckLinkUtils::GetBMDDisplayMode(DeckLinkDisplayMode mode)
{
    const auto value = uint32_t(mode);
    return value < kDeckLinkDisplayModeCount ? Modes()[value].code : bmdModeUnknown;
}

// The table is searched first and the first match wins: "4k25" stands at 46 and at 76, and 46 is
// returned. Codes starting with "8k" or "8d" are not in the table and are handled after it.
DeckLinkDisplayMode DeckLinkUtils::GetDisplayMode(uint32_t code, bool foldEightK)
{
    const auto& modes = Modes();
    for (uint32_t mode = 0; mode < kDeckLinkDisplayModeCount; ++mode)
        if (modes[mode].code == code)
            return DeckLinkDisplayMode(mode);
    // The card's own 8K codes: '8k' and '8d' with the first ten rates.
    for (uint32_t r = 0; r < 10; ++r) {
        // "8k25" is position 2, so it becomes 76, or 46 when folded onto the 4K mode of the same
        // rate.
        if (code == Code("8k", kRates[r].code))
            return DeckLinkDisplayMode(foldEightK ? 44 + r : 74 + r);
        // "8d60" is position 9, which gives 93, or 68 when folded.
        if (code == Code("8d", kRates[r].code))
            return DeckLinkDisplayMode(foldEightK ? 59 + r : 84 + r);
    }
    return DeckLinkDisplayMode::Unknown;
}

std::string DeckLinkUtils::GetConnectionTypeName(DeckLinkConnectionType type)
{
    static const char* names[] = {"Unspecified", "SDI", "HDMI", "Optical SDI", "Component", "Composite", "SVideo"};
    const auto value = int32_t(type);
    // Values outside 1 to 6 share the first name, so the array is never indexed out of bounds.
    return value >= 1 && value <= 6 ? names[value] : names[0];
}

// Each type owns one bit, in enum order: type 3 gives 1 << 2, which is 4. An unspecified or
// unknown type gives 0, meaning no bit at all.
BMDVideoConnection DeckLinkUtils::GetBMDVideoConnection(DeckLinkConnectionType type)
{
    const auto value = int32_t(type);
    return value >= 1 && value <= 6 ? 1u << (value - 1) : 0;
}

// Expects exactly one bit. A mask of several connections, such as 3, equals none of the tested
// values and comes back as Unspecified; callers with a mask have to test its bits one at a time.
DeckLinkConnectionType DeckLinkUtils::GetConnectionType(uint32_t bit)
{
    for (int32_t type = 1; type <= 6; ++type)
        if (bit == 1u << (type - 1))
            return DeckLinkConnectionType(type);
    return DeckLinkConnectionType::Unspecified;
}

std::string DeckLinkUtils::GetSDILinkConfigName(DeckLinkSDILinkConfig config)
{
    switch (config) {
    case DeckLinkSDILinkConfig::Single:
        return "Single Link";
    case DeckLinkSDILinkConfig::Dual:
        return "Dual Link";
    case DeckLinkSDILinkConfig::Quad:
        return "Quad Link";
    }
    // Reached by values outside the three named links. The two conversions below treat such values
    // as a single link instead.
    return "Unspecified";
}

BMDLinkConfiguration DeckLinkUtils::GetBMDLinkConfiguration(DeckLinkSDILinkConfig config)
{
    return config == DeckLinkSDILinkConfig::Dual   ? bmdLinkConfigurationDualLink
           : config == DeckLinkSDILinkConfig::Quad ? bmdLinkConfigurationQuadLink
                                                 : bmdLinkConfigurationSingleLink;
}

// An unknown code is indistinguishable from a single link in the result.
DeckLinkSDILinkConfig DeckLinkUtils::GetSDILinkConfig(uint32_t code)
{
    return code == bmdLinkConfigurationDualLink   ? DeckLinkSDILinkConfig::Dual
           : code == bmdLinkConfigurationQuadLink ? DeckLinkSDILinkConfig::Quad
                                                  : DeckLinkSDILinkConfig::Single;
}

// The card layouts used here have no 4:2:0, so it travels as 4:2:2. Going back through
// GetPixelFormat therefore yields 4:2:2, not the format that went in.
BMDPixelFormat DeckLinkUtils::GetBMDPixelFormat(StreamPixelFormat format)
{
    switch (format) {
    case kStreamPixelFormat8Bit420:
    case kStreamPixelFormat8Bit422:
        return bmdFormat8BitYUV;
    case kStreamPixelFormat8Bit444:
        return bmdFormat8BitBGRA;
    case kStreamPixelFormat10Bit420:
    case kStreamPixelFormat10Bit422:
        return bmdFormat10BitYUV;
    case kStreamPixelFormat10Bit444:
        return bmdFormat10BitRGB;
    default:
        return bmdFormatUnspecified;
    }
}

// 12-bit RGB is reported as 10-bit 4:4:4, although UnpackRGB keeps all 12 bits in the frame it
// makes. Use the frame's own layout, not this value, to interpret samples.
StreamPixelFormat DeckLinkUtils::GetPixelFormat(uint32_t format)
{
    switch (format) {
    case bmdFormat8BitYUV:
        return kStreamPixelFormat8Bit422;
    case bmdFormat8BitBGRA:
    case bmdFormat8BitARGB:
        return kStreamPixelFormat8Bit444;
    case bmdFormat10BitYUV:
        return kStreamPixelFormat10Bit422;
    case bmdFormat10BitRGB:
    case bmdFormat10BitRGBX:
    case bmdFormat10BitRGBXLE:
    case bmdFormat12BitRGB:
    case bmdFormat12BitRGBLE:
        return kStreamPixelFormat10Bit444;
    default:
        return kStreamPixelFormatNone;
    }
}

// Used for log messages. The zero-like "unspecified" code has its own name, while a code missing
// from the list prints as "Unknown".
std::string DeckLinkUtils::GetBMDPixelFormatName(uint32_t format)
{
    switch (format) {
    case bmdFormatUnspecified:
        return "bmdFormatUnspecified";
    case bmdFormat8BitYUV:
        return "bmdFormat8BitYUV";
    case bmdFormat10BitYUV:
        return "bmdFormat10BitYUV";
    case bmdFormat8BitARGB:
        return "bmdFormat8BitARGB";
    case bmdFormat8BitBGRA:
        return "bmdFormat8BitBGRA";
    case bmdFormat10BitRGB:
        return "bmdFormat10BitRGB";
    case bmdFormat12BitRGB:
        return "bmdFormat12BitRGB";
    case bmdFormat12BitRGBLE:
        return "bmdFormat12BitRGBLE";
    case bmdFormat10BitRGBXLE:
        return "bmdFormat10BitRGBXLE";
    case bmdFormat10BitRGBX:
        return "bmdFormat10BitRGBX";
    case bmdFormatH265:
        return "bmdFormatH265";
    case bmdFormatDNxHR:
        return "bmdFormatDNxHR";
    default:
        return "Unknown";
    }
}

// Anything but Rec. 601 and Rec. 2020 counts as BT.709, including the 0 that
// GetFrameColorCharacteristics passes on when the colour space cannot be read.
ColorSpacePrimaries DeckLinkUtils::GetColorSpacePrimaries(BMDColorspace colorSpace)
{
    return colorSpace == bmdColorspaceRec601    ? ColorSpacePrimaries::SMPTE_ST170
           : colorSpace == bmdColorspaceRec2020 ? ColorSpacePrimaries::BT2020
                                                : ColorSpacePrimaries::BT709;
}

// Has to stay in step with GetColorSpacePrimaries: both are fed the same code, and primaries from
// one standard with the matrix of another would shift colours.
LumaChromaMatrix DeckLinkUtils::GetLumaChromaMatrix(BMDColorspace colorSpace)
{
    return colorSpace == bmdColorspaceRec601    ? LumaChromaMatrix::BT601
           : colorSpace == bmdColorspaceRec2020 ? LumaChromaMatrix::BT2020_NCL
                                                : LumaChromaMatrix::BT709;
}

// Compares whole values instead of testing bits, so a mask that combines several dynamic ranges
// ends up as BT.709.
TransferCharacteristic DeckLinkUtils::GetTransferCharacteristicForDynamicRange(uint32_t dynamicRange)
{
    if (dynamicRange == uint32_t(bmdDynamicRangeHDRStaticHLG))
        return TransferCharacteristic::ARIB_STD_B67;
    if (dynamicRange == uint32_t(bmdDynamicRangeHDRStaticPQ))
        return TransferCharacteristic::SMPTE_ST2084;
    return TransferCharacteristic::BT709;
}

TransferCharacteristic DeckLinkUtils::GetTransferCharacteristic(DeckLinkEOTF eotf)
{
    return eotf == DeckLinkEOTFHLG  ? TransferCharacteristic::ARIB_STD_B67
           : eotf == DeckLinkEOTFPQ ? TransferCharacteristic::SMPTE_ST2084
                                    : TransferCharacteristic::BT709;
}

// RGB does not imply full range here: the 10-bit RGB formats fall to the default and count as
// limited, together with YUV. Only the 8-bit and 12-bit RGB formats are full.
VideoRange DeckLinkUtils::GetVideoRange(uint32_t format)
{
    switch (format) {
    case bmdFormat8BitARGB:
    case bmdFormat8BitBGRA:
    case bmdFormat12BitRGB:
    case bmdFormat12BitRGBLE:
        return VideoRange::Full;
    default:
        return VideoRange::Limited;
    }
}

// 5.1 is carried in the eight-channel layout, and GetAudioChannelLayout reads that layout back as
// 7.1. Other layouts become stereo.
DeckLinkAudioChannelLayout DeckLinkUtils::GetDeckLinkAudioChannelLayout(StreamAudioChannelLayout layout)
{
    return layout == StreamAudioChannelLayout5_1 || layout == StreamAudioChannelLayout7_1
               ? DeckLinkAudioChannelLayout8
               : DeckLinkAudioChannelLayoutStereo;
}

StreamAudioChannelLayout DeckLinkUtils::GetAudioChannelLayout(DeckLinkAudioChannelLayout layout)
{
    return layout == DeckLinkAudioChannelLayout8 ? StreamAudioChannelLayout7_1 : StreamAudioChannelLayoutStereo;
}

// Returns nothing when the frame lacks the metadata interface or the assembled description is not
// valid. A single value that cannot be read does not stop it: that value becomes 0 and IsValid
// judges the whole.
std::optional<VideoColorCharacteristics> DeckLinkUtils::GetFrameColorCharacteristics(IDeckLinkVideoInputFrame* frame)
{
    if (!frame)
        return std::nullopt;
    auto metadata = DeckLinkQuery<IDeckLinkVideoFrameMetadataExtensions>(frame, IID_IDeckLinkVideoFrameMetadataExtensions);
    if (!metadata)
        return std::nullopt;
    auto readInt = [&](BMDDeckLinkFrameMetadataID id) {
        int64_t value = 0;
        return metadata->GetInt(id, &value) == S_OK ? value : 0;
    };
    auto readFloat = [&](BMDDeckLinkFrameMetadataID id) {
        double value = 0;
        return metadata->GetFloat(id, &value) == S_OK ? float(value) : 0.0f;
    };
    const auto colorSpace = BMDColorspace(readInt(bmdDeckLinkFrameMetadataColorspace));
    const auto eotf = DeckLinkEOTF(readInt(bmdDeckLinkFrameMetadataHDRElectroOpticalTransferFunc));
    VideoColorCharacteristics color;
    color.colorSpacePrimaries = GetColorSpacePrimaries(colorSpace);
    color.transferCharacteristic = GetTransferCharacteristic(eotf);
    color.lumaChromaMatrix = GetLumaChromaMatrix(colorSpace);
    // The range is derived from the pixel format, since none of the metadata read here states it.
    color.videoRange = GetVideoRange(frame->GetPixelFormat());
    HDRMetadata hdr;
    // A reference into hdr, so the lines below fill hdr itself.
    auto& display = hdr.masteringDisplay;
    display.chromaticities.red = {readFloat(bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedX),
                                  readFloat(bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedY)};
    display.chromaticities.green = {readFloat(bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenX),
                                    readFloat(bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenY)};
    display.chromaticities.blue = {readFloat(bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueX),
                                   readFloat(bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueY)};
    display.chromaticities.white = {readFloat(bmdDeckLinkFrameMetadataHDRWhitePointX),
                                    readFloat(bmdDeckLinkFrameMetadataHDRWhitePointY)};
    display.maxLuminance = readFloat(bmdDeckLinkFrameMetadataHDRMaxDisplayMasteringLuminance);
    display.minLuminance = readFloat(bmdDeckLinkFrameMetadataHDRMinDisplayMasteringLuminance);
    hdr.maxCLL = readFloat(bmdDeckLinkFrameMetadataHDRMaximumContentLightLevel);
    hdr.maxFALL = readFloat(bmdDeckLinkFrameMetadataHDRMaximumFrameAverageLightLevel);
    // Copies hdr, so this has to come after the last field is filled; later changes to hdr or
    // display would not reach color.
    color.hdrMetadata = hdr;
    if (!color.IsValid())
        return std::nullopt;
    return color;
}

// Gives null for a missing frame, unreadable bytes, an unhandled format or a failed unpack. The
// 8-bit formats go to StreamVideoFrame's own factories, the deeper ones through PackedPixels.
StreamVideoFrame::Ref DeckLinkUtils::ConvertDeckLinkVideoFrameToPlanar(IDeckLinkVideoFrame* frame)
{
    if (!frame)
        return nullptr;
    const BMDPixelFormat format = frame->GetPixelFormat();
    void* data = nullptr;
    if (frame->GetBytes(&data) != S_OK || !data) {
        LOG(Logger::Error, "DeckLink", "Frame bytes of format %s cannot be read", GetBMDPixelFormatName(format).c_str());
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int width = int(frame->GetWidth());
    const int height = int(frame->GetHeight());
    // Taken from the card, not computed from the width, because rows can be padded: a 1280-pixel
    // v210 row takes 3456 bytes, as v210 rows are filled up to multiples of 128.
    const int rowBytes = int(frame->GetRowBytes());
    switch (format) {
    case bmdFormat8BitARGB:
        return StreamVideoFrame::FromARGB(bytes, rowBytes, width, height);
    case bmdFormat8BitBGRA:
        return StreamVideoFrame::FromBGRA(bytes, rowBytes, width, height);
    case bmdFormat8BitYUV:
        return StreamVideoFrame::FromUYVY(bytes, rowBytes, width, height);
    case bmdFormat10BitRGB:
    case bmdFormat10BitRGBX:
    case bmdFormat10BitRGBXLE:
    case bmdFormat12BitRGB:
    case bmdFormat12BitRGBLE:
        return UnpackRGB(frame, bytes, format);
    case bmdFormat10BitYUV: {
        // The size is checked before the buffer is created, so an empty frame never reaches the
        // allocation.
        if (width <= 0 || height <= 0)
            return nullptr;
        // Unlike the bare planes in UnpackRGB, this buffer is reference-counted, so the failure
        // return below needs no explicit free.
        auto buffer = RTC::I210Buffer::Create(width, height);
        const PackedPixels::Planes16 target{{buffer->MutableDataY(), buffer->MutableDataU(), buffer->MutableDataV()},
                                            {buffer->StrideY(), buffer->StrideU(), buffer->StrideV()}};
        if (!PackedPixels::UnpackV210(bytes, size_t(rowBytes), width, height, target, SharedPool())) {
            LOG(Logger::Error, "DeckLink", "Frame of %dx%d with %d row bytes cannot be unpacked", width, height, rowBytes);
            return nullptr;
        }
        return StreamVideoFrame::FromCustomPlanar(RTC::scoped_refptr<RTC::PlanarYuv16BBuffer>(buffer),
                                                  kStreamPixelFormat10Bit422);
    }
    // Compressed formats such as bmdFormatH265 end here too, even though GetBMDPixelFormatName can
    // name them.
    default:
        LOG(Logger::Error, "DeckLink", "Failed to process frame with format %s", GetBMDPixelFormatName(format).c_str());
        return nullptr;
    }
}

} // namespace Halvoren
