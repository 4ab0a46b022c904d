/*
 * Runs the popped-out stream window from QML load to teardown. Show places the window, and
 * OnQmlReady then builds the stream view inside the loaded document and connects the play bar, the
 * title bar's controller and the metadata manager. Full-screen and maximise requests go through
 * states_ first, and ApplyState carries the result to the native window, then tells the controller
 * and play bar. InvalidateQml undoes the connections and may run more than once, as it does when a
 * device reset is followed by destruction.
 */
#include "StreamWindow.h"

#include <QCloseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

#include "NativeWindowUtils.h"
#include "display/VideoFrameMetadataHandler.h"
#include "modules/Room/LiveSession.h"
#include "modules/Room/RoomServices.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Room/StreamItem.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/Stream/StreamController.h"
#include "video/VideoFrameBuffer.h"
#include "windows/StreamWindow/StreamWindowController.h"

std::shared_ptr<StreamWindow> StreamWindow::Create(std::weak_ptr<LiveSession> room)
{
    auto window = std::make_shared<StreamWindow>(std::move(room));
    // The shared pointer owns the window. Without this mark the JavaScript engine could take
    // ownership of a parentless object handed to QML and collect it.
    QJSEngine::setObjectOwnership(window.get(), QJSEngine::CppOwnership);
    return window;
}

StreamWindow::StreamWindow(std::weak_ptr<LiveSession> room)
    : VulkanWindow(QUrl(QStringLiteral("qrc:/halvoren/gui/windows/StreamWindow/StreamWindow.qml")))
    , room_(std::move(room))
{
}

StreamWindow::~StreamWindow()
{
    // Runs while this class's members still exist; an override further down would not be reached
    // from a destructor anyway.
    StreamWindow::InvalidateQml();
}

StreamController* StreamWindow::GetStreamController() const
{
    return streamController_;
}

StreamWindowController* StreamWindow::GetWindowController() const
{
    return windowController_;
}

PlayBarController* StreamWindow::GetPlayBar() const
{
    return playBar_;
}

void StreamWindow::Show()
{
    NativeWindowUtils::SetUpFloatingNativeWindow(this);
    // Placed before it is mapped: a window manager places a new window itself unless the window
    // states a position when it appears, and a later move is not always followed.
    if (QScreen* current = screen()) {
        setGeometry(StreamWindowGeometry::StartGeometry(current->availableGeometry()));
        setMinimumSize(StreamWindowGeometry::kMinimumSize);
    }
    show();
}

void StreamWindow::OnQmlReady()
{
    // Both locks are held to the end of the method, so neither the root item nor the room can go
    // away halfway through the setup. If either is gone, the base's OnQmlReady is not reached.
    const std::shared_ptr<QQuickItem> root = GetRootItem().lock();
    const std::shared_ptr<LiveSession> room = room_.lock();
    if (!root || !room)
        return;

    // Puts the window back at its start geometry, over any move made since Show. With no screen
    // the last stored geometry is used.
    if (QScreen* current = screen())
        startGeometry_ = StreamWindowGeometry::StartGeometry(current->availableGeometry());
    setGeometry(startGeometry_);
    setMinimumSize(StreamWindowGeometry::kMinimumSize);

    windowController_ = qobject_cast<StreamWindowController*>(root.get());
    if (windowController_) {
        windowController_->SetRootWindow(this);
        auto* container = root->findChild<QQuickItem*>(QStringLiteral("streamContainer"));
        const std::shared_ptr<QQmlEngine> engine = GetQmlEngine().lock();
        // Without a container, an engine or content there is no stream view; the play bar and the
        // window controller are still set up below.
        if (container && engine && content_) {
            streamController_ = StreamController::Create(engine.get(), content_, container, container, true);
        }
        if (streamController_) {
            streamController_->SetVulkanWindow(this, false);
            streamController_->setParentItem(container);
            streamController_->SetScaleMode(kFrameScaleModeFit);
            streamController_->SetDrawingEnabled(true);
            // The picture the stage showed, before the next frame arrives.
            streamController_->TakeLatestPicture();
            // The view fills the stream area, as anchored to its four edges.
            QPointer<StreamController> view = streamController_;
            // The view is captured as a QPointer because it can be deleted before the container.
            // The container can be captured raw: it sends the signals, so it exists whenever they
            // arrive.
            const auto fill = [view, container] {
                if (view)
                    view->setSize(container->size());
            };
            connect(container, &QQuickItem::widthChanged, streamController_, fill);
            connect(container, &QQuickItem::heightChanged, streamController_, fill);
            // The signals report only later changes, so the first size has to be set by hand.
            fill();
        }
        windowController_->SetStreamController(streamController_);
        windowController_->hideWindowStandardButtons();

        playBar_ = root->findChild<PlayBarController*>(QStringLiteral("windowPlayBarController"));
        if (playBar_) {
            playBar_->SetVulkanWindow(this);
            // The room's services as the stream's item hands them (the play bar changes what it plays).
            playBar_->SetRoom(content_ ? content_->GetRoomServices() : nullptr, room->GetRoomParts().information);
            playBar_->SetActiveStream(content_);
            playBar_->SetPlayBarPoppedOut(true);
            // The button's signal comes back to the bar through SetFullScreen and ApplyState,
            // which also calls the bar's SetFullScreen. The circle ends when states_ has no window
            // state to apply.
            connect(playBar_, &PlayBarController::FullScreenChanged, this, &StreamWindow::SetFullScreen);
        }
        watermarkOverlay_ = root->findChild<QQuickItem*>(QStringLiteral("watermarkOverlayController"));
        if (streamController_) {
            if (auto* canvas = streamController_->findChild<QQuickItem*>(QStringLiteral("drawingsCanvasController")))
                canvas->setProperty("scaleMode", 0);
        }
        connect(this, &QWindow::visibilityChanged, windowController_,
                &StreamWindowController::hideWindowStandardButtons);
        // Held as a shared pointer, so InvalidateQml can still disconnect from the manager after
        // the room itself has gone.
        metadataManager_ = room->GetRoomParts().services->GetVideoFrameMetadataManager();
        if (metadataManager_)
            connect(metadataManager_.get(), &Halvoren::VideoFrameMetadataManager::MetadataUpdateRequested, this,
                    &StreamWindow::MetadataUpdateRequested);
    }
    VulkanWindow::OnQmlReady();
}

void StreamWindow::InvalidateQml()
{
    // deleteLater keeps the view alive until control is back in the event loop, so a call still
    // running in it can finish. The pointer is cleared at once, and the other methods then treat
    // the view as gone.
    if (streamController_)
        streamController_->deleteLater();
    streamController_ = nullptr;
    // The play bar belongs to the QML document, so it is detached and loses its stream but is not
    // deleted here.
    if (playBar_) {
        disconnect(playBar_, nullptr, this, nullptr);
        playBar_->SetActiveStream(nullptr);
    }
    playBar_ = nullptr;
    if (windowController_)
        disconnect(this, nullptr, windowController_, nullptr);
    windowController_ = nullptr;
    watermarkOverlay_ = nullptr;
    // Disconnected before the reference is dropped: the room may keep the manager alive, and it
    // would go on calling this window.
    if (metadataManager_)
        disconnect(metadataManager_.get(), nullptr, this, nullptr);
    metadataManager_.reset();
    // Last, since the steps above still call into items found under the root item.
    VulkanWindow::InvalidateQml();
}

void StreamWindow::OnDeviceReset()
{
    // content_ survives InvalidateQml, so the closeEvent that follows can still mark the stream as
    // no longer popped out.
    InvalidateQml();
    close();
}

void StreamWindow::MetadataUpdateRequested()
{
    if (!streamController_ || !metadataManager_ || !content_)
        return;
    const std::optional<Halvoren::StreamIdentifier> id = streamController_->GetStreamID();
    // A view without a stream identifier has no key to file the metadata under, so the request is
    // dropped.
    if (!id)
        return;
    metadataManager_->SetMetadata(id->ToString(true), streamController_->GetVideoPresentationMetadata());
}

void StreamWindow::ApplyState(std::optional<Qt::WindowState> state)
{
    if (!state)
        return;
    const bool fullScreen = *state == Qt::WindowFullScreen;
    const bool wasFullScreen = windowState() == Qt::WindowFullScreen;
    // Taken before the state changes, and only on the way in. A window at (100, 80) sized 1280x720
    // is remembered like that; a second full-screen request would otherwise overwrite it with the
    // screen's rectangle.
    if (fullScreen && !wasFullScreen)
        windowedGeometry_ = geometry();
    setWindowState(*state);
    // A window manager may keep a floating tool window out of full screen (openbox does) and leave it at
    // its size: the window then covers its screen itself, and goes back to where it was.
    if (fullScreen) {
        if (QScreen* current = screen())
            setGeometry(current->geometry());
    } else if (wasFullScreen && windowedGeometry_.isValid()) {
        setGeometry(windowedGeometry_);
    }
    // Both are told what states_ holds, not what the window manager did, so the buttons match the
    // requested mode even where full screen was refused.
    if (windowController_)
        windowController_->SetFullScreen(states_.IsFullScreen());
    if (playBar_)
        playBar_->SetFullScreen(states_.IsFullScreen());
}

void StreamWindow::SetFullScreen(bool fullScreen)
{
    ApplyState(states_.SetFullScreen(fullScreen));
}

QObject* StreamWindow::GetMainDeviceStateController() const
{
    // Null once the room has gone. The window does not own the object it returns.
    const auto room = room_.lock();
    return room ? room->GetDialogs()->GetMainDeviceStateController().get() : nullptr;
}

void StreamWindow::SetMaximized(bool maximized)
{
    ApplyState(states_.SetMaximized(maximized));
}

void StreamWindow::minimize()
{
    // The hints are set only for the length of this call; the last line clears them again.
    setFlags(flags() | Qt::CustomizeWindowHint | Qt::WindowMinMaxButtonsHint);
    setWindowStates(Qt::WindowStates(states_.Current()) | Qt::WindowMinimized);
    if (states_.IsFullScreen())
        SetFullScreen(false);
    setFlags(flags() & ~(Qt::CustomizeWindowHint | Qt::WindowMinMaxButtonsHint));
}

void StreamWindow::restoreToMouse(int mouseX, int)
{
    // Read before leaving full screen, because ApplyState changes the geometry. RestoredX needs
    // the width from before and after; in a window that was not full screen the two are equal.
    // Only x is adjusted, and the mouse's y is not used.
    const QRect before = geometry();
    if (states_.IsFullScreen())
        SetFullScreen(false);
    const QRect after = geometry();
    setX(StreamWindowGeometry::RestoredX(before.x(), mouseX, before.width(), after.width()));
}

void StreamWindow::exposeEvent(QExposeEvent* event)
{
    // Checked at each expose, so a floating setup that has been lost is made again the next time
    // the window appears. Full screen is left out.
    if (!IsFullScreen() && !NativeWindowUtils::IsFloatingWindowSetupValid(this))
        NativeWindowUtils::SetUpFloatingNativeWindow(this);
    if (windowController_)
        windowController_->hideWindowStandardButtons();
    VulkanWindow::exposeEvent(event);
}

void StreamWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Reported first, so the inactive-mouse flag is already off when the base handles the
    // movement.
    if (windowController_)
        windowController_->PointerMoved();
    VulkanWindow::mouseMoveEvent(event);
}

void StreamWindow::closeEvent(QCloseEvent* event)
{
    // Null if SetContent was never called. The QML side is left standing here; the destructor or a
    // device reset takes it down.
    if (content_)
        content_->SetPoppedOut(false);
    event->accept();
}
