// The synthetic camera: lavfi "testsrc2" frames behind the camera interface, for machines without a
// V4L2 node (every test machine here). Its format list is its own, shaped like a webcam's.
#include "capture/device/CameraBackend.h"

#include "log/Logger.h"

namespace Halvoren {

namespace {
using namespace CameraFormats;

FrameRateRange Span(int minRate, int maxRate)
{
    return {double(minRate), double(maxRate), {1, maxRate}, {1, minRate}};
}

FrameRateRange Fixed(int rate)
{
    return Span(rate, rate);
}

class SyntheticCameraBackend : public CameraBackend {
public:
    explicit SyntheticCameraBackend(int count) : count_(count) {}

    std::vector<CameraDeviceInfo> ListDevices() override
    {
        std::vector<CameraDeviceInfo> devices;
        for (int i = 0; i < count_; ++i) {
            CameraDeviceInfo device;
            device.path = std::to_string(i);
            device.busInfo = "synthetic:" + std::to_string(i);
            device.name = i == 0 ? "Synthetic Camera" : "Synthetic Camera " + std::to_string(i + 1);
            device.formats = {
                {kYUYV, 640, 480, {Span(1, 30)}},
                {kNV12, 640, 360, {Span(1, 30)}},
                {kNV12, 1280, 720, {Span(1, 30), Fixed(60)}},
                {kYUYV, 1920, 1080, {Fixed(30), Fixed(15)}},
            };
            devices.push_back(std::move(device));
        }
        return devices;
    }

    Input InputFor(const CameraDeviceInfo&, const Format& format, FrameInterval interval) override
    {
        const char* pixelFormat = format.pixelFormat == kNV12 ? "nv12" : "yuyv422";
        // realtime paces the generator like a camera.
        const std::string graph = "testsrc2=size=" + std::to_string(format.width) + "x" + std::to_string(format.height) +
                                  ":rate=" + std::to_string(interval.denominator) + "/" + std::to_string(interval.numerator) +
                                  ",format=" + pixelFormat + ",realtime";
        return {"lavfi", graph, {}};
    }

private:
    const int count_;
};
} // namespace

std::shared_ptr<CameraBackend> CreateSyntheticCameraBackend(int cameraCount)
{
    return std::make_shared<SyntheticCameraBackend>(cameraCount);
}

} // namespace Halvoren
