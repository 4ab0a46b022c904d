#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <memory>

#include "modules/StreamModals/Screenshare/ScreenshareSourceItem.h"

class MainWindowServices;
class RoomModalHost;
class VideoFrameController;

namespace Halvoren {
class ScreenCapturePreview;
class ScreenCapturePreviewFrameProvider;
class VideoFrameBuffer;
} // namespace Halvoren

// One tile of the screen-share source list: the source's name over a live thumbnail at one frame a
// second, which runs only while the modal says the tile is on screen (isCaptureEnabled). The picture
// is shown from the first frame of a capture on, so a tile never shows a stale one. An entry the
// desktop's own picker stands for (chosenOnDesktop) captures only when it is chosen, since capturing
// asks the desktop: its first frame stays as a still, also for the next tiles of its kind (the
// desktop's restore token names the same source again). GUI thread only; frames arrive on the
// capture's thread and are queued here.
class ScreensharePreviewItemController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int sourceID READ GetSourceID CONSTANT)
    Q_PROPERTY(QString name READ GetName CONSTANT)
    Q_PROPERTY(bool isWindow READ GetIsWindow CONSTANT)
    Q_PROPERTY(bool chosenOnDesktop READ GetChosenOnDesktop CONSTANT)
    Q_PROPERTY(bool isCaptureEnabled READ GetIsCaptureEnabled WRITE SetIsCaptureEnabled NOTIFY IsCaptureEnabledChanged)
    Q_PROPERTY(bool isSelected READ GetIsSelected WRITE SetIsSelected NOTIFY IsSelectedChanged)

public:
    static constexpr int kThumbnailSize = 256;
    static constexpr double kThumbnailFrameRate = 1.0;

    explicit ScreensharePreviewItemController(QQuickItem* parent = nullptr);
    ~ScreensharePreviewItemController() override;

    // Null when the window, its engine or the document is not there (logged).
    static ScreensharePreviewItemController* Create(const std::weak_ptr<MainWindowServices>& window,
                                                    const std::weak_ptr<RoomModalHost>& host,
                                                    const ScreenshareSourceItem& item, QObject* parent,
                                                    QQuickItem* parentItem);

    int GetSourceID() const { return sourceID; }
    QString GetName() const { return name; }
    bool GetIsWindow() const { return isWindow; }
    bool GetChosenOnDesktop() const { return chosenOnDesktop; }
    // A still of the desktop's choice is shown.
    bool HasStill() const { return hasStill; }
    ScreenshareSourceKey GetKey() const { return {sourceID, isWindow}; }
    bool GetIsSelected() const { return isSelected; }
    bool GetIsCaptureEnabled() const { return isCaptureEnabled; }
    bool HasCapture() const { return frameProvider != nullptr; }

    void SetIsSelected(bool selected);
    void SetIsCaptureEnabled(bool enabled);

Q_SIGNALS:
    void IsSelectedChanged(bool selected);
    void IsCaptureEnabledChanged(bool enabled);

public Q_SLOTS:
    void componentComplete() override;

private:
    void StartCapture();
    void ReleaseCapture();
    void ShowFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    void ShowPicture(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    // The last still of the desktop's choice of a screen (false) or a window (true).
    static std::shared_ptr<Halvoren::VideoFrameBuffer>& LastStill(bool window);

    QPointer<VideoFrameController> videoFrame;
    std::weak_ptr<MainWindowServices> mainWindow;
    // The dialogs' owner of the modal the tile is in: the room's capture preview is had through it.
    std::weak_ptr<RoomModalHost> host;
    std::shared_ptr<Halvoren::ScreenCapturePreview> previewService;
    std::shared_ptr<Halvoren::ScreenCapturePreviewFrameProvider> frameProvider;
    int sourceID = -1;
    QString name;
    bool isWindow = false;
    bool chosenOnDesktop = false;
    bool hasStill = false;
    bool isSelected = false;
    bool isCaptureEnabled = false;
};
