/*
 * Shows a stream's frame rates while debug mode is on. The shared DebugModeSwitch announces
 * changes, and each overlay follows by showing itself and starting a sampling timer, or by hiding
 * and stopping it. Each tick copies three measurements from the stream controller; the getters
 * turn them into text only when read, judging their age by a replaceable clock.
 */
#include "modules/DebugOverlay/StreamDebugOverlayController.h"

#include <QTimerEvent>
#include <chrono>

#include "modules/Stream/StreamController.h"

namespace {

// A steady clock never jumps with the system time, so ages stay right. Measurement times must come
// from the same clock to be comparable.
int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

StreamDebugOverlayController::Clock& CurrentClock()
{
    // One clock for all overlays, so a test that replaces it affects every one of them until it is
    // reset.
    static StreamDebugOverlayController::Clock clock = &SteadyNow;
    return clock;
}

bool ReadDebugMode()
{
    return DebugModeSwitch::Instance()->IsOn();
}

} // namespace

DebugModeSwitch* DebugModeSwitch::Instance()
{
    static DebugModeSwitch instance;
    return &instance;
}

void DebugModeSwitch::Set(bool on)
{
    if (on != on_) {
        on_ = on;
        Q_EMIT Changed();
    }
}

StreamDebugOverlayController::StreamDebugOverlayController(QQuickItem* parent) : QQuickItem(parent)
{
    connect(DebugModeSwitch::Instance(), &DebugModeSwitch::Changed, this,
            &StreamDebugOverlayController::DebugModeChanged);
    // Called once by hand because the switch signals only changes: an overlay made while debug
    // mode is already on would otherwise stay inactive.
    DebugModeChanged();
}

StreamDebugOverlayController::~StreamDebugOverlayController()
{
    if (timerId_ != 0) {
        killTimer(timerId_);
    }
}

void StreamDebugOverlayController::SetClockForTesting(Clock clock)
{
    // An empty clock brings the steady one back, so the getters always have something to call.
    CurrentClock() = clock ? std::move(clock) : Clock(&SteadyNow);
}

void StreamDebugOverlayController::DebugModeChanged()
{
    const bool on = ReadDebugMode();
    setVisible(on);
    SetActive(on);
}

void StreamDebugOverlayController::SetActive(bool active)
{
    // Keeps it to one timer: a second start would overwrite timerId_ and leave the first timer
    // running with no id to stop it by.
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active_) {
        timerId_ = startTimer(kSamplingIntervalMs, Qt::CoarseTimer);
    } else {
        killTimer(timerId_);
        // Zero marks that no timer runs, which the destructor relies on.
        timerId_ = 0;
    }
    Q_EMIT ActiveChanged();
}

void StreamDebugOverlayController::SetStreamController(StreamController* controller)
{
    if (controller != streamController_) {
        streamController_ = controller;
        Q_EMIT StreamControllerChanged();
    }
}

void StreamDebugOverlayController::timerEvent(QTimerEvent*)
{
    // A controller that is gone leaves nothing to show: all three go back to zero.
    if (streamController_) {
        SetVideoFrameRate(streamController_->GetVideoFrameRate());
        SetDisplayFrameRate(streamController_->GetDisplayFrameRate());
        SetRenderPassRate(streamController_->GetRenderPassRate());
    } else {
        SetVideoFrameRate({});
        SetDisplayFrameRate({});
        SetRenderPassRate({});
    }
}

void StreamDebugOverlayController::SetVideoFrameRate(const Halvoren::FrameRateMeasurement& rate)
{
    // Emits even for an equal measurement, because the text depends on age as well: when the
    // stream stalls, only a fresh read turns the old rate into "Unknown".
    videoFrameRate_ = rate;
    Q_EMIT VideoFrameRateChanged();
}

void StreamDebugOverlayController::SetDisplayFrameRate(const Halvoren::FrameRateMeasurement& rate)
{
    displayFrameRate_ = rate;
    Q_EMIT DisplayFrameRateChanged();
}

void StreamDebugOverlayController::SetRenderPassRate(const Halvoren::FrameRateMeasurement& rate)
{
    renderPassRate_ = rate;
    Q_EMIT RenderPassRateChanged();
}

QString StreamDebugOverlayController::RateText(const Halvoren::FrameRateMeasurement& rate, int64_t now)
{
    // A rate of 59.94 gives "59.94 fps" up to and including the age kMaxAgeNs, and "Unknown"
    // beyond it. A rate of zero is "Unknown" at any age.
    if (rate.framesPerSecond > 0 && now - rate.time <= kMaxAgeNs) {
        return QString::number(rate.framesPerSecond, 'f', 2) + QStringLiteral(" fps");
    }
    return QStringLiteral("Unknown");
}

QString StreamDebugOverlayController::GetVideoFrameRate() const { return RateText(videoFrameRate_, CurrentClock()()); }
QString StreamDebugOverlayController::GetDisplayFrameRate() const
{
    return RateText(displayFrameRate_, CurrentClock()());
}
QString StreamDebugOverlayController::GetRenderPassRate() const { return RateText(renderPassRate_, CurrentClock()()); }
