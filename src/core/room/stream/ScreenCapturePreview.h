#pragma once

#include "video/VideoFrameBuffer.h"

#include <QObject>
#include <QSize>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Halvoren {

// The latest thumbnail picture of one preview. Created without a parent and held by shared_ptr;
// mutex_ guards the current frame, which the capture's thread sets and the interface's thread reads.
class ScreenCapturePreviewFrameProvider : public QObject {
    Q_OBJECT

public:
    explicit ScreenCapturePreviewFrameProvider(std::string streamId) : streamId_(std::move(streamId)) {}

    std::string GetStreamID() const { return streamId_; }
    void SetCurrentFrame(std::shared_ptr<VideoFrameBuffer> frame);
    std::shared_ptr<VideoFrameBuffer> GetCurrentFrame() const;

Q_SIGNALS:
    void CurrentFrameChanged(std::shared_ptr<VideoFrameBuffer> frame);

private:
    const std::string streamId_;
    mutable std::mutex mutex_;
    std::shared_ptr<VideoFrameBuffer> currentFrame_;
};

// Live thumbnails of the screens and windows a share may show: each an ordinary local screen share
// of the outgoing stream manager under a preview stream ID of its own, ending when its provider is
// destroyed, when stopped by ID, or when the whole preview stops.
// Threads: Start, Stop and StopCapture on the interface's thread; UpdateFrame and IsCaptureAvailable
// from whatever thread delivers frames. mutex_ guards previews_ only; the stream manager is called
// without it.
class ScreenCapturePreview : public QObject {
    Q_OBJECT

public:
    ~ScreenCapturePreview() override;

    // The preview's provider; empty when the capture did not start. A second call for the same
    // source returns the same provider and starts nothing.
    std::shared_ptr<ScreenCapturePreviewFrameProvider> StartCapture(int sourceIndex, QSize size, double frameRate,
                                                                    bool isWindow);
    void StopCapture(const std::string& streamId);
    void UpdateFrame(const std::string& streamId, std::shared_ptr<VideoFrameBuffer> frame);
    bool IsCaptureAvailable(const std::string& streamId) const;
    void Stop();

    static std::string PreviewStreamID(int sourceIndex, bool isWindow);

private:
    void EndCapture(const std::string& streamId);

    mutable std::mutex mutex_;
    std::map<std::string, std::weak_ptr<ScreenCapturePreviewFrameProvider>> previews_;
};

} // namespace Halvoren
