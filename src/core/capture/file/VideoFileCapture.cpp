#include "capture/file/VideoFileCapture.h"

#include "audio/AudioUtils.h"
#include "capture/StreamUtils.h"
#include "log/Logger.h"
#include "rtc/video/VideoFrame.h"
#include "video/VideoFrameBuffer.h"

#include <cmath>

namespace Halvoren::Stream {

namespace {
constexpr const char* kCategory = "VideoFile";
constexpr int kPreviewCount = 60;
constexpr int kPreviewBox = 150;
} // namespace

VideoFileCapture::AudioSegment::~AudioSegment()
{
    av_channel_layout_uninit(&channelLayout);
}

VideoFileCapture::VideoFileCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate)
    : VideoFileCaptureInterface(std::move(roomDelegate))
{
}

VideoFileCapture::~VideoFileCapture()
{
    // The owner shuts the capture down first; this only makes sure no thread outlives the object.
    StopThreads();
}

bool VideoFileCapture::Init(const FileStreamSettings& settings, StreamType type,
                            std::shared_ptr<FFmpegVideoFile> opened, bool loadPreviews)
{
    {
        std::lock_guard lifecycle(lifecycleMutex_);
        if (initialized_) {
            LOG(Logger::Error, kCategory, "%s", "Media capture already initialised; a second start is refused");
            return false;
        }
        initialized_ = true;
        starting_ = true;
    }
    const bool started = Start(settings, type, std::move(opened), loadPreviews);
    {
        std::lock_guard lifecycle(lifecycleMutex_);
        starting_ = false;
        if (!shutDownWhileStarting_)
            return started;
    }
    LOG(Logger::Info, kCategory, "%s", "Media capture was shut down while it started");
    ShutDownNow();
    return false;
}

bool VideoFileCapture::Start(const FileStreamSettings& settings, StreamType type,
                             std::shared_ptr<FFmpegVideoFile> opened, bool loadPreviews)
{
    settings_.parameters = settings.parameters;
    captureType_ = type;
    ApplySettings(settings_);

    const FileStreamParameters& parameters = settings_.parameters;
    if (opened) {
        opened->SetFastSeekEnabled(parameters.fastSeek);
        file_ = std::move(opened);
    }
    if (!file_ || file_->GetFileLocation().path != parameters.location.path
        || file_->UsesHardwareAcceleration() != parameters.useHardwareAcceleration
        || file_->IsPreviewsEnabled() != loadPreviews)
        file_ = std::make_shared<FFmpegVideoFile>(parameters.location, parameters.useHardwareAcceleration,
                                                  loadPreviews, parameters.fastSeek, parameters.authToken);
    if (!file_->IsInitialized())
        return false;
    return SetUpCapture();
}

BasicStreamSettings VideoFileCapture::GetBasicStreamSettings() const
{
    return settings_.parameters.Basic(settings_.parameters.locationKind == 1 ? StreamType::URL : StreamType::File);
}

void VideoFileCapture::SetExportFrameFileName(const std::string& fileName)
{
    std::lock_guard lock(exportNameMutex_);
    exportFileName_ = fileName;
}

void VideoFileCapture::SetUpTargetVideoFormat()
{
    std::lock_guard lock(pictureMutex_);
    const auto& video = settings_.parameters.video;
    pictures_.fileFrameRate = file_->GetEstimatedFrameRate();
    // No resolution chosen: the media's own size.
    pictures_.targetWidth = file_->GetWidth();
    pictures_.targetHeight = file_->GetHeight();
    StreamUtils::GetDimensionsForResolution(video.resolution, pictures_.targetWidth, pictures_.targetHeight);
    pictures_.targetFrameRate =
        video.frameRate > 0 ? video.frameRate : (pictures_.fileFrameRate > 0 ? pictures_.fileFrameRate : 30.0);
    pictures_.targetFormat = video.pixelFormat;
}

bool VideoFileCapture::SetUpCapture()
{
    SetUpTargetVideoFormat();
    if (!file_->IsRealTime()) {
        StreamPixelFormat format;
        {
            std::lock_guard lock(pictureMutex_);
            format = pictures_.targetFormat;
        }
        previewsThread_ = std::thread([file = file_, format] {
            file->LoadThumbnailPreviews(kPreviewCount, kPreviewBox, kPreviewBox, format);
        });
    }
    {
        std::lock_guard pause(pauseMutex_);
        paused_ = false;
        stopped_ = false;
        loop_ = true;
    }
    startTime_ = std::chrono::steady_clock::now();
    running_ = true;
    endOfFile_ = false;
    {
        std::lock_guard seek(seekMutex_);
        seekPosition_ = 0;
        seekSerial_ = 0;
    }
    packetReaderThread_ = std::thread(&VideoFileCapture::PacketReaderThread, this);
    videoDecodeThread_ = std::thread(&VideoFileCapture::VideoDecodeThread, this);
    videoBroadcastThread_ = std::thread(&VideoFileCapture::VideoBroadcastThread, this);
    if (!file_->HasAudio())
        return true;
    audioDecodeThread_ = std::thread(&VideoFileCapture::AudioDecodeThread, this);
    audioBroadcastThread_ = std::thread(&VideoFileCapture::AudioBroadcastThread, this);

    if (GetAudioChannelLayout() == StreamAudioChannelLayoutUnset) {
        AVChannelLayout layout{};
        if (!file_->GetFFmpegAudioChannelLayout(&layout)) {
            // A failed start leaves nothing running behind it.
            StopThreads();
            return false;
        }
        SetAudioChannelLayout(AudioUtils::GetClosestSupportedChannelLayout(&layout));
        av_channel_layout_uninit(&layout);
    }
    if (GetAudioSampleRate() == StreamAudioSampleRateNone)
        SetAudioSampleRate(AudioUtils::GetClosestSupportedSampleRate(file_->GetAudioSampleRate()));
    return true;
}

void VideoFileCapture::ShutDownCapture()
{
    {
        std::lock_guard lifecycle(lifecycleMutex_);
        if (starting_) {
            shutDownWhileStarting_ = true;
            return;
        }
    }
    ShutDownNow();
}

void VideoFileCapture::ShutDownNow()
{
    std::lock_guard lifecycle(lifecycleMutex_);
    VideoFileCaptureInterface::ShutDownCapture();
    StopThreads();
    currentPicture_ = nullptr;
    file_.reset();
}

void VideoFileCapture::StopThreads()
{
    if (file_) {
        file_->TerminateRunningProcesses();
        // A network read blocked in FFmpeg gives up now.
        file_->AbortBlockingIO();
    }
    running_ = false;
    {
        std::lock_guard picture(pictureMutex_);
        std::lock_guard segments(segments_.mutex);
        pictures_.picture = nullptr;
        pictures_.ready = false;
        pictures_.condition.notify_all();
        segments_.slot.reset();
        segments_.segmentAvailable.notify_all();
        segments_.slotFree.notify_all();
        for (MediaPacketQueue* queue : {&videoPackets_, &audioPackets_}) {
            std::lock_guard lock(queue->mutex);
            queue->Clear();
            queue->notEmpty.notify_all();
            queue->notFull.notify_all();
        }
        std::lock_guard seek(seekMutex_);
        endOfFileCondition_.notify_all();
    }
    {
        std::lock_guard pause(pauseMutex_);
        pauseCondition_.notify_all();
    }
    if (file_)
        file_->FlushBuffers();
    for (std::thread* thread : {&videoBroadcastThread_, &audioBroadcastThread_, &videoDecodeThread_,
                                &audioDecodeThread_, &packetReaderThread_, &previewsThread_}) {
        if (thread->joinable())
            thread->join();
    }
}

void VideoFileCapture::SetEnabled(bool enabled)
{
    if (enabled)
        Play();
    else
        Pause();
}

void VideoFileCapture::Pause()
{
    std::lock_guard lock(pauseMutex_);
    paused_ = true;
}

void VideoFileCapture::Stop()
{
    {
        std::lock_guard lock(pauseMutex_);
        stopped_ = true;
    }
    Seek(0, false);
}

void VideoFileCapture::Play()
{
    std::lock_guard lock(pauseMutex_);
    paused_ = false;
    stopped_ = false;
    pauseCondition_.notify_all();
}

bool VideoFileCapture::IsPlaying()
{
    return !IsPaused() && !IsStopped() && !IsBuffering();
}

void VideoFileCapture::SetLoop(bool loop)
{
    std::lock_guard lock(pauseMutex_);
    loop_ = loop;
}

bool VideoFileCapture::IsOnLoop()
{
    std::lock_guard lock(pauseMutex_);
    return loop_;
}

void VideoFileCapture::Seek(int64_t position, bool relative)
{
    {
        std::lock_guard picture(pictureMutex_);
        std::lock_guard seek(seekMutex_);
        if (relative) {
            if (position < 0)
                position -= static_cast<int64_t>(std::ceil(pictures_.frameDuration * 1000.0));
            int64_t base = seekPosition_;
            if (pictures_.serial == seekSerial_)
                base = std::max(base, static_cast<int64_t>(std::ceil(pictures_.presentationTime * 1000.0)));
            position += base;
        }
        if (endOfFile_) {
            endOfFile_ = false;
            endOfFileCondition_.notify_all();
        }
        requestedPosition_ = position < 1 ? 0 : position;
        seekRequested_ = true;
    }
    // Each waiter's own lock, so that none misses the request between its check and its wait.
    for (MediaPacketQueue* queue : {&videoPackets_, &audioPackets_}) {
        std::lock_guard lock(queue->mutex);
        queue->notFull.notify_all();
    }
    std::lock_guard lock(pauseMutex_);
    pauseCondition_.notify_all();
}

bool VideoFileCapture::HasAudio()
{
    return file_ && file_->HasAudio();
}

bool VideoFileCapture::IsRealTime() const
{
    return file_ && file_->IsRealTime();
}

bool VideoFileCapture::IsLoadingPreviews()
{
    return file_ && file_->IsLoadingPreviews();
}

void VideoFileCapture::GetDurationAndPosition(int64_t& duration, int64_t& position)
{
    const auto file = file_;
    if (!file || !file->IsInitialized())
        return;
    duration = file->GetFileDuration();
    {
        std::lock_guard picture(pictureMutex_);
        std::lock_guard seek(seekMutex_);
        position = seekPosition_;
        if (pictures_.serial == seekSerial_)
            position = std::max(position, static_cast<int64_t>(pictures_.presentationTime * 1000.0));
    }
    if (duration < 0 || file->IsRealTime())
        duration = position;
}

std::shared_ptr<VideoFrameBuffer> VideoFileCapture::GetPreviewForPosition(int64_t positionMs)
{
    const auto file = file_;
    if (!file)
        return nullptr;
    const VideoFileThumbnailPreview preview = file->GetPreviewForPosition(positionMs);
    if (!preview.frameBuffer)
        return nullptr;
    const RTC::VideoFrame frame = RTC::VideoFrame::Builder()
                                      .set_video_frame_buffer(preview.frameBuffer)
                                      .set_rotation(RTC::kVideoRotation_0)
                                      .set_timestamp_ms(positionMs)
                                      .set_color_space(preview.colorCharacteristics.ToWebRTC())
                                      .build();
    return VideoFrameBuffer::FromWebRTCFrame(frame);
}

int64_t VideoFileCapture::GetFrameDuration()
{
    std::lock_guard picture(pictureMutex_);
    return static_cast<int64_t>(std::ceil(pictures_.frameDuration * 1000.0));
}

bool VideoFileCapture::NeedsForwardSeeking(double presentationTime, int64_t serial)
{
    std::lock_guard seek(seekMutex_);
    return serial != seekSerial_ || static_cast<int64_t>(std::round(presentationTime * 1000.0)) < seekPosition_;
}

double VideoFileCapture::GetCurrentVideoClock() const
{
    if (!pictures_.picture)
        return 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now()
                                                                                - pictures_.lastBroadcast);
    return pictures_.presentationTime + double(elapsed.count()) / 1e6;
}

std::string VideoFileCapture::GetChannelMap(const AVChannelLayout& layout)
{
    const AVChannelLayout surround71 = AV_CHANNEL_LAYOUT_7POINT1;
    return av_channel_layout_compare(&layout, &surround71) == 0 ? "0|1|2|3|6|7|4|5" : "";
}

} // namespace Halvoren::Stream
