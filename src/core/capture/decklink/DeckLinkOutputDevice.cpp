#include "capture/decklink/DeckLinkOutputDevice.h"

#include "capture/decklink/DeckLinkOutputUtils.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"

#include <cmath>

namespace Halvoren {

namespace {

constexpr char kCategory[] = "DeckLinkOutput";

// A configuration or status item of the card, read into a value preset to -1.
template <typename Interface>
bool ReadCardInt(IDeckLink* card, const REFIID& iid, uint32_t item, unsigned& value)
{
    auto configuration = DeckLinkQuery<IDeckLinkConfiguration>(card, IID_IDeckLinkConfiguration);
    auto status = DeckLinkQuery<IDeckLinkStatus>(card, IID_IDeckLinkStatus);
    if (!configuration || !status)
        return false;
    int64_t read = -1;
    HRESULT result;
    if constexpr (std::is_same_v<Interface, IDeckLinkStatus>)
        result = status->GetInt(item, &read);
    else
        result = configuration->GetInt(item, &read);
    (void)iid;
    if (result != S_OK)
        return false;
    value = unsigned(uint32_t(read));
    return true;
}

} // namespace

BMDColorspace GetDeckLinkColorSpace(ColorSpacePrimaries primaries)
{
    const auto code = int(primaries);
    return code >= 9 && code <= 12 ? bmdColorspaceRec2020 : bmdColorspaceRec709;
}

DeckLinkHDRMetadata GetDeckLinkHDRMetadata(TransferCharacteristic transfer, const HDRMetadata& metadata)
{
    DeckLinkHDRMetadata hdr;
    hdr.eotf = transfer == TransferCharacteristic::ARIB_STD_B67   ? DeckLinkEOTFHLG
               : transfer == TransferCharacteristic::SMPTE_ST2084 ? DeckLinkEOTFPQ
                                                                  : DeckLinkEOTFSDR;
    const auto& c = metadata.masteringDisplay.chromaticities;
    hdr.displayPrimaries = {c.red.x, c.red.y, c.green.x, c.green.y, c.blue.x, c.blue.y, c.white.x, c.white.y};
    hdr.minMasteringLuminance = metadata.masteringDisplay.minLuminance;
    hdr.maxMasteringLuminance = metadata.masteringDisplay.maxLuminance;
    hdr.maxFrameAverageLightLevel = metadata.maxFALL;
    hdr.maxContentLightLevel = metadata.maxCLL;
    return hdr;
}

DeckLinkOutputDevice::DeckLinkOutputDevice(std::shared_ptr<DeckLinkDevice> device)
    : device_(std::move(device)), transformer_(std::make_shared<VideoFrameTransformer>())
{
    if (!device_) {
        LOG(Logger::Error, kCategory, "Failed to create DeckLink device");
        return;
    }
    if (!device_->InitOutput(this, this))
        LOG(Logger::Error, kCategory, "Failed to initialize DeckLink output");
}

DeckLinkOutputDevice::~DeckLinkOutputDevice()
{
    ShutDown();
    converter_.Release();
    tessalineDevice_.Release();
}

bool DeckLinkOutputDevice::StartCapture(const DeckLinkOutputConfiguration& configuration)
{
    ShutDown();
    std::lock_guard lock(sendMutex_);
    LOG(Logger::Debug, kCategory, "Starting DeckLink output");
    if (!device_)
        return false;
    {
        std::lock_guard config(configMutex_);
        configuration_ = configuration;
    }
    if (!device_->InitOutput(this, this)) {
        LOG(Logger::Error, kCategory, "Failed to initialize DeckLink device");
        return false;
    }
    supportsHDR_ = device_->SupportsHDRMetadata();
    LOG(Logger::Info, kCategory, "Device %s HDR metadata", supportsHDR_ ? "supports" : "does not support");
    converter_.Release();
    tessalineDevice_.Release();
    if (!configuration.useTessaline) {
        LOG(Logger::Info, kCategory, "Tessaline video conversion not enabled");
        return true;
    }
    if (Tessaline::Device::Create(tessalineDevice_) == Tessaline::kSuccess && tessalineDevice_)
        converter_ = tessalineDevice_->CreateVideoConverter();
    if (converter_)
        LOG(Logger::Info, kCategory, "Tessaline video conversion enabled");
    else
        LOG(Logger::Warning, kCategory, "Tessaline video conversion not available");
    return true;
}

void DeckLinkOutputDevice::ShutDown()
{
    std::lock_guard lock(sendMutex_);
    LOG(Logger::Debug, kCategory, "Shutting down");
    if (running_.exchange(false) && playbackThread_.joinable())
        playbackThread_.join();
    {
        std::lock_guard config(configMutex_);
        videoConfigured_ = false;
        audioConfigured_ = false;
    }
    if (device_)
        device_->StopOutput();
}

bool DeckLinkOutputDevice::IsCapturing() const
{
    return device_ && device_->GetOutputStatus() == DeckLinkOutputDeviceStatusPlaying;
}

DeckLinkOutputDeviceStatus DeckLinkOutputDevice::GetStatus() const
{
    return device_ ? device_->GetOutputStatus() : DeckLinkOutputDeviceStatusUninitialized;
}

DeckLinkOutputConfiguration DeckLinkOutputDevice::GetConfiguration() const
{
    std::lock_guard lock(configMutex_);
    return configuration_;
}

void DeckLinkOutputDevice::SendVideoFrame(const std::shared_ptr<VideoFrameBuffer>& frame)
{
    std::lock_guard lock(sendMutex_);
    ConfigureVideoOutput(frame);
    if (frame && running_ && device_ && device_->GetOutputStatus() == DeckLinkOutputDeviceStatusPlaying)
        queue_.enqueue(frame);
}

void DeckLinkOutputDevice::SendAudioSegment(const void* data, int bitsPerSample, int sampleRate, unsigned long channels,
                                            unsigned long sampleFrames, long long timestamp)
{
    std::lock_guard lock(sendMutex_);
    ConfigureAudioOutput(int(channels));
    if (device_)
        device_->ScheduleAudioSamples(const_cast<void*>(data), bitsPerSample, sampleRate, uint32_t(sampleFrames),
                                      timestamp);
}

bool DeckLinkOutputDevice::GetConnectionType(unsigned& value) const
{
    unsigned bits = 0;
    if (!device_ || !ReadCardInt<IDeckLinkConfiguration>(device_->GetDeviceReference(), IID_IDeckLinkConfiguration,
                                                          bmdDeckLinkConfigVideoOutputConnection, bits))
        return false;
    value = 0;
    for (const unsigned bit : {2u, 1u, 4u, 8u, 16u, 32u}) {
        if (bits & bit) {
            value = bit;
            break;
        }
    }
    return true;
}

bool DeckLinkOutputDevice::GetSDILinkConfig(unsigned& value) const
{
    return device_ && ReadCardInt<IDeckLinkConfiguration>(device_->GetDeviceReference(), IID_IDeckLinkConfiguration,
                                                          bmdDeckLinkConfigSDIOutputLinkConfiguration, value);
}

bool DeckLinkOutputDevice::GetDisplayMode(unsigned& value) const
{
    return device_ && ReadCardInt<IDeckLinkStatus>(device_->GetDeviceReference(), IID_IDeckLinkStatus,
                                                   bmdDeckLinkStatusCurrentVideoOutputMode, value);
}

bool DeckLinkOutputDevice::GetDisplayModeResolution(BMDDisplayMode mode, int& width, int& height) const
{
    return device_ && device_->GetDisplayModeResolution(DeckLinkDeviceMode::Output, mode, width, height);
}

bool DeckLinkOutputDevice::CanUseTessaline(const std::shared_ptr<VideoFrameBuffer>& frame) const
{
    if (!frame || frame->height == 0)
        return false;
    std::lock_guard lock(configMutex_);
    if (frame->colorCharacteristics.colorSpacePrimaries != configuration_.colorCharacteristics.colorSpacePrimaries ||
        outputHeight_ == 0)
        return false;
    const float output = float(outputWidth_) / float(outputHeight_);
    const float source = float(frame->width) / float(frame->height);
    return std::fabs(output - source) <= 0.01f;
}

BMDPixelFormat DeckLinkOutputDevice::GetDeckLinkOutputPixelFormat(const std::shared_ptr<VideoFrameBuffer>& frame) const
{
    if (!frame || !dynamic_cast<PlanarYUVFrameBuffer*>(frame.get()))
        return bmdFormatUnspecified;
    switch (frame->GetFormat()) {
    case 1:
    case 2:
        return bmdFormat8BitYUV;
    case 3:
        return bmdFormat8BitBGRA;
    case 6:
        return bmdFormat10BitRGB;
    case 4:
    case 5:
        return CanUseTessaline(frame) && converter_ ? bmdFormat10BitRGB : bmdFormat10BitYUV;
    default:
        return bmdFormatUnspecified;
    }
}

void DeckLinkOutputDevice::ConfigureVideoOutput(const std::shared_ptr<VideoFrameBuffer>& frame)
{
    std::lock_guard lock(configMutex_);
    if (!device_ || videoConfigured_)
        return;
    BMDDisplayMode mode = DeckLinkUtils::GetBMDDisplayMode(configuration_.displayMode);
    if (!device_->StartOutputVideoCapture(DeckLinkUtils::GetBMDVideoConnection(configuration_.connectionType),
                                          DeckLinkUtils::GetBMDLinkConfiguration(configuration_.sdiLinkConfig), mode,
                                          GetDeckLinkOutputPixelFormat(frame)))
        return;
    configuration_.displayMode = DeckLinkUtils::GetDisplayMode(mode, false);
    device_->GetDisplayModeResolution(DeckLinkDeviceMode::Output, mode, outputWidth_, outputHeight_);
    videoConfigured_ = true;
    StartPlayback();
}

void DeckLinkOutputDevice::ConfigureAudioOutput(int channels)
{
    std::lock_guard lock(configMutex_);
    if (!device_)
        return;
    if (unsigned(channels) != audioChannels_)
        audioConfigured_ = false;
    if (audioConfigured_)
        return;
    audioChannels_ = unsigned(channels);
    // Done even when it failed: every try stops and restarts the card's playback, so audio the card
    // refuses, tried again with each segment, would stall the picture for as long as audio comes.
    // A new channel count tries again.
    if (!device_->StartOutputAudioCapture(audioChannels_))
        LOG(Logger::Error, kCategory, "Failed to enable audio output");
    audioConfigured_ = true;
    StartPlayback();
}

void DeckLinkOutputDevice::StartPlayback()
{
    std::lock_guard lock(configMutex_);
    if (running_)
        return;
    if (playbackThread_.joinable())
        playbackThread_.join();
    {
        std::lock_guard queueLock(queue_.mutex);
        queue_.clear_();
    }
    LOG(Logger::Debug, kCategory, "Starting playback");
    running_ = true;
    playbackThread_ = std::thread([this] { ProcessFrames(); });
}

void DeckLinkOutputDevice::ProcessFrames()
{
    while (running_) {
        auto frame = queue_.dequeue(30);
        if (!frame)
            continue;
        int64_t timestamp = (*frame)->timestamp;
        if (timestamp < 0)
            timestamp = RTC::TimeMicros();
        if (DeckLinkVideoFrame* converted = ConvertVideoFrame(*frame)) {
            device_->ScheduleVideoFrame(converted, timestamp);
            converted->Release();
        }
    }
}

DeckLinkVideoFrame* DeckLinkOutputDevice::MakeFrame(BMDPixelFormat format, const VideoColorCharacteristics& targetColor)
{
    int width, height;
    {
        std::lock_guard lock(configMutex_);
        width = outputWidth_;
        height = outputHeight_;
    }
    const BMDColorspace colorSpace = GetDeckLinkColorSpace(targetColor.colorSpacePrimaries);
    const auto transfer = targetColor.transferCharacteristic;
    if ((transfer == TransferCharacteristic::SMPTE_ST2084 || transfer == TransferCharacteristic::ARIB_STD_B67) &&
        supportsHDR_) {
        auto* frame = new DeckLinkHDRVideoFrame(width, height, format, colorSpace, 0);
        frame->hdr = GetDeckLinkHDRMetadata(transfer, targetColor.hdrMetadata.value_or(HDRMetadata{}));
        return frame;
    }
    return new DeckLinkVideoFrame(width, height, format, colorSpace, 0);
}

DeckLinkVideoFrame* DeckLinkOutputDevice::ConvertVideoFrame(const std::shared_ptr<VideoFrameBuffer>& frame)
{
    if (!frame)
        return nullptr;
    BMDPixelFormat format = GetDeckLinkOutputPixelFormat(frame);
    const VideoColorCharacteristics sourceColor = frame->colorCharacteristics;
    VideoColorCharacteristics targetColor = GetConfiguration().colorCharacteristics;
    if (targetColor.transferCharacteristic == TransferCharacteristic::SMPTE_ST2084)
        targetColor.hdrMetadata = sourceColor.hdrMetadata;
    auto planar = std::dynamic_pointer_cast<PlanarYUVFrameBuffer>(frame);
    if (!planar) {
        LOG(Logger::Error, kCategory, "Invalid video frame buffer format");
        return nullptr;
    }
    DeckLinkVideoFrame* target = MakeFrame(format, targetColor);
    if (!conversionDescribed_) {
        conversionDescribed_ = true;
        LOG(Logger::Debug, kCategory, "Converting video from (%s) to (%s)", sourceColor.GetDescription().c_str(),
            targetColor.GetDescription().c_str());
    }
    if (converter_ && CanUseTessaline(frame) &&
        ConvertFrameGPU(target, format, targetColor, sourceColor, planar))
        return target;
    // The CPU packs the layout of the source format; a frame made for the GPU in another layout
    // ('r210' for 10-bit 4:2:x) is made again in the CPU's.
    const BMDPixelFormat cpuFormat = DeckLinkOutputUtils::GetCPUPixelFormat(frame->GetFormat());
    if (cpuFormat != format) {
        target->Release();
        target = MakeFrame(cpuFormat, targetColor);
    }
    if (DeckLinkOutputUtils::ConvertFrameCPU(transformer_, planar, sourceColor, target, targetColor,
                                             GetConfiguration().allowApproximateGamma))
        return target;
    LOG(Logger::Error, kCategory, "Failed to convert video frame");
    target->Release();
    return nullptr;
}

bool DeckLinkOutputDevice::ConvertFrameGPU(DeckLinkVideoFrame* target, BMDPixelFormat format,
                                           const VideoColorCharacteristics& targetColor,
                                           const VideoColorCharacteristics& sourceColor,
                                           const std::shared_ptr<PlanarYUVFrameBuffer>& frame)
{
    static const uint32_t sourceCodes[] = {0, Tessaline::kPixelFormatYUV420P8, Tessaline::kPixelFormatYUV422P8,
                                           Tessaline::kPixelFormatYUV444P8, Tessaline::kPixelFormatYUV420P10,
                                           Tessaline::kPixelFormatYUV422P10, Tessaline::kPixelFormatYUV444P10};
    const int sourceFormat = frame->GetFormat();
    if (sourceFormat < 1 || sourceFormat > 6)
        return false;
    Tessaline::FrameDescription source;
    const int sampleBytes = sourceFormat >= 4 ? 2 : 1;
    uint8_t *y, *u, *v;
    if (sampleBytes == 1) {
        auto* yuv = dynamic_cast<YUV8FrameBuffer*>(frame.get());
        if (!yuv)
            return false;
        y = yuv->GetDataY(), u = yuv->GetDataU(), v = yuv->GetDataV();
    } else {
        auto* yuv = dynamic_cast<YUV16FrameBuffer*>(frame.get());
        if (!yuv)
            return false;
        y = reinterpret_cast<uint8_t*>(yuv->GetDataY()), u = reinterpret_cast<uint8_t*>(yuv->GetDataU()),
        v = reinterpret_cast<uint8_t*>(yuv->GetDataV());
    }
    source.data = y;
    source.planeOffsets = {0, size_t(u - y), size_t(v - y)};
    source.firstStride = uint32_t(frame->GetStrideY() * sampleBytes);
    source.secondStride = uint32_t(frame->GetStrideU() * sampleBytes);
    source.width = uint32_t(frame->width);
    source.height = uint32_t(frame->height);
    source.pixelFormat = sourceCodes[sourceFormat];
    source.fullRange = sourceColor.videoRange == VideoRange::Full;
    source.matrix = sourceColor.lumaChromaMatrix == LumaChromaMatrix::BT2020_NCL ? Tessaline::kMatrixBT2020NCL
                                                                                  : Tessaline::kMatrixBT709;

    Tessaline::FrameDescription destination;
    switch (format) {
    case bmdFormat8BitYUV:
        destination.pixelFormat = Tessaline::kPixelFormatUYVY;
        break;
    case bmdFormat8BitBGRA:
        destination.pixelFormat = Tessaline::kPixelFormatBGRA8;
        break;
    case bmdFormat10BitRGB:
        destination.pixelFormat = Tessaline::kPixelFormatR210;
        break;
    case bmdFormat10BitYUV:
        destination.pixelFormat = Tessaline::kPixelFormatV210;
        break;
    default:
        return false;
    }
    void* bytes = nullptr;
    if (target->GetBytes(&bytes) != S_OK)
        return false;
    destination.data = bytes;
    destination.firstStride = uint32_t(target->GetRowBytes());
    destination.width = uint32_t(target->GetWidth());
    destination.height = uint32_t(target->GetHeight());
    destination.fullRange = targetColor.videoRange == VideoRange::Full;
    destination.matrix = targetColor.lumaChromaMatrix == LumaChromaMatrix::BT2020_NCL ? Tessaline::kMatrixBT2020NCL
                                                                                       : Tessaline::kMatrixBT709;
    if (converter_->Convert(source, destination) == Tessaline::kSuccess)
        return true;
    LOG(Logger::Error, kCategory, "Tessaline failed to convert frame");
    return false;
}

HRESULT DeckLinkOutputDevice::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t DeckLinkOutputDevice::AddRef()
{
    return ++refs_;
}

uint32_t DeckLinkOutputDevice::Release()
{
    return --refs_;
}

} // namespace Halvoren
