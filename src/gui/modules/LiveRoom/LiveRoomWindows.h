#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "modules/Room/ThumbnailsLayout.h"

namespace Halvoren {
class ScreenshareSettings;
}
class LiveSession;
class MainWindowServices;
class QWindow;
class ScreenshareOverlayView;
class StreamItem;
class StreamWindow;
class ThumbnailsWindow;

// The live room's windows of their own: the overlays over own screen shares, the windows of popped-out
// streams and the thumbnails detached from the stage. Each window is given the session it shows. GUI
// thread; closing overlays may be asked from any thread and runs on this object's (the room's).
class LiveRoomWindows : public QObject {
    Q_OBJECT
public:
    explicit LiveRoomWindows(QObject* parent);

    // The overlay over an own screen share (a second one for the same stream replaces the first).
    void CreateScreenshareOverlay(const std::weak_ptr<LiveSession>& session, const std::string& streamId,
                                  const Halvoren::ScreenshareSettings& settings);
    // Any thread.
    void CloseScreenshareOverlay(const std::string& streamId);
    void CloseAllScreenshareOverlays();
    std::shared_ptr<ScreenshareOverlayView> GetScreenshareOverlay(const std::string& streamId) const;

    // A popped-out stream's window, shown; a window the stream had already goes.
    void ShowStreamWindow(const std::weak_ptr<LiveSession>& session, const std::string& streamId,
                          const std::shared_ptr<StreamItem>& item);
    // Always queued, also on this thread: it may be asked from inside the window's own close.
    void RemoveStreamWindow(std::string streamId);
    // Every stream window goes (the session ended).
    void HideStreamWindows();
    std::shared_ptr<StreamWindow> GetStreamWindow(const std::string& streamId) const;

    // The thumbnails in a window of their own, centred on the main window's screen (else the primary
    // screen) at the given size and kept clear of the main window's tool bar; shown unless held back.
    void ShowDetachedThumbnails(const std::weak_ptr<LiveSession>& session, ThumbnailsLayout layout, QSize size,
                                const std::shared_ptr<MainWindowServices>& mainWindow);
    // The detached window, if any, goes.
    void QuitDetachedThumbnails();
    // Held back under a modal of the main window: the window hides, and shows again once released.
    void HoldBackDetachedThumbnails(bool heldBack);
    std::shared_ptr<ThumbnailsWindow> GetThumbnailsWindow() const { return thumbnailsWindow_; }
    // Where the detached window is, while it is shown.
    std::optional<QPoint> GetShownThumbnailsPosition() const;
    void MoveDetachedThumbnails(QPoint position);

    // Where a detached strip of that size goes on a screen's available area: centred, rounded toward
    // zero (a strip larger than the screen overhangs both sides alike).
    static QPoint DetachedThumbnailsOrigin(const QRect& available, QSize strip);
    // The main window's tool bar on the screen: the detached window keeps clear of its buttons.
    static QRect MainWindowToolBarArea(const QWindow& window);

private:
    std::map<std::string, std::shared_ptr<StreamWindow>> streamWindows_;
    std::map<std::string, std::shared_ptr<ScreenshareOverlayView>> screenshareOverlays_;
    std::shared_ptr<ThumbnailsWindow> thumbnailsWindow_;
    bool detachedThumbnailsHeldBack_ = false;
};
