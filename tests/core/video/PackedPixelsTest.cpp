/*
 * Tests the conversion of 10- and 12-bit video samples between three 16-bit planes and packed
 * rows. A layout value selects the kernel through small dispatch helpers, so the same loops can
 * pack a random picture, unpack it into a second image and compare the two, marker columns
 * included. A round trip alone cannot notice an error that cancels out in both directions, so
 * known words and FFmpeg's coders also pin down the real bit positions.
 */
#include "video/PackedPixels.h"

#include "threading/ThreadPool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace Halvoren;
using namespace Halvoren::PackedPixels;

namespace {

// Name indexes its table by the enumerator's value, so a new layout must be added at the same
// position in both.
enum class Layout { kV210, kR210, kR10b, kR10l, kR12B, kR12L };

const char* Name(Layout layout)
{
    static const char* names[] = {"v210", "r210", "R10b", "R10l", "R12B", "R12L"};
    return names[static_cast<int>(layout)];
}

// Sets the range of the random samples: 10 bits reach 1023, 12 bits reach 4095.
int Bits(Layout layout)
{
    return layout == Layout::kR12B || layout == Layout::kR12L ? 12 : 10;
}

// Row length including the card's padding: r210 at 720 pixels takes 3072 bytes, although its
// 4-byte words fill only 2880. The three 10-bit RGB layouts share the default branch.
size_t CardRowBytes(Layout layout, int width)
{
    switch (layout) {
    case Layout::kV210:
        return V210RowBytes(width);
    case Layout::kR12B:
    case Layout::kR12L:
        return RGB12RowBytes(width);
    default:
        return RGB10RowBytes(width);
    }
}

// Length of the part of a row that carries samples. The packers must not write beyond it, and a
// shorter row is refused.
size_t MinRowBytes(Layout layout, int width)
{
    switch (layout) {
    case Layout::kV210:
        return V210MinRowBytes(width);
    case Layout::kR12B:
    case Layout::kR12L:
        return RGB12MinRowBytes(width);
    default:
        return RGB10MinRowBytes(width);
    }
}

// Call this only for the 10-bit RGB layouts: v210 and the 12-bit ones would come out as kR10l.
// Pack and Unpack sort those out first.
RGB10Layout To10(Layout layout)
{
    return layout == Layout::kR210 ? RGB10Layout::kR210
                                   : layout == Layout::kR10b ? RGB10Layout::kR10b : RGB10Layout::kR10l;
}

// Whatever is not kR12B becomes kR12L, so the caller must already know that the layout is a 12-bit
// one.
RGB12Layout To12(Layout layout)
{
    return layout == Layout::kR12B ? RGB12Layout::kR12B : RGB12Layout::kR12L;
}

// Three exactly sized planes (so the sanitizer sees any overrun) with a stride wider than the picture;
// the columns past the picture hold a marker that the kernels must leave alone.
struct PackedImage {
    // 0xBEEF is above 4095, the largest 12-bit sample, so it cannot be confused with picture
    // content.
    static constexpr uint16_t kMarker = 0xBEEF;

    // v210 carries 4:2:2 video, so its two chroma planes have half the columns, rounded up: width
    // 7 gives 7, 4 and 4 columns and, with three extra, strides of 10, 7 and 7.
    PackedImage(Layout layout, int width, int height, int extraColumns = 3)
        : width(width), height(height)
    {
        const int widths[3] = {width, layout == Layout::kV210 ? (width + 1) / 2 : width,
                               layout == Layout::kV210 ? (width + 1) / 2 : width};
        for (int p = 0; p < 3; ++p) {
            columns[p] = widths[p];
            strides[p] = widths[p] + extraColumns;
            // Strides count samples, not bytes. The marker also fills the picture area at first,
            // so a sample that an unpacker skips shows up in the comparison.
            planes[p].assign(size_t(strides[p]) * height, kMarker);
        }
    }

    // A high of 0 stands for the full range of the given bits; otherwise bits is ignored. The same
    // seed gives the same picture, and only columns inside the picture are written, so the markers
    // survive.
    void Fill(unsigned seed, int bits, uint16_t low = 0, uint16_t high = 0)
    {
        std::mt19937 random(seed);
        const uint16_t top = high ? high : uint16_t((1 << bits) - 1);
        std::uniform_int_distribution<int> value(low, top);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < columns[p]; ++x)
                    planes[p][size_t(y) * strides[p] + x] = uint16_t(value(random));
    }

    // The pointers lead into this image's own vectors, so the image must outlive their use.
    Planes16 Target()
    {
        return {{planes[0].data(), planes[1].data(), planes[2].data()}, strides};
    }
    ConstPlanes16 Source() const
    {
        return {{planes[0].data(), planes[1].data(), planes[2].data()}, strides};
    }

    int width, height;
    // Samples per row that belong to the picture, for each plane; strides adds the marker columns
    // to this.
    std::array<int, 3> columns{};
    std::array<int, 3> strides{};
    std::array<std::vector<uint16_t>, 3> planes;
};

// Passes the kernel's success flag on so that tests can assert it. rowBytes is the distance
// between packed rows and may exceed what the samples need.
bool Pack(Layout layout, const PackedImage& image, uint8_t* bytes, size_t rowBytes, ThreadPool* pool)
{
    switch (layout) {
    case Layout::kV210:
        return PackV210(image.Source(), bytes, rowBytes, image.width, image.height, pool);
    case Layout::kR12B:
    case Layout::kR12L:
        return PackRGB12(To12(layout), image.Source(), bytes, rowBytes, image.width, image.height, pool);
    default:
        return PackRGB10(To10(layout), image.Source(), bytes, rowBytes, image.width, image.height, pool);
    }
}

// The picture size is taken from the destination, so image must be built with the layout and size
// that the bytes were packed with.
bool Unpack(Layout layout, const uint8_t* bytes, size_t rowBytes, PackedImage& image, ThreadPool* pool)
{
    switch (layout) {
    case Layout::kV210:
        return UnpackV210(bytes, rowBytes, image.width, image.height, image.Target(), pool);
    case Layout::kR12B:
    case Layout::kR12L:
        return UnpackRGB12(To12(layout), bytes, rowBytes, image.width, image.height, image.Target(), pool);
    default:
        return UnpackRGB10(To10(layout), bytes, rowBytes, image.width, image.height, image.Target(), pool);
    }
}

// Walks the whole stride, not just the picture, so that an overwritten marker fails too. It stops
// at the first difference to report one message instead of thousands. Both images need the same
// layout, size and extra columns, because the bounds come from expected alone.
void ExpectSamePlanes(const PackedImage& expected, const PackedImage& actual, const std::string& what)
{
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.strides[p]; ++x) {
                const size_t i = size_t(y) * expected.strides[p] + x;
                if (expected.planes[p][i] != actual.planes[p][i]) {
                    ADD_FAILURE() << what << ": plane " << p << " row " << y << " column " << x << " is "
                                  << actual.planes[p][i] << ", expected " << expected.planes[p][i];
                    return;
                }
            }
        }
    }
}

} // namespace

// Single words and groups with known bit patterns.
TEST(PackedPixelsTest, UnpacksKnownWords)
{
    struct Case {
        RGB10Layout layout;
        std::array<uint8_t, 4> bytes;
        uint16_t red, green, blue;
    };
    // Bytes 3F F0 00 00 read big-endian are 0x3FF00000, with r210's red in bits 20 to 29, hence
    // 1023. R10b keeps red in the top ten bits, 0xFFC00000, and R10l stores that same word
    // little-endian, as 00 00 C0 FF.
    const Case cases[] = {
        {RGB10Layout::kR210, {0x3F, 0xF0, 0x00, 0x00}, 1023, 0, 0},
        {RGB10Layout::kR210, {0x00, 0x0F, 0xFC, 0x00}, 0, 1023, 0},
        {RGB10Layout::kR210, {0x00, 0x00, 0x03, 0xFF}, 0, 0, 1023},
        {RGB10Layout::kR210, {0xC0, 0x00, 0x00, 0x00}, 0, 0, 0}, // the two top bits carry nothing
        {RGB10Layout::kR10b, {0xFF, 0xC0, 0x00, 0x00}, 1023, 0, 0},
        {RGB10Layout::kR10b, {0x00, 0x00, 0x0F, 0xFC}, 0, 0, 1023},
        {RGB10Layout::kR10b, {0x00, 0x00, 0x00, 0x03}, 0, 0, 0},
        {RGB10Layout::kR10l, {0x00, 0x00, 0xC0, 0xFF}, 1023, 0, 0},
        {RGB10Layout::kR10l, {0xFC, 0x0F, 0x00, 0x00}, 0, 0, 1023},
        {RGB10Layout::kR10l, {0x03, 0x00, 0x00, 0x00}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so an expected 0 proves that the channel was
        // written.
        uint16_t r = 9, g = 9, b = 9;
        UnpackRGB10Word(c.layout, c.bytes.data(), r, g, b);
        EXPECT_EQ(r, c.red);
        EXPECT_EQ(g, c.green);
        EXPECT_EQ(b, c.blue);
        // Compared by unpacking again, not byte for byte: a word such as C0 00 00 00 has unused
        // bits set, which its three samples cannot bring back.
        std::array<uint8_t, 4> packed{};
        PackRGB10Word(c.layout, c.red, c.green, c.blue, packed.data());
        uint16_t r2, g2, b2;
        UnpackRGB10Word(c.layout, packed.data(), r2, g2, b2);
        EXPECT_EQ(std::tie(r2, g2, b2), std::tie(c.red, c.green, c.blue));
    }

    // 12-bit, big-endian words: value 0 is the low nibble of byte 2 and byte 3, value 1 byte 1 and the
    // high nibble of byte 2, value 2 the low nibble of byte 7 and byte 0, value 7 byte 8 and the high
    // nibble of byte 9.
    const uint8_t bytes[12] = {0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00, 0x00, 0x05, 0xE6, 0xF7, 0x00, 0x00};
    uint16_t values[8];
    UnpackRGB12Words(RGB12Layout::kR12B, bytes, values);
    // Byte 2 is C3: its low nibble 3 goes above D4 to make 0x3D4, and its high nibble C goes below
    // B2 to make 0xB2C.
    EXPECT_EQ(values[0], 0x3D4);
    EXPECT_EQ(values[1], 0xB2C);
    EXPECT_EQ(values[2], 0x5A1);
    EXPECT_EQ(values[7], 0xE6F);
    // Little-endian words: value 0 is byte 0 and the low nibble of byte 1.
    UnpackRGB12Words(RGB12Layout::kR12L, bytes, values);
    // Byte 0 gives the low eight bits, A1, and B2's low nibble the top four. Value 1 is C3
    // followed by B2's high nibble.
    EXPECT_EQ(values[0], 0x2A1);
    EXPECT_EQ(values[1], 0xC3B);
}

TEST(PackedPixelsTest, CardRowBytes)
{
    struct Case {
        Layout layout;
        int width;
        size_t rowBytes;
    };
    // The v210 rows are multiples of 128 bytes: 1280 pixels need 214 groups of 16 bytes, 3424,
    // which becomes 3456. The 10-bit RGB rows are multiples of 256: 1281 words take 5124 bytes,
    // which becomes 5376. The 12-bit rows hold whole groups of eight pixels in 36 bytes, so 1281
    // pixels take 161 groups, or 5796 bytes, and a single pixel takes 36.
    const Case cases[] = {
        {Layout::kV210, 1920, 5120}, {Layout::kV210, 1280, 3456}, {Layout::kV210, 720, 1920},
        {Layout::kR210, 1920, 7680}, {Layout::kR210, 720, 3072},  {Layout::kR210, 1281, 5376},
        {Layout::kR12B, 4096, 18432}, {Layout::kR12B, 1281, 5796}, {Layout::kR12L, 1, 36},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardRowBytes(c.layout, c.width), c.rowBytes) << Name(c.layout) << " " << c.width;
    // A partial 12-bit group needs only the word triples that hold its values.
    EXPECT_EQ(RGB12MinRowBytes(1281), 160u * 36 + 12);
    // 1283 pixels leave three over, which is nine values. A 12-byte triple holds eight, so a
    // second one is needed.
    EXPECT_EQ(RGB12MinRowBytes(1283), 160u * 36 + 24);
    EXPECT_EQ(RGB12MinRowBytes(1287), 160u * 36 + 36);
}

// Every layout at widths that leave padded rows and partial groups, with card rows and with rows
// longer than the card's: packing then unpacking gives back every sample, touches no byte of a
// row's padding and no plane sample past the picture, and the pool gives the same bytes as one
// thread.
TEST(PackedPixelsTest, RoundTripsEveryLayoutAtOddWidths)
{
    ThreadPool pool(4);
    const Layout layouts[] = {Layout::kV210, Layout::kR210, Layout::kR10b,
                              Layout::kR10l, Layout::kR12B, Layout::kR12L};
    // 720 and 1920 fill both the six-pixel v210 groups and the eight-pixel 12-bit groups exactly;
    // 1280 fills only the latter, and the remaining widths leave a partial group in both.
    const int widths[] = {1, 5, 7, 9, 720, 1280, 1281, 1920};
    // Heights 1 and 3 give a pool of 4 fewer rows than its size, and 17 does not divide evenly by
    // it.
    const int heights[] = {1, 3, 17};
    constexpr uint8_t kPadding = 0xA5;
    for (const Layout layout : layouts) {
        for (const int width : widths) {
            for (const int height : heights) {
                // 52 is not a multiple of 16, so with the longer rows of v210 and 10-bit RGB,
                // successive rows start at different 16-byte offsets.
                for (const size_t extra : {size_t(0), size_t(52)}) {
                    const std::string what = std::string(Name(layout)) + " " + std::to_string(width) + "x" +
                                             std::to_string(height) + " +" + std::to_string(extra);
                    const size_t rowBytes = CardRowBytes(layout, width) + extra;
                    PackedImage source(layout, width, height);
                    source.Fill(width * 31 + height, Bits(layout));

                    // Both buffers start with the same padding value, so comparing them whole also
                    // covers the bytes that packing leaves alone.
                    std::vector<uint8_t> single(rowBytes * height, kPadding);
                    std::vector<uint8_t> pooled(rowBytes * height, kPadding);
                    ASSERT_TRUE(Pack(layout, source, single.data(), rowBytes, nullptr)) << what;
                    ASSERT_TRUE(Pack(layout, source, pooled.data(), rowBytes, &pool)) << what;
                    EXPECT_EQ(single, pooled) << what;
                    // For example, one R12B pixel uses 12 bytes of a 36-byte card row, so bytes 12
                    // to 35 must still hold the padding value.
                    const size_t used = MinRowBytes(layout, width);
                    for (int y = 0; y < height; ++y)
                        for (size_t i = used; i < rowBytes; ++i)
                            ASSERT_EQ(single[y * rowBytes + i], kPadding) << what << " row " << y << " byte " << i;

                    // The cast gives both list elements one type; a bare nullptr next to &pool
                    // would not compile here.
                    for (ThreadPool* runner : {static_cast<ThreadPool*>(nullptr), &pool}) {
                        PackedImage back(layout, width, height);
                        ASSERT_TRUE(Unpack(layout, single.data(), rowBytes, back, runner)) << what;
                        ExpectSamePlanes(source, back, what + (runner ? " pool" : " single"));
                    }
                }
            }
        }
    }
}

// A partial last group read from rows that end right after its last word, and written into them.
TEST(PackedPixelsTest, PartialGroupsStayWithinTightRows)
{
    const Layout layouts[] = {Layout::kV210, Layout::kR12B, Layout::kR12L};
    for (const Layout layout : layouts) {
        // Widths 1 to 17 reach every remainder of a six-pixel and of an eight-pixel group.
        for (int width = 1; width <= 17; ++width) {
            const std::string what = std::string(Name(layout)) + " " + std::to_string(width);
            const size_t rowBytes = MinRowBytes(layout, width);
            // Without spare columns, a write past the end of the last row leaves the allocation
            // instead of landing on a marker.
            PackedImage source(layout, width, 2, 0);
            source.Fill(width, Bits(layout));
            // Exactly sized, so the sanitizer build sees a read or write past the last row.
            std::vector<uint8_t> bytes(rowBytes * 2);
            ASSERT_TRUE(Pack(layout, source, bytes.data(), rowBytes, nullptr)) << what;
            PackedImage back(layout, width, 2, 0);
            ASSERT_TRUE(Unpack(layout, bytes.data(), rowBytes, back, nullptr)) << what;
            ExpectSamePlanes(source, back, what);
        }
    }
}

TEST(PackedPixelsTest, RefusesRowsTooShortAndEmptyPictures)
{
    PackedImage image(Layout::kR210, 64, 2);
    // Large enough for each of these calls, so a refusal comes from the arguments and not from the
    // buffer.
    std::vector<uint8_t> bytes(1024);
    // 64 pixels of 4 bytes need 256, so 255 is one byte short. The next three calls use 256 and
    // spoil one other argument each.
    EXPECT_FALSE(UnpackRGB10(RGB10Layout::kR210, bytes.data(), 255, 64, 2, image.Target(), nullptr));
    EXPECT_FALSE(UnpackRGB10(RGB10Layout::kR210, bytes.data(), 256, 0, 2, image.Target(), nullptr));
    EXPECT_FALSE(UnpackRGB10(RGB10Layout::kR210, bytes.data(), 256, 64, 0, image.Target(), nullptr));
    EXPECT_FALSE(UnpackRGB10(RGB10Layout::kR210, nullptr, 256, 64, 2, image.Target(), nullptr));
    PackedImage v210(Layout::kV210, 7, 2);
    // Seven pixels reach into a second 16-byte group, and 31 bytes is one short of two groups.
    EXPECT_FALSE(UnpackV210(bytes.data(), 31, 7, 2, v210.Target(), nullptr));
    EXPECT_FALSE(PackRGB12(RGB12Layout::kR12L, image.Source(), bytes.data(), RGB12MinRowBytes(64) - 1, 64, 2, nullptr));
    // A refused call must not have written anything: plane 0 still holds only the marker.
    EXPECT_TRUE(std::all_of(image.planes[0].begin(), image.planes[0].end(),
                            [](uint16_t s) { return s == PackedImage::kMarker; }));
}

// FFmpeg's own v210 and r210 coders agree with ours in both directions.
namespace {

// FFmpeg's free functions take the address of a pointer and set it to null. Here and in the next
// two deleters that affects only the by-value parameter, which is why it is not const.
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Our planes as an FFmpeg frame: v210 in yuv422p10, r210 in gbrp10 (planes G, B, R).
FramePtr ToAVFrame(Layout layout, const PackedImage& image)
{
    FramePtr frame(av_frame_alloc());
    // Format and size must be set before av_frame_get_buffer, which derives the plane allocations
    // from them.
    frame->format = layout == Layout::kV210 ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_GBRP10LE;
    frame->width = image.width;
    frame->height = image.height;
    if (av_frame_get_buffer(frame.get(), 0) != 0)
        return nullptr;
    for (int p = 0; p < 3; ++p) {
        // Our planes are R, G, B, so for r210 plane 0 goes to 2, plane 1 to 0 and plane 2 to 1.
        // Rows are copied one at a time because linesize counts bytes and may include padding,
        // while our strides count samples.
        const int target = layout == Layout::kV210 ? p : (p == 0 ? 2 : p - 1);
        for (int y = 0; y < image.height; ++y)
            std::memcpy(frame->data[target] + size_t(y) * frame->linesize[target],
                        image.planes[p].data() + size_t(y) * image.strides[p], image.columns[p] * 2);
    }
    return frame;
}

// The inverse of ToAVFrame, with the same plane mapping read the other way. Only picture columns
// are copied, so the markers remain for ExpectSamePlanes.
void FromAVFrame(Layout layout, const AVFrame* frame, PackedImage& image)
{
    for (int p = 0; p < 3; ++p) {
        const int source = layout == Layout::kV210 ? p : (p == 0 ? 2 : p - 1);
        for (int y = 0; y < image.height; ++y)
            std::memcpy(image.planes[p].data() + size_t(y) * image.strides[p],
                        frame->data[source] + size_t(y) * frame->linesize[source], image.columns[p] * 2);
    }
}

// Handles v210 and treats any other layout as r210. The result is null when this FFmpeg build
// lacks the coder or the coder refuses to open.
CodecPtr OpenCodec(Layout layout, bool encoder, int width, int height)
{
    const AVCodecID id = layout == Layout::kV210 ? AV_CODEC_ID_V210 : AV_CODEC_ID_R210;
    const AVCodec* codec = encoder ? avcodec_find_encoder(id) : avcodec_find_decoder(id);
    if (!codec)
        return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    context->width = width;
    context->height = height;
    context->pix_fmt = layout == Layout::kV210 ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_GBRP10LE;
    // An encoder does not open without a valid time base; the rate itself has no effect on the
    // samples.
    context->time_base = {1, 25};
    // Frame threading would delay output, and the tests expect a result right after the first
    // frame or packet is sent.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) != 0)
        return nullptr;
    return context;
}

} // namespace

TEST(PackedPixelsTest, MatchesFFmpegCoders)
{
    for (const Layout layout : {Layout::kV210, Layout::kR210}) {
        for (const int width : {720, 1280, 1920}) {
            const int height = 9;
            const std::string what = std::string(Name(layout)) + " " + std::to_string(width);
            const size_t rowBytes = CardRowBytes(layout, width);
            PackedImage source(layout, width, height);
            // FFmpeg's v210 encoder clips to the legal range 4 to 1019.
            source.Fill(width, 10, 4, 1019);

            // FFmpeg encodes, we unpack.
            auto encoder = OpenCodec(layout, true, width, height);
            ASSERT_TRUE(encoder) << what;
            auto frame = ToAVFrame(layout, source);
            ASSERT_TRUE(frame);
            PacketPtr packet(av_packet_alloc());
            ASSERT_EQ(avcodec_send_frame(encoder.get(), frame.get()), 0) << what;
            ASSERT_EQ(avcodec_receive_packet(encoder.get(), packet.get()), 0) << what;
            // Equal sizes confirm that our card row length is also the one FFmpeg uses, so its
            // rows can be read with rowBytes.
            ASSERT_EQ(size_t(packet->size), rowBytes * height) << what;
            PackedImage ours(layout, width, height);
            ASSERT_TRUE(Unpack(layout, packet->data, rowBytes, ours, nullptr));
            ExpectSamePlanes(source, ours, what + " from FFmpeg");

            // We pack, FFmpeg decodes.
            PacketPtr packed(av_packet_alloc());
            ASSERT_EQ(av_new_packet(packed.get(), int(rowBytes * height)), 0);
            // av_new_packet leaves the payload uninitialised and Pack does not write row padding,
            // so the padding is given a defined value first.
            std::memset(packed->data, 0, rowBytes * height);
            ASSERT_TRUE(Pack(layout, source, packed->data, rowBytes, nullptr));
            auto decoder = OpenCodec(layout, false, width, height);
            ASSERT_TRUE(decoder) << what;
            FramePtr decoded(av_frame_alloc());
            ASSERT_EQ(avcodec_send_packet(decoder.get(), packed.get()), 0) << what;
            ASSERT_EQ(avcodec_receive_frame(decoder.get(), decoded.get()), 0) << what;
            // FromAVFrame copies two-byte samples in a fixed plane order, so the format has to be
            // confirmed before it runs.
            ASSERT_EQ(decoded->format, layout == Layout::kV210 ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_GBRP10LE);
            PackedImage theirs(layout, width, height);
            FromAVFrame(layout, decoded.get(), theirs);
            ExpectSamePlanes(source, theirs, what + " to FFmpeg");
        }
    }
}
