// Reading, seeking, decoding and scaling of FFmpegVideoFile.
#include "capture/file/FFmpegVideoFile.h"

#include "log/Logger.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "video/StreamVideoFrame.h"
#include "video/VideoUtils.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Halvoren {

namespace {
constexpr const char* kCategory = "VideoFile";
}

int FFmpegVideoFile::ReadEncodedFrame(AVPacket* packet)
{
    // A negative result is the end of the media or an error, and HasIOError helps to tell them
    // apart. On success the packet holds a reference that the caller has to release.
    return av_read_frame(formatContext_, packet);
}

bool FFmpegVideoFile::HasIOError() const
{
    return formatContext_ && formatContext_->pb && formatContext_->pb->error != 0;
}

int FFmpegVideoFile::SendEncodedVideoPacket(const AVPacket* packet)
{
    // Sending, receiving and flushing share this mutex, as a codec context must not be used by two
    // threads at once. AVERROR(EAGAIN) means that decoded frames have to be received before the
    // packet can be sent again.
    std::lock_guard lock(videoMutex_);
    return videoCodecContext_ ? avcodec_send_packet(videoCodecContext_, packet) : AVERROR(EINVAL);
}

int FFmpegVideoFile::ReceiveDecodedVideoFrame(AVFrame* frame)
{
    std::lock_guard lock(videoMutex_);
    return videoCodecContext_ ? avcodec_receive_frame(videoCodecContext_, frame) : AVERROR(EINVAL);
}

int FFmpegVideoFile::SendEncodedAudioPacket(const AVPacket* packet)
{
    // Audio has a mutex of its own, so that decoding it does not wait for video.
    std::lock_guard lock(audioMutex_);
    return audioCodecContext_ ? avcodec_send_packet(audioCodecContext_, packet) : AVERROR(EINVAL);
}

int FFmpegVideoFile::ReceiveDecodedAudioFrame(AVFrame* frame)
{
    std::lock_guard lock(audioMutex_);
    return audioCodecContext_ ? avcodec_receive_frame(audioCodecContext_, frame) : AVERROR(EINVAL);
}

// Belongs after a seek: both decoders still hold data from the old place, and new packets would be
// decoded against it. The two locks are taken one after the other, never together.
void FFmpegVideoFile::FlushBuffers()
{
    if (videoCodecContext_) {
        std::lock_guard lock(videoMutex_);
        avcodec_flush_buffers(videoCodecContext_);
    }
    if (audioCodecContext_) {
        std::lock_guard lock(audioMutex_);
        avcodec_flush_buffers(audioCodecContext_);
    }
}

bool FFmpegVideoFile::Seek(int64_t positionMs, bool fast)
{
    if (!formatContext_ || videoStreamIndex_ < 0)
        return false;
    const AVRational videoTimeBase = formatContext_->streams[videoStreamIndex_]->time_base;
    // Positions count from the media's start, stream timestamps from the container's zero.
    const int64_t start = formatContext_->start_time != AV_NOPTS_VALUE ? formatContext_->start_time : 0;
    // At a time base of 1/90000, position 10000 ms is 900000 ticks; a container start of 1.4 s
    // adds 126000, so the target is 1026000.
    int64_t target =
        av_rescale_q(positionMs, {1, 1000}, videoTimeBase) + av_rescale_q(start, AV_TIME_BASE_Q, videoTimeBase);
    // A fast seek may land on any frame, key frame or not, and skips the check below; the exact
    // one asks for a key frame at or before the target.
    const int flags = fast ? AVSEEK_FLAG_ANY : AVSEEK_FLAG_BACKWARD;
    // One seek moves the reader for every stream. A second one for the audio stream would move it
    // again, and where audio is muxed behind the video (MPEG-TS) it lands past the video's key frame,
    // so the video would resume a key-frame interval late.
    const auto seek = [&](int64_t ts) {
        // The target is also the upper limit, which asks the demuxer not to land after it.
        return avformat_seek_file(formatContext_, videoStreamIndex_, INT64_MIN, ts, ts, flags) >= 0;
    };
    bool ok = seek(target);
    // Demuxers that search by timestamp alone (MPEG-TS) may land after the key frame before the
    // target; decoding would then resume at the next one, past the position. Step back a second at
    // a time until the first key frame read lies at or before the target (one frame's leeway).
    if (ok && !fast) {
        const int64_t step = av_rescale_q(1, {1, 1}, videoTimeBase);
        const AVRational rate = formatContext_->streams[videoStreamIndex_]->r_frame_rate;
        // One frame in stream ticks: 25 frames per second at 1/90000 gives 3600. An unknown rate
        // gives 0, so no leeway.
        const int64_t frame = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), videoTimeBase) : 0;
        int64_t landing = target;
        // With a target of 1026000 and a first key frame at 1100000, landing moves to 936000 and
        // the check repeats. The loop also stops when no key frame is found or the steps run out,
        // and the last landing is then kept.
        for (int attempt = 0; ok && attempt < kMaxSeekBackSteps; ++attempt) {
            const auto key = NextVideoKeyTimestamp();
            if (!key || *key <= target + frame)
                break;
            landing -= step;
            ok = seek(landing);
        }
        // Reading moved the reader on: back to where the key frame comes first.
        ok = ok && seek(landing);
    }
    if (!ok)
        LOG(Logger::Warning, kCategory, "%s", "Could not seek video file");
    return ok;
}

std::optional<int64_t> FFmpegVideoFile::NextVideoKeyTimestamp()
{
    AVPacket* packet = av_packet_alloc();
    std::optional<int64_t> timestamp;
    // Reads forward until a video key frame with a timestamp turns up, giving up after 5000
    // packets, at the end of the media or on an error. The packets read are lost to playback,
    // which is why Seek has to seek again afterwards.
    for (int read = 0; packet && !timestamp && read < 5000 && av_read_frame(formatContext_, packet) >= 0; ++read) {
        if (packet->stream_index == videoStreamIndex_ && (packet->flags & AV_PKT_FLAG_KEY)
            && packet->pts != AV_NOPTS_VALUE)
            timestamp = packet->pts;
        // The packet is reused for the next read, so its data must be released each time round.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return timestamp;
}

void FFmpegVideoFile::TerminateRunningProcesses()
{
    loadingPreviews_ = false;
}

RTC::scoped_refptr<RTC::VideoFrameBuffer> FFmpegVideoFile::ScaleFrame(AVFrame* frame,
                                                                      const VideoColorCharacteristics& source,
                                                                      const VideoColorCharacteristics& target,
                                                                      int width, int height, StreamPixelFormat format,
                                                                      bool exportImages, const std::string& exportName)
{
    // This context lasts for one call; a caller with a context of its own uses the overload below,
    // as DecodePreview does.
    VideoUtils::FFmpegScaleContext scaleContext;
    return ScaleFrame(scaleContext, frame, source, target, width, height, format, exportImages, exportName);
}

RTC::scoped_refptr<RTC::VideoFrameBuffer> FFmpegVideoFile::ScaleFrame(
    VideoUtils::FFmpegScaleContext& scaleContext, AVFrame* frame, const VideoColorCharacteristics& source,
    const VideoColorCharacteristics& target, int width, int height, StreamPixelFormat format, bool exportImages,
    const std::string& exportName)
{
    const VFTPixelFormat targetFormat = VideoUtils::GetPixelFormat(format);
    // The range check relies on the order of the enumerators: a format declared outside these two
    // bounds is refused.
    if (format < kStreamPixelFormat8Bit420 || format > kStreamPixelFormat10Bit444 || !frame)
        return nullptr;
    const StreamVideoFrame::Ref planes = VideoUtils::ConvertPlanarFrame(scaleContext, frame);
    if (!planes)
        return nullptr;
    int outputWidth = 0;
    int outputHeight = 0;
    VideoUtils::ScaleResolutionProportionally(frame->width, frame->height, width, height, outputWidth,
                                              outputHeight);
    // The frame's own buffer is passed on only if nothing at all has to change. A 1920x1080 frame
    // that keeps its size and format is still converted when its colour range is full and the
    // target's is limited.
    const bool convert = !planes->webrtcBuffer || planes->format != targetFormat || source != target
        || outputWidth != frame->width || outputHeight != frame->height;
    RTC::scoped_refptr<RTC::VideoFrameBuffer> result;
    if (convert) {
        if (exportImages)
            VideoUtils::ExportStillImageFromBuffer(exportName + "_BeforeConversion", planes->planes, planes->strides,
                                                   planes->format, source, frame->width, frame->height);
        std::array<unsigned char*, 4> targetPlanes{};
        std::array<int, 4> targetStrides{};
        // The buffer gets the computed output size, not the requested one, so callers should read
        // the size from the result.
        if (!VideoUtils::CreateFrameBuffer(format, targetPlanes, targetStrides, result, outputWidth, outputHeight))
            return nullptr;
        VideoFrameTransformer::Parameters parameters;
        parameters.sourceWidth = unsigned(frame->width);
        parameters.sourceHeight = unsigned(frame->height);
        parameters.targetWidth = unsigned(outputWidth);
        parameters.targetHeight = unsigned(outputHeight);
        parameters.sourceFormat = planes->format;
        parameters.targetFormat = targetFormat;
        parameters.sourceColor = source;
        parameters.targetColor = target;
        parameters.scalingMode = VFTPixelFormatDescriptor::kScalingModeStretch;
        parameters.allowApproximateGamma = true;
        if (!transformer_.ProcessFrame(parameters, planes->planes, planes->strides, targetPlanes, targetStrides))
            return nullptr;
    } else {
        // No pixels are copied here; the result shares the buffer by reference count.
        result = planes->webrtcBuffer;
        if (exportImages)
            VideoUtils::ExportStillImageFromVideoFrameBuffer(exportName + "_BeforeConversion", result, source);
    }
    if (exportImages)
        VideoUtils::ExportStillImageFromVideoFrameBuffer(exportName + "_AfterConversion", result, target);
    return result;
}

} // namespace Halvoren
