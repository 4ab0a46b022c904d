/*
 * Builds a source tile from its QML document and decides when its thumbnail capture runs and what
 * the tile shows. Create fills in the tile's identity, and componentComplete then finds the video
 * view and the room's preview service, so the identity must be set before completion. Two switches
 * drive the capture: isCaptureEnabled for an ordinary source, isSelected for one picked through
 * the desktop. Frames pass from the frame provider through ShowFrame to ShowPicture. A held
 * frameProvider means a capture is running, and a null videoFrame turns both switches into mere
 * state or no-ops.
 */
#include "modules/StreamModals/Screenshare/ScreensharePreviewItemController.h"

#include "QmlItems.h"
#include "log/Logger.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/Renderer/VideoFrameController.h"
#include "room/stream/ScreenCapturePreview.h"
#include "MainWindowServices.h"
#include "windows/VulkanWindow/VulkanWindow.h"

ScreensharePreviewItemController::ScreensharePreviewItemController(QQuickItem* parent) : QQuickItem(parent) {}

ScreensharePreviewItemController::~ScreensharePreviewItemController() = default;

ScreensharePreviewItemController* ScreensharePreviewItemController::Create(const std::weak_ptr<MainWindowServices>& window,
                                                                           const std::weak_ptr<RoomModalHost>& host,
                                                                           const ScreenshareSourceItem& item,
                                                                           QObject* parent, QQuickItem* parentItem)
{
    const std::shared_ptr<MainWindowServices> main = window.lock();
    QQmlEngine* engine = main ? main->GetEngine() : nullptr;
    if (!engine)
        return nullptr;
    return GUI::CreateController<ScreensharePreviewItemController>(
        *engine, GUI::DocumentUrl(QStringLiteral("components/StreamModals/Screenshare/ScreensharePreviewItem.qml")),
        parentItem, [&](ScreensharePreviewItemController* tile) {
            // The QObject parent owns the tile; parentItem given above only places it in the
            // scene. componentComplete reads mainWindow, host, isWindow and chosenOnDesktop, so
            // they have to be set here first.
            tile->setParent(parent);
            tile->mainWindow = window;
            tile->host = host;
            tile->sourceID = item.sourceID;
            tile->name = QString::fromStdString(item.name);
            tile->isWindow = item.isWindow;
            tile->chosenOnDesktop = item.chosenOnDesktop;
        });
}

void ScreensharePreviewItemController::componentComplete()
{
    QQuickItem::componentComplete();
    const std::shared_ptr<MainWindowServices> main = mainWindow.lock();
    const std::shared_ptr<RoomModalHost> opener = main ? host.lock() : nullptr;
    // Without a room, videoFrame and previewService stay empty, and the later capture calls return
    // early.
    if (!opener || !opener->HasRoom())
        return;
    videoFrame = findChild<VideoFrameController*>(QStringLiteral("videoFrameController"));
    if (!videoFrame) {
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML");
        return;
    }
    videoFrame->SetScaleMode(kFrameScaleModeFit);
    videoFrame->SetVulkanWindow(GUI::WindowOf(main), false);
    // The view stays hidden until ShowPicture has a frame for it.
    videoFrame->setVisible(false);
    videoFrame->SetVideoFrameEnabled(false);
    // Empty while the room has no modal that asked for thumbnails: such a tile never captures.
    previewService = opener->GetScreenCapturePreview();
    if (chosenOnDesktop && LastStill(isWindow)) {
        hasStill = true;
        ShowPicture(LastStill(isWindow));
    }
}

std::shared_ptr<Halvoren::VideoFrameBuffer>& ScreensharePreviewItemController::LastStill(bool window)
{
    // Slot 0 is for screens and slot 1 for windows, shared by all tiles. A slot keeps its frame
    // alive after the tile that captured it is gone, until a newer still replaces it.
    static std::shared_ptr<Halvoren::VideoFrameBuffer> stills[2];
    return stills[window ? 1 : 0];
}

void ScreensharePreviewItemController::SetIsSelected(bool selected)
{
    // This also ends the round trip with the list model, which answers IsSelectedChanged by
    // setting the same selection on its tiles again.
    if (selected == isSelected)
        return;
    isSelected = selected;
    // The desktop asks what to share; the answer's first frame becomes the still. Let go unanswered
    // (the desktop's picker cancelled), the next choice asks again.
    if (chosenOnDesktop && videoFrame) {
        if (selected)
            StartCapture();
        else
            ReleaseCapture();
    }
    Q_EMIT IsSelectedChanged(selected);
}

void ScreensharePreviewItemController::SetIsCaptureEnabled(bool enabled)
{
    if (!videoFrame || enabled == isCaptureEnabled)
        return;
    isCaptureEnabled = enabled;
    // For a desktop-picked source, enabling starts nothing, but disabling still ends a capture
    // that its selection began.
    if (enabled && !chosenOnDesktop)
        StartCapture();
    else if (!enabled)
        ReleaseCapture();
    Q_EMIT IsCaptureEnabledChanged(enabled);
}

void ScreensharePreviewItemController::StartCapture()
{
    // A second start while one runs is ignored, so selecting and enabling cannot stack captures.
    if (frameProvider || !previewService)
        return;
    frameProvider = previewService->StartCapture(sourceID, QSize(kThumbnailSize, kThumbnailSize), kThumbnailFrameRate,
                                                 isWindow);
    // The provider signals from the capture's thread, and the default connection type queues the
    // call to the tile's own thread.
    if (frameProvider)
        connect(frameProvider.get(), &Halvoren::ScreenCapturePreviewFrameProvider::CurrentFrameChanged, this,
                &ScreensharePreviewItemController::ShowFrame);
}

void ScreensharePreviewItemController::ReleaseCapture()
{
    if (!frameProvider)
        return;
    // Disconnecting comes first because another holder may keep the provider alive and signalling
    // after the reset.
    frameProvider->disconnect(this);
    // The capture ends with its last holder.
    frameProvider.reset();
    // A still stays on view after its capture ends; a live thumbnail is hidden, so its last frame
    // does not linger.
    if (videoFrame && !hasStill) {
        videoFrame->setVisible(false);
        videoFrame->SetVideoFrameEnabled(false);
    }
}

void ScreensharePreviewItemController::ShowFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    // A frame queued before ReleaseCapture can still arrive after it; the empty frameProvider
    // tells that it is late.
    if (!videoFrame || !frameProvider || !frame)
        return;
    if (chosenOnDesktop) {
        // Set before the queued ReleaseCapture runs, which would otherwise hide the picture just
        // taken.
        hasStill = true;
        LastStill(isWindow) = frame;
        // One frame is all a still needs; the capture ends after this delivery, not inside it.
        frameProvider->disconnect(this);
        QMetaObject::invokeMethod(this, &ScreensharePreviewItemController::ReleaseCapture, Qt::QueuedConnection);
    }
    ShowPicture(frame);
}

void ScreensharePreviewItemController::ShowPicture(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    if (!videoFrame->isVisible()) {
        // Visibility and frame drawing are switched together, here and in ReleaseCapture, so the
        // visibility test above stands for both.
        videoFrame->setVisible(true);
        videoFrame->SetVideoFrameEnabled(true);
    }
    videoFrame->SetCurrentFrame(frame);
}
