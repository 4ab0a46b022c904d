#pragma once

#include "capture/StreamMetadataNotifier.h"
#include "capture/decklink/DeckLinkDevice.h"
#include "colour/VideoColorCharacteristics.h"
#include "rtc/base/ScopedRefptr.h"
#include "video/StreamPixelFormat.h"
#include "video/Tessaline.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Halvoren {

class StreamCapture;

namespace Stream {
class StreamAudioSegment;
}
class VideoFrameTransformer;

namespace RTC {
class VideoFrameBuffer;
}

// The signal a card input delivers, as reported to an observer.
struct DeckLinkMetadata {
    DeckLinkDisplayMode displayMode = DeckLinkDisplayMode::Unknown;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    StreamPixelFormat pixelFormat = kStreamPixelFormatNone;
    VideoColorCharacteristics colorCharacteristics;

    bool operator==(const DeckLinkMetadata& other) const;
};


// The capture object of one card's input. The driver's input thread hands it each frame with its
// audio and tells it of signal format changes; it paces frames to the selected rate, converts them
// (GPU converter or CPU unpacking and the frame transformer) into the selected format and size,
// broadcasts them and the audio through the stream's capture, and reports the signal to an observer.
// Threads: deviceMutex_ is held by StartCapture, ShutDown and destruction and try-locked per frame (a
// frame that finds it held is dropped, so the driver's thread never waits on a start); then
// metadataMutex_ (notifier, source configuration), then the notifier's own. The observer runs with
// those two held and must not call back in.
class DeckLinkInputDevice final : public IDeckLinkInputCallback {
public:
    struct ConversionResult {
        RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer;
        VideoColorCharacteristics colorCharacteristics = Unspecified();
    };

    explicit DeckLinkInputDevice(std::shared_ptr<DeckLinkDevice> device);
    ~DeckLinkInputDevice() override;

    bool StartCapture(DeckLinkDisplayMode mode, StreamPixelFormat format, const VideoColorCharacteristics& color,
                      bool allowApproximateGamma, bool enableTessaline, StreamCapture* capture);
    void ShutDown();
    bool IsCapturing() const;
    DeckLinkInputDeviceStatus GetStatus() const;
    std::shared_ptr<DeckLinkDevice> GetDeckLinkDevice() const { return device_; }
    std::string GetDeviceName() const;

    bool GetDisplayModeFrameRate(BMDDisplayMode mode, double& rate) const;
    bool GetDisplayModeFrameRate(DeckLinkDisplayMode mode, double& rate) const;
    bool GetDisplayModeResolution(BMDDisplayMode mode, int& width, int& height) const;
    BMDColorspace GetDisplayModeColorSpace(BMDDisplayMode mode) const;

    bool GetDisplayMode(unsigned& value) const;
    bool GetColorSpace(unsigned& value) const;
    bool GetSDILinkConfig(unsigned& value) const;
    bool GetPixelFormat(unsigned& value) const;
    bool GetDynamicRange(unsigned& value) const;
    bool GetConnectionType(unsigned& value) const;
    bool SetConnectionType(DeckLinkConnectionType type);

    void StartMetadataNotifier(const std::function<void(DeckLinkMetadata)>& callback);
    void StopMetadataNotifier();
    void SetExportNextFrame() { exportNextFrame_ = true; }
    void SetExportFrameFileName(const std::string& name);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT VideoInputFormatChanged(uint32_t events, IDeckLinkDisplayMode* newMode, uint32_t detectedFlags) override;
    HRESULT VideoInputFrameArrived(IDeckLinkVideoInputFrame* frame, IDeckLinkAudioInputPacket* audio) override;

    ConversionResult ConvertVideoFrameGPU(IDeckLinkVideoInputFrame* frame);
    ConversionResult ConvertVideoFrameCPU(IDeckLinkVideoInputFrame* frame);

    static VideoColorCharacteristics Unspecified();

private:
    bool ProcessAudioPacket(IDeckLinkAudioInputPacket* audio);
    bool ProcessVideoFrame(IDeckLinkVideoInputFrame* frame);
    void NotifyMetadataChanges(IDeckLinkVideoInputFrame* frame);
    void ExportFrame(IDeckLinkVideoInputFrame* frame, ConversionResult& result);
    // With metadataMutex_ held.
    bool UpdateSourceCurrentConfiguration(BMDDisplayMode mode, BMDColorspace colorSpace);
    bool UpdateSourceCurrentConfiguration();
    bool ReadStatus(uint32_t item, unsigned& value) const;
    void TargetSize(int width, int height, int& targetWidth, int& targetHeight) const;

    std::mutex deviceMutex_;
    std::chrono::steady_clock::time_point lastArrival_{};
    std::chrono::steady_clock::time_point lastConversion_{};
    const std::shared_ptr<DeckLinkDevice> device_;
    std::atomic<uint32_t> refs_{1};
    QPointer<StreamCapture> capture_;

    // What the card delivers now (guarded by metadataMutex_).
    BMDDisplayMode sourceMode_ = bmdModeUnknown;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    double sourceFrameRate_ = 1.0;
    VideoColorCharacteristics sourceColor_ = Unspecified();
    // What the stream asked for.
    BMDDisplayMode selectedMode_ = bmdModeUnknown;
    int selectedWidth_ = 0;
    int selectedHeight_ = 0;
    double selectedFrameRate_ = 1.0;
    StreamPixelFormat selectedFormat_ = kStreamPixelFormatNone;
    VideoColorCharacteristics requestedColor_ = Unspecified();
    bool allowApproximateGamma_ = false;
    bool enableTessaline_ = true;

    std::shared_ptr<VideoFrameTransformer> transformer_;
    Tessaline::RefCountPtr<Tessaline::Device> tessalineDevice_;
    Tessaline::RefCountPtr<Tessaline::VideoConverter> converter_;

    // The audio segment being filled (driver's input thread).
    std::shared_ptr<Stream::StreamAudioSegment> audioSegment_;
    uint32_t sampleRate_ = 48000;
    uint32_t sampleType_ = 16;
    uint32_t channelCount_ = 2;

    std::mutex metadataMutex_;
    std::unique_ptr<Stream::StreamMetadataNotifier<DeckLinkMetadata>> notifier_;
    bool sourceConfigurationChanged_ = false;
    std::atomic<bool> exportNextFrame_{false};
    std::string exportFileName_ = "DeckLinkCapture";
};

} // namespace Halvoren
