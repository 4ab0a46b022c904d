/*
 * Checks RenderUtils without a Vulkan device: how colour descriptions are classified, ranked and
 * derived from surface formats, how the settings records for the shaders are filled, and how plane
 * sizes are computed. Most tests run a table of raw enum numbers through one function and print
 * the failing row's key. The settings tests call UpdateRenderSettings repeatedly on one record, so
 * the order of calls matters: each call is compared with what the previous one left behind. The
 * caller clears the changed flag between calls, and log checks use a new LogTail for the messages
 * of one step.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "log/Logger.h"
#include "render/RenderUtils.h"
#include "support/LogTail.h"
#include "video/VideoFrameBuffer.h"

using namespace Halvoren;
using namespace Halvoren::Render;
using P = ColorSpacePrimaries;
using T = TransferCharacteristic;

namespace {

// Takes raw numbers so that the tables below stay compact. Range 2 ends up as isFullRange 1 in a
// settings record, and the default 1 as isFullRange 0.
VideoColorCharacteristics Colour(int primaries, int transfer, int matrix = 1, int range = 1)
{
    VideoColorCharacteristics c;
    c.colorSpacePrimaries = static_cast<P>(primaries);
    c.transferCharacteristic = static_cast<T>(transfer);
    c.lumaChromaMatrix = static_cast<LumaChromaMatrix>(matrix);
    c.videoRange = static_cast<VideoRange>(range);
    return c;
}

// Works on its own copy, so the argument passed in keeps its metadata. Of the new metadata just
// the mastering peak is set.
VideoColorCharacteristics WithPeak(VideoColorCharacteristics c, float peak)
{
    HDRMetadata metadata;
    metadata.masteringDisplay.maxLuminance = peak;
    c.hdrMetadata = metadata;
    return c;
}

// Primaries 1 with transfer 13 classify as target 0, sRGB; the HDR10 pair 9 and 16 below as target
// 6, BT.2100 PQ. The settings tests rely on both numbers.
const VideoColorCharacteristics kSRGBWindow = Colour(1, 13);
const VideoColorCharacteristics kHDR10Window = Colour(9, 16);

} // namespace

TEST(RenderColorSpaces, SourceAndTargetClassification)
{
    // Sources are told apart more finely than targets: the three Display P3 rows with transfers
    // 13, 64 and 16 are sources 2, 3 and 4 but all target 2. Primaries 2 with transfer 13 still
    // counts as sRGB.
    const struct {
        int primaries, transfer;
        int source;
        const char* sourceName;
        int target;
        const char* targetName;
    } cases[] = {
        {1, 13, 0, "sRGB", 0, "sRGB"},
        {1, 1, 1, "BT.709", 1, "BT.709"},
        {5, 6, 1, "BT.709", 1, "BT.709"},
        {2, 13, 0, "sRGB", 0, "sRGB"},
        {12, 13, 2, "Display P3", 2, "Display P3"},
        {12, 64, 3, "Display P3 (Gamma 2.6)", 2, "Display P3"},
        {12, 16, 4, "Display P3 (PQ)", 2, "Display P3"},
        {11, 16, 5, "DCI-P3", 3, "DCI-P3"},
        {9, 1, 6, "BT.2020", 4, "BT.2020 EDR"},
        {9, 18, 7, "BT.2100 HLG", 5, "BT.2100 HLG"},
        {9, 16, 8, "BT.2100 PQ", 6, "BT.2100 PQ"},
    };
    for (const auto& c : cases) {
        const VideoColorCharacteristics colour = Colour(c.primaries, c.transfer);
        const RenderSourceColorSpace source = RenderUtils::GetRenderSourceColorSpace(colour);
        const RenderTargetColorSpace target = RenderUtils::GetRenderTargetColorSpace(colour);
        EXPECT_EQ(int(source), c.source) << c.primaries << "/" << c.transfer;
        EXPECT_EQ(RenderUtils::GetRenderSourceColorSpaceName(source), c.sourceName);
        EXPECT_EQ(int(target), c.target) << c.primaries << "/" << c.transfer;
        EXPECT_EQ(RenderUtils::GetRenderTargetColorSpaceName(target), c.targetName);
    }
    // 9 and 7 are one past the highest source (8) and target (6) in the table, so a class added to
    // either enum has to change these lines too.
    EXPECT_EQ(RenderUtils::GetRenderSourceColorSpaceName(static_cast<RenderSourceColorSpace>(9)), "Unknown");
    EXPECT_EQ(RenderUtils::GetRenderTargetColorSpaceName(static_cast<RenderTargetColorSpace>(7)), "Unknown");
}

TEST(RenderColorSpaces, SurfaceFormatsAndPriorities)
{
    // The frame format and the colour characteristics of one surface agree except in two rows:
    // 1000104001 gives transfer 1 for the frame but 13 for the colour, and 1000104004 gives 64
    // against 17. Both rows with primaries 2 expect range 0, the others 1.
    const struct {
        uint32_t colorSpace;
        int framePrimaries, frameTransfer;
        int primaries, transfer, matrix, range;
    } cases[] = {
        {0, 1, 13, 1, 13, 5, 1},          {1000104001, 12, 1, 12, 13, 1, 1}, {1000104002, 1, 8, 1, 8, 5, 1},
        {1000104003, 12, 8, 12, 8, 1, 1}, {1000104004, 11, 64, 11, 17, 1, 1}, {1000104005, 1, 8, 1, 8, 1, 1},
        {1000104006, 1, 1, 1, 1, 1, 1},   {1000104007, 9, 8, 9, 8, 9, 1},    {1000104008, 9, 16, 9, 16, 9, 1},
        {1000104009, 2, 2, 2, 2, 2, 0},   {1000104010, 9, 18, 9, 18, 9, 1},  {1000104014, 2, 2, 2, 2, 2, 0},
    };
    for (const auto& c : cases) {
        // The pixel format stays the same in all rows, so differences come from the colour space
        // alone.
        const VkSurfaceFormatKHR surface{VK_FORMAT_B8G8R8A8_UNORM, static_cast<VkColorSpaceKHR>(c.colorSpace)};
        const VideoFrameFormat format = RenderUtils::GetVideoFrameFormat(surface, false);
        EXPECT_EQ(int(format.colorPrimaries), c.framePrimaries) << c.colorSpace;
        EXPECT_EQ(int(format.transferCharacteristic), c.frameTransfer) << c.colorSpace;
        const VideoColorCharacteristics colour = RenderUtils::GetColorCharacteristicsForFormat(surface);
        EXPECT_EQ(int(colour.colorSpacePrimaries), c.primaries) << c.colorSpace;
        EXPECT_EQ(int(colour.transferCharacteristic), c.transfer) << c.colorSpace;
        EXPECT_EQ(int(colour.lumaChromaMatrix), c.matrix) << c.colorSpace;
        EXPECT_EQ(int(colour.videoRange), c.range) << c.colorSpace;
        EXPECT_FALSE(colour.hdrMetadata);
    }
    const VkSurfaceFormatKHR bgra{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    EXPECT_EQ(RenderUtils::GetVideoFrameFormat(bgra, false), (VideoFrameFormat{8, P::BT709, T::IEC61966_2_1}));
    EXPECT_EQ(RenderUtils::GetVideoFrameFormat(bgra, true).bitDepth, 8);
    const VkSurfaceFormatKHR hdr10{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT};
    EXPECT_EQ(RenderUtils::GetVideoFrameFormat(hdr10, false), (VideoFrameFormat{10, P::BT2020, T::SMPTE_ST2084}));
    // The second argument picks the alpha channel's depth: this packed format has 10 bits per
    // colour and 2 of alpha. For the BGRA format above both answers are 8.
    EXPECT_EQ(RenderUtils::GetVideoFrameFormat(hdr10, true).bitDepth, 2);

    // Pairs of enum number and expected rank. Values such as 3 and 255 check that unranked numbers
    // fall to 0.
    const std::pair<int, int> primaries[] = {{1, 10}, {2, 0}, {4, 1}, {8, 1}, {9, 30}, {10, 40},
                                             {11, 20}, {12, 20}, {22, 1}, {3, 0}, {255, 0}};
    for (auto [value, rank] : primaries)
        EXPECT_EQ(RenderUtils::GetRenderPriority(static_cast<P>(value)), rank) << value;
    // Transfers 8 and 10 rank highest at 50, then 16 at 40 and 18 at 30; the SDR curves 1, 6, 13
    // and 15 share rank 10.
    const std::pair<int, int> transfers[] = {{1, 10},  {6, 10}, {13, 10}, {15, 10}, {4, 1},  {12, 1}, {8, 50},
                                             {10, 50}, {16, 40}, {17, 20}, {64, 20}, {18, 30}, {2, 0}, {3, 0}};
    for (auto [value, rank] : transfers)
        EXPECT_EQ(RenderUtils::GetRenderPriority(static_cast<T>(value)), rank) << value;
}

TEST(RenderSettings, YUV8UpdateRaisesTheFlagOnlyOnChange)
{
    // The message looked for below is written at debug level, so the file log has to let that
    // level through.
    Logger::SetFileLogLevel(Logger::Debug);
    RenderSettingsYUV8 settings{};
    bool changed = false;
    // Range 2 makes this a full-range frame, and it carries no HDR metadata, which is why a
    // mastering peak of 10000 nits is expected.
    const VideoColorCharacteristics frame = Colour(1, 1, 1, 2);
    {
        // The scope ends this tail before the next step starts its own; the message from this
        // update must not count against the check that the second one logs nothing.
        Halvoren::Test::LogTail log;
        RenderUtils::UpdateRenderSettings(settings, changed, false, false, frame, kSRGBWindow, false, 203.0f, 1.0f);
        EXPECT_TRUE(changed);
        EXPECT_TRUE(log.Contains("YUV8 render settings: converting BT.709 to sRGB, SDR 203 nits, EDR max. 1.0, "
                                 "HDR mastering max. 10000 nits"));
    }
    EXPECT_EQ(settings.colorSpaceTransform.sourceColorSpace, 1u);
    EXPECT_EQ(settings.colorSpaceTransform.targetColorSpace, 0u);
    EXPECT_EQ(settings.lumaChromaDecode.matrix, 1u);
    EXPECT_EQ(settings.lumaChromaDecode.isFullRange, 1u);
    EXPECT_EQ(settings.lumaChromaDecode.bitDepth, 8u);
    EXPECT_EQ(settings.toneMapping.masteringMaxLuminance, 10000.0f);

    // Cleared by hand, so that a raised flag can come from the next call alone. The arguments are
    // then exactly the same as before.
    changed = false;
    {
        Halvoren::Test::LogTail log;
        RenderUtils::UpdateRenderSettings(settings, changed, false, false, frame, kSRGBWindow, false, 203.0f, 1.0f);
        EXPECT_FALSE(changed);
        EXPECT_FALSE(log.Contains("render settings"));
    }
    // The bit depth is written without counting as a change.
    settings.lumaChromaDecode.bitDepth = 10;
    RenderUtils::UpdateRenderSettings(settings, changed, false, false, frame, kSRGBWindow, false, 203.0f, 1.0f);
    EXPECT_FALSE(changed);
    EXPECT_EQ(settings.lumaChromaDecode.bitDepth, 8u);

    // Just the fourth argument differs from the previous call, so the change comes from the
    // disabled field.
    RenderUtils::UpdateRenderSettings(settings, changed, false, true, frame, kSRGBWindow, false, 203.0f, 1.0f);
    EXPECT_TRUE(changed);
    EXPECT_EQ(settings.disabled, 1u);

    // A NaN headroom never compares equal.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first round goes from 1.0 to NaN, which is a change anyway; the second repeats the same
    // input and still raises the flag, because NaN differs from itself.
    for (int i = 0; i < 2; ++i) {
        changed = false;
        RenderUtils::UpdateRenderSettings(settings, changed, false, true, frame, kSRGBWindow, false, 203.0f, nan);
        EXPECT_TRUE(changed);
    }
    changed = false;
    RenderUtils::UpdateRenderSettings(settings, changed, true, true, frame, kSRGBWindow, false, 203.0f, 1.0f);
    EXPECT_TRUE(changed);
}

TEST(RenderSettings, MasteringPeakAndSixteenBitDepth)
{
    // An empty peak means a frame without metadata, while 0 and -5 mean metadata with an unusable
    // peak. All three fall back to 10000 nits.
    const struct {
        std::optional<float> peak;
        float expected;
    } peaks[] = {{1000.0f, 1000.0f}, {std::nullopt, 10000.0f}, {0.0f, 10000.0f}, {-5.0f, 10000.0f}};
    for (const auto& p : peaks) {
        // A new zeroed record for each row, so no value of the previous peak can pass for a
        // result.
        RenderSettingsRGB8 settings{};
        bool changed = false;
        const VideoColorCharacteristics frame = p.peak ? WithPeak(Colour(9, 16), *p.peak) : Colour(9, 16);
        RenderUtils::UpdateRenderSettings(settings, changed, false, false, frame, kHDR10Window, true, 203.0f, 4.0f);
        EXPECT_EQ(settings.colorSpaceTransform.sourceColorSpace, 8u);
        EXPECT_EQ(settings.colorSpaceTransform.targetColorSpace, 6u);
        EXPECT_EQ(settings.toneMapping.masteringMaxLuminance, p.expected);
        EXPECT_EQ(settings.toneMapping.enabled, 1u);
        EXPECT_EQ(settings.toneMapping.edrMaximum, 4.0f);
    }

    RenderSettingsYUV16 settings{};
    bool changed = false;
    const VideoColorCharacteristics frame = Colour(9, 16, 9, 1);
    // The 16-bit overload also takes the stream's pixel format and reads the sample depth from it:
    // 8 here, 10 in the call after.
    RenderUtils::UpdateRenderSettings(settings, changed, false, false, kStreamPixelFormat8Bit420, frame, kHDR10Window,
                                      false, 203.0f, 1.0f);
    EXPECT_EQ(settings.lumaChromaDecode.bitDepth, 8u);
    changed = false;
    RenderUtils::UpdateRenderSettings(settings, changed, false, false, kStreamPixelFormat10Bit444, frame,
                                      kHDR10Window, false, 203.0f, 1.0f);
    // The pixel format is the sole difference from the call before, so here a new bit depth does
    // count as a change, unlike in the 8-bit record.
    EXPECT_TRUE(changed);
    EXPECT_EQ(settings.lumaChromaDecode.bitDepth, 10u);
    EXPECT_EQ(settings.lumaChromaDecode.matrix, 9u);
    EXPECT_EQ(settings.lumaChromaDecode.isFullRange, 0u);
}

TEST(RenderSettings, GuiRecordIsAlwaysFromSRGB)
{
    Logger::SetFileLogLevel(Logger::Debug);
    RenderSettingsGui settings{};
    // Plants a wrong source. The update puts it back to 0 without raising the flag, because the
    // target, zero from the initialisation, already fits an sRGB window.
    settings.colorSpaceTransform.sourceColorSpace = 5;
    bool changed = false;
    RenderUtils::UpdateRenderSettings(settings, changed, false, kSRGBWindow);
    EXPECT_FALSE(changed);
    EXPECT_EQ(settings.colorSpaceTransform.sourceColorSpace, 0u);
    Halvoren::Test::LogTail log;
    // The target goes from 0 to 6, and that raises the flag and writes the message.
    RenderUtils::UpdateRenderSettings(settings, changed, false, kHDR10Window);
    EXPECT_TRUE(changed);
    EXPECT_EQ(settings.colorSpaceTransform.targetColorSpace, 6u);
    EXPECT_TRUE(log.Contains("GUI render settings: converting to BT.2100 PQ"));
}

TEST(RenderSettings, TypesSizesAndPlaneGeometry)
{
    const std::pair<int, RenderSettingsType> types[] = {{0, kRenderSettingsRGB8},  {1, kRenderSettingsYUV8},
                                                        {3, kRenderSettingsYUV8},  {4, kRenderSettingsYUV16},
                                                        {6, kRenderSettingsYUV16}, {7, kRenderSettingsNone}};
    for (auto [format, type] : types)
        EXPECT_EQ(RenderUtils::GetSettingsTypeFromBufferFormat(static_cast<PixelFormat>(format)), type) << format;
    // The sizes the settings buffers are made with. A field added to a record changes its number
    // here, and the shader's uniform block has to follow.
    EXPECT_EQ(RenderUtils::GetSettingsBufferSize(kRenderSettingsGui), 16u);
    EXPECT_EQ(RenderUtils::GetSettingsBufferSize(kRenderSettingsRGB8), 36u);
    EXPECT_EQ(RenderUtils::GetSettingsBufferSize(kRenderSettingsYUV8), 52u);
    EXPECT_EQ(RenderUtils::GetSettingsBufferSize(kRenderSettingsYUV16), 52u);
    EXPECT_EQ(RenderUtils::GetSettingsBufferSize(kRenderSettingsNone), 0u);

    // The chroma factors are shifts: 1 halves a dimension and 0 keeps it, so 4:2:0 is 1, 1 and
    // 4:2:2 is 1, 0.
    const struct {
        StreamPixelFormat format;
        unsigned horizontal, vertical;
        int depth;
    } formats[] = {{kStreamPixelFormat8Bit420, 1, 1, 8},  {kStreamPixelFormat8Bit422, 1, 0, 8},
                   {kStreamPixelFormat8Bit444, 0, 0, 8},  {kStreamPixelFormat10Bit420, 1, 1, 10},
                   {kStreamPixelFormat10Bit422, 1, 0, 10}, {kStreamPixelFormat10Bit444, 0, 0, 10},
                   {kStreamPixelFormatNone, 7, 7, 8}};
    for (const auto& f : formats) {
        // Preset to 7 so that the last row can show that an unknown format leaves both outputs
        // untouched, while its depth still comes out as 8.
        unsigned horizontal = 7, vertical = 7;
        RenderUtils::GetPixelFormatChromaResolutionFactors(f.format, horizontal, vertical);
        EXPECT_EQ(horizontal, f.horizontal) << f.format;
        EXPECT_EQ(vertical, f.vertical) << f.format;
        EXPECT_EQ(RenderUtils::GetPixelFormatBitDepth(f.format), f.depth) << f.format;
    }

    VkDeviceSize sizes[3];
    // Strides are in bytes and already include the sample width. Luma takes 3840 * 1080 = 4147200
    // bytes; 4:2:0 chroma has half the rows, 1920 * 540 = 1036800.
    RenderUtils::GetPlanarBufferSizes(3840, 1920, 1920, 1080, kStreamPixelFormat10Bit420, sizes);
    EXPECT_EQ(sizes[0], 4147200u);
    EXPECT_EQ(sizes[1], 1036800u);
    EXPECT_EQ(sizes[2], 1036800u);
    // 4:2:2 keeps all the chroma rows, so half the stride gives the same size as above: 960 * 1080
    // = 1036800.
    RenderUtils::GetPlanarBufferSizes(1920, 960, 960, 1080, kStreamPixelFormat8Bit422, sizes);
    EXPECT_EQ(sizes[1], 1036800u);
    EXPECT_EQ(RenderUtils::PLANE_VERTICES[0], -1.0f);
    // 32 bytes are eight floats, the x and y of four corners, which matches the four vertices
    // drawn for the quad.
    EXPECT_EQ(sizeof(RenderUtils::PLANE_VERTICES), 32u);
}
