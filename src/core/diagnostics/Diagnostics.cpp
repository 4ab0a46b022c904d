/*
 * Gives the rest of the core a plain string interface over the Report sections and context store.
 * Each getter has Report build a whole section into a fresh JSON object and picks one key from it,
 * so nothing is cached here. The running flag lives in the configuration instead, and the error
 * reporting entry points only return fixed values.
 */
#include "diagnostics/Diagnostics.h"

#include <nlohmann/json.hpp>

#include "config/Configuration.h"
#include "config/JsonReading.h"
#include "diagnostics/Report.h"
#include "log/Logger.h"
#include "platform/Platform.h"

using nlohmann::json;

namespace Halvoren::Diagnostics {
namespace {

// Builds the whole section even for one key, so a getter costs as much as its section, including
// the file reads behind it.
std::string Value(void (*section)(json&), const char* key)
{
    json info = json::object();
    section(info);
    return JsonReading::String(info, key);
}

} // namespace

int Init(const std::string&)
{
    return 0;
}

int Deinit()
{
    return -1;
}

int SetToken(const std::string&)
{
    return -1;
}

void AddEvent(ErrorCode) {}

void SetContext(Context context, const std::string& value)
{
    Report::SetContext(context, value);
}

void UnsetContext(Context context)
{
    Report::UnsetContext(context);
}

// The switch has no default, so a compiler that checks enum switches can point out a code added
// without a text. NoAudioVideo and NoAudioVideoRemote share one text, and as a report carries only
// the text, it does not tell them apart.
std::string ErrorCodeToString(ErrorCode code)
{
    switch (code) {
    case PeerConnectionFailed: return "Peer connection failed";
    case PeerConnectionDisconnected: return "Peer connection disconnected";
    case RoomConnectionEstablishmentFailed: return "Room connection establishment failed";
    case RoomConnectionFailed: return "Room connection failed";
    case RoomConnectionClosedAbnormally: return "Room connection closed abnormally";
    case RoomPongTimeout: return "Room pong timeout";
    case JanusConnectionEstablishmentFailed: return "Janus connection establishment failed";
    case JanusConnectionFailed: return "Janus connection failed";
    case JanusConnectionClosedAbnormally: return "Janus connection closed abnormally";
    case JanusPongTimeout: return "Janus pong timeout";
    case ApplicationCrashed: return "Application crashed";
    case VideoPausingOrFreezing: return "Video pausing or freezing";
    case AudioLag: return "Audio lag";
    case NoAudio: return "No audio";
    case NoAudioVideo:
    case NoAudioVideoRemote: return "No audio/video";
    }
    return "Unknown error";
}

std::string GetUserAgent()
{
    // Qualified because the plain name would find this function and call itself without end.
    return Halvoren::GetUserAgent();
}

// The flag stays true until AppClosed clears it, so a run that ends without that call leaves it
// set.
void AppLaunched()
{
    Configuration::SetPropertyBool(Configuration::AppIsRunningConfigKey, true);
}

void AppClosed()
{
    Configuration::SetPropertyBool(Configuration::AppIsRunningConfigKey, false);
}

std::string GetAppPlatform() { return Value(Report::GetAppInfo, "platform"); }
std::string GetAppVersion() { return Value(Report::GetAppInfo, "version"); }
std::string GetOperatingSystem() { return Value(Report::GetSystemInfo, "platform"); }
std::string GetOSVersion() { return Value(Report::GetSystemInfo, "osVersion"); }
std::string GetCPUType() { return Value(Report::GetCPUInfo, "type"); }
// Both CPU usage getters build the full CPU section, which takes a new sample of the process and
// of the system. Asking for one therefore also restarts the span the other is measured over.
std::string GetCPUAppUsage() { return Value(Report::GetCPUInfo, "usage"); }
std::string GetCPUSystemUsage() { return Value(Report::GetCPUInfo, "systemUsage"); }
std::string GetConnectionType() { return Value(Report::GetConnectionInfo, "connectionType"); }

void LogSystemInfo()
{
    const std::pair<const char*, void (*)(json&)> lines[] = {
        {"App info", Report::GetAppInfo},       {"System info", Report::GetSystemInfo},
        {"CPU info", Report::GetCPUInfo},       {"GPU info", Report::GetGPUInfo},
        {"Memory info", Report::GetMemoryInfo}, {"Disk info", Report::GetDiskInfo},
        {"Connection info", Report::GetConnectionInfo},
    };
    for (const auto& [label, section] : lines) {
        json info = json::object();
        section(info);
        const std::string text = JsonReading::Dump(info);
        // The text goes in as an argument, not as the format, because the sections contain percent
        // signs.
        LOG(Logger::Info, "Diagnostics", "%s: %s", label, text.c_str());
    }
}

} // namespace Halvoren::Diagnostics
