#include "backend/SignalingTokenPolicy.h"

#include <QHostAddress>
#include <QUrl>

namespace Halvoren::Backend {

namespace {

// The service's domain: the API host without its first label when that leaves a name of two
// labels or more; an address, or a name of two labels, stands for itself.
QString ServiceDomain(const QString& host)
{
    if (!QHostAddress(host).isNull())
        return host;
    const qsizetype dot = host.indexOf(u'.');
    if (dot < 0 || host.indexOf(u'.', dot + 1) < 0)
        return host;
    return host.mid(dot + 1);
}

bool IsServiceHost(const QString& host, const QString& serviceHost)
{
    if (host.isEmpty() || serviceHost.isEmpty())
        return false;
    if (host == serviceHost)
        return true;
    if (!QHostAddress(serviceHost).isNull())
        return false;
    const QString domain = ServiceDomain(serviceHost);
    return host == domain || host.endsWith(u'.' + domain);
}

} // namespace

std::string SignalingTokenRefusal(const RoomConnectionInfo& room, const std::string& serviceHost)
{
    const QUrl url(QString::fromStdString(room.signalingUrl), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return "the signalling address is not a valid URL with a host";
    if (url.scheme() != QLatin1String("wss"))
        return "wss required (scheme \"" + url.scheme().toStdString() + "\")";
    if (room.isOnPrem)
        return {};
    // QUrl gives hosts in lower case; the configured one may not be.
    const QString service = QUrl(QStringLiteral("https://") + QString::fromStdString(serviceHost)).host();
    if (!IsServiceHost(url.host(), service))
        return "host " + url.host().toStdString() + " is not one of the service's (" + service.toStdString() + ")";
    return {};
}

} // namespace Halvoren::Backend
