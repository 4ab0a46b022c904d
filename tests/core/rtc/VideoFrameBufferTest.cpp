/*
 * Checks the frame buffer kinds and the types around them: the buffer pool, the frame builder,
 * colour space and reference counting. A table of kinds, each with a maker and a copier, feeds the
 * parameterised tests, which send a flat-coloured buffer through copying, cropping, scaling and
 * conversion and compare the outcome as I420. Since the colour is flat, the expected samples are
 * the same at any size or crop. The typed tests look at what a flat picture cannot show: padding,
 * the position of the planes in memory and black at each bit depth.
 */
#include "rtc/video/ColorSpace.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I420ABuffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/video/NV12Buffer.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoFrameBufferPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <type_traits>

using namespace Halvoren::RTC;
// The core has a VideoFrameBuffer of its own; test files built with this one may see both.
using RtcFrameBuffer = Halvoren::RTC::VideoFrameBuffer;

namespace {

// Flat colour in every plane: luma Y, chroma U and V (8-bit values; 10-bit kinds get them times 4).
constexpr int kY = 100, kU = 60, kV = 200;

// Writes row by row through the strides, so padding between rows keeps its old content. Counts are
// in samples, not bytes, and the chroma size comes from the buffer, which lets one template serve
// every planar subsampling. With scale 4 the 8-bit value 200 becomes 800 in a 10-bit buffer.
template <typename Buffer>
void FillPlanar(Buffer& buffer, int scale)
{
    for (int row = 0; row < buffer.height(); ++row)
        std::fill_n(buffer.MutableDataY() + row * buffer.StrideY(), buffer.width(), kY * scale);
    for (int row = 0; row < buffer.ChromaHeight(); ++row) {
        std::fill_n(buffer.MutableDataU() + row * buffer.StrideU(), buffer.ChromaWidth(), kU * scale);
        std::fill_n(buffer.MutableDataV() + row * buffer.StrideV(), buffer.ChromaWidth(), kV * scale);
    }
}

// One row of the parameter table. The function objects hide the concrete buffer class, so the
// tests work through the base type alone.
struct Kind {
    const char* name;
    RtcFrameBuffer::Type type;
    std::function<scoped_refptr<RtcFrameBuffer>(int, int)> make; // filled with the flat colour
    std::function<scoped_refptr<RtcFrameBuffer>(const RtcFrameBuffer&)> copy;
};

// Builds the table row for a buffer class with separate Y, U and V planes. The copier casts to
// Interface without a check, so it may be given only buffers of the kind that Interface describes.
// A size refused by Create comes back from the maker as null, unfilled.
template <typename Buffer, typename Interface>
Kind PlanarKind(const char* name, RtcFrameBuffer::Type type, int scale)
{
    return {name, type,
            [scale](int w, int h) -> scoped_refptr<RtcFrameBuffer> {
                auto buffer = Buffer::Create(w, h);
                if (buffer)
                    FillPlanar(*buffer, scale);
                return buffer;
            },
            [](const RtcFrameBuffer& b) -> scoped_refptr<RtcFrameBuffer> {
                return Buffer::Copy(static_cast<const Interface&>(b));
            }};
}

std::vector<Kind> AllKinds()
{
    std::vector<Kind> kinds = {
        PlanarKind<I420Buffer, I420BufferInterface>("I420", RtcFrameBuffer::Type::kI420, 1),
        PlanarKind<I422Buffer, I422BufferInterface>("I422", RtcFrameBuffer::Type::kI422, 1),
        PlanarKind<I444Buffer, I444BufferInterface>("I444", RtcFrameBuffer::Type::kI444, 1),
        PlanarKind<I010Buffer, I010BufferInterface>("I010", RtcFrameBuffer::Type::kI010, 4),
        PlanarKind<I210Buffer, I210BufferInterface>("I210", RtcFrameBuffer::Type::kI210, 4),
        PlanarKind<I410Buffer, I410BufferInterface>("I410", RtcFrameBuffer::Type::kI410, 4),
    };
    // NV12 interleaves U and V in one plane, which FillPlanar cannot write, so the colour goes
    // into an I420 buffer that is then converted.
    kinds.push_back({"NV12", RtcFrameBuffer::Type::kNV12,
                     [](int w, int h) -> scoped_refptr<RtcFrameBuffer> {
                         auto i420 = I420Buffer::Create(w, h);
                         FillPlanar(*i420, 1);
                         return NV12Buffer::Copy(*i420);
                     },
                     [](const RtcFrameBuffer& b) -> scoped_refptr<RtcFrameBuffer> {
                         // ToI420() cannot be called on a const buffer, hence the cast. The copy
                         // passes through I420 and back, so it exercises both directions of the
                         // conversion.
                         auto i420 = const_cast<RtcFrameBuffer&>(b).ToI420();
                         return NV12Buffer::Copy(*i420);
                     }});
    kinds.push_back({"I420A", RtcFrameBuffer::Type::kI420A,
                     [](int w, int h) -> scoped_refptr<RtcFrameBuffer> {
                         auto buffer = I420ABuffer::Create(w, h);
                         FillPlanar(*buffer, 1);
                         // FillPlanar does not reach the alpha plane; 255 makes every pixel
                         // opaque.
                         for (int row = 0; row < h; ++row)
                             std::fill_n(buffer->MutableDataA() + row * buffer->StrideA(), w, 255);
                         return buffer;
                     },
                     [](const RtcFrameBuffer& b) -> scoped_refptr<RtcFrameBuffer> {
                         return I420ABuffer::Copy(*b.GetI420A());
                     }});
    return kinds;
}

// Compares each visible sample with the flat colour and allows a difference of 1 for rounding in
// scaling or depth conversion. The ASSERT macros leave only this function, so a caller carries on
// after a failure here.
void ExpectFlatI420(const I420BufferInterface& i420, int width, int height)
{
    ASSERT_EQ(i420.width(), width);
    ASSERT_EQ(i420.height(), height);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            ASSERT_NEAR(i420.DataY()[row * i420.StrideY() + col], kY, 1) << row << "," << col;
    for (int row = 0; row < i420.ChromaHeight(); ++row)
        for (int col = 0; col < i420.ChromaWidth(); ++col) {
            ASSERT_NEAR(i420.DataU()[row * i420.StrideU() + col], kU, 1) << row << "," << col;
            ASSERT_NEAR(i420.DataV()[row * i420.StrideV() + col], kV, 1) << row << "," << col;
        }
}

// GoogleTest finds this through argument-dependent lookup and prints the name where it would
// otherwise dump the bytes of the object.
void PrintTo(const Kind& kind, std::ostream* os)
{
    *os << kind.name;
}

class BufferKinds : public testing::TestWithParam<Kind> {};

// Even, odd and one-pixel sizes: the odd ones catch chroma rounding and stride mistakes.
TEST_P(BufferKinds, CreateCopyConvertAndScaleKeepContentAndKind)
{
    const Kind& kind = GetParam();
    for (auto [w, h] : {std::pair{64, 48}, {17, 9}, {1, 1}, {33, 2}}) {
        SCOPED_TRACE(testing::Message() << kind.name << " " << w << "x" << h);
        auto buffer = kind.make(w, h);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->type(), kind.type);

        auto copy = kind.copy(*buffer);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->type(), kind.type);
        // I420 is the common ground for comparison: 10-bit samples come back to 8 bits, so 800 has
        // to read as 200 again.
        auto i420 = copy->ToI420();
        ASSERT_TRUE(i420);
        ExpectFlatI420(*i420, w, h);

        // Crop the lower right part and scale it up and down: same kind, requested size, same colour.
        for (auto [sw, sh] : {std::pair{w * 2, h * 2}, {std::max(1, w / 2), std::max(1, h / 2)}}) {
            // For 17x9 the crop starts at 5,3 and measures 12x6, scaled to 34x18 and then to 8x4.
            // For 1x1 the offset is 0 and std::max keeps the halved size at 1, as a size of 0
            // would be refused.
            auto scaled = buffer->CropAndScale(w / 3, h / 3, w - w / 3, h - h / 3, sw, sh);
            ASSERT_TRUE(scaled);
            EXPECT_EQ(scaled->type(), kind.type);
            ExpectFlatI420(*scaled->ToI420(), sw, sh);
        }
    }
}

TEST_P(BufferKinds, TypedViewsMatchTheKindOnly)
{
    auto buffer = GetParam().make(8, 8);
    const auto type = buffer->type();
    // I420A is the one kind that answers to two getters, because it is I420 with an alpha plane
    // added. For the other kinds a getter that does not match has to return null.
    EXPECT_EQ(buffer->GetI420() != nullptr, type == RtcFrameBuffer::Type::kI420 || type == RtcFrameBuffer::Type::kI420A);
    EXPECT_EQ(buffer->GetI420A() != nullptr, type == RtcFrameBuffer::Type::kI420A);
    EXPECT_EQ(buffer->GetI422() != nullptr, type == RtcFrameBuffer::Type::kI422);
    EXPECT_EQ(buffer->GetI444() != nullptr, type == RtcFrameBuffer::Type::kI444);
    EXPECT_EQ(buffer->GetI010() != nullptr, type == RtcFrameBuffer::Type::kI010);
    EXPECT_EQ(buffer->GetI210() != nullptr, type == RtcFrameBuffer::Type::kI210);
    EXPECT_EQ(buffer->GetI410() != nullptr, type == RtcFrameBuffer::Type::kI410);
    EXPECT_EQ(buffer->GetNV12() != nullptr, type == RtcFrameBuffer::Type::kNV12);
}

// The name becomes part of the test's name, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(All, BufferKinds, testing::ValuesIn(AllKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// The kinds share one implementation parameterised by sample type, bit depth and subsampling: padded
// strides, black at the kind's depth and whole-block zeroing are where a wrong parameter shows.
template <typename Buffer>
class PlanarLayouts : public testing::Test {};
using PlanarBuffers = testing::Types<I420Buffer, I422Buffer, I444Buffer, I010Buffer, I210Buffer, I410Buffer>;
TYPED_TEST_SUITE(PlanarLayouts, PlanarBuffers);

// Runs once per planar class on a small buffer of odd size with padding after every row, and
// follows it through zeroing, blackening, copying and conversion.
TYPED_TEST(PlanarLayouts, PaddedStridesBlackAndZeroingCoverTheWholeBlock)
{
    using Pixel = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<TypeParam>().DataY())>>;
    constexpr int w = 7, h = 5, pad = 9;
    // The chroma width depends on the subsampling of the class, so a throwaway buffer is asked for
    // it.
    const int chromaWidth = TypeParam::Create(w, h)->ChromaWidth();
    // The U and V strides differ by 3, so code that takes one for the other lands on the wrong
    // sample.
    auto buffer = TypeParam::Create(w, h, w + pad, chromaWidth + pad, chromaWidth + pad + 3);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->StrideV(), chromaWidth + pad + 3);
    // Counts the whole block, padding included. For I444, whose chroma is as large as its luma,
    // that is 16 * 5 + (16 + 19) * 5 = 255 samples.
    const size_t samples = size_t(buffer->StrideY()) * h
        + size_t(buffer->StrideU() + buffer->StrideV()) * buffer->ChromaHeight();
    // The end of V has to be the end of the block: the planes lie in one piece, which lets the
    // fill and the count below run over them as a single array.
    EXPECT_EQ(buffer->DataV() + size_t(buffer->StrideV()) * buffer->ChromaHeight(), buffer->DataY() + samples);

    // A non-zero pattern over everything, so that the zeros counted afterwards must come from
    // InitializeData() and not from fresh memory.
    std::fill_n(buffer->MutableDataY(), samples, Pixel(0x5a));
    buffer->InitializeData();
    EXPECT_EQ(std::count(buffer->DataY(), buffer->DataY() + samples, Pixel(0)), std::ptrdiff_t(samples));

    TypeParam::SetBlack(buffer.get());
    // Samples wider than one byte hold 10 bits here, so black is 64 and 512 in place of 16 and
    // 128.
    const int scale = sizeof(Pixel) == 1 ? 1 : 4;
    // The last visible sample of the last row, here and for V below, shows that the fill went all
    // the way through the plane.
    EXPECT_EQ(buffer->DataY()[(h - 1) * buffer->StrideY() + w - 1], 16 * scale);
    EXPECT_EQ(buffer->DataV()[(buffer->ChromaHeight() - 1) * buffer->StrideV() + chromaWidth - 1], 128 * scale);
    EXPECT_EQ(buffer->DataY()[w], 0); // padding left alone

    // A padded source copies into a packed buffer and converts to the same black.
    auto copy = TypeParam::Copy(*buffer);
    ASSERT_TRUE(copy);
    // The copy keeps the picture but not the source's stride of 16: its rows are packed at 7.
    EXPECT_EQ(copy->StrideY(), w);
    auto i420 = copy->ToI420();
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            ASSERT_EQ(i420->DataY()[row * i420->StrideY() + col], 16) << row << "," << col;
    for (int row = 0; row < i420->ChromaHeight(); ++row)
        for (int col = 0; col < i420->ChromaWidth(); ++col) {
            ASSERT_EQ(i420->DataU()[row * i420->StrideU() + col], 128) << row << "," << col;
            ASSERT_EQ(i420->DataV()[row * i420->StrideV() + col], 128) << row << "," << col;
        }
}

// A refused size gives a null buffer, while a crop that does not fit still gives a picture.
TEST(VideoFrameBuffer, ImpossibleSizesAndCropsAreRefusedOrClamped)
{
    EXPECT_FALSE(I420Buffer::Create(0, 10));
    EXPECT_FALSE(I420Buffer::Create(10, -1));
    EXPECT_FALSE(I420Buffer::Create(10, 10, 8, 5, 5)); // stride below width
    EXPECT_FALSE(I010Buffer::Create(100000, 2));
    // Ten pixels need five interleaved UV pairs, so 10 samples per row; a stride of 8 is too
    // short.
    EXPECT_FALSE(NV12Buffer::Create(10, 10, 10, 8));

    // A crop rectangle outside the picture is clamped into it, not read out of bounds.
    auto buffer = PlanarKind<I420Buffer, I420BufferInterface>("", RtcFrameBuffer::Type::kI420, 1).make(16, 16);
    // The left edge lies beyond the 16-pixel width, the top is negative and the size is too large,
    // so each of the crop values needs clamping.
    auto scaled = buffer->CropAndScale(40, -5, 100, 100, 8, 8);
    ASSERT_TRUE(scaled);
    ExpectFlatI420(*scaled->ToI420(), 8, 8);
}

TEST(VideoFrameBuffer, RotateSwapsSidesAndMovesPixels)
{
    auto buffer = I420Buffer::Create(4, 2);
    I420Buffer::SetBlack(buffer.get());
    // Row 0, column 3. One bright sample on black makes the direction of the turn visible, which
    // the size alone would not. Turning clockwise takes it to column 1 of row 3.
    buffer->MutableDataY()[3] = 235; // top right
    auto rotated = I420Buffer::Rotate(*buffer, kVideoRotation_90);
    ASSERT_EQ(rotated->width(), 2);
    ASSERT_EQ(rotated->height(), 4);
    // Clockwise: the top right corner ends at the bottom right.
    EXPECT_EQ(rotated->DataY()[3 * rotated->StrideY() + 1], 235);
}

// Follows one pool through reuse, exhaustion, shrinking and a change of format. The test's own
// references decide which buffers count as in use, so the order of the releases matters.
TEST(VideoFrameBufferPool, ReusesFreeBuffersAndHonoursTheLimit)
{
    // Asks for zeroed buffers and at most two of them.
    VideoFrameBufferPool pool(true, 2);
    auto a = pool.CreateI420Buffer(32, 16);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->DataY()[0], 0); // zero-initialised
    // A bare address for the comparison below; holding a reference instead would keep the buffer
    // in use and prevent its reuse.
    const void* first = a.get();
    a = nullptr;
    auto b = pool.CreateI420Buffer(32, 16);
    EXPECT_EQ(b.get(), first);
    auto c = pool.CreateI420Buffer(32, 16);
    EXPECT_NE(c.get(), b.get());
    EXPECT_FALSE(pool.CreateI420Buffer(32, 16)); // both in use
    // Shrinking fails while more buffers are in use than the new limit allows, and works once one
    // has been given back.
    EXPECT_FALSE(pool.Resize(1));
    c = nullptr;
    EXPECT_TRUE(pool.Resize(1));
    auto nv12 = pool.CreateNV12Buffer(32, 16);
    EXPECT_FALSE(nv12); // b still in use, limit one
    b = nullptr;
    // With a limit of one, the free I420 buffer has to make room for the new format.
    EXPECT_TRUE(pool.CreateI010Buffer(32, 16));
}

TEST(VideoFrame, BuilderCarriesTimingRotationAndColour)
{
    HdrMetadata hdr;
    hdr.max_content_light_level = 1000;
    const ColorSpace colour(ColorSpace::PrimaryID::kBT2020, ColorSpace::TransferID::kSMPTEST2084,
                            ColorSpace::MatrixID::kBT2020_NCL, ColorSpace::RangeID::kLimited,
                            ColorSpace::ChromaSiting::kUnspecified, ColorSpace::ChromaSiting::kUnspecified, &hdr);
    const int64_t now = TimeMicros();
    auto frame = VideoFrame::Builder()
                     .set_video_frame_buffer(I420Buffer::Create(6, 4))
                     .set_timestamp_us(now)
                     .set_rotation(kVideoRotation_270)
                     .set_color_space(colour)
                     .set_rtp_timestamp(90000)
                     .build();
    EXPECT_EQ(frame.width(), 6);
    // The size is the number of pixels, 6 * 4, not bytes.
    EXPECT_EQ(frame.size(), 24u);
    EXPECT_EQ(frame.timestamp_us(), now);
    // The render time is derived from the microsecond timestamp; integer division drops the
    // remainder, so 1999 us would read as 1 ms.
    EXPECT_EQ(frame.render_time_ms(), now / 1000);
    EXPECT_EQ(frame.rotation(), kVideoRotation_270);
    EXPECT_EQ(frame.rtp_timestamp(), 90000u);
    ASSERT_TRUE(frame.color_space());
    EXPECT_EQ(*frame.color_space(), colour);
    ASSERT_TRUE(frame.color_space()->hdr_metadata());
    EXPECT_EQ(frame.color_space()->hdr_metadata()->max_content_light_level, 1000u);
    // A frame built without a buffer reports a width of 0 and can still be asked.
    EXPECT_EQ(VideoFrame().width(), 0);
}

TEST(ColorSpace, RawCodePointsOutsideTheEnumerationsAreRefused)
{
    ColorSpace colour;
    struct Case {
        // A pointer to member lets one table drive setters of different properties.
        bool (ColorSpace::*set)(uint8_t);
        uint8_t value;
        bool accepted;
    };
    // Refused values also lie between accepted ones, such as 3 below 9 for the primaries and 19
    // below 32 for the transfer, so comparing with the largest value would not be enough. All
    // cases act on the same object, and their order matters for the checks after the loop.
    const Case cases[] = {
        {&ColorSpace::set_primaries_from_uint8, 9, true},   {&ColorSpace::set_primaries_from_uint8, 3, false},
        {&ColorSpace::set_primaries_from_uint8, 22, true},  {&ColorSpace::set_primaries_from_uint8, 23, false},
        {&ColorSpace::set_transfer_from_uint8, 18, true},   {&ColorSpace::set_transfer_from_uint8, 19, false},
        {&ColorSpace::set_transfer_from_uint8, 32, true},   {&ColorSpace::set_transfer_from_uint8, 64, false},
        {&ColorSpace::set_matrix_from_uint8, 0, true},      {&ColorSpace::set_matrix_from_uint8, 3, false},
        {&ColorSpace::set_matrix_from_uint8, 15, false},    {&ColorSpace::set_range_from_uint8, 2, true},
        {&ColorSpace::set_range_from_uint8, 4, false},      {&ColorSpace::set_chroma_siting_vertical_from_uint8, 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ((colour.*c.set)(c.value), c.accepted) << int(c.value);
    // A refused value must leave the property alone: these still hold the last accepted ones, 32,
    // 22 and 2, although a refused value followed each.
    EXPECT_EQ(colour.transfer(), ColorSpace::TransferID::kGAMMA26);
    EXPECT_EQ(colour.primaries(), ColorSpace::PrimaryID::kJEDECP22);
    EXPECT_EQ(colour.range(), ColorSpace::RangeID::kFull);

    HdrMetadata hdr;
    ColorSpace withHdr = colour;
    withHdr.set_hdr_metadata(&hdr);
    // Equality takes the metadata into account: a default HdrMetadata that is present differs from
    // none at all.
    EXPECT_NE(withHdr, colour);
    // Chromaticity coordinates run from 0 to 1, so 1.2 has to fail validation.
    hdr.mastering_metadata.primary_r.x = 1.2f;
    EXPECT_FALSE(hdr.Validate());
}

// Counts its destructions through a pointer, because the object itself is gone when the test
// looks. It does no reference counting of its own; make_ref_counted wraps it in a
// RefCountedObject, which is why the test casts to that type to ask for the count.
struct Counted : RefCountInterface {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }
    int* destroyed;
};

TEST(RefCounting, LastReferenceDeletesOnce)
{
    int destroyed = 0;
    {
        auto a = make_ref_counted<Counted>(&destroyed);
        scoped_refptr<RefCountInterface> b = a;
        // The copy into b made two references; the move hands a's over without adding one, so a
        // ends up empty and the count stays at two.
        scoped_refptr<Counted> c = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_FALSE(static_cast<RefCountedObject<Counted>*>(c.get())->HasOneRef());
        b = nullptr;
        EXPECT_TRUE(static_cast<RefCountedObject<Counted>*>(c.get())->HasOneRef());
    }
    // Exactly 1 rules out both a leak, which would leave 0, and a second deletion.
    EXPECT_EQ(destroyed, 1);

    // Has no RefCountInterface base, so the counting comes entirely from the wrapper, and
    // HasOneRef() can be called without a cast.
    struct Plain {
        int value = 7;
    };
    auto plain = make_ref_counted<Plain>();
    EXPECT_EQ(plain->value, 7);
    EXPECT_TRUE(plain->HasOneRef());
}

} // namespace
