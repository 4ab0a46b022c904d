/*
 * Runs preview captures through the outgoing stream manager and hands their frames to one provider
 * per source. StartCapture registers a provider under the source's ID and starts the capture;
 * UpdateFrame finds it by that ID, and the provider stores and signals the picture. The map holds
 * providers weakly, so the callers' references decide how long a preview lasts: the destroyed
 * signal leads to StopCapture, which drops the entry and ends the capture.
 */
#include "room/stream/ScreenCapturePreview.h"

#include "capture/StreamIdentifier.h"
#include "capture/StreamSettings.h"
#include "capture/StreamUtils.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

#include <vector>

namespace Halvoren {

void ScreenCapturePreviewFrameProvider::SetCurrentFrame(std::shared_ptr<VideoFrameBuffer> frame)
{
    {
        // Scoped so that the signal goes out unlocked: a directly connected slot may call
        // GetCurrentFrame, which takes this same non-recursive mutex.
        std::lock_guard lock(mutex_);
        currentFrame_ = frame;
    }
    Q_EMIT CurrentFrameChanged(std::move(frame));
}

std::shared_ptr<VideoFrameBuffer> ScreenCapturePreviewFrameProvider::GetCurrentFrame() const
{
    std::lock_guard lock(mutex_);
    return currentFrame_;
}

ScreenCapturePreview::~ScreenCapturePreview()
{
    Stop();
}

std::string ScreenCapturePreview::PreviewStreamID(int sourceIndex, bool isWindow)
{
    // Built only from the index and the kind, so the same source gives the same ID each time; that
    // is how StartCapture recognises a preview it already has.
    return StreamIdentifier(StreamType::Screenshare, std::to_string(sourceIndex),
                            isWindow ? "PreviewWindow" : "PreviewScreen", {})
        .ToString(false);
}

std::shared_ptr<ScreenCapturePreviewFrameProvider> ScreenCapturePreview::StartCapture(int sourceIndex, QSize size,
                                                                                      double frameRate, bool isWindow)
{
    const std::string streamId = PreviewStreamID(sourceIndex, isWindow);
    std::shared_ptr<ScreenCapturePreviewFrameProvider> provider;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = previews_.find(streamId); it != previews_.end())
            return it->second.lock();
        provider = std::make_shared<ScreenCapturePreviewFrameProvider>(streamId);
        // Registered before the capture starts, so a frame delivered during the start already
        // finds its provider.
        previews_[streamId] = provider;
    }

    // Thumbnails: converted on the CPU, no cursor, no sound.
    ScreenshareSettings settings;
    auto& p = settings.params;
    p.sourceType = isWindow ? 1 : 0;
    p.focusOnSelectedSource = false;
    p.hideCursor = true;
    p.video.sourceID = sourceIndex;
    p.video.resolution = StreamUtils::GetNearestResolutionForDimensions(size.width(), size.height());
    p.video.frameRate = frameRate;
    p.video.pixelFormat = kStreamPixelFormat8Bit420;
    p.video.colorCharacteristics = VideoColorCharacteristics::BT709();
    p.audio.sourceID = -1;
    // Equal bounds pin the bit rate to the default for the requested size.
    p.minBitRate = p.maxBitRate = StreamUtils::GetDefaultBitRateForResolution(size.width(), size.height());

    const auto manager = VideoRoom::Instance()->GetOutgoingStreamManager();
    if (!manager || !manager->StartCapture(streamId, settings, false)) {
        StopCapture(streamId);
        return nullptr;
    }
    // Connected only after a successful start, so the failure path above does not stop the capture
    // twice. The ID is captured by value because the provider is already being destroyed when this
    // runs.
    connect(provider.get(), &QObject::destroyed, this, [this, streamId] { StopCapture(streamId); });
    return provider;
}

void ScreenCapturePreview::StopCapture(const std::string& streamId)
{
    {
        std::lock_guard lock(mutex_);
        previews_.erase(streamId);
    }
    EndCapture(streamId);
}

void ScreenCapturePreview::EndCapture(const std::string& streamId)
{
    if (const auto manager = VideoRoom::Instance()->GetOutgoingStreamManager())
        manager->EndCapture(streamId, true);
}

void ScreenCapturePreview::UpdateFrame(const std::string& streamId, std::shared_ptr<VideoFrameBuffer> frame)
{
    std::lock_guard lock(mutex_);
    const auto it = previews_.find(streamId);
    if (it == previews_.end())
        return;
    // When the provider has expired, the frame is discarded and the stale entry dropped.
    if (auto provider = it->second.lock())
        provider->SetCurrentFrame(std::move(frame));
    else
        previews_.erase(it);
}

bool ScreenCapturePreview::IsCaptureAvailable(const std::string& streamId) const
{
    std::lock_guard lock(mutex_);
    return previews_.count(streamId) > 0;
}

void ScreenCapturePreview::Stop()
{
    // The IDs are copied out first so that EndCapture can call the manager without mutex_ held.
    std::vector<std::string> ids;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, provider] : previews_)
            ids.push_back(id);
        previews_.clear();
    }
    for (const auto& id : ids)
        EndCapture(id);
}

} // namespace Halvoren
