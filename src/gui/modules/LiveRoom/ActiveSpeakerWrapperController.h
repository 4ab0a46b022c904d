#pragma once

#include <memory>
#include <string>

#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"

class LiveRoom;
class LiveRoomScreenHost;
class StreamController;

// The frame of the stage inside its area: the staged video's aspect ratio inside a margin, a narrow
// content video padded on both sides to about 520 wide so that its controls fit.
struct StageFrame {
    static constexpr double kContentMinWidth = 520;

    QSizeF size;
    double horizontalMargin = 0;

    static StageFrame Compute(QSizeF area, double aspectRatio, double margin, bool contentStream, bool fullScreen);
};

// The stage: which stream tile is shown large, whether it is content and its video's aspect ratio.
// It draws no video of its own: the live room screen makes this item an extra render target of the
// staged tile's view. It holds the room weakly and the tile by a guarded pointer, extending the life
// of neither. GUI thread only.
class ActiveSpeakerWrapperController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StreamController* streamController READ GetStreamController NOTIFY StreamControllerChanged)
    Q_PROPERTY(MainDeviceStateController* mainDeviceStateController READ GetMainDeviceStateController NOTIFY
                   MainDeviceStateControllerChanged)
    Q_PROPERTY(bool isContentStream READ IsContentStream NOTIFY IsContentStreamChanged)
    Q_PROPERTY(float aspectRatio READ GetAspectRatio NOTIFY AspectRatioChanged)
public:
    static constexpr float kDefaultAspectRatio = 16.0f / 9.0f;

    explicit ActiveSpeakerWrapperController(QQuickItem* parent = nullptr);

    void SetLiveRoom(std::weak_ptr<LiveRoom> room);
    // The room's device switches while the room lives, else null.
    MainDeviceStateController* GetMainDeviceStateController() const;
    // Null clears the stage; the ratio and the content flag keep their last values.
    void SetStreamController(StreamController* tile);
    StreamController* GetStreamController() const { return tile_.data(); }
    bool IsContentStream() const { return contentStream_; }
    void SetIsContentStream(bool content);
    float GetAspectRatio() const { return aspectRatio_; }
    void SetAspectRatio(float ratio);
    // The staged stream leaves the room: the stage is cleared; any other ID changes nothing.
    void RemoveStreamIfExists(const std::string& streamId);

    // The frame of this stage's video in an area of the given size (the document's, from QML).
    Q_INVOKABLE QSizeF frameSize(qreal width, qreal height, qreal margin, bool fullScreen) const;
    Q_INVOKABLE qreal frameHorizontalMargin(qreal width, qreal height, qreal margin, bool fullScreen) const;

Q_SIGNALS:
    void StreamControllerChanged();
    void MainDeviceStateControllerChanged();
    void IsContentStreamChanged();
    void AspectRatioChanged();

public Q_SLOTS:
    void SourceFrameSizeChanged();

private:
    // Asked for the dialogs only: the stage reaches its room as the screen does.
    std::weak_ptr<LiveRoomScreenHost> room_;
    QPointer<StreamController> tile_;
    bool contentStream_ = false;
    float aspectRatio_ = 1.0f;
};
