/*
 * Turns the body of each stream-settings entity into a plain struct and back, and brings older
 * bodies up to the current keys. FromJson wraps the object in a Reader with the kind's prefix and
 * fills a fresh entity; ToJson sends the members through a Writer. Templates carry the member
 * groups that several kinds share: colours, devices and playback. An older body has to pass
 * MigrateToCurrentVersion before FromJson, which looks up current keys only. No state is kept
 * between calls, but a Reader refers to its object, which must outlive it.
 */
#include "capture/settings/StreamSettingsEntities.h"

#include "capture/settings/SettingsBody.h"
#include "config/ConfigurationKeys.h"

namespace Halvoren::Configuration {
namespace {

using SettingsBody::AddPrefix;
using SettingsBody::Reader;
using SettingsBody::Writer;

// The values each enumeration accepts on reading.
const std::initializer_list<int> kPrimaries = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 22};
// 64 stands apart from the run that ends at 18, so a test of low and high bounds would not do. 3
// is absent from all three colour lists and reads as 1.
const std::initializer_list<int> kTransfers = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 64};
const std::initializer_list<int> kMatrices = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
const std::initializer_list<int> kRanges = {0, 1, 2};
// -1 is accepted here, unlike in kRanges, so a missing layout stays -1 and does not turn into the
// fallback.
const std::initializer_list<int> kChannelLayouts = {-1, 0, 1, 2, 6, 8};

// A missing or ill-typed value reads as -1, which lies outside 0 to 6 and ends at 1, as an unknown
// 7 does.
StreamPixelFormat PixelFormat(const Reader& body)
{
    return body.Ranged<StreamPixelFormat>(StreamPixelFormatConfigKey, -1, 0, 6, 1);
}

// Missing and unknown part ways here: no value gives -1, while a stored 3 is not in the list and
// gives stereo.
StreamAudioChannelLayout ChannelLayout(const Reader& body)
{
    return body.Checked<StreamAudioChannelLayout>(StreamAudioChannelLayoutConfigKey, -1, kChannelLayouts,
                                                  StreamAudioChannelLayoutStereo);
}

// Whatever is not 0, 1 or 2 becomes 1, a read default of -1 included, so ReadColours and the NDI
// reader, which passes 1, treat a missing range alike.
VideoRange Range(const Reader& body, int readDefault)
{
    return body.Checked<VideoRange>(StreamVideoRangeKey, readDefault, kRanges, 1);
}

// The colour members of a card or an editor input; a capture card's device has no matrix.
template<typename Entity>
void ReadColours(const Reader& body, Entity& entity)
{
    // Colour reads with a default of -1 and keeps the low byte, so a missing value becomes 255,
    // which none of the lists holds, and ends at 1. A stored 265 is cut to 9 and accepted.
    entity.colorSpacePrimaries = body.Colour<ColorSpacePrimaries>(StreamColorSpacePrimariesConfigKey, kPrimaries);
    entity.transferCharacteristic =
        body.Colour<TransferCharacteristic>(StreamTransferCharacteristicConfigKey, kTransfers);
    // Decided when the template is instantiated: for ElgatoSettingsEntity, which has no such
    // member, the assignment is discarded, where a plain if would not compile.
    if constexpr (requires { entity.lumaChromaMatrix; })
        entity.lumaChromaMatrix = body.Colour<LumaChromaMatrix>(StreamLumaChromaMatrixConfigKey, kMatrices);
    entity.videoRange = Range(body, -1);
}

template<typename Entity>
Writer& WriteColours(const Entity& entity, Writer& body)
{
    body.Set(StreamColorSpacePrimariesConfigKey, entity.colorSpacePrimaries)
        .Set(StreamTransferCharacteristicConfigKey, entity.transferCharacteristic)
        .Set(StreamVideoRangeKey, entity.videoRange);
    // Same test as in ReadColours. The two have to stay in step, or a matrix would be written and
    // not read back.
    if constexpr (requires { entity.lumaChromaMatrix; })
        body.Set(StreamLumaChromaMatrixConfigKey, entity.lumaChromaMatrix);
    return body;
}

// 0 only the publisher; any other number, or none, all participants.
PlaybackControlPrivileges Privileges(const Reader& body)
{
    return body.Int(StreamPlaybackControlPrivilegesConfigKey, -1) == 0 ? PlaybackControlPrivileges::OnlyLocal
                                                                       : PlaybackControlPrivileges::AllParticipants;
}

// The number is cast without an accepted set: a missing key gives the read default, and a stored
// 999 comes out as 999. Code that uses the result has to expect values without an enumerator.
StreamVideoResolution Resolution(const Reader& body, const char* key, int readDefault)
{
    return static_cast<StreamVideoResolution>(body.Int(key, readDefault));
}

// The members every capture device body starts with.
template<typename Entity>
void ReadDevice(const Reader& body, Entity& entity)
{
    entity.videoSourceName = body.Text(LegacyVideoSourceNameConfigKey);
    entity.audioSourceName = body.Text(LegacyAudioSourceNameConfigKey);
    entity.resolution = Resolution(body, LegacyResolutionConfigKey, -1);
    // Read as a double so that a rate such as 59.94 survives; Int would replace it with its
    // default.
    entity.frameRate = body.Double(LegacyFrameRateConfigKey, 60.0);
    entity.bitRate = body.Int(StreamBitRateConfigKey, 3000);
}

template<typename Entity>
Writer WriteDevice(const Entity& entity)
{
    Writer body(StreamDeviceConfigPrefix);
    // Set picks the JSON type from the member's type: text, booleans and doubles stay what they
    // are, while integers and enumerations become whole numbers, the form that Int accepts.
    body.Set(LegacyVideoSourceNameConfigKey, entity.videoSourceName)
        .Set(LegacyAudioSourceNameConfigKey, entity.audioSourceName)
        .Set(LegacyResolutionConfigKey, entity.resolution)
        .Set(LegacyFrameRateConfigKey, entity.frameRate)
        .Set(StreamBitRateConfigKey, entity.bitRate);
    return body;
}

// Only bodies older than the current layout are migrated.
bool Migrates(int version)
{
    // Version 0 and negative numbers count as old; 1, the CurrentVersion of the entities, does
    // not. If a CurrentVersion is raised to 2, this test has to change too, or bodies of version 1
    // are passed over.
    return version <= 0;
}

} // namespace

// The optional is filled for every object. An empty one gives device -1, connection type 2,
// display mode 25, pixel format 1 and bit rate 1000.
std::optional<DeckLinkSettingsEntity> DeckLinkSettingsEntity::FromJson(const QJsonObject& object)
{
    const Reader body(object, StreamDeckLinkConfigPrefix);
    DeckLinkSettingsEntity entity;
    entity.deviceId = body.Int(DeckLinkDeviceIDConfigKey, -1);
    entity.connectionType = body.Ranged<DeckLinkConnectionType>(DeckLinkConnectionTypeConfigKey, -1, 0, 6, 2);
    entity.displayMode = body.Ranged<DeckLinkDisplayMode>(DeckLinkDisplayModeConfigKey, -1, 0, 110, 25);
    entity.pixelFormat = PixelFormat(body);
    entity.audioChannelLayout = ChannelLayout(body);
    ReadColours(body, entity);
    entity.allowApproximateGamma = body.Bool(StreamAllowApproximateGammaConfigKey, true);
    entity.tessalineScaling = body.Bool(StreamTessalineConfigKey, true);
    entity.bitRate = body.Int(StreamBitRateConfigKey, 1000);
    return entity;
}

// Members are written even when they hold their defaults, so a later change of a read default does
// not alter bodies already saved.
QJsonObject DeckLinkSettingsEntity::ToJson() const
{
    Writer body(StreamDeckLinkConfigPrefix);
    body.Set(DeckLinkDeviceIDConfigKey, deviceId)
        .Set(DeckLinkConnectionTypeConfigKey, connectionType)
        .Set(DeckLinkDisplayModeConfigKey, displayMode)
        .Set(StreamPixelFormatConfigKey, pixelFormat)
        .Set(StreamAudioChannelLayoutConfigKey, audioChannelLayout);
    return WriteColours(*this, body)
        .Set(StreamAllowApproximateGammaConfigKey, allowApproximateGamma)
        .Set(StreamTessalineConfigKey, tessalineScaling)
        .Set(StreamBitRateConfigKey, bitRate)
        .Body();
}

// std::nullopt means the version is not an old one and no body was made. Otherwise a copy is
// edited and returned, and the caller's object stays as it was.
std::optional<QJsonObject> DeckLinkSettingsEntity::MigrateToCurrentVersion(const QJsonObject& object, int version)
{
    if (!Migrates(version))
        return std::nullopt;
    // Differs from StreamDeckLinkConfigPrefix only in the capital L, but JSON keys are
    // case-sensitive, so the reader finds nothing under this spelling.
    constexpr char kOldPrefix[] = "NativeStream.DeckLink";
    QJsonObject body = object;
    // The old member names hold a full stop of their own:
    // NativeStream.DeckLink.ColorSpace.Primaries becomes
    // NativeStream.Decklink.ColorSpacePrimaries.
    const std::pair<const char*, const char*> moves[] = {
        {"ColorSpace.Primaries", StreamColorSpacePrimariesConfigKey},
        {"ColorSpace.Matrix", StreamLumaChromaMatrixConfigKey},
        {"ColorSpace.Range", StreamVideoRangeKey},
        {"ColorSpace.Transfer", StreamTransferCharacteristicConfigKey},
    };
    for (const auto& [from, to] : moves)
        SettingsBody::MoveKey(body, AddPrefix(kOldPrefix, from), AddPrefix(StreamDeckLinkConfigPrefix, to));
    // 6000000 becomes 6000, and 1500999 becomes 1500 because the division drops the remainder. A
    // number that is not whole or does not fit 32 bits counts as 1000000 and gives 1000. The old
    // key is removed, so a second pass does not divide again.
    SettingsBody::MoveBitRate(body, AddPrefix(kOldPrefix, "BitRate"),
                              AddPrefix(StreamDeckLinkConfigPrefix, StreamBitRateConfigKey));
    return body;
}

std::optional<DeviceSettingsEntity> DeviceSettingsEntity::FromJson(const QJsonObject& object)
{
    DeviceSettingsEntity entity;
    ReadDevice(Reader(object, StreamDeviceConfigPrefix), entity);
    return entity;
}

QJsonObject DeviceSettingsEntity::ToJson() const
{
    return WriteDevice(*this).Body();
}

std::optional<ElgatoSettingsEntity> ElgatoSettingsEntity::FromJson(const QJsonObject& object)
{
    const Reader body(object, StreamDeviceConfigPrefix);
    ElgatoSettingsEntity entity;
    ReadDevice(body, entity);
    ReadColours(body, entity);
    return entity;
}

QJsonObject ElgatoSettingsEntity::ToJson() const
{
    // Held in a variable because WriteColours takes a reference to a Writer it modifies, and the
    // temporary from WriteDevice would not bind to it.
    Writer body = WriteDevice(*this);
    return WriteColours(*this, body).Body();
}

std::optional<NDISettingsEntity> NDISettingsEntity::FromJson(const QJsonObject& object)
{
    const Reader body(object, StreamNDIConfigPrefix);
    NDISettingsEntity entity;
    entity.sourceName = body.Text(NDISourceNameConfigKey);
    entity.bandwidth = body.Ranged<NDIBandwidth>(NDIBandwidthConfigKey, -1, 0, 2, kNDIBandwidthHighest);
    entity.resolution = Resolution(body, LegacyResolutionConfigKey, -1);
    entity.frameRate = body.Double(LegacyFrameRateConfigKey, 60.0);
    // NDI has its own pixel formats under the shared key: 5 and 6, which PixelFormat accepts for
    // other kinds, fall back here.
    entity.pixelFormat = body.Ranged<NDIPixelFormat>(StreamPixelFormatConfigKey, -1, 0, 4, kNDIPixelFormat8Bit422);
    entity.videoRange = Range(body, 1);
    entity.tessalineScaling = body.Bool(StreamTessalineConfigKey, true);
    entity.audioChannelLayout = ChannelLayout(body);
    entity.bitRate = body.Int(StreamBitRateConfigKey, 3000);
    return entity;
}

QJsonObject NDISettingsEntity::ToJson() const
{
    return Writer(StreamNDIConfigPrefix)
        .Set(NDISourceNameConfigKey, sourceName)
        .Set(NDIBandwidthConfigKey, bandwidth)
        .Set(LegacyResolutionConfigKey, resolution)
        .Set(LegacyFrameRateConfigKey, frameRate)
        .Set(StreamPixelFormatConfigKey, pixelFormat)
        .Set(StreamVideoRangeKey, videoRange)
        .Set(StreamTessalineConfigKey, tessalineScaling)
        .Set(StreamAudioChannelLayoutConfigKey, audioChannelLayout)
        .Set(StreamBitRateConfigKey, bitRate)
        .Body();
}

std::optional<QJsonObject> NDISettingsEntity::MigrateToCurrentVersion(const QJsonObject& object, int version)
{
    if (!Migrates(version))
        return std::nullopt;
    QJsonObject body = object;
    // The two keys share the prefix and differ only in the case of one letter, which makes them
    // separate members. An old 8000000 becomes 8000.
    SettingsBody::MoveBitRate(body, AddPrefix(StreamNDIConfigPrefix, "BitRate"),
                              AddPrefix(StreamNDIConfigPrefix, StreamBitRateConfigKey));
    // The unusual capitals are part of the stored key and must stay, or old bodies would no longer
    // match.
    const QString oldScaling = AddPrefix(StreamNDIConfigPrefix, "ENableTessaline");
    // MoveKey replaces the current flag with whatever the old key holds. The test lets only a
    // boolean through, so an old text or number leaves the current flag alone.
    if (body.value(oldScaling).isBool())
        SettingsBody::MoveKey(body, oldScaling, AddPrefix(StreamNDIConfigPrefix, StreamTessalineConfigKey));
    return body;
}

std::optional<OVLSettingsEntity> OVLSettingsEntity::FromJson(const QJsonObject& object)
{
    const Reader body(object, StreamOVLConfigPrefix);
    OVLSettingsEntity entity;
    entity.sourceId = body.Text(OVLSourceIDConfigKey);
    entity.resolution = Resolution(body, LegacyResolutionConfigKey, -1);
    entity.frameRate = body.Double(LegacyFrameRateConfigKey, 60.0);
    entity.pixelFormat = PixelFormat(body);
    ReadColours(body, entity);
    entity.allowApproximateGamma = body.Bool(StreamAllowApproximateGammaConfigKey, true);
    entity.tessalineScaling = body.Bool(StreamTessalineConfigKey, true);
    entity.audioChannelLayout = ChannelLayout(body);
    entity.frameSync = body.Bool(StreamFrameSyncConfigKey, false);
    entity.bitRate = body.Int(StreamBitRateConfigKey, 1000);
    return entity;
}

QJsonObject OVLSettingsEntity::ToJson() const
{
    Writer body(StreamOVLConfigPrefix);
    body.Set(OVLSourceIDConfigKey, sourceId)
        .Set(LegacyResolutionConfigKey, resolution)
        .Set(LegacyFrameRateConfigKey, frameRate)
        .Set(StreamPixelFormatConfigKey, pixelFormat);
    return WriteColours(*this, body)
        .Set(StreamAllowApproximateGammaConfigKey, allowApproximateGamma)
        .Set(StreamTessalineConfigKey, tessalineScaling)
        .Set(StreamAudioChannelLayoutConfigKey, audioChannelLayout)
        .Set(StreamFrameSyncConfigKey, frameSync)
        .Set(StreamBitRateConfigKey, bitRate)
        .Body();
}

namespace {

// The members a media file and a URL share, from the resolution on.
template<typename Entity>
void ReadPlayback(const Reader& body, Entity& entity)
{
    entity.resolution = Resolution(body, LegacyResolutionConfigKey, -1);
    entity.frameRate = body.Double(LegacyFrameRateConfigKey, 60.0);
    entity.bitRate = body.Int(StreamBitRateConfigKey, 3000);
    entity.pixelFormat = PixelFormat(body);
    entity.tessalineScaling = body.Bool(StreamTessalineConfigKey, true);
    entity.audioSampleRate = static_cast<StreamAudioSampleRate>(body.Int(StreamAudioSampleRateConfigKey, -1));
    entity.audioChannelLayout = ChannelLayout(body);
    entity.playbackControlPrivileges = Privileges(body);
}

// Counterpart of ReadPlayback: a member added to one needs the same key in the other. The path,
// bookmark or address is left to the caller.
template<typename Entity>
void WritePlayback(const Entity& entity, Writer& body)
{
    body.Set(LegacyResolutionConfigKey, entity.resolution)
        .Set(LegacyFrameRateConfigKey, entity.frameRate)
        .Set(StreamBitRateConfigKey, entity.bitRate)
        .Set(StreamPixelFormatConfigKey, entity.pixelFormat)
        .Set(StreamTessalineConfigKey, entity.tessalineScaling)
        .Set(StreamAudioSampleRateConfigKey, entity.audioSampleRate)
        .Set(StreamAudioChannelLayoutConfigKey, entity.audioChannelLayout)
        .Set(StreamPlaybackControlPrivilegesConfigKey, entity.playbackControlPrivileges);
}

// Older media-file and URL bodies named the channel layout and the scaling flag differently.
void MovePlaybackKeys(QJsonObject& body, const char* prefix)
{
    // The value moves unchanged, whatever its type: an old layout of 2 stays 2, and an ill-typed
    // one is caught later by ChannelLayout, which gives -1.
    SettingsBody::MoveKey(body, AddPrefix(prefix, "AudioChannels"), AddPrefix(prefix, StreamAudioChannelLayoutConfigKey));
    SettingsBody::MoveKey(body, AddPrefix(prefix, "UseHardwareAcceleration"), AddPrefix(prefix, StreamTessalineConfigKey));
}

} // namespace

std::optional<FileSettingsEntity> FileSettingsEntity::FromJson(const QJsonObject& object)
{
    const Reader body(object, StreamFileConfigPrefix);
    FileSettingsEntity entity;
    entity.path = body.Text(FilePathConfigKey);
    entity.bookmark = body.Text(FileBookmarkConfigKey);
    ReadPlayback(body, entity);
    return entity;
}

QJsonObject FileSettingsEntity::ToJson() const
{
    Writer body(StreamFileConfigPrefix);
    body.Set(FilePathConfigKey, path).Set(FileBookmarkConfigKey, bookmark);
    WritePlayback(*this, body);
    return body.Body();
}

std::optional<QJsonObject> FileSettingsEntity::MigrateToCurrentVersion(const QJsonObject& object, int version)
{
    if (!Migrates(version))
        return std::nullopt;
    QJsonObject body = object;
    MovePlaybackKeys(body, StreamFileConfigPrefix);
    return body;
}

std::optional<URLSettingsEntity> URLSettingsEntity::FromJson(const QJsonObject& object)
{
    const Reader body(object, StreamURLConfigPrefix);
    URLSettingsEntity entity;
    entity.url = body.Text(StreamURLConfigKey);
    ReadPlayback(body, entity);
    return entity;
}

QJsonObject URLSettingsEntity::ToJson() const
{
    Writer body(StreamURLConfigPrefix);
    body.Set(StreamURLConfigKey, url);
    WritePlayback(*this, body);
    return body.Body();
}

std::optional<QJsonObject> URLSettingsEntity::MigrateToCurrentVersion(const QJsonObject& object, int version)
{
    if (!Migrates(version))
        return std::nullopt;
    QJsonObject body = object;
    MovePlaybackKeys(body, StreamURLConfigPrefix);
    // Path is the old name of the address in a URL body but the current key in a file body, so
    // this move cannot go into MovePlaybackKeys, which both kinds call.
    SettingsBody::MoveKey(body, AddPrefix(StreamURLConfigPrefix, "Path"),
                          AddPrefix(StreamURLConfigPrefix, StreamURLConfigKey));
    return body;
}

std::optional<ScreenshareSettingsEntity> ScreenshareSettingsEntity::FromJson(const QJsonObject& object)
{
    const Reader body(object, ScreenshareConfigPrefix);
    ScreenshareSettingsEntity entity;
    // The default is 0 here against -1 for the other kinds, and the key is Resolution, not
    // Quality. Frame rate and bit rate have keys of their own as well.
    entity.resolution = Resolution(body, StreamResolutionConfigKey, 0);
    entity.frameRate = body.Double(StreamFrameRateConfigKey, 60.0);
    entity.tessalineScaling = body.Bool(StreamTessalineConfigKey, true);
    entity.audioSource = body.Int(StreamAudioSourceConfigKey, -1);
    // Unlike the other kinds: none when missing, unset when unknown.
    entity.audioChannelLayout = body.Checked<StreamAudioChannelLayout>(StreamAudioChannelLayoutConfigKey, 0,
                                                                       kChannelLayouts, StreamAudioChannelLayoutUnset);
    entity.maxBitRate = body.Int(StreamMaxBitRateConfigKey, 3000);
    return entity;
}

QJsonObject ScreenshareSettingsEntity::ToJson() const
{
    return Writer(ScreenshareConfigPrefix)
        .Set(StreamResolutionConfigKey, resolution)
        .Set(StreamFrameRateConfigKey, frameRate)
        .Set(StreamTessalineConfigKey, tessalineScaling)
        .Set(StreamAudioSourceConfigKey, audioSource)
        .Set(StreamAudioChannelLayoutConfigKey, audioChannelLayout)
        .Set(StreamMaxBitRateConfigKey, maxBitRate)
        .Body();
}

// The version is unnamed because it is not used. Unlike the other migrations, this one returns a
// copy of the body for every version and never std::nullopt.
std::optional<QJsonObject> ScreenshareSettingsEntity::MigrateToCurrentVersion(const QJsonObject& object, int)
{
    return object;
}

} // namespace Halvoren::Configuration
