#pragma once

#include "capture/StreamCapture.h"
#include "capture/StreamSettings.h"
#include "capture/file/FFmpegVideoFile.h"
#include "capture/file/MediaPacketQueue.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Halvoren {

class VideoFrameBuffer;

namespace Stream {

class VideoFileAudioPlayback;

// What the play bar and the source modals drive of a media-file capture.
class VideoFileCaptureInterface : public StreamCapture {
    Q_OBJECT

public:
    using StreamCapture::StreamCapture;

    virtual void SetEnabled(bool enabled) = 0;
    virtual void Pause() = 0;
    virtual bool IsPaused() = 0;
    virtual void Stop() = 0;
    virtual bool IsStopped() = 0;
    virtual void Play() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsBuffering() = 0;
    // Milliseconds from the media's start, or relative to the shown position.
    virtual void Seek(int64_t position, bool relative) = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool IsOnLoop() = 0;
    virtual bool HasAudio() = 0;
    virtual void GetDurationAndPosition(int64_t& duration, int64_t& position) = 0;
    virtual bool IsLoadingPreviews() = 0;
    virtual std::shared_ptr<VideoFrameBuffer> GetPreviewForPosition(int64_t positionMs) = 0;
    virtual bool IsRealTime() const = 0;
    virtual FileStreamSettings GetSettings() const = 0;
    virtual int64_t GetFrameDuration() = 0;
};

// A media file, network stream or asset published as a stream: read, decoded and paced in real time
// on threads of its own, with play, pause, stop, seek and loop.
//
// Threads: the packet reader, video decode, video broadcast, audio decode and audio broadcast threads,
// a thumbnail loader, and callers of the control operations on any thread; Init and ShutDownCapture
// come from the outgoing stream manager, a network open's Init on a worker of its own, so a shutdown can
// come while Init runs: it is then left to the end of Init (lifecycleMutex_ guards that hand-over and
// keeps two shutdowns from joining the same threads).
// Locks, taken in this order when nested: pictureMutex_ (the picture queue and video clock),
// segments.mutex (the audio segment slot and audio clock), each packet queue's mutex, seekMutex_
// (seek position and serials; end-of-file condition). pauseMutex_ (paused, stopped, loop; pause
// condition) is never held with another. The reader reads the pending picture before it locks a
// packet queue, so no thread takes the picture lock while holding a packet queue's.
class VideoFileCapture : public VideoFileCaptureInterface {
    Q_OBJECT

public:
    explicit VideoFileCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate = {});
    ~VideoFileCapture() override;

    // Once per object: a second call is refused. opened may be a file opened for the metadata, used
    // only when it matches the settings.
    bool Init(const FileStreamSettings& settings, StreamType type, std::shared_ptr<FFmpegVideoFile> opened,
              bool loadPreviews);

    void ShutDownCapture() override;
    bool IsCapturing() const override { return running_; }
    StreamType GetCaptureType() const override { return captureType_; }
    BasicStreamSettings GetBasicStreamSettings() const override;
    StreamSettings* GetStreamSettings() override { return &settings_; }
    bool ShouldEmulateScreencast() const override { return false; }
    bool HasVideoSource() const override { return true; }
    bool HasAudioSource() const override { return true; }
    void SetExportNextFrame() override { exportNextFrame_ = true; }
    void SetExportFrameFileName(const std::string& fileName) override;

    void SetEnabled(bool enabled) override;
    void Pause() override;
    bool IsPaused() override { return paused_; }
    void Stop() override;
    bool IsStopped() override { return stopped_; }
    void Play() override;
    bool IsPlaying() override;
    bool IsBuffering() override { return buffering_; }
    void Seek(int64_t position, bool relative) override;
    void SetLoop(bool loop) override;
    bool IsOnLoop() override;
    bool HasAudio() override;
    void GetDurationAndPosition(int64_t& duration, int64_t& position) override;
    bool IsLoadingPreviews() override;
    std::shared_ptr<VideoFrameBuffer> GetPreviewForPosition(int64_t positionMs) override;
    bool IsRealTime() const override;
    FileStreamSettings GetSettings() const override { return settings_; }
    int64_t GetFrameDuration() override;

    // The file in use (shared with whoever opened it); null before Init.
    std::shared_ptr<FFmpegVideoFile> GetFile() const { return file_; }
    // Skips what precedes the seek target: true for an older serial or a time before the position.
    bool NeedsForwardSeeking(double presentationTime, int64_t serial);
    // The shown picture's time plus the time since it went out; the caller holds the picture lock.
    double GetCurrentVideoClock() const;

    // One run of decoded audio cut into 10 ms chunks of owned planes.
    struct AudioChunk {
        std::vector<std::vector<uint8_t>> planes;
        std::optional<double> presentationTime;
    };
    struct AudioSegment {
        AudioSegment() = default;
        ~AudioSegment();
        AudioSegment(const AudioSegment&) = delete;
        AudioSegment& operator=(const AudioSegment&) = delete;

        int sampleCount = 0;
        int samplesPerChunk = 0;
        int64_t serial = 0;
        std::list<AudioChunk> chunks;
        AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
        int sampleRate = 0;
        AVChannelLayout channelLayout{};
    };

    // The channel map for a layout: 7.1 reordered for the stream, anything else as it is.
    static std::string GetChannelMap(const AVChannelLayout& layout);

private:
    // The audio follows the video's clock and the capture's seeks and pauses.
    friend class VideoFileAudioPlayback;

    struct FrameDeleter {
        void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    };
    using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
    struct PacketDeleter {
        void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    };
    using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
    // Seconds as whole milliseconds, as seek targets and positions are compared.
    static int64_t RoundedMs(double seconds) { return static_cast<int64_t>(std::round(seconds * 1000.0)); }

    struct VideoPictureQueue {
        RTC::scoped_refptr<RTC::VideoFrameBuffer> picture;
        VideoColorCharacteristics color = UnspecifiedColorCharacteristics();
        double presentationTime = 0;
        int64_t serial = 0;
        std::chrono::steady_clock::time_point lastBroadcast{};
        StreamPixelFormat targetFormat = kStreamPixelFormat8Bit420;
        int targetHeight = 0;
        int targetWidth = 0;
        double targetFrameRate = 0;
        double fileFrameRate = 0;
        double frameDuration = 0;
        double predictedPresentationTime = 0;
        double lastPresentationTime = 0;
        std::chrono::steady_clock::time_point frameTimer{};
        bool ready = false;
        std::condition_variable condition;
    };

    void SetUpTargetVideoFormat();
    bool SetUpCapture();
    bool Start(const FileStreamSettings& settings, StreamType type, std::shared_ptr<FFmpegVideoFile> opened,
               bool loadPreviews);
    void StopThreads();
    void ShutDownNow();
    // Not playing: true when the decoder must go on to reach a new seek target, else false after
    // waiting a while on the pause condition.
    bool DecodeWhileNotPlaying(int64_t knownSerial, double lastTime, bool video);
    void CarryOutSeek();

    void PacketReaderThread();
    void VideoDecodeThread();
    void VideoBroadcastThread();

    std::atomic<bool> paused_ = false;
    std::atomic<bool> stopped_ = false;
    std::atomic<bool> running_ = false;
    bool loop_ = false;
    std::atomic<bool> buffering_ = false;
    std::mutex pauseMutex_;
    std::condition_variable pauseCondition_;
    RTC::scoped_refptr<RTC::VideoFrameBuffer> currentPicture_;
    std::chrono::steady_clock::time_point startTime_{};
    FileStreamSettings settings_;
    StreamType captureType_ = StreamType::File;
    std::shared_ptr<FFmpegVideoFile> file_;
    std::atomic<bool> endOfFile_ = false;
    // The reader queued the decoders' drain (reader's own); the video decoder gave its last picture.
    bool drainQueued_ = false;
    std::atomic<bool> videoDrained_ = false;
    MediaPacketQueue videoPackets_;
    MediaPacketQueue audioPackets_;
    mutable std::mutex pictureMutex_;
    VideoPictureQueue pictures_;
    std::mutex seekMutex_;
    std::condition_variable endOfFileCondition_;
    int64_t seekPosition_ = 0;
    int64_t seekSerial_ = 0;
    int64_t videoDecoderSerial_ = 0;
    int64_t audioDecoderSerial_ = 0;
    std::atomic<bool> seekRequested_ = false;
    int64_t requestedPosition_ = 0;
    std::unique_ptr<VideoFileAudioPlayback> audio_;
    std::thread previewsThread_;
    std::thread packetReaderThread_;
    std::thread videoDecodeThread_;
    std::thread videoBroadcastThread_;
    std::thread audioDecodeThread_;
    std::thread audioBroadcastThread_;
    std::atomic<bool> exportNextFrame_ = false;
    std::mutex exportNameMutex_;
    std::string exportFileName_ = "FileCapture";
    std::mutex lifecycleMutex_;
    bool initialized_ = false;
    bool starting_ = false;
    bool shutDownWhileStarting_ = false;
};

} // namespace Stream
} // namespace Halvoren
