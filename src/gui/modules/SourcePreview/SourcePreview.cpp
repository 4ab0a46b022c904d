/*
 * Holds a stream ID, a device ID and the latest frame for use across threads; one mutex covers the
 * ID and the frame, while the other values are atomics.
 */
#include "modules/SourcePreview/SourcePreview.h"

std::string SourcePreview::GetStreamID() const
{
    std::lock_guard lock(frameMutex_);
    return streamId_;
}

void SourcePreview::SetStreamID(const std::string& id)
{
    {
        std::lock_guard lock(frameMutex_);
        if (streamId_ == id)
            return;
        streamId_ = id;
    }
    // Emitted after the lock is released, since a slot reading the ID back takes the same
    // non-recursive mutex.
    Q_EMIT streamIdChanged();
}

void SourcePreview::SetDeviceID(int id)
{
    if (deviceId_.exchange(id) != id)
        Q_EMIT deviceIdChanged();
}

void SourcePreview::SetCurrentVideoFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    {
        std::lock_guard lock(frameMutex_);
        currentFrame_ = frame;
    }
    frames_.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<Halvoren::VideoFrameBuffer> SourcePreview::GetCurrentVideoFrame() const
{
    std::lock_guard lock(frameMutex_);
    return currentFrame_;
}
