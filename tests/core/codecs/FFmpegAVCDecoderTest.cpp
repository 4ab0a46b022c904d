/*
 * Feeds H.264 from three sources to FFmpegAVCDecoder and checks its result codes, pictures, colour
 * and log messages. Clips written by the ffmpeg program are cut by AccessUnits, decoded once by
 * ReferenceDecode and once by the decoder under test, and compared as bytes after PackedPlanes has
 * given both the same layout. Streams built bit by bit with NalWriter carry sizes and depths that
 * must be refused. Output of OpenH264Encoder serves as the good stream, and as the raw material
 * for damage. The clip tests need an ffmpeg with libx264 on the search path.
 */
#include <gtest/gtest.h>

#include "H264TestSupport.h"
#include "support/LogTail.h"
#include "codecs/FFmpegAVCDecoder.h"
#include "codecs/OpenH264Encoder.h"
#include "rtc/codecs/H264BitstreamParser.h"
#include "rtc/codecs/VideoCodec.h"

#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

using namespace Halvoren;
namespace TS = Halvoren::Test;
using CS = RTC::ColorSpace;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so it shows up later as
// a wrong number of access units.
std::vector<uint8_t> ReadFile(const QString& path)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Waits up to 60 seconds. A program that does not start, runs too long or exits with an error is
// recorded as a failure with its error output. That does not stop the test, so callers wrap the
// call in ASSERT_TRUE.
bool RunFFmpeg(const QStringList& arguments)
{
    QProcess process;
    process.start("ffmpeg", QStringList {"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg " << arguments.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Splits an Annex B stream into access units with FFmpeg's own parser.
std::vector<std::vector<uint8_t>> AccessUnits(const std::vector<uint8_t>& stream)
{
    std::vector<std::vector<uint8_t>> units;
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(nullptr);
    const uint8_t* data = stream.data();
    int left = int(stream.size());
    // The parser gives out a unit only once it sees the start of the next, so the last one is
    // still inside when the input ends. Further calls with zero bytes left push it out, and the
    // loop ends when such a call returns nothing. An empty stream takes two calls and gives no
    // units.
    for (bool flushing = false;;) {
        uint8_t* unit = nullptr;
        int size = 0;
        const int used = av_parser_parse2(parser, context, &unit, &size, data, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        data += used;
        left -= used;
        // The unit points to memory that is only good until the next parser call, so it is copied
        // at once.
        if (size > 0)
            units.emplace_back(unit, unit + size);
        if (flushing && size == 0)
            break;
        if (left == 0)
            flushing = true;
    }
    av_parser_close(parser);
    avcodec_free_context(&context);
    return units;
}

// What FFmpeg decodes from the units with its own frame allocator, planes packed one after another.
std::vector<uint8_t> ReferenceDecode(const std::vector<std::vector<uint8_t>>& units)
{
    // Pictures are collected after each packet and the decoder is not drained at the end. The
    // streams must therefore have no reordering delay, which the clips get from -tune zerolatency.
    std::vector<uint8_t> packed;
    AVCodecContext* context = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    avcodec_open2(context, context->codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (const auto& unit : units) {
        av_new_packet(packet, int(unit.size()));
        std::copy(unit.begin(), unit.end(), packet->data);
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(context, frame) == 0) {
            const auto format = AVPixelFormat(frame->format);
            // Alignment 1 leaves no padding between rows, the same layout that PackedPlanes makes.
            // A 318x178 picture in 8-bit 4:2:0 takes 56604 + 2 * 14151 = 84906 bytes.
            const int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
            const size_t at = packed.size();
            packed.resize(at + size_t(size));
            av_image_copy_to_buffer(packed.data() + at, size, frame->data, frame->linesize, format, frame->width,
                                    frame->height, 1);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return packed;
}

RTC::EncodedImage Image(const std::vector<uint8_t>& bytes, uint32_t timestamp = 0)
{
    RTC::EncodedImage image;
    image.SetEncodedData(RTC::EncodedImageBuffer::Create(bytes.data(), bytes.size()));
    image.SetRtpTimestamp(timestamp);
    return image;
}

// A decoder ready for work: the codec type has to be set before Configure, and a callback
// registered before the first Decode. The pictures then gather in the collector.
struct ConfiguredDecoder {
    ConfiguredDecoder()
    {
        RTC::VideoDecoder::Settings settings;
        settings.set_codec_type(RTC::kVideoCodecH264);
        EXPECT_TRUE(decoder.Configure(settings));
        decoder.RegisterDecodeCompleteCallback(&collector);
    }
    FFmpegAVCDecoder decoder;
    TS::DecodedCollector collector;
};

// Rows of each plane of a decoded picture, packed, as ffmpeg's rawvideo writes them.
std::vector<uint8_t> PackedPlanes(const RTC::VideoFrameBuffer& buffer)
{
    // Valid only for planar buffers with three planes. The kinds not named as wide below are read
    // as one byte per sample.
    const auto& planar = static_cast<const RTC::PlanarYuvBuffer&>(buffer);
    const bool wide = buffer.type() == RTC::VideoFrameBuffer::Type::kI010
        || buffer.type() == RTC::VideoFrameBuffer::Type::kI210 || buffer.type() == RTC::VideoFrameBuffer::Type::kI410;
    const int sample = wide ? 2 : 1;
    const uint8_t* planes[3];
    if (wide) {
        const auto& b = static_cast<const RTC::PlanarYuv16BBuffer&>(buffer);
        planes[0] = reinterpret_cast<const uint8_t*>(b.DataY());
        planes[1] = reinterpret_cast<const uint8_t*>(b.DataU());
        planes[2] = reinterpret_cast<const uint8_t*>(b.DataV());
    } else {
        const auto& b = static_cast<const RTC::PlanarYuv8Buffer&>(buffer);
        planes[0] = b.DataY();
        planes[1] = b.DataU();
        planes[2] = b.DataV();
    }
    const int strides[3] = {planar.StrideY(), planar.StrideU(), planar.StrideV()};
    std::vector<uint8_t> packed;
    for (int p = 0; p < 3; ++p) {
        const int width = p ? planar.ChromaWidth() : planar.width();
        const int height = p ? planar.ChromaHeight() : planar.height();
        for (int y = 0; y < height; ++y) {
            // Strides count samples, not bytes, so they are scaled by the sample size. A 10-bit
            // luma row 318 wide copies 636 bytes, and the padding up to the stride is left out.
            const uint8_t* row = planes[p] + size_t(y) * strides[p] * sample;
            packed.insert(packed.end(), row, row + size_t(width) * sample);
        }
    }
    return packed;
}

} // namespace

TEST(FFmpegAVCDecoder, RefusesWorkUntilConfiguredWithACallback)
{
    FFmpegAVCDecoder decoder;
    // Not empty, so the refusals below come from the decoder's state and not from missing data.
    const auto image = Image({0, 0, 0, 1, 0x65, 0x88});
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED, decoder.Decode(image, false, 0));

    RTC::VideoDecoder::Settings settings;
    settings.set_codec_type(RTC::kVideoCodecVP8);
    EXPECT_FALSE(decoder.Configure(settings));
    EXPECT_FALSE(decoder.IsInitialized());

    settings.set_codec_type(RTC::kVideoCodecH264);
    ASSERT_TRUE(decoder.Configure(settings));
    TS::LogTail log;
    // The result code is the same as before Configure; only the log message tells the two causes
    // apart.
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED, decoder.Decode(image, false, 0));
    EXPECT_TRUE(log.Contains("Configure() has been called, but a decode callback function has not been set"));

    TS::DecodedCollector collector;
    decoder.RegisterDecodeCompleteCallback(&collector);
    // With a decoder and a callback in place, an image without data is reported as a bad
    // parameter, not as an uninitialized decoder.
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_ERR_PARAMETER, decoder.Decode(RTC::EncodedImage(), false, 0));
    EXPECT_EQ(0, decoder.Release());
    // The callback was set earlier and Configure had succeeded, yet after Release the decoder must
    // refuse work again.
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED, decoder.Decode(image, false, 0));
    EXPECT_STREQ("FFmpeg", decoder.ImplementationName());
}

// Clips made by ffmpeg in each layout we take, at a visible size smaller than the coded one: the
// pictures come out in the matching buffer kind, sample for sample what FFmpeg decodes into buffers of
// its own, with the stream's colour.
TEST(FFmpegAVCDecoder, DecodesFFmpegClipsWithTheirColour)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Rows with colour tags but no -color_range expect limited range, while the row without any
    // tags expects unspecified values and an invalid range. A new row needs the buffer kind that
    // matches its pixel format.
    struct Case {
        const char* pixelFormat;
        QStringList colour;
        RTC::VideoFrameBuffer::Type type;
        CS expected;
    } cases[] = {
        {"yuv420p", {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv"},
         RTC::VideoFrameBuffer::Type::kI420,
         CS(CS::PrimaryID::kBT709, CS::TransferID::kBT709, CS::MatrixID::kBT709, CS::RangeID::kLimited)},
        {"yuvj420p", {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "pc"},
         RTC::VideoFrameBuffer::Type::kI420,
         CS(CS::PrimaryID::kBT709, CS::TransferID::kBT709, CS::MatrixID::kBT709, CS::RangeID::kFull)},
        {"yuv444p10le",
         {"-profile:v", "high444", "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
          "-color_range", "tv"},
         RTC::VideoFrameBuffer::Type::kI410,
         CS(CS::PrimaryID::kBT2020, CS::TransferID::kSMPTEST2084, CS::MatrixID::kBT2020_NCL, CS::RangeID::kLimited)},
        {"yuv444p", {"-color_primaries", "smpte432", "-color_trc", "iec61966-2-1", "-colorspace", "bt2020c"},
         RTC::VideoFrameBuffer::Type::kI444,
         CS(CS::PrimaryID::kSMPTEST432, CS::TransferID::kIEC61966_2_1, CS::MatrixID::kBT2020_CL, CS::RangeID::kLimited)},
        {"yuv422p", {"-color_primaries", "smpte170m", "-color_trc", "smpte170m", "-colorspace", "ycgco"},
         RTC::VideoFrameBuffer::Type::kI422,
         CS(CS::PrimaryID::kSMPTE170M, CS::TransferID::kSMPTE170M, CS::MatrixID::kYCOCG, CS::RangeID::kLimited)},
        {"yuv420p10le", {}, RTC::VideoFrameBuffer::Type::kI010, // untagged
         CS(CS::PrimaryID::kUnspecified, CS::TransferID::kUnspecified, CS::MatrixID::kUnspecified, CS::RangeID::kInvalid)},
        {"yuv422p10le", {"-color_primaries", "bt470m", "-color_trc", "bt2020-10", "-colorspace", "fcc"},
         RTC::VideoFrameBuffer::Type::kI210,
         CS(CS::PrimaryID::kBT470M, CS::TransferID::kBT2020_10, CS::MatrixID::kFCC, CS::RangeID::kLimited)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixelFormat);
        const QString clip = dir.filePath(QString(c.pixelFormat) + ".h264");
        // H.264 codes whole 16x16 macroblocks, so 318x178 is coded as 320x192 and cropped by 2
        // columns and 14 rows. A decoder that ignored the cropping would fail the size checks
        // below.
        ASSERT_TRUE(RunFFmpeg(QStringList {"-f", "lavfi", "-i", "testsrc2=size=318x178:rate=30", "-frames:v", "4",
                                           "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency",
                                           "-pix_fmt", c.pixelFormat}
                              + c.colour + QStringList {clip}));
        const auto units = AccessUnits(ReadFile(clip));
        const auto reference = ReferenceDecode(units);
        // One unit per frame. The parameter sets travel in the same unit as the first picture, so
        // the first Decode call has all it needs.
        ASSERT_EQ(4u, units.size());

        ConfiguredDecoder decoding;
        for (size_t i = 0; i < units.size(); ++i)
            ASSERT_EQ(0, decoding.decoder.Decode(Image(units[i], uint32_t(i * 3000)), false, 0)) << i;
        ASSERT_EQ(4u, decoding.collector.frames.size());
        // Collects all four pictures in output order, since the reference is also one run of
        // bytes. A swapped, missing or shifted picture makes the two differ.
        std::vector<uint8_t> decoded;
        for (size_t i = 0; i < 4; ++i) {
            const auto& frame = decoding.collector.frames[i];
            ASSERT_EQ(c.type, frame.video_frame_buffer()->type());
            ASSERT_EQ(318, frame.width());
            ASSERT_EQ(178, frame.height());
            EXPECT_EQ(uint32_t(i * 3000), frame.rtp_timestamp());
            EXPECT_EQ(c.expected, frame.color_space());
            // The collector keeps one QP entry per picture, under the same index as the frame.
            EXPECT_TRUE(decoding.collector.qps[i].has_value());
            const auto packed = PackedPlanes(*frame.video_frame_buffer());
            decoded.insert(decoded.end(), packed.begin(), packed.end());
        }
        EXPECT_TRUE(decoded == reference) << "decoded pictures differ from what FFmpeg decodes into its own buffers";
        // Every kind still converts for consumers that need 8-bit 4:2:0.
        const auto i420 = decoding.collector.frames[0].video_frame_buffer()->ToI420();
        ASSERT_TRUE(i420);
        EXPECT_EQ(318, i420->width());
    }
}

TEST(FFmpegAVCDecoder, ImageColourSpaceWinsOverTheStream)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.h264");
    ASSERT_TRUE(RunFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=30", "-frames:v", "1", "-c:v", "libx264",
                           "-tune", "zerolatency", "-colorspace", "bt709", clip}));
    ConfiguredDecoder decoding;
    auto image = Image(AccessUnits(ReadFile(clip)).at(0));
    // The stream says BT.709 for its matrix and this says BT.2020, so the check can only pass if
    // the image's own value is used.
    const CS own(CS::PrimaryID::kBT2020, CS::TransferID::kSMPTEST2084, CS::MatrixID::kBT2020_NCL, CS::RangeID::kFull);
    image.SetColorSpace(own);
    ASSERT_EQ(0, decoding.decoder.Decode(image, false, 0));
    EXPECT_EQ(own, decoding.collector.frames.at(0).color_space());
}

namespace {

// Writes an RBSP and turns it into a NAL unit with its start code and emulation prevention.
class NalWriter {
public:
    explicit NalWriter(uint8_t header) : header_(header) {}
    // Writes the lowest bits of the value, highest first: U(5, 4) gives 0101. With zero bits
    // nothing is written, which Ue relies on for the value 0.
    NalWriter& U(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            Bit((value >> i) & 1);
        return *this;
    }
    // Exp-Golomb code: value + 1 in binary, after as many zeros as it has digits behind the first.
    // For 4 the code is 5, or 101, so 00101 is written; 0 becomes a single 1.
    NalWriter& Ue(uint32_t value)
    {
        // Held in 64 bits because the largest 32-bit value plus one would wrap to 0.
        const uint64_t code = uint64_t(value) + 1;
        int bits = 0;
        while ((code >> bits) > 1)
            ++bits;
        U(0, bits);
        for (int i = bits; i >= 0; --i)
            Bit(int((code >> i) & 1));
        return *this;
    }
    NalWriter& Bytes(size_t count, uint8_t value)
    {
        for (size_t i = 0; i < count; ++i)
            U(value, 8);
        return *this;
    }
    // Closes the payload with a 1 and pads with zeros to a whole byte, so bits 101 end as 1011
    // 0000. It changes the stored payload, so call it once, after the last field.
    std::vector<uint8_t> Finish()
    {
        Bit(1);
        while (bits_ % 8)
            Bit(0);
        std::vector<uint8_t> out {0, 0, 0, 1, header_};
        int zeros = 0;
        for (uint8_t byte : rbsp_) {
            // After two zero bytes a value of 0 to 3 could be taken for a start code, so a 3 goes
            // in between: 00 00 01 becomes 00 00 03 01. The start code and header above are
            // already in the output and are not escaped.
            if (zeros >= 2 && byte <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            zeros = byte == 0 ? zeros + 1 : 0;
            out.push_back(byte);
        }
        return out;
    }

private:
    void Bit(int bit)
    {
        // A fresh zero byte is added at each byte boundary, so Bit only has to set ones. The first
        // bit of a byte is its highest; the third sets 0x20.
        if (bits_ % 8 == 0)
            rbsp_.push_back(0);
        if (bit)
            rbsp_.back() |= uint8_t(0x80 >> (bits_ % 8));
        ++bits_;
    }
    uint8_t header_;
    std::vector<uint8_t> rbsp_;
    size_t bits_ = 0;
};

// An SPS, PPS and the start of an IDR slice for a 4:2:0 picture of the given size in macroblocks and
// bit depth (baseline at 8 bits, High 4:4:4 Predictive above).
std::vector<uint8_t> CraftedIdr(uint32_t widthMbs, uint32_t heightMbs, uint32_t bitDepth = 8)
{
    // The depth must be at least 8, as the subtraction below is unsigned. Depths above 8 need the
    // longer form with the chroma format and both depths: 12 bits writes Ue(4) twice.
    NalWriter spsWriter(0x67);
    if (bitDepth == 8)
        spsWriter.U(66, 8).U(0xC0, 8).U(51, 8).Ue(0);
    else
        spsWriter.U(244, 8).U(0, 8).U(51, 8).Ue(0).Ue(1).Ue(bitDepth - 8).Ue(bitDepth - 8).U(0, 1).U(0, 1);
    // Sizes are stored minus one, so neither may be zero. The remaining fields shape the slice
    // header below: frame numbers of four bits, and a picture order that needs no fields in the
    // slice.
    auto sps = spsWriter.Ue(0).Ue(2).Ue(1).U(0, 1).Ue(widthMbs - 1).Ue(heightMbs - 1).U(1, 1).U(1, 1).U(0, 1).U(0, 1)
                   .Finish();
    auto pps = NalWriter(0x68).Ue(0).Ue(0).U(0, 1).U(0, 1).Ue(0).Ue(0).Ue(0).U(0, 1).U(0, 2).Ue(0).Ue(0).Ue(0)
                   .U(1, 1).U(0, 1).U(0, 1).Finish();
    // The header has to follow the sets above bit for bit: U(0, 4) is the frame number, and the
    // closing Ue(1) is there only because the PPS announces deblocking control. The repeated bytes
    // merely stand in for macroblock data.
    auto slice = NalWriter(0x65).Ue(0).Ue(7).Ue(0).U(0, 4).Ue(0).U(0, 1).U(0, 1).Ue(0).Ue(1).Bytes(64, 0xA5).Finish();
    std::vector<uint8_t> unit;
    // The order matters: the slice refers to the PPS and the PPS to the SPS, so each must come
    // before its user.
    for (const auto* part : {&sps, &pps, &slice})
        unit.insert(unit.end(), part->begin(), part->end());
    return unit;
}

// Gives one vector per encoder output, copied before the collector goes away. No frame type is
// requested, so the encoder chooses key frames itself, and the tests rely on the first output
// being one.
std::vector<std::vector<uint8_t>> EncodedClip(int frames)
{
    OpenH264Encoder encoder({});
    const auto codec = TS::H264Codec(160, 120, 300);
    EXPECT_EQ(0, encoder.InitEncode(&codec, RTC::VideoEncoder::Settings(RTC::VideoEncoder::Capabilities(false), 1, 1200)));
    TS::EncodedCollector collector;
    encoder.RegisterEncodeCompleteCallback(&collector);
    for (int i = 0; i < frames; ++i)
        encoder.Encode(TS::MakeFrame(TS::MovingPattern(160, 120, i), uint32_t(i)), nullptr);
    std::vector<std::vector<uint8_t>> units;
    for (const auto& out : collector.outputs)
        units.emplace_back(out.image.data(), out.image.data() + out.image.size());
    return units;
}

} // namespace

// A picture larger than any H.264 level is refused before anything is allocated for it, a bit depth
// outside the table is refused, and the decoder goes on with the next good stream.
TEST(FFmpegAVCDecoder, RefusesSizesAndFormatsItCannotTake)
{
    ConfiguredDecoder decoding;
    const auto clip = EncodedClip(2);
    // Sizes are in macroblocks of 16 pixels: 480 by 300 is 7680x4800, and the expected text is
    // only the start of that message. The second case is 160x160, small enough to pass the size
    // check and reach the one for the format.
    struct Case {
        uint32_t widthMbs, heightMbs, bitDepth;
        const char* log;
    } cases[] = {
        {480, 300, 8, "Invalid picture size 7680x48"},
        {10, 10, 12, "Unsupported pixel format: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        TS::LogTail log;
        EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_ERROR,
                  decoding.decoder.Decode(Image(CraftedIdr(c.widthMbs, c.heightMbs, c.bitDepth)), false, 0));
        EXPECT_TRUE(log.Contains(c.log)) << log.Text();
        EXPECT_TRUE(decoding.collector.frames.empty());

        // The same decoder gets the good clip after each refusal and must deliver both pictures.
        for (const auto& unit : clip)
            EXPECT_EQ(0, decoding.decoder.Decode(Image(unit), false, 0));
        EXPECT_EQ(2u, decoding.collector.frames.size());
        // The next round expects no pictures after its refusal, so those of the good clip have to
        // go.
        decoding.collector.frames.clear();
    }
}

// Truncated and corrupted access units: the decoder and the QP parser answer each call (an error or a
// concealed picture) and never read outside what they were given.
TEST(FFmpegAVCDecoder, SurvivesTruncatedAndCorruptedUnits)
{
    const auto clip = EncodedClip(6);
    ASSERT_EQ(6u, clip.size());
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(7);
    ConfiguredDecoder decoding;
    RTC::H264BitstreamParser parser;
    for (int round = 0; round < 120; ++round) {
        // A copy, as the intact clip is needed again at the end. With six units the parity of the
        // round matches that of the unit: units 0, 2 and 4 get changed bytes, units 1, 3 and 5 are
        // cut short, each 20 times.
        auto unit = clip[size_t(round) % clip.size()];
        if (round % 2) {
            // The new length is 1 up to the full size, so the unit is never empty and now and then
            // stays whole.
            unit.resize(1 + random() % unit.size());
        } else {
            // The XOR value is 1 to 255, never 0, so each step really changes the byte it hits.
            // Two steps may hit the same byte.
            for (int flips = 0; flips < 8; ++flips)
                unit[random() % unit.size()] ^= uint8_t(1 + random() % 255);
        }
        const int result = decoding.decoder.Decode(Image(unit), false, 0);
        EXPECT_TRUE(result == 0 || result == RTC::WEBRTC_VIDEO_CODEC_ERROR) << result;
        parser.ParseBitstream(RTC::ArrayView<const uint8_t>(unit.data(), unit.size()));
        // A damaged unit may leave the parser without a QP. If it does report one, it must lie in
        // the H.264 range for 8-bit video.
        if (const auto qp = parser.GetLastSliceQp()) {
            EXPECT_GE(*qp, 0);
            EXPECT_LE(*qp, 51);
        }
    }
    // Parameter sets without a picture give nothing to deliver.
    size_t idr = 0;
    // Stops at the last zero of the start code before the IDR slice: a 0, a 1, then a header whose
    // low five bits are 5, as in 0x65.
    while (idr + 4 < clip[0].size() && !(clip[0][idr] == 0 && clip[0][idr + 1] == 1 && (clip[0][idr + 2] & 0x1f) == 5))
        ++idr;
    ASSERT_LT(idr + 4, clip[0].size());
    // Going back two bytes drops the whole four-byte start code. If it begins at offset 20, the
    // search stops at 22 and the copy holds bytes 0 to 19.
    const std::vector<uint8_t> parameterSets(clip[0].begin(), clip[0].begin() + long(idr) - 2);
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_ERROR, decoding.decoder.Decode(Image(parameterSets), false, 0));

    // From the next key frame on the stream decodes again.
    decoding.collector.frames.clear();
    // Counts accepted units: the comparison binds before the +=, so each success adds 1. Pictures
    // from the damaged rounds were cleared just before, as those could have had other sizes.
    int decoded = 0;
    for (const auto& unit : clip)
        decoded += decoding.decoder.Decode(Image(unit), false, 0) == 0;
    // Up to two of the six units may still be refused while the decoder finds its way back, but
    // each picture it delivers must have the clip's size.
    EXPECT_GE(decoded, 4);
    for (const auto& frame : decoding.collector.frames) {
        EXPECT_EQ(160, frame.width());
        EXPECT_EQ(120, frame.height());
    }
}
