/*
 * Tests stereo and multichannel Opus behind the audio codec factories: how format parameters
 * become encoder configs, which formats are offered, which are refused, and whether audio keeps
 * its channels through encoding and decoding. Two helpers build valid formats that tests then
 * alter one parameter at a time. The round trip feeds a different tone into every channel and
 * measures the decoded tones, so a wrong channel mapping shows up as a tone in the wrong place.
 * Encoders take 10 ms blocks and return zero bytes until a packet is full; decoder buffer sizes
 * are given in bytes, but results count samples over all channels.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "codecs/AudioCodecFactories.h"
#include "codecs/OpusTemplateAdapters.h"
#include "rtc/codecs/AudioDecoderFactory.h"
#include "rtc/codecs/AudioEncoderFactory.h"
#include "support/AudioTone.h"
#include "support/LogTail.h"

using namespace Halvoren;

namespace {

using Parameters = RTC::CodecParameterMap;

// Opus is written as 48000 Hz with two channels in SDP whatever is really sent. The actual channel
// count comes from the stereo parameter, so tests vary the parameters and leave the rest alone.
RTC::SdpAudioFormat Opus(Parameters parameters = {})
{
    return RTC::SdpAudioFormat("opus", 48000, 2, std::move(parameters));
}

// Starts from a valid 5.1 layout: four streams of which two are coupled carry 2 * 2 + 2 = 6
// channels, numbered 0 to 5 in the mapping. Entries in `extra` are assigned, not inserted, so they
// replace a default of the same name and a test can spoil a single value.
RTC::SdpAudioFormat Multiopus51(Parameters extra = {})
{
    Parameters parameters {{"channel_mapping", "0,4,1,2,3,5"}, {"num_streams", "4"}, {"coupled_streams", "2"}};
    for (auto& [key, value] : extra)
        parameters[key] = value;
    return RTC::SdpAudioFormat("multiopus", 48000, 6, std::move(parameters));
}

RTC::AudioCodecInfo Info(size_t channels, int bitrate, int minimum, int maximum, bool adaptation)
{
    RTC::AudioCodecInfo info(48000, channels, bitrate, minimum, maximum);
    info.allow_comfort_noise = false;
    info.supports_network_adaption = adaptation;
    return info;
}

// Strength of one frequency in a channel of interleaved samples (Goertzel).
double Power(const std::vector<int16_t>& samples, size_t channels, size_t channel, double hz)
{
    // Starting at `channel` and stepping by `channels` picks one channel out of the interleaved
    // data. The result is a squared magnitude that does not depend on the phase of the tone but
    // grows with the number of samples, so values are comparable only between runs over equally
    // long data.
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / 48000);
    double s1 = 0, s2 = 0;
    for (size_t i = channel; i < samples.size(); i += channels) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// Encodes `blocks` 10 ms blocks of a distinct tone per channel and decodes every packet.
std::vector<int16_t> RoundTrip(RTC::AudioEncoder& encoder, RTC::AudioDecoder& decoder, const std::vector<double>& tones,
                               int blocks)
{
    const size_t channels = tones.size();
    std::vector<int16_t> decoded;
    // Room for 5760 instants, which is 120 ms at 48 kHz and the longest Opus packet.
    std::vector<int16_t> pcm(5760 * channels);
    for (int b = 0; b < blocks; ++b) {
        // The offset of b * 480 instants makes each tone continue where the previous block ended.
        // Restarting it per block would add jumps that smear energy into the other frequencies.
        const auto block = Halvoren::Test::Tones(48000, tones, 8000, size_t(b) * 480, 480);
        RTC::Buffer payload;
        const auto info = encoder.Encode(uint32_t(b * 480), block, &payload);
        // Zero bytes mean that the encoder has stored the block and waits for more, so there is
        // nothing to decode yet.
        if (info.encoded_bytes == 0)
            continue;
        RTC::AudioDecoder::SpeechType type;
        const int samples = decoder.Decode(payload.data(), payload.size(), 48000, pcm.size() * 2, pcm.data(), &type);
        EXPECT_GT(samples, 0);
        // A failed expectation does not end the function, so the check keeps a negative count out
        // of the iterator arithmetic. The count already covers all channels and needs no
        // multiplication.
        if (samples > 0)
            decoded.insert(decoded.end(), pcm.begin(), pcm.begin() + samples);
    }
    return decoded;
}

} // namespace

TEST(Opus, EncoderConfigFromFmtp)
{
    // frameMs is the packet length chosen from ptime, and frameLengths are the lengths that
    // minptime and maxptime leave available. They are separate: a range of 30 to 40 leaves {40},
    // yet the chosen length stays at the default 20.
    struct Row {
        Parameters parameters;
        size_t channels;
        int frameMs;
        int bitrate;
        std::vector<int> frameLengths;
    };
    // Without a bitrate parameter the rate is per channel and depends on the playback rate: 32000
    // by default, 20000 at 16000 Hz, 12000 at 8000 Hz, so stereo at 16000 Hz gives 40000. A
    // playback rate of 4000 has no effect. ptime goes up to the next frame length, 15 to 20 and 50
    // to 60, with 10 and 120 as the ends. Unreadable text gives the default of 20, but a negative
    // number is read and becomes 10.
    const Row rows[] = {
        {{}, 1, 20, 32000, {20, 40, 60, 120}},
        {{{"stereo", "1"}}, 2, 20, 64000, {20, 40, 60, 120}},
        {{{"stereo", "1"}, {"maxplaybackrate", "16000"}}, 2, 20, 40000, {20, 40, 60, 120}},
        {{{"stereo", "1"}, {"maxplaybackrate", "8000"}}, 2, 20, 24000, {20, 40, 60, 120}},
        {{{"maxplaybackrate", "4000"}}, 1, 20, 32000, {20, 40, 60, 120}},
        {{{"stereo", "true"}}, 1, 20, 32000, {20, 40, 60, 120}},
        {{{"ptime", "5"}}, 1, 10, 32000, {20, 40, 60, 120}},
        {{{"ptime", "-3"}}, 1, 10, 32000, {20, 40, 60, 120}},
        {{{"ptime", "15"}}, 1, 20, 32000, {20, 40, 60, 120}},
        {{{"ptime", "50"}}, 1, 60, 32000, {20, 40, 60, 120}},
        {{{"ptime", "200"}}, 1, 120, 32000, {20, 40, 60, 120}},
        {{{"ptime", "abc"}}, 1, 20, 32000, {20, 40, 60, 120}},
        {{{"minptime", "10"}, {"maxptime", "60"}}, 1, 20, 32000, {20, 40, 60}},
        {{{"minptime", "30"}, {"maxptime", "40"}}, 1, 20, 32000, {40}},
        {{{"maxaveragebitrate", "128000"}}, 1, 20, 128000, {20, 40, 60, 120}},
        {{{"maxaveragebitrate", "1000"}}, 1, 20, 6000, {20, 40, 60, 120}},
        {{{"maxaveragebitrate", "600000"}}, 1, 20, 510000, {20, 40, 60, 120}},
        {{{"maxaveragebitrate", "99999999999"}}, 1, 20, 32000, {20, 40, 60, 120}},
    };
    for (const auto& row : rows) {
        const auto config = OpusAudioEncoderTemplateAdapter::SdpToConfig(Opus(row.parameters));
        const std::string label = Opus(row.parameters).ToString();
        ASSERT_TRUE(config) << label;
        EXPECT_EQ(config->num_channels, row.channels) << label;
        EXPECT_EQ(config->frame_size_ms, row.frameMs) << label;
        EXPECT_EQ(config->bitrate_bps, row.bitrate) << label;
        EXPECT_EQ(config->supported_frame_lengths_ms, row.frameLengths) << label;
        // One channel selects the voice mode, two channels the general audio mode.
        EXPECT_EQ(config->application, row.channels == 1 ? RTC::AudioEncoderOpusConfig::ApplicationMode::kVoip
                                                         : RTC::AudioEncoderOpusConfig::ApplicationMode::kAudio);
    }
    // The playback rate of 96000 is above what Opus can code and must be cut to 48000.
    const auto flags = OpusAudioEncoderTemplateAdapter::SdpToConfig(
        Opus({{"useinbandfec", "1"}, {"usedtx", "1"}, {"cbr", "1"}, {"maxplaybackrate", "96000"}}));
    ASSERT_TRUE(flags);
    EXPECT_TRUE(flags->fec_enabled && flags->dtx_enabled && flags->cbr_enabled);
    EXPECT_EQ(flags->max_playback_rate_hz, 48000);
    // Flags are switched on by "1" alone. The word "true" leaves them off, just as stereo=true
    // gives mono in the table above.
    const auto none = OpusAudioEncoderTemplateAdapter::SdpToConfig(Opus({{"useinbandfec", "true"}}));
    EXPECT_FALSE(none->fec_enabled || none->dtx_enabled || none->cbr_enabled);
}

TEST(Opus, MaxAverageBitrateWarnsOnlyWhenItIsNotUsedAsAsked)
{
    const struct {
        const char* text;
        int expected;
        const char* warning;
    } rows[] = {
        {"1000", 6000, "maxaveragebitrate 1000 clamped to 6000"},
        {"600000", 510000, "maxaveragebitrate 600000 clamped to 510000"},
        {"128000", 128000, nullptr},
        {"fast", 64000, "\"fast\""},
    };
    for (const auto& row : rows) {
        // Created inside the loop so that each row looks at a log of its own and a warning from an
        // earlier row cannot satisfy a later one.
        Halvoren::Test::LogTail log;
        EXPECT_EQ(CalculateBitrate(48000, 2, std::string(row.text)), row.expected) << row.text;
        // A null warning is a check too: a value used as asked must not be mentioned in the log at
        // all. For "fast" the result is the stereo default, 2 * 32000.
        if (row.warning)
            EXPECT_TRUE(log.Contains(row.warning)) << log.Text();
        else
            EXPECT_FALSE(log.Contains("maxaveragebitrate")) << log.Text();
    }
    // With no parameter, six channels at 8000 Hz give 6 * 12000 = 72000.
    EXPECT_EQ(CalculateBitrate(8000, 6, std::nullopt), 72000);
}

TEST(Opus, DecoderChannelsFromStereoParameter)
{
    // Without the parameter the decoder has two channels, whereas the encoder config falls back to
    // one. A value other than 0 or 1 refuses the decoder here, while the encoder reads an unknown
    // value as mono.
    const struct {
        Parameters parameters;
        std::optional<size_t> created; // channels of the decoder, nullopt: no decoder
    } rows[] = {
        {{}, 2},
        {{{"stereo", "0"}}, 1},
        {{{"stereo", "1"}}, 2},
        {{{"stereo", "2"}}, std::nullopt},
    };
    auto factory = CreateAudioDecoderFactory();
    for (const auto& row : rows) {
        auto decoder = factory->MakeAudioDecoder(Opus(row.parameters), std::nullopt);
        ASSERT_EQ(decoder != nullptr, row.created.has_value()) << Opus(row.parameters).ToString();
        if (decoder) {
            EXPECT_EQ(decoder->Channels(), *row.created);
        }
    }
}

TEST(Opus, FactoriesOfferElevenFormatsInOrderWithExactFmtp)
{
    // Both lists must agree entry by entry: Opus first, then the two surround layouts, then eight
    // L16 formats from index 3 on.
    auto encoders = CreateAudioEncoderFactory()->GetSupportedEncoders();
    auto decoders = CreateAudioDecoderFactory()->GetSupportedDecoders();
    ASSERT_EQ(encoders.size(), 11u);
    ASSERT_EQ(decoders.size(), 11u);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(encoders[i].format, decoders[i].format) << i;

    EXPECT_EQ(encoders[0].format.ToString(), "opus/48000/2;minptime=10;useinbandfec=1");
    EXPECT_EQ(encoders[1].format.ToString(),
              "multiopus/48000/6;channel_mapping=0,4,1,2,3,5;coupled_streams=2;minptime=10;num_streams=4;useinbandfec=1");
    EXPECT_EQ(encoders[2].format.ToString(),
              "multiopus/48000/8;channel_mapping=0,6,1,2,3,4,5,7;coupled_streams=3;minptime=10;num_streams=5;"
              "useinbandfec=1");
    const std::pair<int, size_t> l16[] = {{44100, 1}, {48000, 1}, {44100, 2}, {48000, 2},
                                          {44100, 6}, {48000, 6}, {44100, 8}, {48000, 8}};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(encoders[3 + i].format, RTC::SdpAudioFormat("L16", l16[i].first, l16[i].second)) << i;

    // Opus: the encoder reports its own query of the offered format, the decoder a fixed entry.
    EXPECT_EQ(encoders[0].info, Info(1, 32000, 6000, 510000, true));
    // Encoder and decoder entries both name one channel, but the default bitrate differs: 32000
    // from the query against 64000 in the fixed entry.
    EXPECT_EQ(decoders[0].info, Info(1, 64000, 6000, 510000, true));
    EXPECT_EQ(encoders[1].info, Info(6, 128000, 128000, 128000, false));
    EXPECT_EQ(encoders[2].info, Info(8, 200000, 200000, 200000, false));
    EXPECT_EQ(decoders[1].info, encoders[1].info);

    // The encoder created from the offered 5.1 format uses the per-channel default.
    auto query = CreateAudioEncoderFactory()->QueryAudioEncoder(encoders[1].format);
    ASSERT_TRUE(query);
    // That is 6 * 32000 = 192000, unlike the 128000 listed in the offered entry for the same
    // format.
    EXPECT_EQ(query->default_bitrate_bps, 192000);
}

TEST(Opus, NamesWithoutRegardToCaseAndNoShadowing)
{
    auto encoders = CreateAudioEncoderFactory();
    for (const char* name : {"OPUS", "Opus"}) {
        auto encoder = encoders->MakeAudioEncoder(111, RTC::SdpAudioFormat(name, 48000, 2), std::nullopt);
        ASSERT_TRUE(encoder) << name;
        // The format says two channels, but without stereo=1 the encoder is mono.
        EXPECT_EQ(encoder->NumChannels(), 1u);
    }
    // Each adapter has to turn down the formats of the others. Otherwise the one asked first in a
    // factory could take a format that belongs to a later one.
    EXPECT_FALSE(OpusAudioEncoderTemplateAdapter::SdpToConfig(Multiopus51()));
    EXPECT_FALSE(OpusAudioDecoderTemplateAdapter::SdpToConfig(Multiopus51()));
    EXPECT_FALSE(OpusAudioEncoderTemplateAdapter::SdpToConfig(RTC::SdpAudioFormat("L16", 48000, 2)));
    EXPECT_FALSE(MultiopusAudioDecoderTemplateAdapter::SdpToConfig(Opus()));
    auto multi = encoders->MakeAudioEncoder(112, RTC::SdpAudioFormat("MultiOpus", 48000, 6, Multiopus51().parameters),
                                            std::nullopt);
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->NumChannels(), 6u);
}

TEST(Opus, HostileFormatsAreRefused)
{
    // Each entry breaks one rule. The mapping needs one number per channel, so five for six
    // channels fail, and with 4 + 2 decoded channels the index 6 is out of range. More coupled
    // streams than streams make no layout, and 200 + 100 exceeds what a one-byte index can
    // address. 2147483648 is one more than an int can hold, so the number must be refused and not
    // wrapped to a negative.
    const RTC::SdpAudioFormat refused[] = {
        RTC::SdpAudioFormat("opus", 48000, 1),
        RTC::SdpAudioFormat("opus", 16000, 2),
        RTC::SdpAudioFormat("opus", 48000, 0),
        Multiopus51({{"channel_mapping", "0,4,1,2,3"}}),
        Multiopus51({{"channel_mapping", "0,4,1,2,3,6"}}),
        Multiopus51({{"channel_mapping", "0,4,1,2,3,256"}}),
        Multiopus51({{"channel_mapping", "0,4,1,,3,5"}}),
        Multiopus51({{"channel_mapping", "0,4,1,2,3,5,"}}),
        Multiopus51({{"channel_mapping", "0,-4,1,2,3,5"}}),
        Multiopus51({{"num_streams", "-1"}}),
        Multiopus51({{"num_streams", "1"}, {"coupled_streams", "2"}}),
        Multiopus51({{"num_streams", "4x"}}),
        Multiopus51({{"num_streams", "200"}, {"coupled_streams", "100"}}),
        Multiopus51({{"num_streams", "2147483648"}}),
        RTC::SdpAudioFormat("multiopus", 48000, 6, {{"num_streams", "4"}, {"coupled_streams", "2"}}),
        RTC::SdpAudioFormat("multiopus", 48000, 0, {{"channel_mapping", ""}, {"num_streams", "1"}, {"coupled_streams", "0"}}),
        RTC::SdpAudioFormat("multiopus", 48000, 300, Multiopus51().parameters),
        RTC::SdpAudioFormat("multiopus", 44100, 6, Multiopus51().parameters),
    };
    auto encoders = CreateAudioEncoderFactory();
    auto decoders = CreateAudioDecoderFactory();
    for (const auto& format : refused) {
        // Query, creation and support check must give the same answer, so that no format is
        // announced as usable and then fails on creation.
        EXPECT_FALSE(encoders->QueryAudioEncoder(format)) << format.ToString();
        EXPECT_FALSE(encoders->MakeAudioEncoder(111, format, std::nullopt)) << format.ToString();
        EXPECT_FALSE(decoders->IsSupportedDecoder(format)) << format.ToString();
        EXPECT_FALSE(decoders->MakeAudioDecoder(format, std::nullopt)) << format.ToString();
    }
    // A silent channel (255) is a layout libopus accepts.
    EXPECT_TRUE(decoders->MakeAudioDecoder(Multiopus51({{"channel_mapping", "0,4,1,2,3,255"}}), std::nullopt));

    // Garbage payloads are dropped without writing past the caller's buffer.
    auto decoder = decoders->MakeAudioDecoder(Multiopus51(), std::nullopt);
    ASSERT_TRUE(decoder);
    std::vector<int16_t> pcm(5760 * 6);
    RTC::AudioDecoder::SpeechType type;
    const std::vector<std::vector<uint8_t>> payloads = {{}, {0xff}, {0xfc, 0xff, 0xff}, std::vector<uint8_t>(2000, 0xab)};
    for (const auto& payload : payloads)
        EXPECT_LT(decoder->Decode(payload.data(), payload.size(), 48000, pcm.size() * 2, pcm.data(), &type), 0);
    // A valid 20 ms packet does not fit a 10 ms buffer.
    auto encoder = encoders->MakeAudioEncoder(111, Multiopus51(), std::nullopt);
    ASSERT_TRUE(encoder);
    RTC::Buffer packet;
    std::vector<int16_t> silence(480 * 6);
    // Two 10 ms blocks are needed to fill one 20 ms packet. The first call leaves the buffer
    // empty, and the assertion makes sure the second has filled it.
    encoder->Encode(0, silence, &packet);
    encoder->Encode(480, silence, &packet);
    ASSERT_FALSE(packet.empty());
    EXPECT_EQ(decoder->PacketDuration(packet.data(), packet.size()), 960);
    // The packet needs 960 * 6 * 2 = 11520 bytes, but only 5760 are declared. `pcm` itself is
    // large enough, so it is the declared size that the decoder has to respect.
    EXPECT_LT(decoder->Decode(packet.data(), packet.size(), 48000, 480 * 6 * 2, pcm.data(), &type), 0);
}

TEST(Opus, SurroundRoundTripKeepsChannelOrder)
{
    // No tone occurs twice within a row, which ties each one to a single channel. The second row
    // takes the offered eight-channel format as it is, so its mapping is tested along with the
    // codec.
    const struct {
        RTC::SdpAudioFormat format;
        std::vector<double> tones;
    } rows[] = {
        {Multiopus51(), {300, 500, 700, 900, 1100, 1300}},
        {CreateAudioEncoderFactory()->GetSupportedEncoders()[2].format, {300, 450, 600, 750, 900, 1050, 1200, 1350}},
        {Opus({{"stereo", "1"}}), {440, 1000}},
    };
    for (const auto& row : rows) {
        auto encoder = CreateAudioEncoderFactory()->MakeAudioEncoder(100, row.format, std::nullopt);
        auto decoder = CreateAudioDecoderFactory()->MakeAudioDecoder(row.format, std::nullopt);
        ASSERT_TRUE(encoder && decoder) << row.format.ToString();
        const size_t channels = row.tones.size();
        ASSERT_EQ(encoder->NumChannels(), channels);
        ASSERT_EQ(decoder->Channels(), channels);
        // 50 blocks of 10 ms make 25 packets of 20 ms. For six channels that is 25 * 960 * 6 =
        // 144000 samples, and a lost or failed packet shows in the size.
        auto decoded = RoundTrip(*encoder, *decoder, row.tones, 50);
        ASSERT_EQ(decoded.size(), 25 * 960 * channels) << row.format.ToString(); // 20 ms packets
        // Past the codec's start-up, each channel carries its own tone and no other.
        decoded.erase(decoded.begin(), decoded.begin() + long(4800 * channels));
        for (size_t c = 0; c < channels; ++c) {
            // Two swapped channels would make the own tone weak and a foreign one strong. The
            // factor of 50 applies to power, about 17 dB, which leaves room for coding noise and
            // slight leakage between the tones.
            const double own = Power(decoded, channels, c, row.tones[c]);
            for (size_t other = 0; other < channels; ++other)
                if (other != c) {
                    EXPECT_GT(own, 50 * Power(decoded, channels, c, row.tones[other]))
                        << row.format.ToString() << " channel " << c << " tone of " << other;
                }
        }
    }
}
