// Platform checks on Linux. Cameras are V4L2 device nodes that the user may or may not open;
// microphones and desktop audio go through the sound server, which asks for no consent; screens are
// captured from the X server, which needs a display and offers 8-bit SDR only.
#include "platform/Platform.h"

#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QThreadPool>

namespace Halvoren {
namespace {

enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// Cameras are denied when device nodes exist but none can be opened (the user is not in the video
// group); with no camera at all there is nothing to refuse.
AuthorizationStatus CameraStatus()
{
    glob_t found {};
    if (glob("/dev/video*", 0, nullptr, &found) != 0) {
        globfree(&found);
        return AuthorizationStatus::Authorized;
    }
    bool readable = false;
    for (size_t i = 0; i < found.gl_pathc && !readable; ++i)
        readable = access(found.gl_pathv[i], R_OK | W_OK) == 0;
    globfree(&found);
    return readable ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
}

AuthorizationStatus Status(MediaType type)
{
    return type == MediaType::Video ? CameraStatus() : AuthorizationStatus::Authorized;
}

} // namespace

bool IsIntel()
{
    utsname name {};
    return uname(&name) != 0 || std::strcmp(name.machine, "aarch64") != 0;
}

std::string GetShortOSVersion()
{
    utsname name {};
    if (uname(&name) != 0)
        return {};
    const std::string release = name.release;
    const size_t end = release.find_first_not_of("0123456789.");
    std::string version = release.substr(0, end);
    return version.empty() ? release : version;
}

std::string GetUserAgent()
{
    std::string agent = "Halvoren/";
    agent.append(HALVOREN_VERSION).append(" (Desktop; Linux ").append(GetShortOSVersion()).append(")");
    return agent;
}

void RequestMediaAccess(MediaType type, std::function<void(bool)> callback)
{
    if (!callback)
        return;
    const bool granted = Status(type) == AuthorizationStatus::Authorized;
    QThreadPool::globalInstance()->start([callback = std::move(callback), granted] { callback(granted); });
}

void CheckAndRequestMediaAccess(MediaType type, std::function<void(bool)> callback)
{
    switch (Status(type)) {
    case AuthorizationStatus::Restricted:
    case AuthorizationStatus::Denied:
        if (callback)
            callback(false);
        return;
    case AuthorizationStatus::Authorized:
        if (callback)
            callback(true);
        return;
    default:
        RequestMediaAccess(type, std::move(callback));
    }
}

void RequestCameraAccess(std::function<void(bool)> callback)
{
    CheckAndRequestMediaAccess(MediaType::Video, std::move(callback));
}

void RequestMicrophoneAccess(std::function<void(bool)> callback)
{
    CheckAndRequestMediaAccess(MediaType::Audio, std::move(callback));
}

bool IsScreenRecordingAllowed()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

bool RequestScreenRecordingPermission()
{
    return IsScreenRecordingAllowed();
}

void ShowScreenRecordingSystemDialog()
{
    // The X server has no consent dialog.
}

bool AllowsDesktopAudioCapture()
{
    return true;
}

bool AllowsWCGDesktopCapture()
{
    return false;
}

bool AllowsHDRDesktopCapture()
{
    return false;
}

} // namespace Halvoren
