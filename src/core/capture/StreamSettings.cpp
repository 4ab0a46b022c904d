/*
 * Gives each kind of stream source its basic settings, a readable source name and a stream ID.
 * GetBasicSettings decides the stream kind, sometimes from a field of the settings, and the
 * general GenerateStreamID takes the kind from there. OVL, DAM and RemoteApp build their own IDs
 * because these carry an extra parameter. DeckLink also consults the device manager to work out
 * its video settings.
 */
#include "capture/StreamSettings.h"

#include "capture/StreamUtils.h"

namespace Halvoren {

StreamIdentifier StreamSettings::GenerateStreamID(const std::string& ownerId) const
{
    // Uses the constructor that makes a random core ID, so two calls give two different IDs; keep
    // the result to refer to the same stream again.
    return StreamIdentifier(GetBasicSettings().type, ownerId, {});
}

BasicStreamSettings ScreenshareSettings::GetBasicSettings() const
{
    return params.Basic(StreamType::Screenshare);
}

std::string ScreenshareSettings::GetSourceName() const
{
    // Any source type other than 1 is labelled a screen.
    return (params.sourceType == 1 ? "Window: " : "Screen: ") + std::to_string(params.video.sourceID);
}

BasicStreamSettings DeviceStreamSettings::GetBasicSettings() const
{
    // Kind 1 counts as a participant, so its ID is just coreID|ownerID without a device prefix.
    // Values other than 1 and 2 are plain devices.
    const StreamType type = deviceKind == 1 ? StreamType::Participant
                            : deviceKind == 2 ? StreamType::Elgato
                                              : StreamType::Device;
    return Basic(type);
}

std::string DeviceStreamSettings::GetSourceName() const
{
    return "Device: " + std::to_string(video.sourceID);
}

BasicStreamSettings DeckLinkStreamSettings::GetBasicSettings() const
{
    BasicStreamSettings basic = Basic(StreamType::DeckLink);
    // Replaces the video settings from Basic with ones derived from the display mode.
    basic.video = GetVideoSettings();
    return basic;
}

std::string DeckLinkStreamSettings::GetSourceName() const
{
    return "DeckLink: " + std::to_string(deviceID);
}

VideoCaptureSettings DeckLinkStreamSettings::GetVideoSettings() const
{
    const auto manager = DeckLinkManager::Instance();
    // The zeros are what is passed on if the lookup writes no dimensions.
    int width = 0;
    int height = 0;
    DeckLinkUtils::GetDisplayModeResolution(manager, deviceID, DeckLinkDeviceMode::Input, displayMode, width, height);
    double frameRate = 0;
    DeckLinkUtils::GetInputDisplayModeFrameRate(manager, deviceID, displayMode, frameRate);
    VideoCaptureSettings settings;
    settings.resolution = StreamUtils::GetNearestResolutionForDimensions(width, height);
    settings.frameRate = frameRate;
    // Pixel format and colour come from the stored settings, not from the display mode.
    settings.pixelFormat = video.pixelFormat;
    settings.colorCharacteristics = video.colorCharacteristics;
    return settings;
}

std::string DeckLinkStreamSettings::GetDeviceName() const
{
    const auto device = DeckLinkManager::Instance()->GetOrCreateInputDevice(deviceID);
    // With no input device for this ID the name is empty.
    return device ? device->GetDeviceName() : "";
}

StreamIdentifier OVLStreamSettings::GenerateStreamID(const std::string& ownerId) const
{
    // The source type becomes the second segment of the ID; without it the segment would read
    // "Unknown".
    return StreamIdentifier(StreamType::OVL, ownerId, {.ovlSourceType = sourceType, .damIntegrationType = {}, .remoteAppID = {}});
}

BasicStreamSettings OVLStreamSettings::GetBasicSettings() const
{
    return Basic(StreamType::OVL);
}

std::string OVLStreamSettings::GetSourceName() const
{
    return "OVL: " + sourceID;
}

BasicStreamSettings NDIStreamSettings::GetBasicSettings() const
{
    return Basic(StreamType::NDI);
}

std::string NDIStreamSettings::GetSourceName() const
{
    return "NDI: " + sourceName;
}

BasicStreamSettings FileStreamSettings::GetBasicSettings() const
{
    // Location kind 1 is a URL and anything else a file, which also decides the prefix of the
    // stream ID.
    return parameters.Basic(parameters.locationKind == 1 ? StreamType::URL : StreamType::File);
}

std::string FileStreamSettings::GetSourceName() const
{
    return parameters.location.path;
}

StreamIdentifier DAMStreamSettings::GenerateStreamID(const std::string& ownerId) const
{
    // Passes the stored core ID instead of a random one, so repeated calls for the same owner give
    // the same ID while the settings are unchanged.
    return StreamIdentifier(StreamType::DAM, coreID, ownerId,
                            {.ovlSourceType = {}, .damIntegrationType = static_cast<int32_t>(integrationType), .remoteAppID = {}});
}

BasicStreamSettings DAMStreamSettings::GetBasicSettings() const
{
    return parameters.Basic(StreamType::DAM);
}

std::string DAMStreamSettings::GetSourceName() const
{
    return parameters.displayName;
}

StreamIdentifier RemoteAppStreamSettings::GenerateStreamID(const std::string& ownerId) const
{
    // An empty app ID is accepted and appears as "Unknown" in the ID text.
    return StreamIdentifier(StreamType::RemoteApp, ownerId, {.ovlSourceType = {}, .damIntegrationType = {}, .remoteAppID = remoteAppID});
}

BasicStreamSettings RemoteAppStreamSettings::GetBasicSettings() const
{
    return params.Basic(StreamType::RemoteApp);
}

std::string RemoteAppStreamSettings::GetSourceName() const
{
    return "Viz Avuze: " + remoteAppID;
}

} // namespace Halvoren
