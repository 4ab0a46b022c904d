// AV1 through libaom and dav1d: quality of the round trip for each profile and bit depth, key frames on
// request, temporal layers whose base layer decodes alone, colour in the sequence header, real encoder
// output through our RTP payload both ways, and garbage that the decoder refuses.
#include "codecs/Av1Codecs.h"
#include "rtc/codecs/Av1RtpPacketizer.h"
#include "rtc/codecs/CodecSpecificInfo.h"
#include "rtc/codecs/DecodedImageCallback.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoDecoder.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/codecs/VideoEncoderFactoryTemplate.h"
#include "rtc/video/VideoFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Inside the namespace rather than using it: built in one unit with files that use the whole of
// Halvoren, whose VideoCodec and VideoFrameBuffer are other types.
namespace Halvoren::RTC {

namespace {

// Sample, Fill and LumaPsnr all work in these coordinates, so a decoded picture has to come back
// at this size to be compared. The height must stay above 300 for the striped band in Sample to
// exist.
constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Encoded {
    EncodedImage image;
    CodecSpecificInfo info;
};

// Keeps a copy of each image with its info, so the tests can read them after later Encode calls. A
// null info is stored as a default CodecSpecificInfo, which keeps the two parts paired by index.
struct Collector : EncodedImageCallback {
    std::vector<Encoded> images;
    Result OnEncodedImage(const EncodedImage& image, const CodecSpecificInfo* info) override
    {
        images.push_back({image, info ? *info : CodecSpecificInfo()});
        return Result(Result::OK);
    }
};

struct Pictures : DecodedImageCallback {
    std::vector<VideoFrame> frames;
    int32_t Decoded(VideoFrame& frame) override
    {
        frames.push_back(frame);
        return 0;
    }
};

// Camera-like content: smooth shading, a moving bright square, fine stripes.
int Sample(int x, int y, int n, int plane)
{
    if (plane == 0) {
        // The remainder is taken before the halving, so the ramp adds 0 to 127 and the row adds 0
        // to 44. At x 100, y 80, n 0 this gives 60 + 50 + 10 = 120. The largest sum is 231, so the
        // clamp below leaves these values as they are.
        int v = 60 + (x + 2 * n) % 256 / 2 + y / 8;
        // The square moves 8 pixels right per frame: columns 41 to 139 at n 0, and 193 to 291 at n
        // 19, still well inside the picture.
        if (x > 40 + 8 * n && x < 140 + 8 * n && y > 100 && y < 200)
            v = 220;
        // Columns 0 to 2 turn dark, 3 to 5 keep the shading, and so on across the rows from 301
        // down. These sharp edges are the hard part for the encoder.
        if (y > 300 && (x / 3) % 2 == 0)
            v = 40;
        return std::clamp(v, 16, 235);
    }
    // Chroma does not depend on n, so only luma moves. Plane 1 runs from 88 at the left edge to
    // 167 at the right, plane 2 from 98 at the top to 157 at the bottom.
    return plane == 1 ? 128 + (x - kWidth / 2) / 8 : 128 + (y - kHeight / 2) / 6;
}

// Writes the pattern into any planar buffer; the caller picks a Pixel type that matches the
// buffer. The shift scales the 8-bit samples to the buffer's depth: with shift 2 a luma of 220 is
// stored as 880 in 10 bits.
template <typename Buffer, typename Pixel>
scoped_refptr<VideoFrameBuffer> Fill(scoped_refptr<Buffer> buffer, int n, int shift)
{
    const int cw = buffer->ChromaWidth(), ch = buffer->ChromaHeight();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            buffer->MutableDataY()[y * buffer->StrideY() + x] = Pixel(Sample(x, y, n, 0) << shift);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            // Chroma samples take the colour of the luma position they cover, so every layout
            // shows the same picture. With a chroma plane of 320x180, sample (100, 50) reads
            // position (200, 100); in 4:4:4 both positions are equal.
            const int fx = x * kWidth / cw, fy = y * kHeight / ch;
            buffer->MutableDataU()[y * buffer->StrideU() + x] = Pixel(Sample(fx, fy, n, 1) << shift);
            buffer->MutableDataV()[y * buffer->StrideV() + x] = Pixel(Sample(fx, fy, n, 2) << shift);
        }
    return buffer;
}

// Only the 10-bit kind needs a shift. Any type not listed falls to I420, so a new layout needs its
// own case here.
scoped_refptr<VideoFrameBuffer> Pattern(VideoFrameBuffer::Type type, int n)
{
    switch (type) {
    case VideoFrameBuffer::Type::kI422: return Fill<I422Buffer, uint8_t>(I422Buffer::Create(kWidth, kHeight), n, 0);
    case VideoFrameBuffer::Type::kI444: return Fill<I444Buffer, uint8_t>(I444Buffer::Create(kWidth, kHeight), n, 0);
    case VideoFrameBuffer::Type::kI010: return Fill<I010Buffer, uint16_t>(I010Buffer::Create(kWidth, kHeight), n, 2);
    default: return Fill<I420Buffer, uint8_t>(I420Buffer::Create(kWidth, kHeight), n, 0);
    }
}

// Luma PSNR of the decoded picture against the pattern it was made from.
double LumaPsnr(const VideoFrameBuffer& decoded, int n)
{
    double error = 0;
    double peak = 255;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double value;
            if (const auto* b16 = decoded.GetI010()) {
                // Brings 10-bit samples back to the 8-bit scale of Sample without losing the
                // fraction: 881 becomes 220.25. That is why one peak of 255 serves both depths.
                value = b16->DataY()[y * b16->StrideY() + x] / 4.0;
            } else {
                // The casts give the branches of the conditional one common pointer type. Whatever
                // is neither I420 nor I422 is taken as I444, so the picture must be one of the
                // kinds that Pattern makes.
                const PlanarYuv8Buffer* b8 = decoded.GetI420() ? static_cast<const PlanarYuv8Buffer*>(decoded.GetI420())
                    : decoded.GetI422()                         ? static_cast<const PlanarYuv8Buffer*>(decoded.GetI422())
                                                                : decoded.GetI444();
                value = b8->DataY()[y * b8->StrideY() + x];
            }
            const double d = value - Sample(x, y, n, 0);
            error += d * d;
        }
    const double mse = error / (kWidth * kHeight);
    // An exact match would divide by zero, so it counts as 99 dB. For scale, a mean squared error
    // of about 20.6 gives 35 dB, and about 32.6 gives 33 dB.
    return mse == 0 ? 99 : 10 * std::log10(peak * peak / mse);
}

// Session::Encode puts this on each frame, and the round trip test expects it back from the
// decoder.
const ColorSpace kFullRange709(ColorSpace::PrimaryID::kBT709, ColorSpace::TransferID::kBT709, ColorSpace::MatrixID::kBT709,
                               ColorSpace::RangeID::kFull);

struct Session {
    // Declared before the encoder so that it is destroyed after it: the encoder is given a pointer
    // to this object.
    Collector collector;
    std::unique_ptr<VideoEncoder> encoder;

    // Without setRates the encoder runs on the codec's start rate alone.
    explicit Session(int profile, std::optional<ScalabilityMode> mode = std::nullopt, unsigned kbps = 1500, bool setRates = true)
    {
        encoder = CreateAv1Encoder(SdpVideoFormat("AV1", {{"profile", std::to_string(profile)}}));
        VideoCodec codec;
        codec.codecType = kVideoCodecAV1;
        codec.width = kWidth;
        codec.height = kHeight;
        // The codec takes kilobits per second, while the allocation further down takes bits per
        // second. The default of 1500 therefore becomes 1500 here, 3000 as the maximum and 1500000
        // in SetRates.
        codec.startBitrate = kbps;
        codec.maxBitrate = kbps * 2;
        codec.maxFramerate = 30;
        if (mode)
            codec.SetScalabilityMode(*mode);
        EXPECT_EQ(encoder->InitEncode(&codec, VideoEncoder::Settings(VideoEncoder::Capabilities(false), 2, 1200)),
                  WEBRTC_VIDEO_CODEC_OK);
        encoder->RegisterEncodeCompleteCallback(&collector);
        if (!setRates)
            return;
        VideoBitrateAllocation allocation;
        // The whole rate goes to spatial layer 0, temporal layer 0; no session here splits it
        // between temporal layers.
        allocation.SetBitrate(0, 0, kbps * 1000);
        encoder->SetRates(VideoEncoder::RateControlParameters(allocation, 30));
    }

    // Builds frame n from the pattern and gives it a timestamp on the 90 kHz RTP clock: 3000 ticks
    // are one frame at 30 frames per second. The number n must match the one later given to
    // LumaPsnr, as it decides where the moving parts are.
    void Encode(VideoFrameBuffer::Type type, int n, bool key = false)
    {
        const auto frame = VideoFrame::Builder()
                               .set_video_frame_buffer(Pattern(type, n))
                               .set_rtp_timestamp(uint32_t(n * 3000))
                               .set_color_space(kFullRange709)
                               .build();
        const std::vector<VideoFrameType> types {key ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta};
        EXPECT_EQ(encoder->Encode(frame, &types), WEBRTC_VIDEO_CODEC_OK);
    }
};

struct Decoding {
    // Like the collector in Session, this comes before the object that holds a pointer to it, so
    // it outlives the decoder.
    Pictures pictures;
    std::unique_ptr<VideoDecoder> decoder = CreateAv1Decoder();
    Decoding()
    {
        VideoDecoder::Settings settings;
        settings.set_number_of_cores(2);
        EXPECT_TRUE(decoder->Configure(settings));
        decoder->RegisterDecodeCompleteCallback(&pictures);
    }
    int32_t Decode(const EncodedImage& image) { return decoder->Decode(image, false, 0); }
};

} // namespace

TEST(Av1Codec, RoundTripQualityPerProfile)
{
    struct Case {
        int profile;
        VideoFrameBuffer::Type input;
        VideoFrameBuffer::Type output;
    };
    using T = VideoFrameBuffer::Type;
    // The last two rows feed a layout that the profile does not carry: 4:4:4 into profile 0 must
    // come out as 4:2:0, and 4:2:0 into profile 1 as 4:4:4. The 10-bit row shows that profile 0
    // keeps the depth.
    const std::vector<Case> table {
        {0, T::kI420, T::kI420}, {1, T::kI444, T::kI444}, {2, T::kI422, T::kI422},
        {0, T::kI010, T::kI010}, {0, T::kI444, T::kI420}, {1, T::kI420, T::kI444},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::string("profile ") + std::to_string(c.profile) + " from " + VideoFrameBufferTypeToString(c.input));
        Session session(c.profile);
        constexpr int kFrames = 20;
        for (int n = 0; n < kFrames; ++n)
            session.Encode(c.input, n);
        // Nothing waits here: each image must have reached the collector by the time its Encode
        // call returned, and no frame may be dropped.
        ASSERT_EQ(session.collector.images.size(), size_t(kFrames));
        EXPECT_TRUE(session.collector.images[0].image.IsKey());
        Decoding decoding;
        for (const auto& encoded : session.collector.images) {
            EXPECT_EQ(encoded.info.codecType, kVideoCodecAV1);
            ASSERT_EQ(decoding.Decode(encoded.image), WEBRTC_VIDEO_CODEC_OK);
        }
        ASSERT_EQ(decoding.pictures.frames.size(), size_t(kFrames));
        for (int n = 0; n < kFrames; ++n) {
            // Pictures come out in input order, one per image, so index n is also the pattern
            // number. Frame 19 must carry timestamp 57000.
            const auto& frame = decoding.pictures.frames[size_t(n)];
            EXPECT_EQ(frame.video_frame_buffer()->type(), c.output);
            EXPECT_EQ(frame.rtp_timestamp(), uint32_t(n * 3000));
            EXPECT_GT(LumaPsnr(*frame.video_frame_buffer(), n), 35.0) << "frame " << n;
        }
        // The colour travels in the sequence header.
        ASSERT_TRUE(decoding.pictures.frames[0].color_space());
        EXPECT_EQ(*decoding.pictures.frames[0].color_space(), kFullRange709);
    }
}

TEST(Av1Codec, KeyFramesOnRequestAndBaseLayerAlone)
{
    // The last argument leaves SetRates uncalled, so the layers must work on the start rate of
    // 1200 alone.
    Session session(0, ScalabilityMode::kL1T3, 1200, false);
    for (int n = 0; n < 13; ++n)
        session.Encode(VideoFrameBuffer::Type::kI420, n, n == 9);
    const auto& images = session.collector.images;
    ASSERT_EQ(images.size(), 13u);
    // The pattern 0, 2, 1, 2 repeats every four frames. Frame 8 opens a new group, then the key
    // frame asked for at 9 starts the pattern afresh, so two zeros stand side by side.
    const std::vector<int> temporal {0, 2, 1, 2, 0, 2, 1, 2, 0, 0, 2, 1, 2};
    for (size_t i = 0; i < images.size(); ++i) {
        // Frame 0 is a key frame although nobody asks for one; frame 9 is the requested one.
        EXPECT_EQ(images[i].image.IsKey(), i == 0 || i == 9) << i;
        EXPECT_EQ(images[i].image.TemporalIndex(), temporal[i]) << i;
        ASSERT_TRUE(images[i].info.generic_frame_info) << i;
        EXPECT_EQ(images[i].info.generic_frame_info->temporal_id, temporal[i]);
        EXPECT_EQ(images[i].info.template_structure.has_value(), images[i].image.IsKey()) << i;
        EXPECT_EQ(images[i].info.scalability_mode, ScalabilityMode::kL1T3);
    }
    // A receiver of the base layer only: every T0 frame decodes, and well.
    Decoding base;
    // Holds the source frame numbers 0, 4, 8 and 9, since the position of a decoded picture no
    // longer equals its frame number. The third picture, for instance, is compared with pattern 8.
    std::vector<int> baseFrames;
    for (size_t i = 0; i < images.size(); ++i)
        if (temporal[i] == 0) {
            ASSERT_EQ(base.Decode(images[i].image), WEBRTC_VIDEO_CODEC_OK) << i;
            baseFrames.push_back(int(i));
        }
    ASSERT_EQ(base.pictures.frames.size(), baseFrames.size());
    for (size_t i = 0; i < baseFrames.size(); ++i)
        EXPECT_GT(LumaPsnr(*base.pictures.frames[i].video_frame_buffer(), baseFrames[i]), 33.0) << baseFrames[i];
}

TEST(Av1Codec, EncoderOutputThroughRtpPayload)
{
    Session session(0);
    for (int n = 0; n < 10; ++n)
        session.Encode(VideoFrameBuffer::Type::kI420, n);
    Av1RtpDepacketizer depacketizer;
    // Two separate decoders get the same stream, one straight from the encoder and one after the
    // payload round trip, so each keeps its own reference pictures.
    Decoding direct;
    Decoding viaRtp;
    // Six packets reach the wrap from 65535 to 0. The counter runs on across frames and is never
    // reset.
    uint16_t sequence = 65530; // wraps on the way
    size_t packets = 0;
    for (const auto& encoded : session.collector.images) {
        const std::span<const uint8_t> bytes(encoded.image.data(), encoded.image.size());
        const auto payloads = Av1RtpPacketizer::Packetize(bytes, 1188);
        ASSERT_FALSE(payloads.empty());
        packets += payloads.size();
        std::optional<Av1RtpDepacketizer::Frame> frame;
        // Only the last payload of an image carries the marker. Each Insert overwrites the result,
        // so the check below sees what the marker packet returned.
        for (size_t i = 0; i < payloads.size(); ++i)
            frame = depacketizer.Insert(payloads[i], sequence++, encoded.image.RtpTimestamp(), i + 1 == payloads.size());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->keyFrame, encoded.image.IsKey());
        // The rebuilt image gets only the bytes and the timestamp; no frame type is set on it, so
        // the decoder has to manage with the data itself.
        EncodedImage image;
        image.SetEncodedData(EncodedImageBuffer::Create(frame->data.data(), frame->data.size()));
        image.SetRtpTimestamp(frame->rtpTimestamp);
        ASSERT_EQ(viaRtp.Decode(image), WEBRTC_VIDEO_CODEC_OK);
        ASSERT_EQ(direct.Decode(encoded.image), WEBRTC_VIDEO_CODEC_OK);
    }
    EXPECT_GT(packets, session.collector.images.size()); // the key frame needed several packets
    ASSERT_EQ(viaRtp.pictures.frames.size(), direct.pictures.frames.size());
    for (size_t i = 0; i < direct.pictures.frames.size(); ++i) {
        const auto* a = viaRtp.pictures.frames[i].video_frame_buffer()->GetI420();
        const auto* b = direct.pictures.frames[i].video_frame_buffer()->GetI420();
        ASSERT_TRUE(a && b);
        // Rows are compared one at a time over the visible width, because the strides may differ
        // and the padding holds no picture. Only luma is compared.
        for (int y = 0; y < kHeight; ++y)
            ASSERT_EQ(0, std::memcmp(a->DataY() + y * a->StrideY(), b->DataY() + y * b->StrideY(), kWidth)) << i;
    }
}

TEST(Av1Codec, DecoderRefusesGarbageAndRecovers)
{
    Session session(0);
    session.Encode(VideoFrameBuffer::Type::kI420, 0);
    ASSERT_EQ(session.collector.images.size(), 1u);
    Decoding decoding;
    const std::vector<std::vector<uint8_t>> garbage {
        {0xFF, 0xFF, 0xFF, 0xFF},
        {0x0A, 0x7F, 0x00},             // sequence header claiming more than there is
        {0x32, 0x05, 0x10, 0x00, 0x00}, // a frame before any sequence header
    };
    for (const auto& bytes : garbage) {
        EncodedImage image;
        image.SetEncodedData(EncodedImageBuffer::Create(bytes.data(), bytes.size()));
        EXPECT_NE(decoding.Decode(image), WEBRTC_VIDEO_CODEC_OK);
    }
    EXPECT_TRUE(decoding.pictures.frames.empty());
    // The same decoder object takes a real key frame after the refusals, so a failed call must not
    // leave it in a state that blocks later input.
    EXPECT_EQ(decoding.Decode(session.collector.images[0].image), WEBRTC_VIDEO_CODEC_OK);
    EXPECT_EQ(decoding.pictures.frames.size(), 1u);
}

TEST(Av1Codec, FactoryEntries)
{
    const auto formats = LibaomAv1EncoderTemplateAdapter::SupportedFormats();
    ASSERT_EQ(formats.size(), 3u);
    for (size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(formats[i].name, "AV1");
        // The position in the list is the profile number, which is why formats[2] below means
        // profile 2.
        EXPECT_EQ(formats[i].parameters.at("profile"), std::to_string(i));
        EXPECT_EQ(formats[i].scalability_modes,
                  (std::vector<ScalabilityMode> {ScalabilityMode::kL1T1, ScalabilityMode::kL1T2, ScalabilityMode::kL1T3}));
    }
    // Compares the whole list, order and scalability modes included, so encoder and decoder
    // entries have to change together.
    EXPECT_EQ(Dav1dDecoderTemplateAdapter::SupportedFormats(), formats);
    VideoEncoderFactoryTemplate<LibaomAv1EncoderTemplateAdapter> factory;
    EXPECT_TRUE(factory.CreateVideoEncoder(formats[2]));
    EXPECT_TRUE(factory.QueryCodecSupport(formats[1], "L1T3").is_supported);
    EXPECT_FALSE(factory.QueryCodecSupport(formats[1], "L2T2").is_supported);
    // Profile 3 is not among the three entries, and creation must then return an empty pointer.
    EXPECT_FALSE(CreateAv1Encoder(SdpVideoFormat("AV1", {{"profile", "3"}})));
}

} // namespace Halvoren::RTC
