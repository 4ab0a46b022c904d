/*
 * Checks the lookups that translate between the program's own stream types and the DeckLink codes,
 * and the frame objects built for playout. The lookup tests walk tables of expected rows and pass
 * each row through one or more DeckLinkUtils functions, often in both directions. Where a
 * translation loses information, as with 8K modes or 4:2:0 formats, the tables hold the value that
 * comes back, not the one that went in. The last test creates reference-counted frames directly
 * and has to release each of them down to zero.
 */
#include "capture/decklink/DeckLinkOutputDevice.h"
#include "capture/decklink/DeckLinkUtils.h"
#include "capture/decklink/DeckLinkVideoFrame.h"

#include <gtest/gtest.h>

#include <set>

using namespace Halvoren;

namespace {

// The cast has no range check, so tests can also pass numbers that belong to no mode, such as 110
// and 500.
DeckLinkDisplayMode Mode(uint32_t value)
{
    return DeckLinkDisplayMode(value);
}

} // namespace

// Every mode has a distinct name and short name and a card code that leads back to it; the two 8K
// families ask the card for the 4K mode of the same rate.
TEST(DeckLinkUtilsTest, ModeNamesAndCodesRoundTripOverAllModes)
{
    // insert().second is false when the string is already in the set, so a name shared by two
    // modes fails at the second of them.
    std::set<std::string> names, shortNames;
    // Modes are numbered from 0 without gaps, and 110 is the first number that reads as "Unknown".
    // The bound has to move with the mode list, or a mode added at the end goes unchecked.
    for (uint32_t value = 0; value < 110; ++value) {
        const auto mode = Mode(value);
        const std::string name = DeckLinkUtils::GetDisplayModeName(mode);
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_TRUE(shortNames.insert(DeckLinkUtils::GetDisplayModeShortName(mode)).second) << name;
        const uint32_t code = DeckLinkUtils::GetBMDDisplayMode(mode);
        // The 8K modes come back as their 4K partners: 74 (4320p 23.98) gives 74 - 30 = 44 (2160p
        // 23.98), and 93 (8K DCI 60) gives 93 - 25 = 68 (4K DCI 60). The two offsets differ
        // because each family has its own distance to its 4K block. Any other mode must return as
        // itself.
        const uint32_t expected = value >= 74 && value <= 83 ? value - 30 : value >= 84 && value <= 93 ? value - 25 : value;
        EXPECT_EQ(uint32_t(DeckLinkUtils::GetDisplayMode(code, false)), expected) << name;
    }
    struct Case {
        uint32_t value;
        const char* name;
        const char* shortName;
        const char* code;
    };
    // The loop above would still pass if two modes had swapped both their names and their codes,
    // so these rows pin exact strings. Codes are four characters long, which is why "pal " ends in
    // a space. The last two rows lie past the mode list and must give "Unknown" and "iunk" instead
    // of failing.
    const Case cases[] = {
        {0, "NTSC", "NTSC", "ntsc"},
        {2, "PAL", "PAL", "pal "},
        {5, "1080p 23.98 fps", "1080p23.98", "23ps"},
        {6, "1080p 24 fps", "1080p24", "24ps"},
        {7, "1080p 25 fps", "1080p25", "Hp25"},
        {15, "1080p 95.90 fps", "1080p95.90", "Hp95"},
        {17, "1080p 100 fps", "1080p100", "Hp10"},
        {20, "1080i 50 fps", "1080i50", "Hi50"},
        {24, "720p 59.94 fps", "720p59.94", "hp59"},
        {26, "2K (1440p) 23.98 fps", "1440p23.98", "2k23"},
        {29, "2K DCI 23.98 fps", "2K DCI 23.98", "2d23"},
        {44, "4K (2160p) 23.98 fps", "2160p23.98", "4k23"},
        {73, "4K DCI 120 fps", "4K DCI 120", "4d12"},
        {74, "8K (4320p) 23.98 fps", "4320p23.98", "4k23"},
        {93, "8K DCI 60 fps", "8K DCI 60", "4d60"},
        {94, "640×480p 60 fps", "640×480p60", "vga6"},
        {104, "1920×1440p 50 fps", "1920×1440p50", "1945"},
        {109, "2560×1600p 60 fps", "2560×1600p60", "wqx6"},
        {110, "Unknown", "Unknown", "iunk"},
        {500, "Unknown", "Unknown", "iunk"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeckLinkUtils::GetDisplayModeName(Mode(c.value)), c.name);
        EXPECT_EQ(DeckLinkUtils::GetDisplayModeShortName(Mode(c.value)), c.shortName);
        // FourCC takes a reference to an array of five chars, but the table stores plain pointers,
        // so the pointer is cast back to the array it came from. This holds only while each code
        // literal has four characters and its terminator; a shorter one would be read past its
        // end.
        const char(&code)[5] = *reinterpret_cast<const char(*)[5]>(c.code);
        EXPECT_EQ(DeckLinkUtils::GetBMDDisplayMode(Mode(c.value)), FourCC(code)) << c.name;
    }
}

// Covers the direction from card code to mode, where the second argument decides what becomes of
// 8K codes. With it set, "8k23" folds to the 4K mode 44; without it, the code keeps its own mode
// 74. Codes outside the 8K families give the same mode either way, as the two "Hp25" rows show,
// and an unknown code gives 110.
TEST(DeckLinkUtilsTest, CardCodesToModes)
{
    struct Case {
        const char* code;
        bool fold;
        uint32_t mode;
    };
    const Case cases[] = {
        {"8d60", true, 68},  {"8d60", false, 93}, {"8k23", true, 44}, {"8k23", false, 74},
        {"8k60", true, 53},  {"Hp25", true, 7},   {"Hp25", false, 7}, {"ABCD", false, 110},
        {"4k23", false, 44}, {"pal ", false, 2},
    };
    for (const auto& c : cases) {
        const char(&code)[5] = *reinterpret_cast<const char(*)[5]>(c.code);
        EXPECT_EQ(uint32_t(DeckLinkUtils::GetDisplayMode(FourCC(code), c.fold)), c.mode) << c.code << " " << c.fold;
    }
}

TEST(DeckLinkUtilsTest, FormatConnectionAndColourTables)
{
    struct FormatCase {
        StreamPixelFormat stream;
        BMDPixelFormat card;
    };
    // The card formats used here have no 4:2:0 layout, so 4:2:0 shares the YUV format of 4:2:2 at
    // the same depth. The mapping therefore can't be undone: 8-bit 4:2:0 becomes bmdFormat8BitYUV,
    // which the next table reads back as 4:2:2. The first element names its type so that the
    // braced list can be deduced.
    for (const auto& c : {FormatCase{kStreamPixelFormat8Bit420, bmdFormat8BitYUV}, {kStreamPixelFormat8Bit422, bmdFormat8BitYUV},
                          {kStreamPixelFormat8Bit444, bmdFormat8BitBGRA}, {kStreamPixelFormat10Bit420, bmdFormat10BitYUV},
                          {kStreamPixelFormat10Bit422, bmdFormat10BitYUV}, {kStreamPixelFormat10Bit444, bmdFormat10BitRGB},
                          {kStreamPixelFormatNone, bmdFormatUnspecified}})
        EXPECT_EQ(DeckLinkUtils::GetBMDPixelFormat(c.stream), c.card);

    struct CardCase {
        BMDPixelFormat card;
        StreamPixelFormat stream;
        const char* name;
        VideoRange range;
    };
    // Range doesn't follow from RGB or YUV alone: 8-bit and 12-bit RGB count as full range, 10-bit
    // RGB as limited. The 12-bit formats map to the 10-bit 4:4:4 stream format. Compressed formats
    // have a name but no stream format, while an unlisted code such as "zzzz" gives "Unknown", no
    // stream format and limited range.
    const CardCase cards[] = {
        {bmdFormat8BitYUV, kStreamPixelFormat8Bit422, "bmdFormat8BitYUV", VideoRange::Limited},
        {bmdFormat8BitBGRA, kStreamPixelFormat8Bit444, "bmdFormat8BitBGRA", VideoRange::Full},
        {bmdFormat8BitARGB, kStreamPixelFormat8Bit444, "bmdFormat8BitARGB", VideoRange::Full},
        {bmdFormat10BitYUV, kStreamPixelFormat10Bit422, "bmdFormat10BitYUV", VideoRange::Limited},
        {bmdFormat10BitRGB, kStreamPixelFormat10Bit444, "bmdFormat10BitRGB", VideoRange::Limited},
        {bmdFormat10BitRGBX, kStreamPixelFormat10Bit444, "bmdFormat10BitRGBX", VideoRange::Limited},
        {bmdFormat10BitRGBXLE, kStreamPixelFormat10Bit444, "bmdFormat10BitRGBXLE", VideoRange::Limited},
        {bmdFormat12BitRGB, kStreamPixelFormat10Bit444, "bmdFormat12BitRGB", VideoRange::Full},
        {bmdFormat12BitRGBLE, kStreamPixelFormat10Bit444, "bmdFormat12BitRGBLE", VideoRange::Full},
        {bmdFormatH265, kStreamPixelFormatNone, "bmdFormatH265", VideoRange::Limited},
        {bmdFormatDNxHR, kStreamPixelFormatNone, "bmdFormatDNxHR", VideoRange::Limited},
        {bmdFormatUnspecified, kStreamPixelFormatNone, "bmdFormatUnspecified", VideoRange::Limited},
        {FourCC("zzzz"), kStreamPixelFormatNone, "Unknown", VideoRange::Limited},
    };
    for (const auto& c : cards) {
        EXPECT_EQ(DeckLinkUtils::GetPixelFormat(c.card), c.stream) << c.name;
        EXPECT_EQ(DeckLinkUtils::GetBMDPixelFormatName(c.card), c.name);
        EXPECT_EQ(DeckLinkUtils::GetVideoRange(c.card), c.range) << c.name;
    }

    struct ConnectionCase {
        DeckLinkConnectionType type;
        uint32_t bit;
        const char* name;
    };
    // Each connection is a single bit, with 0 for Unspecified, and must survive the trip to the
    // bit and back.
    for (const auto& c : {ConnectionCase{DeckLinkConnectionType::SDI, 1, "SDI"}, {DeckLinkConnectionType::HDMI, 2, "HDMI"},
                          {DeckLinkConnectionType::OpticalSDI, 4, "Optical SDI"},
                          {DeckLinkConnectionType::Component, 8, "Component"},
                          {DeckLinkConnectionType::Composite, 16, "Composite"},
                          {DeckLinkConnectionType::SVideo, 32, "SVideo"},
                          {DeckLinkConnectionType::Unspecified, 0, "Unspecified"}}) {
        EXPECT_EQ(DeckLinkUtils::GetBMDVideoConnection(c.type), c.bit);
        EXPECT_EQ(DeckLinkUtils::GetConnectionType(c.bit), c.type);
        EXPECT_EQ(DeckLinkUtils::GetConnectionTypeName(c.type), c.name);
    }
    // 3 is the SDI and HDMI bits together (1 + 2). A mask with more than one connection has no
    // single type, so it must not resolve to either of them.
    EXPECT_EQ(DeckLinkUtils::GetConnectionType(3), DeckLinkConnectionType::Unspecified);

    struct LinkCase {
        DeckLinkSDILinkConfig link;
        BMDLinkConfiguration code;
        const char* name;
    };
    for (const auto& c : {LinkCase{DeckLinkSDILinkConfig::Single, bmdLinkConfigurationSingleLink, "Single Link"},
                          {DeckLinkSDILinkConfig::Dual, bmdLinkConfigurationDualLink, "Dual Link"},
                          {DeckLinkSDILinkConfig::Quad, bmdLinkConfigurationQuadLink, "Quad Link"}}) {
        EXPECT_EQ(DeckLinkUtils::GetBMDLinkConfiguration(c.link), c.code);
        EXPECT_EQ(DeckLinkUtils::GetSDILinkConfig(c.code), c.link);
        EXPECT_EQ(DeckLinkUtils::GetSDILinkConfigName(c.link), c.name);
    }
    // Values outside the table fall back differently: an unknown link setting is named
    // "Unspecified", while an unknown card code is read as a single link.
    EXPECT_EQ(DeckLinkUtils::GetSDILinkConfigName(DeckLinkSDILinkConfig(7)), "Unspecified");
    EXPECT_EQ(DeckLinkUtils::GetSDILinkConfig(0), DeckLinkSDILinkConfig::Single);

    struct ColourCase {
        BMDColorspace space;
        ColorSpacePrimaries primaries;
        LumaChromaMatrix matrix;
    };
    // The last row passes 0, which is none of the three colour spaces, and expects BT.709 for both
    // primaries and matrix.
    for (const auto& c : {ColourCase{bmdColorspaceRec601, ColorSpacePrimaries::SMPTE_ST170, LumaChromaMatrix::BT601},
                          {bmdColorspaceRec709, ColorSpacePrimaries::BT709, LumaChromaMatrix::BT709},
                          {bmdColorspaceRec2020, ColorSpacePrimaries::BT2020, LumaChromaMatrix::BT2020_NCL},
                          {0, ColorSpacePrimaries::BT709, LumaChromaMatrix::BT709}}) {
        EXPECT_EQ(DeckLinkUtils::GetColorSpacePrimaries(c.space), c.primaries);
        EXPECT_EQ(DeckLinkUtils::GetLumaChromaMatrix(c.space), c.matrix);
    }
    struct RangeCase {
        uint32_t bits;
        TransferCharacteristic transfer;
    };
    // The value is matched as a whole, not bit by bit: with the HLG and PQ bits both set
    // (0x60000000) the answer is BT.709, the same as with neither.
    for (const auto& c : {RangeCase{0x40000000, TransferCharacteristic::ARIB_STD_B67},
                          {0x20000000, TransferCharacteristic::SMPTE_ST2084},
                          {0x60000000, TransferCharacteristic::BT709}, {0, TransferCharacteristic::BT709}})
        EXPECT_EQ(DeckLinkUtils::GetTransferCharacteristicForDynamicRange(c.bits), c.transfer);
    EXPECT_EQ(DeckLinkUtils::GetTransferCharacteristic(DeckLinkEOTFHLG), TransferCharacteristic::ARIB_STD_B67);
    EXPECT_EQ(DeckLinkUtils::GetTransferCharacteristic(DeckLinkEOTFPQ), TransferCharacteristic::SMPTE_ST2084);
    EXPECT_EQ(DeckLinkUtils::GetTransferCharacteristic(DeckLinkEOTFSDR), TransferCharacteristic::BT709);

    // 5.1 has to travel in the eight-channel layout, and eight channels read back as 7.1, so 5.1
    // doesn't survive a round trip. Mono and an unset layout likewise widen to stereo.
    for (const auto layout : {StreamAudioChannelLayout5_1, StreamAudioChannelLayout7_1})
        EXPECT_EQ(DeckLinkUtils::GetDeckLinkAudioChannelLayout(layout), DeckLinkAudioChannelLayout8);
    for (const auto layout : {StreamAudioChannelLayoutMono, StreamAudioChannelLayoutStereo, StreamAudioChannelLayoutUnset})
        EXPECT_EQ(DeckLinkUtils::GetDeckLinkAudioChannelLayout(layout), DeckLinkAudioChannelLayoutStereo);
    EXPECT_EQ(DeckLinkUtils::GetAudioChannelLayout(DeckLinkAudioChannelLayout8), StreamAudioChannelLayout7_1);
    EXPECT_EQ(DeckLinkUtils::GetAudioChannelLayout(DeckLinkAudioChannelLayoutStereo), StreamAudioChannelLayoutStereo);

    EXPECT_EQ(GetDeckLinkColorSpace(ColorSpacePrimaries::BT709), bmdColorspaceRec709);
    // Wide-gamut primaries without a DeckLink colour space of their own are sent as Rec. 2020.
    for (const auto p : {ColorSpacePrimaries::BT2020, ColorSpacePrimaries::SMPTE_ST428, ColorSpacePrimaries::SMPTE_RP431,
                         ColorSpacePrimaries::SMPTE_EG432})
        EXPECT_EQ(GetDeckLinkColorSpace(p), bmdColorspaceRec2020);
}

// Playout frames: row bytes by layout (12-bit rows end in whole 8-pixel groups), flags, metadata.
TEST(DeckLinkUtilsTest, PlayoutFrames)
{
    struct Case {
        BMDPixelFormat format;
        long width;
        long rowBytes;
    };
    // Rows are padded to whole groups. 10-bit YUV uses 128 bytes per 48 pixels: 1280 pixels need
    // 27 groups, 3456 bytes. 10-bit RGB uses 256 bytes per 64 pixels: 720 pixels need 12 groups,
    // 3072 bytes. 12-bit RGB uses 36 bytes per 8 pixels: 1281 pixels need 161 groups, 5796 bytes.
    // The 8-bit formats are unpadded at 4 or 2 bytes per pixel, and a compressed format has no row
    // size, so 0.
    const Case cases[] = {
        {bmdFormat10BitYUV, 1920, 5120}, {bmdFormat10BitYUV, 1280, 3456}, {bmdFormat10BitYUV, 720, 1920},
        {bmdFormat10BitRGB, 1920, 7680}, {bmdFormat10BitRGB, 720, 3072},  {bmdFormat10BitRGBXLE, 1281, 5376},
        {bmdFormat12BitRGB, 4096, 18432}, {bmdFormat12BitRGBLE, 1281, 5796}, {bmdFormat8BitBGRA, 1281, 5124},
        {bmdFormat8BitARGB, 3, 12},      {bmdFormat8BitYUV, 1920, 3840},  {bmdFormatH265, 1920, 0},
    };
    for (const auto& c : cases) {
        // The frame is reference counted and is ended through Release, not delete. A result of 0
        // shows that it started with one reference and that GetBytes added none.
        auto* frame = new DeckLinkVideoFrame(c.width, 3, c.format, bmdColorspaceRec709, 0);
        EXPECT_EQ(frame->GetRowBytes(), c.rowBytes) << DeckLinkUtils::GetBMDPixelFormatName(c.format) << " " << c.width;
        void* bytes = nullptr;
        EXPECT_EQ(frame->GetBytes(&bytes), S_OK);
        EXPECT_EQ(frame->Release(), 0u);
    }

    // The last argument is crossed on purpose: the plain frame is given the HDR flag and the HDR
    // frame is given 0. GetFlags must answer by the kind of frame, so the plain one reports 0 and
    // the other reports HDR metadata.
    auto* plain = new DeckLinkVideoFrame(16, 2, bmdFormat10BitYUV, bmdColorspaceRec2020, bmdFrameContainsHDRMetadata);
    auto* hdr = new DeckLinkHDRVideoFrame(16, 2, bmdFormat10BitYUV, bmdColorspaceRec2020, 0);
    hdr->hdr.eotf = DeckLinkEOTFPQ;
    hdr->hdr.displayPrimaries[0] = 0.708f;
    hdr->hdr.maxMasteringLuminance = 1000;
    EXPECT_EQ(plain->GetFlags(), 0u);
    EXPECT_EQ(hdr->GetFlags(), bmdFrameContainsHDRMetadata);
    double value = 0;
    int64_t integer = 0;
    EXPECT_EQ(plain->GetFloat(bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedX, &value), E_INVALIDARG);
    EXPECT_EQ(hdr->GetFloat(bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedX, &value), S_OK);
    // The primary is stored as a float and widened on the way out, so it is compared with the
    // widened 0.708f; the double 0.708 is a slightly different number.
    EXPECT_DOUBLE_EQ(value, double(0.708f));
    EXPECT_EQ(hdr->GetFloat(bmdDeckLinkFrameMetadataHDRMaxDisplayMasteringLuminance, &value), S_OK);
    EXPECT_EQ(value, 1000);
    EXPECT_EQ(plain->GetInt(bmdDeckLinkFrameMetadataColorspace, &integer), S_OK);
    EXPECT_EQ(integer, bmdColorspaceRec2020);
    // The colour space is answered by both kinds of frame, but the transfer function only by the
    // HDR frame.
    EXPECT_EQ(plain->GetInt(bmdDeckLinkFrameMetadataHDRElectroOpticalTransferFunc, &integer), E_INVALIDARG);
    EXPECT_EQ(hdr->GetInt(bmdDeckLinkFrameMetadataHDRElectroOpticalTransferFunc, &integer), S_OK);
    EXPECT_EQ(integer, DeckLinkEOTFPQ);
    void* out = nullptr;
    EXPECT_EQ(plain->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(plain->QueryInterface(IID_IDeckLinkVideoFrameMetadataExtensions, &out), S_OK);
    // A successful QueryInterface adds a reference. Without this Release, the final one on the
    // plain frame would return 1 instead of 0.
    static_cast<IDeckLinkVideoFrameMetadataExtensions*>(out)->Release();
    EXPECT_EQ(plain->GetTimecode(0, &out), E_NOTIMPL);
    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(hdr->Release(), 0u);

    // The metadata is default-constructed in these three calls, so the transfer characteristic
    // alone must decide the eotf.
    const auto pq = GetDeckLinkHDRMetadata(TransferCharacteristic::SMPTE_ST2084, HDRMetadata{});
    EXPECT_EQ(pq.eotf, DeckLinkEOTFPQ);
    EXPECT_EQ(GetDeckLinkHDRMetadata(TransferCharacteristic::ARIB_STD_B67, HDRMetadata{}).eotf, DeckLinkEOTFHLG);
    EXPECT_EQ(GetDeckLinkHDRMetadata(TransferCharacteristic::BT709, HDRMetadata{}).eotf, DeckLinkEOTFSDR);
}
