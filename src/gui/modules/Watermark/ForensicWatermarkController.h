#pragma once

#include <QQuickItem>
#include <memory>

#include "modules/Room/ForensicWatermark.h"

class StreamItem;

// Binds one tile to its room's forensic watermark: the image over every stream but the cameras, and
// the stream blocked while the watermark has failed. Threads: the GUI thread only.
class ForensicWatermarkController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isWatermarkActive READ IsWatermarkActive NOTIFY WatermarkActiveChanged)
    Q_PROPERTY(bool isWatermarkFailed READ IsWatermarkFailed NOTIFY WatermarkFailedChanged)
    Q_PROPERTY(QString watermarkData READ GetWatermarkData NOTIFY WatermarkDataChanged)

public:
    explicit ForensicWatermarkController(QQuickItem* parent = nullptr);
    ~ForensicWatermarkController() override;

    void SetWatermark(std::shared_ptr<Halvoren::ForensicWatermark> watermark);
    void SetStreamItem(const std::shared_ptr<StreamItem>& item);
    void SetWatermarkEnabled(bool enabled);
    void SetWatermarkFailed(bool failed);

    bool IsWatermarkActive() const;
    bool IsWatermarkFailed() const;
    QString GetWatermarkData() const;

Q_SIGNALS:
    void WatermarkActiveChanged();
    void WatermarkFailedChanged();
    void WatermarkDataChanged();

private:
    void ApplyFailedToStream();

    std::shared_ptr<Halvoren::ForensicWatermark> watermark_;
    std::shared_ptr<StreamItem> item_;
};
