/*
 * Keeps the list of registered source previews and one screen capture preview, and leads the
 * frames of their streams to them. RouteFor picks the kind of target once, by stream ID, and
 * returns a callback; on each frame that callback takes mutex_ again and looks up the receivers as
 * they are then. The mutex is not recursive, so what is called under it must not come back into
 * the registry.
 */
#include "modules/StreamModals/SourcePreview/SourcePreviewRegistry.h"

#include <algorithm>
#include <utility>

#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "room/stream/ScreenCapturePreview.h"

int SourcePreviewRegistry::AddSourcePreview(SourcePreview* preview)
{
    if (!preview)
        return -1;
    std::lock_guard lock(mutex_);
    // Handles count up from 0 and are not given out again, even after QuitAll, so a late delete
    // with an old handle cannot hit a newer entry.
    const int handle = nextHandle_++;
    previews_.push_back({handle, preview});
    return handle;
}

void SourcePreviewRegistry::DeleteSourcePreview(int handle)
{
    std::lock_guard lock(mutex_);
    std::erase_if(previews_, [handle](const Entry& entry) { return entry.handle == handle; });
}

bool SourcePreviewRegistry::HasSourcePreviewForDevice(int deviceId) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(previews_.begin(), previews_.end(), [deviceId](const Entry& entry) {
        // The pointer turns null once the preview is destroyed, while its entry may still be
        // listed. A preview starts with device -1, so asking for -1 finds those not yet given a
        // device.
        return entry.preview && entry.preview->GetDeviceID() == deviceId;
    });
}

void SourcePreviewRegistry::HandlePreviewVideoFrame(const std::string& streamId,
                                                    const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    std::lock_guard lock(mutex_);
    std::vector<SourcePreview*> given;
    for (const auto& entry : previews_) {
        SourcePreview* preview = entry.preview.data();
        // With one preview under handles 0 and 1, the first entry delivers the frame and the
        // second is skipped here.
        if (!preview || std::find(given.begin(), given.end(), preview) != given.end())
            continue;
        if (preview->GetStreamID() == streamId) {
            preview->SetCurrentVideoFrame(frame);
            given.push_back(preview);
        }
    }
}

void SourcePreviewRegistry::QuitAll()
{
    std::lock_guard lock(mutex_);
    for (const auto& entry : previews_) {
        if (entry.preview)
            entry.preview->setParent(nullptr);
    }
    previews_.clear();
}

void SourcePreviewRegistry::SetScreenCapturePreview(std::shared_ptr<Halvoren::ScreenCapturePreview> preview)
{
    // The previous one goes outside the lock.
    std::shared_ptr<Halvoren::ScreenCapturePreview> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(screenCapturePreview_, std::move(preview));
    }
}

void SourcePreviewRegistry::MakeScreenCapturePreview()
{
    std::lock_guard lock(mutex_);
    if (!screenCapturePreview_)
        screenCapturePreview_ = std::make_shared<Halvoren::ScreenCapturePreview>();
}

std::shared_ptr<Halvoren::ScreenCapturePreview> SourcePreviewRegistry::GetScreenCapturePreview() const
{
    std::lock_guard lock(mutex_);
    return screenCapturePreview_;
}

Halvoren::VideoRoomDelegate::VideoFrameCallback SourcePreviewRegistry::RouteFor(const std::string& streamId)
{
    using Frame = std::shared_ptr<Halvoren::VideoFrameBuffer>;
    bool toSourcePreview = false;
    bool toScreenPreview = false;
    {
        std::lock_guard lock(mutex_);
        toSourcePreview = std::any_of(previews_.begin(), previews_.end(), [&](const Entry& entry) {
            return entry.preview && entry.preview->GetStreamID() == streamId;
        });
        toScreenPreview = !toSourcePreview && screenCapturePreview_ && screenCapturePreview_->IsCaptureAvailable(streamId);
    }
    if (toSourcePreview)
        return [this, streamId](Frame frame) { HandlePreviewVideoFrame(streamId, frame); };
    if (toScreenPreview) {
        return [this, streamId](Frame frame) {
            std::lock_guard lock(mutex_);
            // Read anew for each frame rather than captured, so the route follows a replaced
            // preview, keeps no closed one alive and drops frames while there is none.
            if (screenCapturePreview_)
                screenCapturePreview_->UpdateFrame(streamId, std::move(frame));
        };
    }
    return {};
}
