#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/device/CameraFormats.h"

namespace Halvoren {

// One camera as its driver describes it.
struct CameraDeviceInfo {
    std::string path;    // what the capture opens
    std::string busInfo; // stable across runs: the identifier is made from it
    std::string name;
    std::vector<CameraFormats::Format> formats;
};

// Where cameras come from: V4L2 capture nodes, or the synthetic camera that tests use behind the
// same interface. Lists are made afresh at each call; any thread.
class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual std::vector<CameraDeviceInfo> ListDevices() = 0;
    // The FFmpeg input that delivers the device's frames in the chosen format: input format name, URL
    // and options (video_size, framerate, input_format as the input knows them).
    struct Input {
        std::string format;
        std::string url;
        std::vector<std::pair<std::string, std::string>> options;
    };
    virtual Input InputFor(const CameraDeviceInfo& device, const CameraFormats::Format& format,
                           CameraFormats::FrameInterval interval) = 0;

    // The process's backend: V4L2, unless HALVOREN_SYNTHETIC_CAMERA is set, the profile's setting
    // DevelopmentSyntheticCamera is true, or a test installed another.
    static std::shared_ptr<CameraBackend> Current();
    static void SetCurrent(std::shared_ptr<CameraBackend> backend);
};

// A development setting (off unless set): the profile sees the synthetic camera instead of real ones.
inline constexpr char SyntheticCameraConfigKey[] = "DevelopmentSyntheticCamera";

std::shared_ptr<CameraBackend> CreateV4L2CameraBackend();
// A camera of lavfi "testsrc2" frames with a format list of its own (NV12 and YUYV sizes). The count
// lets tests have several.
std::shared_ptr<CameraBackend> CreateSyntheticCameraBackend(int cameraCount = 1);

} // namespace Halvoren
