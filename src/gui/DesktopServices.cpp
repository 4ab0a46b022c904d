#include "DesktopServices.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

#include "NativeUICaller.h"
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

namespace {

// An address as the log may name it: its query and fragment may carry the user's data.
QByteArray Shown(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
}

const QString kWebSchemes[] = {QStringLiteral("http"), QStringLiteral("https")};
// How long xdg-open's answer is waited for: a browser that failed has failed by then.
constexpr int kAnswerMs = 15000;

} // namespace

bool OpenURL(const QUrl& url)
{
    const QByteArray shown = Shown(url);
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

WebPageOpener::WebPageOpener(QObject* parent) : QObject(parent) {}

void WebPageOpener::Register()
{
    for (const QString& scheme : kWebSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

void WebPageOpener::Unregister()
{
    for (const QString& scheme : kWebSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void WebPageOpener::open(const QUrl& url)
{
    const QByteArray shown = Shown(url);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        LOG(Halvoren::Logger::Error, "Desktop", "No xdg-open to open %s", shown.constData());
        Q_EMIT OpenFailed(url);
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments({QString::fromLatin1(url.toEncoded())});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Told once: a failure, a success, or the wait given up on.
    auto answered = std::make_shared<bool>(false);
    const QPointer<WebPageOpener> self(this);
    const auto fail = [self, url, shown, answered](const QByteArray& why) {
        if (std::exchange(*answered, true) || !self)
            return;
        LOG(Halvoren::Logger::Error, "Desktop", "No browser opened %s: %s", shown.constData(), why.constData());
        Q_EMIT self->OpenFailed(url);
    };
    connect(process, &QProcess::errorOccurred, this, [process, fail](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        fail("xdg-open did not start");
        process->deleteLater();
    });
    connect(process, &QProcess::finished, this, [process, fail, shown, answered](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0) {
            if (!std::exchange(*answered, true))
                LOG(Halvoren::Logger::Info, "Desktop", "Opened %s in the browser", shown.constData());
        } else {
            // Not what it wrote: that names the whole address.
            fail(status == QProcess::NormalExit ? "xdg-open ended with " + QByteArray::number(code) : QByteArray("xdg-open crashed"));
        }
        process->deleteLater();
    });
    QTimer::singleShot(kAnswerMs, process, [answered] { *answered = true; });
    process->start();
}

} // namespace DesktopServices
