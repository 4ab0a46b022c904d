#pragma once

#include "capture/file/VideoFileThumbnailPreview.h"
#include "video/StreamPixelFormat.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

namespace Halvoren {

class FFmpegVideoFile;

// The scrubbing thumbnails of one media file: a slot per interval of the timeline, decoded in turn
// with the file's preview reader and decoder, the slot nearest the place last asked for first.
//
// Threads: a preview loader runs LoadThumbnailPreviews (previewDecodeMutex_ for a whole slot, then
// previewsMutex_, which guards both lists, the interval and the priority position); the lookups
// take previewsMutex_ from any thread.
class FFmpegVideoFilePreviews {
public:
    explicit FFmpegVideoFilePreviews(FFmpegVideoFile& file) : file_(file) {}

    bool LoadThumbnailPreviews(int count, int width, int height, StreamPixelFormat format);
    VideoFileThumbnailPreview GetPreviewForPosition(int64_t positionMs);
    bool FindPreview(int64_t positionMs, VideoFileThumbnailPreview& preview);
    VideoFileThumbnailPreview PopPendingPreviewWithPriority();
    void PushPendingPreview(int64_t positionMs);
    void PrioritizePositionForPendingPreview(int64_t positionMs);
    bool IsLoading() const { return loadingPreviews_; }
    int64_t GetPreviewInterval() const;
    // Ends a load after its current slot.
    void Stop() { loadingPreviews_ = false; }
    void Clear();

private:
    bool DecodePreview(const VideoFileThumbnailPreview& slot, int64_t slotTicks, StreamPixelFormat format,
                       int width, int height);

    FFmpegVideoFile& file_;
    std::mutex previewDecodeMutex_;
    std::atomic<bool> loadingPreviews_ = false;
    mutable std::mutex previewsMutex_;
    std::vector<VideoFileThumbnailPreview> finishedPreviews_;
    int64_t previewInterval_ = 0;
    std::list<VideoFileThumbnailPreview> pendingPreviews_;
    int64_t priorityPosition_ = 0;
};

} // namespace Halvoren
