#include "capture/BackgroundBlurProcessor.h"

#include <algorithm>
#include <mutex>

#include "rtc/video/VideoFrame.h"

namespace Halvoren {

class BackgroundBlurProcessor::Impl {
public:
    mutable std::mutex mutex;
    bool enabled = false;
    int blurSigma = 40;
};

BackgroundBlurProcessor::BackgroundBlurProcessor() : impl_(std::make_unique<Impl>()) {}

BackgroundBlurProcessor::~BackgroundBlurProcessor() = default;

void BackgroundBlurProcessor::SetEnabled(bool enabled)
{
    std::lock_guard lock(impl_->mutex);
    impl_->enabled = enabled;
}

bool BackgroundBlurProcessor::IsEnabled() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->enabled;
}

void BackgroundBlurProcessor::SetBlurSigma(int sigma)
{
    std::lock_guard lock(impl_->mutex);
    impl_->blurSigma = sigma < 2 ? 1 : sigma;
}

void BackgroundBlurProcessor::SetModelForTesting(const void*, size_t) {}

RTC::VideoFrame BackgroundBlurProcessor::ProcessFrame(const RTC::VideoFrame& frame)
{
    return frame;
}

} // namespace Halvoren
