/*
 * Passes a modal's requests on as Qt signals with the same arguments, so whatever is connected
 * carries them out, and answers whether there is a room by asking the implementing class for its
 * information and testing the pointer for null.
 */
#include "modules/StreamModals/RoomModalHost.h"

#include "modules/Room/RoomInformation.h"

bool RoomModalHost::HasRoom() const
{
    return GetInformation() != nullptr;
}

void RoomModalHost::AskForDeviceSettings(bool modalLayout, const std::optional<Halvoren::AudioPlaybackSettings>& playback)
{
    Q_EMIT DeviceSettingsAsked(modalLayout, playback);
}

void RoomModalHost::AskForDeviceSettingsModal()
{
    Q_EMIT DeviceSettingsModalAsked();
}

void RoomModalHost::AskForNDIModal()
{
    Q_EMIT NDIModalAsked();
}

void RoomModalHost::AskToClose(SourceModal kind)
{
    Q_EMIT CloseAsked(kind);
}

void RoomModalHost::AskToCloseDeviceSettings()
{
    Q_EMIT DeviceSettingsCloseAsked();
}

void RoomModalHost::AskToCloseKLT()
{
    Q_EMIT KLTCloseAsked();
}

void RoomModalHost::AskToCloseFileStream()
{
    Q_EMIT FileStreamCloseAsked();
}
