#pragma once

#include <cstdint>
#include <string>

// The core's diagnostics service: the user agent every HTTP and WebSocket client sends, whether the
// application is running, and the description of the machine, the process and the network. Any
// thread may call these; the value getters rebuild their section at every call.
namespace Halvoren::Diagnostics {

// The events an error report is made for; their texts go into the report.
enum ErrorCode : int32_t {
    PeerConnectionFailed = 100,
    PeerConnectionDisconnected = 101,
    RoomConnectionEstablishmentFailed = 200,
    RoomConnectionFailed = 201,
    RoomConnectionClosedAbnormally = 202,
    RoomPongTimeout = 203,
    JanusConnectionEstablishmentFailed = 204,
    JanusConnectionFailed = 205,
    JanusConnectionClosedAbnormally = 206,
    JanusPongTimeout = 207,
    ApplicationCrashed = 300,
    VideoPausingOrFreezing = 400,
    AudioLag = 500,
    NoAudio = 600,
    NoAudioVideo = 700,
    NoAudioVideoRemote = 701,
};

// "Unknown error" for a code outside the list.
std::string ErrorCodeToString(ErrorCode code);

// What the user is doing, kept as text for the next report.
enum Context : int32_t {
    RoomID = 0,
    ProfileID = 1,
    CameraEnabled = 2,
    MicrophoneEnabled = 3,
    FullScreen = 4,
    ParticipantsVolume = 5,
    KltStreamsVolume = 6,
};

// Error reporting is off in this system: these accept their arguments and do nothing.
int Init(const std::string& hostname);
int Deinit();
int SetToken(const std::string& token);
void AddEvent(ErrorCode code);

// The context store of the reports (Report::SetContext, Report::UnsetContext).
void SetContext(Context context, const std::string& value);
void UnsetContext(Context context);

// "Halvoren/<version> (Desktop; Linux <version>)"
std::string GetUserAgent();

// Set "AppIsRunning" in the configuration.
void AppLaunched();
void AppClosed();

std::string GetAppPlatform();
std::string GetAppVersion();
std::string GetOperatingSystem();
std::string GetOSVersion();
std::string GetCPUType();
std::string GetCPUAppUsage();
std::string GetCPUSystemUsage();
std::string GetConnectionType();

// Seven info lines, one per section, in the log.
void LogSystemInfo();

} // namespace Halvoren::Diagnostics
