#include "windows/ScreenshareOverlay/ScreenshareOverlayView.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QRegion>
#include <QScreen>

#include "NativeWindowUtils.h"
#include "Utils.h"
#include "log/Logger.h"
#include "modules/DesignSystem/ScreenWindows.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/Room/LiveSession.h"
#include "modules/Room/RoomStreamList.h"
#include "room/VideoRoom.h"
#include "windows/ScreenshareOverlay/ScreenshareControlsViewController.h"

std::shared_ptr<ScreenshareOverlayView> ScreenshareOverlayView::Create(const std::string& streamId,
                                                                       std::weak_ptr<LiveSession> room,
                                                                       Halvoren::Stream::ScreenshareSource kind,
                                                                       int sourceId)
{
    auto overlay = std::make_shared<ScreenshareOverlayView>(streamId, std::move(room), kind, sourceId);
    QJSEngine::setObjectOwnership(overlay.get(), QJSEngine::CppOwnership);
    return overlay;
}

ScreenshareOverlayView::ScreenshareOverlayView(const std::string& streamId, std::weak_ptr<LiveSession> room,
                                               Halvoren::Stream::ScreenshareSource kind, int sourceId)
    : streamId(streamId)
    , liveRoom(std::move(room))
    , sourceId(sourceId)
    , kind(kind)
{
    setResizeMode(QQuickView::SizeRootObjectToView);
    setFlags(Qt::Dialog | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    setColor(Qt::transparent);
    ScreenWindows::PrepareToDraw(*this);
    GUI::LoadViewDocument(*this, QUrl(QStringLiteral("qrc:/halvoren/gui/windows/ScreenshareOverlay/ScreenshareOverlayView.qml")));
    if (QQuickItem* root = rootObject()) {
        controls = root->findChild<ScreenshareControlsViewController*>(QStringLiteral("screenshareControls"));
        canvas = root->findChild<DrawingsCanvasController*>(QStringLiteral("screenshareDrawingsCanvas"));
    }
    if (controls)
        controls->SetLiveRoom(liveRoom);
    geometryTimer = startTimer(kTickMs, Qt::CoarseTimer);
    NativeWindowUtils::DisableScreenSharing(winId());
    if (controls)
        NativeWindowUtils::DisableScreenSharing(controls->winId());

    UpdateGeometry();
    show();
    if (controls)
        controls->show();
    UpdateGeometry();

    const std::shared_ptr<LiveSession> owner = liveRoom.lock();
    if (!owner)
        return;
    if (controls)
        controls->SetStreamID(streamId);
    if (canvas) {
        // The stream's whole picture is the whole shared area.
        canvas->SetStream(owner->GetRoomParts().streams->GetStream(streamId));
        canvas->SetScaleMode(kFrameScaleModeStretch);
    }
}

// The bar is the document's child and goes with it.
ScreenshareOverlayView::~ScreenshareOverlayView() = default;

ScreenshareControlsViewController* ScreenshareOverlayView::GetControls() const
{
    return controls;
}

DrawingsCanvasController* ScreenshareOverlayView::GetCanvas() const
{
    return canvas;
}

QRect ScreenshareOverlayView::SourceRect() const
{
    if (kind == Halvoren::Stream::kScreenshareSourceWindow)
        return NativeWindowUtils::GetRectFromWindowId(static_cast<quint64>(sourceId));
    QRect rect(QPoint(0, 0), QPoint(-1, -1));
    if (QScreen* screen = NativeWindowUtils::GetQScreen(sourceId))
        rect = screen->geometry();
    return rect;
}

void ScreenshareOverlayView::UpdateGeometry()
{
    sharedRect = SourceRect();
    if (!sharedRect.isValid() && !streamId.empty()) {
        // Asked once: the stream's end is the room's to see through, and it closes this overlay then.
        if (!stopAsked) {
            stopAsked = true;
            LOG(Halvoren::Logger::Info, "Screenshare", "The shared %s of stream %s is gone: stopping the share",
                kind == Halvoren::Stream::kScreenshareSourceWindow ? "window" : "screen", streamId.c_str());
            Halvoren::VideoRoom::Instance()->StopOutgoingStream(streamId);
        }
        return;
    }
    if (sharedRect.width() <= 0 || sharedRect.height() <= 0)
        return;
    if (geometry() != sharedRect) {
        setGeometry(sharedRect);
        CutToFrame();
    }
    NativeWindowUtils::DisableTrackingAreas(winId());
    if (controls && !controls->property("wasDragged").toBool()) {
        const QPoint place(sharedRect.left() + static_cast<int>((sharedRect.width() - controls->width()) * 0.5),
                           sharedRect.top());
        if (controls->position() != place)
            controls->setPosition(place);
        controls->UpdateSize();
    }
    KeepInFront();
}

// Not managed by the window manager, so no "above" state reaches the overlay: each tick puts it back
// in front. With the bar shown it goes directly under the bar's frame, which the window manager keeps
// above every other window, so the bar stays in front of it; else it is raised. Nothing here waits for
// the server on a tick, except the look-up of the bar's frame now and then.
void ScreenshareOverlayView::KeepInFront()
{
    const bool barShown = controls && controls->isVisible() && controls->visibility() != QWindow::Minimized;
    if (!barShown) {
        barFrame = 0;
        barAboveAsked = false;
        raise();
        return;
    }
    // Until the window manager has framed the bar (just after it was shown, or with no window manager)
    // the bar is its own frame, looked up again on every tick, and the overlay is raised first.
    const quint64 bar = static_cast<quint64>(controls->winId());
    const bool framed = barFrame && barFrame != bar;
    if (!framed)
        raise();
    if (!framed || ++ticksSinceFrameLookup >= kFrameLookupTicks) {
        ticksSinceFrameLookup = 0;
        barFrame = NativeWindowUtils::GetFrameWindow(controls->winId());
        // Asked once the bar shows, and again should the window manager have dropped it.
        if (!barAboveAsked || (framed && !NativeWindowUtils::HasTopMostFlag(bar))) {
            NativeWindowUtils::SetTopMostWindow(controls->winId());
            barAboveAsked = true;
        }
    }
    if (barFrame)
        NativeWindowUtils::StackDirectlyBelow(winId(), barFrame);
    else
        raise();
}

void ScreenshareOverlayView::CutToFrame()
{
    if (NativeWindowUtils::IsCompositingActive())
        return;
    const QRect whole(QPoint(0, 0), sharedRect.size());
    setMask(QRegion(whole).subtracted(QRegion(whole.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth))));
}

void ScreenshareOverlayView::timerEvent(QTimerEvent* event)
{
    QQuickView::timerEvent(event);
    if (event->timerId() == geometryTimer)
        UpdateGeometry();
}

void ScreenshareOverlayView::closeEvent(QCloseEvent* event)
{
    if (geometryTimer != -1) {
        killTimer(geometryTimer);
        geometryTimer = -1;
    }
    if (controls) {
        controls->close();
        controls->deleteLater();
    }
    QQuickView::closeEvent(event);
}
