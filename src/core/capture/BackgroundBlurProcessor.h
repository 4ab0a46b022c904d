#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "video/WebRTCVideoFrameProcessor.h"

namespace Halvoren {

// Blurs what is behind the person in a frame: a small segmentation network finds the person, the
// background is blurred at a reduced size and the sharp person is laid over it. Any failure hands the
// frame back unchanged. One lock serialises frames and settings: ProcessFrame on the capture's
// delivery thread, the setters from the settings' caller.
class BackgroundBlurProcessor : public WebRTCVideoFrameProcessor {
public:
    BackgroundBlurProcessor();
    ~BackgroundBlurProcessor() override;

    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    // Values below 2 give 1.
    void SetBlurSigma(int sigma);
    RTC::VideoFrame ProcessFrame(const RTC::VideoFrame& frame) override;

    // Another network in place of the compiled-in one (tests): read on the next frame processed. The
    // data must outlive the processor.
    void SetModelForTesting(const void* data, size_t size);
    // How long a mask is reused (33 ms); the taps of the last blur kernel.
    void SetMaskReuseForTesting(int64_t milliseconds);
    int GetKernelSizeForTesting();
    // The mask of the last frame at frame size, row by row (empty before one).
    std::vector<float> GetMaskForTesting(int& width, int& height);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoren
