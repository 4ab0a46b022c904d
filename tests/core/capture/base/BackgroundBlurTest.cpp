// Background blur: the compiled-in network on a photograph, blending with fixed-mask networks of the
// model tool, and every input it must hand back unchanged.
#include <cmath>
#include <fstream>
#include <iterator>

#include <QImage>
#include <gtest/gtest.h>
#include <libyuv.h>

#include "capture/BackgroundBlurProcessor.h"
#include "capture/SegmentationModel.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"

namespace Halvoren::Test {
namespace {

std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

RTC::VideoFrame FrameOf(const RTC::scoped_refptr<RTC::I420Buffer>& buffer)
{
    return RTC::VideoFrame::Builder()
        .set_video_frame_buffer(buffer)
        .set_timestamp_us(777)
        .set_rotation(RTC::kVideoRotation_90)
        .set_color_space(RTC::ColorSpace(RTC::ColorSpace::PrimaryID::kBT709, RTC::ColorSpace::TransferID::kBT709,
                                         RTC::ColorSpace::MatrixID::kBT709, RTC::ColorSpace::RangeID::kLimited))
        .build();
}

RTC::VideoFrame Astronaut()
{
    QImage image(QString::fromUtf8(HALVOREN_ASTRONAUT));
    EXPECT_FALSE(image.isNull());
    image = image.convertToFormat(QImage::Format_RGB888);
    auto buffer = RTC::I420Buffer::Create(image.width(), image.height());
    libyuv::RAWToI420(image.constBits(), int(image.bytesPerLine()), buffer->MutableDataY(), buffer->StrideY(),
                      buffer->MutableDataU(), buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(),
                      image.width(), image.height());
    return FrameOf(buffer);
}

// Luma detail of a region: the mean absolute difference of horizontal neighbours.
double Detail(const RTC::VideoFrame& frame, int x0, int y0, int size)
{
    const auto i420 = frame.video_frame_buffer()->GetI420();
    double sum = 0;
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size - 1; ++x)
            sum += std::abs(i420->DataY()[y * i420->StrideY() + x] - i420->DataY()[y * i420->StrideY() + x + 1]);
    return sum / (size * (size - 1));
}

double MeanDifference(const RTC::VideoFrame& a, const RTC::VideoFrame& b, int x0, int y0, int size)
{
    const auto i = a.video_frame_buffer()->GetI420();
    const auto j = b.video_frame_buffer()->GetI420();
    double sum = 0;
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            sum += std::abs(i->DataY()[y * i->StrideY() + x] - j->DataY()[y * j->StrideY() + x]);
    return sum / (size * size);
}

float MeanMask(const std::vector<float>& mask, int width, int x0, int y0, int size)
{
    double sum = 0;
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            sum += mask[size_t(y) * size_t(width) + size_t(x)];
    return float(sum / (size * size));
}

TEST(BackgroundBlurTest, KeepsTheAstronautsFaceAndBlursTheCorners)
{
    ASSERT_GT(kSelfieSegmentationONNXModelSize, 100000u) << "the build compiled in no segmentation model";
    BackgroundBlurProcessor blur;
    blur.SetEnabled(true);
    blur.SetBlurSigma(40);
    const auto input = Astronaut();
    const auto output = blur.ProcessFrame(input);
    ASSERT_EQ(output.width(), 512);
    ASSERT_EQ(output.height(), 512);
    EXPECT_EQ(output.timestamp_us(), 777);
    EXPECT_EQ(output.rotation(), RTC::kVideoRotation_90);
    EXPECT_EQ(output.color_space(), input.color_space());
    EXPECT_EQ(blur.GetKernelSizeForTesting(), 31);
    int width = 0;
    int height = 0;
    const auto mask = blur.GetMaskForTesting(width, height);
    ASSERT_EQ(width, 512);
    ASSERT_EQ(height, 512);
    // The face: a square around the middle of the upper half.
    EXPECT_GT(MeanMask(mask, width, 200, 80, 64), 0.5f);
    // The top corners are the wall and the flag behind her (her suit fills the bottom ones).
    for (int x : {0, 448})
        EXPECT_LT(MeanMask(mask, width, x, 0, 64), 0.5f) << x;
    EXPECT_LT(MeanDifference(input, output, 200, 80, 64), 6.0);
    // The top corners (the wall and the flag) lose most of their detail.
    for (int x : {0, 448})
        EXPECT_LT(Detail(output, x, 0, 64), 0.5 * Detail(input, x, 0, 64)) << x;
}

// A network of one constant map: the result is the blend of the frame and its blurred background
// with exactly that weight.
TEST(BackgroundBlurTest, BlendingFollowsAFixedMask)
{
    // Detail on the left half, flat on the right.
    auto buffer = RTC::I420Buffer::Create(320, 240);
    RTC::I420Buffer::SetBlack(buffer.get());
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            buffer->MutableDataY()[y * buffer->StrideY() + x] = uint8_t(x < 160 ? ((x / 4 + y / 4) % 2 ? 200 : 40) : 120);
    const auto input = FrameOf(buffer);
    std::map<std::string, RTC::VideoFrame> results;
    std::vector<std::vector<char>> models;
    for (const char* name : {"0", "0.5", "1"}) {
        models.push_back(ReadFile(std::string(HALVOREN_MASK_MODELS) + "/mask-" + name + ".onnx"));
        BackgroundBlurProcessor blur;
        blur.SetModelForTesting(models.back().data(), models.back().size());
        blur.SetEnabled(true);
        blur.SetBlurSigma(40);
        results.emplace(name, blur.ProcessFrame(input));
    }
    const auto y = [](const RTC::VideoFrame& frame, int x, int row) {
        const auto i420 = frame.video_frame_buffer()->GetI420();
        return int(i420->DataY()[row * i420->StrideY() + x]);
    };
    // Weight 1: the frame itself (through one colour conversion each way); the flat half survives
    // every weight.
    EXPECT_LT(MeanDifference(input, results.at("1"), 0, 0, 160), 2.0);
    for (const auto& [name, frame] : results)
        EXPECT_NEAR(y(frame, 300, 120), 120, 2) << name;
    // Weight 0 loses the pattern; weight 0.5 is their mean, pixel by pixel.
    EXPECT_LT(Detail(results.at("0"), 20, 20, 100), 0.3 * Detail(input, 20, 20, 100));
    int worst = 0;
    for (int row = 0; row < 240; row += 3)
        for (int x = 0; x < 320; x += 3)
            worst = std::max(worst, std::abs(2 * y(results.at("0.5"), x, row) - y(results.at("0"), x, row) -
                                             y(results.at("1"), x, row)));
    EXPECT_LE(worst, 3);
}

// Every input blur cannot handle comes back as it went in.
TEST(BackgroundBlurTest, UnusableInputPassesUnchanged)
{
    const auto fixedMask = ReadFile(std::string(HALVOREN_MASK_MODELS) + "/mask-0.onnx");
    const auto twoMaps = ReadFile(std::string(HALVOREN_MASK_MODELS) + "/mask-two-maps.onnx");
    const std::vector<char> garbage(4096, '\x5a');
    struct Case {
        const char* name;
        const std::vector<char>* model;
        int width;
        int height;
        bool enabled;
    };
    const Case cases[] = {
        {"disabled", &fixedMask, 64, 64, false}, {"1x1", &fixedMask, 1, 1, true},
        {"odd width", &fixedMask, 63, 64, true},  {"odd height", &fixedMask, 64, 63, true},
        {"odd both", &fixedMask, 1919, 1079, true}, {"wrong output shape", &twoMaps, 64, 64, true},
        {"garbage model", &garbage, 64, 64, true},
    };
    for (const Case& c : cases) {
        BackgroundBlurProcessor blur;
        blur.SetModelForTesting(c.model->data(), c.model->size());
        blur.SetEnabled(c.enabled);
        auto buffer = RTC::I420Buffer::Create(c.width, c.height);
        RTC::I420Buffer::SetBlack(buffer.get());
        const auto input = FrameOf(buffer);
        for (int i = 0; i < 2; ++i) {
            const auto output = blur.ProcessFrame(input);
            EXPECT_EQ(output.video_frame_buffer().get(), input.video_frame_buffer().get()) << c.name;
        }
    }
    BackgroundBlurProcessor blur;
    blur.SetEnabled(true);
    const RTC::VideoFrame empty = RTC::VideoFrame::Builder().set_timestamp_us(5).build();
    EXPECT_EQ(blur.ProcessFrame(empty).video_frame_buffer(), nullptr);
}

TEST(BackgroundBlurTest, SigmaAndKernel)
{
    const auto fixedMask = ReadFile(std::string(HALVOREN_MASK_MODELS) + "/mask-0.5.onnx");
    struct Case {
        int sigma;
        int taps;
    };
    for (const Case& c : {Case {1, 7}, Case {0, 7}, Case {-3, 7}, Case {5, 7}, Case {10, 13}, Case {40, 31}}) {
        BackgroundBlurProcessor blur;
        blur.SetModelForTesting(fixedMask.data(), fixedMask.size());
        blur.SetEnabled(true);
        blur.SetBlurSigma(c.sigma);
        auto buffer = RTC::I420Buffer::Create(32, 32);
        RTC::I420Buffer::SetBlack(buffer.get());
        blur.ProcessFrame(FrameOf(buffer));
        EXPECT_EQ(blur.GetKernelSizeForTesting(), c.taps) << c.sigma;
    }
}

// Within the reuse time the next frame takes the cached mask, resized to its own size.
TEST(BackgroundBlurTest, CachedMaskFollowsAFrameSizeChange)
{
    const auto fixedMask = ReadFile(std::string(HALVOREN_MASK_MODELS) + "/mask-1.onnx");
    BackgroundBlurProcessor blur;
    blur.SetModelForTesting(fixedMask.data(), fixedMask.size());
    blur.SetMaskReuseForTesting(60000);
    blur.SetEnabled(true);
    for (auto [w, h] : {std::pair {64, 48}, std::pair {128, 96}}) {
        auto buffer = RTC::I420Buffer::Create(w, h);
        RTC::I420Buffer::SetBlack(buffer.get());
        const auto output = blur.ProcessFrame(FrameOf(buffer));
        EXPECT_EQ(output.width(), w);
        int width = 0;
        int height = 0;
        blur.GetMaskForTesting(width, height);
        // The cache keeps the size of the frame that ran the network.
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
    }
}

} // namespace
} // namespace Halvoren::Test
