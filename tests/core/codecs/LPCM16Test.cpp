/*
 * Checks 16-bit linear PCM from single samples up to the encoder factory: byte order, the offered
 * formats, how SDP parameters become a config, packet building, decoding and payload splitting.
 * Encoder tests get their encoder through the same SdpToConfig and MakeAudioEncoder steps that a
 * negotiated format takes, while decoder tests construct the decoder directly. Sizes follow from
 * one sampling instant being two bytes per channel, so stereo takes four bytes per instant.
 * Timestamps count instants, not bytes or single samples.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "codecs/LPCM16.h"
#include "rtc/codecs/AudioEncoderFactoryTemplate.h"

using namespace Halvoren;

namespace {

// Returns null when SdpToConfig refuses the format, so a caller that expects success dereferences
// the result directly. The payload type 99 is what the packet test later looks for in the encoded
// info.
std::unique_ptr<RTC::AudioEncoder> MakeEncoder(int rate, size_t channels, RTC::CodecParameterMap parameters = {})
{
    const auto config =
        LPCM16AudioEncoderTemplateAdapter::SdpToConfig(RTC::SdpAudioFormat("L16", rate, channels, parameters));
    return config ? LPCM16AudioEncoderTemplateAdapter::MakeAudioEncoder(*config, 99, std::nullopt) : nullptr;
}

// Builds 10 ms of interleaved samples that count upwards from `first`. At 48000 Hz stereo that is
// 480 * 2 = 960 values, so a second block starting at 960 continues the first without a gap.
std::vector<int16_t> Block(int rate, size_t channels, int16_t first)
{
    std::vector<int16_t> block(size_t(rate / 100) * channels);
    std::iota(block.begin(), block.end(), first);
    return block;
}

} // namespace

TEST(LPCM16, SamplesAreBigEndianBytes)
{
    // The values have two different bytes each, so a swapped order cannot go unnoticed: -2 is
    // 0xfffe and must be written as ff, fe.
    const int16_t samples[] = {1, -2, 0x1234};
    uint8_t bytes[6];
    EncodeLPCM(samples, 3, bytes);
    const uint8_t expected[] = {0x00, 0x01, 0xff, 0xfe, 0x12, 0x34};
    EXPECT_EQ(0, memcmp(bytes, expected, 6));
    int16_t back[3];
    DecodeLPCM(bytes, 3, back);
    EXPECT_EQ(0, memcmp(samples, back, sizeof back));
}

TEST(LPCM16, OfferedFormatsInOrderWithTheirBitrates)
{
    std::vector<RTC::AudioCodecSpec> encoders, decoders;
    LPCM16AudioEncoderTemplateAdapter::AppendSupportedEncoders(&encoders);
    LPCM16AudioDecoderTemplateAdapter::AppendSupportedDecoders(&decoders);
    // The bitrate is rate * channels * 16 bits, for example 44100 * 6 * 16 = 4233600. The order of
    // the rows is checked as well.
    const std::tuple<int, size_t, int> expected[] = {
        {44100, 1, 705600},  {48000, 1, 768000},  {44100, 2, 1411200}, {48000, 2, 1536000},
        {44100, 6, 4233600}, {48000, 6, 4608000}, {44100, 8, 5644800}, {48000, 8, 6144000},
    };
    ASSERT_EQ(encoders.size(), 8u);
    EXPECT_EQ(encoders, decoders);
    for (size_t i = 0; i < 8; ++i) {
        const auto& [rate, channels, bitrate] = expected[i];
        EXPECT_EQ(encoders[i].format, RTC::SdpAudioFormat("L16", rate, channels)) << i;
        EXPECT_TRUE(encoders[i].format.parameters.empty());
        EXPECT_EQ(encoders[i].info.default_bitrate_bps, bitrate);
        EXPECT_TRUE(encoders[i].info.HasFixedBitrate());
    }
}

TEST(LPCM16, FormatsAcceptedAndRefused)
{
    struct Case {
        const char* name;
        int rate;
        size_t channels;
        bool accepted;
    };
    // More is accepted than is offered: 16000 Hz with four channels passes although it is not in
    // the offered list. A rate of 999 or zero channels must be refused by encoder and decoder
    // alike.
    const Case cases[] = {
        {"L16", 48000, 2, true}, {"l16", 44100, 1, true}, {"L16", 16000, 4, true}, {"opus", 48000, 2, false},
        {"L16", 999, 2, false},  {"L16", 0, 2, false},    {"L16", 48000, 0, false},
    };
    for (const auto& c : cases) {
        const RTC::SdpAudioFormat format(c.name, c.rate, c.channels);
        EXPECT_EQ(LPCM16AudioEncoderTemplateAdapter::SdpToConfig(format).has_value(), c.accepted) << format.ToString();
        EXPECT_EQ(LPCM16AudioDecoderTemplateAdapter::SdpToConfig(format).has_value(), c.accepted) << format.ToString();
    }
}

TEST(LPCM16, PtimeDecidesTheFrameLength)
{
    // A parsed ptime is rounded down to whole tens and kept within 10 to 60, so 25 gives 20 and
    // 100 gives 60. Text that is not entirely a number gives the default 10, which is why "20x" is
    // not read as 20, and a value too large for an int gives 10 rather than 60.
    const std::pair<const char*, int> table[] = {{"5", 10},  {"0", 10},  {"25", 20}, {"60", 60},
                                                 {"100", 60}, {"abc", 10}, {"20x", 10}, {"-20", 10},
                                                 {"99999999999", 10}};
    for (const auto& [ptime, length] : table) {
        const auto config =
            LPCM16AudioEncoderTemplateAdapter::SdpToConfig(RTC::SdpAudioFormat("L16", 48000, 2, {{"ptime", ptime}}));
        ASSERT_TRUE(config);
        EXPECT_EQ(config->frameLengthMs, length) << ptime;
    }
    EXPECT_EQ(LPCM16AudioEncoderTemplateAdapter::SdpToConfig(RTC::SdpAudioFormat("L16", 48000, 2))->frameLengthMs, 10);
}

TEST(LPCM16, EncoderPacketsCarryTheFirstBlocksTimestamp)
{
    auto tenMs = MakeEncoder(48000, 2);
    RTC::Buffer out;
    auto info = tenMs->Encode(1000, Block(48000, 2, 0), &out);
    EXPECT_EQ(info.encoded_bytes, 1920u);
    EXPECT_EQ(info.encoded_timestamp, 1000u);
    EXPECT_EQ(info.payload_type, 99);
    EXPECT_EQ(out.size(), 1920u);

    auto twentyMs = MakeEncoder(48000, 2, {{"ptime", "20"}});
    EXPECT_EQ(twentyMs->Num10MsFramesInNextPacket(), 2u);
    RTC::Buffer packet;
    EXPECT_EQ(twentyMs->Encode(5000, Block(48000, 2, 0), &packet).encoded_bytes, 0u);
    // The first block was only stored, hence its zero bytes. This one completes the packet: 2 *
    // 480 instants * 4 bytes = 3840, stamped 5000 from the first block and not 5480.
    info = twentyMs->Encode(5480, Block(48000, 2, 960), &packet);
    EXPECT_EQ(info.encoded_bytes, 3840u);
    EXPECT_EQ(info.encoded_timestamp, 5000u);
    std::vector<int16_t> decoded(1920);
    DecodeLPCM(packet.data(), decoded.size(), decoded.data());
    EXPECT_EQ(decoded[0], 0);
    EXPECT_EQ(decoded[1919], 1919);

    twentyMs->Encode(9000, Block(48000, 2, 0), &packet);
    // Reset must discard the stored half packet. If it survived, the next block would complete a
    // packet and return bytes instead of zero.
    twentyMs->Reset();
    EXPECT_EQ(twentyMs->Encode(9960, Block(48000, 2, 0), &packet).encoded_bytes, 0u);
}

TEST(LPCM16, DecoderIgnoresIncompleteSamplingInstants)
{
    LPCM16AudioDecoder decoder(48000, 2);
    // Nine bytes hold two whole stereo instants and one stray byte. Decode counts samples over
    // both channels and gives 4, PacketDuration counts instants and gives 2. Three bytes are less
    // than one instant and give 0, not an error.
    const uint8_t bytes[9] = {0, 1, 0, 2, 0, 3, 0, 4, 7};
    int16_t out[8] = {};
    RTC::AudioDecoder::SpeechType type;
    EXPECT_EQ(decoder.Decode(bytes, 3, 48000, sizeof out, out, &type), 0);
    EXPECT_EQ(decoder.Decode(bytes, 9, 48000, sizeof out, out, &type), 4);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(type, RTC::AudioDecoder::kSpeech);
    EXPECT_EQ(decoder.PacketDuration(bytes, 9), 2);
}

TEST(LPCM16, PayloadsAreSplitIntoChunksOf20To40Ms)
{
    struct Case {
        int rate;
        size_t payloadBytes;
        size_t chunks;
        uint32_t ticksApart;
    };
    // With four bytes per instant, 15360 bytes are 3840 instants or 80 ms, cut into four chunks of
    // 960. 11520 bytes are 60 ms and become two chunks of 30 ms. 11524 bytes are 2881 instants:
    // two chunks of 1440 leave a single instant for a third.
    const Case cases[] = {
        {48000, 3840, 1, 0}, {48000, 15360, 4, 960}, {48000, 11520, 2, 1440}, {48000, 5760, 1, 0},
        // Not a whole number of samples per millisecond: cut in sampling instants, exact timestamps.
        {44100, 3528, 1, 0}, {44100, 14112, 4, 882},
        // An odd number of instants: no chunk boundary falls inside an instant, none is lost.
        {48000, 11524, 3, 1440},
    };
    for (const auto& c : cases) {
        LPCM16AudioDecoder decoder(c.rate, 2);
        auto frames = decoder.ParsePayload(RTC::Buffer(c.payloadBytes), 100);
        ASSERT_EQ(frames.size(), c.chunks) << c.rate << " " << c.payloadBytes;
        size_t samples = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(frames[k].timestamp, 100 + k * c.ticksApart);
            EXPECT_EQ(frames[k].priority, 0);
            samples += frames[k].frame->Duration();
        }
        // The durations must add up to the whole payload, so an instant dropped at a chunk
        // boundary fails here even when the chunk count is right.
        EXPECT_EQ(samples, c.payloadBytes / 4);
    }
}

TEST(LPCM16, FactoryTemplateServesL16InAnyCase)
{
    auto factory = RTC::CreateAudioEncoderFactory<LPCM16AudioEncoderTemplateAdapter>();
    EXPECT_EQ(factory->GetSupportedEncoders().size(), 8u);
    EXPECT_TRUE(factory->MakeAudioEncoder(100, RTC::SdpAudioFormat("l16", 48000, 6), std::nullopt));
    // A format whose config is refused has to come back from the factory as a null encoder.
    EXPECT_FALSE(factory->MakeAudioEncoder(100, RTC::SdpAudioFormat("L16", 500, 2), std::nullopt));
    const auto info = factory->QueryAudioEncoder(RTC::SdpAudioFormat("L16", 44100, 8));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->default_bitrate_bps, 5644800);
}
