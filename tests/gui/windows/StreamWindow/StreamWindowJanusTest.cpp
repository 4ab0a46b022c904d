// A remote participant's screen received over Janus in the test's network namespace (a room of the
// local fake service), popped out of the host's live room into its own window on lavapipe under Xvfb.
// The window shows the stream's last picture while none arrives, as the X server has it, follows the
// pictures when they come again, and closing it puts the stream back on the stage.
#include <gtest/gtest.h>

#include <QDir>

#include "capture/StreamIdentifier.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/Stream/StreamController.h"
#include "support/gui/WindowImage.h"
#include "windows/StreamWindow/StreamWindow.h"

namespace Halvoren::Test {
namespace {

struct Colour {
    int r, g, b;
};
constexpr Colour kOrange{0xf0, 0x80, 0x20};
constexpr Colour kBlue{0x20, 0x60, 0xf0};

// A source of two flat halves at 30 frames a second, no sound; the test pauses it and swaps the halves.
class HalvesCapture : public TestCapture {
public:
    static constexpr int kWidth = 320, kHeight = 240;

    HalvesCapture()
    {
        settings.audio.sourceID = -1;
        thread_ = std::thread([this] { Run(); });
    }
    ~HalvesCapture() override
    {
        running_ = false;
        thread_.join();
    }
    static inline std::atomic<bool> swapped{false};
    static inline std::atomic<bool> paused{false};

private:
    // Limited-range BT.601, as a camera's frames come.
    static void Fill(RTC::I420Buffer& buffer, int x0, int x1, Colour c)
    {
        const int y = int(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255);
        const int u = int(128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255);
        const int v = int(128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255);
        for (int row = 0; row < kHeight; ++row)
            std::fill(buffer.MutableDataY() + row * buffer.StrideY() + x0,
                      buffer.MutableDataY() + row * buffer.StrideY() + x1, uint8_t(y));
        for (int row = 0; row < buffer.ChromaHeight(); ++row) {
            std::fill(buffer.MutableDataU() + row * buffer.StrideU() + x0 / 2,
                      buffer.MutableDataU() + row * buffer.StrideU() + x1 / 2, uint8_t(u));
            std::fill(buffer.MutableDataV() + row * buffer.StrideV() + x0 / 2,
                      buffer.MutableDataV() + row * buffer.StrideV() + x1 / 2, uint8_t(v));
        }
    }
    void Run()
    {
        auto next = std::chrono::steady_clock::now();
        for (; running_; std::this_thread::sleep_until(next += std::chrono::milliseconds(33))) {
            if (paused)
                continue;
            auto buffer = RTC::I420Buffer::Create(kWidth, kHeight);
            const bool swap = swapped.load();
            Fill(*buffer, 0, kWidth / 2, swap ? kBlue : kOrange);
            Fill(*buffer, kWidth / 2, kWidth, swap ? kOrange : kBlue);
            BroadcastVideoFrame(
                RTC::VideoFrame::Builder().set_video_frame_buffer(buffer).set_timestamp_us(RTC::TimeMicros()).build(),
                false);
        }
    }

    std::atomic<bool> running_{true};
    std::thread thread_;
};

bool Near(QRgb shown, Colour c)
{
    return std::abs(qRed(shown) - c.r) <= 40 && std::abs(qGreen(shown) - c.g) <= 40 &&
           std::abs(qBlue(shown) - c.b) <= 40;
}

// The middle of each half of the picture as fitted into the window's stream view, as the X server shows it.
std::pair<QRgb, QRgb> ShownHalves(StreamWindow& window)
{
    StreamController* view = window.GetStreamController();
    if (!view)
        return {};
    const QRectF area = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    const qreal scale = std::min(area.width() / HalvesCapture::kWidth, area.height() / HalvesCapture::kHeight);
    const QPointF centre = area.center();
    const QPoint left = QPointF(centre.x() - HalvesCapture::kWidth / 4 * scale, centre.y()).toPoint();
    const QPoint right = QPointF(centre.x() + HalvesCapture::kWidth / 4 * scale, centre.y()).toPoint();
    const QImage image = ReadWindowImage(window.winId(), QRect(QPoint(0, 0), window.size()));
    if (image.isNull() || !image.rect().contains(left) || !image.rect().contains(right))
        return {};
    return {image.pixel(left), image.pixel(right)};
}

bool Shows(StreamWindow& window, Colour left, Colour right)
{
    const auto [shownLeft, shownRight] = ShownHalves(window);
    return Near(shownLeft, left) && Near(shownRight, right);
}

class StreamWindowJanusTest : public DrawnServiceRoomSuite<StreamWindowJanusTest> {};

TEST_F(StreamWindowJanusTest, APoppedOutRemoteStreamShowsItsLastPictureAtOnceAndFollowsNewOnes)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    HalvesCapture::swapped = false;
    HalvesCapture::paused = false;
    otherCapture = [](const std::string&, const StreamSettings&) {
        return std::static_pointer_cast<StreamCapture>(std::make_shared<HalvesCapture>());
    };
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    // A screen keeps its last picture when its frames stop (a camera falls back to its initials).
    const std::string bobScreen =
        StreamIdentifier(StreamType::Screenshare, "screen-1", UserId("bob"), {}).ToString(true);
    JoinOther("bob", 0, token, bobScreen);
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bobScreen); }, 20000)) << log.Text();
    const auto item = room->GetStream(bobScreen);
    ASSERT_TRUE(WaitFor(
        [&] {
            return item->IsSourceReceivingFrames() &&
                   item->GetSourceSize() == QSize(HalvesCapture::kWidth, HalvesCapture::kHeight);
        },
        20000))
        << log.Text();

    // Its frames stop: the stream keeps its last picture, and nothing new will come to the window.
    HalvesCapture::paused = true;
    ASSERT_TRUE(WaitFor([&] { return !item->IsSourceReceivingFrames(); }, 30000));
    ASSERT_TRUE(item->GetCurrentFrame());
    ASSERT_TRUE(item->IsVideoDisplayEnabled());

    // Popped out, the window shows that picture.
    item->SetPoppedOut(true);
    ASSERT_TRUE(WaitFor([&] { return room->GetStreamWindow(bobScreen) != nullptr; }));
    const std::shared_ptr<StreamWindow> window = room->GetStreamWindow(bobScreen);
    StreamController* view = window->GetStreamController();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSourceWidth(), HalvesCapture::kWidth);
    EXPECT_TRUE(view->IsDetached());
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->isExposed(); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return Shows(*window, kOrange, kBlue); }, 30000))
        << std::hex << "left " << ShownHalves(*window).first << " right " << ShownHalves(*window).second;
    EXPECT_FALSE(item->IsSourceReceivingFrames()) << "a frame arrived meanwhile: the check above proves nothing";
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    ReadWindowImage(window->winId(), QRect(QPoint(0, 0), window->size()))
        .save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/stream-window-janus.png"));

    // The frames come again, the halves swapped: the window follows them.
    HalvesCapture::swapped = true;
    HalvesCapture::paused = false;
    EXPECT_TRUE(WaitFor([&] { return Shows(*window, kBlue, kOrange); }, 30000))
        << std::hex << "left " << ShownHalves(*window).first << " right " << ShownHalves(*window).second;

    // Closing puts the stream back on the stage; the room drops the window.
    window->close();
    EXPECT_FALSE(item->IsPoppedOut());
    EXPECT_TRUE(WaitFor([&] { return room->GetStreamWindow(bobScreen) == nullptr; }));
}

} // namespace
} // namespace Halvoren::Test
