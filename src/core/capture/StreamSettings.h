#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/AudioCaptureSettings.h"
#include "backend/AuthToken.h"
#include "backend/DAMIntegrationType.h"
#include "backend/PlaybackControlPrivileges.h"
#include "capture/DeckLinkManager.h"
#include "capture/StreamIdentifier.h"
#include "capture/StreamTypes.h"
#include "colour/VideoColorCharacteristics.h"
#include "platform/FileLocation.h"
#include "video/StreamPixelFormat.h"

namespace Halvoren {

// Colour that no source has reported yet: every code point unspecified, range not set.
inline VideoColorCharacteristics UnspecifiedColorCharacteristics()
{
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = ColorSpacePrimaries::Unspecified;
    colour.transferCharacteristic = TransferCharacteristic::Unspecified;
    colour.lumaChromaMatrix = LumaChromaMatrix::Unspecified;
    colour.videoRange = VideoRange::Unspecified;
    return colour;
}

// The video half of a stream's settings.
struct VideoCaptureSettings {
    int32_t sourceID = -1; // camera index, screen or window ID; -1 none
    StreamVideoResolution resolution = kVideoResolutionNone;
    double frameRate = 0;
    StreamPixelFormat pixelFormat = kStreamPixelFormatNone;
    VideoColorCharacteristics colorCharacteristics = UnspecifiedColorCharacteristics();
    bool allowApproximateGamma = false;
    bool enableTessaline = false;
    bool enhanceQuality = false;
    int32_t backgroundBlur = 0; // 0 off, else the blur strength
    VideoCodec codec = VideoCodec::None;
};

// The source-independent description of a stream.
struct BasicStreamSettings {
    StreamType type = StreamType::Participant;
    VideoCaptureSettings video;
    AudioCaptureSettings audio;
    int32_t minBitRate = 0; // bits per second
    int32_t maxBitRate = 3000000;
};

// The block every settings kind ends with.
struct StreamMediaSettings {
    VideoCaptureSettings video;
    AudioCaptureSettings audio;
    int32_t minBitRate = 0;
    int32_t maxBitRate = 3000000;

    BasicStreamSettings Basic(StreamType type) const { return {type, video, audio, minBitRate, maxBitRate}; }
};

// The settings of one local stream, one class per kind of source. Plain copyable values; the
// outgoing stream manager keeps a private copy (Clone) per stream.
class StreamSettings {
public:
    virtual ~StreamSettings() = default;
    // A new identifier of the reported type for the owner, with a fresh core ID.
    virtual StreamIdentifier GenerateStreamID(const std::string& ownerId) const;
    virtual BasicStreamSettings GetBasicSettings() const = 0;
    virtual std::string GetSourceName() const = 0;
    virtual std::shared_ptr<StreamSettings> Clone() const = 0;
};

// Gives a kind its Clone.
template <class Kind>
class CopyableStreamSettings : public StreamSettings {
public:
    std::shared_ptr<StreamSettings> Clone() const override
    {
        return std::make_shared<Kind>(static_cast<const Kind&>(*this));
    }
};

struct ScreenshareParameters : StreamMediaSettings {
    int32_t sourceType = 0; // 1 a window, anything else a screen
    bool focusOnSelectedSource = true;
    bool hideCursor = false;
    bool enableWideColor = false;
    bool enableHDR = false;
    bool captureDesktopAudio = false;
};

// A screen or window; its ID is video.sourceID.
class ScreenshareSettings : public CopyableStreamSettings<ScreenshareSettings> {
public:
    BasicStreamSettings GetBasicSettings() const override;
    std::string GetSourceName() const override;

    ScreenshareParameters params;
};

// A camera with its microphone, or a capture device.
class DeviceStreamSettings : public CopyableStreamSettings<DeviceStreamSettings>, public StreamMediaSettings {
public:
    BasicStreamSettings GetBasicSettings() const override;
    std::string GetSourceName() const override;

    int32_t deviceKind = 0; // 1 the user's camera, 2 an Elgato device, else a capture device
};

// A video I/O card input; the video part is derived from the card's display mode.
class DeckLinkStreamSettings : public CopyableStreamSettings<DeckLinkStreamSettings>, public StreamMediaSettings {
public:
    BasicStreamSettings GetBasicSettings() const override;
    std::string GetSourceName() const override;
    VideoCaptureSettings GetVideoSettings() const;
    // The card's name; empty when the card is unknown.
    std::string GetDeviceName() const;

    uint64_t deviceID = 0;
    DeckLinkConnectionType connectionType = DeckLinkConnectionType::SDI;
    DeckLinkDisplayMode displayMode = DeckLinkDisplayMode::Unknown;
};

// Editing-application input.
class OVLStreamSettings : public CopyableStreamSettings<OVLStreamSettings>, public StreamMediaSettings {
public:
    StreamIdentifier GenerateStreamID(const std::string& ownerId) const override;
    BasicStreamSettings GetBasicSettings() const override;
    std::string GetSourceName() const override;

    std::string sourceID; // "OVL-Avid", "OVL-PremierePro", "OVL-Test"
    OVLSourceType sourceType = kOVLSourceTest;
    bool optimizeTransport = false;
    StreamVideoResolution resolution = kVideoResolutionNone;
    bool frameSync = false;
};

// A network video source.
class NDIStreamSettings : public CopyableStreamSettings<NDIStreamSettings>, public StreamMediaSettings {
public:
    BasicStreamSettings GetBasicSettings() const override;
    std::string GetSourceName() const override;

    std::string sourceName;
    int32_t bandwidth = 0; // 1 lowest, 2 audio only, else highest
};

// A media file or a network stream.
struct FileStreamParameters : StreamMediaSettings {
    int32_t locationKind = 0; // 1 a URL, else a local file
    FileLocation location;
    std::string displayName;
    std::optional<Backend::AuthToken> authToken; // sent when the URL is opened
    bool useHardwareAcceleration = false;
    bool fastSeek = false;
    // The publisher's choice; other participants' play, pause, seek and volume are obeyed only with
    // AllParticipants.
    PlaybackControlPrivileges playbackControlPrivileges = PlaybackControlPrivileges::OnlyLocal;
};

class FileStreamSettings : public CopyableStreamSettings<FileStreamSettings> {
public:
    BasicStreamSettings GetBasicSettings() const override;
    std::string GetSourceName() const override;

    FileStreamParameters parameters;
};

// A file of an asset-library integration; published under the given core ID.
class DAMStreamSettings : public CopyableStreamSettings<DAMStreamSettings> {
public:
    StreamIdentifier GenerateStreamID(const std::string& ownerId) const override;
    BasicStreamSettings GetBasicSettings() const override;
    std::string GetSourceName() const override;

    DAMIntegrationType integrationType = DAMIntegrationType::Box;
    std::string coreID;
    FileStreamParameters parameters;
};

// A remote application, captured as a screen share.
class RemoteAppStreamSettings : public CopyableStreamSettings<RemoteAppStreamSettings> {
public:
    StreamIdentifier GenerateStreamID(const std::string& ownerId) const override;
    BasicStreamSettings GetBasicSettings() const override;
    std::string GetSourceName() const override;

    std::string remoteAppID;
    ScreenshareParameters params;
};

} // namespace Halvoren
