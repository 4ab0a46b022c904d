/*
 * Checks the H.264 formats that the encoder and decoder adapters list, how the factories offer
 * them beside the other codecs, and what an encoder made for such a format produces. The first
 * tests hold the adapters' lists against a table, then use those lists as the reference for the
 * tail of the factories' lists. The later ones cover lookup by format, scalability modes, the text
 * form of a profile and level, and a real encode whose bytes are parsed. The tests share only
 * constant data and a format builder, so they may run in any order.
 */
#include <gtest/gtest.h>

#include "H264TestSupport.h"
#include "codecs/AVCTemplateAdapters.h"
#include "codecs/H264ProfileLevelId.h"
#include "codecs/VideoCodecFactories.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoDecoder.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/codecs/VideoEncoderFactory.h"

using namespace Halvoren;
namespace TS = Halvoren::Test;

namespace {

struct Expected {
    const char* profileLevelId;
    const char* mode;
};

// The order counts, since the lists are compared index by index. The two f4001f entries come last
// so that the first six are also the encoder's list.
constexpr Expected kDecoderFormats[] = {
    {"42001f", "1"}, {"42001f", "0"}, {"42e01f", "1"}, {"42e01f", "0"},
    {"4d001f", "1"}, {"4d001f", "0"}, {"f4001f", "1"}, {"f4001f", "0"},
};

// Gives the full set of three parameters. Equality covers them all, so a format that lacks one of
// them is a different format.
RTC::SdpVideoFormat H264(const char* profileLevelId, const char* mode)
{
    return RTC::SdpVideoFormat("H264", {{"profile-level-id", profileLevelId},
                                        {"level-asymmetry-allowed", "1"},
                                        {"packetization-mode", mode}});
}

} // namespace

TEST(H264Formats, AdaptersListTheirFormatsInOrderAtLevel31)
{
    const auto decoders = AVCDecoderTemplateAdapter::SupportedFormats();
    // Asserted rather than expected, because the loop below indexes up to 8 and would read past
    // the end of a shorter list.
    ASSERT_EQ(8u, decoders.size());
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(H264(kDecoderFormats[i].profileLevelId, kDecoderFormats[i].mode), decoders[i]) << i;
        EXPECT_TRUE(decoders[i].scalability_modes.empty());
    }
    const auto encoders = AVCEncoderTemplateAdapter::SupportedFormats();
    ASSERT_EQ(6u, encoders.size());
    // The decoder list was just checked against the table, so it serves as the reference here. The
    // two 4:4:4 formats beyond index 5 are for decoding only.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(decoders[i], encoders[i]) << i;
}

TEST(H264Formats, FactoriesOfferVpxFirstThenH264)
{
    const auto encoders = CreateVideoEncoderFactory()->GetSupportedFormats();
    const auto decoders = CreateVideoDecoderFactory()->GetSupportedFormats();
    // The bounds are the 6 and 8 H.264 formats plus at least two others. They also keep front()
    // and the tail copy below within the lists.
    ASSERT_GE(encoders.size(), 8u);
    ASSERT_GE(decoders.size(), 10u);
    EXPECT_EQ("VP8", encoders.front().name);
    EXPECT_EQ("VP8", decoders.front().name);
    // H.264 closes both lists, in the adapters' order.
    const auto tail = [](const std::vector<RTC::SdpVideoFormat>& list, size_t n) {
        return std::vector<RTC::SdpVideoFormat>(list.end() - long(n), list.end());
    };
    EXPECT_EQ(AVCEncoderTemplateAdapter::SupportedFormats(), tail(encoders, 6));
    EXPECT_EQ(AVCDecoderTemplateAdapter::SupportedFormats(), tail(decoders, 8));
    for (const auto& format : encoders)
        EXPECT_NE("H265", format.name);
}

TEST(H264Formats, DecoderOnlyForExactlyAListedFormat)
{
    const auto factory = CreateVideoDecoderFactory();
    // A lookup has to hit a listed format in name and in every parameter; there is no nearest
    // match. 42e01e differs from a listed format in its last digit only (level 3 instead of 3.1)
    // and still gets no decoder.
    struct Case {
        RTC::SdpVideoFormat format;
        bool decoder;
    } cases[] = {
        {H264("42e01f", "1"), true},
        {H264("f4001f", "0"), true},
        {H264("42e01e", "1"), false}, // another level
        {RTC::SdpVideoFormat("H264", {{"profile-level-id", "42e01f"}, {"packetization-mode", "1"}}), false},
        {RTC::SdpVideoFormat("h264", H264("42e01f", "1").parameters), false}, // names compare exactly
    };
    for (const auto& c : cases) {
        auto decoder = factory->CreateVideoDecoder(c.format);
        EXPECT_EQ(c.decoder, decoder != nullptr) << c.format.ToString();
        // The refused formats yield null, so the name is read only where a decoder exists.
        if (decoder) {
            EXPECT_STREQ("FFmpeg", decoder->ImplementationName());
        }
    }
}

TEST(H264Formats, ScalabilityModes)
{
    // What separates the rows is the number of spatial layers: one layer with one to three
    // temporal layers is accepted, while two or more layers or streams are not.
    const std::pair<RTC::ScalabilityMode, bool> cases[] = {
        {RTC::ScalabilityMode::kL1T1, true}, {RTC::ScalabilityMode::kL1T2, true}, {RTC::ScalabilityMode::kL1T3, true},
        {RTC::ScalabilityMode::kL2T1, false}, {RTC::ScalabilityMode::kS2T1, false}, {RTC::ScalabilityMode::kL3T3, false},
    };
    for (const auto& [mode, supported] : cases)
        EXPECT_EQ(supported, AVCEncoderTemplateAdapter::IsScalabilityModeSupported(mode))
            << ScalabilityModeToString(mode);
    const auto factory = CreateVideoEncoderFactory();
    // The factory takes the mode as text and must come to the same verdict as the adapter.
    EXPECT_TRUE(factory->QueryCodecSupport(H264("42e01f", "1"), "L1T3").is_supported);
    EXPECT_FALSE(factory->QueryCodecSupport(H264("42e01f", "1"), "L2T1").is_supported);
}

TEST(H264Formats, ProfileLevelIdText)
{
    // The text is three hex bytes: profile, constraint flags, level. In 4d0032 the last byte is
    // 0x32 = 50, level 5. In 42f00b it is 0x0b = 11, which would be level 1.1, but the flag 0x10
    // in the middle byte turns it into level 1b.
    struct Case {
        const char* text;
        std::optional<H264ProfileLevelId> parsed;
    } cases[] = {
        {"42e01f", H264ProfileLevelId {H264Profile::kProfileConstrainedBaseline, H264Level::kLevel3_1}},
        {"42001f", H264ProfileLevelId {H264Profile::kProfileBaseline, H264Level::kLevel3_1}},
        {"4d0032", H264ProfileLevelId {H264Profile::kProfileMain, H264Level::kLevel5}},
        {"640c1f", H264ProfileLevelId {H264Profile::kProfileConstrainedHigh, H264Level::kLevel3_1}},
        {"f4001f", H264ProfileLevelId {H264Profile::kProfilePredictiveHigh444, H264Level::kLevel3_1}},
        {"42f00b", H264ProfileLevelId {H264Profile::kProfileConstrainedBaseline, H264Level::kLevel1_b}},
        {"42e0ff", std::nullopt}, // no such level
        {"43e01f", std::nullopt}, // no such profile
        {"42e01", std::nullopt},
        {"42e01g", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.parsed, ParseH264ProfileLevelId(c.text)) << c.text;
        if (c.parsed) {
            // Parsed rows must also convert back to the same text, so each one has to be written
            // in the form the converter emits. A failed conversion becomes an empty string and
            // shows up as a mismatch.
            EXPECT_EQ(c.text, H264ProfileLevelIdToString(*c.parsed).value_or("")) << c.text;
        }
    }
}

// The format the encoder is made for decides its packetization mode only: whatever profile and level
// were agreed, the stream is openh264's own Baseline with CAVLC, which every H.264 decoder takes.
TEST(H264Formats, OnlyTheNegotiatedModeReachesTheEncoder)
{
    // The last two rows give no packetization-mode and expect NonInterleaved. 640c28 is in neither
    // adapter's list, yet an encoder is made for it all the same.
    struct Case {
        RTC::CodecParameterMap parameters;
        RTC::H264PacketizationMode mode;
    } cases[] = {
        {H264("42e01f", "1").parameters, RTC::H264PacketizationMode::NonInterleaved},
        {H264("42001f", "0").parameters, RTC::H264PacketizationMode::SingleNalUnit},
        {H264("4d001f", "1").parameters, RTC::H264PacketizationMode::NonInterleaved},
        {H264("4d001f", "0").parameters, RTC::H264PacketizationMode::SingleNalUnit},
        {{{"profile-level-id", "640c28"}}, RTC::H264PacketizationMode::NonInterleaved},
        {{}, RTC::H264PacketizationMode::NonInterleaved},
    };
    // Empty for the first row, which is then compared with itself; from the second row on, each
    // level must equal the one before.
    std::optional<int> level;
    for (const auto& c : cases) {
        const RTC::SdpVideoFormat format("H264", c.parameters);
        SCOPED_TRACE(format.ToString());
        auto encoder = AVCEncoderTemplateAdapter::CreateEncoder(format);
        const auto codec = TS::H264Codec(320, 240, 500);
        ASSERT_EQ(0, encoder->InitEncode(&codec, RTC::VideoEncoder::Settings(RTC::VideoEncoder::Capabilities(false), 1, 1200)));
        TS::EncodedCollector collector;
        encoder->RegisterEncodeCompleteCallback(&collector);
        ASSERT_EQ(0, encoder->Encode(TS::MakeFrame(TS::MovingPattern(320, 240, 0), 0), nullptr));
        // Read straight after Encode without waiting, so the encoder has to deliver its output
        // before that call returns.
        ASSERT_EQ(1u, collector.outputs.size());
        const auto& out = collector.outputs[0];
        EXPECT_EQ(c.mode, out.info.codecSpecific.H264.packetization_mode);
        const auto sets = TS::ReadParameterSets(out.image.data(), out.image.size());
        // 66 is 0x42, Baseline, and is expected even for the rows that negotiated 4d or 64. An
        // entropy mode of 0 is CAVLC; -1 would mean that this first frame carried no PPS.
        EXPECT_EQ(66, sets.profileIdc);
        EXPECT_EQ(0, sets.entropyCodingMode);
        // The level is the one openh264 picks for the picture, the same whatever was negotiated.
        EXPECT_GT(sets.levelIdc, 0);
        EXPECT_EQ(level.value_or(sets.levelIdc), sets.levelIdc);
        level = sets.levelIdc;
    }
}
