#pragma once

#include <QPointer>
#include <QQuickView>
#include <QRect>

#include <memory>
#include <string>

#include "capture/screen/ScreenCapture.h"

class DrawingsCanvasController;
class LiveSession;
class ScreenshareControlsViewController;

// Lies over the screen or window the person shares: a blue frame round it, the drawings made on the
// share over its content, and the floating bar. Follows the source 30 times a second, lets every click
// through and never takes the keyboard. When the source is gone it stops the share once; the room
// closes the overlay when the stream goes.
// X11 has no capture exclusion: a window share (the window's own pixmap) leaves the overlay out, a
// screen share shows it. Without a compositing manager nothing shows a window's alpha, so the overlay
// is then cut down to its frame. GUI thread only.
class ScreenshareOverlayView : public QQuickView {
    Q_OBJECT

public:
    static constexpr int kTickMs = 33;
    static constexpr int kFrameWidth = 4;

    static std::shared_ptr<ScreenshareOverlayView> Create(const std::string& streamId, std::weak_ptr<LiveSession> room,
                                                          Halvoren::Stream::ScreenshareSource kind, int sourceId);
    ScreenshareOverlayView(const std::string& streamId, std::weak_ptr<LiveSession> room,
                           Halvoren::Stream::ScreenshareSource kind, int sourceId);
    ~ScreenshareOverlayView() override;

    void UpdateGeometry();

    QRect GetSharedRect() const { return sharedRect; }
    ScreenshareControlsViewController* GetControls() const;
    DrawingsCanvasController* GetCanvas() const;

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QRect SourceRect() const;
    void KeepInFront();
    void CutToFrame();

    const std::string streamId;
    const std::weak_ptr<LiveSession> liveRoom;
    QRect sharedRect{QPoint(0, 0), QPoint(-1, -1)};
    const int sourceId;
    const Halvoren::Stream::ScreenshareSource kind;
    int geometryTimer = -1;
    bool stopAsked = false;
    // The window manager's frame of the bar, looked up again every kFrameLookupTicks (it changes only
    // when the bar is mapped anew); whether the bar's "above" state was asked for.
    static constexpr int kFrameLookupTicks = 30;
    quint64 barFrame = 0;
    int ticksSinceFrameLookup = 0;
    bool barAboveAsked = false;
    QPointer<ScreenshareControlsViewController> controls;
    QPointer<DrawingsCanvasController> canvas;
};
