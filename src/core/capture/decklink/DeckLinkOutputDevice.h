#pragma once

#include "capture/decklink/DeckLinkDevice.h"
#include "capture/decklink/DeckLinkVideoFrame.h"
#include "colour/VideoColorCharacteristics.h"
#include "threading/ThreadSafeQueue.h"
#include "video/Tessaline.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace Halvoren {

class PlanarYUVFrameBuffer;
class VideoFrameBuffer;
class VideoFrameTransformer;

// What a playout is asked to do.
struct DeckLinkOutputConfiguration {
    DeckLinkConnectionType connectionType = DeckLinkConnectionType::Unspecified;
    DeckLinkSDILinkConfig sdiLinkConfig = DeckLinkSDILinkConfig::Single;
    DeckLinkDisplayMode displayMode = DeckLinkDisplayMode::Unknown;
    VideoColorCharacteristics colorCharacteristics = VideoColorCharacteristics::BT709();
    bool allowApproximateGamma = false;
    bool useTessaline = true;
};

BMDColorspace GetDeckLinkColorSpace(ColorSpacePrimaries primaries);
DeckLinkHDRMetadata GetDeckLinkHDRMetadata(TransferCharacteristic transfer, const HDRMetadata& metadata);

// Plays one room stream out through a card. The card's video output is configured from the first
// frame; at most three frames wait (the oldest goes), and the playback thread converts each (GPU
// converter where primaries and aspect allow, else the CPU) into a card frame it schedules. Audio
// segments are scheduled directly.
// Threads: senders and StartCapture/ShutDown take sendMutex_; configuration takes the recursive
// configMutex_ inside it. The playback thread takes neither: only the queue's and the card's locks.
class DeckLinkOutputDevice final : public IDeckLinkVideoOutputCallback, public IDeckLinkAudioOutputCallback {
public:
    explicit DeckLinkOutputDevice(std::shared_ptr<DeckLinkDevice> device);
    ~DeckLinkOutputDevice() override;

    bool StartCapture(const DeckLinkOutputConfiguration& configuration);
    void ShutDown();
    bool IsCapturing() const;
    DeckLinkOutputDeviceStatus GetStatus() const;
    std::shared_ptr<DeckLinkDevice> GetDeckLinkDevice() const { return device_; }
    bool IsTessalineEnabled() const { return bool(converter_); }

    void SendVideoFrame(const std::shared_ptr<VideoFrameBuffer>& frame);
    void SendAudioSegment(const void* data, int bitsPerSample, int sampleRate, unsigned long channels,
                          unsigned long sampleFrames, long long timestamp);

    bool GetConnectionType(unsigned& value) const;
    bool GetSDILinkConfig(unsigned& value) const;
    bool GetDisplayMode(unsigned& value) const;
    bool GetDisplayModeResolution(BMDDisplayMode mode, int& width, int& height) const;

    BMDPixelFormat GetDeckLinkOutputPixelFormat(const std::shared_ptr<VideoFrameBuffer>& frame) const;
    bool CanUseTessaline(const std::shared_ptr<VideoFrameBuffer>& frame) const;
    // The card frame for a room frame, or null (logged). The caller owns the one reference.
    DeckLinkVideoFrame* ConvertVideoFrame(const std::shared_ptr<VideoFrameBuffer>& frame);
    DeckLinkOutputConfiguration GetConfiguration() const;
    // Frames waiting for the playback thread.
    size_t QueuedFrames() { return queue_.size(); }

    HRESULT QueryInterface(REFIID iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT ScheduledFrameCompleted(IDeckLinkVideoFrame*, int32_t) override { return S_OK; }
    HRESULT ScheduledPlaybackHasStopped() override { return S_OK; }
    HRESULT RenderAudioSamples(bool) override { return S_OK; }

private:
    void ConfigureVideoOutput(const std::shared_ptr<VideoFrameBuffer>& frame);
    void ConfigureAudioOutput(int channels);
    void StartPlayback();
    void ProcessFrames();
    bool ConvertFrameGPU(DeckLinkVideoFrame* target, BMDPixelFormat format, const VideoColorCharacteristics& targetColor,
                         const VideoColorCharacteristics& sourceColor,
                         const std::shared_ptr<PlanarYUVFrameBuffer>& frame);
    DeckLinkVideoFrame* MakeFrame(BMDPixelFormat format, const VideoColorCharacteristics& targetColor);

    const std::shared_ptr<DeckLinkDevice> device_;
    std::atomic<uint32_t> refs_{0};
    mutable std::recursive_mutex configMutex_;
    DeckLinkOutputConfiguration configuration_;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    bool supportsHDR_ = false;
    unsigned audioChannels_ = 0;
    bool videoConfigured_ = false;
    bool audioConfigured_ = false;
    ThreadSafeQueue<std::shared_ptr<VideoFrameBuffer>> queue_{3};
    std::thread playbackThread_;
    std::mutex sendMutex_;
    std::atomic<bool> running_{false};
    std::shared_ptr<VideoFrameTransformer> transformer_;
    Tessaline::RefCountPtr<Tessaline::Device> tessalineDevice_;
    Tessaline::RefCountPtr<Tessaline::VideoConverter> converter_;
    bool conversionDescribed_ = false;
};

} // namespace Halvoren
