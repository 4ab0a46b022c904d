// The live room's windows: the overlays over own screen shares, popped-out streams, the detached
// thumbnails and the strip and people panel beside the stage. GUI thread; closing an overlay may be
// asked from any thread and runs on the room's.
#include "modules/LiveRoom/LiveRoom.h"

#include <cmath>
#include <optional>
#include <utility>

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Thumbnails/ThumbnailsController.h"

#include "modules/Room/StreamItem.h"
#include "capture/StreamSettings.h"
#include "windows/ScreenshareOverlay/ScreenshareOverlayView.h"

#include "MainWindowServices.h"
#include "windows/VulkanWindow/VulkanWindow.h"
#include "windows/StreamWindow/StreamWindow.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"

void LiveRoom::CreateScreenshareOverlay(const std::string& streamId, const Halvoren::ScreenshareSettings& settings)
{
    const std::shared_ptr<LiveRoom> self = std::static_pointer_cast<LiveRoom>(weak_from_this().lock());
    if (!self)
        return;
    const auto kind = settings.params.sourceType == Halvoren::Stream::kScreenshareSourceWindow
                          ? Halvoren::Stream::kScreenshareSourceWindow
                          : Halvoren::Stream::kScreenshareSourceScreen;
    auto overlay = ScreenshareOverlayView::Create(streamId, self, kind, settings.params.video.sourceID);
    if (auto previous = std::exchange(screenshareOverlays_[streamId], std::move(overlay)))
        previous->close();
}

void LiveRoom::CloseScreenshareOverlay(const std::string& streamId)
{
    QMetaObject::invokeMethod(this, [this, streamId] {
        const auto it = screenshareOverlays_.find(streamId);
        if (it == screenshareOverlays_.end())
            return;
        const std::shared_ptr<ScreenshareOverlayView> overlay = std::move(it->second);
        screenshareOverlays_.erase(it);
        overlay->close();
    }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void LiveRoom::CloseAllScreenshareOverlays()
{
    QMetaObject::invokeMethod(this, [this] {
        for (auto& [id, overlay] : std::exchange(screenshareOverlays_, {}))
            overlay->close();
    }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

std::shared_ptr<ScreenshareOverlayView> LiveRoom::GetScreenshareOverlay(const std::string& streamId) const
{
    const auto it = screenshareOverlays_.find(streamId);
    return it == screenshareOverlays_.end() ? nullptr : it->second;
}

std::shared_ptr<StreamWindow> LiveRoom::GetStreamWindow(const std::string& streamId) const
{
    const auto found = streamWindows_.find(streamId);
    return found == streamWindows_.end() ? nullptr : found->second;
}

void LiveRoom::OnStreamIsPoppedOutChanged(const std::string& streamId)
{
    StreamRoom::OnStreamIsPoppedOutChanged(streamId);
    const std::shared_ptr<StreamItem> item = GetStream(streamId);
    if (!item || !item->IsPoppedOut()) {
        RemoveStreamPopout(streamId);
        return;
    }
    auto window = StreamWindow::Create(std::static_pointer_cast<LiveRoom>(shared_from_this()));
    window->SetContent(item);
    window->Show();
    // A window the stream had already goes: its replacement shows the same stream.
    std::shared_ptr<StreamWindow> previous = std::exchange(streamWindows_[streamId], std::move(window));
    if (previous) {
        previous->hide();
        QMetaObject::invokeMethod(
            this, [previous] {}, Qt::QueuedConnection);
    }
}

void LiveRoom::RemoveStreamPopout(std::string streamId)
{
    QMetaObject::invokeMethod(
        this,
        [this, streamId = std::move(streamId)] {
            const auto found = streamWindows_.find(streamId);
            if (found == streamWindows_.end())
                return;
            std::shared_ptr<StreamWindow> window = std::move(found->second);
            streamWindows_.erase(found);
            window->hide();
        },
        Qt::QueuedConnection);
}

void LiveRoom::ShowDetachedThumbnailsView(ThumbnailsLayout layout, QSize attachedSize)
{
    AttachThumbnailsView();
    thumbnailsWindow_ = ThumbnailsWindow::Create(std::static_pointer_cast<LiveRoom>(shared_from_this()), layout);
    QScreen* screen = nullptr;
    if (const auto window = mainWindow_.lock())
        screen = window->GetWindow()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        thumbnailsWindow_->setGeometry(
            QRect(DetachedThumbnailsOrigin(screen->availableGeometry(), attachedSize), attachedSize));
    if (const auto window = mainWindow_.lock())
        thumbnailsWindow_->SetKeptClear(MainWindowToolBarArea(*window->GetWindow()));
    if (!detachedThumbnailsHeldBack_)
        thumbnailsWindow_->Show();
}

QRect LiveRoom::MainWindowToolBarArea(const QWindow& window)
{
    // The tool bar's row along the bottom of the room screen, in screen coordinates.
    constexpr int kToolBarHeight = 100;
    const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
    return QRect(frame.left(), frame.bottom() + 1 - kToolBarHeight, frame.width(), kToolBarHeight);
}

void LiveRoom::holdBackDetachedThumbnails(bool heldBack)
{
    detachedThumbnailsHeldBack_ = heldBack;
    if (!thumbnailsWindow_)
        return;
    if (heldBack)
        thumbnailsWindow_->hide();
    else
        thumbnailsWindow_->Show();
}

QPoint LiveRoom::DetachedThumbnailsOrigin(const QRect& available, QSize strip)
{
    return {static_cast<int>(std::trunc((available.width() - strip.width()) * 0.5 + available.x())),
            static_cast<int>(std::trunc((available.height() - strip.height()) * 0.5 + available.y()))};
}

void LiveRoom::AttachThumbnailsView()
{
    QuitDetachedThumbnailsView();
    if (liveRoomView_) {
        liveRoomView_->SetThumbnailsHidden(false);
        liveRoomView_->SetThumbnailsClosed(false);
    }
}

void LiveRoom::QuitDetachedThumbnailsView()
{
    if (!thumbnailsWindow_)
        return;
    std::shared_ptr<ThumbnailsWindow> window = std::move(thumbnailsWindow_);
    window->hide();
    // Released after the current event: this may run inside one of the window's own events.
    QMetaObject::invokeMethod(
        this, [window] {}, Qt::QueuedConnection);
}

void LiveRoom::ShowDetachedThumbnailsView(ThumbnailsLayout layout)
{
    // Another layout for a window already shown: the new one takes the place the person gave the old.
    std::optional<QPoint> place;
    if (thumbnailsWindow_ && thumbnailsWindow_->isVisible())
        place = thumbnailsWindow_->position();
    QuitDetachedThumbnailsView();
    if (!liveRoomView_ || mainWindow_.expired())
        return;
    GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    const ThumbnailsController* strip = liveRoomView_->GetThumbnailsController();
    const QSize size = strip ? QSize(qRound(strip->width()), qRound(strip->height())) : QSize(800, 300);
    ShowDetachedThumbnailsView(layout, size.isEmpty() ? QSize(800, 300) : size);
    if (place && thumbnailsWindow_)
        thumbnailsWindow_->setPosition(*place);
    if (GetStageLayout()->GetMainViewerLayout() != MainViewerLayout::Grid)
        liveRoomView_->SetThumbnailsHidden(true);
    liveRoomView_->SetThumbnailsClosed(false);
}

void LiveRoom::SetThumbnailsHidden(bool hidden, bool closed)
{
    if (closed)
        QuitDetachedThumbnailsView();
    if (!liveRoomView_)
        return;
    // The grid is the stage itself: it stays.
    const bool grid = GetStageLayout()->GetMainViewerLayout() == MainViewerLayout::Grid;
    liveRoomView_->SetThumbnailsHidden(grid ? false : hidden);
    liveRoomView_->SetThumbnailsClosed(grid ? false : closed);
}

void LiveRoom::ToggleParticipantList()
{
    if (liveRoomView_)
        ToggleParticipantList(!liveRoomView_->IsParticipantListOpened());
}

void LiveRoom::ToggleParticipantList(bool open)
{
    if (liveRoomView_ && liveRoomView_->IsParticipantListOpened() != open)
        liveRoomView_->SetParticipantListOpened(open);
}
