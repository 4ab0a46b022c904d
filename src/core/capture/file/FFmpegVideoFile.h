#pragma once

#include "backend/AuthToken.h"
#include "capture/file/FFmpegVideoFilePreviews.h"
#include "capture/file/VideoFileThumbnailPreview.h"
#include "colour/VideoColorCharacteristics.h"
#include "platform/FileLocation.h"
#include "rtc/base/ScopedRefptr.h"
#include "video/StreamPixelFormat.h"
#include "video/VideoFrameTransformer.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace Halvoren {

namespace RTC {
class VideoFrameBuffer;
}
namespace VideoUtils {
struct FFmpegScaleContext;
}

// One media file or network stream opened with FFmpeg as a stream source: the constructor opens it,
// picks the video and audio streams and opens their decoders; when previews are enabled a second,
// independent reader of the same media decodes the scrubbing thumbnails (FFmpegVideoFilePreviews).
//
// Threads: the constructor blocks its caller (up to the open deadline). Afterwards the capture's
// packet reader calls ReadEncodedFrame/Seek/HasIOError (one thread, no lock), its decode threads
// the decoder calls (videoMutex_ / audioMutex_ each guard one codec context, never held together),
// a preview loader LoadThumbnailPreviews (the previews' own locks). The properties read values fixed
// by the constructor and take no lock. The transformer serialises itself.
class FFmpegVideoFile {
public:
    // Give up an open after this long; the abort flag ends FFmpeg's blocking calls.
    static constexpr int kOpenDeadlineSeconds = 20;
    // FFmpeg reads these protocols' time-outs in microseconds.
    static constexpr int64_t kNetworkTimeoutMicroseconds = 10'000'000;

    FFmpegVideoFile(const FileLocation& location, bool useHardwareAcceleration, bool enablePreviews,
                    bool fastSeek, const std::optional<Backend::AuthToken>& token);
    ~FFmpegVideoFile();
    FFmpegVideoFile(const FFmpegVideoFile&) = delete;
    FFmpegVideoFile& operator=(const FFmpegVideoFile&) = delete;

    // The certificate authorities that https media must be signed by (a PEM file); empty means the
    // system's trust store. Process-wide; set before opening.
    static void SetCertificateAuthorityFile(const std::string& path);
    static std::string GetCertificateAuthorityFile();

    // The open options of a location: every option the main open gets, and the header line that
    // carries the token (empty when none goes). Pure; the constructor uses it, tests read it.
    struct OpenOptions {
        std::vector<std::pair<std::string, std::string>> options;
        std::string header;
        bool localFile = false;
    };
    static OpenOptions GetOpenOptions(const std::string& path, const std::optional<Backend::AuthToken>& token);
    // Network protocols a URL may reach; never "file" or other local sources.
    static const char* const kNetworkProtocolWhitelist;

    bool IsInitialized() const { return initialized_; }
    FileLocation GetFileLocation() const { return location_; }
    int64_t GetFileDuration() const;
    bool IsRealTime() const;
    bool HasVideo() const { return hasVideo_; }
    bool HasAudio() const { return hasAudio_; }
    int GetWidth() const;
    int GetHeight() const;
    AVPixelFormat GetPixelFormat() const;
    double GetEstimatedFrameRate() const;
    uint64_t GetEstimatedFrameTimeInMicroseconds() const;
    double GetVideoTimeBase() const;
    double GetAudioTimeBase() const;
    int GetVideoStreamIndex() const { return videoStreamIndex_; }
    int GetAudioStreamIndex() const { return audioStreamIndex_; }
    // The container's start time in seconds; 0 when unknown. Presentation times count from it.
    double GetStartTime() const;
    // A stream timestamp as seconds from the media's start; nullopt for AV_NOPTS_VALUE.
    std::optional<double> GetVideoPresentationTime(int64_t timestamp) const;
    std::optional<double> GetAudioPresentationTime(int64_t timestamp) const;
    StreamPixelFormat GetBestPixelFormat() const;
    int GetBitsPerComponent() const;
    VideoColorCharacteristics GetColorCharacteristics() const;
    AVSampleFormat GetAudioSampleFormat() const;
    int GetAudioSampleRate() const;
    int GetAudioChannels() const;
    bool GetFFmpegAudioChannelLayout(AVChannelLayout* layout) const;
    bool IsFastSeekEnabled() const { return fastSeek_; }
    void SetFastSeekEnabled(bool enabled) { fastSeek_ = enabled; }
    bool IsHardwareAccelerationAvailable() const { return hardwareAccelerationAvailable_; }
    bool UsesHardwareAcceleration() const { return usesHardwareAcceleration_; }
    AVPixelFormat GetCurrentHardwarePixelFormat() const { return hardwarePixelFormat_; }

    bool SetUpHardwareAccelerationParams(AVCodecContext* context, bool keepDevice);
    int InitHardwareDecoder(AVCodecContext* context, AVHWDeviceType type, bool release);
    static bool HasDuration(AVFormatContext* context);
    static void SetAllStreamDurations(AVFormatContext* context, int64_t durationMicroseconds);

    // Reading, seeking and decoding.
    int ReadEncodedFrame(AVPacket* packet);
    bool HasIOError() const;
    int SendEncodedVideoPacket(const AVPacket* packet);
    int ReceiveDecodedVideoFrame(AVFrame* frame);
    int SendEncodedAudioPacket(const AVPacket* packet);
    int ReceiveDecodedAudioFrame(AVFrame* frame);
    void FlushBuffers();
    // Position in milliseconds from the media's start.
    bool Seek(int64_t positionMs, bool fast);
    // Ends a preview load after its current slot, and makes blocking reads of the main reader give up.
    void TerminateRunningProcesses();
    void AbortBlockingIO() { openAbort_ = 1; }

    // Scaling and colour conversion into a WebRTC buffer; null when none could be made.
    RTC::scoped_refptr<RTC::VideoFrameBuffer> ScaleFrame(AVFrame* frame, const VideoColorCharacteristics& source,
                                                        const VideoColorCharacteristics& target, int width,
                                                        int height, StreamPixelFormat format, bool exportImages,
                                                        const std::string& exportName);
    RTC::scoped_refptr<RTC::VideoFrameBuffer> ScaleFrame(VideoUtils::FFmpegScaleContext& scaleContext,
                                                        AVFrame* frame, const VideoColorCharacteristics& source,
                                                        const VideoColorCharacteristics& target, int width,
                                                        int height, StreamPixelFormat format, bool exportImages,
                                                        const std::string& exportName);

    // Thumbnail previews.
    bool LoadThumbnailPreviews(int count, int width, int height, StreamPixelFormat format)
    {
        return previews_.LoadThumbnailPreviews(count, width, height, format);
    }
    VideoFileThumbnailPreview GetPreviewForPosition(int64_t positionMs)
    {
        return previews_.GetPreviewForPosition(positionMs);
    }
    bool FindPreview(int64_t positionMs, VideoFileThumbnailPreview& preview)
    {
        return previews_.FindPreview(positionMs, preview);
    }
    VideoFileThumbnailPreview PopPendingPreviewWithPriority() { return previews_.PopPendingPreviewWithPriority(); }
    void PushPendingPreview(int64_t positionMs) { previews_.PushPendingPreview(positionMs); }
    void PrioritizePositionForPendingPreview(int64_t positionMs)
    {
        previews_.PrioritizePositionForPendingPreview(positionMs);
    }
    bool IsLoadingPreviews() const { return previews_.IsLoading(); }
    bool IsPreviewsEnabled() const { return previewsEnabled_; }
    int64_t GetPreviewInterval() const { return previews_.GetPreviewInterval(); }

private:
    // The previews decode with the preview reader and decoder, which the open sets up.
    friend class FFmpegVideoFilePreviews;

    bool Open(const std::string& path, const std::optional<Backend::AuthToken>& token);
    bool OpenDecoders();
    void EstimateDuration();
    // Reads up to the next video key frame and gives its timestamp; nothing when none comes.
    std::optional<int64_t> NextVideoKeyTimestamp();
    static constexpr int kMaxSeekBackSteps = 10;

    std::atomic<bool> initialized_ = false;
    FileLocation location_;
    bool localFile_ = false;
    int videoStreamIndex_ = -1;
    int audioStreamIndex_ = -1;
    bool hasAudio_ = false;
    bool hasVideo_ = false;
    bool hardwareAccelerationAvailable_ = false;
    bool usesHardwareAcceleration_ = false;
    std::atomic<bool> fastSeek_ = false;
    AVDictionary* openOptions_ = nullptr;
    AVDictionary* previewOpenOptions_ = nullptr;
    // Read by both readers' interrupt callbacks.
    std::atomic<int> openAbort_ = 0;
    // Where the token's header may go (the URL after its redirects), and FFmpeg's own opener, which a
    // check in front of it calls for every nested open (playlist segments and the like).
    std::string tokenOrigin_;
    int (*defaultIoOpen_)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
    static int IoOpenKeepingTokenAtHome(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                                        AVDictionary** options);
    AVFormatContext* formatContext_ = nullptr;
    AVFormatContext* previewFormatContext_ = nullptr;
    const AVCodec* videoDecoder_ = nullptr;
    const AVCodec* audioDecoder_ = nullptr;
    AVPixelFormat hardwarePixelFormat_ = AV_PIX_FMT_NONE;
    AVHWDeviceType hardwareDeviceType_ = AV_HWDEVICE_TYPE_NONE;
    AVCodecContext* videoCodecContext_ = nullptr;
    std::mutex videoMutex_;
    AVCodecContext* audioCodecContext_ = nullptr;
    std::mutex audioMutex_;
    AVCodecContext* previewCodecContext_ = nullptr;
    AVBufferRef* hardwareDevice_ = nullptr;
    VideoFrameTransformer transformer_;
    bool previewsEnabled_ = false;
    FFmpegVideoFilePreviews previews_ {*this};
};

} // namespace Halvoren
