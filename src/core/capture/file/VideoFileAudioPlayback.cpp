/*
 * Turns the audio packets of a media file into timed broadcasts of 10 ms. The decode loop takes
 * packets from the capture's queue, copies decoded samples into a segment and blocks until the
 * single slot is free, so decoding runs little ahead of playback. The broadcast loop empties the
 * slot, moves audioClock and audioTimer on by the same step for a chunk, then sleeps until the
 * timer. A segment carries the seek serial it was decoded under, which lets the broadcast loop
 * hold back audio that a later seek made old. Both loops end once the capture's running_ is false.
 */
#include "capture/file/VideoFileAudioPlayback.h"

#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"

#include <cmath>
#include <cstring>

namespace Halvoren::Stream {

namespace {

constexpr const char* kCategory = "VideoFile";
using Clock = std::chrono::steady_clock;

} // namespace

VideoFileAudioPlayback::VideoFileAudioPlayback(VideoFileCapture& capture) : capture_(capture) {}

void VideoFileAudioPlayback::Clear()
{
    // Holding the mutex while notifying means a thread between its test of running_ and its wait
    // cannot miss the wake-up. running_ must be false before this call, as StopThreads arranges: a
    // woken thread that still finds it true goes back to waiting.
    std::lock_guard segments(segments_.mutex);
    segments_.slot.reset();
    segments_.segmentAvailable.notify_all();
    segments_.slotFree.notify_all();
}

void VideoFileAudioPlayback::DropSegment()
{
    std::lock_guard segments(segments_.mutex);
    segments_.slot.reset();
    // Room has appeared but no segment, so just the producer is woken. A segment that
    // BroadcastThread has already popped is out of reach here; its serial gives it away there.
    segments_.slotFree.notify_all();
}

// Blocks while the slot is occupied, which is what holds the decoder back to the pace of playback.
// False means the capture stopped; the segment is then destroyed with the parameter.
bool VideoFileAudioPlayback::PutCurrentAudioSegment(std::unique_ptr<AudioSegment> segment)
{
    std::unique_lock lock(segments_.mutex);
    while (capture_.running_) {
        if (!segments_.slot) {
            segments_.slot = std::move(segment);
            segments_.segmentAvailable.notify_all();
            return true;
        }
        segments_.slotFree.wait(lock);
    }
    return false;
}

std::unique_ptr<VideoFileAudioPlayback::AudioSegment> VideoFileAudioPlayback::PopCurrentAudioSegment()
{
    std::unique_lock lock(segments_.mutex);
    while (capture_.running_) {
        if (segments_.slot) {
            // Moving from a unique_ptr leaves it null, and a null slot is what
            // PutCurrentAudioSegment takes as room.
            auto segment = std::move(segments_.slot);
            segments_.slotFree.notify_all();
            return segment;
        }
        segments_.segmentAvailable.wait(lock);
    }
    return nullptr;
}

// Holds the packet queue's lock around the calls that send to and receive from the decoder, and
// releases it while samples are copied and handed over, since the hand-over may block on a full
// slot. The segment being built outlives a frame and a packet: it is filled across them until it
// has its number of chunks.
void VideoFileAudioPlayback::DecodeThread()
{
    const AVSampleFormat format = capture_.file_->GetAudioSampleFormat();
    const bool planar = av_sample_fmt_is_planar(format);
    const int bytesPerSample = av_get_bytes_per_sample(format);
    const int sampleRate = capture_.file_->GetAudioSampleRate();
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
    while (capture_.running_) {
        // A seek made while paused must still be decoded up to its target, so this skips the turn
        // only when DecodeWhileNotPlaying reports that the target has been reached.
        if (!capture_.IsPlaying() && !capture_.DecodeWhileNotPlaying(knownSerial, lastDecoded, false))
            continue;
        std::unique_lock queue(capture_.audioPackets_.mutex);
        if (capture_.audioPackets_.packets.empty()) {
            capture_.audioPackets_.notEmpty.wait_for(queue, std::chrono::milliseconds(30));
            continue;
        }
        VideoFileCapture::PacketPtr packet(capture_.audioPackets_.packets.front());
        capture_.audioPackets_.packets.pop_front();
        capture_.audioPackets_.notFull.notify_one();
        int64_t decoderSerial;
        {
            // The serial is adopted together with the packet, under the queue's lock. Samples left
            // over from before the seek are thrown away, or the next chunk would join sound from
            // two places.
            std::lock_guard seek(capture_.seekMutex_);
            if (capture_.audioDecoderSerial_ != capture_.seekSerial_) {
                capture_.audioDecoderSerial_ = capture_.seekSerial_;
                reset();
            }
            decoderSerial = capture_.audioDecoderSerial_;
        }
        const int sent = capture_.file_->SendEncodedAudioPacket(packet.get());
        VideoFileCapture::FramePtr frame(av_frame_alloc());
        if (!frame) {
            LOG(Logger::Error, kCategory, "%s", "Could not allocate frame");
            break;
        }
        // EAGAIN means the decoder wants its output read first, so the receive loop below still
        // runs for it.
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue;
        while (capture_.running_ && capture_.file_->ReceiveDecodedAudioFrame(frame.get()) >= 0) {
            queue.unlock();
            const auto time = capture_.file_->GetAudioPresentationTime(frame->best_effort_timestamp);
            if (time)
                lastDecoded = *time;
            knownSerial = decoderSerial;
            const int channels = frame->ch_layout.nb_channels;
            const int planes = planar ? channels : 1;
            // Bytes of one sample in one plane. Interleaved 16-bit stereo has one plane and 4
            // bytes; planar has two planes of 2 bytes.
            const int sampleBytes = planes > 0 ? (channels / planes) * bytesPerSample : 0;
            int frameBytes = sampleBytes * frame->nb_samples;
            const int samplesPerChunk = sampleRate / 100;
            const int chunkBytes = sampleBytes * samplesPerChunk;
            // At 48000 Hz a chunk is 480 samples, so a 1024-sample frame gives 2 chunks to a
            // segment, and its last 64 samples open the next segment. A frame shorter than a chunk
            // still gives 1, and the chunk is then completed by later frames.
            const int chunksInFrame = std::max(1, samplesPerChunk > 0 ? frame->nb_samples / samplesPerChunk : 1);
            int offset = 0;
            // A rate below 100 Hz gives a chunk of 0 bytes, and without the second test this loop
            // would not advance.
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
                    // A chunk takes the time of the frame that opened it, even if later frames
                    // fill its rest.
                    chunk.presentationTime = time;
                    segment->chunks.push_back(std::move(chunk));
                    segment->sampleCount += samplesPerChunk;
                }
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
                    // This can wait for BroadcastThread, which is why the queue's lock was
                    // released above. The result may be ignored: false comes only with running_
                    // cleared, and that ends the loops here too.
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
    capture_.audioPackets_.CloseConsumer();
}

void VideoFileAudioPlayback::BroadcastThread()
{
    {
        std::lock_guard segments(segments_.mutex);
        segments_.audioClock = 0;
        segments_.audioTimer = capture_.startTime_;
        segments_.audioPosition = 0;
    }
    double lastChunkTime = 0;
    int64_t lastSerial = 0;
    double chunkDuration = 0;
    double driftSum = 0;
    int driftCount = 0;
    while (capture_.running_) {
        // Not playing, the loop still pops segments until one of the current serial reaches the
        // seek target, so that the decoder is not stuck behind a full slot. After that it sends
        // silence about every 10 ms.
        const auto caughtUp = [&] {
            std::lock_guard seek(capture_.seekMutex_);
            return lastSerial == capture_.seekSerial_ && VideoFileCapture::RoundedMs(lastChunkTime) >= capture_.seekPosition_;
        };
        if (!capture_.IsPlaying() && caughtUp()) {
            capture_.BroadcastSilence(RTC::TimeMillis(), 10, false);
            std::unique_lock pause(capture_.pauseMutex_);
            capture_.pauseCondition_.wait_for(pause, std::chrono::milliseconds(10),
                                     [&] { return !capture_.running_ || capture_.IsPlaying() || capture_.seekRequested_; });
            continue;
        }
        std::unique_ptr<AudioSegment> segment = PopCurrentAudioSegment();
        if (!segment)
            break;
        const std::string channelMap = capture_.GetChannelMap(segment->channelLayout);
        for (AudioChunk& chunk : segment->chunks) {
            if (!capture_.running_)
                break;
            const double position = segments_.audioPosition;
            const double chunkTime = chunk.presentationTime ? *chunk.presentationTime : position + chunkDuration;
            if (chunkTime != position) {
                // A newly decoded frame: measure against the video clock.
                std::unique_lock picture(capture_.pictureMutex_);
                const auto behindSeek = [&] {
                    std::lock_guard seek(capture_.seekMutex_);
                    return capture_.pictures_.serial != capture_.seekSerial_ || VideoFileCapture::RoundedMs(capture_.pictures_.presentationTime) < capture_.seekPosition_;
                };
                // After a seek the video needs time to reach the target, and its clock is no
                // measure until then. The wait is capped at 250 ms so that audio goes on even if
                // no picture comes.
                if (behindSeek())
                    capture_.pictures_.condition.wait_for(picture, std::chrono::milliseconds(250),
                                                 [&] { return !capture_.running_ || !behindSeek(); });
                const double videoClock = capture_.GetCurrentVideoClock();
                picture.unlock();
                std::lock_guard segments(segments_.mutex);
                // Positive when the audio is ahead. More than 0.1 s is corrected at once; less is
                // averaged over ten measurements and corrected above 0.02 s. Ten drifts of 0.03 s
                // move the clock, while ten that alternate between 0.05 and -0.05 cancel out.
                const double drift = segments_.audioClock - videoClock;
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
                // With the clock at 10.0, a chunk at 8.9 is a second or more late and is dropped,
                // while one at 9.5 gets a step of 0 and goes out without further delay.
                drop = delta <= -1.0;
                if (!drop) {
                    delta = std::max(delta, 0.0);
                    // A forward jump of more than a second is not slept through: the clock moves
                    // on by the length of the previous chunk instead.
                    if (delta > 1.0)
                        delta = chunkDuration;
                    segments_.audioClock += delta;
                    segments_.audioPosition = segments_.audioClock;
                    // The timer advances from its own last value, not from now, so late wake-ups
                    // do not add up.
                    segments_.audioTimer += std::chrono::microseconds(static_cast<int64_t>(std::round(delta * 1e6)));
                }
                wakeAt = segments_.audioTimer;
            }
            chunkDuration = segment->sampleRate > 0 ? double(segment->samplesPerChunk) / segment->sampleRate : 0;
            // Recorded for dropped chunks too, because caughtUp measures progress towards the seek
            // target with it.
            lastChunkTime = chunkTime;
            lastSerial = segment->serial;
            if (drop)
                continue;
            if (wakeAt - Clock::now() >= std::chrono::microseconds(1)) {
                std::unique_lock pause(capture_.pauseMutex_);
                // A seek cuts the sleep short, so the serial and position are compared again below
                // before anything is sent. A pause does not cut it short; IsPlaying is asked
                // afterwards.
                capture_.pauseCondition_.wait_until(pause, wakeAt, [&] { return !capture_.running_ || capture_.seekRequested_; });
            }
            bool current;
            {
                std::lock_guard seek(capture_.seekMutex_);
                current = segment->serial == capture_.seekSerial_ && VideoFileCapture::RoundedMs(segments_.audioPosition) >= capture_.seekPosition_;
            }
            if (current && capture_.IsPlaying()) {
                std::vector<uint8_t*> planes;
                for (auto& plane : chunk.planes)
                    planes.push_back(plane.data());
                capture_.BroadcastAudio(planes, segment->sampleFormat, segment->sampleRate, &segment->channelLayout, channelMap,
                               segment->samplesPerChunk, RTC::TimeMillis(), false);
            }
        }
    }
}

} // namespace Halvoren::Stream
