#include "DesktopServices.h"

#include <QDesktopServices>
#include <QUrl>

#include "NativeUICaller.h"
#include "backend/BackendAPIService.h"
#include "Version.h"
#include "backend/BackendAPIService.h"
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
    const std::string fallback = "https://" + std::string(GUI::kSupportHost) + "/hc/en-us";
    OpenURL(QUrl(QString::fromStdString(Halvoren::Configuration::GetPropertyString("HelpCenterURL", fallback))));
}

std::string GetRecordingsHostname()
{
    return Halvoren::Backend::BackendAPIService::Instance()->GetConnectionInfo().hostname;
}

namespace {

// One path segment: everything but the unreserved characters is encoded ("/" and "?" among them).
QString Segment(const std::string& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(text)));
}

QString RecordingsBase(const std::string& room)
{
    return QStringLiteral("https://") + QString::fromStdString(GetRecordingsHostname()) + QStringLiteral("/room/") + Segment(room)
        + QStringLiteral("/recordings");
}

} // namespace

QUrl RecordingsURL(const std::string& room)
{
    return QUrl(RecordingsBase(room), QUrl::StrictMode);
}

QUrl RecordingsURL(const std::string& room, const std::string& session, int startTime)
{
    return QUrl(RecordingsBase(room) + QStringLiteral("/") + Segment(session) + QStringLiteral("?startTime=")
                    + QString::number(startTime),
                QUrl::StrictMode);
}

void OpenRecordingsURL(const std::string& room)
{
    OpenURL(RecordingsURL(room));
}

void OpenRecordingsURL(const std::string& room, const std::string& session, int startTime)
{
    OpenURL(RecordingsURL(room, session, startTime));
}

} // namespace DesktopServices
