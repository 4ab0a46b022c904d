/*
 * Plays a media file or stream as a live capture. A reader thread sorts packets into a video and
 * an audio queue; the video decode thread converts and times pictures and leaves the latest in
 * pictures_, from where the broadcast thread sends it, while audio_ handles sound. A seek is only
 * requested by the caller and carried out by the reader, which raises seekSerial_ so that the
 * other threads can tell old data from new. Locks that are held together are taken in the order
 * picture, packet queue, seek. The threads use file_ without a lock, so they must be joined before
 * it is released.
 */
#include "capture/file/VideoFileCapture.h"

#include "audio/AudioUtils.h"
#include "capture/StreamUtils.h"
#include "capture/file/VideoFileAudioPlayback.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/VideoFrame.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoUtils.h"

#include <cmath>

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace Halvoren::Stream {

namespace {
constexpr const char* kCategory = "VideoFile";
constexpr int kPreviewCount = 60;
constexpr int kPreviewBox = 150;

using Clock = std::chrono::steady_clock;

// Clock counts whole ticks, so a duration in double needs this explicit cast before it can be
// added to a time point; the fraction of a tick is cut off.
Clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

VideoFileCapture::AudioSegment::~AudioSegment()
{
    // A channel layout can own heap memory for a custom channel order, and the decode thread fills
    // this one with av_channel_layout_copy, so it has to be released with the segment.
    av_channel_layout_uninit(&channelLayout);
}

// audio_ receives a reference to an object still under construction. That works because its
// constructor merely stores the reference; its threads start later, in SetUpCapture.
VideoFileCapture::VideoFileCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate)
    : VideoFileCaptureInterface(std::move(roomDelegate)), audio_(std::make_unique<VideoFileAudioPlayback>(*this))
{
}

VideoFileCapture::~VideoFileCapture()
{
    // The owner shuts the capture down first; this only makes sure no thread outlives the object.
    StopThreads();
}

// Works once per object: initialized_ stays set even when the start fails. The lifecycle lock is
// not held during Start, so a shutdown arriving from another thread returns at once and leaves
// shutDownWhileStarting_ behind, which is honoured here as soon as Start is done.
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
    // Takes the lifecycle lock itself, hence the closed scope above.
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
    // An already opened file is kept only if path, hardware decoding and previews all match what
    // is asked for; otherwise it is replaced. Fast seeking is no reason to reopen, since it can be
    // switched on an open file, as done above.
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
    // The video decode thread copies the name under this lock for the frame it is converting.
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
    // The chosen rate wins, then the file's own, then 30. With nothing chosen and a file of 25 the
    // target is 25, which VideoBroadcastThread takes as no resampling.
    pictures_.targetFrameRate =
        video.frameRate > 0 ? video.frameRate : (pictures_.fileFrameRate > 0 ? pictures_.fileFrameRate : 30.0);
    pictures_.targetFormat = video.pixelFormat;
}

// Puts the shared state in place before the first worker starts, because the workers loop on
// running_ and read startTime_ as soon as they run. A file without audio gets no audio threads and
// counts as a full success.
bool VideoFileCapture::SetUpCapture()
{
    SetUpTargetVideoFormat();
    if (!file_->IsRealTime()) {
        StreamPixelFormat format;
        {
            std::lock_guard lock(pictureMutex_);
            format = pictures_.targetFormat;
        }
        // The thread holds its own reference to the file, so resetting file_ cannot destroy the
        // object under it.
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
        // The decoders begin with serial 0 and time 0 as well, so at the start no seek target
        // counts as missed.
        std::lock_guard seek(seekMutex_);
        seekPosition_ = 0;
        seekSerial_ = 0;
    }
    packetReaderThread_ = std::thread(&VideoFileCapture::PacketReaderThread, this);
    videoDecodeThread_ = std::thread(&VideoFileCapture::VideoDecodeThread, this);
    videoBroadcastThread_ = std::thread(&VideoFileCapture::VideoBroadcastThread, this);
    if (!file_->HasAudio())
        return true;
    audioDecodeThread_ = std::thread(&VideoFileAudioPlayback::DecodeThread, audio_.get());
    audioBroadcastThread_ = std::thread(&VideoFileAudioPlayback::BroadcastThread, audio_.get());

    // Only a value still unset is filled in from the file; one set through the settings stays.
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
        // Init is still at work in another call and will do the shutdown itself. Tearing down here
        // would pull file_ and the threads away from under Start.
        if (starting_) {
            shutDownWhileStarting_ = true;
            return;
        }
    }
    ShutDownNow();
}

// The workers are joined before the picture and the file are released, since they use both without
// a lock. A second call finds no joinable thread and an empty file_, and passes through.
void VideoFileCapture::ShutDownNow()
{
    std::lock_guard lifecycle(lifecycleMutex_);
    VideoFileCaptureInterface::ShutDownCapture();
    StopThreads();
    currentPicture_ = nullptr;
    file_.reset();
}

// Makes blocked work give up, clears running_, wakes the waits, then joins. The order matters: a
// thread woken while running_ is still true would wait again, and the join would then hang.
void VideoFileCapture::StopThreads()
{
    if (file_) {
        file_->TerminateRunningProcesses();
        // A network read blocked in FFmpeg gives up now.
        file_->AbortBlockingIO();
    }
    running_ = false;
    {
        // Each condition is notified under the mutex its waiters use, so none can test running_,
        // be passed by the notification and then fall asleep.
        std::lock_guard picture(pictureMutex_);
        pictures_.picture = nullptr;
        pictures_.ready = false;
        pictures_.condition.notify_all();
        audio_->Clear();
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
        // A thread that was not started, or was joined by an earlier call, is not joinable, so
        // this may run after a partial start and again from the destructor.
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
    // Nobody is notified: no wait in the workers ends on a pause, and they notice it on their next
    // turn.
    paused_ = true;
}

void VideoFileCapture::Stop()
{
    {
        std::lock_guard lock(pauseMutex_);
        stopped_ = true;
    }
    // Rewinds, so that the picture at the start is decoded and shown while stopped. Seek takes
    // pauseMutex_ too, so the lock above has to be released first.
    Seek(0, false);
}

void VideoFileCapture::Play()
{
    std::lock_guard lock(pauseMutex_);
    paused_ = false;
    stopped_ = false;
    pauseCondition_.notify_all();
}

// Buffering counts as not playing. While the decoder works its way to a seek target, or has fallen
// far behind, chunks of sound are held back as in a pause.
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

// Only records the wish and wakes whoever may be waiting; the reader thread does the work in
// CarryOutSeek. Requests that arrive before it gets there replace one another, and the last one
// counts.
void VideoFileCapture::Seek(int64_t position, bool relative)
{
    {
        std::lock_guard picture(pictureMutex_);
        std::lock_guard seek(seekMutex_);
        if (relative) {
            // A step back goes one frame further. With the picture at 10 s, frames of 40 ms and a
            // request of -5000, the target is 10000 - 5040 = 4960.
            if (position < 0)
                position -= static_cast<int64_t>(std::ceil(pictures_.frameDuration * 1000.0));
            // The last target is the base until a picture of the current serial is past it, so
            // quick steps in a row add up instead of starting from the old picture.
            int64_t base = seekPosition_;
            if (pictures_.serial == seekSerial_)
                base = std::max(base, static_cast<int64_t>(std::ceil(pictures_.presentationTime * 1000.0)));
            position += base;
        }
        // Releases the reader from its rest at the end of the media.
        if (endOfFile_) {
            endOfFile_ = false;
            endOfFileCondition_.notify_all();
        }
        // A step back past the beginning ends at 0.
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
    // The local copy keeps the file object alive for the whole call. Without an open file both
    // outputs are left as they were.
    const auto file = file_;
    if (!file || !file->IsInitialized())
        return;
    duration = file->GetFileDuration();
    {
        std::lock_guard picture(pictureMutex_);
        std::lock_guard seek(seekMutex_);
        // Right after a seek from 10 s to 60 s the shown picture still has the old serial, so
        // 60000 is reported and the position does not jump back. Once a picture at 60.5 s arrives
        // it becomes 60500.
        position = seekPosition_;
        if (pictures_.serial == seekSerial_)
            position = std::max(position, static_cast<int64_t>(pictures_.presentationTime * 1000.0));
    }
    // A live stream, or one of unknown length, reports its position as its duration.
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
    // Rounded up: at 30 frames per second 33.3 ms becomes 34.
    return static_cast<int64_t>(std::ceil(pictures_.frameDuration * 1000.0));
}

bool VideoFileCapture::NeedsForwardSeeking(double presentationTime, int64_t serial)
{
    std::lock_guard seek(seekMutex_);
    return serial != seekSerial_ || static_cast<int64_t>(std::round(presentationTime * 1000.0)) < seekPosition_;
}

// The caller must hold pictureMutex_, as this reads pictures_ without locking. A picture at 5.00 s
// sent 20 ms ago gives 5.02. A frame passed over on the way to a seek target leaves a null picture
// and no send time, hence the early 0.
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
    // Swaps the last two channel pairs: FFmpeg's 7.1 order has the back pair before the side pair.
    return av_channel_layout_compare(&layout, &surround71) == 0 ? "0|1|2|3|6|7|4|5" : "";
}

// The worker threads: packet reader, video decode and broadcast. The video paces itself by its frame
// timer; the audio (VideoFileAudioPlayback) follows the video's clock.

bool VideoFileCapture::DecodeWhileNotPlaying(int64_t knownSerial, double lastTime, bool video)
{
    // True tells the calling decode loop to take one more packet although nothing is playing,
    // because the seek target is not reached yet. False means it rested here, for up to 30 ms, and
    // should look again.
    const auto targetMissed = [&] {
        std::lock_guard seek(seekMutex_);
        return knownSerial != seekSerial_ || RoundedMs(lastTime) < seekPosition_;
    };
    if (targetMissed())
        return true;
    // The target is reached. Left set, this flag would keep IsPlaying false after playback is
    // resumed.
    if (video)
        buffering_ = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(30);
    std::unique_lock pause(pauseMutex_);
    pauseCondition_.wait_until(pause, deadline, [&] { return !running_ || IsPlaying() || seekRequested_; });
    pause.unlock();
    if (video) {
        std::lock_guard picture(pictureMutex_);
        // Time spent resting must not count as lateness. With the old timer, the frames after a
        // pause of 10 s would all seem 10 s late and be rushed out.
        pictures_.frameTimer = Clock::now();
    }
    return false;
}

// Runs on the reader thread, so no packet is being read meanwhile. A target just ahead of the
// picture is reached by decoding on; any other goes through the file and empties what lies between
// file and screen.
void VideoFileCapture::CarryOutSeek()
{
    // The shown picture first: the picture lock is never taken while a packet queue's is held.
    int64_t pictureMs;
    {
        std::lock_guard picture(pictureMutex_);
        pictureMs = static_cast<int64_t>(std::ceil(pictures_.presentationTime * 1000.0));
    }
    int64_t position;
    {
        std::lock_guard seek(seekMutex_);
        // Cleared together with reading the target, so a request made later sets it again and is
        // carried out on the next turn.
        seekRequested_ = false;
        position = requestedPosition_;
    }
    // The new serial is given out only once nothing of the old position is left to decode: a
    // decoder adopts it when it takes its next packet, under its queue's lock.
    const auto newSerial = [&] {
        std::lock_guard seek(seekMutex_);
        seekPosition_ = position;
        ++seekSerial_;
    };
    bool nearAhead = false;
    {
        std::lock_guard lock(videoPackets_.mutex);
        // The front entry can be null: it is the empty packet queued at the end of the media.
        if (!videoPackets_.packets.empty() && videoPackets_.packets.front()) {
            const int64_t headMs = static_cast<int64_t>(
                std::ceil(double(videoPackets_.packets.front()->duration) * file_->GetVideoTimeBase() * 1000.0));
            // With the picture at 1000 ms and packets of 40 ms, targets from 1000 to 1200 are
            // near. One at 999 or 1201, or a packet without duration, takes the full seek.
            nearAhead = headMs != 0 && pictureMs <= position && position <= pictureMs + 5 * headMs;
        }
        if (nearAhead)
            newSerial();
    }
    if (!nearAhead) {
        // Speed counts while playing. Paused or stopped, the exact picture is wanted, so the fast
        // way is not used.
        const bool fast = file_->IsFastSeekEnabled() && IsPlaying();
        file_->Seek(position, fast);
        {
            std::lock_guard picture(pictureMutex_);
            // Keeps the broadcast thread from picking up a picture of the old place that was ready
            // but not yet sent.
            pictures_.picture = nullptr;
            pictures_.ready = false;
        }
        audio_->DropSegment();
        // Both queue locks: a decoder calls its decoder only while holding its queue's lock, so the
        // flush never falls between its calls.
        std::scoped_lock queues(videoPackets_.mutex, audioPackets_.mutex);
        for (MediaPacketQueue* queue : {&videoPackets_, &audioPackets_}) {
            queue->Clear();
            queue->notFull.notify_all();
        }
        // A drained decoder takes nothing more until it is flushed.
        if (!fast || drainQueued_)
            file_->FlushBuffers();
        // The end of the media can be reached again from here, and must then queue its empty
        // packets anew.
        drainQueued_ = false;
        videoDrained_ = false;
        newSerial();
    }
    std::lock_guard pause(pauseMutex_);
    pauseCondition_.notify_all();
}

void VideoFileCapture::PacketReaderThread()
{
    const int videoIndex = file_->GetVideoStreamIndex();
    // No packet has stream index -1, so without audio the comparison below does not match and such
    // packets are freed.
    const int audioIndex = file_->HasAudio() ? file_->GetAudioStreamIndex() : -1;
    while (running_) {
        // Seeks happen between two reads and not during one. Append and the wait at the end of the
        // media are given seekRequested_ so that they do not keep the reader from getting here.
        if (seekRequested_)
            CarryOutSeek();
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            continue;
        const int result = file_->ReadEncodedFrame(packet);
        if (result >= 0) {
            // Append takes the packet over; it is freed here only when it belongs to neither
            // stream.
            if (packet->stream_index == audioIndex)
                audioPackets_.Append(packet, running_, seekRequested_);
            else if (packet->stream_index == videoIndex)
                videoPackets_.Append(packet, running_, seekRequested_);
            else
                av_packet_free(&packet);
        } else if (result == AVERROR_EOF) {
            av_packet_free(&packet);
            // An empty packet tells each decoder to give up the pictures it still holds: a frame-threaded
            // decoder keeps several, and the end of the media waits for them.
            if (!drainQueued_) {
                // Once per position: the flag stays set until a full seek flushes the decoders.
                drainQueued_ = true;
                videoPackets_.Append(nullptr, running_, seekRequested_);
                if (audioIndex >= 0)
                    audioPackets_.Append(nullptr, running_, seekRequested_);
            }
            std::unique_lock seek(seekMutex_);
            endOfFile_ = true;
            endOfFileCondition_.wait(seek, [&] { return !running_ || seekRequested_ || !endOfFile_; });
        } else {
            av_packet_free(&packet);
        }
    }
}

// Decodes a packet, converts the pictures that are due for showing, sleeps until their time and
// publishes them in pictures_. The queue's lock is held around decoder calls and released for
// conversion and sleep, so the reader can go on filling the queue.
void VideoFileCapture::VideoDecodeThread()
{
    const double timeBase = file_->GetVideoTimeBase();
    const double fileRate = file_->GetEstimatedFrameRate();
    // At least 1, because the lateness below is divided by it.
    const uint64_t frameMicroseconds = std::max<uint64_t>(1, file_->GetEstimatedFrameTimeInMicroseconds());
    const AVPixelFormat hardwareFormat = file_->GetCurrentHardwarePixelFormat();
    double lastShown = 0;
    int64_t knownSerial = 0;
    // As many frames as fit in a second: being that far behind triggers a rebuffer.
    int64_t lateThreshold = static_cast<int64_t>(fileRate);
    VideoUtils::FFmpegScaleContext scaleContext;
    {
        std::lock_guard picture(pictureMutex_);
        pictures_.frameTimer = startTime_;
    }
    while (running_) {
        if (!IsPlaying() && !DecodeWhileNotPlaying(knownSerial, lastShown, true))
            continue;
        std::unique_lock queue(videoPackets_.mutex);
        if (videoPackets_.packets.empty()) {
            videoPackets_.notEmpty.wait_for(queue, std::chrono::milliseconds(30));
            continue;
        }
        PacketPtr packet(videoPackets_.packets.front());
        videoPackets_.packets.pop_front();
        videoPackets_.notFull.notify_one();
        int64_t decoderSerial;
        {
            // Adopted under the queue's lock, which CarryOutSeek also holds while it clears the
            // queue and raises the serial, so packet and serial belong together.
            std::lock_guard seek(seekMutex_);
            videoDecoderSerial_ = seekSerial_;
            decoderSerial = videoDecoderSerial_;
        }
        const int sent = file_->SendEncodedVideoPacket(packet.get());
        FramePtr frame(av_frame_alloc());
        FramePtr memoryFrame(av_frame_alloc());
        if (!frame || !memoryFrame) {
            LOG(Logger::Error, kCategory, "Could not allocate frame for file: %s",
                file_->GetFileLocation().path.c_str());
            continue;
        }
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue;
        for (bool more = true; more && running_;) {
            if (const int received = file_->ReceiveDecodedVideoFrame(frame.get()); received < 0) {
                // Tells the broadcast thread that no picture is left inside the decoder, one of
                // its conditions for the end of the media.
                if (received == AVERROR_EOF)
                    videoDrained_ = true;
                break;
            }
            queue.unlock();
            double pts;
            const auto timestamp = file_->GetVideoPresentationTime(frame->best_effort_timestamp);
            double frameDuration;
            {
                std::lock_guard picture(pictureMutex_);
                frameDuration = pictures_.frameDuration;
                // A frame without a timestamp is placed where the previous one led to expect it.
                // At 2.0 s with 0.04 s frames and repeat_pict 1, the next is expected at 2.06.
                pts = timestamp ? *timestamp : pictures_.predictedPresentationTime;
                pictures_.predictedPresentationTime =
                    pts + frameDuration + frameDuration * 0.5 * frame->repeat_pict;
            }
            bool shown;
            {
                std::lock_guard seek(seekMutex_);
                // Frames before the target still have to be decoded, as later ones may build on
                // them, but they are neither converted nor waited for.
                shown = decoderSerial == seekSerial_ && RoundedMs(pts) >= seekPosition_;
            }
            AVFrame* source = frame.get();
            if (!shown) {
                buffering_ = true;
            } else if (VideoUtils::IsGPUFrame(frame.get(), hardwareFormat)) {
                if (av_hwframe_transfer_data(memoryFrame.get(), frame.get(), 0) < 0) {
                    LOG(Logger::Error, kCategory, "%s", "Error copying GPU decoded frame to system memory");
                    more = false;
                } else {
                    // The transfer copies picture data alone; the colour properties read below
                    // must be carried over separately.
                    av_frame_copy_props(memoryFrame.get(), frame.get());
                }
                source = memoryFrame.get();
            }
            const VideoColorCharacteristics sourceColor = VideoUtils::GetFrameColorCharacteristics(source);
            VideoColorCharacteristics targetColor = sourceColor;
            targetColor.videoRange = VideoRange::Limited;
            RTC::scoped_refptr<RTC::VideoFrameBuffer> converted;
            if (shown) {
                int width, height;
                StreamPixelFormat format;
                {
                    std::lock_guard picture(pictureMutex_);
                    width = pictures_.targetWidth;
                    height = pictures_.targetHeight;
                    format = pictures_.targetFormat;
                }
                std::string exportName;
                {
                    std::lock_guard lock(exportNameMutex_);
                    exportName = exportFileName_;
                }
                // exchange clears the export request as it reads it, so one request exports one
                // frame.
                converted = file_->ScaleFrame(scaleContext, source, sourceColor, targetColor, width, height, format,
                                              exportNextFrame_.exchange(false), exportName);
                buffering_ = false;
            }

            // Pacing by the frame timer.
            const auto now = Clock::now();
            double delay;
            Clock::time_point frameTimer;
            {
                std::lock_guard picture(pictureMutex_);
                delay = pts - pictures_.lastPresentationTime;
                // Going backwards or jumping a second or more is a break in the timeline, not a
                // real delay. One frame duration is used instead, and a frame with its own
                // timestamp restarts the timer at now.
                if (delay <= 0 || delay >= 1.0) {
                    delay = frameDuration;
                    if (timestamp)
                        pictures_.frameTimer = now;
                }
                pictures_.lastPresentationTime = pts;
                // Frames that are passed over keep resetting the timer, so the first one shown is
                // timed from the end of the catch-up. Shown frames add to the timer itself, so
                // conversion time does not accumulate.
                if (!shown)
                    pictures_.frameTimer = now + Seconds(delay);
                else
                    pictures_.frameTimer += Seconds(delay);
                frameTimer = pictures_.frameTimer;
            }
            if (shown) {
                const auto wait = frameTimer - now;
                if (wait >= -std::chrono::nanoseconds(999)) {
                    if (wait > Clock::duration::zero()) {
                        std::unique_lock pause(pauseMutex_);
                        pauseCondition_.wait_until(pause, frameTimer, [&] { return !running_ || seekRequested_; });
                    }
                } else if (timestamp && delay > 0) {
                    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(now - frameTimer);
                    // With 40 ms frames, 100 ms late is 100 / 40 + 1 = 3 frames behind.
                    const int64_t behind = late.count() / int64_t(frameMicroseconds) + 1;
                    if (behind >= lateThreshold) {
                        // IsPlaying is now false, so the next turn enters DecodeWhileNotPlaying,
                        // which clears the flag and sets the timer to now: the lateness is
                        // forgiven, not chased. At 25 frames per second the threshold then goes
                        // from 25 to 50.
                        buffering_ = true;
                        lateThreshold += static_cast<int64_t>(fileRate);
                    }
                }
            }

            // Hand-off.
            {
                std::lock_guard picture(pictureMutex_);
                int64_t serial = decoderSerial;
                {
                    std::lock_guard seek(seekMutex_);
                    // After a fast seek the decoder is not flushed and may still give out pictures
                    // of the old place. Going from 60 s to 10 s, one at 60.04 s is far over 500 ms
                    // from the target and keeps the old serial, so it does not pass for an
                    // arrival.
                    if (serial != pictures_.serial
                        && std::abs(seekPosition_ - static_cast<int64_t>(pts * 1000.0)) > 500)
                        serial = pictures_.serial;
                }
                pictures_.picture = converted;
                pictures_.color = targetColor;
                pictures_.presentationTime = pts;
                pictures_.serial = serial;
                pictures_.lastBroadcast = {};
                if (shown) {
                    // The packet's duration, in time base units, is preferred; otherwise the
                    // distance to the previous frame serves. The value feeds the prediction and
                    // the steps of a relative seek.
                    if (frame->pkt_duration > 0)
                        pictures_.frameDuration = double(frame->pkt_duration) * timeBase;
                    else if (delay > 0)
                        pictures_.frameDuration = delay;
                    pictures_.lastBroadcast = Clock::now();
                    pictures_.ready = true;
                    // Wakes the broadcast thread, and the audio thread if it waits for the video
                    // to reach a seek target.
                    pictures_.condition.notify_all();
                    // These two are what DecodeWhileNotPlaying compares with the seek target, so
                    // they change only with a picture that is shown.
                    lastShown = pts;
                    knownSerial = serial;
                }
            }
            // Not playing, the picture at the target is shown: rest there. The decoder keeps any
            // further frame for when playback goes on.
            if (shown && !IsPlaying())
                more = false;
            av_frame_unref(frame.get());
            av_frame_unref(memoryFrame.get());
            queue.lock();
            std::lock_guard seek(seekMutex_);
            // A seek may have come in while the lock was released. Further frames would be judged
            // by an old serial, so the outer loop takes a new packet and adopts the new one.
            if (videoDecoderSerial_ != seekSerial_)
                more = false;
        }
    }
    videoPackets_.CloseConsumer();
}

// Sends a new picture when there is one and repeats the last when a whole tick passes without any,
// so the stream does not dry up.
void VideoFileCapture::VideoBroadcastThread()
{
    double fileRate, targetRate;
    {
        std::lock_guard picture(pictureMutex_);
        fileRate = pictures_.fileFrameRate;
        targetRate = pictures_.targetFrameRate;
    }
    // At the file's own rate the decode thread has already timed the picture and it goes out at
    // once. At another rate it is held until the tick is over.
    const bool resampling = targetRate != 0 && targetRate != fileRate;
    const double rate = resampling ? targetRate : (fileRate > 0 ? fileRate : 30.0);
    const auto tick = std::chrono::microseconds(static_cast<int64_t>(std::round(1e6 / rate)));
    auto lastTick = Clock::now();
    VideoColorCharacteristics lastColor = UnspecifiedColorCharacteristics();
    while (running_) {
        if (endOfFile_ && !IsPaused() && !IsStopped()) {
            bool drained;
            {
                std::lock_guard picture(pictureMutex_);
                std::lock_guard lock(videoPackets_.mutex);
                // The queue is empty, the decoder has given up its last frame and that frame has
                // been picked up. Testing less would cut off the final pictures.
                drained = videoPackets_.packets.empty() && videoDrained_ && !pictures_.ready;
            }
            if (drained) {
                // Stop seeks to 0, which clears endOfFile_, so this happens once per end. It takes
                // the picture lock on the way, which is why the scope above is closed first.
                Stop();
                if (IsOnLoop())
                    Play();
            }
        }
        bool send = false;
        bool pace = false;
        std::chrono::microseconds remaining;
        {
            std::unique_lock picture(pictureMutex_);
            remaining = tick - std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - lastTick);
            if (pictures_.ready) {
                currentPicture_ = pictures_.picture;
                if (pictures_.color != lastColor) {
                    lastColor = pictures_.color;
                    LOG(Logger::Debug, kCategory, "Color characteristics changed: %s",
                        lastColor.GetDescription().c_str());
                }
                pictures_.ready = false;
                send = true;
                pace = resampling;
            } else if (remaining < std::chrono::microseconds(1)) {
                send = true;
                pace = resampling;
            } else {
                // Woken by a new picture, the loop turns round and finds it ready; nothing is sent
                // from this turn unless paused.
                pictures_.condition.wait_for(picture, remaining);
                send = IsPaused();
                pace = resampling && !IsPaused();
            }
        }
        if (!send)
            continue;
        if (pace && remaining > std::chrono::microseconds::zero()) {
            std::unique_lock pause(pauseMutex_);
            pauseCondition_.wait_for(pause, remaining, [&] { return !running_; });
        }
        // Moves on by a tick and not to now: with 40 ms ticks, a send 5 ms late leaves 35 ms for
        // the next, which keeps the average rate.
        lastTick += tick;
        // Nothing has been shown yet. Only this thread touches currentPicture_ while it runs, so
        // it is read without a lock.
        if (!currentPicture_)
            continue;
        const RTC::VideoFrame frame = RTC::VideoFrame::Builder()
                                          .set_video_frame_buffer(currentPicture_)
                                          .set_rotation(RTC::kVideoRotation_0)
                                          .set_timestamp_us(RTC::TimeMicros())
                                          .set_color_space(lastColor.ToWebRTC())
                                          .build();
        {
            std::lock_guard picture(pictureMutex_);
            // The video clock counts from here, so a picture that is being repeated holds the
            // clock near its own time.
            pictures_.lastBroadcast = Clock::now();
        }
        BroadcastVideoFrame(frame, false);
    }
}

} // namespace Halvoren::Stream
