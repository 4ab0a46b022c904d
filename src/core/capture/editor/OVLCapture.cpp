/*
 * Receives video frames and audio segments from an editor source, aligns them, converts them and
 * broadcasts them at an even pace. Two capture threads stamp what they receive with the local
 * clock and queue it; two processing threads drain the queues, and a fifth thread polls the
 * source's metadata. The audio thread publishes the times it is playing, which the video thread
 * follows when frame sync is on. Payloads are malloc'ed and owned by whichever queue, list or
 * local currently holds their header. Init must succeed before anything runs, and shutting down
 * joins the threads in a fixed order.
 */
#include "capture/editor/OVLCapture.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "audio/AudioUtils.h"
#include "capture/FramePacing.h"
#include "capture/StreamUtils.h"
#include "capture/editor/OVLSourceManager.h"
#include "capture/editor/OVLUtils.h"
#include "log/LogUtils.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/VideoFrame.h"
#include "video/VideoUtils.h"

namespace Halvoren::Stream {

namespace {

const std::string kCategory = "OVLCapture";
const std::string kStatsCategory = "OVLCaptureStats";
// Shared by the capture and processing loops. The loops keep their own slot and receipt times in
// locals and pass them in.
FramePacer pacer(kStatsCategory);
// ProcessVideo applies the same 50 ms to frame times as a literal 0.05 s, so a change here needs
// one there too.
constexpr int64_t kSyncToleranceUs = 50000;
// Marks a frame time as not set. Comparisons with NaN are false, so the loops test with isnan
// before they rely on a comparison.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using EditorSegment = TessalineSync::AudioSegment;
using TessalineSync::VideoFrame;

// The height is negative for bottom-up frames, hence the absolute value. With 7680 bytes per row,
// heights of 1080 and -1080 both give 8294400 bytes.
size_t PayloadBytes(const VideoFrame& frame)
{
    return size_t(std::abs(int64_t(frame.metadata.height))) * size_t(frame.metadata.rowBytes);
}

size_t SampleBytes(const EditorSegment& segment)
{
    return OVLUtils::GetAudioSampleSizeBytes(segment.metadata.sampleFormat);
}

// Formats numbered 4 and up hold one whole plane per channel, lower ones interleave the channels.
// The offsets in ProcessAudio and the plane pointers in ProcessAudioSegment depend on this split.
bool IsPlanar(const EditorSegment& segment)
{
    return segment.metadata.sampleFormat >= 4;
}

// A copy of the header with its own copy of the pixels.
VideoFrame CopyFrame(const VideoFrame& frame)
{
    VideoFrame copy = frame;
    const size_t bytes = PayloadBytes(frame);
    // An empty frame still asks for one byte, because malloc(0) may return null.
    copy.data = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
    if (frame.data && bytes)
        std::memcpy(copy.data, frame.data, bytes);
    return copy;
}

// Clearing the pointer makes a second call on the same header harmless. Other copies of the header
// still hold the old pointer and must not be used afterwards.
void FreeFrame(VideoFrame& frame)
{
    std::free(frame.data);
    frame.data = nullptr;
}

// The capture loops overwrite this stamp with the local receipt time in microseconds. That puts
// video and audio on one clock, which the sync code needs in order to compare them.
int64_t ReceiveTime(const VideoFrame& frame)
{
    return frame.metadata.header.stamp;
}

int64_t ReceiveTime(const EditorSegment& segment)
{
    return segment.metadata.header.stamp;
}

int StreamSampleFormat(OVLAudioSampleFormat format)
{
    switch (format) {
    case kOVLAudioSampleFormatS16I:
        return AV_SAMPLE_FMT_S16;
    case kOVLAudioSampleFormatS32I:
        return AV_SAMPLE_FMT_S32;
    case kOVLAudioSampleFormatF32I:
        return AV_SAMPLE_FMT_FLT;
    case kOVLAudioSampleFormatS16P:
        return AV_SAMPLE_FMT_S16P;
    case kOVLAudioSampleFormatS32P:
        return AV_SAMPLE_FMT_S32P;
    // Planar float and any unlisted value both end up here.
    default:
        return AV_SAMPLE_FMT_FLTP;
    }
}

// A window of statistics logged every 5 s.
struct Window {
    int64_t start = FramePacer::NowUs();
    bool Due(int64_t now) const { return now - start > 5000000; }
};

} // namespace

// A queued header owns its data pointer, so each queue gets a function that releases the payload
// with free, matching the malloc in the capture loops. The audio sync time starts as NaN, meaning
// that no audio has been played yet.
OVLCapture::OVLCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate)
    : StreamCapture(std::move(roomDelegate))
    , targetColor_(VideoColorCharacteristics::BT709())
    , videoQueue_(100, [](VideoFrame& frame) { FreeFrame(frame); })
    , audioQueue_(100, [](EditorSegment& segment) {
        std::free(segment.data);
        segment.data = nullptr;
    })
    , audioSyncFrameTime_(kNaN)
{
    sourceMetadata_.video.colorCharacteristics = OVLVideoMetadata{}.colorCharacteristics;
    frameMetadata_ = sourceMetadata_;
}

// The threads use this object's members, so they are joined before any member is destroyed.
// Destroying a std::thread that is still joinable would also end the process.
OVLCapture::~OVLCapture()
{
    TerminateProcessingThreads();
    StreamCapture::ShutDownCapture();
}

// Only a weak reference is kept: Init locks it and fails if the manager is gone by then.
void OVLCapture::SetSourceManager(std::weak_ptr<OVLSourceManager> manager)
{
    sourceManager_ = std::move(manager);
}

// The name is set on the caller's thread and read on the video processing thread, hence the mutex.
void OVLCapture::SetExportFrameFileName(const std::string& fileName)
{
    std::lock_guard lock(exportMutex_);
    exportFileName_ = fileName;
}

// Resolves and opens the source, derives the targets from the settings and the source's metadata,
// then sends the control parameters and starts the threads. A false return means that no thread
// was started.
bool OVLCapture::Init(const OVLStreamSettings& settings)
{
    // A thread stays joinable after its function has returned, until TerminateProcessingThreads
    // joins it. A restart therefore needs ShutDownCapture first, even if the threads have already
    // run out.
    if (monitorThread_.joinable() || videoCaptureThread_.joinable() || videoProcessingThread_.joinable()) {
        LOG(Logger::Error, kCategory, "Capture already running: a second start is refused");
        return false;
    }
    settings_ = settings;
    ApplySettings(settings_);
    const auto manager = sourceManager_.lock();
    if (!manager)
        return false;
    const auto info = manager->GetSourceWithID(settings_.sourceID);
    if (!info) {
        LOG(Logger::Error, kCategory, "Invalid source ID: %s", settings_.sourceID.c_str());
        return false;
    }
    source_ = std::make_unique<OVLSource>(settings_.sourceID, settings_.sourceType);
    if (!source_->Open()) {
        LOG(Logger::Error, kCategory, "Failed to open source");
        source_.reset();
        return false;
    }
    const OVLMetadata& metadata = info->metadata;
    const auto& colour = metadata.video.colorCharacteristics;
    LOG(Logger::Info, kCategory, "Video metadata (init.): %dx%d %ffps %s (0x%x) %s %s %s %s", metadata.video.width,
        metadata.video.height, metadata.video.frameRate, OVLUtils::PixelFormatName(metadata.video.pixelFormat).c_str(),
        unsigned(metadata.video.pixelFormat), colour.GetColorSpacePrimariesString().c_str(),
        colour.GetTransferCharacteristicString().c_str(), colour.GetLumaChromaMatrixString().c_str(),
        colour.GetVideoRangeString().c_str());
    LOG(Logger::Info, kCategory, "Audio metadata (init.): %dHz %dch layout=%d", metadata.audio.sampleRate,
        metadata.audio.channelCount, int(metadata.audio.channelLayout));
    // Stored before SendStreamControlParams reads it back, and before the monitor thread can
    // replace it with something newer.
    UpdateSourceMetadata(metadata);

    allowApproximateGamma_ = settings_.video.allowApproximateGamma;
    gpuConversion_ = settings_.video.enableTessaline;
    // Without a device or a converter the capture still works, since ProcessVideoFrame falls back
    // to the CPU conversion.
    if (gpuConversion_) {
        if (Tessaline::Device::Create(device_) == Tessaline::kSuccess && device_)
            converter_ = device_->CreateVideoConverter();
        LOG(Logger::Info, kCategory, "GPU video conversion %s", device_ ? "enabled" : "not available");
    }
    formatConversionAtSource_ = settings_.optimizeTransport;
    LOG(Logger::Info, kCategory, "%s format conversion at source",
        formatConversionAtSource_ ? "Requesting" : "Not requesting");
    targetPixelFormat_ = settings_.video.pixelFormat;
    LOG(Logger::Info, kCategory, "Pixel format: %s", StreamUtils::GetStreamPixelFormatName(targetPixelFormat_).c_str());
    sourceFrameRate_ = metadata.video.frameRate;
    // A setting of 0 means the source's own rate: with a source at 50, both rates start at 50.
    // Later changes in the frames update only the source rate, which paces receiving and audio;
    // outgoing video keeps this target rate.
    targetFrameRate_ = settings_.video.frameRate > 0 ? settings_.video.frameRate : metadata.video.frameRate;
    LOG(Logger::Debug, kCategory, "Frame rate: %.3f (source %.3f)", targetFrameRate_, metadata.video.frameRate);
    targetColor_ = settings_.video.colorCharacteristics;
    LOG(Logger::Info, kCategory, "Color characteristics: %s %s %s %s",
        targetColor_.GetColorSpacePrimariesString().c_str(), targetColor_.GetTransferCharacteristicString().c_str(),
        targetColor_.GetLumaChromaMatrixString().c_str(), targetColor_.GetVideoRangeString().c_str());
    SetAudioSampleRate(AudioUtils::GetClosestSupportedSampleRate(metadata.audio.sampleRate));
    audioSampleRate_ = GetAudioSampleRate();
    LOG(Logger::Info, kCategory, "Audio sample rate: %d", audioSampleRate_);
    // A layout that is already set wins over the source's. Unset and None differ: Unset is filled
    // in here, while None makes MakeControlParams ask for no audio.
    if (GetAudioChannelLayout() == StreamAudioChannelLayoutUnset)
        SetAudioChannelLayout(metadata.audio.channelLayout);
    audioChannelLayout_ = GetAudioChannelLayout();
    LOG(Logger::Info, kCategory, "Audio channel layout: %d (source %d)", int(audioChannelLayout_),
        int(metadata.audio.channelLayout));
    frameSync_ = settings_.frameSync;
    LOG(Logger::Info, kCategory, "Frame sync %s", frameSync_ ? "enabled" : "disabled");

    // Comes after the targets are settled, because the parameters are built from the target frame
    // rate and the channel layout. The threads start last, as they read the members set above
    // without further set-up.
    SendStreamControlParams();
    LaunchProcessingThreads();
    return true;
}

// Works from its arguments and the system clock alone. The structure starts zeroed, so whatever is
// not set below is sent as 0.
TessalineSync::StreamControlParams OVLCapture::MakeControlParams(const OVLStreamSettings& settings,
                                                                 const OVLMetadata& source, double targetFrameRate,
                                                                 StreamAudioChannelLayout layout)
{
    TessalineSync::StreamControlParams params{};
    params.header.marker = 1;
    // Wall-clock milliseconds, unlike the microsecond receipt times used elsewhere in the capture.
    params.header.stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    params.hasVideo = 1;
    const bool atSource = settings.optimizeTransport;
    if (atSource) {
        int boxWidth = 0;
        int boxHeight = 0;
        StreamUtils::GetDimensionsForResolution(settings.resolution, boxWidth, boxHeight);
        int width = 0;
        int height = 0;
        // Width and height stay 0 if the resolution has no box or the source's size is not known
        // yet.
        if (boxWidth > 0 && boxHeight > 0 && source.video.width > 0 && source.video.height > 0)
            StreamUtils::ScaleResolutionProportionally(source.video.width, source.video.height, boxWidth, boxHeight,
                                                       width, height);
        params.width = width;
        params.height = height;
    }
    // With conversion at the source, 4:2:0 and 4:2:2 targets ask for packed 4:2:2: V210 for 10
    // bits, UYVY for 8. Otherwise they ask for RGB of the same depth. The 4:4:4 targets ask for
    // RGB either way, since 4:2:2 would lose chroma detail. Unlisted formats are treated like
    // 8-bit 4:2:0.
    switch (settings.video.pixelFormat) {
    case kStreamPixelFormat10Bit420:
    case kStreamPixelFormat10Bit422:
        params.pixelFormat = atSource ? TessalineSync::kPixelFormatV210 : TessalineSync::kPixelFormatRX30;
        break;
    case kStreamPixelFormat10Bit444:
        params.pixelFormat = TessalineSync::kPixelFormatRX30;
        break;
    case kStreamPixelFormat8Bit444:
        params.pixelFormat = TessalineSync::kPixelFormatBGRA;
        break;
    default:
        params.pixelFormat = atSource ? TessalineSync::kPixelFormatUYVY : TessalineSync::kPixelFormatBGRA;
        break;
    }
    params.frameRate = float(targetFrameRate);
    const auto& colour = settings.video.colorCharacteristics;
    params.primaries = uint8_t(colour.colorSpacePrimaries);
    params.transfer = uint8_t(colour.transferCharacteristic);
    params.matrix = uint8_t(colour.lumaChromaMatrix);
    params.fullRange = colour.videoRange == VideoRange::Full ? 1 : 0;
    params.hasAudio = layout != StreamAudioChannelLayoutNone ? 1 : 0;
    // The source's own rate is named only when conversion at the source is wanted; otherwise the
    // field is 0.
    params.sampleRate = atSource ? source.audio.sampleRate : 0;
    // Labels count from 1 in channel order: 1 and 2 for stereo, 1 to 6 for 5.1. Mono sets a count
    // but no label, and other layouts leave the count at 0.
    switch (layout) {
    case StreamAudioChannelLayoutMono:
        params.channelCount = 1;
        break;
    case StreamAudioChannelLayoutStereo:
        params.channelCount = 2;
        params.channelLabels[0] = 1;
        params.channelLabels[1] = 2;
        break;
    case StreamAudioChannelLayout5_1:
        params.channelCount = 6;
        for (uint8_t i = 0; i < 6; ++i)
            params.channelLabels[i] = uint8_t(i + 1);
        break;
    default:
        break;
    }
    return params;
}

void OVLCapture::SendStreamControlParams()
{
    // A copy is taken under the lock, so the mutex is not held while the parameters are logged and
    // sent.
    OVLMetadata source;
    {
        std::lock_guard lock(metadataMutex_);
        source = sourceMetadata_;
    }
    const auto params = MakeControlParams(settings_, source, targetFrameRate_, audioChannelLayout_);
    LOG(Logger::Debug, kCategory,
        "Sending control parameters: video %dx%d %ffps format=0x%x color=(%d=%s %d=%s %d=%s %d=%s), audio %dch %dHz",
        params.width, params.height, double(params.frameRate), params.pixelFormat, params.primaries,
        targetColor_.GetColorSpacePrimariesString().c_str(), params.transfer,
        targetColor_.GetTransferCharacteristicString().c_str(), params.matrix,
        targetColor_.GetLumaChromaMatrixString().c_str(), params.fullRange, targetColor_.GetVideoRangeString().c_str(),
        params.channelCount, params.sampleRate);
    source_->SendStreamControlParams(params);
}

// Called from Init and then from the monitor thread. An unchanged record is not stored or logged
// again, but it is still passed on to the notifier.
void OVLCapture::UpdateSourceMetadata(const OVLMetadata& metadata)
{
    {
        std::lock_guard lock(metadataMutex_);
        if (!(metadata == sourceMetadata_)) {
            const auto& colour = metadata.video.colorCharacteristics;
            LOG(Logger::Debug, kCategory,
                "Source metadata update: video %dx%d %ffps %s (0x%x) %s %s %s %s, audio %dch %dHz",
                metadata.video.width, metadata.video.height, metadata.video.frameRate,
                OVLUtils::PixelFormatName(metadata.video.pixelFormat).c_str(), unsigned(metadata.video.pixelFormat),
                colour.GetColorSpacePrimariesString().c_str(), colour.GetTransferCharacteristicString().c_str(),
                colour.GetLumaChromaMatrixString().c_str(), colour.GetVideoRangeString().c_str(),
                metadata.audio.channelCount, metadata.audio.sampleRate);
            sourceMetadata_ = metadata;
        }
    }
    // Must run after the block above has released metadataMutex_. The broadcast takes
    // notifierMutex_ first and metadataMutex_ second; holding the latter here would reverse that
    // order and could deadlock.
    BroadcastSourceMetadata();
}

// The flags are raised before the threads exist, because a loop that found its flag still false
// would end at once.
void OVLCapture::LaunchProcessingThreads()
{
    monitorRunning_ = true;
    capturing_ = true;
    processing_ = true;
    monitorThread_ = std::thread(&OVLCapture::MonitorStreamMetadata, this);
    videoCaptureThread_ = std::thread(&OVLCapture::CaptureVideo, this);
    audioCaptureThread_ = std::thread(&OVLCapture::CaptureAudio, this);
    videoProcessingThread_ = std::thread(&OVLCapture::ProcessVideo, this);
    audioProcessingThread_ = std::thread(&OVLCapture::ProcessAudio, this);
}

// Stops the monitor, then the consumers, then the producers, and releases the GPU objects last.
// Threads that were never started or are already joined are skipped, so ShutDownCapture followed
// by the destructor is fine.
void OVLCapture::TerminateProcessingThreads()
{
    {
        // The flag changes under the mutex that the monitor waits with. Otherwise the change could
        // fall between its check and its wait, and the wake-up would be lost until the 100 ms run
        // out.
        std::lock_guard lock(monitorWakeMutex_);
        monitorRunning_ = false;
    }
    monitorWake_.notify_all();
    if (monitorThread_.joinable())
        monitorThread_.join();
    // The processing loops test this once per pass, so a join can take as long as the pass in
    // progress, including its sleep.
    processing_ = false;
    if (videoProcessingThread_.joinable())
        videoProcessingThread_.join();
    if (audioProcessingThread_.joinable())
        audioProcessingThread_.join();
    // The capture loops clear their queues as they end. With the processing threads already
    // joined, nobody is still taking entries out by then.
    capturing_ = false;
    if (videoCaptureThread_.joinable())
        videoCaptureThread_.join();
    if (audioCaptureThread_.joinable())
        audioCaptureThread_.join();
    // Released only now, because the video processing thread uses the converter until it has been
    // joined.
    converter_.Release();
    device_.Release();
}

// The threads broadcast through the base class, so they have to be finished before it shuts down.
void OVLCapture::ShutDownCapture()
{
    TerminateProcessingThreads();
    StreamCapture::ShutDownCapture();
}

void OVLCapture::MonitorStreamMetadata()
{
    if (!source_) {
        LOG(Logger::Debug, kCategory, "Stream metadata monitor thread exiting (no source)");
        return;
    }
    while (monitorRunning_) {
        OVLMetadata metadata;
        if (source_->ReceiveStreamMetadata(metadata))
            UpdateSourceMetadata(metadata);
        // Also after a read that found nothing newer: a new record is still taken within 100 ms.
        std::unique_lock lock(monitorWakeMutex_);
        // The predicate ends the wait at once on shutdown, also when the flag was cleared before
        // the wait began.
        monitorWake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !monitorRunning_; });
    }
}

// Receives into a reusable buffer and hands each frame, with its own memory, to the video queue.
// The buffer starts empty and gets its size from the header when the source reports a mismatch.
void OVLCapture::CaptureVideo()
{
    if (!source_ || !source_->HasVideo()) {
        LOG(Logger::Debug, kCategory, "Video capture thread exiting (no video)");
        return;
    }
    unsigned char* buffer = nullptr;
    size_t bufferSize = 0;
    int64_t lastReceipt = 0;
    Window window;
    int64_t frames = 0, late = 0, receiveSum = 0, copySum = 0, preprocessSum = 0;
    while (capturing_) {
        // Read anew in each pass, as ProcessVideoFrame changes the rate when the frames report
        // another one.
        const double rate = sourceFrameRate_;
        const int64_t interval = FramePacer::IntervalUs(rate);
        const int64_t now = FramePacer::NowUs();
        // Statistics are logged only while frames keep coming: after a second without any, an
        // average over the window would mislead.
        if (window.Due(now) && now - lastReceipt < 1000000) {
            const double length = double(now - window.start);
            if (frames > 0) {
                LOG(Logger::Debug, kStatsCategory, "Video receive frame rate: %.2ffps", frames * 1e6 / length);
                LOG(Logger::Debug, kStatsCategory, "Video avg. frame receive time: %.0fus", double(receiveSum) / frames);
                LOG(Logger::Debug, kStatsCategory, "Video avg. frame copy time: %.0fus", double(copySum) / frames);
                LOG(Logger::Debug, kStatsCategory, "Video avg. frame preprocessing time: %.0fus",
                    double(preprocessSum) / frames);
                frames = receiveSum = copySum = preprocessSum = 0;
            }
            if (late > 0) {
                LOG(Logger::Warning, kStatsCategory, "Video late frames: %.1f/s", late * 1e6 / length);
                late = 0;
            }
            window.start = now;
        }
        const int result = source_->ReceiveVideo(buffer, bufferSize, 0);
        const int64_t copied = FramePacer::NowUs();
        if (result == TessalineSync::kNothingNewer) {
            // Within one interval of the last frame there is nothing to expect yet, so the thread
            // sleeps until that frame's time is over. After that, or without a known rate, it
            // polls every millisecond to catch a late frame quickly.
            if (interval > 0 && copied - lastReceipt < interval)
                pacer.SleepUntilFrameEnd(lastReceipt, rate);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (result == TessalineSync::kBufferMismatch) {
            // The channel checked the header against itself: the size is bounded by the channel.
            const auto header = source_->GetCurrentVideoFrame();
            const size_t bytes = PayloadBytes(header);
            LOG(Logger::Debug, kCategory, "Video: allocating %d bytes for frame (%dx%d)", int(bytes),
                header.metadata.rowBytes, std::abs(header.metadata.height));
            std::free(buffer);
            buffer = static_cast<unsigned char*>(std::malloc(bytes));
            // If the allocation fails the size is recorded as 0, so that size and pointer agree in
            // the next read.
            bufferSize = buffer ? bytes : 0;
            continue;
        }
        if (result != TessalineSync::kSuccess) {
            LOG(Logger::Warning, kCategory, "Video: unexpected receive result: %d", result);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const int64_t receipt = copied;
        // A pause of more than a second restarts the statistics, so the idle time does not count
        // into the averages.
        if (receipt - lastReceipt > 1000000) {
            frames = late = receiveSum = copySum = preprocessSum = 0;
            window.start = receipt;
        }
        VideoFrame frame = source_->GetCurrentVideoFrame();
        if (frame.metadata.height < 0) {
            // Bottom-up rows are flipped here, so processing always sees rows top first.
            const int rows = -frame.metadata.height;
            const size_t rowBytes = size_t(frame.metadata.rowBytes);
            // The flipped copy goes to the queue, while the receive buffer stays here for the next
            // read. With three rows, row 0 is taken from row 2, row 1 from row 1 and row 2 from
            // row 0.
            frame.data = static_cast<unsigned char*>(std::malloc(bufferSize));
            for (int row = 0; row < rows; ++row)
                std::memcpy(frame.data + size_t(row) * rowBytes, buffer + size_t(rows - 1 - row) * rowBytes, rowBytes);
            frame.metadata.height = rows;
        } else {
            // The received memory itself goes to the queue without a copy, and a new buffer of the
            // same size takes its place. The next frame of that size then needs no round through
            // the mismatch branch.
            frame.data = buffer;
            buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
            if (!buffer)
                bufferSize = 0;
        }
        // From here on the stamp is the local receipt time. The sync code compares it with audio
        // receipt times and with newestShownFrameTime_, so it must be set before the frame is
        // queued.
        frame.metadata.header.stamp = receipt;
        videoQueue_.enqueue(frame);
        // The first frame has no predecessor to measure from. A frame counts as late once the gap
        // exceeds one interval, for example 45000 us with an interval of 40000 us.
        if (lastReceipt != 0) {
            if (interval > 0 && receipt - lastReceipt > interval)
                ++late;
            receiveSum += receipt - lastReceipt;
            preprocessSum += FramePacer::NowUs() - receipt;
        }
        copySum += copied - now;
        ++frames;
        lastReceipt = receipt;
        // Sleeping from the receipt rather than from the end of the work keeps the copy time out
        // of the pace.
        pacer.SleepUntilFrameEnd(receipt, rate);
    }
    std::free(buffer);
    // The queue methods with a trailing underscore are called with the queue's mutex already held,
    // here as in the processing loops.
    std::lock_guard lock(videoQueue_.mutex);
    videoQueue_.clear_();
}

// Follows the same pattern as CaptureVideo, but looks for data at twice the frame rate.
void OVLCapture::CaptureAudio()
{
    if (!source_ || !source_->HasAudio()) {
        LOG(Logger::Debug, kCategory, "Audio capture thread exiting (no audio)");
        return;
    }
    unsigned char* buffer = nullptr;
    size_t bufferSize = 0;
    int64_t lastReceipt = 0;
    Window window;
    int64_t segments = 0, samples = 0, receiveSum = 0, copySum = 0, preprocessSum = 0;
    while (capturing_) {
        const double rate = sourceFrameRate_;
        const int64_t interval = FramePacer::IntervalUs(rate);
        const int64_t now = FramePacer::NowUs();
        if (window.Due(now) && now - lastReceipt < 1000000) {
            const double length = double(now - window.start);
            if (segments > 0) {
                LOG(Logger::Debug, kStatsCategory, "Audio receive sample rate: %.0fHz", samples * 1e6 / length);
                LOG(Logger::Debug, kStatsCategory, "Audio avg. segment receive time: %.0fus",
                    double(receiveSum) / segments);
                LOG(Logger::Debug, kStatsCategory, "Audio avg. segment copy time: %.0fus", double(copySum) / segments);
                LOG(Logger::Debug, kStatsCategory, "Audio avg. segment preprocessing time: %.0fus",
                    double(preprocessSum) / segments);
                segments = samples = receiveSum = copySum = preprocessSum = 0;
            }
            window.start = now;
        }
        const int result = source_->ReceiveAudio(buffer, bufferSize, 0);
        const int64_t copied = FramePacer::NowUs();
        if (result == TessalineSync::kNothingNewer) {
            // Twice the rate halves the sleep: with 25 frames a second the thread wakes after 20
            // ms instead of 40 ms, so a segment waits less before it is queued.
            if (interval > 0 && copied - lastReceipt < interval)
                pacer.SleepUntilFrameEnd(lastReceipt, 2 * rate);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (result == TessalineSync::kBufferMismatch) {
            const auto header = source_->GetCurrentAudioSegment();
            // The size covers all channels, planar or interleaved: 2 channels of 1024 frames with
            // 4-byte samples need 8192 bytes.
            const size_t bytes = size_t(header.metadata.channelCount) * size_t(header.metadata.frameCount) *
                                 SampleBytes(header);
            LOG(Logger::Debug, kCategory, "Audio: allocating %d bytes for segment (%d x %dch)", int(bytes),
                header.metadata.frameCount, int(header.metadata.channelCount));
            std::free(buffer);
            buffer = static_cast<unsigned char*>(std::malloc(bytes));
            bufferSize = buffer ? bytes : 0;
            continue;
        }
        if (result != TessalineSync::kSuccess) {
            LOG(Logger::Warning, kCategory, "Audio: unexpected receive result: %d", result);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const int64_t receipt = copied;
        if (receipt - lastReceipt > 1000000) {
            segments = samples = receiveSum = copySum = preprocessSum = 0;
            window.start = receipt;
        }
        EditorSegment segment = source_->GetCurrentAudioSegment();
        segment.data = buffer;
        segment.metadata.header.stamp = receipt;
        // The queue owns the samples from here on, and the processing thread may already be
        // freeing them. Below, only the local header is read, not the data.
        audioQueue_.enqueue(segment);
        // A fresh buffer is needed because the old one went away with the segment. If there is no
        // memory the size drops to 0.
        buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
        if (!buffer)
            bufferSize = 0;
        if (lastReceipt != 0) {
            receiveSum += receipt - lastReceipt;
            preprocessSum += FramePacer::NowUs() - receipt;
        }
        copySum += copied - now;
        samples += segment.metadata.frameCount;
        ++segments;
        lastReceipt = receipt;
        pacer.SleepUntilFrameEnd(receipt, 2 * rate);
    }
    std::free(buffer);
    std::lock_guard lock(audioQueue_.mutex);
    audioQueue_.clear_();
}

// Decides whether the newest queued frame replaces the held picture while there is no audio to
// follow. The caller passes the receipt and frame time it saw in its previous pass, whether or not
// that frame was shown.
bool OVLCapture::TakesLatestFrame(int64_t r, float t, int mode, bool hasHeld, int64_t lastSeenR, float lastSeenT,
                                  int64_t intervalUs)
{
    // With nothing on show any frame will do. The last receipt is 0 at the start and after a spell
    // of synchronised playback, so the first look after either takes the frame in any mode.
    if (!hasHeld || lastSeenR == 0)
        return true;
    // The frame stays in the queue between passes, so the same receipt means that nothing new has
    // come.
    if (r == lastSeenR)
        return false;
    // In modes 1 and 3 each new frame is shown as it arrives.
    if (mode == 1 || mode == 3)
        return true;
    // Other modes, among them 2, are not shown from here once a picture is held; they wait for the
    // synchronised path.
    if (mode != 0)
        return false;
    // Mode 0 shows only after a jump: a frame time outside the next six intervals, or within them a
    // receipt more than five intervals after the last one.
    const float intervalSeconds = float(intervalUs) / 1e6f;
    // With an interval of 40000 us and a last time of 10.0 s, times from 10.0 to about 10.24 s
    // count as ordinary progress. A time of 9.9 or 10.3 s is a jump. A last time of 0 counts as
    // unknown and skips the test.
    if (lastSeenT != 0 && (t < lastSeenT || t > lastSeenT + 6 * intervalSeconds))
        return true;
    // At the same interval the gap between receipts has to exceed 200000 us.
    return r - lastSeenR > 5 * intervalUs;
}

// Sends one picture per target interval. In each pass it either looks at the newest queued frame
// or drains the queue into a pending list, picks the latest frame that is due, and sends that or
// repeats the held copy. It owns the held copy, the candidate and the pending frames, and frees
// what is left when the loop ends.
void OVLCapture::ProcessVideo()
{
    const int64_t interval = FramePacer::IntervalUs(targetFrameRate_);
    const float intervalSeconds = float(interval) / 1e6f;
    LOG(Logger::Debug, kCategory, "Video frame interval: %lld us", static_cast<long long>(interval));
    LOG(Logger::Debug, kCategory, "Sync tolerance: %lld us", static_cast<long long>(kSyncToleranceUs));
    // The picture last chosen, as a separate copy, so it can be sent again whenever no new frame
    // is due.
    VideoFrame held{};
    bool hasHeld = false;
    std::deque<VideoFrame> pending;
    int64_t lastSeenR = 0;
    float lastSeenT = 0;
    float previousT = 0;
    int64_t previousR = 0;
    float previousMode2T = kNaN;
    int64_t lastOutgoingR = 0;
    // Two running targets: the clock follows the editor's frame times in seconds, expected follows
    // receipt times in microseconds. NaN and 0 respectively mean that the target is not set.
    float clock = kNaN;
    int64_t expected = 0;
    int64_t lastSlot = 0;
    int64_t lastTimestamp = 0;
    Window window;
    int64_t count = 0, processingSum = 0;

    // The old copy is freed before its pointer is overwritten. The frame passed in keeps its own
    // memory and is left to the caller.
    auto replaceHeld = [&](const VideoFrame& frame) {
        if (hasHeld)
            FreeFrame(held);
        held = CopyFrame(frame);
        hasHeld = true;
    };

    while (processing_) {
        const int64_t now = FramePacer::NowUs();
        if (now - lastSlot < 1000000 && window.Due(now)) {
            if (count > 0) {
                const double length = double(now - window.start);
                LOG(Logger::Debug, kStatsCategory, "Video processing frame rate: %.2ffps", count * 1e6 / length);
                LOG(Logger::Debug, kStatsCategory, "Video avg. frame processing time: %.0fus",
                    double(processingSum) / count);
                count = processingSum = 0;
            }
            window.start = now;
        } else if (now - lastSlot > 1000000) {
            count = processingSum = 0;
            window.start = now;
        }

        // While frame sync waits for the audio buffer to fill, the newest frame is shown without
        // being removed, so the queue still holds the frames for synchronised playback. Without
        // frame sync this path is not used.
        const bool latestMode = frameSync_ && !audioSyncActive_;
        if (latestMode) {
            std::lock_guard lock(videoQueue_.mutex);
            if (VideoFrame* newest = videoQueue_.back_()) {
                const VideoFrame& frame = *newest;
                const int64_t r = ReceiveTime(frame);
                const float t = frame.metadata.time;
                const int mode = frame.metadata.playbackMode;
                if (r != lastSeenR)
                    LOG(Logger::Verbose, kCategory, "Video: latest frame from queue: t=%.6f r=%lld mode=%d", double(t),
                        static_cast<long long>(r), mode);
                if (TakesLatestFrame(r, t, mode, hasHeld, lastSeenR, lastSeenT, interval)) {
                    // Copied while the queue is locked: a full queue may otherwise free it under the copy.
                    replaceHeld(frame);
                    // Marks what the viewer has already seen. Queued video received before this is
                    // dropped later, and ProcessAudio replaces audio received before it with
                    // silence.
                    newestShownFrameTime_ = r;
                }
                lastSeenR = r;
                lastSeenT = t;
            }
        } else {
            {
                std::lock_guard lock(videoQueue_.mutex);
                while (auto frame = videoQueue_.dequeue_()) {
                    LOG(Logger::Verbose, kCategory, "Video: received frame  : t=%.6f d=%lldus r=%lld d=%lld",
                        double(frame->metadata.time),
                        static_cast<long long>((frame->metadata.time - previousT) * 1e6),
                        static_cast<long long>(ReceiveTime(*frame)),
                        static_cast<long long>(ReceiveTime(*frame) - previousR));
                    previousT = frame->metadata.time;
                    previousR = ReceiveTime(*frame);
                    // The pending list now owns the pixels; each frame leaves it either as the
                    // candidate or in the clean-up at the end.
                    pending.push_back(*frame);
                }
            }
            // The very first frame is held at once, so there is a picture to send even if no frame
            // is due yet.
            if (!hasHeld && !pending.empty())
                replaceHeld(pending.front());
            // Makes the next pass in latest-frame mode accept whatever frame it finds.
            lastSeenR = 0;
            lastSeenT = 0;
        }

        const int64_t previousExpected = expected;
        const float previousClock = clock;
        // Both targets advance by one interval per pass, which normally makes one further frame
        // due. Unset targets stay unset until the audio supplies a time.
        expected = expected != 0 ? expected + interval : 0;
        clock = std::isnan(clock) ? kNaN : clock + intervalSeconds;
        VideoFrame candidate{};
        bool hasCandidate = false;
        // Takes frames in order for as long as they are due, so several may be passed over in one
        // pass. Without frame sync there is no due check: the list is emptied and its last frame
        // remains.
        while (!pending.empty()) {
            VideoFrame& first = pending.front();
            const int64_t r = ReceiveTime(first);
            const float t = first.metadata.time;
            const int mode = first.metadata.playbackMode;
            LOG(Logger::Verbose, kCategory, "Video: next incoming frame: t=%.6f r=%lld e=%lld d=%lld", double(t),
                static_cast<long long>(r), static_cast<long long>(expected), static_cast<long long>(expected - r));
            // Only logs a gap in mode 2. With an interval of 40 ms and a step of 0.12 s, it
            // reports about 80000 us or 2 frames as dropped.
            if (mode == 2 && !std::isnan(previousMode2T) && t - previousMode2T > 2 * intervalSeconds)
                LOG(Logger::Debug, kCategory, "Video: dropped frames: %lld us (%.0f frames)",
                    static_cast<long long>((t - previousMode2T) * 1e6) - static_cast<long long>(interval),
                    double((t - previousMode2T) / intervalSeconds - 1));
            previousMode2T = mode == 2 ? t : kNaN;
            if (frameSync_) {
                // Published by ProcessAudio: receipt time and frame time of the segment at the
                // head of the block it last cut. A receipt time of 0 means that there is no audio
                // to follow.
                const int64_t syncR = audioSyncReceiveTime_;
                const float syncT = audioSyncFrameTime_;
                int64_t stepR = 0;
                if (syncR != 0) {
                    // Drift within 50 ms of the audio is left alone, so pictures are not skipped
                    // for small jitter. With audio at 1000000 us and an interval of 40000, an
                    // expected time of 900000 is moved up to 1000000, and one of 1060000 is moved
                    // back to 1040000.
                    if (expected < syncR - kSyncToleranceUs) {
                        expected = syncR;
                        stepR = syncR - previousExpected;
                    } else if (expected > syncR + kSyncToleranceUs) {
                        expected = syncR + interval;
                        stepR = syncR + interval - previousExpected;
                    }
                }
                float stepT = 0;
                if (!std::isnan(syncT)) {
                    // The same correction in the editor's frame times. An unset clock starts at
                    // the audio's time.
                    if (std::isnan(clock) || clock < syncT - 0.05f) {
                        stepT = std::isnan(previousClock) ? 0 : syncT - previousClock;
                        clock = syncT;
                    } else if (clock > syncT + 0.05f) {
                        stepT = syncT + intervalSeconds - previousClock;
                        clock = syncT + intervalSeconds;
                    }
                }
                if ((previousExpected != 0 && stepR != 0) || stepT != 0)
                    LOG(Logger::Debug, kCategory, "Video: skipping to maintain sync: d_t=%.6f d_ts=%lld mode=%d",
                        double(stepT), static_cast<long long>(stepR), mode);
                // Mode 2 frames are judged by their frame time once there is a clock, others by
                // when they were received. The list is in arrival order, so the first frame that
                // is not due ends the search.
                const bool due = mode == 2 && !std::isnan(clock) ? t <= clock : r <= expected;
                if (!due)
                    break;
            }
            // A later due frame replaces an earlier one, which is freed unseen. With expected at
            // 1000000 and receipts of 930000, 970000 and 1010000, the second is sent, the first is
            // dropped and the third stays pending.
            if (hasCandidate)
                FreeFrame(candidate);
            candidate = first;
            hasCandidate = true;
            pending.pop_front();
        }

        const VideoFrame* outgoing = nullptr;
        bool outgoingIsCandidate = false;
        // Nothing is due, so both targets are cleared and the next pass with pending frames aligns
        // itself to the audio again. In latest-frame mode the picture chosen above is normally
        // sent through this branch too.
        if (!hasCandidate) {
            clock = kNaN;
            expected = 0;
            outgoing = hasHeld ? &held : nullptr;
        } else if (ReceiveTime(candidate) < newestShownFrameTime_) {
            FreeFrame(candidate);
            hasCandidate = false;
            outgoing = hasHeld ? &held : nullptr;
        } else {
            LOG(Logger::Verbose, kCategory, "Video: next outgoing frame  : t=%.6f r=%lld d=%lld",
                double(candidate.metadata.time), static_cast<long long>(ReceiveTime(candidate)),
                static_cast<long long>(ReceiveTime(candidate) - lastOutgoingR));
            // A copy is kept for repeats, as the candidate itself is freed right after sending.
            replaceHeld(candidate);
            lastOutgoingR = ReceiveTime(candidate);
            outgoing = &candidate;
            outgoingIsCandidate = true;
        }

        // Slots advance from the previous slot, not from now, so small delays do not add up. The
        // timestamps follow the same even steps from a single reading of the RTC clock: 0, 40000,
        // 80000 us after the first at an interval of 40000 us.
        const int64_t slot = lastSlot != 0 ? lastSlot + interval : now;
        const int64_t timestamp = lastTimestamp != 0 ? lastTimestamp + interval : RTC::TimeMicros();
        if (outgoing) {
            LOG(Logger::Verbose, kCategory, "Video: sending frame  : t=%.6f ts=%lld %s", double(outgoing->metadata.time),
                static_cast<long long>(timestamp), outgoingIsCandidate ? "" : "(cached)");
            ProcessVideoFrame(*outgoing, timestamp);
            if (outgoingIsCandidate)
                FreeFrame(candidate);
            ++count;
            processingSum += FramePacer::NowUs() - now;
            // Updated only when something was sent. Until the first picture exists, the slot is
            // therefore simply the current time.
            lastTimestamp = timestamp;
            lastSlot = slot;
        }
        pacer.SleepUntilFrameEnd(slot, targetFrameRate_);
    }
    // The thread ends as the last owner of these frames; what is still in the queue is left to the
    // capture thread.
    if (hasHeld)
        FreeFrame(held);
    for (auto& frame : pending)
        FreeFrame(frame);
}

// Sends one block of audio per source frame interval, cut from the pending segments and padded
// with silence. It also decides when audio is steady enough for the video to follow: sync begins
// once enough is buffered and ends when a block cannot be filled.
void OVLCapture::ProcessAudio()
{
    std::deque<EditorSegment> pending;
    // The format of the last block, so that silence can go on in the same format while no segments
    // arrive.
    TessalineSync::AudioSegmentMetadata remembered{};
    // Equals the sum of the frame counts in the pending list. Whatever adds, shortens or removes a
    // segment has to keep it so, because the start of sync depends on it.
    int64_t buffered = 0;
    float previousT = 0;
    int64_t previousR = 0;
    float previousMode2T = kNaN;
    int64_t lastOutgoingR = 0;
    int64_t lastSlot = 0;
    int64_t lastTimestamp = 0;
    Window window;
    int64_t samplesSent = 0, segmentsSent = 0, processingSum = 0;

    while (processing_) {
        const double rate = sourceFrameRate_;
        const int64_t interval = FramePacer::IntervalUs(rate);
        const int64_t now = FramePacer::NowUs();
        if (window.Due(now) && now - lastSlot <= 999999) {
            const double length = double(now - window.start);
            if (samplesSent > 0) {
                LOG(Logger::Debug, kStatsCategory, "Audio processing sample rate: %.0fHz", samplesSent * 1e6 / length);
                samplesSent = 0;
            }
            if (segmentsSent > 0) {
                LOG(Logger::Debug, kStatsCategory, "Audio avg. segment processing time: %.0fus",
                    double(processingSum) / segmentsSent);
                segmentsSent = processingSum = 0;
            }
            window.start = now;
        } else if (now - lastSlot > 1000000) {
            samplesSent = segmentsSent = processingSum = 0;
            window.start = now;
        }

        {
            std::lock_guard lock(audioQueue_.mutex);
            while (auto segment = audioQueue_.dequeue_()) {
                LOG(Logger::Verbose, kCategory, "Audio: received segment: t=%.6f d=%lldus r=%lld d=%lld %d frames",
                    double(segment->metadata.time), static_cast<long long>((segment->metadata.time - previousT) * 1e6),
                    static_cast<long long>(ReceiveTime(*segment)),
                    static_cast<long long>(ReceiveTime(*segment) - previousR), segment->metadata.frameCount);
                previousT = segment->metadata.time;
                previousR = ReceiveTime(*segment);
                buffered += segment->metadata.frameCount;
                pending.push_back(*segment);
            }
        }

        EditorSegment output{};
        if (!pending.empty()) {
            // The block takes format and times from the first pending segment. Its data pointer
            // stays null until the cut samples are ready.
            output.metadata = pending.front().metadata;
        } else {
            output.metadata = remembered;
            output.metadata.header.stamp = 0;
            output.metadata.time = 0;
        }
        // Without a format or a rate there is nothing to cut: wait one interval (or 1 ms).
        if (output.metadata.channelCount == 0 || interval == 0 || output.metadata.sampleRate <= 0) {
            pacer.SleepUntilFrameEnd(now, rate);
            continue;
        }
        const int channels = output.metadata.channelCount;
        const size_t sampleBytes = SampleBytes(output);
        const bool planar = IsPlanar(output);
        // Waits for a reserve before playing, so that small delays do not interrupt the sound.
        // With a target of 100 ms at 48000 Hz this is reached at 4800 frames; the 64-bit cast
        // keeps the product from overflowing.
        if (!audioSyncActive_ && buffered >= int64_t(audioBufferTargetMs_) * output.metadata.sampleRate / 1000) {
            LOG(Logger::Debug, kCategory, "Audio buffer full (%d frames)", int(buffered));
            audioSyncActive_ = true;
        }
        // One frame interval's worth of samples, rounded down: 48000 Hz at 25 frames a second
        // gives 1920.
        const int frames = int(double(output.metadata.sampleRate) / rate);
        if (frames <= 0) {
            pacer.SleepUntilFrameEnd(now, rate);
            continue;
        }
        output.metadata.frameCount = frames;
        // Zeroed memory is silence in these signed and float formats, so anything not copied below
        // needs no further treatment.
        std::vector<unsigned char> samples(size_t(frames) * channels * sampleBytes, 0);
        remembered = output.metadata;

        // Where frame `at` of channel c lies in a buffer of `total` frames of this layout.
        auto offset = [&](int total, int c, int at) {
            // For 4-byte stereo, frame 10 of channel 1 in a buffer of 1920 frames lies at (1920 +
            // 10) * 4 = 7720 when planar, and at (10 * 2 + 1) * 4 = 84 when interleaved.
            return planar ? (size_t(c) * total + at) * sampleBytes : (size_t(at) * channels + c) * sampleBytes;
        };
        int filled = 0;
        // With frame sync on, segments stay untouched until the reserve is full, and silent blocks
        // are sent meanwhile. Without it, whatever is pending is used at once.
        if (!frameSync_ || audioSyncActive_) {
            while (filled < frames && !pending.empty()) {
                EditorSegment& segment = pending.front();
                const int mode = segment.metadata.playbackMode;
                const float t = segment.metadata.time;
                if (mode == 2 && !std::isnan(previousMode2T) && (t - previousMode2T) * 1e6 - interval > 100)
                    LOG(Logger::Debug, kCategory, "Audio: dropped samples: %d us",
                        int((t - previousMode2T) * 1e6 - interval));
                previousMode2T = mode == 2 ? t : kNaN;
                const int total = segment.metadata.frameCount;
                // Takes no more than the segment has or the block still needs.
                const int n = std::min(total, frames - filled);
                // A segment of another layout cannot be mixed into this one: it is dropped.
                const bool sameLayout = segment.metadata.channelCount == channels && SampleBytes(segment) == sampleBytes &&
                                        IsPlanar(segment) == planar;
                // Audio received before the newest picture shown is not copied, yet its frames
                // still count as filled. The block keeps its length and that stretch stays silent,
                // instead of old sound playing behind the picture.
                if (sameLayout && ReceiveTime(segment) >= newestShownFrameTime_) {
                    if (planar)
                        for (int c = 0; c < channels; ++c)
                            std::memcpy(samples.data() + offset(frames, c, filled),
                                        segment.data + offset(total, c, 0), size_t(n) * sampleBytes);
                    else
                        std::memcpy(samples.data() + offset(frames, 0, filled), segment.data,
                                    size_t(n) * channels * sampleBytes);
                }
                // The block is now full and the segment has frames left. With 1024 frames of which
                // 400 were needed, the remaining 624 move to a buffer of their own and stay at the
                // head of the list.
                if (sameLayout && n < total) {
                    // The rest stays, each plane apart.
                    const int rest = total - n;
                    auto* kept = static_cast<unsigned char*>(std::malloc(size_t(rest) * channels * sampleBytes));
                    if (planar)
                        for (int c = 0; c < channels; ++c)
                            std::memcpy(kept + offset(rest, c, 0), segment.data + offset(total, c, n),
                                        size_t(rest) * sampleBytes);
                    else
                        std::memcpy(kept, segment.data + offset(total, 0, n), size_t(rest) * channels * sampleBytes);
                    std::free(segment.data);
                    segment.data = kept;
                    segment.metadata.frameCount = rest;
                } else {
                    std::free(segment.data);
                    pending.pop_front();
                }
                // A segment of another layout leaves the list whole without filling anything, so
                // its full count is taken off and the loop goes on to the next one.
                buffered -= sameLayout ? n : total;
                filled += sameLayout ? n : 0;
            }
            LOG(Logger::Verbose, kCategory, "Audio: next outgoing segment: t=%.6f r=%lld d=%lld",
                double(output.metadata.time), static_cast<long long>(ReceiveTime(output)),
                static_cast<long long>(ReceiveTime(output) - lastOutgoingR));
            lastOutgoingR = ReceiveTime(output);
            // Tells ProcessVideo where the sound is. This has to happen before the stamp is
            // replaced by the outgoing timestamp further down.
            audioSyncReceiveTime_ = ReceiveTime(output);
            audioSyncFrameTime_ = output.metadata.time;
            LOG(Logger::Verbose, kCategory, "Audio: sync ts=%lld t=%.6f", static_cast<long long>(ReceiveTime(output)),
                double(output.metadata.time));
        }
        // The reserve has run out. The rest of this block stays silent, and with frame sync on,
        // video returns to showing the newest frame until enough audio has gathered again.
        if (filled < frames && audioSyncActive_) {
            LOG(Logger::Debug, kCategory, "Audio buffer empty, refilling");
            audioSyncActive_ = false;
            audioSyncReceiveTime_ = 0;
            audioSyncFrameTime_ = 0;
        }
        // Slot and timestamp move in even steps as in ProcessVideo, also for silent blocks, so the
        // outgoing audio timeline has no gaps while blocks are being sent.
        const int64_t slot = lastSlot != 0 ? lastSlot + interval : now;
        const int64_t timestamp = lastTimestamp != 0 ? lastTimestamp + interval : RTC::TimeMicros();
        LOG(Logger::Verbose, kCategory, "Audio: sending segment: t=%.6f ts=%lld %d frames (unused=%d)",
            double(output.metadata.time), static_cast<long long>(timestamp), frames, int(buffered));
        output.metadata.header.stamp = timestamp;
        // Points into the local vector, so unlike the pending segments this data must not be
        // freed, and it is valid only during this pass.
        output.data = samples.data();
        ProcessAudioSegment(output, timestamp);
        samplesSent += frames;
        ++segmentsSent;
        processingSum += FramePacer::NowUs() - now;
        lastSlot = slot;
        lastTimestamp = timestamp;
        pacer.SleepUntilFrameEnd(slot, rate);
    }
    for (auto& segment : pending)
        std::free(segment.data);
}

// Fits the frame into the box of the wanted resolution. The absolute height keeps this correct for
// bottom-up frames too.
void OVLCapture::TargetSize(const VideoFrame& frame, int& width, int& height) const
{
    width = frame.metadata.width;
    height = std::abs(frame.metadata.height);
    int boxWidth = 0;
    int boxHeight = 0;
    StreamUtils::GetDimensionsForResolution(settings_.video.resolution, boxWidth, boxHeight);
    // Without a box the frame keeps its size.
    if (boxWidth > 0 && boxHeight > 0 && width > 0 && height > 0)
        StreamUtils::ScaleResolutionProportionally(width, height, boxWidth, boxHeight, width, height);
}

// Records format changes, converts the frame and broadcasts it with the timestamp of its slot, not
// with its receipt time. Runs on the video processing thread, for repeated pictures as well as new
// ones.
void OVLCapture::ProcessVideoFrame(const VideoFrame& frame, int64_t timestampUs)
{
    const OVLVideoMetadata video = OVLUtils::GetVideoMetadata(frame.metadata);
    {
        std::lock_guard lock(metadataMutex_);
        const auto& known = frameMetadata_.video;
        if (video.width != known.width || video.height != known.height || video.frameRate != known.frameRate ||
            video.pixelFormat != known.pixelFormat || video.colorCharacteristics != known.colorCharacteristics) {
            const auto& colour = video.colorCharacteristics;
            LOG(Logger::Info, kCategory, "Video metadata: %dx%d %ffps %s (0x%x) %s %s %s %s", video.width, video.height,
                video.frameRate, OVLUtils::PixelFormatName(video.pixelFormat).c_str(), frame.metadata.pixelFormat,
                colour.GetColorSpacePrimariesString().c_str(), colour.GetTransferCharacteristicString().c_str(),
                colour.GetLumaChromaMatrixString().c_str(), colour.GetVideoRangeString().c_str());
            // The position is not part of the comparison above, and the stored one survives when
            // the rest is replaced.
            const float position = frameMetadata_.video.position;
            frameMetadata_.video = video;
            frameMetadata_.video.position = position;
            // A frame without a usable rate keeps the pacing of the last one that had one.
            if (FramePacer::IntervalUs(video.frameRate) > 0)
                sourceFrameRate_ = video.frameRate;
        }
    }
    // Called with metadataMutex_ released, because the broadcast locks notifierMutex_ before it.
    BroadcastFrameMetadata();

    RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer;
    VideoColorCharacteristics colour;
    // The GPU path leaves its outputs alone when it fails, so the CPU path can take over for that
    // same frame.
    bool converted = gpuConversion_ && converter_ && ConvertVideoFrameGPU(frame, buffer, colour);
    if (!converted)
        converted = ConvertVideoFrameCPU(frame, buffer, colour);
    if (!converted || !buffer)
        return;
    // HDR metadata is attached only for the PQ transfer function (SMPTE ST 2084), and it comes
    // from the frame, not from the settings.
    if (frame.metadata.transfer == uint8_t(TransferCharacteristic::SMPTE_ST2084))
        colour.hdrMetadata = video.colorCharacteristics.hdrMetadata;
    // The exchange makes one request export one frame. As it comes after the conversion, a frame
    // that could not be converted leaves the request open for the next.
    if (exportNextFrame_.exchange(false)) {
        std::string name;
        {
            std::lock_guard lock(exportMutex_);
            // Copied under the lock, so the caller is not blocked while the images are being
            // written.
            name = exportFileName_;
        }
        OVLUtils::ExportOVLFrame(frame, name);
        VideoUtils::ExportStillImageFromVideoFrameBuffer(name + "_AfterConversion", buffer, colour);
    }
    BroadcastVideoFrame(RTC::VideoFrame::Builder()
                            .set_video_frame_buffer(buffer)
                            .set_timestamp_us(timestampUs)
                            .set_color_space(colour.ToWebRTC())
                            .set_rotation(RTC::kVideoRotation_0)
                            .build(),
                        false);
}

// Describes the source and a newly created planar buffer to the converter. False, for an
// unsupported format or a failed conversion, leaves buffer and color unchanged.
bool OVLCapture::ConvertVideoFrameGPU(const VideoFrame& frame, RTC::scoped_refptr<RTC::VideoFrameBuffer>& buffer,
                                      VideoColorCharacteristics& color)
{
    if (!converter_) {
        LOG(Logger::Error, kCategory, "Trying to perform GPU video conversion with no converter");
        return false;
    }
    if (!frame.data)
        return false;
    const auto& header = frame.metadata;
    Tessaline::FrameDescription source;
    source.data = frame.data;
    source.dataSize = PayloadBytes(frame);
    source.firstStride = uint32_t(header.rowBytes);
    source.width = uint32_t(header.width);
    source.height = uint32_t(std::abs(header.height));
    switch (header.pixelFormat) {
    case TessalineSync::kPixelFormatBGRA:
        source.pixelFormat = Tessaline::kPixelFormatBGRA8;
        break;
    case TessalineSync::kPixelFormatUYVY:
        source.pixelFormat = Tessaline::kPixelFormatUYVY;
        break;
    case TessalineSync::kPixelFormatRX30:
        source.pixelFormat = Tessaline::kPixelFormatRGB10LE;
        break;
    case TessalineSync::kPixelFormatV210:
        source.pixelFormat = Tessaline::kPixelFormatV210;
        break;
    case TessalineSync::kPixelFormatP210:
        // Rows of luma then rows of CbCr, each half of a stored row's bytes.
        source.pixelFormat = Tessaline::kPixelFormatP210;
        source.firstStride = source.secondStride = uint32_t(header.rowBytes / 2);
        // At 1920x1080 a stored row has 7680 bytes: 3840 of luma and 3840 of CbCr. The chroma
        // plane then begins at 3840 * 1080 = 4147200, halfway through the payload.
        source.planeOffsets = {0, size_t(source.firstStride) * source.height};
        break;
    default:
        LOG(Logger::Error, kCategory, "Unexpected FourCC for pixel format: '%s' (0x%08x)",
            LogUtils::FourCCToString(header.pixelFormat).c_str(), header.pixelFormat);
        return false;
    }
    // The frame's own colour is what the source is read as.
    const auto frameColor = OVLUtils::GetVideoMetadata(header).colorCharacteristics;
    // Any matrix other than BT.2020 non-constant luminance is read as BT.709; the target matrix is
    // chosen the same way.
    source.matrix = frameColor.lumaChromaMatrix == LumaChromaMatrix::BT2020_NCL ? Tessaline::kMatrixBT2020NCL
                                                                                : Tessaline::kMatrixBT709;
    source.fullRange = frameColor.videoRange == VideoRange::Full;

    int width = 0;
    int height = 0;
    TargetSize(frame, width, height);
    uint32_t code = 0;
    switch (targetPixelFormat_) {
    case kStreamPixelFormat8Bit420:
        code = Tessaline::kPixelFormatYUV420P8;
        break;
    case kStreamPixelFormat8Bit422:
        code = Tessaline::kPixelFormatYUV422P8;
        break;
    case kStreamPixelFormat8Bit444:
        code = Tessaline::kPixelFormatYUV444P8;
        break;
    case kStreamPixelFormat10Bit420:
        code = Tessaline::kPixelFormatYUV420P10;
        break;
    case kStreamPixelFormat10Bit422:
        code = Tessaline::kPixelFormatYUV422P10;
        break;
    case kStreamPixelFormat10Bit444:
        code = Tessaline::kPixelFormatYUV444P10;
        break;
    default:
        LOG(Logger::Error, kCategory, "Unexpected target pixel format: %d", int(targetPixelFormat_));
        return false;
    }
    std::array<unsigned char*, 4> planes{};
    std::array<int, 4> strides{};
    RTC::scoped_refptr<RTC::VideoFrameBuffer> created;
    if (!VideoUtils::CreateFrameBuffer(targetPixelFormat_, planes, strides, created, width, height))
        return false;
    Tessaline::FrameDescription target;
    target.data = planes[0];
    // The converter takes one base address with offsets, so the three planes have to lie in one
    // allocation, with the second and third after the first. Both chroma planes use the second
    // stride.
    target.planeOffsets = {0, size_t(planes[1] - planes[0]), size_t(planes[2] - planes[0])};
    target.firstStride = uint32_t(strides[0]);
    target.secondStride = uint32_t(strides[1]);
    target.width = uint32_t(width);
    target.height = uint32_t(height);
    target.pixelFormat = code;
    target.matrix = targetColor_.lumaChromaMatrix == LumaChromaMatrix::BT2020_NCL ? Tessaline::kMatrixBT2020NCL
                                                                                  : Tessaline::kMatrixBT709;
    // Written in limited range whatever the settings say; the colour returned below is set to
    // match.
    target.fullRange = 0;
    if (converter_->Convert(source, target) != Tessaline::kSuccess)
        return false;
    // Handed over only after success, so a failed attempt does not leave a half-written picture
    // with the caller.
    buffer = created;
    color = targetColor_;
    color.videoRange = VideoRange::Limited;
    return true;
}

// First brings the frame into a planar form, then passes that on as it is or lets the transformer
// change size, format and colour together.
bool OVLCapture::ConvertVideoFrameCPU(const VideoFrame& frame, RTC::scoped_refptr<RTC::VideoFrameBuffer>& buffer,
                                      VideoColorCharacteristics& color)
{
    const auto planar = OVLUtils::ConvertOVLVideoFrameToPlanar(frame);
    if (!planar || planar->format == kVFTPixelFormatNone)
        return false;
    int width = 0;
    int height = 0;
    TargetSize(frame, width, height);
    const VFTPixelFormat targetFormat = VideoUtils::GetPixelFormat(targetPixelFormat_);
    if (targetFormat == kVFTPixelFormatNone)
        return false;
    color = targetColor_;
    color.videoRange = VideoRange::Limited;
    // The frame's own colour is what the source is read as, whatever was asked of the plug-in.
    const auto frameColor = OVLUtils::GetVideoMetadata(frame.metadata).colorCharacteristics;
    // Nothing is left to change if format, size, primaries, transfer, matrix and range already
    // match the target, so the existing buffer is used without another copy. A full-range frame
    // fails this test, because the output is limited range.
    if (planar->webrtcBuffer && planar->format == targetFormat && width == planar->width && height == planar->height &&
        frameColor.colorSpacePrimaries == color.colorSpacePrimaries &&
        frameColor.transferCharacteristic == color.transferCharacteristic &&
        frameColor.lumaChromaMatrix == color.lumaChromaMatrix && frameColor.videoRange == VideoRange::Limited) {
        buffer = planar->webrtcBuffer;
        return true;
    }
    std::array<unsigned char*, 4> planes{};
    std::array<int, 4> strides{};
    RTC::scoped_refptr<RTC::VideoFrameBuffer> created;
    if (!VideoUtils::CreateFrameBuffer(targetPixelFormat_, planes, strides, created, width, height))
        return false;
    VideoFrameTransformer::Parameters parameters;
    parameters.sourceWidth = uint32_t(planar->width);
    parameters.sourceHeight = uint32_t(planar->height);
    parameters.targetWidth = uint32_t(width);
    parameters.targetHeight = uint32_t(height);
    parameters.sourceFormat = planar->format;
    parameters.targetFormat = targetFormat;
    parameters.sourceColor = frameColor;
    // The transformer gets no source HDR metadata. ProcessVideoFrame attaches the frame's own to
    // the result when the transfer function calls for it.
    parameters.sourceColor.hdrMetadata.reset();
    parameters.targetColor = color;
    parameters.allowApproximateGamma = allowApproximateGamma_;
    VideoFrameTransformer::Planes targetPlanes = planes;
    if (!transformer_.ProcessFrame(parameters, planar->planes, planar->strides, targetPlanes, strides))
        return false;
    buffer = created;
    return true;
}

// Records format changes, then feeds the block to an accumulator that regroups it into the
// segments to broadcast. The block's memory belongs to the caller.
void OVLCapture::ProcessAudioSegment(const EditorSegment& segment, int64_t timestampUs)
{
    const OVLAudioMetadata audio = OVLUtils::GetAudioMetadata(segment.metadata);
    {
        std::lock_guard lock(metadataMutex_);
        const auto& known = frameMetadata_.audio;
        if (audio.sampleFormat != known.sampleFormat || audio.sampleRate != known.sampleRate ||
            audio.channelCount != known.channelCount || audio.channelLayout != known.channelLayout) {
            LOG(Logger::Info, kCategory, "Audio metadata: format=%s %dHz %dch layout=%d",
                OVLUtils::AudioSampleFormatToString(audio.sampleFormat).c_str(), audio.sampleRate, audio.channelCount,
                int(audio.channelLayout));
            frameMetadata_.audio = audio;
            SetAudioSampleRate(AudioUtils::GetClosestSupportedSampleRate(audio.sampleRate));
            audioSampleRate_ = GetAudioSampleRate();
            LOG(Logger::Info, kCategory, "Audio sample rate: %d", audioSampleRate_);
            // Drops the partly filled accumulator, as it was built for the previous format and
            // must not take samples of the new one.
            audioSegment_.reset();
        }
    }
    BroadcastFrameMetadata();
    // The new format has been recorded and reported by now, even if the block itself holds nothing
    // to send.
    if (audio.channelCount <= 0 || segment.metadata.frameCount <= 0 || !segment.data)
        return;
    std::vector<const uint8_t*> planes;
    if (IsPlanar(segment))
        for (int c = 0; c < audio.channelCount; ++c)
            planes.push_back(segment.data + size_t(c) * segment.metadata.frameCount * audio.bytesPerSample);
    else
        planes.push_back(segment.data);
    AudioSegmentMetadata metadata;
    metadata.sampleFormat = StreamSampleFormat(audio.sampleFormat);
    metadata.sampleRate = audio.sampleRate;
    metadata.channelCount = audio.channelCount;
    metadata.channelMask = AudioUtils::GetCaptureLayoutForChannelCount(audio.channelCount);
    metadata.sampleCount = segment.metadata.frameCount;
    // Microseconds become milliseconds, rounded down: 1234567 becomes 1234.
    metadata.timestamp = timestampUs / 1000;
    // A source frame's worth of samples is rarely a whole number of milliseconds: the segments take
    // their time from every new block rather than counting on from the first one.
    StreamAudioSegment::CreateOrAddFromRawData(audioSegment_, planes, metadata, [this] {
        for (const auto& finished : audioSegment_->segments)
            BroadcastAudio(finished, false);
    });
}

// On first use it creates the notifier and, while the monitor runs, reports the metadata already
// known, so the observer need not wait for a change. Later calls only swap the callback and report
// nothing themselves.
void OVLCapture::StartSourceMetadataNotifier(const std::function<void(OVLMetadata)>& callback)
{
    std::lock_guard lock(notifierMutex_);
    if (sourceNotifier_) {
        sourceNotifier_->SetCallback(callback);
        return;
    }
    sourceNotifier_ = std::make_unique<StreamMetadataNotifier<OVLMetadata>>();
    sourceNotifier_->SetCallback(callback);
    if (monitorRunning_) {
        std::lock_guard metadataLock(metadataMutex_);
        sourceNotifier_->Report(sourceMetadata_, false);
    }
}

// Works like the source notifier, but the first report depends on capturing_, and it carries what
// the processed frames and segments were found to contain.
void OVLCapture::StartFrameMetadataNotifier(const std::function<void(OVLMetadata)>& callback)
{
    std::lock_guard lock(notifierMutex_);
    if (frameNotifier_) {
        frameNotifier_->SetCallback(callback);
        return;
    }
    frameNotifier_ = std::make_unique<StreamMetadataNotifier<OVLMetadata>>();
    frameNotifier_->SetCallback(callback);
    if (capturing_) {
        // Taken while notifierMutex_ is held; the broadcast methods use the same order, and it has
        // to stay the same everywhere.
        std::lock_guard metadataLock(metadataMutex_);
        frameNotifier_->Report(frameMetadata_, false);
    }
}

// The notifier object stays and only its callback is emptied, so a later start takes the short
// branch that just sets a new callback.
void OVLCapture::StopSourceMetadataNotifier()
{
    std::lock_guard lock(notifierMutex_);
    if (sourceNotifier_)
        sourceNotifier_->SetCallback({});
}

void OVLCapture::StopFrameMetadataNotifier()
{
    std::lock_guard lock(notifierMutex_);
    if (frameNotifier_)
        frameNotifier_->SetCallback({});
}

// The report is made with both mutexes held. An observer called from within it must not start or
// stop a notifier on this capture, as that would lock notifierMutex_ again on the same thread.
void OVLCapture::BroadcastSourceMetadata()
{
    std::lock_guard lock(notifierMutex_);
    if (!sourceNotifier_)
        return;
    std::lock_guard metadataLock(metadataMutex_);
    sourceNotifier_->Report(sourceMetadata_, false);
}

// Reached from the video and the audio processing threads; the mutexes keep their reports from
// overlapping.
void OVLCapture::BroadcastFrameMetadata()
{
    std::lock_guard lock(notifierMutex_);
    if (!frameNotifier_)
        return;
    std::lock_guard metadataLock(metadataMutex_);
    frameNotifier_->Report(frameMetadata_, false);
}

} // namespace Halvoren::Stream
