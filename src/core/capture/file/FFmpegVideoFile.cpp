/*
 * Opens a local or network media file with FFmpeg, decodes its video and audio, and scales decoded
 * frames to the stream's pixel formats. The constructor runs Open (options, redirects, readers,
 * stream choice) and then OpenDecoders, and sets initialized_ only when both succeed. With
 * previews enabled, a second reader and decoder work on the same media, so previews do not move
 * the main reader. Packets go from ReadEncodedFrame to the matching Send method, and frames come
 * back from Receive; video and audio decoders have a mutex each, the reader has none. Seek moves
 * the reader alone, so FlushBuffers is a separate step that clears the decoders.
 */
#include "capture/file/FFmpegVideoFile.h"

#include "capture/file/TokenRedirects.h"
#include "log/Logger.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "video/StreamVideoFrame.h"
#include "video/VideoUtils.h"

#include <QNetworkCookie>
#include <QUrl>

#include <chrono>
#include <future>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

namespace Halvoren {

namespace {

constexpr const char* kCategory = "VideoFile";

// Guards the process-wide path below, which Open also reads from a task on another thread.
std::mutex certificateAuthorityMutex;
std::string certificateAuthorityFile;

// FFmpeg polls this during blocking input and gives up when it returns non-zero. Both readers
// point at the same openAbort_, so setting it once stops both, and the flag must outlive them.
int InterruptCallback(void* opaque)
{
    return static_cast<std::atomic<int>*>(opaque)->load();
}

// The decoder calls this with the formats it can output. The wanted one is read through
// context->opaque at that moment, so the pointed-to member must stay alive as long as the decoder.
AVPixelFormat GetHardwareFormat(AVCodecContext* context, const AVPixelFormat* offered)
{
    const auto* wanted = static_cast<const AVPixelFormat*>(context->opaque);
    return static_cast<AVPixelFormat>(VideoUtils::FindGPUPixelFormat(
        context, reinterpret_cast<const int*>(offered), wanted ? int(*wanted) : int(AV_PIX_FMT_NONE)));
}

// Frame threading is preferred where the codec has both kinds. The -1 tells callers, which test
// for a value above 0, to leave FFmpeg's own setting alone.
int ThreadTypeFor(const AVCodec* codec)
{
    if (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS)
        return FF_THREAD_FRAME;
    if (codec->capabilities & AV_CODEC_CAP_SLICE_THREADS)
        return FF_THREAD_SLICE;
    return -1;
}

// Opens one reader and probes its streams; the result is FFmpeg's.
int OpenReader(AVFormatContext** context, const std::string& path, AVDictionary** options)
{
    // FFmpeg takes the options it recognises out of the dictionary and leaves the rest there, so
    // two readers opening at the same time need a dictionary each.
    int result = avformat_open_input(context, path.c_str(), nullptr, options);
    if (result < 0) {
        LOG(Logger::Error, kCategory, "Could not open media at %s", path.c_str());
        return result;
    }
    result = avformat_find_stream_info(*context, nullptr);
    // Unlike a failed open, a failed probe leaves the context allocated; the destructor closes it.
    if (result < 0) {
        LOG(Logger::Error, kCategory, "Could not find stream information for %s", path.c_str());
        return result;
    }
    (*context)->max_picture_buffer = 1000000000;
    (*context)->flags &= ~AVFMT_FLAG_NOBUFFER;
    return 0;
}

} // namespace

// Lower layers need entries of their own: https opens tls and tls opens tcp, and nested opens are
// held to the same list.
const char* const FFmpegVideoFile::kNetworkProtocolWhitelist =
    "http,https,tls,tcp,udp,rtp,srtp,rtmp,rtmps,rtmpt,rtmpts,rtsp,crypto,httpproxy";

void FFmpegVideoFile::SetCertificateAuthorityFile(const std::string& path)
{
    std::lock_guard lock(certificateAuthorityMutex);
    certificateAuthorityFile = path;
}

std::string FFmpegVideoFile::GetCertificateAuthorityFile()
{
    // Returns a copy made under the lock, so a later change of the path does not reach a caller
    // already using it.
    std::lock_guard lock(certificateAuthorityMutex);
    return certificateAuthorityFile;
}

// Works out the FFmpeg options for a path without opening anything. The token header is returned
// both among the options and on its own, so Open can tell that redirects have to be walked first.
FFmpegVideoFile::OpenOptions FFmpegVideoFile::GetOpenOptions(const std::string& path,
                                                             const std::optional<Backend::AuthToken>& token)
{
    OpenOptions result;
    // Accepts a plain file path as well as a URL; a path becomes a file URL, which isLocalFile
    // then recognises.
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(path), QString());
    auto& options = result.options;
    options.emplace_back("scan_all_pmts", "1");
    result.localFile = url.isLocalFile();
    // A local file needs no time-outs, protocol limits or token, so it leaves with scan_all_pmts
    // alone.
    if (result.localFile)
        return result;

    const QString scheme = url.scheme();
    const std::string timeout = std::to_string(kNetworkTimeoutMicroseconds);
    // rtsp reads "timeout" as a socket time-out; rtmp would take it as an order to listen for a
    // publisher, so it gets the generic read/write time-out instead.
    if (scheme == "rtmp" || scheme == "rtmps")
        options.emplace_back("rw_timeout", timeout);
    else
        options.emplace_back("timeout", timeout);
    // A playlist may name segments anywhere, local files included: only network protocols.
    options.emplace_back("protocol_whitelist", kNetworkProtocolWhitelist);
    if (scheme == "https") {
        options.emplace_back("tls_verify", "1");
        // Without a configured file the choice of authorities stays with the TLS library FFmpeg
        // was built with.
        if (const std::string ca = GetCertificateAuthorityFile(); !ca.empty())
            options.emplace_back("ca_file", ca);
    }

    // Only over TLS: plain http, rtsp and rtmp would carry the token in clear text.
    if (token && scheme == "https") {
        // A cookie token becomes "Cookie: name=value"; other types use the name and value of their
        // authorization header. A token that yields neither leaves the header empty, and the media
        // is requested without one.
        if (token->type == Backend::AuthTokenType::Cookie) {
            if (const auto cookie = token->GetCookie())
                result.header = "Cookie: " + cookie->name().toStdString() + "=" + cookie->value().toStdString();
        } else if (const auto header = token->GetAuthorizationHeader()) {
            result.header = header->name.toStdString() + ":" + header->value.toStdString();
        }
    }
    if (!result.header.empty()) {
        options.emplace_back("headers", result.header);
        // FFmpeg would send the header again to whatever host a redirect names; redirects are
        // followed before the open instead (ResolveTokenRedirects).
        options.emplace_back("max_redirects", "0");
    }
    return result;
}

// A failed step returns early and leaves initialized_ false. The object is still fully
// constructed, so the destructor runs and frees whatever had been opened by then.
FFmpegVideoFile::FFmpegVideoFile(const FileLocation& location, bool useHardwareAcceleration, bool enablePreviews,
                                 bool fastSeek, const std::optional<Backend::AuthToken>& token)
    : fastSeek_(fastSeek), previewsEnabled_(enablePreviews)
{
    LOG(Logger::Debug, kCategory, "Opening video file at %s", location.path.c_str());
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(location.path), QString());
    localFile_ = url.isLocalFile();
    if (localFile_) {
        location_ = location;
        // Access lasts for the object's lifetime and is given back by StopAccessing in the
        // destructor.
        if (!location_.StartAccessing()) {
            LOG(Logger::Error, kCategory, "Failed to access file at %s", location_.path.c_str());
            return;
        }
    } else {
        location_.path = url.toString().toStdString();
        location_.bookmark.clear();
    }
    // At this point it is only a wish; OpenDecoders clears it when no usable device is found.
    usesHardwareAcceleration_ = useHardwareAcceleration;
    if (!Open(location_.path, token))
        return;
    if (!OpenDecoders())
        return;
    initialized_ = true;
}

// Runs in stages: options, contexts, redirects, both readers in parallel, then the choice of
// streams. The redirect walk and the reader opens share one deadline, so their waits do not add
// up.
bool FFmpegVideoFile::Open(const std::string& path, const std::optional<Backend::AuthToken>& token)
{
    OpenOptions plan = GetOpenOptions(path, token);
    for (const auto& [key, value] : plan.options)
        av_dict_set(&openOptions_, key.c_str(), value.c_str(), AV_DICT_DONT_OVERWRITE);
    // The preview reader reaches the same place and must be held to the same rules.
    av_dict_copy(&previewOpenOptions_, openOptions_, 0);

    // Allocated here, not by avformat_open_input, because the interrupt callback has to be in
    // place before the first blocking call.
    formatContext_ = avformat_alloc_context();
    if (previewsEnabled_)
        previewFormatContext_ = avformat_alloc_context();
    if (!formatContext_ || (previewsEnabled_ && !previewFormatContext_)) {
        LOG(Logger::Error, kCategory, "Could not open media at %s", location_.path.c_str());
        return false;
    }
    openAbort_ = 0;
    const AVIOInterruptCB interrupt{InterruptCallback, &openAbort_};
    formatContext_->interrupt_callback = interrupt;
    if (previewFormatContext_)
        previewFormatContext_->interrupt_callback = interrupt;

    const auto deadline = std::chrono::system_clock::now() + std::chrono::seconds(kOpenDeadlineSeconds);
    std::string mediaPath = path;
    // The task holds references to locals of this method, so no path may leave before it has
    // finished.
    auto resolved = std::async(std::launch::async, [&]() {
        if (!plan.header.empty()) {
            const auto outcome = ResolveTokenRedirects(path, plan.header, GetCertificateAuthorityFile(), interrupt);
            if (!outcome.keepHeader) {
                // Another host: it gets the request, never the token.
                av_dict_set(&openOptions_, "headers", nullptr, 0);
                // With no header left to protect, FFmpeg may follow redirects itself again.
                av_dict_set(&openOptions_, "max_redirects", nullptr, 0);
                av_dict_set(&previewOpenOptions_, "headers", nullptr, 0);
                av_dict_set(&previewOpenOptions_, "max_redirects", nullptr, 0);
            }
            // Both readers start from the address the walk ended at and do not repeat the
            // redirects.
            mediaPath = outcome.url;
        }
    });
    // The redirects are walked before either reader opens; they count against the same deadline.
    bool ready = resolved.wait_until(deadline) == std::future_status::ready;
    if (!ready) {
        LOG(Logger::Error, kCategory, "Could not open media at %s", location_.path.c_str());
        // The flag comes first: it makes the running request give up, so the wait below can end.
        openAbort_ = 1;
        resolved.wait();
        return false;
    }

    // The entry is still there only if the walk kept the header, so the hook is installed just
    // when a token is really going out.
    if (av_dict_get(openOptions_, "headers", nullptr, 0)) {
        // A playlist may name its segments on any host; the demuxers pass the header on to each.
        tokenOrigin_ = mediaPath;
        // Both contexts were allocated the same way and start with FFmpeg's default opener, so one
        // saved pointer serves both.
        defaultIoOpen_ = formatContext_->io_open;
        for (AVFormatContext* context : {formatContext_, previewFormatContext_}) {
            if (context) {
                context->opaque = this;
                context->io_open = IoOpenKeepingTokenAtHome;
            }
        }
    }

    std::vector<std::future<int>> tasks;
    // Opening both readers at once makes the wait that of the slower one, not the sum. The tasks
    // write to members and read mediaPath, so they must be collected before returning.
    tasks.push_back(std::async(std::launch::async,
                               [&]() { return OpenReader(&formatContext_, mediaPath, &openOptions_); }));
    if (previewsEnabled_)
        tasks.push_back(std::async(std::launch::async, [&]() {
            return OpenReader(&previewFormatContext_, mediaPath, &previewOpenOptions_);
        }));
    bool failed = false;
    for (auto& task : tasks) {
        // After the first time-out the remaining tasks are no longer held to the deadline; the
        // shared abort flag ends them, and the loop below collects them.
        if (!failed && task.wait_until(deadline) != std::future_status::ready) {
            LOG(Logger::Error, kCategory, "Could not open media at %s", location_.path.c_str());
            openAbort_ = 1;
            failed = true;
        }
    }
    for (auto& task : tasks) {
        // get() blocks until the task is done, so after this loop no thread touches the contexts
        // any more.
        if (task.get() < 0 && !failed) {
            LOG(Logger::Error, kCategory, "Could not open media at %s", location_.path.c_str());
            failed = true;
        }
    }
    // avformat_open_input frees the context when it fails.
    if (failed)
        return false;
    openAbort_ = 0;

    const AVCodec* decoder = nullptr;
    // Asking for a decoder makes FFmpeg pass over streams it cannot decode, so the index and the
    // decoder belong together.
    int index = av_find_best_stream(formatContext_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0) {
        LOG(Logger::Error, kCategory, "Could not find video stream for file: %s", location_.path.c_str());
        return false;
    }
    videoStreamIndex_ = index;
    videoDecoder_ = decoder;
    hasVideo_ = true;
    // Cleared so that the video decoder cannot be mistaken for an audio one when there is no audio
    // stream.
    decoder = nullptr;
    index = av_find_best_stream(formatContext_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    // Audio is optional: a file without a usable audio stream still opens, with hasAudio_ left as
    // it was.
    if (index >= 0) {
        audioStreamIndex_ = index;
        audioDecoder_ = decoder;
        hasAudio_ = true;
    }

    // Limited to local files, since the estimate seeks to the end and reads packets from there.
    if (localFile_ && !HasDuration(formatContext_))
        EstimateDuration();
    return true;
}

// Called by FFmpeg for nested opens such as playlist segments. If the playlist lies on one origin
// and names a segment on another, that request goes out without the header, while segments on the
// playlist's own origin keep it. The comparison uses the address after redirects.
int FFmpegVideoFile::IoOpenKeepingTokenAtHome(AVFormatContext* context, AVIOContext** io, const char* url,
                                              int flags, AVDictionary** options)
{
    const auto* file = static_cast<const FFmpegVideoFile*>(context->opaque);
    if (options && url && !IsSameOrigin(file->tokenOrigin_, url))
        av_dict_set(options, "headers", nullptr, 0);
    return file->defaultIoOpen_(context, io, url, flags, options);
}

// Fills in a missing duration by seeking near the end and reading the packets that remain. The
// preview reader does the work when there is one, which leaves the main reader where it is.
void FFmpegVideoFile::EstimateDuration()
{
    LOG(Logger::Debug, kCategory, "Using last PTS to estimate duration");
    AVFormatContext* reader = previewFormatContext_ ? previewFormatContext_ : formatContext_;
    if (avformat_seek_file(reader, -1, 0, INT64_MAX, INT64_MAX, AVSEEK_FLAG_BACKWARD) < 0)
        return;
    int64_t lastEnd = -1;
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(reader, packet) >= 0) {
        // Packets of other streams and packets without a timestamp say nothing about the end of
        // the video and are passed over.
        if (packet->stream_index == videoStreamIndex_ && packet->pts != AV_NOPTS_VALUE)
            lastEnd = packet->pts + packet->duration;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    AVStream* stream = reader->streams[videoStreamIndex_];
    // Stream timestamps include the container's start; the duration does not.
    int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // In a 1/90000 time base, a last end of 1026000 and a start of 126000 give 900000 ticks, or 10
    // seconds. If no packet was found the -1 stays, GetFileDuration is not positive and IsRealTime
    // returns true.
    const int64_t duration = lastEnd >= 0 ? lastEnd - start : -1;
    stream->duration = duration;
    const int64_t microseconds = av_rescale_q(duration, stream->time_base, AV_TIME_BASE_Q);
    SetAllStreamDurations(formatContext_, microseconds);
    if (previewFormatContext_)
        SetAllStreamDurations(previewFormatContext_, microseconds);
    // The reader stands at the end after the loop; without this rewind the next read would find no
    // packets.
    avformat_seek_file(reader, -1, 0, 0, 0, AVSEEK_FLAG_BACKWARD);
}

// Sets up the video decoder, then the preview decoder if previews are on, then the audio decoder
// if there is audio. The settings have to be made before avcodec_open2, which reads them. A
// failure leaves the contexts made so far to the destructor.
bool FFmpegVideoFile::OpenDecoders()
{
    const char* path = location_.path.c_str();
    if (!videoDecoder_) {
        LOG(Logger::Error, kCategory, "Unsupported video codec for file: %s", path);
        return false;
    }
    AVStream* videoStream = formatContext_->streams[videoStreamIndex_];
    videoCodecContext_ = avcodec_alloc_context3(videoDecoder_);
    if (!videoCodecContext_ || avcodec_parameters_to_context(videoCodecContext_, videoStream->codecpar) < 0) {
        LOG(Logger::Error, kCategory, "Could not copy codec context for file: %s", path);
        return false;
    }
    // Runs even when hardware decoding is not wanted: it then records the format and device type
    // that would work but does not keep the device.
    const bool available = SetUpHardwareAccelerationParams(videoCodecContext_, usesHardwareAcceleration_);
    usesHardwareAcceleration_ = usesHardwareAcceleration_ && available;

    // GetHardwareFormat reads the wanted format through this pointer.
    videoCodecContext_->opaque = &hardwarePixelFormat_;
    if (const int type = ThreadTypeFor(videoDecoder_); type > 0)
        videoCodecContext_->thread_type = type;
    // Zero leaves the number to the decoder, which suits hardware decoding and codecs that manage
    // their own threads; otherwise 16 threads are used.
    videoCodecContext_->thread_count =
        usesHardwareAcceleration_ || (videoDecoder_->capabilities & AV_CODEC_CAP_OTHER_THREADS) ? 0 : 16;
    videoCodecContext_->get_buffer2 = avcodec_default_get_buffer2;
    videoCodecContext_->get_format = usesHardwareAcceleration_ ? GetHardwareFormat : avcodec_default_get_format;
    videoCodecContext_->hwaccel_flags |= AV_HWACCEL_FLAG_ALLOW_HIGH_DEPTH;
    if (avcodec_open2(videoCodecContext_, videoDecoder_, nullptr) < 0) {
        LOG(Logger::Error, kCategory, "Could not open video codec for file: %s", path);
        return false;
    }

    if (previewsEnabled_) {
        // The index found in the main reader is valid here because both readers opened the same
        // media.
        AVStream* previewStream = previewFormatContext_->streams[videoStreamIndex_];
        previewCodecContext_ = avcodec_alloc_context3(videoDecoder_);
        if (!previewCodecContext_
            || avcodec_parameters_to_context(previewCodecContext_, previewStream->codecpar) < 0) {
            LOG(Logger::Error, kCategory, "Could not copy codec context for file: %s", path);
            return false;
        }
        // Frames that no other frame refers to are skipped, which saves work without harming the
        // frames that are decoded.
        previewCodecContext_->skip_frame = AVDISCARD_NONREF;
        previewCodecContext_->thread_type = videoCodecContext_->thread_type;
        previewCodecContext_->thread_count = 4;
        previewCodecContext_->get_buffer2 = avcodec_default_get_buffer2;
        // No device is attached to this context and the default format choice is used, so previews
        // do not use hardwareDevice_.
        previewCodecContext_->get_format = avcodec_default_get_format;
        previewCodecContext_->flags = videoCodecContext_->flags;
        previewCodecContext_->flags2 = videoCodecContext_->flags2;
        previewCodecContext_->hwaccel_flags = videoCodecContext_->hwaccel_flags;
        if (avcodec_open2(previewCodecContext_, videoDecoder_, nullptr) < 0) {
            LOG(Logger::Error, kCategory, "Could not open video codec for file (previews): %s", path);
            return false;
        }
    }

    if (hasAudio_) {
        if (!audioDecoder_) {
            LOG(Logger::Error, kCategory, "Unsupported audio codec for file: %s", path);
            return false;
        }
        audioCodecContext_ = avcodec_alloc_context3(audioDecoder_);
        if (!audioCodecContext_
            || avcodec_parameters_to_context(audioCodecContext_, formatContext_->streams[audioStreamIndex_]->codecpar)
                < 0) {
            LOG(Logger::Error, kCategory, "Could not copy codec context for file: %s", path);
            return false;
        }
        if (const int type = ThreadTypeFor(audioDecoder_); type > 0)
            audioCodecContext_->thread_type = type;
        // Zero leaves the count to codecs with their own threading; the others get the number of
        // processors.
        audioCodecContext_->thread_count =
            (audioDecoder_->capabilities & AV_CODEC_CAP_OTHER_THREADS) ? 0 : av_cpu_count();
        if (avcodec_open2(audioCodecContext_, audioDecoder_, nullptr) < 0) {
            LOG(Logger::Error, kCategory, "Could not open audio codec for file: %s", path);
            return false;
        }
    }
    return true;
}

// Previews are stopped before the preview decoder and reader are freed, because their work may
// still be using them. Decoders go before the readers. The FFmpeg free calls accept null, so this
// also cleans up after an open that stopped halfway.
FFmpegVideoFile::~FFmpegVideoFile()
{
    initialized_ = false;
    location_.StopAccessing();
    previews_.Stop();
    {
        // Waits for a send or receive in progress; later ones find a null context and return
        // EINVAL.
        std::lock_guard lock(videoMutex_);
        avcodec_free_context(&videoCodecContext_);
    }
    if (audioCodecContext_) {
        std::lock_guard lock(audioMutex_);
        avcodec_free_context(&audioCodecContext_);
    }
    avcodec_free_context(&previewCodecContext_);
    av_buffer_unref(&hardwareDevice_);
    avformat_close_input(&formatContext_);
    avformat_close_input(&previewFormatContext_);
    av_dict_free(&openOptions_);
    av_dict_free(&previewOpenOptions_);
    previews_.Clear();
}

// Returns milliseconds. The container's duration comes first, then that of the video stream; 0
// means neither is known. A container duration of 12345678 microseconds gives 12345.
int64_t FFmpegVideoFile::GetFileDuration() const
{
    if (!formatContext_ || videoStreamIndex_ < 0)
        return 0;
    double seconds = 0;
    if (formatContext_->duration > 0 && formatContext_->duration != AV_NOPTS_VALUE) {
        seconds = double(formatContext_->duration) / AV_TIME_BASE;
    } else {
        const AVStream* stream = formatContext_->streams[videoStreamIndex_];
        if (stream->duration != AV_NOPTS_VALUE)
            seconds = double(stream->duration) * av_q2d(stream->time_base);
    }
    return static_cast<int64_t>(seconds * 1000.0);
}

// Media without a known duration, such as a live stream, counts as real time.
bool FFmpegVideoFile::IsRealTime() const
{
    return GetFileDuration() <= 0;
}

int FFmpegVideoFile::GetWidth() const
{
    return videoCodecContext_ ? videoCodecContext_->width : 0;
}

int FFmpegVideoFile::GetHeight() const
{
    return videoCodecContext_ ? videoCodecContext_->height : 0;
}

AVPixelFormat FFmpegVideoFile::GetPixelFormat() const
{
    return videoCodecContext_ ? videoCodecContext_->pix_fmt : AV_PIX_FMT_NONE;
}

double FFmpegVideoFile::GetEstimatedFrameRate() const
{
    if (!formatContext_ || videoStreamIndex_ < 0)
        return 0;
    const AVRational rate = formatContext_->streams[videoStreamIndex_]->r_frame_rate;
    // FFmpeg derives this rate from the timestamps, so it is an estimate. The zero test avoids a
    // division by zero when no rate was found.
    return rate.den ? double(rate.num) / double(rate.den) : 0;
}

uint64_t FFmpegVideoFile::GetEstimatedFrameTimeInMicroseconds() const
{
    const double rate = GetEstimatedFrameRate();
    // At 30000/1001 frames a second this is 33366 microseconds, the fraction being cut off. An
    // unknown rate gives 0, which callers must not divide by.
    return rate > 0 ? static_cast<uint64_t>(1000000.0 / rate) : 0;
}

double FFmpegVideoFile::GetVideoTimeBase() const
{
    // Seconds per timestamp tick, or 0 without a video stream.
    return formatContext_ && videoStreamIndex_ >= 0 ? av_q2d(formatContext_->streams[videoStreamIndex_]->time_base)
                                                     : 0;
}

double FFmpegVideoFile::GetAudioTimeBase() const
{
    return formatContext_ && audioStreamIndex_ >= 0 ? av_q2d(formatContext_->streams[audioStreamIndex_]->time_base)
                                                     : 0;
}

double FFmpegVideoFile::GetStartTime() const
{
    if (!formatContext_ || formatContext_->start_time == AV_NOPTS_VALUE)
        return 0;
    return double(formatContext_->start_time) / AV_TIME_BASE;
}

std::optional<double> FFmpegVideoFile::GetVideoPresentationTime(int64_t timestamp) const
{
    if (timestamp == AV_NOPTS_VALUE)
        return std::nullopt;
    // Timestamp 216000 in a 1/90000 time base is 2.4 s; with a container start of 1.4 s the frame
    // is due at 1.0 s. Audio subtracts the same container start, which keeps the offset between
    // sound and picture.
    return double(timestamp) * GetVideoTimeBase() - GetStartTime();
}

std::optional<double> FFmpegVideoFile::GetAudioPresentationTime(int64_t timestamp) const
{
    if (timestamp == AV_NOPTS_VALUE)
        return std::nullopt;
    return double(timestamp) * GetAudioTimeBase() - GetStartTime();
}

StreamPixelFormat FFmpegVideoFile::GetBestPixelFormat() const
{
    static const AVPixelFormat candidates[] = {AV_PIX_FMT_YUV420P,     AV_PIX_FMT_YUV422P,     AV_PIX_FMT_YUV444P,
                                               AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV444P10LE,
                                               AV_PIX_FMT_NONE};
    int loss = FF_LOSS_CHROMA;
    // FFmpeg picks the candidate that loses least: P010, for example, is 10-bit 4:2:0 and ends up
    // as kStreamPixelFormat10Bit420. The default branch covers 8-bit 4:2:0 and the case of no
    // match, such as a file that did not open.
    switch (avcodec_find_best_pix_fmt_of_list(candidates, GetPixelFormat(), 0, &loss)) {
    case AV_PIX_FMT_YUV422P:
        return kStreamPixelFormat8Bit422;
    case AV_PIX_FMT_YUV444P:
        return kStreamPixelFormat8Bit444;
    case AV_PIX_FMT_YUV420P10LE:
        return kStreamPixelFormat10Bit420;
    case AV_PIX_FMT_YUV422P10LE:
        return kStreamPixelFormat10Bit422;
    case AV_PIX_FMT_YUV444P10LE:
        return kStreamPixelFormat10Bit444;
    default:
        return kStreamPixelFormat8Bit420;
    }
}

int FFmpegVideoFile::GetBitsPerComponent() const
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(GetPixelFormat());
    // The depth of the first component stands for the whole format: 10 for yuv420p10le, 0 for an
    // unknown format.
    return descriptor ? descriptor->comp[0].depth : 0;
}

VideoColorCharacteristics FFmpegVideoFile::GetColorCharacteristics() const
{
    if (!videoCodecContext_)
        return {};
    return VideoUtils::GetColorCharacteristics(videoCodecContext_->color_primaries, videoCodecContext_->color_trc,
                                               videoCodecContext_->colorspace, videoCodecContext_->color_range);
}

AVSampleFormat FFmpegVideoFile::GetAudioSampleFormat() const
{
    return audioCodecContext_ ? audioCodecContext_->sample_fmt : AV_SAMPLE_FMT_NONE;
}

int FFmpegVideoFile::GetAudioSampleRate() const
{
    return audioCodecContext_ ? audioCodecContext_->sample_rate : 0;
}

int FFmpegVideoFile::GetAudioChannels() const
{
    return audioCodecContext_ ? audioCodecContext_->ch_layout.nb_channels : 0;
}

bool FFmpegVideoFile::GetFFmpegAudioChannelLayout(AVChannelLayout* layout) const
{
    // The copy releases what layout held before, so pass an initialised one, zeroed at least. The
    // caller owns the result and frees it with av_channel_layout_uninit.
    return audioCodecContext_ && layout && av_channel_layout_copy(layout, &audioCodecContext_->ch_layout) == 0;
}

// Walks the decoder's hardware configurations in order and settles on the first whose device
// opens, whose size limits admit the video and which has a lossless software format for it. True
// leaves format and device type in the members; false leaves them at none. keepDevice decides
// whether the opened device stays attached.
bool FFmpegVideoFile::SetUpHardwareAccelerationParams(AVCodecContext* context, bool keepDevice)
{
    hardwarePixelFormat_ = AV_PIX_FMT_NONE;
    hardwareDeviceType_ = AV_HWDEVICE_TYPE_NONE;
    if (!videoDecoder_)
        return false;
    // Drops both references, the member's and the context's, since the device is closed only when
    // the last one goes.
    const auto release = [&]() {
        av_buffer_unref(&hardwareDevice_);
        if (context)
            av_buffer_unref(&context->hw_device_ctx);
    };
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(videoDecoder_, i);
        if (!config)
            return false;
        if (!(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
            continue;
        if (context) {
            if (config->device_type == AV_HWDEVICE_TYPE_NONE) {
                release();
            } else {
                // A rejected candidate has released its device, so the next one creates a device
                // of its own type. One that cannot be created, for want of a driver or the
                // hardware, just moves the search on.
                if (!hardwareDevice_
                    && av_hwdevice_ctx_create(&hardwareDevice_, config->device_type, nullptr, nullptr, 0) < 0)
                    continue;
                av_buffer_unref(&context->hw_device_ctx);
                // The context gets its own reference, because it releases that one itself when it
                // is freed.
                context->hw_device_ctx = av_buffer_ref(hardwareDevice_);
            }
        }
        bool usable = false;
        AVHWFramesConstraints* constraints =
            hardwareDevice_ ? av_hwdevice_get_hwframe_constraints(hardwareDevice_, nullptr) : nullptr;
        const AVPixelFormat source = context ? context->pix_fmt : AV_PIX_FMT_NONE;
        if (constraints) {
            if (context && context->width >= constraints->min_width && context->width <= constraints->max_width
                && context->height >= constraints->min_height && context->height <= constraints->max_height
                && constraints->valid_sw_formats) {
                int loss = FF_LOSS_CHROMA;
                const AVPixelFormat best =
                    avcodec_find_best_pix_fmt_of_list(constraints->valid_sw_formats, source, 0, &loss);
                // Any loss rules the device out: a 10-bit source on a device that offers only NV12
                // would lose depth, while one that also offers P010 is accepted.
                usable = best != AV_PIX_FMT_NONE && loss == 0;
            }
            av_hwframe_constraints_free(&constraints);
        }
        if (usable) {
            hardwarePixelFormat_ = config->pix_fmt;
            hardwareDeviceType_ = config->device_type;
            // The caller only wanted to know what is available; format and type stay recorded
            // without a device being held open.
            if (context && !keepDevice)
                release();
            return true;
        }
        if (context)
            release();
    }
}

// Attaches a device to the context, creating one if none is held. An existing device is reused
// without comparing its type, so changing the type needs release. Type NONE just detaches. Returns
// 0 or FFmpeg's error; a null context is left alone and gives 0.
int FFmpegVideoFile::InitHardwareDecoder(AVCodecContext* context, AVHWDeviceType type, bool release)
{
    if (!context)
        return 0;
    if (type == AV_HWDEVICE_TYPE_NONE || release) {
        av_buffer_unref(&hardwareDevice_);
        av_buffer_unref(&context->hw_device_ctx);
    }
    if (type != AV_HWDEVICE_TYPE_NONE) {
        if (!hardwareDevice_) {
            if (const int result = av_hwdevice_ctx_create(&hardwareDevice_, type, nullptr, nullptr, 0); result < 0)
                return result;
        }
        // The old reference goes first, as overwriting the pointer would leak it.
        av_buffer_unref(&context->hw_device_ctx);
        context->hw_device_ctx = av_buffer_ref(hardwareDevice_);
    }
    return 0;
}

// One known duration, of the container or of a single stream, is enough to make the estimate
// unnecessary.
bool FFmpegVideoFile::HasDuration(AVFormatContext* context)
{
    if (!context)
        return false;
    if (context->duration != AV_NOPTS_VALUE)
        return true;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->duration != AV_NOPTS_VALUE)
            return true;
    }
    return false;
}

void FFmpegVideoFile::SetAllStreamDurations(AVFormatContext* context, int64_t durationMicroseconds)
{
    if (!context)
        return;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        // Known durations are kept. Each stream counts in its own time base: 10000000 microseconds
        // become 480000 ticks at 1/48000.
        if (stream->duration == AV_NOPTS_VALUE)
            stream->duration = av_rescale_q(durationMicroseconds, AV_TIME_BASE_Q, stream->time_base);
    }
    if (context->duration == AV_NOPTS_VALUE)
        context->duration = durationMicroseconds;
}

// Reading, seeking, decoding and scaling.

int FFmpegVideoFile::ReadEncodedFrame(AVPacket* packet)
{
    // Returns packets of all streams, so the caller sorts them by stream index and unrefs them
    // after use. No lock covers the reader: this and Seek must not run at the same time.
    return av_read_frame(formatContext_, packet);
}

bool FFmpegVideoFile::HasIOError() const
{
    // A broken connection can look like the end of the file to a reading loop; the error kept in
    // the I/O context tells the two apart.
    return formatContext_ && formatContext_->pb && formatContext_->pb->error != 0;
}

// A null packet starts draining the decoder at the end of the media. EAGAIN means that frames have
// to be received before the packet can be sent again.
int FFmpegVideoFile::SendEncodedVideoPacket(const AVPacket* packet)
{
    std::lock_guard lock(videoMutex_);
    return videoCodecContext_ ? avcodec_send_packet(videoCodecContext_, packet) : AVERROR(EINVAL);
}

int FFmpegVideoFile::ReceiveDecodedVideoFrame(AVFrame* frame)
{
    // The lock covers one call, not a send and receive pair, so a flush may come in between.
    std::lock_guard lock(videoMutex_);
    return videoCodecContext_ ? avcodec_receive_frame(videoCodecContext_, frame) : AVERROR(EINVAL);
}

int FFmpegVideoFile::SendEncodedAudioPacket(const AVPacket* packet)
{
    std::lock_guard lock(audioMutex_);
    return audioCodecContext_ ? avcodec_send_packet(audioCodecContext_, packet) : AVERROR(EINVAL);
}

int FFmpegVideoFile::ReceiveDecodedAudioFrame(AVFrame* frame)
{
    std::lock_guard lock(audioMutex_);
    return audioCodecContext_ ? avcodec_receive_frame(audioCodecContext_, frame) : AVERROR(EINVAL);
}

// Call it after a Seek: the decoders still hold frames and references from the old position. It
// also lets a decoder that was drained at the end accept packets again.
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

// Moves the reader to a position in milliseconds from the media's start. The fast form may land on
// any frame; the other makes sure, within a limited number of steps, that decoding can begin at a
// key frame no later than the target.
bool FFmpegVideoFile::Seek(int64_t positionMs, bool fast)
{
    if (!formatContext_ || videoStreamIndex_ < 0)
        return false;
    const AVRational videoTimeBase = formatContext_->streams[videoStreamIndex_]->time_base;
    // Positions count from the media's start, stream timestamps from the container's zero.
    const int64_t start = formatContext_->start_time != AV_NOPTS_VALUE ? formatContext_->start_time : 0;
    // Position 5000 in a 1/90000 time base is 450000 ticks; a container start of 1.4 s adds
    // 126000, so the target is 576000.
    int64_t target =
        av_rescale_q(positionMs, {1, 1000}, videoTimeBase) + av_rescale_q(start, AV_TIME_BASE_Q, videoTimeBase);
    const int flags = fast ? AVSEEK_FLAG_ANY : AVSEEK_FLAG_BACKWARD;
    // One seek moves the reader for every stream. A second one for the audio stream would move it
    // again, and where audio is muxed behind the video (MPEG-TS) it lands past the video's key frame,
    // so the video would resume a key-frame interval late.
    const auto seek = [&](int64_t ts) {
        // The target is also the upper bound, which asks the demuxer not to land after it.
        return avformat_seek_file(formatContext_, videoStreamIndex_, INT64_MIN, ts, ts, flags) >= 0;
    };
    bool ok = seek(target);
    // Demuxers that search by timestamp alone (MPEG-TS) may land after the key frame before the
    // target; decoding would then resume at the next one, past the position. Step back a second at
    // a time until the first key frame read lies at or before the target (one frame's leeway).
    if (ok && !fast) {
        const int64_t step = av_rescale_q(1, {1, 1}, videoTimeBase);
        const AVRational rate = formatContext_->streams[videoStreamIndex_]->r_frame_rate;
        // At 25 frames a second one frame is 3600 ticks of 1/90000; an unknown rate gives no
        // leeway.
        const int64_t frame = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), videoTimeBase) : 0;
        int64_t landing = target;
        for (int attempt = 0; ok && attempt < kMaxSeekBackSteps; ++attempt) {
            // No key frame within reach also ends the search, and the present landing is accepted.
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

// Finds the timestamp of the next video key frame by reading packets and throwing them away, so
// the caller has to seek again afterwards. At most 5000 packets of any stream are read, which
// bounds the cost; reaching that limit, the end or a read error gives no value.
std::optional<int64_t> FFmpegVideoFile::NextVideoKeyTimestamp()
{
    AVPacket* packet = av_packet_alloc();
    std::optional<int64_t> timestamp;
    for (int read = 0; packet && !timestamp && read < 5000 && av_read_frame(formatContext_, packet) >= 0; ++read) {
        if (packet->stream_index == videoStreamIndex_ && (packet->flags & AV_PKT_FLAG_KEY)
            && packet->pts != AV_NOPTS_VALUE)
            timestamp = packet->pts;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return timestamp;
}

void FFmpegVideoFile::TerminateRunningProcesses()
{
    previews_.Stop();
}

RTC::scoped_refptr<RTC::VideoFrameBuffer> FFmpegVideoFile::ScaleFrame(AVFrame* frame,
                                                                      const VideoColorCharacteristics& source,
                                                                      const VideoColorCharacteristics& target,
                                                                      int width, int height, StreamPixelFormat format,
                                                                      bool exportImages, const std::string& exportName)
{
    // This form builds a scale context for a single call; a caller with many frames can keep one
    // and use the overload below.
    VideoUtils::FFmpegScaleContext scaleContext;
    return ScaleFrame(scaleContext, frame, source, target, width, height, format, exportImages, exportName);
}

RTC::scoped_refptr<RTC::VideoFrameBuffer> FFmpegVideoFile::ScaleFrame(
    VideoUtils::FFmpegScaleContext& scaleContext, AVFrame* frame, const VideoColorCharacteristics& source,
    const VideoColorCharacteristics& target, int width, int height, StreamPixelFormat format, bool exportImages,
    const std::string& exportName)
{
    const VFTPixelFormat targetFormat = VideoUtils::GetPixelFormat(format);
    // The range test relies on the planar stream formats lying next to each other in the enum,
    // from 8-bit 4:2:0 to 10-bit 4:4:4.
    if (format < kStreamPixelFormat8Bit420 || format > kStreamPixelFormat10Bit444 || !frame)
        return nullptr;
    const StreamVideoFrame::Ref planes = VideoUtils::ConvertPlanarFrame(scaleContext, frame);
    if (!planes)
        return nullptr;
    int outputWidth = 0;
    int outputHeight = 0;
    // The size worked out here, not the requested width and height, is what the result has.
    VideoUtils::ScaleResolutionProportionally(frame->width, frame->height, width, height, outputWidth,
                                              outputHeight);
    // A frame that already has the right format, colour and size is passed on as it is. It also
    // needs a webrtcBuffer, since bare planes cannot be returned to the caller.
    const bool convert = !planes->webrtcBuffer || planes->format != targetFormat || source != target
        || outputWidth != frame->width || outputHeight != frame->height;
    RTC::scoped_refptr<RTC::VideoFrameBuffer> result;
    if (convert) {
        if (exportImages)
            VideoUtils::ExportStillImageFromBuffer(exportName + "_BeforeConversion", planes->planes, planes->strides,
                                                   planes->format, source, frame->width, frame->height);
        std::array<unsigned char*, 4> targetPlanes{};
        std::array<int, 4> targetStrides{};
        // targetPlanes and result describe the same memory: the transformer writes through the
        // planes, and the caller receives the buffer.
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
        // Stretching does not distort here, because the output size was already fitted to the
        // frame's proportions.
        parameters.scalingMode = VFTPixelFormatDescriptor::kScalingModeStretch;
        parameters.allowApproximateGamma = true;
        if (!transformer_.ProcessFrame(parameters, planes->planes, planes->strides, targetPlanes, targetStrides))
            return nullptr;
    } else {
        // No pixels are copied, so the result shares its buffer with the converted frame.
        result = planes->webrtcBuffer;
        if (exportImages)
            VideoUtils::ExportStillImageFromVideoFrameBuffer(exportName + "_BeforeConversion", result, source);
    }
    if (exportImages)
        VideoUtils::ExportStillImageFromVideoFrameBuffer(exportName + "_AfterConversion", result, target);
    return result;
}

} // namespace Halvoren
