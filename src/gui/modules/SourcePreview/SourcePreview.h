#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "video/VideoFrameBuffer.h"

// The live picture of a capture source inside a source modal, before the source is a stream of the
// room: the room hands it the frames of its stream ID. This form keeps the latest frame and counts
// them; drawing it is the modal's.
// Threads: SetCurrentVideoFrame on media threads (under the room's preview lock), the rest on the GUI
// thread; frameMutex_ guards currentFrame_.
class SourcePreview : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString streamId READ GetStreamIdText WRITE SetStreamIdText NOTIFY streamIdChanged)
    Q_PROPERTY(int deviceId READ GetDeviceID WRITE SetDeviceID NOTIFY deviceIdChanged)
public:
    explicit SourcePreview(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    std::string GetStreamID() const;
    void SetStreamID(const std::string& id);
    int GetDeviceID() const { return deviceId_.load(std::memory_order_relaxed); }
    void SetDeviceID(int id);

    void SetCurrentVideoFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    std::shared_ptr<Halvoren::VideoFrameBuffer> GetCurrentVideoFrame() const;
    int GetFrameCount() const { return frames_.load(std::memory_order_relaxed); }

Q_SIGNALS:
    void streamIdChanged();
    void deviceIdChanged();

private:
    QString GetStreamIdText() const { return QString::fromStdString(GetStreamID()); }
    void SetStreamIdText(const QString& id) { SetStreamID(id.toStdString()); }

    mutable std::mutex frameMutex_;
    std::string streamId_;
    std::shared_ptr<Halvoren::VideoFrameBuffer> currentFrame_;
    std::atomic<int> deviceId_{-1};
    std::atomic<int> frames_{0};
};
