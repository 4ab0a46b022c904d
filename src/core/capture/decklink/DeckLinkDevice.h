#pragma once

#include "capture/decklink/DeckLinkInterfaces.h"
#include "capture/decklink/DeckLinkUtils.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace Halvoren {

enum DeckLinkInputDeviceStatus : uint32_t {
    DeckLinkInputDeviceStatusUninitialized = 0,
    DeckLinkInputDeviceStatusInitialized = 1,
    DeckLinkInputDeviceStatusCapturing = 2,
    DeckLinkInputDeviceStatusError = 4,
};

enum DeckLinkOutputDeviceStatus : uint32_t {
    DeckLinkOutputDeviceStatusUninitialized = 0,
    DeckLinkOutputDeviceStatusInitialized = 1,
    DeckLinkOutputDeviceStatusPlaying = 2,
};

class DeckLinkDevice;

// Subscribes to a card's status changes and refreshes its in-use flags. The device holds one
// reference; the driver calls Notify on its own thread.
class DeckLinkDeviceNotificationCallback final : public IDeckLinkNotificationCallback {
public:
    explicit DeckLinkDeviceNotificationCallback(DeckLinkDevice* device);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Notify(BMDNotifications topic, uint64_t param1, uint64_t param2) override;
    // Stops the card's status changes reaching this callback; a second call does nothing.
    void Unsubscribe();

private:
    ~DeckLinkDeviceNotificationCallback() override;

    std::atomic<uint32_t> refs_{0};
    DeckLinkDevice* device_;
    IDeckLink* card_;
    bool subscribed_ = false;
};

// One card: identity, what it supports, and the low-level start, stop and scheduling of its input
// and output. The input lock guards the input interface, its EDID and the input status; the output
// lock guards the output interface, callbacks and every output field. Both are recursive so a step
// can run another step of its side. Status signals are emitted on the thread that changes the
// value (the driver's thread for the in-use flags).
class DeckLinkDevice : public QObject {
    Q_OBJECT

public:
    DeckLinkDevice(uint64_t id, IDeckLink* card);
    ~DeckLinkDevice() override;

    uint64_t GetID() const { return id_; }
    std::string GetName() const { return name_; }
    std::string GetModelName() const { return modelName_; }
    IDeckLink* GetDeviceReference() const { return card_; }
    bool SupportsMode(DeckLinkDeviceMode mode) const { return supportedModes_.count(mode) != 0; }
    bool SupportsHDRMetadata() const;
    bool SupportsColorSpaceMetadata() const;

    bool InitInput(IDeckLinkInputCallback* callback);
    bool SetInputEDID();
    bool StartInputCapture(BMDDisplayMode mode, BMDPixelFormat format, uint32_t sampleRate, uint32_t sampleType,
                           uint32_t channelCount);
    bool RestartInputVideoCapture(BMDDisplayMode mode, BMDPixelFormat format);
    void StopInput();
    DeckLinkInputDeviceStatus GetInputStatus() const;
    bool IsInputDeviceInUse() const { return inputInUse_; }
    void SetInputStatus(DeckLinkInputDeviceStatus status);
    void SetInputInUse(bool inUse);

    bool InitOutput(IDeckLinkVideoOutputCallback* videoCallback, IDeckLinkAudioOutputCallback* audioCallback);
    bool StartOutputVideoCapture(BMDVideoConnection connection, BMDLinkConfiguration link, BMDDisplayMode& mode,
                                 BMDPixelFormat format);
    // Whether playback started; audio the card refuses leaves it playing without sound.
    bool StartOutputAudioCapture(uint32_t channelCount);
    bool StartOutputCapture();
    void ScheduleVideoFrame(IDeckLinkVideoFrame* frame, int64_t timestamp);
    void ScheduleAudioSamples(void* buffer, int bitsPerSample, int sampleRate, uint32_t sampleFrames, int64_t timestamp);
    void StopOutput();
    DeckLinkOutputDeviceStatus GetOutputStatus() const;
    bool IsOutputDeviceInUse() const { return outputInUse_; }
    void SetOutputStatus(DeckLinkOutputDeviceStatus status);
    void SetOutputInUse(bool inUse);

    bool GetDisplayModeFrameRate(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode, double& rate) const;
    bool GetDisplayModeFrameRate(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode, int64_t& duration,
                                 int64_t& timeScale) const;
    bool GetDisplayModeResolution(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode, int& width, int& height) const;
    BMDColorspace GetDisplayModeColorSpace(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode) const;
    static double GetDisplayModeFrameRate(IDeckLinkDisplayMode* mode);
    static BMDColorspace GetDisplayModeColorSpace(IDeckLinkDisplayMode* mode);

    void UpdateDeviceAvailability();

Q_SIGNALS:
    void InputStatusChanged();
    void OutputStatusChanged();
    void InputInUseChanged();
    void OutputInUseChanged();

private:
    bool GetAttributeFlag(BMDDeckLinkAttributeID id) const;
    // With the lock of the side held: the mode object of that side, or null.
    IDeckLinkDisplayMode* FetchDisplayMode(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode) const;
    // Output steps, each with the output lock held.
    void EnableVideoOutput(BMDDisplayMode mode);
    void EnableAudioOutput(uint32_t channelCount);
    void FlushOutput();
    void ReinstallOutputCallbacks();

    const uint64_t id_;
    IDeckLink* card_;
    std::string name_;
    std::string modelName_;
    std::set<DeckLinkDeviceMode> supportedModes_;

    mutable std::recursive_mutex inputMutex_;
    IDeckLinkInput* input_ = nullptr;
    IDeckLinkHDMIInputEDID* inputEDID_ = nullptr;
    // Written under the side's lock, read without it: a sender asking whether playout runs must not
    // wait for a frame being scheduled.
    std::atomic<DeckLinkInputDeviceStatus> inputStatus_{DeckLinkInputDeviceStatusUninitialized};
    std::atomic<bool> inputInUse_{false};

    mutable std::recursive_mutex outputMutex_;
    IDeckLinkOutput* output_ = nullptr;
    std::atomic<DeckLinkOutputDeviceStatus> outputStatus_{DeckLinkOutputDeviceStatusUninitialized};
    std::atomic<bool> outputInUse_{false};
    IDeckLinkVideoOutputCallback* videoOutputCallback_ = nullptr;
    IDeckLinkAudioOutputCallback* audioOutputCallback_ = nullptr;
    BMDDisplayMode outputDisplayMode_ = bmdModeUnknown;
    uint32_t outputAudioChannels_ = 0;
    int64_t streamTimeOffset_ = -1;
    int64_t lastDisplayTime_ = -1;
    int64_t frameDuration_ = 0;
    int64_t timeScale_ = 0;

    DeckLinkDeviceNotificationCallback* notificationCallback_ = nullptr;
};

} // namespace Halvoren
