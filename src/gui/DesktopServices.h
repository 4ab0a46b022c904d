#pragma once

#include <string>

#include <QObject>

class QUrl;

// The desktop's services for the GUI. Updates are the shell's: a required one is handed to it. Links
// open in the desktop's default handler for their scheme (xdg-open for web pages), or in the handler a
// test registered with QDesktopServices::setUrlHandler.
namespace DesktopServices {

void StartUpdater(bool updateRequired);
// False when nothing could open it; the log names the address without its query, which may carry
// the user's data.
bool OpenURL(const QUrl& url);
// The help centre: the setting "HelpCenterURL", else https://<support host>/hc/en-us.
void OpenSupportURL();
// The host of the service's API in use: the recordings pages live there.
std::string GetRecordingsHostname();
// A room's recordings page, and one recording at a start time (seconds). The room and session texts are
// encoded, so that a "/" or "?" in them stays inside their own part of the address.
void OpenRecordingsURL(const std::string& room);
void OpenRecordingsURL(const std::string& room, const std::string& session, int startTime);
QUrl RecordingsURL(const std::string& room);
QUrl RecordingsURL(const std::string& room, const std::string& session, int startTime);

// Opens web pages (http and https) for QDesktopServices, so for OpenURL and Qt.openUrlExternally alike,
// through xdg-open, whose exit status tells whether a browser took the page: Qt's own opener knows only
// that xdg-open started. A page that no browser took is told once by OpenFailed; xdg-open still waiting
// after a while has a browser that took it (its generic way waits for the browser to end), and its end
// then tells nothing more. GUI thread only.
class WebPageOpener : public QObject {
    Q_OBJECT
public:
    explicit WebPageOpener(QObject* parent = nullptr);
    // Answers QDesktopServices::openUrl for these schemes from now on; and no longer.
    void Register();
    void Unregister();

public Q_SLOTS:
    void open(const QUrl& url);

Q_SIGNALS:
    void OpenFailed(const QUrl& url);
};

} // namespace DesktopServices
