#include "capture/decklink/DeckLinkInputDevice.h"

#include "audio/AudioSegment.h"
#include "capture/StreamAudioSegment.h"
#include "audio/AudioUtils.h"
#include "capture/StreamCapture.h"
#include "capture/StreamUtils.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "video/VideoFrameTransformer.h"
#include "video/VideoUtils.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace Halvoren {

namespace {

constexpr char kCategory[] = "DeckLinkInput";

int64_t Microseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count() / 1000;
}

uint32_t TessalineSourceCode(BMDPixelFormat format)
{
    switch (format) {
    case bmdFormat8BitBGRA:
        return Tessaline::kPixelFormatBGRA8;
    case bmdFormat8BitARGB:
        return Tessaline::kPixelFormatARGB8;
    case bmdFormat8BitYUV:
        return Tessaline::kPixelFormatUYVY;
    case bmdFormat10BitRGBX:
        return Tessaline::kPixelFormatRGB10BE;
    case bmdFormat10BitRGBXLE:
        return Tessaline::kPixelFormatRGB10LE;
    case bmdFormat10BitRGB:
        return Tessaline::kPixelFormatR210;
    case bmdFormat10BitYUV:
        return Tessaline::kPixelFormatV210;
    case bmdFormat12BitRGB:
        return Tessaline::kPixelFormatRGB12BE;
    case bmdFormat12BitRGBLE:
        return Tessaline::kPixelFormatRGB12LE;
    default:
        return UINT32_MAX;
    }
}

} // namespace

bool DeckLinkMetadata::operator==(const DeckLinkMetadata& other) const
{
    return displayMode == other.displayMode && width == other.width && height == other.height &&
           frameRate == other.frameRate && pixelFormat == other.pixelFormat &&
           colorCharacteristics == other.colorCharacteristics;
}

VideoColorCharacteristics DeckLinkInputDevice::Unspecified()
{
    VideoColorCharacteristics color;
    color.colorSpacePrimaries = ColorSpacePrimaries::Unspecified;
    color.transferCharacteristic = TransferCharacteristic::Unspecified;
    color.lumaChromaMatrix = LumaChromaMatrix::Unspecified;
    color.videoRange = VideoRange::Unspecified;
    return color;
}

DeckLinkInputDevice::DeckLinkInputDevice(std::shared_ptr<DeckLinkDevice> device)
    : device_(std::move(device)), transformer_(std::make_shared<VideoFrameTransformer>())
{
    if (!device_) {
        LOG(Logger::Error, kCategory, "Failed to create DeckLink input: no DeckLink device");
        return;
    }
    if (Tessaline::Device::Create(tessalineDevice_) == Tessaline::kSuccess && tessalineDevice_)
        converter_ = tessalineDevice_->CreateVideoConverter();
    std::lock_guard lock(metadataMutex_);
    notifier_ = std::make_unique<Stream::StreamMetadataNotifier<DeckLinkMetadata>>();
}

DeckLinkInputDevice::~DeckLinkInputDevice()
{
    std::lock_guard lock(deviceMutex_);
    converter_.Release();
    tessalineDevice_.Release();
}

bool DeckLinkInputDevice::StartCapture(DeckLinkDisplayMode mode, StreamPixelFormat format,
                                       const VideoColorCharacteristics& color, bool allowApproximateGamma,
                                       bool enableTessaline, StreamCapture* capture)
{
    std::lock_guard lock(deviceMutex_);
    if (!device_)
        return false;
    // Stopped before the callback is installed again: stopping clears the card's callback, and a
    // restarted input would report capturing while no frame reaches us.
    if (device_->GetInputStatus() == DeckLinkInputDeviceStatusCapturing)
        device_->StopInput();
    device_->InitInput(this);
    capture_ = capture;
    selectedMode_ = DeckLinkUtils::GetBMDDisplayMode(mode);
    selectedFormat_ = format;
    if (capture) {
        const auto layout = capture->GetAudioChannelLayout();
        channelCount_ = DeckLinkUtils::GetDeckLinkAudioChannelLayout(layout);
        if (layout == StreamAudioChannelLayoutUnset)
            capture->SetAudioChannelLayout(
                DeckLinkUtils::GetAudioChannelLayout(DeckLinkAudioChannelLayout(channelCount_)));
        if (capture->GetAudioSampleRate() == 0)
            capture->SetAudioSampleRate(StreamAudioSampleRate(48000));
    }
    if (!device_->GetDisplayModeFrameRate(DeckLinkDeviceMode::Input, selectedMode_, selectedFrameRate_))
        selectedFrameRate_ = 30.0;
    requestedColor_ = color;
    allowApproximateGamma_ = allowApproximateGamma;
    enableTessaline_ = enableTessaline;
    LOG(Logger::Info, kCategory, "GPU video conversion %s", converter_ ? "enabled" : "not available");
    device_->GetDisplayModeResolution(DeckLinkDeviceMode::Input, selectedMode_, selectedWidth_, selectedHeight_);
    if (!device_->StartInputCapture(selectedMode_, DeckLinkUtils::GetBMDPixelFormat(format), sampleRate_, sampleType_,
                                    channelCount_))
        return false;
    {
        std::lock_guard metadata(metadataMutex_);
        UpdateSourceCurrentConfiguration(selectedMode_,
                                         device_->GetDisplayModeColorSpace(DeckLinkDeviceMode::Input, selectedMode_));
    }
    lastArrival_ = lastConversion_ = std::chrono::steady_clock::now();
    return true;
}

void DeckLinkInputDevice::ShutDown()
{
    std::lock_guard lock(deviceMutex_);
    if (device_)
        device_->StopInput();
    capture_ = nullptr;
}

bool DeckLinkInputDevice::IsCapturing() const
{
    return device_ && device_->GetInputStatus() == DeckLinkInputDeviceStatusCapturing;
}

DeckLinkInputDeviceStatus DeckLinkInputDevice::GetStatus() const
{
    return device_ ? device_->GetInputStatus() : DeckLinkInputDeviceStatusUninitialized;
}

std::string DeckLinkInputDevice::GetDeviceName() const
{
    return device_ ? device_->GetModelName() : std::string();
}

bool DeckLinkInputDevice::GetDisplayModeFrameRate(BMDDisplayMode mode, double& rate) const
{
    return device_ && device_->GetDisplayModeFrameRate(DeckLinkDeviceMode::Input, mode, rate);
}

bool DeckLinkInputDevice::GetDisplayModeFrameRate(DeckLinkDisplayMode mode, double& rate) const
{
    return GetDisplayModeFrameRate(DeckLinkUtils::GetBMDDisplayMode(mode), rate);
}

bool DeckLinkInputDevice::GetDisplayModeResolution(BMDDisplayMode mode, int& width, int& height) const
{
    return device_ && device_->GetDisplayModeResolution(DeckLinkDeviceMode::Input, mode, width, height);
}

BMDColorspace DeckLinkInputDevice::GetDisplayModeColorSpace(BMDDisplayMode mode) const
{
    return device_ ? device_->GetDisplayModeColorSpace(DeckLinkDeviceMode::Input, mode) : bmdColorspaceRec709;
}

bool DeckLinkInputDevice::ReadStatus(uint32_t item, unsigned& value) const
{
    if (!device_)
        return false;
    IDeckLink* card = device_->GetDeviceReference();
    auto configuration = DeckLinkQuery<IDeckLinkConfiguration>(card, IID_IDeckLinkConfiguration);
    auto status = DeckLinkQuery<IDeckLinkStatus>(card, IID_IDeckLinkStatus);
    if (!configuration || !status)
        return false;
    int64_t read = -1;
    const HRESULT result = item == bmdDeckLinkConfigVideoInputConnection ? configuration->GetInt(item, &read)
                                                                         : status->GetInt(item, &read);
    if (result != S_OK)
        return false;
    value = unsigned(uint32_t(read));
    return true;
}

bool DeckLinkInputDevice::GetDisplayMode(unsigned& value) const
{
    return ReadStatus(bmdDeckLinkStatusCurrentVideoInputMode, value);
}

bool DeckLinkInputDevice::GetColorSpace(unsigned& value) const
{
    return ReadStatus(bmdDeckLinkStatusDetectedVideoInputColorspace, value);
}

bool DeckLinkInputDevice::GetSDILinkConfig(unsigned& value) const
{
    return ReadStatus(bmdDeckLinkStatusDetectedSDILinkConfiguration, value);
}

bool DeckLinkInputDevice::GetPixelFormat(unsigned& value) const
{
    return ReadStatus(bmdDeckLinkStatusCurrentVideoInputPixelFormat, value);
}

bool DeckLinkInputDevice::GetDynamicRange(unsigned& value) const
{
    return ReadStatus(bmdDeckLinkStatusDetectedVideoInputDynamicRange, value);
}

bool DeckLinkInputDevice::GetConnectionType(unsigned& value) const
{
    return ReadStatus(bmdDeckLinkConfigVideoInputConnection, value);
}

bool DeckLinkInputDevice::SetConnectionType(DeckLinkConnectionType type)
{
    if (!device_)
        return false;
    auto configuration = DeckLinkQuery<IDeckLinkConfiguration>(device_->GetDeviceReference(), IID_IDeckLinkConfiguration);
    if (!configuration ||
        configuration->SetInt(bmdDeckLinkConfigVideoInputConnection, DeckLinkUtils::GetBMDVideoConnection(type)) != S_OK)
        return false;
    const bool written = configuration->WriteConfigurationToPreferences() == S_OK;
    LOG(Logger::Info, kCategory, "Device %s HDR metadata", device_->SupportsHDRMetadata() ? "supports" : "does not support");
    if (type == DeckLinkConnectionType::HDMI)
        device_->SetInputEDID();
    return written;
}

void DeckLinkInputDevice::StartMetadataNotifier(const std::function<void(DeckLinkMetadata)>& callback)
{
    std::lock_guard lock(metadataMutex_);
    if (notifier_)
        notifier_->SetCallback(callback);
}

void DeckLinkInputDevice::StopMetadataNotifier()
{
    std::lock_guard lock(metadataMutex_);
    if (notifier_)
        notifier_->SetCallback({});
}

void DeckLinkInputDevice::SetExportFrameFileName(const std::string& name)
{
    std::lock_guard lock(deviceMutex_);
    exportFileName_ = name;
}

HRESULT DeckLinkInputDevice::QueryInterface(REFIID iid, void** out)
{
    return DeckLinkQueryInterface<IDeckLinkInputCallback>(this, IID_IDeckLinkInputCallback, iid, out);
}

uint32_t DeckLinkInputDevice::AddRef()
{
    return ++refs_;
}

uint32_t DeckLinkInputDevice::Release()
{
    return --refs_;
}

HRESULT DeckLinkInputDevice::VideoInputFrameArrived(IDeckLinkVideoInputFrame* frame, IDeckLinkAudioInputPacket* audio)
{
    std::unique_lock lock(deviceMutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return S_OK;
    ProcessAudioPacket(audio);
    const bool processed = ProcessVideoFrame(frame);
    lock.unlock();
    if (processed)
        NotifyMetadataChanges(frame);
    return S_OK;
}

bool DeckLinkInputDevice::ProcessVideoFrame(IDeckLinkVideoInputFrame* frame)
{
    if (!frame || (frame->GetFlags() & bmdFrameHasNoInputSource))
        return false;
    const auto now = std::chrono::steady_clock::now();
    const int64_t elapsed = Microseconds(now - lastArrival_);
    lastArrival_ = now;
    double sourceRate, selectedRate;
    {
        std::lock_guard metadata(metadataMutex_);
        sourceRate = sourceFrameRate_;
        selectedRate = selectedFrameRate_;
    }
    // A frame after a gap of more than one and a half source periods is skipped.
    if (elapsed > int64_t(1000000.0 / sourceRate * 1.5))
        return true;
    // Converted only when the next frame would come later than the selected period.
    const int64_t sinceConverted = Microseconds(now - lastConversion_);
    if (sinceConverted + elapsed <= int64_t(1000000.0 / selectedRate))
        return true;
    lastConversion_ = now;
    if (!capture_)
        return true;
    const auto frameColor = DeckLinkUtils::GetFrameColorCharacteristics(frame);
    const ConversionResult result = enableTessaline_ && converter_ && !frameColor ? ConvertVideoFrameGPU(frame)
                                                                                 : ConvertVideoFrameCPU(frame);
    if (!result.buffer)
        return false;
    ConversionResult exported = result;
    if (exportNextFrame_.exchange(false))
        ExportFrame(frame, exported);
    const auto colorSpace = result.colorCharacteristics.ToWebRTC();
    const RTC::VideoFrame videoFrame = RTC::VideoFrame::Builder()
                                           .set_video_frame_buffer(result.buffer)
                                           .set_rotation(RTC::kVideoRotation_0)
                                           .set_timestamp_us(RTC::TimeMicros())
                                           .set_color_space(colorSpace)
                                           .build();
    capture_->BroadcastVideoFrame(videoFrame, false);
    return true;
}

bool DeckLinkInputDevice::ProcessAudioPacket(IDeckLinkAudioInputPacket* audio)
{
    if (!capture_ || !audio)
        return false;
    void* bytes = nullptr;
    if (audio->GetBytes(&bytes) != S_OK || !bytes)
        return false;
    Stream::AudioSegmentMetadata metadata;
    metadata.sampleFormat = sampleType_ == 32 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
    metadata.sampleRate = 48000;
    metadata.channelCount = int(channelCount_);
    metadata.channelMask = AudioUtils::GetCaptureLayoutForChannelCount(int(channelCount_));
    metadata.sampleCount = int(audio->GetSampleFrameCount());
    metadata.timestamp = RTC::TimeMillis();
    // The card's packets, one per video frame, go out as 10 ms segments.
    Stream::StreamAudioSegment::CreateOrAddFromRawData(audioSegment_, {static_cast<const uint8_t*>(bytes)}, metadata,
                                                       [this] {
                                                           for (const auto& segment : audioSegment_->segments)
                                                               capture_->BroadcastAudio(segment, false);
                                                       });
    return true;
}

bool DeckLinkInputDevice::UpdateSourceCurrentConfiguration(BMDDisplayMode mode, BMDColorspace colorSpace)
{
    sourceMode_ = mode;
    double rate = 0;
    int width = 0, height = 0;
    if (!device_ || !device_->GetDisplayModeFrameRate(DeckLinkDeviceMode::Input, mode, rate) ||
        !device_->GetDisplayModeResolution(DeckLinkDeviceMode::Input, mode, width, height))
        return false;
    sourceFrameRate_ = rate;
    sourceWidth_ = width;
    sourceHeight_ = height;
    sourceColor_ = Unspecified();
    sourceColor_.colorSpacePrimaries = DeckLinkUtils::GetColorSpacePrimaries(colorSpace);
    sourceColor_.lumaChromaMatrix = DeckLinkUtils::GetLumaChromaMatrix(colorSpace);
    sourceConfigurationChanged_ = true;
    return true;
}

bool DeckLinkInputDevice::UpdateSourceCurrentConfiguration()
{
    unsigned mode = FourCC("23ps");
    unsigned colorSpace = bmdColorspaceRec709;
    const bool modeRead = GetDisplayMode(mode);
    const bool colorRead = modeRead && GetColorSpace(colorSpace);
    UpdateSourceCurrentConfiguration(mode, colorSpace);
    return modeRead && colorRead;
}

HRESULT DeckLinkInputDevice::VideoInputFormatChanged(uint32_t events, IDeckLinkDisplayMode* newMode,
                                                     uint32_t detectedFlags)
{
    if (!device_)
        return S_OK;
    BMDPixelFormat format;
    if (detectedFlags & bmdDetectedVideoInputRGB444) {
        if (detectedFlags & bmdDetectedVideoInput8BitDepth)
            format = bmdFormat8BitARGB;
        else if (detectedFlags & bmdDetectedVideoInput10BitDepth)
            format = bmdFormat10BitRGB;
        else if (detectedFlags & bmdDetectedVideoInput12BitDepth)
            format = bmdFormat12BitRGB;
        else
            return E_INVALIDARG;
    } else if (detectedFlags & bmdDetectedVideoInputYCbCr422) {
        if (detectedFlags & bmdDetectedVideoInput8BitDepth)
            format = bmdFormat8BitYUV;
        else if (detectedFlags & bmdDetectedVideoInput10BitDepth)
            format = bmdFormat10BitYUV;
        else
            return E_INVALIDARG;
    } else {
        return E_INVALIDARG;
    }
    if (!(events & (bmdVideoInputDisplayModeChanged | bmdVideoInputColorspaceChanged)))
        return S_OK;
    if (!newMode)
        return E_INVALIDARG;
    const BMDDisplayMode mode = newMode->GetDisplayMode();
    if (!device_->RestartInputVideoCapture(mode, format))
        return E_FAIL;
    std::lock_guard metadata(metadataMutex_);
    UpdateSourceCurrentConfiguration(mode, device_->GetDisplayModeColorSpace(DeckLinkDeviceMode::Input, mode));
    return S_OK;
}

void DeckLinkInputDevice::NotifyMetadataChanges(IDeckLinkVideoInputFrame* frame)
{
    std::lock_guard lock(metadataMutex_);
    bool force = false;
    if (sourceConfigurationChanged_) {
        if (!UpdateSourceCurrentConfiguration())
            return;
        sourceConfigurationChanged_ = false;
        force = true;
    }
    if (!notifier_)
        return;
    DeckLinkMetadata metadata;
    metadata.displayMode = DeckLinkUtils::GetDisplayMode(sourceMode_, false);
    metadata.width = int(frame->GetWidth());
    metadata.height = int(frame->GetHeight());
    metadata.frameRate = sourceFrameRate_;
    metadata.pixelFormat = DeckLinkUtils::GetPixelFormat(frame->GetPixelFormat());
    if (auto color = DeckLinkUtils::GetFrameColorCharacteristics(frame)) {
        metadata.colorCharacteristics = *color;
    } else {
        metadata.colorCharacteristics = sourceColor_;
        metadata.colorCharacteristics.videoRange = DeckLinkUtils::GetVideoRange(frame->GetPixelFormat());
    }
    notifier_->Report(metadata, force);
}

void DeckLinkInputDevice::TargetSize(int width, int height, int& targetWidth, int& targetHeight) const
{
    targetWidth = width;
    targetHeight = height;
    if (selectedWidth_ > 0 && selectedHeight_ > 0)
        StreamUtils::ScaleResolutionProportionally(width, height, selectedWidth_, selectedHeight_, targetWidth,
                                                   targetHeight);
}

DeckLinkInputDevice::ConversionResult DeckLinkInputDevice::ConvertVideoFrameGPU(IDeckLinkVideoInputFrame* frame)
{
    if (!converter_) {
        LOG(Logger::Error, kCategory, "Trying to perform GPU video conversion with no converter");
        return {};
    }
    void* bytes = nullptr;
    if (frame->GetBytes(&bytes) != S_OK || !bytes)
        return {};
    Tessaline::FrameDescription source;
    source.data = bytes;
    source.firstStride = uint32_t(frame->GetRowBytes());
    source.width = uint32_t(frame->GetWidth());
    source.height = uint32_t(frame->GetHeight());
    source.pixelFormat = TessalineSourceCode(frame->GetPixelFormat());
    if (source.pixelFormat == UINT32_MAX)
        return {};
    source.fullRange = requestedColor_.videoRange == VideoRange::Full;
    source.matrix = requestedColor_.lumaChromaMatrix == LumaChromaMatrix::BT2020_NCL ? Tessaline::kMatrixBT2020NCL
                                                                                      : Tessaline::kMatrixBT709;
    int width, height;
    TargetSize(int(source.width), int(source.height), width, height);
    Tessaline::FrameDescription target;
    RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer;
    auto describe = [&](auto created, uint32_t code, int sampleBytes) {
        target.data = created->MutableDataY();
        target.planeOffsets = {0, size_t(reinterpret_cast<const uint8_t*>(created->DataU()) -
                                         reinterpret_cast<const uint8_t*>(created->DataY())),
                               size_t(reinterpret_cast<const uint8_t*>(created->DataV()) -
                                      reinterpret_cast<const uint8_t*>(created->DataY()))};
        target.firstStride = uint32_t(created->StrideY() * sampleBytes);
        target.secondStride = uint32_t(created->StrideU() * sampleBytes);
        target.pixelFormat = code;
        buffer = created;
    };
    switch (selectedFormat_) {
    case kStreamPixelFormat8Bit420:
        describe(RTC::I420Buffer::Create(width, height), Tessaline::kPixelFormatYUV420P8, 1);
        break;
    case kStreamPixelFormat8Bit422:
        describe(RTC::I422Buffer::Create(width, height), Tessaline::kPixelFormatYUV422P8, 1);
        break;
    case kStreamPixelFormat8Bit444:
        describe(RTC::I444Buffer::Create(width, height), Tessaline::kPixelFormatYUV444P8, 1);
        break;
    case kStreamPixelFormat10Bit420:
        describe(RTC::I010Buffer::Create(width, height), Tessaline::kPixelFormatYUV420P10, 2);
        break;
    case kStreamPixelFormat10Bit422:
        describe(RTC::I210Buffer::Create(width, height), Tessaline::kPixelFormatYUV422P10, 2);
        break;
    case kStreamPixelFormat10Bit444:
        describe(RTC::I410Buffer::Create(width, height), Tessaline::kPixelFormatYUV444P10, 2);
        break;
    default:
        return {};
    }
    target.width = uint32_t(width);
    target.height = uint32_t(height);
    target.fullRange = 0;
    target.matrix = source.matrix;
    if (converter_->Convert(source, target) != Tessaline::kSuccess)
        return {};
    ConversionResult result;
    result.buffer = buffer;
    result.colorCharacteristics = requestedColor_;
    result.colorCharacteristics.videoRange = VideoRange::Limited;
    return result;
}

DeckLinkInputDevice::ConversionResult DeckLinkInputDevice::ConvertVideoFrameCPU(IDeckLinkVideoInputFrame* frame)
{
    const auto unpacked = DeckLinkUtils::ConvertDeckLinkVideoFrameToPlanar(frame);
    const VFTPixelFormat targetLayout = VideoUtils::GetPixelFormat(selectedFormat_);
    if (!unpacked || unpacked->format == kVFTPixelFormatNone || targetLayout == kVFTPixelFormatNone)
        return {};
    if (auto frameColor = DeckLinkUtils::GetFrameColorCharacteristics(frame))
        requestedColor_.hdrMetadata = frameColor->hdrMetadata;
    VideoColorCharacteristics targetColor = requestedColor_;
    if (targetColor.colorSpacePrimaries == ColorSpacePrimaries::BT709)
        targetColor.lumaChromaMatrix = LumaChromaMatrix::BT709;
    else if (targetColor.colorSpacePrimaries == ColorSpacePrimaries::BT2020)
        targetColor.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    targetColor.videoRange = VideoRange::Limited;
    int width, height;
    TargetSize(unpacked->width, unpacked->height, width, height);
    ConversionResult result;
    result.colorCharacteristics = targetColor;
    if (unpacked->webrtcBuffer && unpacked->format == targetLayout && width == unpacked->width &&
        height == unpacked->height && requestedColor_.videoRange != VideoRange::Full) {
        result.buffer = unpacked->webrtcBuffer;
        return result;
    }
    std::array<unsigned char*, 4> planes{};
    std::array<int, 4> strides{};
    RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer;
    if (!VideoUtils::CreateFrameBuffer(selectedFormat_, planes, strides, buffer, width, height))
        return {};
    VideoFrameTransformer::Parameters parameters;
    parameters.sourceWidth = uint32_t(unpacked->width);
    parameters.sourceHeight = uint32_t(unpacked->height);
    parameters.targetWidth = uint32_t(width);
    parameters.targetHeight = uint32_t(height);
    parameters.sourceFormat = unpacked->format;
    parameters.targetFormat = targetLayout;
    parameters.sourceColor = requestedColor_;
    parameters.targetColor = targetColor;
    parameters.scalingMode = VFTPixelFormatDescriptor::kScalingModeStretch;
    parameters.allowApproximateGamma = allowApproximateGamma_;
    // A frame the transformer could not convert is dropped, not sent half written.
    if (!transformer_->ProcessFrame(parameters, unpacked->planes, unpacked->strides, planes, strides))
        return {};
    result.buffer = buffer;
    return result;
}

void DeckLinkInputDevice::ExportFrame(IDeckLinkVideoInputFrame* frame, ConversionResult& result)
{
    const auto unpacked = DeckLinkUtils::ConvertDeckLinkVideoFrameToPlanar(frame);
    if (!unpacked)
        return;
    if (unpacked->webrtcBuffer)
        VideoUtils::ExportStillImageFromVideoFrameBuffer(exportFileName_ + "_BeforeConversion", unpacked->webrtcBuffer,
                                                         requestedColor_);
    else
        VideoUtils::ExportStillImageFromBuffer(exportFileName_ + "_BeforeConversion", unpacked->planes,
                                               unpacked->strides, unpacked->format, requestedColor_, unpacked->width,
                                               unpacked->height);
    VideoUtils::ExportStillImageFromVideoFrameBuffer(exportFileName_ + "_AfterConversion", result.buffer,
                                                     result.colorCharacteristics);
}

} // namespace Halvoren
