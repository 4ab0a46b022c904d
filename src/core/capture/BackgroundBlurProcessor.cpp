#include "capture/BackgroundBlurProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <libyuv.h>

#include "capture/SegmentationModel.h"
#include "log/Logger.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"

namespace Halvoren {

namespace {
const char* kCategory = "BackgroundBlur";
const char* kModelName = "embedded:selfieseg";
constexpr int64_t kMaskReuseMs = 33;
constexpr int kMaxKernel = 31;

int64_t SteadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

class BackgroundBlurProcessor::Impl {
public:
    RTC::VideoFrame Process(const RTC::VideoFrame& frame);

    bool enabled = false;
    bool initAttempted = false;
    bool modelLoaded = false;
    std::mutex mutex;
    cv::dnn::Net net;
    std::string modelName;
    const void* modelData = kSelfieSegmentationONNXModel;
    size_t modelSize = kSelfieSegmentationONNXModelSize;
    cv::Mat cachedMask;
    bool cachedMaskValid = false;
    int64_t lastInferenceNs = 0;
    int64_t maskReuseMs = kMaskReuseMs;
    cv::Size netSize {256, 256};
    int blurSigma = 40;
    cv::Mat kernel;
    int kernelSize = 0;
    float kernelSigma = -1;
    // Working matrices, kept so that steady processing reuses their memory.
    cv::Mat smallPacked, smallFrame, smallMask, mask, chromaMask, smallWeight, smallFloat, weight3, weighted,
        blurredWeight, blurredWeight3, blurredWeighted, normalised, background8, backgroundPacked;

private:
    bool EnsureInitialized();
    cv::Mat CreateBlob(const cv::Mat& bgr);
    bool ExtractMask(const cv::Mat& output, cv::Mat& map);
    void UpdateKernel();
};

bool BackgroundBlurProcessor::Impl::EnsureInitialized()
{
    if (initAttempted)
        return modelLoaded;
    initAttempted = true;
    try {
        std::vector<uchar> buffer(static_cast<const uchar*>(modelData), static_cast<const uchar*>(modelData) + modelSize);
        net = cv::dnn::readNetFromONNX(buffer);
    } catch (const cv::Exception& e) {
        LOG(Logger::Error, kCategory, "OpenCV DNN init error: %s", e.what());
        modelLoaded = false;
        return false;
    }
    modelLoaded = !net.empty();
    if (!modelLoaded) {
        LOG(Logger::Error, kCategory, "Failed to load embedded segmentation model");
        return false;
    }
    modelName = kModelName;
    LOG(Logger::Debug, kCategory, "Loaded segmentation model: %s (%zu bytes)", modelName.c_str(), modelSize);
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return true;
}

// NHWC float RGB in 0..1, as the network takes it.
cv::Mat BackgroundBlurProcessor::Impl::CreateBlob(const cv::Mat& bgr)
{
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    cv::Mat floats;
    rgb.convertTo(floats, CV_32FC3, 1.0 / 255.0);
    if (!floats.isContinuous())
        floats = floats.clone();
    const int shape[] = {1, netSize.height, netSize.width, 3};
    cv::Mat blob(4, shape, CV_32F);
    const size_t rowBytes = size_t(netSize.width) * 3 * sizeof(float);
    for (int y = 0; y < netSize.height; ++y)
        std::memcpy(blob.ptr<float>() + size_t(y) * netSize.width * 3, floats.ptr<float>(y), rowBytes);
    return blob;
}

// One map of the output, NHWC with one channel or NCHW with one channel; shares the output's memory.
bool BackgroundBlurProcessor::Impl::ExtractMask(const cv::Mat& output, cv::Mat& map)
{
    if (output.dims != 4 || output.type() != CV_32F)
        return false;
    if (output.size[3] == 1)
        map = cv::Mat(output.size[1], output.size[2], CV_32F, const_cast<float*>(output.ptr<float>()));
    else if (output.size[1] == 1)
        map = cv::Mat(output.size[2], output.size[3], CV_32F, const_cast<float*>(output.ptr<float>()));
    else
        return false;
    return true;
}

void BackgroundBlurProcessor::Impl::UpdateKernel()
{
    const float sigma = std::max(0.2f * float(blurSigma), 0.8f);
    int size = 2 * int(std::ceil(3 * sigma)) + 1;
    if (size < 4)
        size = 3;
    size = std::min(size, kMaxKernel) | 1;
    if (!kernel.empty() && size == kernelSize && std::abs(sigma - kernelSigma) <= 0.001f)
        return;
    kernel = cv::getGaussianKernel(size, sigma, CV_32F);
    kernelSize = size;
    kernelSigma = sigma;
}

namespace {
// Blends one plane: the frame where the mask is 1, the background where it is 0.
void BlendPlane(const uint8_t* frame, int frameStride, const uint8_t* background, int backgroundStride,
                const cv::Mat& mask, uint8_t* out, int outStride)
{
    for (int y = 0; y < mask.rows; ++y) {
        const uint8_t* a = frame + size_t(y) * frameStride;
        const uint8_t* b = background + size_t(y) * backgroundStride;
        const float* m = mask.ptr<float>(y);
        uint8_t* o = out + size_t(y) * outStride;
        for (int x = 0; x < mask.cols; ++x)
            o[x] = uint8_t(float(b[x]) + (float(a[x]) - float(b[x])) * m[x] + 0.5f);
    }
}
} // namespace

// The frame stays in 4:2:0 throughout: the network and the blur work on a 256 x 256 copy, and the
// blurred background is scaled back and blended plane by plane (the colour conversion is linear, so
// blending the planes is blending the colours), sparing two full-size colour conversions.
RTC::VideoFrame BackgroundBlurProcessor::Impl::Process(const RTC::VideoFrame& frame)
{
    if (!enabled || !EnsureInitialized())
        return frame;
    const auto i420 = frame.video_frame_buffer()->ToI420();
    if (!i420)
        return frame;
    const int w = i420->width();
    const int h = i420->height();
    // The packed 4:2:0 layout holds h/2 chroma rows of w/2 bytes: only even sizes fit.
    if (w < 2 || h < 2 || w % 2 != 0 || h % 2 != 0)
        return frame;
    const int cw = w / 2;
    const int ch = h / 2;
    const int sw = netSize.width;
    const int sh = netSize.height;

    // The small frame, packed 4:2:0 and then BGR: the network's input and the background's source.
    smallPacked.create(sh + sh / 2, sw, CV_8UC1);
    uint8_t* smallU = smallPacked.ptr(sh);
    uint8_t* smallV = smallU + size_t(sw / 2) * (sh / 2);
    libyuv::I420Scale(i420->DataY(), i420->StrideY(), i420->DataU(), i420->StrideU(), i420->DataV(), i420->StrideV(),
                      w, h, smallPacked.ptr(0), sw, smallU, sw / 2, smallV, sw / 2, sw, sh, libyuv::kFilterBilinear);
    cv::cvtColor(smallPacked, smallFrame, cv::COLOR_YUV2BGR_I420);

    const int64_t now = SteadyNanos();
    if (!cachedMaskValid || now - lastInferenceNs >= maskReuseMs * 1000000) {
        net.setInput(CreateBlob(smallFrame));
        const cv::Mat output = net.forward();
        cv::Mat map;
        if (!ExtractMask(output, map))
            return frame;
        cv::Mat clamped = cv::min(cv::max(map, 0.0), 1.0);
        cv::bilateralFilter(clamped, smallMask, 3, 10, 10, cv::BORDER_REFLECT_101);
        smallMask = cv::min(cv::max(smallMask, 0.0), 1.0);
        if (smallMask.size() != netSize)
            cv::resize(smallMask, smallMask, netSize, 0, 0, cv::INTER_LINEAR);
        // Bilinear, not bicubic: a third of the cost at 720p, and the mask is smooth already.
        cv::resize(smallMask, cachedMask, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
        cachedMaskValid = true;
        lastInferenceNs = now;
    }
    if (cachedMask.cols == w && cachedMask.rows == h)
        mask = cachedMask;
    else
        cv::resize(cachedMask, mask, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    cv::resize(smallMask, chromaMask, cv::Size(cw, ch), 0, 0, cv::INTER_LINEAR);

    // The background: the small frame blurred with the background's weight and normalised by the
    // blurred weight, so the person does not bleed into it.
    smallWeight = 1.0 - smallMask;
    smallFrame.convertTo(smallFloat, CV_32FC3, 1.0 / 255.0);
    UpdateKernel();
    cv::merge(std::vector<cv::Mat> {smallWeight, smallWeight, smallWeight}, weight3);
    cv::multiply(smallFloat, weight3, weighted);
    cv::sepFilter2D(smallWeight, blurredWeight, CV_32F, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    blurredWeight = cv::max(blurredWeight, 0.0001);
    cv::sepFilter2D(weighted, blurredWeighted, CV_32F, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    cv::merge(std::vector<cv::Mat> {blurredWeight, blurredWeight, blurredWeight}, blurredWeight3);
    cv::divide(blurredWeighted, blurredWeight3, normalised);
    normalised.convertTo(background8, CV_8UC3, 255.0);
    cv::cvtColor(background8, backgroundPacked, cv::COLOR_BGR2YUV_I420);

    auto out = RTC::I420Buffer::Create(w, h);
    auto background = RTC::I420Buffer::Create(w, h);
    if (!out || !background)
        return frame;
    const uint8_t* bgU = backgroundPacked.ptr(sh);
    const uint8_t* bgV = bgU + size_t(sw / 2) * (sh / 2);
    libyuv::I420Scale(backgroundPacked.ptr(0), sw, bgU, sw / 2, bgV, sw / 2, sw, sh, background->MutableDataY(),
                      background->StrideY(), background->MutableDataU(), background->StrideU(),
                      background->MutableDataV(), background->StrideV(), w, h, libyuv::kFilterBilinear);
    BlendPlane(i420->DataY(), i420->StrideY(), background->DataY(), background->StrideY(), mask, out->MutableDataY(),
               out->StrideY());
    BlendPlane(i420->DataU(), i420->StrideU(), background->DataU(), background->StrideU(), chromaMask,
               out->MutableDataU(), out->StrideU());
    BlendPlane(i420->DataV(), i420->StrideV(), background->DataV(), background->StrideV(), chromaMask,
               out->MutableDataV(), out->StrideV());
    return RTC::VideoFrame::Builder()
        .set_video_frame_buffer(out)
        .set_timestamp_us(frame.timestamp_us())
        .set_rotation(frame.rotation())
        .set_color_space(frame.color_space())
        .build();
}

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

void BackgroundBlurProcessor::SetModelForTesting(const void* data, size_t size)
{
    std::lock_guard lock(impl_->mutex);
    impl_->modelData = data;
    impl_->modelSize = size;
    impl_->initAttempted = false;
    impl_->modelLoaded = false;
    impl_->cachedMaskValid = false;
}

void BackgroundBlurProcessor::SetMaskReuseForTesting(int64_t milliseconds)
{
    std::lock_guard lock(impl_->mutex);
    impl_->maskReuseMs = milliseconds;
}

int BackgroundBlurProcessor::GetKernelSizeForTesting()
{
    std::lock_guard lock(impl_->mutex);
    return impl_->kernelSize;
}

std::vector<float> BackgroundBlurProcessor::GetMaskForTesting(int& width, int& height)
{
    std::lock_guard lock(impl_->mutex);
    const cv::Mat& mask = impl_->cachedMask;
    width = mask.cols;
    height = mask.rows;
    std::vector<float> values;
    for (int y = 0; y < mask.rows; ++y)
        values.insert(values.end(), mask.ptr<float>(y), mask.ptr<float>(y) + mask.cols);
    return values;
}

RTC::VideoFrame BackgroundBlurProcessor::ProcessFrame(const RTC::VideoFrame& frame)
{
    if (!frame.video_frame_buffer())
        return frame;
    std::lock_guard lock(impl_->mutex);
    try {
        return impl_->Process(frame);
    } catch (const cv::Exception& e) {
        LOG(Logger::Error, kCategory, "Frame processing failed: %s", e.what());
        return frame;
    }
}

} // namespace Halvoren
