/*
 * Drives one card through its driver interfaces: starts and stops capture and playback, schedules
 * output frames and samples, looks up display modes and reports state through Qt signals. Input
 * and output are separate sides, each with its own mutex, interface pointer and status. InitInput
 * or InitOutput obtains the interface that the start calls need. Methods that hold a side's mutex
 * call others that lock it again, so both mutexes have to be recursive. Driver notifications
 * update the in-use flags, which are tracked apart from the two statuses.
 */
#include "capture/decklink/DeckLinkDevice.h"

#include "log/Logger.h"

#include <cmath>

namespace Halvoren {

// Notification callback

DeckLinkDeviceNotificationCallback::DeckLinkDeviceNotificationCallback(DeckLinkDevice* device)
    : device_(device), card_(device ? device->GetDeviceReference() : nullptr)
{
    // subscribed_ records whether the driver accepted the subscription, so Unsubscribe undoes only
    // one that took effect.
    if (auto notification = DeckLinkQuery<IDeckLinkNotification>(card_, IID_IDeckLinkNotification))
        subscribed_ = notification->Subscribe(bmdStatusChanged, this) == S_OK;
}

DeckLinkDeviceNotificationCallback::~DeckLinkDeviceNotificationCallback()
{
    Unsubscribe();
}

void DeckLinkDeviceNotificationCallback::Unsubscribe()
{
    if (!subscribed_)
        return;
    // Cleared first, so the destructor's call does nothing after the device has already
    // unsubscribed.
    subscribed_ = false;
    if (auto notification = DeckLinkQuery<IDeckLinkNotification>(card_, IID_IDeckLinkNotification))
        notification->Unsubscribe(bmdStatusChanged, this);
}

HRESULT DeckLinkDeviceNotificationCallback::QueryInterface(REFIID iid, void** out)
{
    return DeckLinkQueryInterface<IDeckLinkNotificationCallback>(this, IID_IDeckLinkNotificationCallback, iid, out);
}

uint32_t DeckLinkDeviceNotificationCallback::AddRef()
{
    return ++refs_;
}

uint32_t DeckLinkDeviceNotificationCallback::Release()
{
    // The count goes into a local because refs_ can't be read once the object has deleted itself.
    const uint32_t left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT DeckLinkDeviceNotificationCallback::Notify(BMDNotifications topic, uint64_t, uint64_t)
{
    // The two payload values are ignored; the busy state is read afresh from the card, so a
    // repeated notification only reads it again.
    if (topic == bmdStatusChanged && device_)
        device_->UpdateDeviceAvailability();
    return S_OK;
}

// Device

DeckLinkDevice::DeckLinkDevice(uint64_t id, IDeckLink* card) : id_(id), card_(card)
{
    if (!card_)
        return;
    // This object's own reference, given back at the end of the destructor. Without a card the
    // constructor has already returned, with no supported modes, and both Init methods then return
    // false.
    card_->AddRef();
    if (card_->GetDisplayName(&name_) != S_OK)
        name_.clear();
    if (card_->GetModelName(&modelName_) != S_OK)
        modelName_.clear();
    // A direction counts as supported if the card hands out its interface. That reference is
    // temporary; InitInput and InitOutput take the lasting ones.
    if (DeckLinkQuery<IDeckLinkOutput>(card_, IID_IDeckLinkOutput))
        supportedModes_.insert(DeckLinkDeviceMode::Output);
    if (DeckLinkQuery<IDeckLinkInput>(card_, IID_IDeckLinkInput))
        supportedModes_.insert(DeckLinkDeviceMode::Input);
    notificationCallback_ = new DeckLinkDeviceNotificationCallback(this);
    notificationCallback_->AddRef();
    // Notifications only announce changes, so the starting state is read here. Reading after the
    // subscription means a change between the two steps is not missed.
    UpdateDeviceAvailability();
}

DeckLinkDevice::~DeckLinkDevice()
{
    // Each side is stopped before its interfaces are released, and the card goes last. The stop is
    // called without the mutex held, since StopInput has to wait for frame callbacks that may need
    // it.
    StopInput();
    {
        std::lock_guard lock(inputMutex_);
        if (inputEDID_)
            inputEDID_->Release();
        if (input_)
            input_->Release();
        inputEDID_ = nullptr;
        input_ = nullptr;
    }
    StopOutput();
    {
        std::lock_guard lock(outputMutex_);
        if (output_)
            output_->Release();
        output_ = nullptr;
    }
    // Unsubscribed here, not when the callback goes: a driver that holds a reference of its own on
    // its subscribers would keep the callback, and its pointer to this device, past our release.
    if (notificationCallback_) {
        notificationCallback_->Unsubscribe();
        notificationCallback_->Release();
    }
    if (card_)
        card_->Release();
}

bool DeckLinkDevice::GetAttributeFlag(BMDDeckLinkAttributeID id) const
{
    auto attributes = DeckLinkQuery<IDeckLinkProfileAttributes>(card_, IID_IDeckLinkProfileAttributes);
    bool value = false;
    // A missing attributes interface, a failed read and a flag that is off all give false, so
    // callers can't tell "unsupported" from "unknown".
    return attributes && attributes->GetFlag(id, &value) == S_OK && value;
}

bool DeckLinkDevice::SupportsHDRMetadata() const
{
    return GetAttributeFlag(BMDDeckLinkSupportsHDRMetadata);
}

bool DeckLinkDevice::SupportsColorSpaceMetadata() const
{
    return GetAttributeFlag(BMDDeckLinkSupportsColorspaceMetadata);
}

// Input

bool DeckLinkDevice::InitInput(IDeckLinkInputCallback* callback)
{
    std::lock_guard lock(inputMutex_);
    if (!card_ || !SupportsMode(DeckLinkDeviceMode::Input))
        return false;
    LOG(Logger::Info, "DeckLinkInput", "Device %s HDR metadata", SupportsHDRMetadata() ? "supports" : "does not support");
    // The result is ignored on purpose of order: this only advertises HDR to an HDMI source, and a
    // card without the EDID interface still initialises.
    SetInputEDID();
    if (!input_ && card_->QueryInterface(IID_IDeckLinkInput, reinterpret_cast<void**>(&input_)) != S_OK) {
        input_ = nullptr;
        return false;
    }
    // The interface is kept between calls, so an earlier run may have left it streaming. It is
    // brought to rest before the callback is replaced.
    input_->FlushStreams();
    input_->StopStreams();
    input_->DisableAudioInput();
    input_->DisableVideoInput();
    if (input_->SetCallback(callback) != S_OK) {
        SetInputStatus(DeckLinkInputDeviceStatusUninitialized);
        return false;
    }
    if (callback)
        callback->AddRef();
    SetInputStatus(DeckLinkInputDeviceStatusInitialized);
    return true;
}

bool DeckLinkDevice::SetInputEDID()
{
    std::lock_guard lock(inputMutex_);
    if (!card_)
        return false;
    // Fetched once and kept until the destructor; later calls reuse it and only write the setting
    // again.
    if (!inputEDID_ &&
        card_->QueryInterface(IID_IDeckLinkHDMIInputEDID, reinterpret_cast<void**>(&inputEDID_)) != S_OK) {
        inputEDID_ = nullptr;
        LOG(Logger::Warning, "DeckLinkInput", "Unable to set input EDID");
        return false;
    }
    LOG(Logger::Debug, "DeckLinkInput", "Setting EDID dynamic range support");
    // SDR plus HDR static PQ and HLG.
    if (inputEDID_->SetInt(bmdDeckLinkHDMIInputEDIDDynamicRange, bmdDynamicRangeHDRStaticPQ | bmdDynamicRangeHDRStaticHLG) !=
        S_OK) {
        LOG(Logger::Error, "DeckLinkInput", "failed to set input EDID");
        return false;
    }
    // SetInt changes the value in the interface object; this call writes it to the hardware.
    return inputEDID_->WriteToEEPROM() == S_OK;
}

bool DeckLinkDevice::StartInputCapture(BMDDisplayMode mode, BMDPixelFormat format, uint32_t sampleRate,
                                       uint32_t sampleType, uint32_t channelCount)
{
    std::lock_guard lock(inputMutex_);
    // Starting works only from Initialized: a second start while capturing is refused, and after
    // an error InitInput has to run again first.
    if (!input_ || inputStatus_ != DeckLinkInputDeviceStatusInitialized)
        return false;
    // Format detection lets the driver report a signal that differs from the requested mode, so
    // the mode given here can be a first guess that RestartInputVideoCapture replaces.
    const HRESULT video = input_->EnableVideoInput(mode, format, bmdVideoInputEnableFormatDetection);
    const HRESULT audio = input_->EnableAudioInput(sampleRate, sampleType, channelCount);
    // Streams start only if both video and audio were accepted; otherwise the status becomes
    // Error.
    if (video == S_OK && audio == S_OK && input_->StartStreams() == S_OK) {
        SetInputStatus(DeckLinkInputDeviceStatusCapturing);
        return true;
    }
    SetInputStatus(DeckLinkInputDeviceStatusError);
    return false;
}

bool DeckLinkDevice::RestartInputVideoCapture(BMDDisplayMode mode, BMDPixelFormat format)
{
    std::lock_guard lock(inputMutex_);
    if (!input_ || inputStatus_ != DeckLinkInputDeviceStatusCapturing)
        return false;
    // The streams are stopped around the mode change. Audio stays enabled and the status is left
    // alone, so a format switch emits no status signal.
    input_->StopStreams();
    if (input_->EnableVideoInput(mode, format, bmdVideoInputEnableFormatDetection) != S_OK)
        return false;
    return input_->StartStreams() == S_OK;
}

void DeckLinkDevice::StopInput()
{
    IDeckLinkInput* input = nullptr;
    {
        std::lock_guard lock(inputMutex_);
        if (!input_)
            return;
        input = input_;
        // The extra reference keeps the interface alive through the calls made without the lock,
        // even if the member is released in the meantime.
        input->AddRef();
    }
    // Not under the input lock: StopStreams and SetCallback wait for a frame callback in progress,
    // and that callback takes the lock (its display-mode lookups).
    input->FlushStreams();
    input->StopStreams();
    {
        std::lock_guard lock(inputMutex_);
        input->DisableAudioInput();
        input->DisableVideoInput();
    }
    input->SetCallback(nullptr);
    // Only a running capture returns to Initialized; Error and Uninitialized stay as they are. The
    // callback is gone by now, so InitInput has to run again before frames can be delivered.
    if (inputStatus_ == DeckLinkInputDeviceStatusCapturing)
        SetInputStatus(DeckLinkInputDeviceStatusInitialized);
    input->Release();
}

DeckLinkInputDeviceStatus DeckLinkDevice::GetInputStatus() const
{
    return inputStatus_;
}

void DeckLinkDevice::SetInputStatus(DeckLinkInputDeviceStatus status)
{
    {
        std::lock_guard lock(inputMutex_);
        // Setting the same status again emits nothing, so listeners hear of real changes only.
        if (inputStatus_ == status)
            return;
        inputStatus_ = status;
    }
    Q_EMIT InputStatusChanged();
}

void DeckLinkDevice::SetInputInUse(bool inUse)
{
    // The exchange stores the flag and returns the old one in a single atomic step, so when two
    // threads report the same change only one of them emits the signal.
    if (inputInUse_.exchange(inUse) != inUse)
        Q_EMIT InputInUseChanged();
}

// Output

bool DeckLinkDevice::InitOutput(IDeckLinkVideoOutputCallback* videoCallback, IDeckLinkAudioOutputCallback* audioCallback)
{
    std::lock_guard lock(outputMutex_);
    if (!card_ || !SupportsMode(DeckLinkDeviceMode::Output))
        return false;
    if (!output_ && card_->QueryInterface(IID_IDeckLinkOutput, reinterpret_cast<void**>(&output_)) != S_OK) {
        output_ = nullptr;
        return false;
    }
    // Only remembered here. ReinstallOutputCallbacks hands them to the card each time the output
    // is started.
    videoOutputCallback_ = videoCallback;
    audioOutputCallback_ = audioCallback;
    SetOutputStatus(DeckLinkOutputDeviceStatusInitialized);
    return true;
}

void DeckLinkDevice::EnableVideoOutput(BMDDisplayMode mode)
{
    // Recorded before the check, so StartOutputAudioCapture can enable the same mode again after
    // its flush. The caller gets no result; a refusal by the card is only logged.
    outputDisplayMode_ = mode;
    if (!output_ || mode == bmdModeUnknown)
        return;
    const HRESULT result = output_->EnableVideoOutput(mode, bmdVideoOutputFlagDefault);
    if (result == E_ACCESSDENIED)
        LOG(Logger::Error, "DeckLinkOutput", "Failed to start video output: device is busy");
    else if (result != S_OK)
        LOG(Logger::Error, "DeckLinkOutput", "Failed to start video output: unknown error");
}

void DeckLinkDevice::EnableAudioOutput(uint32_t channelCount)
{
    // Zero is stored too and means no audio. Because the flush before it has disabled audio,
    // StartOutputAudioCapture(0) leaves the output with video alone.
    outputAudioChannels_ = channelCount;
    if (!output_ || channelCount == 0)
        return;
    if (output_->EnableAudioOutput(bmdAudioSampleRate48kHz, bmdAudioSampleType16bitInteger, channelCount,
                                   bmdAudioOutputStreamContinuous) != S_OK)
        LOG(Logger::Error, "DeckLinkOutput", "Failed to enable audio output");
}

void DeckLinkDevice::FlushOutput()
{
    if (!output_)
        return;
    // Playback ends before the outputs are disabled. The callbacks are removed as well, so
    // ReinstallOutputCallbacks has to follow before the next start. This helper takes no lock; the
    // start methods call it with outputMutex_ held.
    output_->StopScheduledPlayback(0, nullptr, 0);
    output_->DisableVideoOutput();
    output_->DisableAudioOutput();
    output_->SetAudioCallback(nullptr);
    output_->SetScheduledFrameCompletionCallback(nullptr);
}

void DeckLinkDevice::ReinstallOutputCallbacks()
{
    if (!output_)
        return;
    if (audioOutputCallback_)
        output_->SetAudioCallback(audioOutputCallback_);
    if (videoOutputCallback_)
        output_->SetScheduledFrameCompletionCallback(videoOutputCallback_);
}

bool DeckLinkDevice::StartOutputVideoCapture(BMDVideoConnection connection, BMDLinkConfiguration link,
                                             BMDDisplayMode& mode, BMDPixelFormat format)
{
    std::unique_lock lock(outputMutex_);
    if (!output_)
        return false;
    auto configuration = DeckLinkQuery<IDeckLinkConfiguration>(output_, IID_IDeckLinkConfiguration);
    if (!configuration)
        return false;
    const bool connectionSet = configuration->SetInt(bmdDeckLinkConfigVideoOutputConnection, connection) == S_OK;
    const bool linkSet = configuration->SetInt(bmdDeckLinkConfigSDIOutputLinkConfiguration, link) == S_OK;
    // RGB carries full colour for each pixel and so needs 4:4:4 on SDI. The flag is written for
    // other formats too, which switches it off again after an RGB run.
    configuration->SetFlag(bmdDeckLinkConfig444SDIVideoOutput,
                           format == bmdFormat10BitRGB || format == bmdFormat8BitBGRA);
    const bool written = configuration->WriteConfigurationToPreferences() == S_OK;
    // Not fatal: the output goes on with whatever connection and link the card is set to.
    if (!connectionSet || !linkSet || !written)
        LOG(Logger::Error, "DeckLinkOutput", "Failed to set preferred DeckLink output connection, using current config instead");

    BMDDisplayMode actual = mode;
    bool supported = false;
    output_->DoesSupportVideoMode(connection, mode, format, bmdNoVideoOutputConversion, bmdSupportedVideoModeDefault,
                                  &actual, &supported);
    // mode is both input and output: on a refusal the caller gets back the mode the driver
    // reported. The pixel format is not renegotiated.
    if (!supported) {
        LOG(Logger::Warning, "DeckLinkOutput", "Video output does not support selected format, using supported format instead");
        mode = actual;
    }
    FlushOutput();
    EnableVideoOutput(actual);
    // The flush disabled audio as well, so the channel count of an earlier audio start is applied
    // again.
    if (outputAudioChannels_ != 0)
        EnableAudioOutput(outputAudioChannels_);
    ReinstallOutputCallbacks();
    // StartOutputCapture accepts only Initialized, and a restart arrives here with the status
    // still Playing.
    SetOutputStatus(DeckLinkOutputDeviceStatusInitialized);
    lock.unlock();

    lock.lock();
    IDeckLinkDisplayMode* displayMode = nullptr;
    if (!output_ || output_->GetDisplayMode(actual, &displayMode) != S_OK || !displayMode) {
        LOG(Logger::Error, "DeckLinkOutput", "Failed to get display mode timescale, couldn't start playback");
        return false;
    }
    // The timescale is used to start playback, and both values give the first frame its duration.
    // A 29.97 fps mode has 1001 and 30000, or about 33366 microseconds a frame.
    displayMode->GetFrameRate(&frameDuration_, &timeScale_);
    displayMode->Release();
    return StartOutputCapture();
}

bool DeckLinkDevice::StartOutputAudioCapture(uint32_t channelCount)
{
    std::lock_guard lock(outputMutex_);
    if (!output_)
        return false;
    // Changing the audio means taking the whole output down and bringing it back, in the order
    // flush, video, audio, callbacks, status, start. The video mode is the last one recorded by
    // EnableVideoOutput.
    FlushOutput();
    EnableVideoOutput(outputDisplayMode_);
    EnableAudioOutput(channelCount);
    ReinstallOutputCallbacks();
    SetOutputStatus(DeckLinkOutputDeviceStatusInitialized);
    // Video plays on whether or not the card took the audio, which logs its own failure.
    return StartOutputCapture();
}

bool DeckLinkDevice::StartOutputCapture()
{
    std::lock_guard lock(outputMutex_);
    if (!output_ || outputStatus_ != DeckLinkOutputDeviceStatusInitialized)
        return false;
    // Negative means not set yet. Playback starts again at stream time 0, so an offset from the
    // previous run would place the new frames wrongly.
    streamTimeOffset_ = -1;
    lastDisplayTime_ = -1;
    if (output_->StartScheduledPlayback(0, timeScale_, 1.0) != S_OK) {
        LOG(Logger::Error, "DeckLinkOutput", "Failed to start playback");
        return false;
    }
    SetOutputStatus(DeckLinkOutputDeviceStatusPlaying);
    return true;
}

void DeckLinkDevice::ScheduleVideoFrame(IDeckLinkVideoFrame* frame, int64_t timestamp)
{
    std::lock_guard lock(outputMutex_);
    if (!output_)
        return;
    constexpr int64_t kMicroseconds = 1000000;
    if (streamTimeOffset_ < 0) {
        BMDTimeValue streamTime = 0;
        double speed = 0;
        if (output_->GetScheduledStreamTime(kMicroseconds, &streamTime, &speed) != S_OK) {
            LOG(Logger::Warning, "DeckLinkDevice", "GetScheduledStreamTime failed during video callback scheduling");
            return;
        }
        // Ties the caller's clock to the card's, in microseconds. A first timestamp of 5000000 at
        // stream time 200000 gives an offset of 4800000, so a frame stamped 5040000 is shown at
        // 240000.
        streamTimeOffset_ = timestamp - streamTime;
    }
    const int64_t displayTime = timestamp - streamTimeOffset_;
    // A frame lasts as long as the gap since the previous one: shown at 240000 after 200000, it
    // gets 40000. The first frame has no predecessor and uses the mode's frame length, or 0 when
    // the timescale is unknown.
    const int64_t duration = lastDisplayTime_ > 0 ? displayTime - lastDisplayTime_
                             : timeScale_ > 0    ? int64_t(double(frameDuration_) / double(timeScale_) * kMicroseconds)
                                                 : 0;
    // Moved on before the null check, so after a failed conversion the next frame's duration
    // covers one interval instead of two.
    lastDisplayTime_ = displayTime;
    if (!frame) {
        LOG(Logger::Error, "DeckLinkOutput", "Video frame conversion failed, skipping submission");
        return;
    }
    if (output_->ScheduleVideoFrame(frame, displayTime, duration, kMicroseconds) != S_OK)
        LOG(Logger::Error, "DeckLinkOutput", "Failed to submit video frame buffer");
}

void DeckLinkDevice::ScheduleAudioSamples(void* buffer, int, int sampleRate, uint32_t sampleFrames, int64_t)
{
    std::lock_guard lock(outputMutex_);
    // The output was opened at 48 kHz and nothing here resamples, so audio at another rate is
    // dropped without a log line.
    if (!output_ || sampleRate != 48000)
        return;
    // The audio output is a continuous stream, in which samples play back to back, so the stream
    // time passed here is a constant 0.
    output_->ScheduleAudioSamples(buffer, sampleFrames, 0, 1000, nullptr);
}

void DeckLinkDevice::StopOutput()
{
    std::lock_guard lock(outputMutex_);
    if (!output_)
        return;
    output_->StopScheduledPlayback(0, nullptr, 0);
    output_->DisableVideoOutput();
    output_->DisableAudioOutput();
    output_->SetScheduledFrameCompletionCallback(nullptr);
    output_->SetAudioCallback(nullptr);
    // output_ and the remembered callbacks survive a stop, so StartOutputVideoCapture can run
    // again without another InitOutput.
    if (outputStatus_ == DeckLinkOutputDeviceStatusPlaying)
        SetOutputStatus(DeckLinkOutputDeviceStatusInitialized);
}

DeckLinkOutputDeviceStatus DeckLinkDevice::GetOutputStatus() const
{
    return outputStatus_;
}

void DeckLinkDevice::SetOutputStatus(DeckLinkOutputDeviceStatus status)
{
    {
        std::lock_guard lock(outputMutex_);
        if (outputStatus_ == status)
            return;
        outputStatus_ = status;
    }
    Q_EMIT OutputStatusChanged();
}

void DeckLinkDevice::SetOutputInUse(bool inUse)
{
    if (outputInUse_.exchange(inUse) != inUse)
        Q_EMIT OutputInUseChanged();
}

// Modes

IDeckLinkDisplayMode* DeckLinkDevice::FetchDisplayMode(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode) const
{
    // Before the side is initialised its interface is asked for the occasion, so the settings of a
    // stream can name a mode's size and rate before the stream starts.
    IDeckLinkDisplayMode* result = nullptr;
    if (deviceMode == DeckLinkDeviceMode::Input) {
        if (input_)
            input_->GetDisplayMode(mode, &result);
        else if (auto input = DeckLinkQuery<IDeckLinkInput>(card_, IID_IDeckLinkInput))
            input->GetDisplayMode(mode, &result);
    } else if (deviceMode == DeckLinkDeviceMode::Output) {
        if (output_)
            output_->GetDisplayMode(mode, &result);
        else if (auto output = DeckLinkQuery<IDeckLinkOutput>(card_, IID_IDeckLinkOutput))
            output->GetDisplayMode(mode, &result);
    }
    // Null if the mode or the interface is not available. Otherwise the caller owns the reference;
    // the lookups below wrap it in a DeckLinkRef and hold the side's mutex during the call.
    return result;
}

bool DeckLinkDevice::GetDisplayModeFrameRate(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode, int64_t& duration,
                                             int64_t& timeScale) const
{
    if (deviceMode != DeckLinkDeviceMode::Input && deviceMode != DeckLinkDeviceMode::Output)
        return false;
    // Locks only the side being asked about, so an input lookup does not wait for output work. The
    // check above is needed because the conditional would treat any other mode as output.
    std::lock_guard lock(deviceMode == DeckLinkDeviceMode::Input ? inputMutex_ : outputMutex_);
    DeckLinkRef<IDeckLinkDisplayMode> displayMode(FetchDisplayMode(deviceMode, mode));
    return displayMode && displayMode->GetFrameRate(&duration, &timeScale) == S_OK;
}

bool DeckLinkDevice::GetDisplayModeFrameRate(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode, double& rate) const
{
    int64_t duration = 0, timeScale = 0;
    if (!GetDisplayModeFrameRate(deviceMode, mode, duration, timeScale) || duration == 0)
        return false;
    // Timescale over duration: 30000 / 1001 gives about 29.97. A zero duration was rejected above,
    // and rate is left untouched on failure.
    rate = double(timeScale) / double(duration);
    return true;
}

bool DeckLinkDevice::GetDisplayModeResolution(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode, int& width,
                                              int& height) const
{
    if (deviceMode != DeckLinkDeviceMode::Input && deviceMode != DeckLinkDeviceMode::Output)
        return false;
    std::lock_guard lock(deviceMode == DeckLinkDeviceMode::Input ? inputMutex_ : outputMutex_);
    DeckLinkRef<IDeckLinkDisplayMode> displayMode(FetchDisplayMode(deviceMode, mode));
    if (!displayMode)
        return false;
    // Written only once the mode is known, so both outputs keep the caller's values when the
    // lookup fails.
    width = int(displayMode->GetWidth());
    height = int(displayMode->GetHeight());
    return true;
}

BMDColorspace DeckLinkDevice::GetDisplayModeColorSpace(DeckLinkDeviceMode deviceMode, BMDDisplayMode mode) const
{
    if (deviceMode != DeckLinkDeviceMode::Input && deviceMode != DeckLinkDeviceMode::Output)
        return bmdColorspaceRec709;
    std::lock_guard lock(deviceMode == DeckLinkDeviceMode::Input ? inputMutex_ : outputMutex_);
    DeckLinkRef<IDeckLinkDisplayMode> displayMode(FetchDisplayMode(deviceMode, mode));
    // An unknown mode arrives as null and yields Rec. 709, the same answer as for an unsupported
    // device mode.
    return GetDisplayModeColorSpace(displayMode.get());
}

double DeckLinkDevice::GetDisplayModeFrameRate(IDeckLinkDisplayMode* mode)
{
    int64_t duration = 0, timeScale = 0;
    if (!mode || mode->GetFrameRate(&duration, &timeScale) != S_OK || duration == 0)
        return 0;
    return double(timeScale) / double(duration);
}

BMDColorspace DeckLinkDevice::GetDisplayModeColorSpace(IDeckLinkDisplayMode* mode)
{
    if (!mode)
        return bmdColorspaceRec709;
    const uint32_t flags = mode->GetFlags();
    if (flags & bmdDisplayModeColorspaceRec601)
        return bmdColorspaceRec601;
    // A mode can carry several colour space flags. Rec. 2020 is chosen only if Rec. 709 is not
    // offered as well, so a mode flagged with both reports Rec. 709.
    if ((flags & bmdDisplayModeColorspaceRec2020) && !(flags & bmdDisplayModeColorspaceRec709))
        return bmdColorspaceRec2020;
    return bmdColorspaceRec709;
}

void DeckLinkDevice::UpdateDeviceAvailability()
{
    auto status = DeckLinkQuery<IDeckLinkStatus>(card_, IID_IDeckLinkStatus);
    int64_t busy = 0;
    // If the busy state can't be read, the in-use flags keep their last values.
    if (!status || status->GetInt(bmdDeckLinkStatusBusy, &busy) != S_OK)
        return;
    // busy is a set of bits, so capture and playback can be in use together; a non-zero mask
    // result converts to true.
    SetInputInUse(busy & bmdDeviceCaptureBusy);
    SetOutputInUse(busy & bmdDevicePlaybackBusy);
}

} // namespace Halvoren
