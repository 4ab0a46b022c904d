// The worker threads of VideoFileCapture: packet reader, video decode and broadcast, audio decode and
// broadcast. The video paces itself by its frame timer; the audio follows the video's clock.
#include "capture/file/VideoFileCapture.h"

#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/VideoFrame.h"
#include "video/VideoUtils.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace Halvoren::Stream {

namespace {

constexpr const char* kCategory = "VideoFile";
using Clock = std::chrono::steady_clock;

// Rounding, not truncation, keeps a time just short of a whole millisecond from counting as before
// the seek target: 4.9996 s becomes 5000, where a plain cast would give 4999 and fail the
// comparison with a target of 5000.
int64_t RoundedMs(double seconds)
{
    return static_cast<int64_t>(std::round(seconds * 1000.0));
}

// The cast is needed because a floating-point duration does not convert implicitly to the clock's
// integral ticks. What is smaller than one tick is cut off.
Clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A PacketPtr may hold null: that is the drain marker which the reader queues at the end of the
// file, and unique_ptr calls no deleter for it.
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

} // namespace

// Called by both decode threads at the top of their loops while playback is paused or stopped. The
// caller passes the serial and time of the last frame it worked through. When those already
// satisfy the current target the thread rests here for at most 30 ms, so its loop regularly gets
// back to checking running_.
bool VideoFileCapture::DecodeWhileNotPlaying(int64_t knownSerial, double lastTime, bool video)
{
    // The target is missed when a seek came after the last frame, or when that frame still lies
    // before the position sought. With a target of 5000 ms, a last time of 4.96 s means decoding
    // goes on, and 5.00 s means it may rest.
    const auto targetMissed = [&] {
        std::lock_guard seek(seekMutex_);
        return knownSerial != seekSerial_ || RoundedMs(lastTime) < seekPosition_;
    };
    if (targetMissed())
        return true;
    if (video)
        buffering_ = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(30);
    std::unique_lock pause(pauseMutex_);
    pauseCondition_.wait_until(pause, deadline, [&] { return !running_ || IsPlaying() || seekRequested_; });
    pause.unlock();
    if (video) {
        std::lock_guard picture(pictureMutex_);
        // The frame timer moves along with the pause. Left where it was, it would make the whole
        // pause look like lateness once playback goes on. The pause lock is released first, since
        // it is not held together with the picture lock.
        pictures_.frameTimer = Clock::now();
    }
    return false;
}

// Runs on the packet reader thread, between two reads, so nothing else reads from the file at the
// same time. A target just ahead of the shown picture is reached by decoding on through the
// packets already queued. Otherwise the file is repositioned and everything queued from the old
// position is thrown away.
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
        // Cleared under the same lock that reads the position. A request that arrives after this
        // sets the flag again and is carried out in the reader's next round.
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
        // The front entry can be the null drain marker, which has no duration to measure.
        if (!videoPackets_.packets.empty() && videoPackets_.packets.front()) {
            const int64_t headMs = static_cast<int64_t>(
                std::ceil(double(videoPackets_.packets.front()->duration) * file_->GetVideoTimeBase() * 1000.0));
            // The window is five packet durations, both ends included. With 40 ms packets and a
            // picture at 1000 ms, targets from 1000 to 1200 ms are reached by decoding on, while
            // 1201 or 999 needs a real seek. A duration of zero gives no scale to judge by, so it
            // also leads to a real seek.
            nearAhead = headMs != 0 && pictureMs <= position && position <= pictureMs + 5 * headMs;
        }
        // The video queue's lock is still held here, so the video decoder cannot take a packet
        // between the decision and the new serial.
        if (nearAhead)
            newSerial();
    }
    if (!nearAhead) {
        const bool fast = file_->IsFastSeekEnabled() && IsPlaying();
        file_->Seek(position, fast);
        {
            std::lock_guard picture(pictureMutex_);
            pictures_.picture = nullptr;
            // Without this the broadcast thread could still take the old position's picture as a
            // new one.
            pictures_.ready = false;
        }
        {
            std::lock_guard segments(segments_.mutex);
            // Emptying the slot lets go an audio decoder that waits in PutCurrentAudioSegment. It
            // may then store one more segment from before the seek, whose older serial keeps it
            // from being sent.
            segments_.slot.reset();
            segments_.slotFree.notify_all();
        }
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
        drainQueued_ = false;
        // Reset together with the emptied queues, so that the broadcast thread does not take the
        // seek for the end of the media and stop playback.
        videoDrained_ = false;
        newSerial();
    }
    std::lock_guard pause(pauseMutex_);
    pauseCondition_.notify_all();
}

// The one thread that reads the file. It sorts packets into the two queues and waits at the end of
// the file. The running and seek flags go along to Append so that a wait for room in a full queue
// can be given up.
void VideoFileCapture::PacketReaderThread()
{
    const int videoIndex = file_->GetVideoStreamIndex();
    // Stream indices start at 0, so -1 matches no packet, and audio packets of a file treated as
    // silent fall through to the branch that frees them.
    const int audioIndex = file_->HasAudio() ? file_->GetAudioStreamIndex() : -1;
    while (running_) {
        if (seekRequested_)
            CarryOutSeek();
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            continue;
        const int result = file_->ReadEncodedFrame(packet);
        if (result >= 0) {
            // A packet for one of the two queues is handed over and not touched here again; the
            // decoder thread that pops it frees it. Packets of other streams, such as subtitles,
            // are freed at once.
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
                // The flag outlives the wait below. A seek served from the queued packets brings
                // the reader back to the end of the file without a flush, and a second empty
                // packet must not follow the first.
                drainQueued_ = true;
                videoPackets_.Append(nullptr, running_, seekRequested_);
                if (audioIndex >= 0)
                    audioPackets_.Append(nullptr, running_, seekRequested_);
            }
            std::unique_lock seek(seekMutex_);
            endOfFile_ = true;
            // The reader sleeps at the end of the file instead of reading again. A seek wakes it,
            // and the next round of the loop carries that seek out.
            endOfFileCondition_.wait(seek, [&] { return !running_ || seekRequested_ || !endOfFile_; });
        } else {
            av_packet_free(&packet);
        }
    }
}

// Takes one packet at a time, receives the frames it yields, converts those at or after the seek
// target, waits until each is due and leaves it in pictures_ for the broadcast thread. The queue's
// lock is held around the decoder calls and released for conversion and waiting, so the reader can
// go on filling the queue or carry out a seek meanwhile.
void VideoFileCapture::VideoDecodeThread()
{
    const double timeBase = file_->GetVideoTimeBase();
    const double fileRate = file_->GetEstimatedFrameRate();
    // At least 1, because the lateness below is divided by it.
    const uint64_t frameMicroseconds = std::max<uint64_t>(1, file_->GetEstimatedFrameTimeInMicroseconds());
    const AVPixelFormat hardwareFormat = file_->GetCurrentHardwarePixelFormat();
    double lastShown = 0;
    int64_t knownSerial = 0;
    // Counted in frames and starting at about one second's worth, for example 25 at 25 frames per
    // second.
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
            // The wait is bounded so that the loop comes back to check for a shutdown or a pause
            // even when no packet arrives.
            videoPackets_.notEmpty.wait_for(queue, std::chrono::milliseconds(30));
            continue;
        }
        PacketPtr packet(videoPackets_.packets.front());
        videoPackets_.packets.pop_front();
        videoPackets_.notFull.notify_one();
        int64_t decoderSerial;
        {
            std::lock_guard seek(seekMutex_);
            // Read while the queue's lock is held. A full seek clears the queue and raises the
            // serial under that same lock, so the packet just popped and this serial belong
            // together.
            videoDecoderSerial_ = seekSerial_;
            decoderSerial = videoDecoderSerial_;
        }
        // A null packet puts the decoder into draining: it then gives out the frames it held back
        // and finally reports the end of the stream.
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
                // Set once the decoder has given its last frame. The broadcast thread needs this
                // besides an empty queue, because frames can remain in the decoder after the last
                // packet was taken.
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
                // A frame without a timestamp gets the time predicted from the frame before it.
                // Each repeat adds half a frame duration: a frame at 2.00 s with a duration of
                // 0.04 s and repeat_pict 1 predicts 2.06 s for the next one.
                pts = timestamp ? *timestamp : pictures_.predictedPresentationTime;
                pictures_.predictedPresentationTime =
                    pts + frameDuration + frameDuration * 0.5 * frame->repeat_pict;
            }
            bool shown;
            {
                std::lock_guard seek(seekMutex_);
                // Frames decoded on the way from the key frame to the target fail this test. They
                // still move the presentation time forward, but are neither converted nor shown,
                // and the capture counts as buffering until the target is reached.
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
                    // The transfer copies just the pixel data. Colour properties must be carried
                    // over separately, since the colour characteristics are read from this copy
                    // next.
                    av_frame_copy_props(memoryFrame.get(), frame.get());
                }
                source = memoryFrame.get();
            }
            const VideoColorCharacteristics sourceColor = VideoUtils::GetFrameColorCharacteristics(source);
            VideoColorCharacteristics targetColor = sourceColor;
            // Output pictures use limited range whatever the source has; the other characteristics
            // stay as they are in the source.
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
                // The exchange makes an export request good for a single frame. It is reached just
                // for shown frames, so frames skipped during a seek do not use the request up.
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
                // A step of zero, backwards, or of a second or more is a jump and not a frame
                // interval, so the previous frame duration stands in. Going from 10.00 s to 60.00
                // s waits 0.04 s, not 50 s. With a real timestamp the timer also starts again from
                // now.
                if (delay <= 0 || delay >= 1.0) {
                    delay = frameDuration;
                    if (timestamp)
                        pictures_.frameTimer = now;
                }
                pictures_.lastPresentationTime = pts;
                // For skipped frames the timer is tied to the present, so the time spent decoding
                // towards the target does not count as lateness of the first shown picture.
                if (!shown)
                    pictures_.frameTimer = now + Seconds(delay);
                else
                    pictures_.frameTimer += Seconds(delay);
                frameTimer = pictures_.frameTimer;
            }
            if (shown) {
                const auto wait = frameTimer - now;
                // Less than a microsecond late still counts as on time.
                if (wait >= -std::chrono::nanoseconds(999)) {
                    if (wait > Clock::duration::zero()) {
                        std::unique_lock pause(pauseMutex_);
                        pauseCondition_.wait_until(pause, frameTimer, [&] { return !running_ || seekRequested_; });
                    }
                } else if (timestamp && delay > 0) {
                    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(now - frameTimer);
                    // With 40000 microsecond frames, one second of lateness gives 1000000 / 40000
                    // + 1 = 26 frames, which reaches a threshold of 25. Buffering is then reported
                    // and the threshold rises to 50, so the next report needs a greater lag. The
                    // picture is handed off all the same.
                    const int64_t behind = late.count() / int64_t(frameMicroseconds) + 1;
                    if (behind >= lateThreshold) {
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
                    // A picture more than 500 ms from the target keeps the previous serial. The
                    // audio thread compares this serial with the seek's, so it does not take such
                    // a picture as proof that the video has arrived: for a target of 60000 ms, one
                    // at 57400 keeps the old serial and one at 59600 gets the new one.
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
                    // The packet's own duration, in time base units, is preferred: 3600 units of
                    // 1/90000 s give 0.04 s. Without one, the measured distance between the frames
                    // is used.
                    if (frame->pkt_duration > 0)
                        pictures_.frameDuration = double(frame->pkt_duration) * timeBase;
                    else if (delay > 0)
                        pictures_.frameDuration = delay;
                    pictures_.lastBroadcast = Clock::now();
                    pictures_.ready = true;
                    // Two threads can wait on this condition: video broadcast for a new picture,
                    // and audio broadcast for the video to reach the seek target.
                    pictures_.condition.notify_all();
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
            // A seek may have been carried out while the queue's lock was released. The remaining
            // frames then belong to the old position, so the loop goes back for a packet under the
            // new serial.
            if (videoDecoderSerial_ != seekSerial_)
                more = false;
        }
    }
    videoPackets_.CloseConsumer();
}

// Sends a picture as soon as the decoder marks it ready, and repeats the last one when a tick
// passes without a new one. It also notices the end of the media, since it is the thread that
// takes the last picture.
void VideoFileCapture::VideoBroadcastThread()
{
    double fileRate, targetRate;
    {
        std::lock_guard picture(pictureMutex_);
        fileRate = pictures_.fileFrameRate;
        targetRate = pictures_.targetFrameRate;
    }
    // A target rate of 0 means the file's own rate. New pictures then go out at once, as the
    // decode thread has already paced them; with resampling they are held back to the tick.
    const bool resampling = targetRate != 0 && targetRate != fileRate;
    const double rate = resampling ? targetRate : (fileRate > 0 ? fileRate : 30.0);
    // At 25 frames per second one tick is 40000 microseconds.
    const auto tick = std::chrono::microseconds(static_cast<int64_t>(std::round(1e6 / rate)));
    auto lastTick = Clock::now();
    VideoColorCharacteristics lastColor = UnspecifiedColorCharacteristics();
    while (running_) {
        if (endOfFile_ && !IsPaused() && !IsStopped()) {
            bool drained;
            {
                std::lock_guard picture(pictureMutex_);
                std::lock_guard lock(videoPackets_.mutex);
                // All three must hold: no packet waits, the decoder has nothing left, and the last
                // picture has been taken from pictures_. The locks are taken picture first, then
                // queue. While paused or stopped the test is skipped, so a paused capture does not
                // end by itself.
                drained = videoPackets_.packets.empty() && videoDrained_ && !pictures_.ready;
            }
            if (drained) {
                // Both locks are released before this. Looping is a stop followed by a play.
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
                pictures_.condition.wait_for(picture, remaining);
                // While playing, a wake-up here sends nothing: the next round takes the new
                // picture or finds the tick over. While paused, the last picture is repeated.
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
        // Advancing by one tick and not to the present keeps delays from adding up: with a 40 ms
        // tick, a repeat sent 3 ms late leaves 37 ms until the next. The tick also advances when
        // there is no picture to send.
        lastTick += tick;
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
            // The video clock counts from this moment, and repeats set it too, so the clock stays
            // close to the time of the picture while that picture is being repeated.
            pictures_.lastBroadcast = Clock::now();
        }
        BroadcastVideoFrame(frame, false);
    }
}

// The slot holds one segment, so the audio decoder runs at most one finished segment ahead of the
// broadcast thread. False means shutdown, and the segment is then destroyed. The wait has no
// timeout: whoever clears running_ must also notify slotFree.
bool VideoFileCapture::PutCurrentAudioSegment(std::unique_ptr<AudioSegment> segment)
{
    std::unique_lock lock(segments_.mutex);
    while (running_) {
        if (!segments_.slot) {
            segments_.slot = std::move(segment);
            segments_.segmentAvailable.notify_all();
            return true;
        }
        segments_.slotFree.wait(lock);
    }
    return false;
}

// The counterpart to PutCurrentAudioSegment. Null is returned for a shutdown alone; a seek that
// empties the slot leaves the caller waiting for the next segment. Here too, clearing running_ has
// to be followed by a notify, on segmentAvailable.
std::unique_ptr<VideoFileCapture::AudioSegment> VideoFileCapture::PopCurrentAudioSegment()
{
    std::unique_lock lock(segments_.mutex);
    while (running_) {
        if (segments_.slot) {
            auto segment = std::move(segments_.slot);
            segments_.slotFree.notify_all();
            return segment;
        }
        segments_.segmentAvailable.wait(lock);
    }
    return nullptr;
}

// Decodes audio packets and cuts the samples into 10 ms chunks regardless of frame borders,
// gathering them into segments for the broadcast thread. A partly filled segment is carried from
// one frame and packet to the next.
void VideoFileCapture::AudioDecodeThread()
{
    const AVSampleFormat format = file_->GetAudioSampleFormat();
    const bool planar = av_sample_fmt_is_planar(format);
    const int bytesPerSample = av_get_bytes_per_sample(format);
    const int sampleRate = file_->GetAudioSampleRate();
    std::unique_ptr<AudioSegment> segment;
    int bytesFilled = 0;
    int chunksCompleted = 0;
    int chunksPerSegment = 0;
    double lastDecoded = 0;
    int64_t knownSerial = 0;
    const auto reset = [&] {
        segment.reset();
        bytesFilled = chunksCompleted = chunksPerSegment = 0;
    };
    while (running_) {
        if (!IsPlaying() && !DecodeWhileNotPlaying(knownSerial, lastDecoded, false))
            continue;
        std::unique_lock queue(audioPackets_.mutex);
        if (audioPackets_.packets.empty()) {
            audioPackets_.notEmpty.wait_for(queue, std::chrono::milliseconds(30));
            continue;
        }
        PacketPtr packet(audioPackets_.packets.front());
        audioPackets_.packets.pop_front();
        audioPackets_.notFull.notify_one();
        int64_t decoderSerial;
        {
            std::lock_guard seek(seekMutex_);
            if (audioDecoderSerial_ != seekSerial_) {
                audioDecoderSerial_ = seekSerial_;
                // Samples from before the seek must not share a segment with those after it, as a
                // segment carries a single serial.
                reset();
            }
            decoderSerial = audioDecoderSerial_;
        }
        const int sent = file_->SendEncodedAudioPacket(packet.get());
        FramePtr frame(av_frame_alloc());
        if (!frame) {
            LOG(Logger::Error, kCategory, "%s", "Could not allocate frame");
            break;
        }
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue;
        while (running_ && file_->ReceiveDecodedAudioFrame(frame.get()) >= 0) {
            // Released because handing over a segment can block until the broadcast thread takes
            // the previous one, and the reader needs this lock to add packets or carry out a seek.
            queue.unlock();
            const auto time = file_->GetAudioPresentationTime(frame->best_effort_timestamp);
            if (time)
                lastDecoded = *time;
            knownSerial = decoderSerial;
            const int channels = frame->ch_layout.nb_channels;
            const int planes = planar ? channels : 1;
            // Bytes per sample within one plane. Stereo float has 4 in planar form, with a plane
            // per channel, and 8 in packed form, where both channels share one plane. At 48000 Hz
            // a chunk of 480 samples is therefore 1920 or 3840 bytes per plane.
            const int sampleBytes = planes > 0 ? (channels / planes) * bytesPerSample : 0;
            int frameBytes = sampleBytes * frame->nb_samples;
            const int samplesPerChunk = sampleRate / 100;
            const int chunkBytes = sampleBytes * samplesPerChunk;
            // A 1024-sample frame at 48000 Hz holds two whole chunks. They fill one segment, and
            // the 64 samples left over begin the next, whose first chunk the following frame
            // completes with 416.
            const int chunksInFrame = std::max(1, samplesPerChunk > 0 ? frame->nb_samples / samplesPerChunk : 1);
            int offset = 0;
            while (frameBytes > 0 && chunkBytes > 0) {
                if (!segment) {
                    segment = std::make_unique<AudioSegment>();
                    if (av_channel_layout_copy(&segment->channelLayout, &frame->ch_layout) < 0) {
                        // Without its layout the audio cannot be sent: this frame is dropped.
                        LOG(Logger::Error, kCategory, "%s", "Failed to copy channel layout");
                        reset();
                        break;
                    }
                    segment->samplesPerChunk = samplesPerChunk;
                    segment->sampleRate = frame->sample_rate;
                    segment->sampleFormat = static_cast<AVSampleFormat>(frame->format);
                    segment->serial = knownSerial;
                    bytesFilled = chunksCompleted = 0;
                    chunksPerSegment = chunksInFrame;
                }
                if (bytesFilled == 0) {
                    AudioChunk chunk;
                    chunk.planes.assign(size_t(planes), std::vector<uint8_t>(size_t(chunkBytes)));
                    // A chunk takes the time of the frame in which it begins, so several chunks
                    // cut from one frame carry the same time.
                    chunk.presentationTime = time;
                    segment->chunks.push_back(std::move(chunk));
                    segment->sampleCount += samplesPerChunk;
                }
                // Limited both by the room left in the chunk and by what is left of the frame. The
                // count is per plane and the same for all planes, so one offset serves them all.
                const int n = std::min(chunkBytes - bytesFilled, frameBytes);
                AudioChunk& chunk = segment->chunks.back();
                for (int plane = 0; plane < planes; ++plane)
                    std::memcpy(chunk.planes[size_t(plane)].data() + bytesFilled, frame->extended_data[plane] + offset,
                                size_t(n));
                bytesFilled += n;
                if (bytesFilled == chunkBytes) {
                    bytesFilled = 0;
                    ++chunksCompleted;
                }
                if (chunksCompleted == chunksPerSegment) {
                    PutCurrentAudioSegment(std::move(segment));
                    segment.reset();
                    bytesFilled = chunksCompleted = 0;
                }
                offset += n;
                frameBytes -= n;
            }
            av_frame_unref(frame.get());
            queue.lock();
        }
    }
    // An ended decoder must not leave the reader waiting for room in its queue.
    audioPackets_.CloseConsumer();
}

// Takes segments from the slot and sends their chunks when audioTimer says they are due.
// audioClock holds the media time that belongs to that timer, and it is set to the video clock
// when the two drift apart.
void VideoFileCapture::AudioBroadcastThread()
{
    {
        std::lock_guard segments(segments_.mutex);
        segments_.audioClock = 0;
        segments_.audioTimer = startTime_;
        segments_.audioPosition = 0;
    }
    double lastChunkTime = 0;
    int64_t lastSerial = 0;
    double chunkDuration = 0;
    double driftSum = 0;
    int driftCount = 0;
    while (running_) {
        const auto caughtUp = [&] {
            std::lock_guard seek(seekMutex_);
            return lastSerial == seekSerial_ && RoundedMs(lastChunkTime) >= seekPosition_;
        };
        // Silence goes out in 10 ms pieces while playback rests. After a seek during a pause, the
        // thread first works through segments up to the new target, without sending them.
        if (!IsPlaying() && caughtUp()) {
            BroadcastSilence(RTC::TimeMillis(), 10, false);
            std::unique_lock pause(pauseMutex_);
            pauseCondition_.wait_for(pause, std::chrono::milliseconds(10),
                                     [&] { return !running_ || IsPlaying() || seekRequested_; });
            continue;
        }
        std::unique_ptr<AudioSegment> segment = PopCurrentAudioSegment();
        if (!segment)
            break;
        const std::string channelMap = GetChannelMap(segment->channelLayout);
        for (AudioChunk& chunk : segment->chunks) {
            if (!running_)
                break;
            const double position = segments_.audioPosition;
            // Without a timestamp the chunk follows on from the current position by the length of
            // the chunk before it.
            const double chunkTime = chunk.presentationTime ? *chunk.presentationTime : position + chunkDuration;
            if (chunkTime != position) {
                // A newly decoded frame: measure against the video clock.
                std::unique_lock picture(pictureMutex_);
                const auto behindSeek = [&] {
                    std::lock_guard seek(seekMutex_);
                    return pictures_.serial != seekSerial_ || RoundedMs(pictures_.presentationTime) < seekPosition_;
                };
                // Right after a seek the video clock may still show the old position, and
                // measuring against it would pull the audio back there. The wait ends after 250 ms
                // in any case, so audio goes on even when the video is slow to arrive.
                if (behindSeek())
                    pictures_.condition.wait_for(picture, std::chrono::milliseconds(250),
                                                 [&] { return !running_ || !behindSeek(); });
                const double videoClock = GetCurrentVideoClock();
                picture.unlock();
                std::lock_guard segments(segments_.mutex);
                const double drift = segments_.audioClock - videoClock;
                // More than 100 ms apart is corrected at once. Smaller differences are averaged
                // over ten measurements and corrected above 20 ms: ten of 0.03 s lead to a
                // correction, while a mix of 0.05 and -0.05 that cancels out does not.
                if (std::abs(drift) > 0.1) {
                    segments_.audioClock = videoClock;
                    segments_.audioTimer = Clock::now();
                    driftSum = 0;
                    driftCount = 0;
                } else {
                    driftSum += drift;
                    if (++driftCount == 10) {
                        if (std::abs(driftSum / 10) > 0.02) {
                            segments_.audioClock = videoClock;
                            segments_.audioTimer = Clock::now();
                        }
                        driftSum = 0;
                        driftCount = 0;
                    }
                }
            }
            Clock::time_point wakeAt;
            bool drop;
            {
                std::lock_guard segments(segments_.mutex);
                segments_.audioPosition = chunkTime;
                segments_.audioSerial = segment->serial;
                double delta = chunkTime - segments_.audioClock;
                // A chunk a second or more behind the clock is given up, and clock and timer stay
                // as they are. One less far behind gets a delta of 0 and goes out without further
                // delay, which lets the audio catch up.
                drop = delta <= -1.0;
                if (!drop) {
                    delta = std::max(delta, 0.0);
                    // A gap of more than a second is not waited out: the clock moves on by the
                    // previous chunk's length.
                    if (delta > 1.0)
                        delta = chunkDuration;
                    // Clock and timer move by the same amount. Chunks cut from one frame share its
                    // time, so the second usually adds 0 and goes out together with the first.
                    segments_.audioClock += delta;
                    segments_.audioPosition = segments_.audioClock;
                    segments_.audioTimer += std::chrono::microseconds(static_cast<int64_t>(std::round(delta * 1e6)));
                }
                wakeAt = segments_.audioTimer;
            }
            chunkDuration = segment->sampleRate > 0 ? double(segment->samplesPerChunk) / segment->sampleRate : 0;
            // Recorded before the drop, so that dropped chunks also count towards reaching a seek
            // target.
            lastChunkTime = chunkTime;
            lastSerial = segment->serial;
            if (drop)
                continue;
            if (wakeAt - Clock::now() >= std::chrono::microseconds(1)) {
                std::unique_lock pause(pauseMutex_);
                pauseCondition_.wait_until(pause, wakeAt, [&] { return !running_ || seekRequested_; });
            }
            bool current;
            {
                // Checked after the wait, since a seek may have come during it. The serial rejects
                // chunks of the old position, and the time rejects those that precede the target.
                std::lock_guard seek(seekMutex_);
                current = segment->serial == seekSerial_ && RoundedMs(segments_.audioPosition) >= seekPosition_;
            }
            if (current && IsPlaying()) {
                // The pointers lead into the chunk's own buffers, so the segment has to stay alive
                // until the call returns.
                std::vector<uint8_t*> planes;
                for (auto& plane : chunk.planes)
                    planes.push_back(plane.data());
                BroadcastAudio(planes, segment->sampleFormat, segment->sampleRate, &segment->channelLayout, channelMap,
                               segment->samplesPerChunk, RTC::TimeMillis(), false);
            }
        }
    }
}

} // namespace Halvoren::Stream
