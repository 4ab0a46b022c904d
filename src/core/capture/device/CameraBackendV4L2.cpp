// Cameras from V4L2 capture nodes (/dev/video*): their capabilities, formats, sizes and intervals.
#include "capture/device/CameraBackend.h"

#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "log/Logger.h"

namespace Halvoren {

namespace {
const char* kCategory = "DeviceCapture";

// Repeats a call that a signal interrupted, so that a signal is not taken for the end of an
// enumeration. Other failures come back as -1.
int Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

// V4L2 gives the seconds per frame, so the rate is the inverse: 1001/30000 s becomes about 29.97.
// A zero numerator yields 0 instead of a division by zero.
double Rate(const v4l2_fract& interval)
{
    return interval.numerator ? double(interval.denominator) / interval.numerator : 0.0;
}

CameraFormats::FrameInterval Interval(const v4l2_fract& interval)
{
    return {int64_t(interval.numerator), int32_t(interval.denominator)};
}

// The driver is asked index by index until it refuses, so a size without listed intervals gives an
// empty vector. Rates go in as low then high, intervals as shortest then longest: a span from 1/60
// s to 1/5 s becomes 5, 60, 1/60, 1/5.
std::vector<CameraFormats::FrameRateRange> Rates(int fd, uint32_t pixelFormat, uint32_t width, uint32_t height)
{
    std::vector<CameraFormats::FrameRateRange> rates;
    v4l2_frmivalenum interval {};
    interval.pixel_format = pixelFormat;
    interval.width = width;
    interval.height = height;
    for (interval.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            const double rate = Rate(interval.discrete);
            rates.push_back({rate, rate, Interval(interval.discrete), Interval(interval.discrete)});
        } else {
            // Stepwise and continuous: the whole span (the shortest interval is the highest rate).
            rates.push_back({Rate(interval.stepwise.max), Rate(interval.stepwise.min), Interval(interval.stepwise.min),
                             Interval(interval.stepwise.max)});
            // This one entry already covers the span, so there is no further index to ask for.
            break;
        }
    }
    return rates;
}

// Two nested enumerations, pixel formats outside and their sizes inside, with the intervals
// fetched for each size. The result keeps the driver's order, and the descriptor must stay open
// throughout.
std::vector<CameraFormats::Format> Formats(int fd)
{
    std::vector<CameraFormats::Format> formats;
    v4l2_fmtdesc description {};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; Ioctl(fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
        if (!CameraFormats::IsSupportedPixelFormat(description.pixelformat))
            continue;
        v4l2_frmsizeenum size {};
        size.pixel_format = description.pixelformat;
        for (size.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                formats.push_back({description.pixelformat, int(size.discrete.width), int(size.discrete.height),
                                   Rates(fd, description.pixelformat, size.discrete.width, size.discrete.height)});
            } else {
                // A range of sizes: its largest stands for it.
                formats.push_back({description.pixelformat, int(size.stepwise.max_width), int(size.stepwise.max_height),
                                   Rates(fd, description.pixelformat, size.stepwise.max_width, size.stepwise.max_height)});
                break;
            }
        }
    }
    return formats;
}

// Holds no state: a listing opens each node, reads it and closes it again, and InputFor only
// builds a description from what the caller passes back.
class V4L2CameraBackend : public CameraBackend {
public:
    std::vector<CameraDeviceInfo> ListDevices() override
    {
        std::vector<std::string> paths;
        std::error_code error;
        // With the error code, a /dev that cannot be opened gives an empty loop instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
            const auto name = entry.path().filename().string();
            if (name.rfind("video", 0) == 0)
                paths.push_back(entry.path().string());
        }
        // Directory order is unspecified, so sorting makes the list repeatable. The comparison is
        // textual: /dev/video10 comes before /dev/video2.
        std::sort(paths.begin(), paths.end());
        std::vector<CameraDeviceInfo> devices;
        for (const auto& path : paths) {
            // Non-blocking, so that a busy driver does not stall the listing; close-on-exec keeps
            // the descriptor out of child processes. A node that cannot be opened is left out.
            const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            v4l2_capability capability {};
            if (Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
                // The capabilities field describes the whole physical device, device_caps just
                // this node. Where the driver fills in the latter it has to be used, or a camera's
                // metadata node would appear to capture video too.
                const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                                       : capability.capabilities;
                // Metadata and output nodes of the same camera are not cameras of their own.
                if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING)) {
                    CameraDeviceInfo device;
                    device.path = path;
                    device.name = reinterpret_cast<const char*>(capability.card);
                    device.busInfo = reinterpret_cast<const char*>(capability.bus_info);
                    // The identifier is made from busInfo, so a driver that reports none falls
                    // back to the node's path.
                    if (device.busInfo.empty())
                        device.busInfo = path;
                    device.formats = Formats(fd);
                    devices.push_back(std::move(device));
                }
            }
            // Reached for each node that was opened, whether or not it qualified; an early
            // continue above would leak the descriptor.
            close(fd);
        }
        return devices;
    }

    Input InputFor(const CameraDeviceInfo& device, const CameraFormats::Format& format,
                   CameraFormats::FrameInterval interval) override
    {
        // Pixel formats other than the two tested here are requested as yuyv422.
        const char* inputFormat = format.pixelFormat == CameraFormats::kMJPEG  ? "mjpeg"
                                  : format.pixelFormat == CameraFormats::kNV12 ? "nv12"
                                                                              : "yuyv422";
        LOG(Logger::Debug, kCategory, "Opening %s as %s %dx%d at %lld/%d s", device.path.c_str(), inputFormat,
            format.width, format.height, static_cast<long long>(interval.numerator), interval.denominator);
        // FFmpeg wants frames per second, so the interval is turned over: 1/30 s becomes "30/1"
        // and 1001/30000 s becomes "30000/1001". Passing the fraction keeps such rates exact,
        // which a rounded decimal would not.
        return {"video4linux2",
                device.path,
                {{"input_format", inputFormat},
                 {"video_size", std::to_string(format.width) + "x" + std::to_string(format.height)},
                 {"framerate", std::to_string(interval.denominator) + "/" + std::to_string(interval.numerator)}}};
    }
};
} // namespace

std::shared_ptr<CameraBackend> CreateV4L2CameraBackend()
{
    return std::make_shared<V4L2CameraBackend>();
}

} // namespace Halvoren
