#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QPointer>

#include "modules/Room/PreviewFrameRoute.h"

namespace Halvoren {
class ScreenCapturePreview;
class VideoFrameBuffer;
} // namespace Halvoren
class SourcePreview;

// The previews of the source modals and the screen-share modal's capture preview, and the way of
// their streams' frames: the room asks it first whether a stream is a preview's. A handle stays valid
// until its own delete, whatever else is deleted meanwhile; -1 for a null preview. A preview registered
// twice gets each frame once.
// Threads: registration, QuitAll and SetScreenCapturePreview on the GUI thread; the frames on media
// threads; RouteFor where the core wires a stream. mutex_ guards the previews and the capture preview
// pointer, which both sides touch; it is held while a preview takes a frame.
class SourcePreviewRegistry : public PreviewFrameRoute {
public:
    int AddSourcePreview(SourcePreview* preview);
    void DeleteSourcePreview(int handle);
    // Whether a source modal previews this video card now.
    bool HasSourcePreviewForDevice(int deviceId) const;
    // Every preview of this stream ID gets the frame. Media threads.
    void HandlePreviewVideoFrame(const std::string& streamId, const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    // The session's end lets go of every preview.
    void QuitAll();
    // The screen-share modal's thumbnails of screens and windows, while it is open. Get: any thread.
    void SetScreenCapturePreview(std::shared_ptr<Halvoren::ScreenCapturePreview> preview);
    // An empty capture preview, unless there is one.
    void MakeScreenCapturePreview();
    std::shared_ptr<Halvoren::ScreenCapturePreview> GetScreenCapturePreview() const;

    // A source preview's stream, else a stream the capture preview has: the choice holds for the
    // stream's life, whatever is registered later.
    Halvoren::VideoRoomDelegate::VideoFrameCallback RouteFor(const std::string& streamId) override;

private:
    struct Entry {
        int handle;
        QPointer<SourcePreview> preview;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> previews_;
    int nextHandle_ = 0;
    std::shared_ptr<Halvoren::ScreenCapturePreview> screenCapturePreview_;
};
