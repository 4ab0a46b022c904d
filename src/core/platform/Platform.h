#pragma once

#include <functional>
#include <string>

// Questions about the machine and the user's consent, asked again at every call. Any thread.
namespace Halvoren {

// True unless the machine is 64-bit ARM.
bool IsIntel();
// True when the application runs inside a Flatpak or Snap sandbox.
bool IsSandboxed();

// The running kernel's version number ("6.1.0" of "6.1.0-18-amd64").
std::string GetShortOSVersion();
// "Halvoren/<version> (Desktop; Linux <kernel version>)", what every HTTP and WebSocket client sends.
std::string GetUserAgent();

enum class MediaType { Video, Audio };

// Callbacks get true when access is granted; an empty callback is not called. An answer that is
// not known yet arrives on a pool thread, not the caller's.
void RequestMediaAccess(MediaType type, std::function<void(bool)> callback);
void CheckAndRequestMediaAccess(MediaType type, std::function<void(bool)> callback);
void RequestCameraAccess(std::function<void(bool)> callback);
void RequestMicrophoneAccess(std::function<void(bool)> callback);

bool IsScreenRecordingAllowed();
bool RequestScreenRecordingPermission();
void ShowScreenRecordingSystemDialog();

bool AllowsDesktopAudioCapture();
bool AllowsWCGDesktopCapture();
bool AllowsHDRDesktopCapture();

} // namespace Halvoren
