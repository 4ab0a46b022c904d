#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <memory>
#include <vector>

#include "Utils.h"

class ForensicWatermarkController;
class StreamItem;
class RoomInformation;
class RoomServices;
class WatermarkController;

// Holds both watermarks of one stream view: binds them to the room and the view's stream, switches
// them by the room's access flags and sizes itself to the part of the view the video covers.
// Threads: the GUI thread only.
class WatermarkOverlayController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isWatermarkActive READ IsWatermarkActive NOTIFY WatermarkActiveChanged)
    Q_PROPERTY(QSizeF videoSize READ GetVideoSize NOTIFY VideoSizeChanged)

public:
    explicit WatermarkOverlayController(QQuickItem* parent = nullptr);
    ~WatermarkOverlayController() override;

    // The room's information (its access flags, its names for the visible watermark) and its services
    // (the forensic watermark).
    void SetRoom(const std::shared_ptr<RoomInformation>& information, const std::shared_ptr<RoomServices>& services);
    void SetStreamItem(const std::shared_ptr<StreamItem>& item);
    void SetScaleMode(FrameScaleMode mode);
    FrameScaleMode GetScaleMode() const { return scaleMode_; }

    bool IsWatermarkActive() const;
    QSizeF GetVideoSize() const;

public Q_SLOTS:
    void UpdatedRoomAccess();

Q_SIGNALS:
    void WatermarkActiveChanged();
    void VideoSizeChanged();
    void VideoScaleModeChanged();

private:
    std::weak_ptr<RoomInformation> room_;
    QMetaObject::Connection roomConnection_;
    // The current access object's own forensic flag signal, moved to each new object.
    QMetaObject::Connection forensicConnection_;
    std::shared_ptr<StreamItem> item_;
    std::vector<QMetaObject::Connection> itemConnections_;
    QPointer<WatermarkController> visible_;
    QPointer<ForensicWatermarkController> forensic_;
    FrameScaleMode scaleMode_ = kFrameScaleModeFit;
};
