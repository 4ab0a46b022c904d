/*
 * Checks the codec factories and the base classes around them with small fake codecs in place of
 * real ones. The video adapters stamp a tag on what they create and the audio adapters differ by
 * sample rate, so a test can read from the result which adapter the factory template chose. The
 * fake audio encoder and decoder implement the virtual hooks and are driven through the public
 * calls of their base classes, which puts the checks made there under test. Formats, bitrate
 * allocations and audio frames are tested directly as values. The tests share no state, so their
 * order does not matter.
 */
#include "rtc/codecs/AudioDecoderFactoryTemplate.h"
#include "rtc/codecs/AudioEncoderFactoryTemplate.h"
#include "rtc/audio/AudioFrame.h"
#include "rtc/codecs/VideoBitrateAllocation.h"
#include "rtc/codecs/VideoDecoderFactoryTemplate.h"
#include "rtc/codecs/VideoEncoderFactoryTemplate.h"

#include <gtest/gtest.h>

using namespace Halvoren::RTC;

namespace {

// Video adapters that remember which one made the codec.
struct TaggedVideoEncoder : VideoEncoder {
    explicit TaggedVideoEncoder(std::string tag) : tag(std::move(tag)) {}
    int InitEncode(const Halvoren::RTC::VideoCodec*, const Settings&) override { return 0; }
    int32_t RegisterEncodeCompleteCallback(EncodedImageCallback*) override { return 0; }
    int32_t Release() override { return 0; }
    int32_t Encode(const VideoFrame&, const std::vector<VideoFrameType>*) override { return 0; }
    void SetRates(const RateControlParameters&) override {}
    // Read through a static_cast from VideoEncoder, which is valid because both adapters below
    // create this type and no other.
    std::string tag;
};
// The decoder counterpart; its calls report success and do nothing, since the tests look at the
// tag alone.
struct TaggedDecoder : VideoDecoder {
    explicit TaggedDecoder(std::string tag) : tag(std::move(tag)) {}
    bool Configure(const Settings&) override { return true; }
    int32_t Decode(const EncodedImage&, int64_t) override { return 0; }
    int32_t RegisterDecodeCompleteCallback(DecodedImageCallback*) override { return 0; }
    int32_t Release() override { return 0; }
    std::string tag;
};

// An adapter is a set of static functions that the factory templates call by name, so a changed
// name or signature breaks the build where the template is used.
struct Vp9Adapter {
    static std::vector<SdpVideoFormat> SupportedFormats()
    {
        return {SdpVideoFormat("VP9", {{"profile-id", "0"}}, {ScalabilityMode::kL1T1, ScalabilityMode::kL3T3})};
    }
    static std::unique_ptr<VideoEncoder> CreateEncoder(const SdpVideoFormat&) { return std::make_unique<TaggedVideoEncoder>("vp9"); }
    static std::unique_ptr<VideoDecoder> CreateDecoder(const SdpVideoFormat&) { return std::make_unique<TaggedDecoder>("vp9"); }
    // Deliberately narrower than the list above, which also has L1T1: the query for L1T1 below
    // must fail, which shows that the answer comes from here and not from the listed modes.
    static bool IsScalabilityModeSupported(ScalabilityMode mode) { return mode == ScalabilityMode::kL3T3; }
};
struct H264Adapter {
    static std::vector<SdpVideoFormat> SupportedFormats()
    {
        return {SdpVideoFormat("H264", {{"level-asymmetry-allowed", "1"}, {"packetization-mode", "1"}, {"profile-level-id", "640c34"}}),
                SdpVideoFormat("VP9", {{"profile-id", "0"}})}; // shadowed by the VP9 adapter
    }
    static std::unique_ptr<VideoEncoder> CreateEncoder(const SdpVideoFormat&) { return std::make_unique<TaggedVideoEncoder>("h264"); }
    static std::unique_ptr<VideoDecoder> CreateDecoder(const SdpVideoFormat&) { return std::make_unique<TaggedDecoder>("h264"); }
    // Refuses all modes, so a scalability mode found supported below can't have come from this
    // adapter.
    static bool IsScalabilityModeSupported(ScalabilityMode) { return false; }
};

TEST(VideoFactoryTemplates, ListInAdapterOrderAndRouteFormats)
{
    VideoEncoderFactoryTemplate<Vp9Adapter, H264Adapter> encoders;
    VideoDecoderFactoryTemplate<Vp9Adapter, H264Adapter> decoders;
    const auto formats = encoders.GetSupportedFormats();
    // The adapters list three formats between them; the second VP9 entry is a duplicate and is
    // left out.
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].name, "VP9");
    EXPECT_EQ(formats[1].name, "H264");
    EXPECT_EQ(decoders.GetSupportedFormats(), formats);

    // The encoder side matches loosely (another level of the same profile), the decoder side exactly.
    const SdpVideoFormat otherLevel("H264", {{"packetization-mode", "1"}, {"profile-level-id", "640c1f"}});
    // The last two hex digits of profile-level-id are the level: 1f here against 34 in the
    // adapter's list, with the profile part 640c the same.
    auto encoder = encoders.CreateVideoEncoder(otherLevel);
    ASSERT_TRUE(encoder);
    EXPECT_EQ(static_cast<TaggedVideoEncoder&>(*encoder).tag, "h264");
    EXPECT_FALSE(decoders.CreateVideoDecoder(otherLevel));
    // Both adapters list this format, so the tag shows that the one named first in the template
    // arguments wins.
    auto decoder = decoders.CreateVideoDecoder(SdpVideoFormat::VP9Profile0());
    ASSERT_TRUE(decoder);
    EXPECT_EQ(static_cast<TaggedDecoder&>(*decoder).tag, "vp9");
    EXPECT_FALSE(encoders.CreateVideoEncoder(SdpVideoFormat("AV1")));

    // Without a mode the format alone decides.
    EXPECT_TRUE(encoders.QueryCodecSupport(SdpVideoFormat::VP9Profile0(), std::nullopt).is_supported);
    EXPECT_TRUE(encoders.QueryCodecSupport(SdpVideoFormat::VP9Profile0(), "L3T3").is_supported);
    EXPECT_FALSE(encoders.QueryCodecSupport(SdpVideoFormat::VP9Profile0(), "L1T1").is_supported);
    // A string that names no mode counts as unsupported and is not treated like a missing one.
    EXPECT_FALSE(encoders.QueryCodecSupport(SdpVideoFormat::VP9Profile0(), "L9T9").is_supported);
    // Profile 2 is another codec than the listed profile 0, though the name is the same.
    EXPECT_FALSE(encoders.QueryCodecSupport(SdpVideoFormat::VP9Profile2(), std::nullopt).is_supported);
}

TEST(SdpVideoFormat, SameCodecComparesTheBitstreamSelectingParameters)
{
    struct Case {
        SdpVideoFormat a, b;
        bool same;
    };
    // In the H264 rows 42e01f and 42e034 differ in the level alone and count as the same codec,
    // while 42e01f and 640c1f share the level but not the profile. A missing packetization-mode
    // does not match mode 1.
    const Case cases[] = {
        {SdpVideoFormat("vp8"), SdpVideoFormat("VP8"), true},
        {SdpVideoFormat::VP9Profile0(), SdpVideoFormat("VP9"), true}, // profile 0 is the default
        {SdpVideoFormat::VP9Profile0(), SdpVideoFormat::VP9Profile2(), false},
        {SdpVideoFormat("H264", {{"profile-level-id", "42e01f"}}), SdpVideoFormat("H264", {{"profile-level-id", "42e034"}}), true},
        {SdpVideoFormat("H264", {{"profile-level-id", "42e01f"}}), SdpVideoFormat("H264", {{"profile-level-id", "640c1f"}}), false},
        {SdpVideoFormat("H264", {{"packetization-mode", "1"}}), SdpVideoFormat("H264"), false},
        {SdpVideoFormat::AV1Profile0(), SdpVideoFormat::AV1Profile1(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.IsSameCodec(c.b), c.same) << c.a.ToString() << " vs " << c.b.ToString();

    // The cast relies on the enumerators running from 0 to the count without gaps; a mode missing
    // from either string conversion fails here.
    for (int i = 0; i < kScalabilityModeCount; ++i) {
        const auto mode = ScalabilityMode(i);
        EXPECT_EQ(ScalabilityModeFromString(ScalabilityModeToString(mode)), mode);
    }
    EXPECT_EQ(ScalabilityModeToNumSpatialLayers(ScalabilityMode::kL3T2_KEY), 3);
    EXPECT_EQ(ScalabilityModeToNumTemporalLayers(ScalabilityMode::kL3T2_KEY), 2);
    // Mode names are case-sensitive, unlike the codec names in the table above.
    EXPECT_FALSE(ScalabilityModeFromString("l1t1"));
}

TEST(VideoBitrateAllocation, SumsLayersAndRefusesOutOfRange)
{
    VideoBitrateAllocation allocation;
    // The arguments are spatial layer, temporal layer and bits per second.
    EXPECT_TRUE(allocation.SetBitrate(0, 0, 100000));
    EXPECT_TRUE(allocation.SetBitrate(0, 1, 50000));
    EXPECT_TRUE(allocation.SetBitrate(1, 0, 300000));
    EXPECT_TRUE(allocation.SetBitrate(0, 0, 120000)); // replaces
    // The count itself is the first index out of range.
    EXPECT_FALSE(allocation.SetBitrate(kMaxSpatialLayers, 0, 1));
    EXPECT_FALSE(allocation.SetBitrate(0, 1, 0xFFFFFFFFu)); // would overflow the sum
    // 120000 + 50000 + 300000: the replaced value is not counted twice, and the refused calls left
    // the old 50000 in place.
    EXPECT_EQ(allocation.get_sum_bps(), 470000u);
    EXPECT_EQ(allocation.GetSpatialLayerSum(0), 170000u);
    EXPECT_EQ(allocation.GetTemporalLayerAllocation(0), (std::vector<uint32_t> {120000, 50000}));
    EXPECT_FALSE(allocation.IsSpatialLayerUsed(2));
}

// Audio: a fixed-size codec per name, so the tests see which adapter served a format.
struct PcmEncoder : AudioEncoder {
    // `writeExtra` is added to the size the encoder reports but not to the bytes it writes;
    // anything but 0 makes it misreport.
    PcmEncoder(int rate, size_t channels, int writeExtra) : rate(rate), channels(channels), writeExtra(writeExtra) {}
    int SampleRateHz() const override { return rate; }
    size_t NumChannels() const override { return channels; }
    size_t Num10MsFramesInNextPacket() const override { return 1; }
    size_t Max10MsFramesInAPacket() const override { return 1; }
    int GetTargetBitrate() const override { return rate * int(channels) * 16; }
    void Reset() override {}
    std::optional<std::pair<TimeDelta, TimeDelta>> GetFrameLengthRange() const override
    {
        return std::pair {TimeDelta::Millis(10), TimeDelta::Millis(10)};
    }
    EncodedInfo EncodeImpl(uint32_t ts, ArrayView<const int16_t> audio, Buffer* encoded) override
    {
        // Appends behind what the buffer already holds, so Encode's caller may collect several
        // packets in one buffer.
        encoded->AppendData(reinterpret_cast<const uint8_t*>(audio.data()), audio.size() * 2);
        EncodedInfo info;
        info.encoded_bytes = audio.size() * 2 + writeExtra;
        info.encoded_timestamp = ts;
        return info;
    }
    int rate;
    size_t channels;
    int writeExtra;
};

// Accepts a format by its clock rate alone and ignores the name, so two instances with different
// rates never compete for a format.
template <int Rate>
struct FixedRateAdapter {
    struct Config {
        size_t channels;
    };
    static std::optional<Config> SdpToConfig(const SdpAudioFormat& format)
    {
        // An empty config is how an adapter declines, and the factory then asks the next one.
        if (format.clockrate_hz != Rate)
            return std::nullopt;
        return Config {format.num_channels};
    }
    static void AppendSupportedEncoders(std::vector<AudioCodecSpec>* specs)
    {
        specs->push_back({SdpAudioFormat("L16", Rate, 1), AudioCodecInfo(Rate, 1, Rate * 16)});
    }
    static AudioCodecInfo QueryAudioEncoder(const Config& config)
    {
        // 16 bits per sample and channel: at 16000 Hz in stereo this is 16000 * 16 * 2 = 512000.
        return AudioCodecInfo(Rate, config.channels, Rate * 16 * int(config.channels));
    }
    static std::unique_ptr<AudioEncoder> MakeAudioEncoder(const Config& config, int, std::optional<AudioCodecPairId>)
    {
        return std::make_unique<PcmEncoder>(Rate, config.channels, 0);
    }
};

TEST(AudioFactoryTemplates, FirstAcceptingAdapterServes)
{
    auto factory = CreateAudioEncoderFactory<FixedRateAdapter<48000>, FixedRateAdapter<16000>>();
    const auto specs = factory->GetSupportedEncoders();
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].format.clockrate_hz, 48000);
    // The 48000 adapter comes first and declines, so this answer has to come from the second.
    const auto info = factory->QueryAudioEncoder(SdpAudioFormat("L16", 16000, 2));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->default_bitrate_bps, 512000);
    // No adapter takes 8000 Hz, and the result is empty.
    EXPECT_FALSE(factory->QueryAudioEncoder(SdpAudioFormat("L16", 8000, 1)));
    auto encoder = factory->MakeAudioEncoder(96, SdpAudioFormat("L16", 16000, 1), std::nullopt);
    ASSERT_TRUE(encoder);
    EXPECT_EQ(encoder->SampleRateHz(), 16000);
    EXPECT_FALSE(factory->MakeAudioEncoder(96, SdpAudioFormat("L16", 44100, 1), std::nullopt));
}

TEST(AudioEncoder, EncodeRefusesWrongBlocksAndDishonestEncoders)
{
    PcmEncoder honest(16000, 2, 0), dishonest(16000, 2, 10);
    // 10 ms at 16000 Hz in two channels: 160 * 2 = 320 interleaved samples, or 640 bytes.
    std::vector<int16_t> block(320, 7);
    Buffer out;
    EXPECT_EQ(honest.Encode(5, block, &out).encoded_bytes, 640u);
    EXPECT_EQ(out.size(), 640u);
    // 100 samples are not a 10 ms block, so nothing may be encoded.
    EXPECT_EQ(honest.Encode(5, ArrayView<const int16_t>(block.data(), 100), &out).encoded_bytes, 0u);
    // This encoder appends 640 bytes and reports 650. Encode has to notice the difference and cut
    // the buffer back to its earlier size.
    EXPECT_EQ(dishonest.Encode(5, block, &out).encoded_bytes, 0u);
    EXPECT_EQ(out.size(), 640u); // the dishonest payload was taken back
}

struct BytesDecoder : AudioDecoder {
    void Reset() override {}
    int SampleRateHz() const override { return 48000; }
    size_t Channels() const override { return 2; }
    // Four bytes are one sample in both channels, 2 * 16 bits, so the duration is counted per
    // channel.
    int PacketDuration(const uint8_t*, size_t len) const override { return int(len / 4); }
    std::vector<ParseResult> ParsePayload(Buffer&& payload, uint32_t ts) override
    {
        // The same four bytes per timestamp tick, at 48000 ticks a second; the split uses them to
        // place each frame's timestamp.
        return LegacyEncodedAudioFrame::SplitBySamples(this, std::move(payload), ts, 2 * 2, 48000);
    }
    int DecodeInternal(const uint8_t*, size_t len, int, int16_t* decoded, SpeechType* type) override
    {
        std::fill_n(decoded, len / 2, int16_t(1));
        *type = kSpeech;
        // Counts the samples of both channels together, twice what PacketDuration gives for the
        // same bytes.
        return int(len / 2);
    }
};

TEST(AudioDecoder, SplitsLongPayloadsIntoTwentyToFortyMillisecondFrames)
{
    struct Case {
        size_t bytes;
        std::vector<uint32_t> timestamps;
    };
    // Bytes / 4 gives ticks: 11520 / 4 = 2880, split into two of 1440, so the second frame starts
    // at 1000 + 1440 = 2440. 80 ms becomes four frames of 20 ms, not two of 40.
    const Case cases[] = {
        {3840, {1000}},                            // 20 ms: one frame
        {5760, {1000}},                            // 30 ms: stays whole
        {11520, {1000, 2440}},                     // 60 ms: two 30 ms frames
        {15360, {1000, 1960, 2920, 3880}},         // 80 ms: four 20 ms frames
    };
    BytesDecoder decoder;
    for (const auto& c : cases) {
        auto results = decoder.ParsePayload(Buffer(std::vector<uint8_t>(c.bytes).data(), c.bytes), 1000);
        std::vector<uint32_t> timestamps;
        size_t samples = 0;
        for (auto& r : results) {
            timestamps.push_back(r.timestamp);
            // Duration is per channel, and the buffer holds both channels interleaved.
            std::vector<int16_t> out(r.frame->Duration() * 2);
            auto decoded = r.frame->Decode(out);
            ASSERT_TRUE(decoded);
            samples += decoded->num_decoded_samples;
        }
        EXPECT_EQ(timestamps, c.timestamps) << c.bytes;
        // Two bytes per sample: the frames together cover the whole payload, with no part missing
        // or decoded twice.
        EXPECT_EQ(samples, c.bytes / 2);
    }
    // A decoder is never asked to write past the caller's buffer.
    int16_t small[4];
    AudioDecoder::SpeechType type;
    const uint8_t payload[64] = {};
    // DecodeInternal would write 32 samples, 64 bytes, where `small` has room for 8. It has no
    // check of its own, so the refusal must come before it is called.
    EXPECT_EQ(decoder.Decode(payload, sizeof(payload), 48000, sizeof(small), small, &type), -1);
}

TEST(AudioFrame, MutedFramesReadAsSilenceAndOversizeIsRefused)
{
    AudioFrame frame;
    std::vector<int16_t> samples(480 * 2, 1234);
    ASSERT_TRUE(frame.UpdateFrame(10, samples.data(), 480, 48000, AudioFrame::kNormalSpeech, AudioFrame::kVadActive, 2));
    EXPECT_FALSE(frame.muted());
    // 480 samples in two channels make 960 values, and this is the last one.
    EXPECT_EQ(frame.data()[959], 1234);
    frame.Mute();
    // The mute must be read here, before mutable_data below ends it.
    EXPECT_EQ(frame.data()[959], 0);
    EXPECT_EQ(frame.mutable_data()[0], 0); // un-muting clears the old samples
    // 17 channels of 480 samples are 8160 values, while `samples` holds 960; the refusal has to
    // come before any copying, or the read would run past its end.
    EXPECT_FALSE(frame.UpdateFrame(0, samples.data(), 480, 48000, AudioFrame::kNormalSpeech, AudioFrame::kVadActive, 17));
    AudioFrame copy;
    copy.CopyFrom(frame);
    // Two channels and 480 samples, as before the refused update, which therefore left the frame's
    // layout alone.
    EXPECT_EQ(copy.num_channels(), 2u);
    EXPECT_EQ(copy.samples_per_channel(), 480u);
}

} // namespace
