/*
 * Chooses one platform capturer at construction and routes its output to the callbacks given to
 * StartCapture. Pictures come in two ways: through the handlers StartCapture installs, which end
 * in HandleVideoFrame, or through OnCaptureResult, which the desktop capturer calls with whole
 * desktop frames. Both try the GPU converter first, go on to swscale when that yields no buffer,
 * and then hand a built frame to the same callback. The capturer is started and stopped with
 * neither mutex held, because its handlers take those mutexes on their own threads.
 */
#include "capture/screen/ScreenCaptureImpl.h"

#include "capture/screen/HVPortalScreenCapturer.h"
#include "capture/screen/HVWebRTCScreenCapturer.h"
#include "capture/screen/HVX11ScreenCapturer.h"
#include "capture/screen/ScreenCaptureUtils.h"
#include "capture/screen/ScreenCastPortal.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/desktop_capture/DesktopFrame.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoFrameBufferPool.h"

#include <QPromise>

#include <stdexcept>

namespace Halvoren {

namespace {

constexpr const char* kCategory = "ScreenCapture";

// One row ties a capturer's format code to what both converters need, so a new picture format
// needs just a new row here. With planes at 2, ConvertVideoFrameGPU also passes on the offset and
// stride of the second plane.
struct PictureFormat {
    uint32_t pixelFormat;
    AVPixelFormat cpuFormat;
    VideoRange range;
    uint32_t tessalineCode;
    int planes;
};

// The captured picture formats, how swscale reads them and the converter's code for them.
const PictureFormat kPictureFormats[] = {
    {kScreenPixelFormatNV12Full, AV_PIX_FMT_NV12, VideoRange::Full, Tessaline::kPixelFormatNV12, 2},
    {kScreenPixelFormatNV12Video, AV_PIX_FMT_NV12, VideoRange::Limited, Tessaline::kPixelFormatNV12, 2},
    {kScreenPixelFormatBGRA, AV_PIX_FMT_BGRA, VideoRange::Full, Tessaline::kPixelFormatBGRA8, 1},
    {kScreenPixelFormatX2RGB10, AV_PIX_FMT_X2RGB10LE, VideoRange::Full, Tessaline::kPixelFormatX2RGB10, 1},
    {kScreenPixelFormatP410Full, AV_PIX_FMT_P410LE, VideoRange::Full, Tessaline::kPixelFormatP410, 2},
};

// Returns a pointer into the static table, or null for a code that is not listed. Both conversions
// then log the code and give no buffer, so a picture in an unlisted format is dropped.
const PictureFormat* FindPictureFormat(uint32_t pixelFormat)
{
    for (const auto& format : kPictureFormats)
        if (format.pixelFormat == pixelFormat)
            return &format;
    return nullptr;
}

} // namespace

ScreenCaptureImpl::ScreenCaptureImpl()
    : ScreenCaptureImpl([](RTC::DesktopCapturer::Callback* callback) -> std::shared_ptr<HVScreenCapturer> {
          // A Wayland desktop shows its own windows only to its portal (Xwayland's server sees only
          // the other Xwayland windows).
          if (ScreenCastPortal::IsWaylandSession())
              return std::make_shared<HVPortalScreenCapturer>();
          // Asked only after the Wayland test, since an X server can be reachable in a Wayland
          // session too.
          if (HVX11ScreenCapturer::IsSupported())
              return std::make_shared<HVX11ScreenCapturer>();
          // Only this capturer is given the callback, so its frames arrive in OnCaptureResult. The
          // two above have just the handlers that StartCapture sets.
          return std::make_shared<HVWebRTCScreenCapturer>(callback);
      })
{
}

// The factory runs while the first member is being initialised, before the mutexes and settings
// exist. It may store the callback pointer but must not call through it yet. It has to return a
// capturer, since listing, starting and stopping dereference it.
ScreenCaptureImpl::ScreenCaptureImpl(const CapturerFactory& factory)
    : capturer_(factory(this)), pool_(std::make_unique<RTC::VideoFrameBufferPool>())
{
    usesX11Capturer_ = dynamic_cast<HVX11ScreenCapturer*>(capturer_.get()) != nullptr;
}

ScreenCaptureImpl::~ScreenCaptureImpl()
{
    // The installed handlers hold a bare this pointer, so the capture has to end before the
    // members they use are destroyed.
    if (capturer_)
        capturer_->StopCapture();
    ReleaseConverter();
    capturer_.reset();
}

QFuture<ScreenCaptureImpl::SourceList> ScreenCaptureImpl::GetAvailableScreens()
{
    return List(false);
}

QFuture<ScreenCaptureImpl::SourceList> ScreenCaptureImpl::GetAvailableWindows()
{
    return List(true);
}

// Turns the capturer's completion callback into a future, so the caller need not wait for the
// listing.
QFuture<ScreenCaptureImpl::SourceList> ScreenCaptureImpl::List(bool windows)
{
    // QPromise can only be moved, so sharing it keeps the completion copyable. It also keeps the
    // promise alive until the capturer has answered; if the completion is dropped without being
    // called, QPromise cancels the future.
    auto promise = std::make_shared<QPromise<SourceList>>();
    auto future = promise->future();
    promise->start();
    auto completion = [promise](SourceList sources, std::string error) {
        // An error reaches the caller as an exception thrown when the result is read. An empty
        // list without an error is an ordinary result.
        if (!error.empty())
            promise->setException(std::make_exception_ptr(std::runtime_error(error)));
        else
            promise->addResult(std::move(sources));
        // Comes last on both paths, because a finished future takes no further results.
        promise->finish();
    };
    if (windows)
        capturer_->AvailableWindows(std::move(completion));
    else
        capturer_->AvailableScreens(std::move(completion));
    return future;
}

void ScreenCaptureImpl::ReleaseConverter()
{
    // ConvertVideoFrameGPU holds this mutex for its whole conversion, so the release waits for one
    // that is under way.
    std::lock_guard lock(videoMutex_);
    // The converter was made by the device and is let go before it.
    converter_.Release();
    device_.Release();
}

void ScreenCaptureImpl::StartCapture(ScreenshareSettings settings, VideoCallback onVideo, AudioCallback onAudio,
                                     WindowClosedCallback onWindowClosed)
{
    // Ends an earlier capture first, so a restart needs no separate StopCapture. It runs before
    // the lock is taken: a stop that waits for a handler blocked on videoMutex_ would otherwise
    // hang.
    capturer_->StopCapture();
    // No wide colour or HDR on this platform.
    settings.params.enableWideColor = false;
    settings.params.enableHDR = false;
    {
        std::lock_guard lock(videoMutex_);
        // Released even when the new settings ask for no GPU conversion, so a converter of the
        // previous capture does not linger.
        converter_.Release();
        device_.Release();
        settings_ = settings;
        if (settings.params.video.enableTessaline) {
            // If the device or the converter cannot be made, converter_ stays empty and the
            // capture still starts. Each picture then goes through swscale.
            if (Tessaline::Device::Create(device_) == Tessaline::kSuccess && device_)
                converter_ = device_->CreateVideoConverter();
            LOG(Logger::Info, kCategory, "GPU video conversion %s", converter_ ? "enabled" : "not available");
        }
        onVideo_ = onVideo;
        onWindowClosed_ = onWindowClosed;
        // Lets the new capture report a closed window once more.
        windowClosedReported_ = false;
    }
    {
        std::lock_guard lock(audioMutex_);
        onAudio_ = std::move(onAudio);
    }
    // Settings and handlers are all in place before StartCapture below, so the first picture or
    // sound block already finds them.
    capturer_->SetSettings(settings);
    capturer_->SetOnVideoFrame([this](uint32_t pixelFormat, int width, int height, size_t dataSize,
                                      const uint8_t* const planes[], const int strides[], VideoColorCharacteristics colour) {
        HandleVideoFrame(pixelFormat, width, height, dataSize, planes, strides, colour);
    });
    capturer_->SetOnAudioSegment([this](const std::vector<uint8_t*>& planes, int sampleFormat, int sampleRate,
                                        int channelCount, uint64_t channelMask, int frames, int64_t captureTimeUs) {
        // The segment says what the buffer really holds: its own channel count and layout.
        Stream::AudioSegment segment;
        segment.planes = planes;
        segment.sampleFormat = sampleFormat;
        segment.sampleRate = sampleRate;
        segment.channelCount = channelCount;
        segment.channelMask = channelMask;
        segment.sampleCount = frames;
        // Microseconds become whole milliseconds, rounded down: 1,234,567 becomes 1,234.
        segment.timestamp = captureTimeUs / 1000;
        // The audio callback runs with the mutex held, unlike the video one, which is copied out
        // first. It must therefore not call StartCapture on this object, which takes the same
        // mutex.
        std::lock_guard lock(audioMutex_);
        if (onAudio_)
            onAudio_(segment);
    });
    capturer_->SetOnWindowClosed([this] { ReportWindowClosed(); });
    capturer_->StartCapture(settings);
}

void ScreenCaptureImpl::StopCapture()
{
    capturer_->StopCapture();
    ReleaseConverter();
}

// Reached from the capturer's window-closed handler and from a permanent error in OnCaptureResult.
// The flag lets the first report through and swallows repeats until the next StartCapture.
void ScreenCaptureImpl::ReportWindowClosed()
{
    WindowClosedCallback callback;
    {
        std::lock_guard lock(videoMutex_);
        if (windowClosedReported_)
            return;
        windowClosedReported_ = true;
        callback = onWindowClosed_;
    }
    // Called after the lock is released, because the owner may answer by stopping the capture, and
    // ReleaseConverter takes the same mutex.
    if (callback)
        callback();
}

void ScreenCaptureImpl::HandleVideoFrame(uint32_t pixelFormat, int width, int height, size_t dataSize,
                                         const uint8_t* const planes[], const int strides[],
                                         const VideoColorCharacteristics& colour)
{
    Buffer buffer;
    VideoCallback callback;
    {
        std::lock_guard lock(videoMutex_);
        // Copied so that the callback later runs without the lock. With no callback set, the
        // costly conversion is skipped altogether.
        callback = onVideo_;
    }
    if (!callback)
        return;
    // Returns null at once when the settings leave the GPU off, so the CPU step below is the
    // normal path then, not just the fallback.
    buffer = ConvertVideoFrameGPU(dataSize, planes, strides, width, height, pixelFormat, colour);
    if (!buffer)
        buffer = ConvertVideoFrameCPU(dataSize, planes, strides, width, height, pixelFormat, colour);
    if (!buffer)
        return;
    // The timestamp is the time after conversion, not the time of capture. The colour space is the
    // one the capturer reported with this picture.
    callback(RTC::VideoFrame::Builder()
                 .set_video_frame_buffer(buffer)
                 .set_rotation(RTC::kVideoRotation_0)
                 .set_color_space(colour.ToWebRTC())
                 .set_timestamp_us(RTC::TimeMicros())
                 .build());
}

ScreenCaptureImpl::Buffer ScreenCaptureImpl::ConvertVideoFrameGPU(size_t dataSize, const uint8_t* const planes[],
                                                                  const int strides[], int width, int height,
                                                                  uint32_t pixelFormat,
                                                                  const VideoColorCharacteristics& colour)
{
    // Held to the end, since the converter, the settings and the device must not be swapped by a
    // restart during the conversion.
    std::lock_guard lock(videoMutex_);
    if (!settings_.params.video.enableTessaline)
        return nullptr;
    if (!converter_) {
        LOG(Logger::Error, kCategory, "Trying to perform GPU video conversion with no converter");
        return nullptr;
    }
    const PictureFormat* format = FindPictureFormat(pixelFormat);
    if (!format) {
        LOG(Logger::Error, kCategory, "Unexpected pixel format: 0x%x", pixelFormat);
        return nullptr;
    }
    Tessaline::FrameDescription source;
    source.data = const_cast<uint8_t*>(planes[0]);
    if (format->planes == 2) {
        source.dataSize = dataSize;
        // The converter gets one base pointer plus offsets, so both planes must lie in one block
        // with the second behind the first. For 1920x1080 NV12 with a stride of 1920 and no
        // padding the offset is 1920 * 1080 = 2,073,600.
        source.planeOffsets = {0, size_t(planes[1] - planes[0])};
    }
    source.firstStride = uint32_t(strides[0]);
    source.secondStride = format->planes == 2 ? uint32_t(strides[1]) : 0;
    source.width = uint32_t(width);
    source.height = uint32_t(height);
    source.pixelFormat = format->tessalineCode;
    source.fullRange = format->range == VideoRange::Full ? 1 : 0;
    // Matrix code 9 selects BT.2020; any other value is treated as BT.709. The target is described
    // with the same matrix, so the matrix does not change on the way.
    source.matrix = colour.lumaChromaMatrix == LumaChromaMatrix(9) ? Tessaline::kMatrixBT2020NCL : Tessaline::kMatrixBT709;

    int targetWidth = 0;
    int targetHeight = 0;
    // This path can shrink the picture to the stream's resolution, whereas the CPU path keeps the
    // size it is given.
    ScreenCaptureUtils::FitIntoResolution(width, height, settings_.params.video.resolution, targetWidth, targetHeight);
    const StreamPixelFormat targetFormat = settings_.params.video.pixelFormat;
    auto buffer = ScreenCaptureUtils::CreateTargetBuffer(targetFormat, targetWidth, targetHeight, pool_.get());
    Tessaline::FrameDescription target;
    if (!buffer || !ScreenCaptureUtils::DescribeTargetBuffer(buffer, targetFormat, source.matrix, target)) {
        LOG(Logger::Error, kCategory, "Unexpected target pixel format: %d", int(targetFormat));
        return nullptr;
    }
    // On failure the buffer is dropped and HandleVideoFrame converts the same picture with
    // swscale.
    if (converter_->Convert(source, target) != Tessaline::kSuccess)
        return nullptr;
    return buffer;
}

ScreenCaptureImpl::Buffer ScreenCaptureImpl::ConvertVideoFrameCPU(size_t, const uint8_t* const planes[],
                                                                  const int strides[], int width, int height,
                                                                  uint32_t pixelFormat,
                                                                  const VideoColorCharacteristics& colour)
{
    const PictureFormat* format = FindPictureFormat(pixelFormat);
    if (!format) {
        LOG(Logger::Error, kCategory, "Unexpected pixel format: 0x%x", pixelFormat);
        return nullptr;
    }
    StreamPixelFormat targetFormat;
    {
        // Just the format is read under the lock; the slower swscale work runs outside it.
        std::lock_guard lock(videoMutex_);
        targetFormat = settings_.params.video.pixelFormat;
    }
    // The capturer delivers the final size; nothing is scaled here.
    return ScreenCaptureUtils::ConvertVideoFrameCPU(planes, strides, width, height, format->cpuFormat, format->range,
                                                    width, height, targetFormat, colour.lumaChromaMatrix, pool_.get());
}

void ScreenCaptureImpl::OnCaptureResult(RTC::DesktopCapturer::Result result, std::unique_ptr<RTC::DesktopFrame> frame)
{
    ScreenshareSettings settings;
    Tessaline::VideoConverter* converter = nullptr;
    VideoCallback callback;
    {
        // One snapshot under the lock, so the whole frame is handled with settings and callback of
        // the same capture.
        std::lock_guard lock(videoMutex_);
        settings = settings_;
        converter = settings.params.video.enableTessaline ? converter_.get() : nullptr;
        callback = onVideo_;
    }
    // Source type 1 is a window. A permanent error on a screen share does not end it but falls to
    // the check below, where the frame is skipped.
    if (result == RTC::DesktopCapturer::Result::ERROR_PERMANENT && settings.params.sourceType == 1) {
        // The shared window is gone; the owner ends the share.
        ReportWindowClosed();
        return;
    }
    if (result != RTC::DesktopCapturer::Result::SUCCESS || !frame)
        return;
    Buffer buffer;
    if (converter)
        buffer = ScreenCaptureUtils::ConvertVideoFrameGPU(*frame, settings.params.video, converter);
    if (!buffer)
        buffer = ScreenCaptureUtils::ConvertVideoFrameCPU(*frame, settings.params.video);
    if (!buffer || !callback)
        return;
    // The id keeps the low 16 bits of the capturer's id: 0x12345 becomes 0x2345. No colour space
    // is set here, unlike in HandleVideoFrame.
    callback(RTC::VideoFrame::Builder()
                 .set_video_frame_buffer(buffer)
                 .set_rotation(RTC::kVideoRotation_0)
                 .set_timestamp_us(RTC::TimeMicros())
                 .set_id(uint16_t(frame->capturer_id() & 0xffff))
                 .build());
}

} // namespace Halvoren
