/*
 * Pulls video and audio from an NDI source at a steady rate, converts them and broadcasts them to
 * the room. Init sets up the driver objects and starts three threads: Capture takes frames from
 * the frame sync and queues them, while ProcessVideo and ProcessAudio each drain one queue,
 * convert and broadcast. Picture and sound taken in the same turn of the loop carry the same
 * timestamp. Frames belong to the frame sync until they are freed through it, so it must outlive
 * the threads and the queued frames; TerminateCapture keeps that order.
 */
#include "capture/ndi/NDICapture.h"

#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "audio/AudioUtils.h"
#include "capture/FramePacing.h"
#include "capture/StreamUtils.h"
#include "capture/ndi/NDISourceManager.h"
#include "log/LogUtils.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "video/VideoUtils.h"

namespace Halvoren::Stream {

namespace {

const std::string kCategory = "NDICapture";
// One pacer at file scope, shared by the capture loops of all NDICapture instances.
FramePacer pacer("NDICaptureStats");

bool IsFourCC(uint32_t fourCC, std::initializer_list<uint32_t> codes)
{
    for (uint32_t code : codes)
        if (code == fourCC)
            return true;
    return false;
}

namespace FourCC = NDIUtils::FourCC;

} // namespace

// The queue callbacks give a frame back through driver_ and frameSync_, so both must be valid
// whenever a queue calls one. They are set in Init, before the thread that enqueues starts.
NDICapture::NDICapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate)
    : StreamCapture(std::move(roomDelegate))
    , outputColor_(VideoColorCharacteristics::BT709())
    , videoQueue_(3, [this](HalvorenNDIVideoFrame& frame) { driver_->frameSyncFreeVideo(frameSync_, &frame); })
    , audioQueue_(100, [this](HalvorenNDIAudioFrame& frame) { driver_->frameSyncFreeAudio(frameSync_, &frame); })
{
}

// The threads run on this object's members, and destroying a std::thread that is still joinable
// ends the process, so they are joined here before any member goes.
NDICapture::~NDICapture()
{
    TerminateCapture();
    StreamCapture::ShutDownCapture();
}

// Needed before Init, which fails while the weak pointer is empty or its manager is gone.
void NDICapture::SetSourceManager(std::weak_ptr<NDISourceManager> manager)
{
    sourceManager_ = std::move(manager);
}

void NDICapture::SetExportFrameFileName(const std::string& fileName)
{
    std::lock_guard lock(exportMutex_);
    exportFileName_ = fileName;
}

// Returns false if the manager, its driver, the named source or the receiver is missing. The first
// three are checked before a running capture is stopped, so such a failure leaves its threads
// going; a failed receiver comes after the old capture was torn down.
bool NDICapture::Init(const NDIStreamSettings& settings)
{
    settings_ = settings;
    ApplySettings(settings_);
    const auto manager = sourceManager_.lock();
    if (!manager || !manager->Driver())
        return false;
    const auto source = manager->GetSourceWithName(settings_.sourceName);
    if (!source)
        return false;
    // Stopped before driver_ is replaced, so the old receiver and frame sync are destroyed through
    // the driver that made them. It also joins the old threads: assigning to a joinable
    // std::thread would end the process.
    if (receiver_)
        TerminateCapture();
    driver_ = manager->Driver();

    StreamUtils::GetDimensionsForResolution(settings_.video.resolution, targetWidth_, targetHeight_);
    frameRate_ = settings_.video.frameRate;
    outputColor_ = settings_.video.colorCharacteristics;
    // The converted planes are limited range whatever the source's.
    outputColor_.videoRange = VideoRange::Limited;

    gpuConversion_ = settings_.video.enableTessaline;
    // Having no device or converter is not an error: ProcessVideoFrame then converts on the
    // processor.
    if (gpuConversion_) {
        if (Tessaline::Device::Create(device_) == Tessaline::kSuccess && device_)
            converter_ = device_->CreateVideoConverter();
        LOG(Logger::Info, kCategory, "GPU video conversion %s", device_ ? "enabled" : "not available");
    }

    // Capture divides this rate by the frame rate to size its audio requests, and needs a layout
    // with channels, so unset values become 48 kHz stereo.
    if (GetAudioSampleRate() == 0)
        SetAudioSampleRate(StreamAudioSampleRate48000);
    sampleRate_ = GetAudioSampleRate();
    if (GetAudioChannelLayout() == StreamAudioChannelLayoutUnset)
        SetAudioChannelLayout(StreamAudioChannelLayoutStereo);
    channelLayout_ = GetAudioChannelLayout();
    outputFormat_ = NDIUtils::GetNDIPixelFormat(settings_.video.pixelFormat);

    HalvorenNDIReceiverSettings receiverSettings{};
    receiverSettings.source = {source->name.c_str(), source->url.c_str()};
    // Asks for a wire format close to the output to spare conversions: UYVY for 8-bit 4:2:0 and
    // 4:2:2, RGB for 4:4:4, and the best format for 10-bit. Frames with alpha may still come as
    // RGBA, so the converters decide by each frame's FourCC, not by this choice.
    switch (outputFormat_) {
    case kNDIPixelFormat8Bit420:
    case kNDIPixelFormat8Bit422:
        receiverSettings.colorFormat = kHalvorenNDIColorUYVYOrRGBA;
        break;
    case kNDIPixelFormat8Bit444:
        receiverSettings.colorFormat = kHalvorenNDIColorRGBXOrRGBA;
        break;
    case kNDIPixelFormat10Bit420:
    case kNDIPixelFormat10Bit422:
        receiverSettings.colorFormat = kHalvorenNDIColorBest;
        break;
    default:
        receiverSettings.colorFormat = kHalvorenNDIColorFastest;
        break;
    }
    // Any setting other than 1 or 2 gets the highest bandwidth.
    receiverSettings.bandwidth = settings_.bandwidth == 1   ? kHalvorenNDIBandwidthLowest
                                 : settings_.bandwidth == 2 ? kHalvorenNDIBandwidthAudioOnly
                                                            : kHalvorenNDIBandwidthHighest;
    receiverSettings.allowVideoFields = false;
    receiver_ = driver_->receiverCreate(&receiverSettings);
    if (!receiver_) {
        // Nothing to pull from: no threads, and nothing left to stop.
        LOG(Logger::Error, kCategory, "Cannot create a receiver for %s", source->name.c_str());
        converter_.Release();
        device_.Release();
        return false;
    }
    frameSync_ = driver_->frameSyncCreate(receiver_);

    // Each flag is set before the threads that loop on it start; a thread that saw false would
    // leave at once.
    capturing_ = true;
    captureThread_ = std::thread(&NDICapture::Capture, this);
    processing_ = true;
    videoThread_ = std::thread(&NDICapture::ProcessVideo, this);
    audioThread_ = std::thread(&NDICapture::ProcessAudio, this);
    return true;
}

// Stops the consumers first, then the producer, then destroys what they used. Capture clears both
// queues as it leaves, which frees frames through frameSync_, so it has to be joined before the
// frame sync is destroyed. A second call finds receiver_ null and does nothing.
void NDICapture::TerminateCapture()
{
    if (!receiver_)
        return;
    processing_ = false;
    if (videoThread_.joinable())
        videoThread_.join();
    if (audioThread_.joinable())
        audioThread_.join();
    capturing_ = false;
    if (captureThread_.joinable())
        captureThread_.join();
    // Torn down in reverse order of creation: the frame sync was made from the receiver, and the
    // converter from the device.
    driver_->frameSyncDestroy(frameSync_);
    frameSync_ = nullptr;
    driver_->receiverConnect(receiver_, nullptr);
    driver_->receiverDestroy(receiver_);
    receiver_ = nullptr;
    converter_.Release();
    device_.Release();
}

void NDICapture::ShutDownCapture()
{
    TerminateCapture();
    StreamCapture::ShutDownCapture();
}

// Replaces any earlier notifier, so reporting starts afresh with the new callback.
void NDICapture::StartMetadataNotifier(const std::function<void(NDIMetadata)>& callback)
{
    std::lock_guard lock(notifierMutex_);
    notifier_ = std::make_unique<StreamMetadataNotifier<NDIMetadata>>();
    notifier_->SetCallback(callback);
}

// Takes the lock that ProcessVideoFrame holds while reporting, so it waits for a report in
// progress and the notifier is not deleted in the middle of it.
void NDICapture::StopMetadataNotifier()
{
    std::lock_guard lock(notifierMutex_);
    notifier_.reset();
}

// Derives the description from the frame header alone. A rate of 30000/1001 gives about 29.97, and
// a zero denominator gives 0. Codes not listed, the RGB ones among them, count as 8-bit 4:4:4;
// only the four RGB codes are full range.
NDIMetadata NDICapture::MetadataOf(const HalvorenNDIVideoFrame& frame)
{
    NDIMetadata metadata;
    metadata.width = frame.xres;
    metadata.height = frame.yres;
    metadata.frameRate = frame.frameRateD != 0 ? double(frame.frameRateN) / double(frame.frameRateD) : 0.0;
    if (IsFourCC(frame.fourCC, {FourCC::kI420, FourCC::kNV12, FourCC::kYV12}))
        metadata.pixelFormat = kNDIPixelFormat8Bit420;
    else if (IsFourCC(frame.fourCC, {FourCC::kUYVY, FourCC::kUYVA}))
        metadata.pixelFormat = kNDIPixelFormat8Bit422;
    else if (IsFourCC(frame.fourCC, {FourCC::kP216, FourCC::kPA16}))
        metadata.pixelFormat = kNDIPixelFormat10Bit422;
    else
        metadata.pixelFormat = kNDIPixelFormat8Bit444;
    metadata.colorCharacteristics = VideoColorCharacteristics::BT709();
    metadata.colorCharacteristics.videoRange =
        IsFourCC(frame.fourCC, {FourCC::kRGBA, FourCC::kBGRA, FourCC::kRGBX, FourCC::kBGRX}) ? VideoRange::Full
                                                                                             : VideoRange::Limited;
    return metadata;
}

// The producer loop: each turn takes one picture and one block of sound, stamps both with the same
// time and queues them, then sleeps out the frame. An interval of 0 means that no frame rate is
// known yet; no sound is queued until there is one.
void NDICapture::Capture()
{
    int64_t frameStart = FramePacer::NowUs();
    int64_t timestamp = RTC::TimeMicros();
    int64_t interval = FramePacer::IntervalUs(frameRate_);
    while (capturing_) {
        HalvorenNDIVideoFrame video{};
        driver_->frameSyncCaptureVideo(frameSync_, &video);
        video.timestamp = timestamp;
        if (!video.data) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const double sourceRate = video.frameRateD != 0 ? double(video.frameRateN) / double(video.frameRateD) : 0.0;
        videoQueue_.enqueue(video);
        // Logs only when the rate or size changes, not on each frame.
        if (sourceRate != detectedFrameRate_ || video.xres != detectedWidth_ || video.yres != detectedHeight_) {
            detectedFrameRate_ = sourceRate;
            detectedWidth_ = video.xres;
            detectedHeight_ = video.yres;
            LOG(Logger::Info, kCategory, "Video metadata: %dx%d %ffps", video.xres, video.yres, sourceRate);
        }
        // Following the source: its rate from the first frame that states a usable one.
        if (interval == 0 && FramePacer::IntervalUs(sourceRate) > 0) {
            frameRate_ = sourceRate;
            interval = FramePacer::IntervalUs(sourceRate);
        }

        // Asks for zero samples just to learn the source's own rate and channel count for the log;
        // the sound to be sent is requested below in the output format.
        HalvorenNDIAudioFrame format{};
        driver_->frameSyncCaptureAudio(frameSync_, &format, 0, 0, 0);
        if (format.sampleRate != detectedSampleRate_ || format.channels != detectedChannels_) {
            detectedSampleRate_ = format.sampleRate;
            detectedChannels_ = format.channels;
            LOG(Logger::Info, kCategory, "Audio metadata: %dch %dHz", format.channels, format.sampleRate);
        }
        driver_->frameSyncFreeAudio(frameSync_, &format);

        if (interval > 0) {
            HalvorenNDIAudioFrame audio{};
            const int channels = AudioUtils::GetChannelCountForLayout(channelLayout_);
            // One frame's worth of sound: 48000 Hz at 60 fps gives 800 samples, at 59.94 fps
            // 800.8, rounded to 801. The check on interval above keeps a zero rate out of the
            // division.
            const int samples = int(std::lround(double(sampleRate_) / frameRate_));
            if (channels > 0 && samples > 0) {
                driver_->frameSyncCaptureAudio(frameSync_, &audio, sampleRate_, channels, samples);
                audio.timestamp = timestamp;
                audioQueue_.enqueue(audio);
            }
        }
        pacer.SleepUntilFrameEnd(frameStart, frameRate_);
        // Timestamps advance by the nominal interval, whatever the loop took.
        const int64_t step = interval > 0 ? interval : FramePacer::NowUs() - frameStart;
        frameStart += step;
        timestamp += step;
    }
    // Frames still queued are given back here, while the frame sync exists; the consumers have
    // already been joined by then.
    videoQueue_.clear();
    audioQueue_.clear();
}

// Dequeues with a timeout, so that an empty queue still lets the loop see processing_ turn false.
// The frame is freed here, after ProcessVideoFrame, which covers all of its early returns and
// keeps the pixels valid while they are converted.
void NDICapture::ProcessVideo()
{
    while (processing_) {
        auto frame = videoQueue_.dequeue(100);
        if (!frame)
            continue;
        ProcessVideoFrame(*frame, frame->timestamp);
        driver_->frameSyncFreeVideo(frameSync_, &*frame);
    }
}

// Works like ProcessVideo, on its own thread, so a slow picture conversion does not hold up the
// sound.
void NDICapture::ProcessAudio()
{
    while (processing_) {
        auto frame = audioQueue_.dequeue(100);
        if (!frame)
            continue;
        ProcessAudioSegment(*frame, frame->timestamp);
        driver_->frameSyncFreeAudio(frameSync_, &*frame);
    }
}

// Without a positive target width and height the source size is kept.
void NDICapture::ScaledSize(const HalvorenNDIVideoFrame& frame, int& width, int& height) const
{
    width = frame.xres;
    height = frame.yres;
    if (targetWidth_ > 0 && targetHeight_ > 0)
        StreamUtils::ScaleResolutionProportionally(frame.xres, frame.yres, targetWidth_, targetHeight_, width, height);
}

// Takes one frame from check to broadcast: metadata report, conversion, optional export. The
// graphics path is tried first, and a null result from it falls through to the processor path; if
// that gives nothing either, the frame is dropped.
void NDICapture::ProcessVideoFrame(const HalvorenNDIVideoFrame& frame, int64_t timestampUs)
{
    if (!NDIUtils::IsUsableFrame(frame))
        return;
    {
        std::lock_guard lock(notifierMutex_);
        if (notifier_)
            notifier_->Report(MetadataOf(frame), false);
    }
    RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer;
    if (gpuConversion_ && converter_)
        buffer = ConvertVideoFrameGPU(frame);
    if (!buffer)
        buffer = ConvertVideoFrameCPU(frame);
    if (!buffer)
        return;
    // exchange clears the request as it reads it, so one request exports one frame. It is reached
    // only after a successful conversion, so a frame that failed leaves the request for the next
    // one.
    if (exportNextFrame_.exchange(false)) {
        std::string name;
        {
            // The name is copied so that the lock is not held while files are written.
            std::lock_guard lock(exportMutex_);
            name = exportFileName_;
        }
        NDIUtils::ExportNDIFrame(frame, name);
        VideoUtils::ExportStillImageFromVideoFrameBuffer(name + "_AfterConversion", buffer,
                                                         VideoColorCharacteristics::BT709());
    }
    BroadcastVideoFrame(RTC::VideoFrame::Builder()
                            .set_video_frame_buffer(buffer)
                            .set_timestamp_us(timestampUs)
                            .set_color_space(outputColor_.ToWebRTC())
                            .set_rotation(RTC::kVideoRotation_0)
                            .build(),
                        false);
}

// Describes the source planes and a new output buffer to the converter, which converts and scales
// in one call. Returns null for an unlisted FourCC, an unlisted output format or a failed
// conversion, and the caller then uses the processor path.
RTC::scoped_refptr<RTC::VideoFrameBuffer> NDICapture::ConvertVideoFrameGPU(const HalvorenNDIVideoFrame& frame)
{
    if (!converter_) {
        LOG(Logger::Error, kCategory, "Trying to perform GPU video conversion with no converter");
        return nullptr;
    }
    Tessaline::FrameDescription source;
    source.data = frame.data;
    source.firstStride = uint32_t(frame.lineStride);
    source.width = uint32_t(frame.xres);
    source.height = uint32_t(frame.yres);
    source.matrix = Tessaline::kMatrixBT709;
    source.fullRange = MetadataOf(frame).colorCharacteristics.videoRange == VideoRange::Full;
    // Plane offsets are in bytes from the start of the frame. For I420 at 1920x1080 with a stride
    // of 1920, the second plane starts at 2073600 and the third at 2073600 + 960 * 540 = 2592000.
    // Half the rows are rounded up, so an odd height keeps its last chroma row.
    const size_t lumaBytes = size_t(frame.lineStride) * size_t(frame.yres);
    const size_t halfRows = size_t(frame.yres + 1) / 2;
    switch (frame.fourCC) {
    case FourCC::kI420:
    case FourCC::kYV12:
        // The offsets follow memory order for both codes; the pixel format tells the converter
        // that YV12 stores V before U.
        source.pixelFormat = frame.fourCC == FourCC::kI420 ? Tessaline::kPixelFormatYUV420P8 : Tessaline::kPixelFormatYV12;
        source.secondStride = uint32_t(frame.lineStride / 2);
        source.planeOffsets = {0, lumaBytes, lumaBytes + source.secondStride * halfRows};
        break;
    case FourCC::kNV12:
        source.pixelFormat = Tessaline::kPixelFormatNV12;
        source.secondStride = uint32_t(frame.lineStride);
        source.planeOffsets = {0, lumaBytes};
        break;
    case FourCC::kP216:
    case FourCC::kPA16:
        // Both planes with the frame's own line stride.
        source.pixelFormat = Tessaline::kPixelFormatP216;
        source.secondStride = uint32_t(frame.lineStride);
        source.planeOffsets = {0, lumaBytes};
        break;
    case FourCC::kUYVY:
    case FourCC::kUYVA:
        source.pixelFormat = Tessaline::kPixelFormatUYVY;
        break;
    case FourCC::kBGRA:
    case FourCC::kBGRX:
        source.pixelFormat = Tessaline::kPixelFormatBGRA8;
        break;
    case FourCC::kRGBA:
    case FourCC::kRGBX:
        source.pixelFormat = Tessaline::kPixelFormatRGBA8;
        break;
    default:
        LOG(Logger::Error, kCategory, "Unexpected FourCC for pixel format: '%s' (0x%08x)",
            LogUtils::FourCCToString(frame.fourCC).c_str(), frame.fourCC);
        return nullptr;
    }

    int width = 0;
    int height = 0;
    ScaledSize(frame, width, height);
    Tessaline::FrameDescription target;
    RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer;
    // Generic because the buffer classes differ in type and sample size. Their strides count
    // samples, so they are multiplied to give bytes: 1920 samples of 10-bit video, at two bytes
    // each, make 3840. The offsets are unsigned, so U and V must lie after Y in memory.
    auto describe = [&](auto created, uint32_t code, uint32_t sampleBytes) {
        target.data = created->MutableDataY();
        target.planeOffsets = {0,
                               size_t(reinterpret_cast<const uint8_t*>(created->DataU()) -
                                      reinterpret_cast<const uint8_t*>(created->DataY())),
                               size_t(reinterpret_cast<const uint8_t*>(created->DataV()) -
                                      reinterpret_cast<const uint8_t*>(created->DataY()))};
        target.firstStride = uint32_t(created->StrideY()) * sampleBytes;
        target.secondStride = uint32_t(created->StrideU()) * sampleBytes;
        target.pixelFormat = code;
        buffer = created;
    };
    switch (outputFormat_) {
    case kNDIPixelFormat8Bit420:
        describe(RTC::I420Buffer::Create(width, height), Tessaline::kPixelFormatYUV420P8, 1);
        break;
    case kNDIPixelFormat8Bit422:
        describe(RTC::I422Buffer::Create(width, height), Tessaline::kPixelFormatYUV422P8, 1);
        break;
    case kNDIPixelFormat8Bit444:
        describe(RTC::I444Buffer::Create(width, height), Tessaline::kPixelFormatYUV444P8, 1);
        break;
    case kNDIPixelFormat10Bit420:
        describe(RTC::I010Buffer::Create(width, height), Tessaline::kPixelFormatYUV420P10, 2);
        break;
    case kNDIPixelFormat10Bit422:
        describe(RTC::I210Buffer::Create(width, height), Tessaline::kPixelFormatYUV422P10, 2);
        break;
    default:
        return nullptr;
    }
    target.width = uint32_t(width);
    target.height = uint32_t(height);
    // Must agree with the limited range that Init puts into outputColor_, which labels each
    // broadcast frame.
    target.fullRange = 0;
    target.matrix = Tessaline::kMatrixBT709;
    // A conversion that failed leaves the buffer part-written: the processor path makes it anew.
    if (converter_->Convert(source, target) != Tessaline::kSuccess)
        return nullptr;
    return buffer;
}

// Picks a conversion by source layout. P216 and PA16 stay high bit depth: I010 for 10-bit 4:2:0
// output, I210 for any other output, even an 8-bit one.
RTC::scoped_refptr<RTC::VideoFrameBuffer> NDICapture::ConvertVideoFrameCPU(const HalvorenNDIVideoFrame& frame)
{
    int width = 0;
    int height = 0;
    ScaledSize(frame, width, height);
    const bool fullRangeSource = MetadataOf(frame).colorCharacteristics.videoRange == VideoRange::Full;
    if (IsFourCC(frame.fourCC, {FourCC::kP216, FourCC::kPA16})) {
        if (outputFormat_ == kNDIPixelFormat10Bit420)
            return NDIUtils::P216ToI010(frame, width, height);
        return NDIUtils::P216ToI210(frame, width, height);
    }
    // These two conversions take no target size, so they serve only unscaled frames. A 1920x1080
    // UYVY frame bound for 1280x720 goes to the general conversion below.
    if (IsFourCC(frame.fourCC, {FourCC::kUYVY, FourCC::kUYVA}) && width == frame.xres && height == frame.yres) {
        if (outputFormat_ == kNDIPixelFormat8Bit422)
            return NDIUtils::NDI422FrameTo422WebRTCFrame(frame);
        if (outputFormat_ == kNDIPixelFormat8Bit420)
            return NDIUtils::NDI422FrameTo420WebRTCFrame(frame);
    }
    // 10-bit outputs of an 8-bit source take its 8-bit planes of the same subsampling.
    NDIPixelFormat target = outputFormat_;
    if (target == kNDIPixelFormat10Bit420)
        target = kNDIPixelFormat8Bit420;
    else if (target == kNDIPixelFormat10Bit422)
        target = kNDIPixelFormat8Bit422;
    return NDIUtils::NDIToPlanar8Bit(frame, target, width, height, fullRangeSource);
}

// Turns one block into interleaved 16-bit samples and feeds it to audioSegment_, whose finished
// segments are broadcast from the callback. Blocks without data, or with a count or rate that is
// not positive, are skipped.
void NDICapture::ProcessAudioSegment(const HalvorenNDIAudioFrame& frame, int64_t timestampUs)
{
    if (!frame.data || frame.channels <= 0 || frame.samples <= 0 || frame.sampleRate <= 0)
        return;
    // Room for the samples of all channels: 2 channels of 1602 samples take 3204 values.
    std::vector<int16_t> samples(size_t(frame.channels) * size_t(frame.samples));
    HalvorenNDIAudioFrameInterleaved16 interleaved{};
    interleaved.referenceLevel = 20;
    interleaved.data = samples.data();
    driver_->audioToInterleaved16(&frame, &interleaved);
    AudioSegmentMetadata metadata;
    // A packed format, so a single data pointer covers all channels.
    metadata.sampleFormat = AV_SAMPLE_FMT_S16;
    metadata.sampleRate = frame.sampleRate;
    metadata.channelCount = frame.channels;
    metadata.channelMask = AudioUtils::GetCaptureLayoutForChannelCount(frame.channels);
    metadata.sampleCount = frame.samples;
    // The capture clock counts microseconds, the segments milliseconds; the division drops the
    // remainder.
    metadata.timestamp = timestampUs / 1000;
    // Each frame's audio is not a whole number of milliseconds (1602 samples at 29.97 fps): the
    // segments take their time from every new block rather than counting on from the first one.
    StreamAudioSegment::CreateOrAddFromRawData(audioSegment_, {reinterpret_cast<const uint8_t*>(samples.data())},
                                               metadata, [this] {
                                                   for (const auto& segment : audioSegment_->segments)
                                                       BroadcastAudio(segment, false);
                                               });
}

} // namespace Halvoren::Stream
