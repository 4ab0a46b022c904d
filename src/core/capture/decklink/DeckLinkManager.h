#pragma once

#include "capture/decklink/DeckLinkDeviceDiscoveryManager.h"
#include "capture/decklink/DeckLinkInputDevice.h"
#include "capture/decklink/DeckLinkOutputDevice.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Halvoren {

class StreamCapture;

// The process-wide entry to the video I/O cards: starts the driver's discovery (the card list is the
// base's), owns one capture object and one playout object per card, made on first use, and answers
// the video-card modals' questions. initMutex_ serialises Init; devicesMutex_ guards both device
// maps and is taken before the base's lock, never after it. ShutDown calls on capture and playout
// objects run with devicesMutex_ held.
class DeckLinkManager final : public DeckLinkDeviceDiscoveryManager {
public:
    static std::shared_ptr<DeckLinkManager> Instance();
    DeckLinkManager() = default;
    ~DeckLinkManager() override;

    // 0 when running (also when it already was), 2 without a card driver, 3 when the driver refuses
    // the notifications.
    int Init();
    void ShutDown();
    bool IsInitialized();

    std::shared_ptr<DeckLinkInputDevice> GetOrCreateInputDevice(uint64_t cardID);
    std::shared_ptr<DeckLinkOutputDevice> GetOrCreateOutputDevice(uint64_t cardID);
    bool StartInput(uint64_t cardID, DeckLinkConnectionType connection, DeckLinkDisplayMode mode,
                    StreamPixelFormat format, const VideoColorCharacteristics& color, bool allowApproximateGamma,
                    bool useTessaline, StreamCapture* capture);
    bool IsInputDeviceCapturing(uint64_t cardID);
    void RemoveInputDevice(uint64_t cardID);
    // Removes the card's capture object only when it is this one (a newer capture of the card keeps its own).
    void RemoveInputDevice(uint64_t cardID, const std::shared_ptr<DeckLinkInputDevice>& device);
    void RemoveOutputDevice(uint64_t cardID);
    void StopInput();
    void StopOutput();
    bool StartOutput(const std::string& streamID, uint64_t cardID, DeckLinkConnectionType connection,
                     DeckLinkSDILinkConfig link, DeckLinkDisplayMode mode, const VideoColorCharacteristics& color,
                     bool allowApproximateGamma, bool useTessaline, std::shared_ptr<DeckLinkOutputDevice>& out);
    void StopOutput(const std::shared_ptr<DeckLinkOutputDevice>& device);

    void GetInputDeviceConfiguration(uint64_t cardID, std::optional<DeckLinkConnectionType>* connection,
                                     std::optional<DeckLinkSDILinkConfig>* link, std::optional<DeckLinkDisplayMode>* mode,
                                     std::optional<StreamPixelFormat>* format,
                                     std::optional<VideoColorCharacteristics>* color);
    void GetOutputDeviceConfiguration(uint64_t cardID, std::optional<DeckLinkConnectionType>* connection,
                                      std::optional<DeckLinkSDILinkConfig>* link,
                                      std::optional<DeckLinkDisplayMode>* mode);
    bool GetDeviceSupportedConnectionTypes(uint64_t cardID, DeckLinkDeviceMode deviceMode,
                                           std::vector<DeckLinkConnectionType>& out);
    bool GetDeviceSupportedSDILinkConfigs(uint64_t cardID, DeckLinkDeviceMode deviceMode,
                                          std::vector<DeckLinkSDILinkConfig>& out);
    bool GetDeviceSupportedDisplayModes(uint64_t cardID, DeckLinkDeviceMode deviceMode,
                                        std::vector<DeckLinkDisplayMode>& out);
    bool GetDisplayModeResolution(uint64_t cardID, DeckLinkDeviceMode deviceMode, DeckLinkDisplayMode mode,
                                  int& width, int& height);
    bool GetDisplayModeForOutput(uint64_t cardID, int width, int height, float frameRate, DeckLinkDisplayMode& out);
    void StartMetadataNotifier(uint64_t cardID, DeckLinkDeviceMode deviceMode,
                               const std::function<void(DeckLinkMetadata)>& callback);
    void StopMetadataNotifier(uint64_t cardID, DeckLinkDeviceMode deviceMode);

    static HRESULT GetDeckLinkDiscoveryInstance(IDeckLinkDiscovery** out);
    static HRESULT GetDeckLinkIterator(IDeckLinkIterator** out);

private:
    void CleanUp();

    std::mutex initMutex_;
    bool initialized_ = false;
    IDeckLinkDiscovery* discovery_ = nullptr;
    IDeckLinkIterator* iterator_ = nullptr;
    std::mutex devicesMutex_;
    std::map<uint64_t, std::shared_ptr<DeckLinkOutputDevice>> outputDevices_;
    std::map<uint64_t, std::shared_ptr<DeckLinkInputDevice>> inputDevices_;
};

} // namespace Halvoren
