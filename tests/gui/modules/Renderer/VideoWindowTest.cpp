// End to end under Xvfb: a real VulkanWindow with a QML overlay shows a 10-bit PQ clip made by FFmpeg
// and decoded by the core, through the view, its conversion thread and the renderer; probe points of
// video and overlay are read back from the X server and a screenshot is written. Validation with
// synchronisation checks is on; any message fails the test.
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "capture/file/FFmpegVideoFile.h"
#include "log/Logger.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Renderer/VideoFrameVulkanRenderer.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "support/gui/VulkanValidation.h"
#include "windows/VulkanWindow/VulkanWindow.h"
#include "core/capture/file/MediaClips.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 400;
constexpr int kVideoHeight = kWindowHeight - 40;

QImage GrabWindow(WId window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window), 0, 0, kWindowWidth,
                                                       kWindowHeight, ~0u),
                                      nullptr);
    QImage image;
    if (reply && xcb_get_image_data_length(reply) >= kWindowWidth * kWindowHeight * 4)
        image = QImage(xcb_get_image_data(reply), kWindowWidth, kWindowHeight, QImage::Format_RGB32).copy();
    std::free(reply);
    xcb_disconnect(c);
    return image;
}

// The clip's first picture, decoded by the core's media-file reader into a 10-bit frame.
std::shared_ptr<VideoFrameBuffer> DecodeFirstFrame(const std::string& path)
{
    FFmpegVideoFile file(FileLocation{path, {}}, false, false, false, std::nullopt);
    if (!file.IsInitialized())
        return nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* decoded = av_frame_alloc();
    std::shared_ptr<VideoFrameBuffer> result;
    while (!result && file.ReadEncodedFrame(packet) >= 0) {
        if (packet->stream_index == file.GetVideoStreamIndex() && file.SendEncodedVideoPacket(packet) >= 0
            && file.ReceiveDecodedVideoFrame(decoded) >= 0) {
            auto frame = std::make_shared<YUV16FrameBuffer>(decoded->width, decoded->height,
                                                            ChromaSubsampling::Subsampling420);
            frame->SetData(decoded->data[0], decoded->linesize[0] / 2, decoded->data[1], decoded->linesize[1] / 2,
                           decoded->data[2], decoded->linesize[2] / 2);
            frame->colorCharacteristics = file.GetColorCharacteristics();
            frame->timestamp = 1;
            result = frame;
        }
        av_packet_unref(packet);
    }
    av_frame_free(&decoded);
    av_packet_free(&packet);
    return result;
}

// What the shaders should show on an sRGB window for a BT.2100 PQ sample, tone-mapped without mastering
// metadata (peak 10000 nits), from the standards.
std::array<double, 3> ExpectedSRGB(int y, int u, int v)
{
    const double Y = (y - 64) / 876.0, Cb = (u - 512) / 896.0, Cr = (v - 512) / 896.0;
    const double kr = 0.2627, kb = 0.0593, kg = 1 - kr - kb;
    const double rgb[3] = {Y + 2 * (1 - kr) * Cr, Y - 2 * kb * (1 - kb) / kg * Cb - 2 * kr * (1 - kr) / kg * Cr,
                           Y + 2 * (1 - kb) * Cb};
    auto pq = [](double e) {
        const double m1 = 2610.0 / 16384, m2 = 2523.0 / 32, c1 = 3424.0 / 4096, c2 = 2413.0 / 128, c3 = 2392.0 / 128;
        const double p = std::pow(std::abs(e), 1 / m2);
        return std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
    };
    const double n[3] = {pq(rgb[0]), pq(rgb[1]), pq(rgb[2])};
    const double m[3][3] = {{1.66049, -0.587641, -0.0728499}, {-0.12455, 1.1329, -0.00834942}, {-0.0181508, -0.100579, 1.11873}};
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i) {
        const double linear = std::max(0.0, std::min(1.0, m[i][0] * n[0] + m[i][1] * n[1] + m[i][2] * n[2]));
        out[i] = linear < 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    }
    return out;
}

} // namespace

TEST(VideoWindow, DecodedPQClipUnderAQmlOverlay)
{
    Logger::SetConsoleLogLevel(Logger::Debug); // turns the validation layer on
    auto context = Render::VulkanContext::GetContext(0);
    ASSERT_TRUE(context->GetInstance()->layers().contains("VK_LAYER_KHRONOS_validation"));
    VulkanValidation::Install(context->GetInstance());

    QTemporaryDir folder;
    const QString clip = folder.filePath("pq10.mkv");
    ASSERT_TRUE(RunFFmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=1").arg(kWindowWidth).arg(kVideoHeight),
                           "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error:lossless=1",
                           "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                           "-colorspace", "bt2020nc", clip}));
    const auto frame = std::dynamic_pointer_cast<YUV16FrameBuffer>(DecodeFirstFrame(clip.toStdString()));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->colorCharacteristics.transferCharacteristic, TransferCharacteristic::SMPTE_ST2084);

    {
        VulkanWindow window(QUrl::fromLocalFile(HALVOREN_VIDEO_WINDOW_SCENE));
        window.resize(kWindowWidth, kWindowHeight);
        window.show();
        ASSERT_TRUE(WaitFor([&] { return window.IsQmlReady(); }));
        auto root = window.GetRootItem().lock();
        ASSERT_TRUE(root);
        auto* view = root->findChild<VideoFrameController*>("video");
        ASSERT_TRUE(view);
        view->SetVulkanWindow(&window, true);
        EXPECT_TRUE(view->IsToneMappingEnabled()); // no HDR reference rendering here
        view->SetCurrentFrame(frame);
        // Two frames drawn with the picture give the renderer its first rate (the window draws when asked).
        const VideoFrameVulkanRenderer* renderer = view->GetRenderer();
        ASSERT_TRUE(WaitFor([&] {
            window.RequestFrame();
            return renderer->GetRenderPassRate().time != 0;
        }));
        EXPECT_TRUE(renderer->IsPipelineCreated());
        EXPECT_EQ(renderer->GetSettingsType(), Render::kRenderSettingsYUV16);
        QImage image;
        ASSERT_TRUE(WaitFor([&] {
            image = GrabWindow(window.winId());
            // The scene's backdrop is on screen (frames go there after they are drawn), and the video over it.
            return !image.isNull() && qRed(image.pixel(kWindowWidth - 4, kWindowHeight - 4)) == 0x30
                && qRed(image.pixel(kWindowWidth - 8, 8)) != 0x30;
        }));
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/video-window.png"));

        // Probe points of the video: flat spots of the picture, away from the overlay.
        int probes = 0;
        for (int y = 100; y < kVideoHeight - 8 && probes < 6; y += 37) {
            for (int x = 140; x < kWindowWidth - 8 && probes < 6; x += 53) {
                auto sample = [&](int px, int py) {
                    return std::array<int, 3>{frame->GetDataY()[py * frame->GetStrideY() + px],
                                              frame->GetDataU()[(py / 2) * frame->GetStrideU() + px / 2],
                                              frame->GetDataV()[(py / 2) * frame->GetStrideV() + px / 2]};
                };
                bool flat = true;
                for (int dy = -4; dy <= 4 && flat; ++dy)
                    for (int dx = -4; dx <= 4 && flat; ++dx)
                        flat = sample(x + dx, y + dy) == sample(x, y);
                if (!flat)
                    continue;
                const auto s = sample(x, y);
                const auto expected = ExpectedSRGB(s[0], s[1], s[2]);
                const QRgb shown = image.pixel(x, y);
                SCOPED_TRACE(testing::Message() << "video at " << x << "," << y);
                EXPECT_NEAR(qRed(shown) / 255.0, expected[0], 4 / 255.0);
                EXPECT_NEAR(qGreen(shown) / 255.0, expected[1], 4 / 255.0);
                EXPECT_NEAR(qBlue(shown) / 255.0, expected[2], 4 / 255.0);
                ++probes;
            }
        }
        EXPECT_GE(probes, 2);
        // The overlay: #e0ff8000 over the video; the backdrop below the video; the caption's band.
        const QRgb overlay = image.pixel(60, 40);
        EXPECT_GE(qRed(overlay), 0xd0);
        EXPECT_NEAR(qGreen(overlay), 0x70, 0x20);
        EXPECT_LE(qBlue(overlay), 0x30);
        const QRgb backdrop = image.pixel(kWindowWidth - 4, kWindowHeight - 4);
        EXPECT_NEAR(qRed(backdrop), 0x30, 2);
        EXPECT_NEAR(qGreen(backdrop), 0x30, 2);
    }
    context.reset();
    Render::VulkanContext::DestroyAllContexts();
    for (const std::string& message : VulkanValidation::Take())
        ADD_FAILURE() << message;
}

// With the scene standing still, a view's new picture is drawn over the image's earlier frame in its own
// part only: the newest picture shows, the overlay stays above it, and what lies outside the part (the
// backdrop and caption below the video) is still there after many such frames. A pass that cleared the
// whole image, an image that lost what it held, or a part drawn without the interface would each show.
TEST(VideoWindow, NewPicturesRedrawOnlyTheirPartUnderTheOverlay)
{
    Logger::SetConsoleLogLevel(Logger::Debug); // turns the validation layer on
    auto context = Render::VulkanContext::GetContext(0);
    VulkanValidation::Install(context->GetInstance());
    {
        VulkanWindow window(QUrl::fromLocalFile(HALVOREN_VIDEO_WINDOW_SCENE));
        window.resize(kWindowWidth, kWindowHeight);
        window.show();
        ASSERT_TRUE(WaitFor([&] { return window.IsQmlReady(); }));
        auto* view = window.GetRootItem().lock()->findChild<VideoFrameController*>("video");
        ASSERT_TRUE(view);
        view->SetVulkanWindow(&window, true);
        // Flat grey pictures, each a level apart from the last: BT.709 limited range, no chroma.
        const auto picture = [](uint8_t luma, int64_t timestamp) {
            auto frame = std::make_shared<YUV8FrameBuffer>(kWindowWidth, kVideoHeight, ChromaSubsampling::Subsampling420);
            frame->AllocateBuffers();
            frame->SetBlackFrame();
            std::memset(frame->GetDataY(), luma, size_t(frame->GetStrideY()) * kVideoHeight);
            frame->colorCharacteristics = VideoColorCharacteristics::BT709();
            frame->timestamp = timestamp;
            return frame;
        };
        const auto shownLevel = [](uint8_t luma) { return (luma - 16) * 255.0 / 219.0; };
        const auto renderer = window.GetOffscreenRenderer();
        uint64_t partsFramesBefore = 0, compositedBefore = 0;
        for (int i = 0; i < 12; ++i) {
            const uint8_t luma = uint8_t(i % 2 ? 200 : 60);
            SCOPED_TRACE(testing::Message() << "picture " << i);
            if (i == 6) {
                partsFramesBefore = window.GetPartsFrameCount();
                compositedBefore = renderer->GetPartsCompositedPixels();
            }
            view->SetCurrentFrame(picture(luma, i + 1));
            QImage image;
            ASSERT_TRUE(WaitFor([&] {
                image = GrabWindow(window.winId());
                return !image.isNull() && std::abs(qRed(image.pixel(300, 200)) - shownLevel(luma)) <= 3;
            })) << "video shows " << (image.isNull() ? -1 : qRed(image.pixel(300, 200)));
            const QRgb overlay = image.pixel(60, 40);
            EXPECT_GE(qRed(overlay), 0xd0);
            EXPECT_NEAR(qGreen(overlay), 0x70, 0x20);
            EXPECT_LE(qBlue(overlay), 0x30);
            EXPECT_NEAR(qRed(image.pixel(kWindowWidth - 4, kWindowHeight - 4)), 0x30, 2);
            // The caption's white strokes are still on the backdrop.
            int bright = 0;
            for (int x = 8; x < 300; ++x)
                bright += qRed(image.pixel(x, kWindowHeight - 20)) > 0xc0;
            EXPECT_GT(bright, 5);
        }
        EXPECT_GT(window.GetPartsFrameCount(), 0u);
        // Inside the picture's part the interface was composited only about the overlay and along the
        // backdrop's edge below the picture (their cells), not over the hole the picture shows through.
        const uint64_t partsFrames = window.GetPartsFrameCount() - partsFramesBefore;
        ASSERT_GT(partsFrames, 0u);
        const uint64_t perFrame = (renderer->GetPartsCompositedPixels() - compositedBefore) / partsFrames;
        EXPECT_GE(perFrame, 96u * 48u);
        EXPECT_LE(perFrame, 120u * 72u + kWindowWidth * 8u);
        // Where the interface holds anything is read once the scene stands still, not for each frame.
        EXPECT_GE(renderer->GetCoverageReadCount(), 1u);
        EXPECT_LE(renderer->GetCoverageReadCount(), 2u);
    }
    context.reset();
    Render::VulkanContext::DestroyAllContexts();
    for (const std::string& message : VulkanValidation::Take())
        ADD_FAILURE() << message;
}
