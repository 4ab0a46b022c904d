// The live room's frame routes: which way each stream's video goes (device-settings preview, source
// previews, screen-capture preview or the stream's item), the source previews and the audio callback.
// The routes are chosen on the GUI thread and run on media threads; previewMutex_ guards the previews
// and the screen-capture preview pointer, which both sides touch.
#include "modules/LiveRoom/LiveRoom.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"

#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "room/stream/ScreenCapturePreview.h"

Halvoren::VideoRoomDelegate::VideoFrameCallback LiveRoom::GetVideoFrameCallback(const std::string& streamId)
{
    // The route is chosen once, when the core wires the stream: the common one takes no lock of ours.
    using Frame = std::shared_ptr<Halvoren::VideoFrameBuffer>;
    auto weak = std::weak_ptr<LiveRoom>(std::static_pointer_cast<LiveRoom>(shared_from_this()));
    // The device settings' preview goes to the settings the room has when the frame comes: the GUI
    // thread may replace them meanwhile, so each frame takes its own reference under their lock.
    if (streamId == MainDeviceSettingsController::GetCaptureStreamID()) {
        return [weak](Frame frame) {
            const auto room = weak.lock();
            if (const auto settings = room ? room->GetPreviewTarget() : nullptr)
                settings->SetCurrentVideoFrame(frame);
        };
    }
    bool toSourcePreview = false;
    bool toScreenPreview = false;
    {
        std::lock_guard lock(previewMutex_);
        toSourcePreview = std::any_of(sourcePreviews_.begin(), sourcePreviews_.end(), [&](const PreviewEntry& entry) {
            return entry.preview && entry.preview->GetStreamID() == streamId;
        });
        toScreenPreview = !toSourcePreview && screenCapturePreview_ && screenCapturePreview_->IsCaptureAvailable(streamId);
    }
    if (toSourcePreview) {
        return [weak, streamId](Frame frame) {
            if (const auto room = weak.lock())
                room->HandlePreviewVideoFrame(streamId, frame);
        };
    }
    if (toScreenPreview) {
        return [weak, streamId](Frame frame) {
            const auto room = weak.lock();
            if (!room)
                return;
            std::lock_guard lock(room->previewMutex_);
            if (room->screenCapturePreview_)
                room->screenCapturePreview_->UpdateFrame(streamId, std::move(frame));
        };
    }
    return [weak, streamId](Frame frame) {
        if (const auto room = weak.lock())
            room->HandleVideoFrame(streamId, frame);
    };
}

int LiveRoom::AddSourcePreview(SourcePreview* preview)
{
    if (!preview)
        return -1;
    std::lock_guard lock(previewMutex_);
    const int handle = nextPreviewHandle_++;
    sourcePreviews_.push_back({handle, preview});
    return handle;
}

void LiveRoom::DeleteSourcePreview(int handle)
{
    std::lock_guard lock(previewMutex_);
    std::erase_if(sourcePreviews_, [handle](const PreviewEntry& entry) { return entry.handle == handle; });
}

bool LiveRoom::HasSourcePreviewForDevice(int deviceId)
{
    std::lock_guard lock(previewMutex_);
    return std::any_of(sourcePreviews_.begin(), sourcePreviews_.end(), [deviceId](const PreviewEntry& entry) {
        return entry.preview && entry.preview->GetDeviceID() == deviceId;
    });
}

void LiveRoom::HandlePreviewVideoFrame(const std::string& streamId, const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    std::lock_guard lock(previewMutex_);
    std::vector<SourcePreview*> given;
    for (const auto& entry : sourcePreviews_) {
        SourcePreview* preview = entry.preview.data();
        if (!preview || std::find(given.begin(), given.end(), preview) != given.end())
            continue;
        if (preview->GetStreamID() == streamId) {
            preview->SetCurrentVideoFrame(frame);
            given.push_back(preview);
        }
    }
}

void LiveRoom::SourcePreviewQuitAll()
{
    std::lock_guard lock(previewMutex_);
    for (const auto& entry : sourcePreviews_) {
        if (entry.preview)
            entry.preview->setParent(nullptr);
    }
    sourcePreviews_.clear();
}

void LiveRoom::SetScreenCapturePreview(std::shared_ptr<Halvoren::ScreenCapturePreview> preview)
{
    std::shared_ptr<Halvoren::ScreenCapturePreview> previous;
    {
        std::lock_guard lock(previewMutex_);
        previous = std::exchange(screenCapturePreview_, std::move(preview));
    }
}

std::shared_ptr<Halvoren::ScreenCapturePreview> LiveRoom::GetScreenCapturePreview() const
{
    std::lock_guard lock(previewMutex_);
    return screenCapturePreview_;
}

Halvoren::VideoRoomDelegate::AudioSampleCallback LiveRoom::GetAudioSampleCallback(const std::string& streamId)
{
    return [weak = weak_from_this(), streamId](const void* samples, int bits, int rate, size_t channels,
                                                size_t frames, int64_t timestamp) {
        if (const auto room = weak.lock()) {
            room->HandleAudioSegment(streamId, samples, bits, rate, channels, frames, timestamp);
        }
    };
}

Halvoren::VideoRoomDelegate::AudioLevelsCallback LiveRoom::GetAudioLevelsCallback(const std::string&)
{
    return {};
}
