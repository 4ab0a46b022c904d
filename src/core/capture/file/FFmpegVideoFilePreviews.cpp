/*
 * Fills a timeline with thumbnails and answers lookups while that is still going on.
 * LoadThumbnailPreviews queues evenly spaced slots, then takes them one at a time through
 * PopPendingPreviewWithPriority and DecodePreview, which seeks, decodes, scales and stores the
 * picture in finishedPreviews_. GetPreviewForPosition searches those and, on a miss during a load,
 * moves priorityPosition_ so that the next slot taken lies near the place asked for. Slot
 * positions are milliseconds from the media's start, while seeking and picture comparison use the
 * stream's own ticks.
 */
#include "capture/file/FFmpegVideoFilePreviews.h"

#include "capture/file/FFmpegVideoFile.h"

#include "log/Logger.h"
#include "video/VideoUtils.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
}

namespace Halvoren {

namespace {
constexpr const char* kCategory = "VideoFile";

void LogError(const char* message)
{
    LOG(Logger::Error, kCategory, "%s", message);
}
} // namespace

int64_t FFmpegVideoFilePreviews::GetPreviewInterval() const
{
    std::lock_guard lock(previewsMutex_);
    return previewInterval_;
}

bool FFmpegVideoFilePreviews::LoadThumbnailPreviews(int count, int width, int height, StreamPixelFormat format)
{
    if (!file_.previewsEnabled_ || !file_.previewFormatContext_ || !file_.previewCodecContext_ || count < 1)
        return false;
    loadingPreviews_ = true;
    const AVStream* stream = file_.previewFormatContext_->streams[file_.videoStreamIndex_];
    // An unknown duration counts as 0, which makes the interval and all slot positions 0 as well.
    const int64_t duration = stream->duration != AV_NOPTS_VALUE ? stream->duration : 0;
    const int64_t slotTicks = duration / count;
    {
        std::lock_guard lock(previewsMutex_);
        // With 60 s at a time base of 1/90000 and a count of 30, slotTicks is 5400000 / 30 =
        // 180000 and the interval 2000 ms, so the slots lie at 0, 2000, 4000 and so on up to
        // 58000.
        previewInterval_ = av_rescale_q(slotTicks, stream->time_base, {1, 1000});
        finishedPreviews_.clear();
        pendingPreviews_.clear();
        priorityPosition_ = 0;
        for (int i = 0; i < count; ++i)
            pendingPreviews_.emplace_back(i * previewInterval_, i * previewInterval_, nullptr,
                                          VideoColorCharacteristics{});
    }
    // A Stop() that came while the slots were being queued ends the load before any decoding, and
    // counts as success.
    if (!loadingPreviews_) {
        loadingPreviews_ = false;
        return true;
    }
    bool anyFailed = false;
    for (;;) {
        {
            std::lock_guard lock(previewsMutex_);
            if (pendingPreviews_.empty())
                break;
        }
        std::lock_guard decodeLock(previewDecodeMutex_);
        const VideoFileThumbnailPreview slot = PopPendingPreviewWithPriority();
        // A slot that fails does not end the load; the others are still decoded, and only the
        // result tells of it.
        if (!DecodePreview(slot, slotTicks, format, width, height))
            anyFailed = true;
        if (!loadingPreviews_)
            break;
    }
    loadingPreviews_ = false;
    return !anyFailed;
}

bool FFmpegVideoFilePreviews::DecodePreview(const VideoFileThumbnailPreview& slot, int64_t slotTicks,
                                    StreamPixelFormat format, int width, int height)
{
    const AVStream* stream = file_.previewFormatContext_->streams[file_.videoStreamIndex_];
    const int64_t interval = previewInterval_;
    // Goes back from milliseconds to the slot's index and from there to ticks, so the interval's
    // rounding does not add up along the timeline: position 6000 at interval 2000 is slot 3, and 3
    // * 180000 gives 540000 ticks.
    const int64_t ticks = interval < 1 ? 0 : (slot.position / interval) * slotTicks;
    // Slots count from the media's start; the stream's timestamps from the container's zero.
    const int64_t start = file_.previewFormatContext_->start_time != AV_NOPTS_VALUE
        ? av_rescale_q(file_.previewFormatContext_->start_time, AV_TIME_BASE_Q, stream->time_base)
        : 0;
    if (avformat_seek_file(file_.previewFormatContext_, file_.videoStreamIndex_, 0, ticks + start, INT64_MAX,
                           AVSEEK_FLAG_BACKWARD)
        < 0) {
        LogError("Could not seek video file to get preview");
        return false;
    }
    // The decoder may still hold pictures of the previous slot, or be drained after reaching the
    // media's end; without the flush it would return the former or refuse new packets.
    avcodec_flush_buffers(file_.previewCodecContext_);
    // The seek lands on the key frame before the place; the pictures from there are decoded up to the
    // first one at the place, as playback's own seek does (a camera's file may have one key frame in a
    // minute, and every slot showed it). The media's end gives its last picture.
    const int64_t target = ticks + start;
    AVFrame* frame = av_frame_alloc();
    AVFrame* before = av_frame_alloc();
    if (!frame || !before) {
        av_frame_free(&frame);
        av_frame_free(&before);
        LogError("Could not allocate frame to decode preview");
        return false;
    }
    bool decoded = false;
    bool draining = false;
    bool ended = false;
    while (!decoded && !ended) {
        if (!draining) {
            AVPacket* packet = av_packet_alloc();
            if (!packet) {
                LogError("Could not allocate packet for preview");
                break;
            }
            if (av_read_frame(file_.previewFormatContext_, packet) < 0) {
                av_packet_free(&packet);
                draining = true;
                // The null packet starts draining: the decoder gives out the pictures it still
                // holds, then reports the end, which sets ended below.
                avcodec_send_packet(file_.previewCodecContext_, nullptr);
            } else if (packet->stream_index != file_.videoStreamIndex_) {
                av_packet_free(&packet);
                continue;
            } else {
                const int sent = avcodec_send_packet(file_.previewCodecContext_, packet);
                av_packet_free(&packet);
                if (sent < 0) {
                    LogError("Could not decode packet for preview");
                    break;
                }
            }
        }
        for (;;) {
            const int received = avcodec_receive_frame(file_.previewCodecContext_, frame);
            // The decoder wants another packet before it can give a picture. While draining no
            // packet follows, so there the same answer ends the loop.
            if (received == AVERROR(EAGAIN) && !draining)
                break;
            if (received < 0) {
                ended = true;
                break;
            }
            const int64_t pts = frame->best_effort_timestamp;
            // A picture without a timestamp cannot be compared with the target and is taken as it
            // is.
            if (pts == AV_NOPTS_VALUE || pts >= target) {
                decoded = true;
                break;
            }
            // before keeps the latest picture ahead of the target. It is emptied first because
            // av_frame_move_ref overwrites its destination without releasing it.
            av_frame_unref(before);
            av_frame_move_ref(before, frame);
        }
    }
    // No picture reached the target, so the last one ahead of it serves; buf[0] is set only if
    // before holds one.
    if (!decoded && before->buf[0]) {
        av_frame_unref(frame);
        av_frame_move_ref(frame, before);
        decoded = true;
    }
    av_frame_free(&before);
    if (!decoded) {
        LogError("Could not decode frame for preview");
        av_frame_free(&frame);
        return false;
    }

    AVFrame* picture = frame;
    AVFrame* memoryFrame = nullptr;
    bool failed = false;
    bool transferred = true;
    if (VideoUtils::IsGPUFrame(frame, file_.hardwarePixelFormat_)) {
        memoryFrame = av_frame_alloc();
        if (!memoryFrame) {
            LogError("Could not allocate aux. frame for preview");
            failed = true;
        } else if (av_hwframe_transfer_data(memoryFrame, frame, 0) < 0) {
            LogError("Failed to transfer GPU decoded frame to system memory");
            transferred = false;
        } else {
            // The transfer copies picture data only; the timestamp and colour properties read
            // below have to be copied separately.
            av_frame_copy_props(memoryFrame, frame);
            picture = memoryFrame;
        }
    }
    if (!failed && transferred) {
        const VideoColorCharacteristics source = VideoUtils::GetFrameColorCharacteristics(picture);
        VideoColorCharacteristics target = source;
        target.videoRange = VideoRange::Limited;
        VideoUtils::FFmpegScaleContext scaleContext;
        auto buffer = file_.ScaleFrame(scaleContext, picture, source, target, width, height, format, false, {});
        if (buffer) {
            // The picture's own time is preferred, in seconds, so 2.5 becomes 2500 ms; without
            // one, the slot's place stands in.
            const auto presentation = file_.GetVideoPresentationTime(picture->pts);
            const int64_t timestamp = presentation ? static_cast<int64_t>(*presentation * 1000.0)
                                                   : av_rescale_q(ticks, stream->time_base, {1, 1000});
            std::lock_guard lock(previewsMutex_);
            finishedPreviews_.emplace_back(timestamp, slot.position, std::move(buffer), target);
            // Slots finish in order of priority, not of position, and FindPreview relies on
            // ascending positions.
            std::stable_sort(finishedPreviews_.begin(), finishedPreviews_.end(),
                             [](const auto& a, const auto& b) { return a.position < b.position; });
        }
    }
    av_frame_free(&memoryFrame);
    av_frame_free(&frame);
    // Only a failed allocation of the second frame gives false here; a failed transfer or scaling
    // leaves the slot without a preview but returns true.
    return !failed;
}

VideoFileThumbnailPreview FFmpegVideoFilePreviews::PopPendingPreviewWithPriority()
{
    std::lock_guard lock(previewsMutex_);
    if (pendingPreviews_.empty())
        return {};
    auto chosen = std::find_if(pendingPreviews_.begin(), pendingPreviews_.end(),
                               [&](const auto& slot) { return slot.position >= priorityPosition_; });
    // Nothing is pending from the priority position on, so the search wraps to the start. With 0,
    // 2000, 4000 and 6000 pending and a priority of 3500, the order is 4000, 6000, 0, 2000.
    if (chosen == pendingPreviews_.end()) {
        priorityPosition_ = 0;
        chosen = pendingPreviews_.begin();
    }
    // Copied before the erase, which invalidates chosen.
    VideoFileThumbnailPreview slot = *chosen;
    pendingPreviews_.erase(chosen);
    return slot;
}

void FFmpegVideoFilePreviews::PushPendingPreview(int64_t positionMs)
{
    pendingPreviews_.emplace_back(positionMs, positionMs, nullptr, VideoColorCharacteristics{});
}

void FFmpegVideoFilePreviews::PrioritizePositionForPendingPreview(int64_t positionMs)
{
    // One interval earlier, so that the slot covering the position qualifies too: 5000 at interval
    // 2000 gives 3000, and the slot at 4000 comes first.
    priorityPosition_ = positionMs - previewInterval_;
}

// Takes the first finished preview at or after the position and rejects it if it lies more than
// one interval away, since nearer slots are then still missing. At interval 2000, a lookup of 2500
// accepts a preview at 4000 (1500 away) but not one at 8000 (5500 away). It takes no lock, because
// GetPreviewForPosition calls it with previewsMutex_ already held and that mutex is not recursive.
bool FFmpegVideoFilePreviews::FindPreview(int64_t positionMs, VideoFileThumbnailPreview& preview)
{
    if (finishedPreviews_.empty())
        return false;
    const auto found = std::find_if(finishedPreviews_.begin(), finishedPreviews_.end(),
                                    [&](const auto& p) { return p.timestamp >= positionMs; });
    if (found == finishedPreviews_.end())
        return false;
    const int64_t previous =
        found == finishedPreviews_.begin() ? -previewInterval_ : std::prev(found)->position;
    const int64_t lower = std::max(positionMs, previous);
    if (found->position - lower > previewInterval_)
        return false;
    preview = *found;
    return true;
}

VideoFileThumbnailPreview FFmpegVideoFilePreviews::GetPreviewForPosition(int64_t positionMs)
{
    std::lock_guard lock(previewsMutex_);
    VideoFileThumbnailPreview answer;
    if (finishedPreviews_.empty())
        return answer;
    if (FindPreview(positionMs, answer))
        return answer;
    // With no load running, nothing better will come, so a miss gets the last preview. During a
    // load the answer stays empty and the place is moved forward in the queue instead.
    if (!loadingPreviews_)
        return finishedPreviews_.back();
    priorityPosition_ = positionMs - previewInterval_;
    return answer;
}

void FFmpegVideoFilePreviews::Clear()
{
    // A load under way runs out of pending slots and ends, though the slot it is decoding may
    // still add its picture afterwards.
    std::lock_guard lock(previewsMutex_);
    finishedPreviews_.clear();
    pendingPreviews_.clear();
}

} // namespace Halvoren
