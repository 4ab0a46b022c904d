#pragma once

// Keys of the configuration, as stored at the top level of their files. The key table of
// ConfigurationCore routes each of them to its file.
namespace Halvoren::Configuration {

inline constexpr char DisableTelemetryConfigKey[] = "disableTelemetry";
inline constexpr char MainWindowStateConfigKey[] = "MainWindowState";
inline constexpr char AlertsReadConfigKey[] = "alertsRead";
inline constexpr char StreamOnlyRoomsConfigKey[] = "Rooms.StreamOnlyMode";
inline constexpr char LayoutMaxThumbnailsCountConfigKey[] = "Layout.MaxThumbnailsCount";
inline constexpr char LayoutThumbnailsModeConfigKey[] = "Layout.ThumbnailsMode";
inline constexpr char UserCameraVideoCodecConfigKey[] = "UserCameraVideoCodec";
inline constexpr char ContentStreamVideoCodecConfigKey[] = "ContentStreamVideoCodec";
inline constexpr char ContentStreamAudioCodecConfigKey[] = "ContentStreamAudioCodec";
inline constexpr char EnableRecordingAgentTestingConfigKey[] = "EnableRecordingAgentTesting";
// Path of the video I/O card driver library.
inline constexpr char VideoCardDriverPathConfigKey[] = "VideoCardDriverPath";

inline constexpr char ServerHostnameConfigKey[] = "HostServer";
inline constexpr char ServerPortConfigKey[] = "HostPort";
inline constexpr char IDTokenConfigKey[] = "IDToken";
inline constexpr char AccessTokenConfigKey[] = "AccessToken";
inline constexpr char AccessTokenExpirationConfigKey[] = "AccessTokenExpiration";
inline constexpr char RefreshTokenConfigKey[] = "RefreshToken";
inline constexpr char LastLoggedEmailConfigKey[] = "lastLoggedEmail";
inline constexpr char EmailConfigKey[] = "email";
inline constexpr char DisplayNameConfigKey[] = "displayName";
inline constexpr char DeviceTrackingIDConfigKey[] = "DeviceTrackingId";
inline constexpr char ServerOnPremConfigKey[] = "ServerOnPrem";
inline constexpr char RoomIDConfigKey[] = "room.Id";
inline constexpr char RoomHashConfigKey[] = "room.Hash";
inline constexpr char BoxTokenConfigKey[] = "box.account";
inline constexpr char FrameIOTokenConfigKey[] = "frameio.account";

inline constexpr char CameraNameConfigKey[] = "Device.CameraName";
inline constexpr char CameraEnabledConfigKey[] = "Device.Camera.IsEnabled";
inline constexpr char MicNameConfigKey[] = "Device.MicName";
inline constexpr char MicEnabledConfigKey[] = "Device.Mic.IsEnabled";
inline constexpr char SpeakerNameConfigKey[] = "Device.SpeakerName";
inline constexpr char SpeakerEnabledConfigKey[] = "Device.Speaker.IsEnabled";
inline constexpr char CameraQualityPresetConfigKey[] = "Device.CameraQualityPreset";
inline constexpr char CameraBackgroundBlurConfigKey[] = "CameraBackgroundBlur";
inline constexpr char PushToTalkConfigKey[] = "Device.PushToTalkKey";
inline constexpr char PushToTalkNotificationDisabledConfigKey[] = "PushToTalk.NotificationDisabled";
inline constexpr char NoiseSuppressionConfigKey[] = "Device.Mic.NoiseSuppression";
inline constexpr char SDRLuminanceKey[] = "SDRLuminanceNits";
inline constexpr char IsSpeakerSurroundSoundEnabledConfigKey[] = "isSpeakerSurroundSoundEnabled";

// Member keys shared by the stream-settings entities, after their source kind's prefix.
inline constexpr char StreamTransferCharacteristicConfigKey[] = "TransferCharacteristics";
inline constexpr char StreamLumaChromaMatrixConfigKey[] = "ColorMatrixCoefficients";

// Not in the key table: these live in the general file.
inline constexpr char SupportURLConfigKey[] = "ChatSupportURL";
inline constexpr char AppIsRunningConfigKey[] = "AppIsRunning";
// The room connections' STUN and TURN servers: a JSON array of {"urls", "username", "credential"}.
inline constexpr char RoomICEServersConfigKey[] = "Room.ICEServers";

} // namespace Halvoren::Configuration
