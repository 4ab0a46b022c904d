/*
 * Turns a screen share into a stream whose pace is set by a timer, not by the capturer. The
 * capturer's callback stores the newest picture in lastFrame_, and a timer on the room's thread
 * broadcasts that picture at the share's frame rate, with frameMutex_ between the two. Sound comes
 * from an audio device or from the capturer's desktop audio. Init sets this up and enables it;
 * ShutDownInternal takes it down, called by ShutDownCapture and again by the destructor.
 */
#include "capture/screen/ScreenCapture.h"

#include "capture/CaptureRoomDelegate.h"
#include "capture/screen/ScreenCaptureImpl.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"

#include <QMetaObject>
#include <QTimer>

#include <cmath>

namespace Halvoren::Stream {

namespace {
constexpr const char* kCategory = "ScreenCapture";
}

ScreenCapture::ScreenCapture(std::weak_ptr<CaptureRoomDelegate> delegate, std::string streamId,
                             std::function<std::unique_ptr<ScreenCaptureImpl>()> capturerFactory)
    : ScreenCaptureInterface(delegate), audioCapturer_(this), streamId_(std::move(streamId))
{
    if (auto room = delegate.lock())
        moveToThread(room->thread());
    capturer_ = capturerFactory ? capturerFactory() : std::make_unique<ScreenCaptureImpl>();
}

ScreenCapture::~ScreenCapture()
{
    ShutDownInternal();
}

int ScreenCapture::FrameRequestIntervalMs(double frameRate)
{
    // A rate of 0 (or anything below one frame a second) would divide by zero or stall the stream.
    const double rate = std::isfinite(frameRate) && frameRate >= 1.0 ? frameRate : 1.0;
    // The fraction is cut off: 30 gives 33 ms and 60 gives 16. A rate of 0.5 counts as 1 and gives
    // 1000.
    return int(1000.0 / rate);
}

BasicStreamSettings ScreenCapture::GetBasicStreamSettings() const
{
    return settings_.GetBasicSettings();
}

bool ScreenCapture::HasAudioSource() const
{
    // An ID of 0 counts as a source; only negative ones mean none.
    return settings_.params.audio.sourceID >= 0 || settings_.params.captureDesktopAudio;
}

bool ScreenCapture::Init(ScreenshareSettings settings)
{
    settings_ = std::move(settings);
    // The track sources exist from here on, so frames can reach the published tracks.
    InitCapture();
    ApplySettings(settings_);
    if (auto room = RoomDelegate()) {
        const int interval = FrameRequestIntervalMs(settings_.params.video.frameRate);
        // A QTimer belongs to the thread that creates it, so it is made inside this call: at once
        // if Init runs on the room's thread, otherwise when that thread's event loop gets to it.
        QMetaObject::invokeMethod(room.get(), [this, interval] {
            auto timer = std::make_shared<QTimer>();
            timer->setTimerType(Qt::PreciseTimer);
            connect(timer.get(), &QTimer::timeout, this, &ScreenCapture::OnFrameRequest);
            timer->start(interval);
            timer_ = timer;
        }, Qt::AutoConnection);
    }
    SetEnabled(true);
    return true;
}

void ScreenCapture::SetEnabled(bool enabled)
{
    // The exchange makes a repeated call with the same value return here, so capture is not
    // started or stopped twice.
    if (!capturer_ || capturing_.exchange(enabled) == enabled)
        return;
    if (!enabled) {
        capturer_->StopCapture();
        audioCapturer_.Stop();
        return;
    }
    // Desktop audio wins over a device: with both asked for, only the capturer's sound is used.
    if (!settings_.params.captureDesktopAudio && settings_.params.audio.sourceID >= 0) {
        audioCapturer_.Start(settings_.params.audio);
        audioCapturer_.SetCaptureEnabled(true);
    }
    capturer_->StartCapture(
        settings_,
        [this](const RTC::VideoFrame& frame) {
            std::lock_guard lock(frameMutex_);
            lastFrame_ = frame;
        },
        [this](const Stream::AudioSegment& segment) { BroadcastAudio(segment, false); },
        [this] {
            // This only asks for the end; capturing_ stays true until SetEnabled(false) or a
            // shutdown.
            LOG(Logger::Info, kCategory, "Shared window of %s closed: ending the share", streamId_.c_str());
            Q_EMIT EndRequested(streamId_);
        });
}

QFuture<std::vector<std::pair<int, std::string>>> ScreenCapture::GetAvailableSources(ScreenshareSource source)
{
    return source == kScreenshareSourceScreen ? capturer_->GetAvailableScreens() : capturer_->GetAvailableWindows();
}

void ScreenCapture::OnFrameRequest()
{
    std::lock_guard lock(frameMutex_);
    if (!lastFrame_)
        return;
    // The same picture may go out many times while the screen is still, so each sending gets a
    // time of its own.
    lastFrame_->set_timestamp_us(RTC::TimeMicros());
    BroadcastVideoFrame(*lastFrame_, false);
}

void ScreenCapture::ShutDownCapture()
{
    StreamCapture::ShutDownCapture();
    ShutDownInternal();
}

void ScreenCapture::ShutDownInternal()
{
    // The timer has to be stopped on its own thread. The call carries a copy of the pointer, which
    // keeps the timer alive after timer_ is reset below.
    if (auto room = RoomDelegate())
        QMetaObject::invokeMethod(room.get(), [timer = timer_] {
            if (timer)
                timer->stop();
        }, Qt::AutoConnection);
    if (timer_) {
        timer_->disconnect(this);
        timer_.reset();
    }
    audioCapturer_.Stop();
    if (capturer_) {
        // With capturer_ null, a later SetEnabled returns at its first test and a second shutdown
        // skips this block.
        capturing_ = false;
        capturer_.reset();
    }
}

} // namespace Halvoren::Stream
