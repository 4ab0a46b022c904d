#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <cstdint>
#include <functional>

#include "modules/Renderer/FrameRateCounter.h"

class StreamController;
Q_MOC_INCLUDE("modules/Stream/StreamController.h")

// The switch the overlays follow when no application object of ours runs (tests): the application's
// debug mode has no way to be switched on in this build.
class DebugModeSwitch : public QObject {
    Q_OBJECT
public:
    static DebugModeSwitch* Instance();
    bool IsOn() const { return on_; }
    void Set(bool on);

Q_SIGNALS:
    void Changed();

private:
    bool on_ = false;
};

// Samples one stream view's three rates once a second while debug mode is on: frames arriving,
// render passes recorded and frames presented. Threads: the GUI thread only.
class StreamDebugOverlayController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StreamController* streamController READ GetStreamController WRITE SetStreamController NOTIFY
                   StreamControllerChanged)
    Q_PROPERTY(bool active READ IsActive NOTIFY ActiveChanged)
    Q_PROPERTY(QString videoFrameRate READ GetVideoFrameRate NOTIFY VideoFrameRateChanged)
    Q_PROPERTY(QString displayFrameRate READ GetDisplayFrameRate NOTIFY DisplayFrameRateChanged)
    Q_PROPERTY(QString renderPassRate READ GetRenderPassRate NOTIFY RenderPassRateChanged)

public:
    static constexpr int kSamplingIntervalMs = 1000;
    // A measurement older than this no longer describes the view.
    static constexpr int64_t kMaxAgeNs = 2'000'000'000;
    using Clock = std::function<int64_t()>; // steady-clock nanoseconds

    explicit StreamDebugOverlayController(QQuickItem* parent = nullptr);
    ~StreamDebugOverlayController() override;

    // Tests: the time the age rule measures against.
    static void SetClockForTesting(Clock clock);
    // The text of one measurement at a given time.
    static QString RateText(const Halvoren::FrameRateMeasurement& rate, int64_t now);

    StreamController* GetStreamController() const { return streamController_; }
    void SetStreamController(StreamController* controller);
    bool IsActive() const { return active_; }
    void SetActive(bool active);
    int SamplingTimerId() const { return timerId_; }

    void SetVideoFrameRate(const Halvoren::FrameRateMeasurement& rate);
    void SetDisplayFrameRate(const Halvoren::FrameRateMeasurement& rate);
    void SetRenderPassRate(const Halvoren::FrameRateMeasurement& rate);
    QString GetVideoFrameRate() const;
    QString GetDisplayFrameRate() const;
    QString GetRenderPassRate() const;

public Q_SLOTS:
    void DebugModeChanged();

Q_SIGNALS:
    void StreamControllerChanged();
    void ActiveChanged();
    void VideoFrameRateChanged();
    void DisplayFrameRateChanged();
    void RenderPassRateChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QPointer<StreamController> streamController_;
    int timerId_ = 0;
    bool active_ = false;
    Halvoren::FrameRateMeasurement videoFrameRate_;
    Halvoren::FrameRateMeasurement displayFrameRate_;
    Halvoren::FrameRateMeasurement renderPassRate_;
};
