#pragma once

#include <string>

class QUrl;

// The desktop's services for the GUI. Updates are the shell's: a required one is handed to it. Links
// open in the desktop's default handler for their scheme (xdg-open for web pages), or in the handler a
// test registered with QDesktopServices::setUrlHandler.
namespace DesktopServices {

void StartUpdater(bool updateRequired);
// False when nothing could open it; the log names the address without its query, which may carry
// the user's data.
bool OpenURL(const QUrl& url);
// The help centre: the setting "HelpCenterURL", else the web site's help page.
void OpenSupportURL();
// The room's recordings page at one recorded session, from startSeconds into it, on the service's host.
void OpenRecordingsURL(const std::string& roomHash, const std::string& sessionId, int startSeconds);

} // namespace DesktopServices
