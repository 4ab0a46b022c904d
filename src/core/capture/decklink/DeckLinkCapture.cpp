/*
 * Connects one capture object to a card's input device through the shared manager. Init asks the
 * manager to start the input and remembers the resulting device weakly; the queries and export
 * calls go through that pointer, and shutdown or destruction gives the device back.
 */
#include "capture/decklink/DeckLinkCapture.h"

#include "capture/decklink/DeckLinkManager.h"

namespace Halvoren::Stream {

DeckLinkCapture::DeckLinkCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate)
    : DeckLinkCaptureInterface(std::move(roomDelegate))
{
}

DeckLinkCapture::~DeckLinkCapture()
{
    // Covers a capture destroyed without ShutDownCapture; after one, input_ is empty and nothing
    // happens.
    RemoveOwnInputDevice();
}

bool DeckLinkCapture::Init(const DeckLinkStreamSettings& settings)
{
    settings_ = settings;
    ApplySettings(settings);
    const auto manager = DeckLinkManager::Instance();
    const bool started = manager->StartInput(settings.deviceID, settings.connectionType, settings.displayMode,
                                             settings.video.pixelFormat, settings.video.colorCharacteristics,
                                             settings.video.allowApproximateGamma, settings.video.enableTessaline,
                                             this);
    std::lock_guard lock(inputMutex_);
    // A failed start leaves this empty, so shutting down later removes no device.
    input_ = started ? manager->GetOrCreateInputDevice(settings.deviceID) : nullptr;
    return started;
}

void DeckLinkCapture::ShutDownCapture()
{
    StreamCapture::ShutDownCapture();
    RemoveOwnInputDevice();
}

void DeckLinkCapture::RemoveOwnInputDevice()
{
    std::shared_ptr<DeckLinkInputDevice> input;
    {
        std::lock_guard lock(inputMutex_);
        // Taken and cleared in one locked step, so of two concurrent calls only one gets the
        // device. The manager is called after the lock is released.
        input = input_.lock();
        input_.reset();
    }
    if (input)
        DeckLinkManager::Instance()->RemoveInputDevice(settings_.deviceID, input);
}

std::shared_ptr<DeckLinkInputDevice> DeckLinkCapture::RunningInput() const
{
    std::lock_guard lock(inputMutex_);
    auto input = input_.lock();
    // A device that exists but has stopped counts as none, which turns the export calls below into
    // no-ops.
    return input && input->IsCapturing() ? input : nullptr;
}

bool DeckLinkCapture::IsCapturing() const
{
    return RunningInput() != nullptr;
}

BasicStreamSettings DeckLinkCapture::GetBasicStreamSettings() const
{
    return settings_.GetBasicSettings();
}

void DeckLinkCapture::SetExportNextFrame()
{
    if (const auto input = RunningInput())
        input->SetExportNextFrame();
}

void DeckLinkCapture::SetExportFrameFileName(const std::string& fileName)
{
    if (const auto input = RunningInput())
        input->SetExportFrameFileName(fileName);
}

void DeckLinkCapture::StartMetadataNotifier(const std::function<void(DeckLinkMetadata)>& callback)
{
    // Addressed by device ID, without checking for a running input.
    DeckLinkManager::Instance()->StartMetadataNotifier(settings_.deviceID, DeckLinkDeviceMode::Input, callback);
}

void DeckLinkCapture::StopMetadataNotifier()
{
    DeckLinkManager::Instance()->StopMetadataNotifier(settings_.deviceID, DeckLinkDeviceMode::Input);
}

} // namespace Halvoren::Stream
