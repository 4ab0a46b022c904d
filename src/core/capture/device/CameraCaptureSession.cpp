/*
 * Runs one camera capture on a worker thread, from a delayed start to the hand-over of finished
 * I420 frames. StartCapture ends any earlier capture, makes a fresh stop flag and launches Run,
 * which waits, picks a format and interval through CameraFormats, opens the input the backend
 * describes and loops over its packets. StopCapture raises that flag, wakes the wait, joins the
 * thread and then reports the stop. The flag also reaches FFmpeg through Interrupt, so that a
 * blocked read gives up too.
 */
#include "capture/device/CameraCaptureSession.h"

#include <chrono>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}
#include <libyuv/convert.h>
#include <libyuv/scale.h>
#include <libyuv/video_common.h>

#include "colour/VideoColorCharacteristics.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/I420Buffer.h"

namespace Halvoren {

namespace {
const char* kCategory = "DeviceCapture";
// A start waits this long first, so a quick stop or restart never opens the device at all.
constexpr auto kSetupDelay = std::chrono::milliseconds(250);

// YUYV and YUY2 are the same byte order under two names. Any code other than NV12 and MJPEG is
// read as YUY2, so a format added to IsSupportedPixelFormat needs its own branch here.
uint32_t LibyuvFourCC(uint32_t pixelFormat)
{
    if (pixelFormat == CameraFormats::kNV12)
        return libyuv::FOURCC_NV12;
    if (pixelFormat == CameraFormats::kMJPEG)
        return libyuv::FOURCC_MJPG;
    return libyuv::FOURCC_YUY2;
}

// FFmpeg polls this during blocking calls and abandons the call on a nonzero result. The flag is a
// bare pointer and has to outlive the input: Run keeps its shared_ptr in a local declared before
// the context, so the context is closed first.
int Interrupt(void* flag)
{
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
} // namespace

CaptureSessionNotifications* CaptureSessionNotifications::Default()
{
    static CaptureSessionNotifications notifications;
    return &notifications;
}

CameraCaptureSession::CameraCaptureSession()
{
    static std::once_flag registered;
    std::call_once(registered, [] { avdevice_register_all(); });
}

CameraCaptureSession::~CameraCaptureSession()
{
    StopCapture();
}

void CameraCaptureSession::StartCapture(std::shared_ptr<CameraBackend> backend, CameraDeviceInfo device, int width,
                                        int height, double frameRate, FrameHandler handler)
{
    StopCapture();
    std::lock_guard lock(mutex_);
    stop_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, backend = std::move(backend), device = std::move(device), width, height, frameRate,
                           handler = std::move(handler)] { Run(backend, device, width, height, frameRate, handler); });
}

// With nothing running the swap yields an empty thread and no stop is reported. The frame handler
// must not call this, because it runs on the very thread being joined.
void CameraCaptureSession::StopCapture()
{
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (stop_)
            *stop_ = true;
        thread.swap(thread_);
    }
    wake_.notify_all();
    // Joined without mutex_, because Run locks it for the delay and again to set running_; joining
    // under it would deadlock.
    if (thread.joinable())
        thread.join();
    std::optional<CameraDeviceInfo> stopped;
    {
        // Read after the join, since Run may still set running_ while the join waits.
        std::lock_guard lock(mutex_);
        stopped.swap(running_);
    }
    if (stopped)
        Q_EMIT CaptureSessionNotifications::Default()->DidStopRunning(*stopped);
}

void CameraCaptureSession::Run(std::shared_ptr<CameraBackend> backend, CameraDeviceInfo device, int width, int height,
                               double frameRate, FrameHandler handler)
{
    std::shared_ptr<std::atomic<bool>> stop;
    {
        std::unique_lock lock(mutex_);
        stop = stop_;
        // True only when the flag was raised, say by a stop after 100 ms; that start then ends
        // without a single signal. Once the full delay has passed it is false and setup goes on.
        if (wake_.wait_for(lock, kSetupDelay, [&] { return stop->load(); }))
            return;
    }
    Q_EMIT CaptureSessionNotifications::Default()->WillStartRunning(device);
    const auto candidates = CameraFormats::Candidates(device.formats);
    const auto chosen = CameraFormats::ChooseFormat(candidates, width, height);
    if (!chosen) {
        LOG(Logger::Error, kCategory, "Failed to set up capture session: %s offers no format", device.name.c_str());
        return;
    }
    const auto& format = candidates[*chosen];
    LOG(Logger::Info, kCategory, "Device: %s | ActiveDeviceFormat %dx%d %s", device.name.c_str(), format.width,
        format.height, CameraFormats::FourCCName(format.pixelFormat).c_str());
    const auto interval = CameraFormats::ChooseFrameInterval(format.rates, frameRate, {1, 30});
    LOG(Logger::Debug, kCategory, "Frame interval: %lld/%d", static_cast<long long>(interval.numerator), interval.denominator);

    const auto input = backend->InputFor(device, format, interval);
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : input.options)
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    AVFormatContext* raw = avformat_alloc_context();
    raw->interrupt_callback = {Interrupt, stop.get()};
    // On failure this call frees raw itself, so the closing pointer takes ownership only after the
    // check. Options it did not recognise are left in the dictionary, which is freed on both
    // paths.
    const int opened = avformat_open_input(&raw, input.url.c_str(), av_find_input_format(input.format.c_str()), &options);
    av_dict_free(&options);
    if (opened < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(opened, text, sizeof(text));
        LOG(Logger::Error, kCategory, "Failed to set up capture session: %s: %s", device.name.c_str(), text);
        return;
    }
    std::unique_ptr<AVFormatContext, InputCloser> context(raw);
    {
        std::lock_guard lock(mutex_);
        running_ = device;
    }
    Q_EMIT CaptureSessionNotifications::Default()->DidStartRunning(device);

    const auto output = CameraFormats::TargetSize({width, height}, {format.width, format.height});
    const uint32_t fourcc = LibyuvFourCC(format.pixelFormat);
    const auto colorSpace = VideoColorCharacteristics::BT709().ToWebRTC();
    AVPacket* packet = av_packet_alloc();
    // A failed read also ends the loop; running_ then stays set, and the stop signal comes with
    // the next StopCapture.
    while (!*stop && av_read_frame(context.get(), packet) >= 0) {
        auto full = RTC::I420Buffer::Create(format.width, format.height);
        const int converted = libyuv::ConvertToI420(packet->data, size_t(packet->size), full->MutableDataY(), full->StrideY(),
                                                    full->MutableDataU(), full->StrideU(), full->MutableDataV(),
                                                    full->StrideV(), 0, 0, format.width, format.height, format.width,
                                                    format.height, libyuv::kRotate0, fourcc);
        av_packet_unref(packet);
        if (converted != 0) {
            LOG(Logger::Warning, kCategory, "Frame of %s could not be converted, dropped", device.name.c_str());
            continue;
        }
        RTC::scoped_refptr<RTC::I420Buffer> buffer = full;
        // ChooseFormat skips formats with a larger area than the target, so scaling happens just
        // when none fits and the first candidate is used.
        if (output.width != format.width || output.height != format.height) {
            buffer = RTC::I420Buffer::Create(output.width, output.height);
            libyuv::I420Scale(full->DataY(), full->StrideY(), full->DataU(), full->StrideU(), full->DataV(), full->StrideV(),
                              format.width, format.height, buffer->MutableDataY(), buffer->StrideY(),
                              buffer->MutableDataU(), buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(),
                              output.width, output.height, libyuv::kFilterBox);
        }
        handler(RTC::VideoFrame::Builder()
                    .set_video_frame_buffer(buffer)
                    .set_color_space(colorSpace)
                    .set_timestamp_us(RTC::TimeMicros())
                    .build());
    }
    av_packet_free(&packet);
}

} // namespace Halvoren
