/*
 * Holds the room's separate windows by shared pointer: overlays and stream windows in maps keyed
 * by stream id, the thumbnails in a single member. Showing creates a window and stores it. Removal
 * takes the pointer out of its member before the window is hidden or closed, so code that runs
 * during the hide or close and looks the window up finds none. Some removals are posted to this
 * object, either to reach its thread or to keep a window alive until the current event is over.
 */
#include "modules/LiveRoom/LiveRoomWindows.h"

#include <cmath>
#include <utility>

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "modules/Room/LiveSession.h"
#include "modules/Room/StreamItem.h"
#include "capture/StreamSettings.h"
#include "windows/ScreenshareOverlay/ScreenshareOverlayView.h"

#include "MainWindowServices.h"
#include "windows/VulkanWindow/VulkanWindow.h"
#include "windows/StreamWindow/StreamWindow.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"

LiveRoomWindows::LiveRoomWindows(QObject* parent) : QObject(parent) {}

void LiveRoomWindows::CreateScreenshareOverlay(const std::weak_ptr<LiveSession>& session, const std::string& streamId,
                                               const Halvoren::ScreenshareSettings& settings)
{
    // Every source type other than a window counts as a screen, so the overlay is given one of
    // just two kinds.
    const auto kind = settings.params.sourceType == Halvoren::Stream::kScreenshareSourceWindow
                          ? Halvoren::Stream::kScreenshareSourceWindow
                          : Halvoren::Stream::kScreenshareSourceScreen;
    auto overlay = ScreenshareOverlayView::Create(streamId, session, kind, settings.params.video.sourceID);
    // For a new id operator[] inserts a null pointer, so nothing is closed. For a known one the
    // new overlay is already in the map when the old one closes.
    if (auto previous = std::exchange(screenshareOverlays_[streamId], std::move(overlay)))
        previous->close();
}

void LiveRoomWindows::CloseScreenshareOverlay(const std::string& streamId)
{
    // The id is captured by copy because a queued call runs after the caller's string may be gone.
    // On this object's own thread the overlay is closed before the method returns.
    QMetaObject::invokeMethod(this, [this, streamId] {
        const auto it = screenshareOverlays_.find(streamId);
        if (it == screenshareOverlays_.end())
            return;
        // Moved out before the erase, which invalidates the iterator; the local pointer then keeps
        // the overlay alive through close().
        const std::shared_ptr<ScreenshareOverlayView> overlay = std::move(it->second);
        screenshareOverlays_.erase(it);
        overlay->close();
    }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void LiveRoomWindows::CloseAllScreenshareOverlays()
{
    QMetaObject::invokeMethod(this, [this] {
        // The loop walks the map taken out of the member, so a close that leads back to
        // CloseScreenshareOverlay cannot disturb the iteration.
        for (auto& [id, overlay] : std::exchange(screenshareOverlays_, {}))
            overlay->close();
    }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

std::shared_ptr<ScreenshareOverlayView> LiveRoomWindows::GetScreenshareOverlay(const std::string& streamId) const
{
    // find() rather than operator[], which would leave a null entry behind for an unknown id.
    const auto it = screenshareOverlays_.find(streamId);
    return it == screenshareOverlays_.end() ? nullptr : it->second;
}

std::shared_ptr<StreamWindow> LiveRoomWindows::GetStreamWindow(const std::string& streamId) const
{
    const auto found = streamWindows_.find(streamId);
    return found == streamWindows_.end() ? nullptr : found->second;
}

void LiveRoomWindows::ShowStreamWindow(const std::weak_ptr<LiveSession>& session, const std::string& streamId,
                                       const std::shared_ptr<StreamItem>& item)
{
    auto window = StreamWindow::Create(session);
    window->SetContent(item);
    window->Show();
    // A window the stream had already goes: its replacement shows the same stream.
    std::shared_ptr<StreamWindow> previous = std::exchange(streamWindows_[streamId], std::move(window));
    if (previous) {
        previous->hide();
        // The empty lambda does its work by holding a copy of the pointer: the old window outlives
        // the event being handled, even if this was its last owner.
        QMetaObject::invokeMethod(
            this, [previous] {}, Qt::QueuedConnection);
    }
}

void LiveRoomWindows::RemoveStreamWindow(std::string streamId)
{
    QMetaObject::invokeMethod(
        this,
        [this, streamId = std::move(streamId)] {
            const auto found = streamWindows_.find(streamId);
            // A second request for the same id ends here, since the first one erased the entry.
            if (found == streamWindows_.end())
                return;
            std::shared_ptr<StreamWindow> window = std::move(found->second);
            streamWindows_.erase(found);
            window->hide();
        },
        Qt::QueuedConnection);
}

void LiveRoomWindows::HideStreamWindows()
{
    for (auto& [id, window] : std::exchange(streamWindows_, {}))
        window->hide();
}

void LiveRoomWindows::ShowDetachedThumbnails(const std::weak_ptr<LiveSession>& session, ThumbnailsLayout layout,
                                             QSize size, const std::shared_ptr<MainWindowServices>& mainWindow)
{
    thumbnailsWindow_ = ThumbnailsWindow::Create(session, layout);
    QScreen* screen = mainWindow ? mainWindow->GetWindow()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the window keeps the geometry it was created with.
    if (screen)
        thumbnailsWindow_->setGeometry(QRect(DetachedThumbnailsOrigin(screen->availableGeometry(), size), size));
    if (mainWindow)
        thumbnailsWindow_->SetKeptClear(MainWindowToolBarArea(*mainWindow->GetWindow()));
    // A window made while held back is placed but stays hidden until
    // HoldBackDetachedThumbnails(false) shows it.
    if (!detachedThumbnailsHeldBack_)
        thumbnailsWindow_->Show();
}

QRect LiveRoomWindows::MainWindowToolBarArea(const QWindow& window)
{
    // The tool bar's row along the bottom of the room screen, in screen coordinates.
    constexpr int kToolBarHeight = 100;
    const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
    // QRect::bottom() is top + height - 1, hence the + 1. A window at y 50 and 800 high has bottom
    // 849, so the row starts at 750 and ends at 849.
    return QRect(frame.left(), frame.bottom() + 1 - kToolBarHeight, frame.width(), kToolBarHeight);
}

void LiveRoomWindows::HoldBackDetachedThumbnails(bool heldBack)
{
    // Stored even without a window, because ShowDetachedThumbnails reads it for one created later.
    detachedThumbnailsHeldBack_ = heldBack;
    if (!thumbnailsWindow_)
        return;
    if (heldBack)
        thumbnailsWindow_->hide();
    else
        thumbnailsWindow_->Show();
}

QPoint LiveRoomWindows::DetachedThumbnailsOrigin(const QRect& available, QSize strip)
{
    // The screen's offset is added before truncating. A strip 2001 wide on a screen 1920 wide at x
    // 0 gives -40.5, which becomes -40.
    return {static_cast<int>(std::trunc((available.width() - strip.width()) * 0.5 + available.x())),
            static_cast<int>(std::trunc((available.height() - strip.height()) * 0.5 + available.y()))};
}

void LiveRoomWindows::QuitDetachedThumbnails()
{
    if (!thumbnailsWindow_)
        return;
    // Moving empties the member, so from here on the other thumbnails methods act as if there were
    // no window.
    std::shared_ptr<ThumbnailsWindow> window = std::move(thumbnailsWindow_);
    window->hide();
    // Released after the current event: this may run inside one of the window's own events.
    QMetaObject::invokeMethod(
        this, [window] {}, Qt::QueuedConnection);
}

std::optional<QPoint> LiveRoomWindows::GetShownThumbnailsPosition() const
{
    // A window hidden by the hold-back gives no position, just as a missing one does.
    if (thumbnailsWindow_ && thumbnailsWindow_->isVisible())
        return thumbnailsWindow_->position();
    return std::nullopt;
}

void LiveRoomWindows::MoveDetachedThumbnails(QPoint position)
{
    if (thumbnailsWindow_)
        thumbnailsWindow_->setPosition(position);
}
