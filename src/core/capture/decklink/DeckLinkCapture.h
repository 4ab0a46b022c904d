#pragma once

#include "capture/StreamCapture.h"
#include "capture/StreamSettings.h"
#include "capture/decklink/DeckLinkInputDevice.h"

#include <functional>
#include <memory>

namespace Halvoren::Stream {

class DeckLinkCaptureInterface : public StreamCapture {
public:
    using StreamCapture::StreamCapture;
    virtual bool Init(const DeckLinkStreamSettings& settings) = 0;
};

// A card input as a stream capture: the card's input device captures, converts and paces on the
// driver's threads and feeds this object's base; this object keeps the settings, starts and stops
// the input through the manager and answers the capture's queries. It removes only the input device
// its own Init started, once, so a newer capture of the same card keeps its device. Owns no thread;
// called from the stream manager's and the GUI's threads.
class DeckLinkCapture final : public DeckLinkCaptureInterface {
public:
    explicit DeckLinkCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate = {});
    ~DeckLinkCapture() override;

    bool Init(const DeckLinkStreamSettings& settings) override;
    void ShutDownCapture() override;
    bool IsCapturing() const override;
    StreamType GetCaptureType() const override { return StreamType::DeckLink; }
    BasicStreamSettings GetBasicStreamSettings() const override;
    StreamSettings* GetStreamSettings() override { return &settings_; }
    bool ShouldEmulateScreencast() const override { return settings_.video.enhanceQuality; }
    bool HasVideoSource() const override { return true; }
    bool HasAudioSource() const override { return true; }
    void SetExportNextFrame() override;
    void SetExportFrameFileName(const std::string& fileName) override;

    void StartMetadataNotifier(const std::function<void(DeckLinkMetadata)>& callback);
    void StopMetadataNotifier();

private:
    void RemoveOwnInputDevice();
    // The input device this capture started, while it runs.
    std::shared_ptr<DeckLinkInputDevice> RunningInput() const;

    DeckLinkStreamSettings settings_;
    mutable std::mutex inputMutex_;
    std::weak_ptr<DeckLinkInputDevice> input_;
};

} // namespace Halvoren::Stream
