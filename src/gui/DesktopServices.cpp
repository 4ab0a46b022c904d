#include "DesktopServices.h"

#include <QDesktopServices>
#include <QUrl>

#include "NativeUICaller.h"
#include "backend/BackendAPIService.h"
#include "Version.h"
#include "config/Configuration.h"
#include "log/Logger.h"

namespace DesktopServices {

void StartUpdater(bool updateRequired)
{
    if (updateRequired)
        NativeUICaller::Instance()->SetForceUpdateRequired();
}

bool OpenURL(const QUrl& url)
{
    const QByteArray shown = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
    if (!url.isValid() || url.isEmpty()) {
        LOG(Halvoren::Logger::Error, "Desktop", "Not an address to open: %s", shown.constData());
        return false;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    LOG(Halvoren::Logger::Error, "Desktop", "No handler opened %s", shown.constData());
    return false;
}

void OpenSupportURL()
{
    const std::string fallback = std::string(GUI::kWebSite) + "/help";
    OpenURL(QUrl(QString::fromStdString(Halvoren::Configuration::GetPropertyString("HelpCenterURL", fallback))));
}

void OpenRecordingsURL(const std::string& roomHash, const std::string& sessionId, int startSeconds)
{
    // The host may carry a port.
    QUrl url(QStringLiteral("https://") +
             QString::fromStdString(Halvoren::Backend::BackendAPIService::Instance()->GetHostname()));
    url.setPath(QStringLiteral("/room/") + QString::fromStdString(roomHash) + QStringLiteral("/recordings/") +
                QString::fromStdString(sessionId));
    url.setQuery(QStringLiteral("startTime=") + QString::number(startSeconds));
    OpenURL(url);
}

} // namespace DesktopServices
