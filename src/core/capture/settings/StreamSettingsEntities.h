/*
 * Defines the settings structs of the source kinds and the key names they are stored under. Each
 * struct pairs members that carry their own defaults with FromJson and ToJson, and some kinds add
 * MigrateToCurrentVersion. Reading an old body of those kinds takes two steps: migrate first, then
 * call FromJson, which knows the current keys alone. The defaulted comparison covers every member,
 * so two structs are equal only when all their settings are.
 */
#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

#include "audio/AudioTypes.h"
#include "backend/DAMAPIService.h"
#include "capture/StreamTypes.h"
#include "capture/decklink/DeckLinkUtils.h"
#include "capture/ndi/NDIUtils.h"
#include "colour/VideoColorCharacteristics.h"
#include "video/StreamPixelFormat.h"

// The settings a source modal saves for its kind of source, in the data folder's default file of
// the kind or in a file the user exports (ReadFromDisk and WriteToDisk of config/PersistenceEntity.h
// add the envelope). Plain values: reading never fails, every missing, ill-typed or unaccepted
// value becomes the member's default or fallback. Any thread.
namespace Halvoren::Configuration {

// These strings are part of saved bodies. Changing one makes stored members read as missing, so a
// rename needs a matching move in MigrateToCurrentVersion. A full key joins prefix and member
// name, as in NativeStream.Decklink.DeviceId.
inline constexpr char StreamDeckLinkConfigPrefix[] = "NativeStream.Decklink";
// Shared by DeviceSettingsEntity and ElgatoSettingsEntity, whose common members therefore have
// identical full keys.
inline constexpr char StreamDeviceConfigPrefix[] = "NativeStream.Device";
inline constexpr char StreamNDIConfigPrefix[] = "NativeStream.NDI";
inline constexpr char StreamOVLConfigPrefix[] = "Stream.OVL";
inline constexpr char StreamFileConfigPrefix[] = "NativeStream.File";
inline constexpr char StreamURLConfigPrefix[] = "NativeStream.URL";
inline constexpr char ScreenshareConfigPrefix[] = "Screenshare";

inline constexpr char DeckLinkDeviceIDConfigKey[] = "DeviceId";
inline constexpr char DeckLinkConnectionTypeConfigKey[] = "ConnectionType";
inline constexpr char DeckLinkDisplayModeConfigKey[] = "DisplayMode";
// NDI uses this key with an enumeration of its own, accepted from 0 to 4, while the other kinds
// accept 0 to 6, so a number cannot be carried from one kind to another.
inline constexpr char StreamPixelFormatConfigKey[] = "PixelFormat";
inline constexpr char StreamAudioChannelLayoutConfigKey[] = "ChannelLayout";
inline constexpr char StreamColorSpacePrimariesConfigKey[] = "ColorSpacePrimaries";
inline constexpr char StreamVideoRangeKey[] = "VideoRange";
inline constexpr char StreamAllowApproximateGammaConfigKey[] = "AllowApproximateGamma";
inline constexpr char StreamTessalineConfigKey[] = "TessalineScaling";
// Written with a small r. Old bodies use BitRate for bit/s, and the two names must stay distinct
// for the migration to tell them apart.
inline constexpr char StreamBitRateConfigKey[] = "Bitrate";
inline constexpr char LegacyVideoSourceNameConfigKey[] = "CameraName";
inline constexpr char LegacyAudioSourceNameConfigKey[] = "MicName";
// Despite the constant's name, ToJson still writes this key and Fps for every kind but DeckLink,
// which has neither, and the screen share, which uses Resolution and FrameRate.
inline constexpr char LegacyResolutionConfigKey[] = "Quality";
inline constexpr char LegacyFrameRateConfigKey[] = "Fps";
inline constexpr char NDISourceNameConfigKey[] = "SourceName";
inline constexpr char NDIBandwidthConfigKey[] = "Bandwidth";
inline constexpr char OVLSourceIDConfigKey[] = "SourceId";
inline constexpr char StreamFrameSyncConfigKey[] = "FrameSync";
// Current in a file body; in a URL body the same name is the old key that the migration moves to
// URL.
inline constexpr char FilePathConfigKey[] = "Path";
inline constexpr char FileBookmarkConfigKey[] = "PathBookmark";
inline constexpr char StreamAudioSampleRateConfigKey[] = "AudioSampleRate";
inline constexpr char StreamPlaybackControlPrivilegesConfigKey[] = "PlaybackPrivileges";
inline constexpr char StreamURLConfigKey[] = "URL";
inline constexpr char StreamResolutionConfigKey[] = "Resolution";
inline constexpr char StreamFrameRateConfigKey[] = "FrameRate";
inline constexpr char StreamAudioSourceConfigKey[] = "AudioSource";
inline constexpr char StreamMaxBitRateConfigKey[] = "MaxBitrate";

// A professional video card's input.
struct DeckLinkSettingsEntity {
    static constexpr char EntityName[] = "DeckLinkConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "decklink-config";

    int deviceId = -1;
    DeckLinkConnectionType connectionType = DeckLinkConnectionType::HDMI;
    // The same 25 is the fallback in FromJson. The two are separate literals and have to be
    // changed together.
    DeckLinkDisplayMode displayMode = static_cast<DeckLinkDisplayMode>(25);
    StreamPixelFormat pixelFormat = static_cast<StreamPixelFormat>(1);
    StreamAudioChannelLayout audioChannelLayout = StreamAudioChannelLayoutUnset;
    ColorSpacePrimaries colorSpacePrimaries = ColorSpacePrimaries::BT709;
    LumaChromaMatrix lumaChromaMatrix = LumaChromaMatrix::BT709;
    VideoRange videoRange = VideoRange::Limited;
    TransferCharacteristic transferCharacteristic = TransferCharacteristic::BT709;
    bool allowApproximateGamma = true;
    bool tessalineScaling = true;
    int bitRate = 1000; // kbit/s

    static std::optional<DeckLinkSettingsEntity> FromJson(const QJsonObject& body);
    QJsonObject ToJson() const;
    // Older bodies spelled the prefix "NativeStream.DeckLink" and gave the bit rate in bit/s.
    static std::optional<QJsonObject> MigrateToCurrentVersion(const QJsonObject& body, int version);
    bool operator==(const DeckLinkSettingsEntity&) const = default;
};

// A camera and microphone.
struct DeviceSettingsEntity {
    static constexpr char EntityName[] = "DeviceConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "device-config";

    QString videoSourceName;
    QString audioSourceName;
    // Matches the -1 that FromJson gives for a missing key. Resolutions are cast as stored, so
    // this member can hold any whole 32-bit number.
    StreamVideoResolution resolution = static_cast<StreamVideoResolution>(-1);
    double frameRate = 60.0;
    int bitRate = 3000;

    // This kind declares no MigrateToCurrentVersion, and FromJson is not told a version, so a body
    // of any age is read by the current keys.
    static std::optional<DeviceSettingsEntity> FromJson(const QJsonObject& body);
    QJsonObject ToJson() const;
    // Frame rates are compared exactly as doubles: 59.94 and 59.940001 make two entities unequal.
    bool operator==(const DeviceSettingsEntity&) const = default;
};

// A capture device the modal treats as a capture card: the device's members and three colour ones,
// under the same prefix.
struct ElgatoSettingsEntity {
    static constexpr char EntityName[] = "ElgatoConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "elgato-config";

    // This and the next four members repeat those of DeviceSettingsEntity, because the templates
    // ReadDevice and WriteDevice reach them by name. Renaming one here breaks both.
    QString videoSourceName;
    QString audioSourceName;
    StreamVideoResolution resolution = static_cast<StreamVideoResolution>(-1);
    double frameRate = 60.0;
    int bitRate = 3000;
    ColorSpacePrimaries colorSpacePrimaries = ColorSpacePrimaries::BT709;
    TransferCharacteristic transferCharacteristic = TransferCharacteristic::BT709;
    // ReadColours and WriteColours test for a member called lumaChromaMatrix, which is absent
    // here. Adding one under that name would make them read and write it with no other change.
    VideoRange videoRange = VideoRange::Limited;

    // Also reads a body written by DeviceSettingsEntity, whose missing colours become 1. The other
    // way round, the colours are ignored and are gone once that entity is written again.
    static std::optional<ElgatoSettingsEntity> FromJson(const QJsonObject& body);
    QJsonObject ToJson() const;
    bool operator==(const ElgatoSettingsEntity&) const = default;
};

// A network video source.
struct NDISettingsEntity {
    static constexpr char EntityName[] = "NDIConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "ndi-config";

    QString sourceName;
    NDIBandwidth bandwidth = kNDIBandwidthHighest;
    StreamVideoResolution resolution = static_cast<StreamVideoResolution>(-1);
    double frameRate = 60.0;
    NDIPixelFormat pixelFormat = kNDIPixelFormat8Bit422;
    VideoRange videoRange = VideoRange::Limited;
    bool tessalineScaling = true;
    StreamAudioChannelLayout audioChannelLayout = StreamAudioChannelLayoutUnset;
    // In kbit/s once migrated: the migration divides the old bit/s value by 1000.
    int bitRate = 3000;

    static std::optional<NDISettingsEntity> FromJson(const QJsonObject& body);
    QJsonObject ToJson() const;
    // Older bodies gave the bit rate in bit/s and the scaling flag as "ENableTessaline".
    static std::optional<QJsonObject> MigrateToCurrentVersion(const QJsonObject& body, int version);
    bool operator==(const NDISettingsEntity&) const = default;
};

// Editor input from an editing application.
struct OVLSettingsEntity {
    static constexpr char EntityName[] = "OVLConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "ovl-config";

    QString sourceId;
    StreamVideoResolution resolution = static_cast<StreamVideoResolution>(-1);
    double frameRate = 60.0;
    StreamPixelFormat pixelFormat = static_cast<StreamPixelFormat>(1);
    ColorSpacePrimaries colorSpacePrimaries = ColorSpacePrimaries::BT709;
    TransferCharacteristic transferCharacteristic = TransferCharacteristic::BT709;
    LumaChromaMatrix lumaChromaMatrix = LumaChromaMatrix::BT709;
    VideoRange videoRange = VideoRange::Limited;
    bool allowApproximateGamma = true;
    bool tessalineScaling = true;
    StreamAudioChannelLayout audioChannelLayout = StreamAudioChannelLayoutUnset;
    bool frameSync = false;
    int bitRate = 1000;

    static std::optional<OVLSettingsEntity> FromJson(const QJsonObject& body);
    QJsonObject ToJson() const;
    bool operator==(const OVLSettingsEntity&) const = default;
};

// A media file.
struct FileSettingsEntity {
    static constexpr char EntityName[] = "FileConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "file-config";

    QString path;
    // Written even when empty, and empty again when the key is absent, so the two cases read
    // alike.
    QString bookmark;
    StreamVideoResolution resolution = static_cast<StreamVideoResolution>(-1);
    double frameRate = 60.0;
    int bitRate = 3000;
    StreamPixelFormat pixelFormat = static_cast<StreamPixelFormat>(1);
    bool tessalineScaling = true;
    // Stored and read as a plain whole number with no accepted set; -1 stands for a missing one.
    StreamAudioSampleRate audioSampleRate = static_cast<StreamAudioSampleRate>(-1);
    StreamAudioChannelLayout audioChannelLayout = StreamAudioChannelLayoutUnset;
    // A body without the key, or with text in it, reads the same as this default: only a stored
    // number 0 limits control.
    PlaybackControlPrivileges playbackControlPrivileges = PlaybackControlPrivileges::AllParticipants;

    static std::optional<FileSettingsEntity> FromJson(const QJsonObject& body);
    QJsonObject ToJson() const;
    // Returns std::nullopt for version 1 and above. For 0 and below it moves AudioChannels to
    // ChannelLayout and UseHardwareAcceleration to TessalineScaling in a copy.
    static std::optional<QJsonObject> MigrateToCurrentVersion(const QJsonObject& body, int version);
    bool operator==(const FileSettingsEntity&) const = default;
};

// A network stream by its address. The bookmark is never stored: a URL has none.
struct URLSettingsEntity {
    static constexpr char EntityName[] = "URLConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "url-config";

    QString url;
    StreamVideoResolution resolution = static_cast<StreamVideoResolution>(-1);
    double frameRate = 60.0;
    int bitRate = 3000;
    StreamPixelFormat pixelFormat = static_cast<StreamPixelFormat>(1);
    bool tessalineScaling = true;
    StreamAudioSampleRate audioSampleRate = static_cast<StreamAudioSampleRate>(-1);
    StreamAudioChannelLayout audioChannelLayout = StreamAudioChannelLayoutUnset;
    PlaybackControlPrivileges playbackControlPrivileges = PlaybackControlPrivileges::AllParticipants;
    // FromJson leaves this empty, yet it takes part in the comparison: an entity with text here is
    // unequal to the one read back from its own body.
    QString bookmark;

    static std::optional<URLSettingsEntity> FromJson(const QJsonObject& body);
    QJsonObject ToJson() const;
    // Does the same moves as for a file body and also renames the address, so
    // NativeStream.URL.Path becomes NativeStream.URL.URL.
    static std::optional<QJsonObject> MigrateToCurrentVersion(const QJsonObject& body, int version);
    bool operator==(const URLSettingsEntity&) const = default;
};

// The last screen or window share. audioSource: -1 none, -2 the desktop's sound, else an input.
struct ScreenshareSettingsEntity {
    static constexpr char EntityName[] = "ScreensharePreviewConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "config-screenshare";

    StreamVideoResolution resolution = kVideoResolutionNone;
    double frameRate = 60.0;
    bool tessalineScaling = true;
    int audioSource = -1;
    StreamAudioChannelLayout audioChannelLayout = StreamAudioChannelLayoutNone;
    // Has a key of its own, MaxBitrate; a Bitrate member in a screen-share body is not read.
    int maxBitRate = 3000;

    static std::optional<ScreenshareSettingsEntity> FromJson(const QJsonObject& body);
    QJsonObject ToJson() const;
    // Every version reads alike.
    static std::optional<QJsonObject> MigrateToCurrentVersion(const QJsonObject& body, int version);
    bool operator==(const ScreenshareSettingsEntity&) const = default;
};

} // namespace Halvoren::Configuration
