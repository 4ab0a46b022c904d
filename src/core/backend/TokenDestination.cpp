/*
 * Decides whether the account's token may go to a given URL, answering with a reason text that is
 * empty when it may. The URL's form and scheme are checked first; for an on-premises room's
 * signalling address nothing more is asked. Otherwise the host and port are held against the
 * configured service, and a host that differs is held against the domain derived from it and the
 * table of environments. The order of these checks is part of the rule.
 */
#include "backend/TokenDestination.h"

#include <QHostAddress>

#include <libpsl.h>

#include "backend/Deployment.h"

namespace Halvoren::Backend {

namespace {

constexpr int kSecurePort = 443;

// The added dot keeps matches on label borders: "media.example.test" is below "example.test",
// "badexample.test" is not. The comparison is case-sensitive, so both sides must come in lower
// case.
bool IsAtOrBelow(const QString& host, const QString& domain)
{
    return !domain.isEmpty() && (host == domain || host.endsWith(u'.' + domain));
}

// A name under which anyone may register names of their own ("co.uk", "github.io", "test").
bool IsPublicSuffix(const QString& domain)
{
    const psl_ctx_t* list = psl_builtin();
    // Without the list every parent counts as public: the API host then stands alone.
    return !list || psl_is_public_suffix(list, domain.toUtf8().constData());
}

QString EnvironmentDomain(const QString& serviceHost)
{
    const qsizetype dot = serviceHost.indexOf(u'.');
    // A host without a dot has no parent; the empty domain then matches nothing in IsAtOrBelow.
    if (dot < 0)
        return {};
    const QString parent = serviceHost.mid(dot + 1);
    return IsPublicSuffix(parent) ? serviceHost : parent;
}

// The names of the environment an Auth0Environment row stands for: its host, or its suffix's domain.
QString EnvironmentNames(const Auth0Environment& environment)
{
    const std::string& names = environment.hostSuffix.empty() ? environment.host : environment.hostSuffix;
    QString text = QString::fromStdString(names).toLower();
    // IsAtOrBelow puts its own dot in front, so ".qa.example.test" must become "qa.example.test"
    // to match.
    while (text.startsWith(u'.'))
        text.remove(0, 1);
    return text;
}

bool InAnotherEnvironment(const QString& host, const QString& serviceHost)
{
    for (const Auth0Environment& environment : GetAuth0Environments()) {
        const QString names = EnvironmentNames(environment);
        // An environment that covers the service host itself is skipped, or the service's own
        // names would be refused.
        if (!IsAtOrBelow(serviceHost, names) && IsAtOrBelow(host, names))
            return true;
    }
    return false;
}

std::string AddressRefusal(const QUrl& url, const QString& scheme)
{
    if (!url.isValid() || url.host().isEmpty())
        return "the address is not a valid URL with a host";
    if (url.scheme() != scheme)
        return scheme.toStdString() + " required (scheme \"" + url.scheme().toStdString() + "\")";
    return {};
}

} // namespace

std::string TokenDestinationRefusal(const QUrl& url, const QString& scheme, const Configuration::ConnectionInfo& service)
{
    if (std::string refusal = AddressRefusal(url, scheme); !refusal.empty())
        return refusal;
    // QUrl gives hosts in lower case; the configured one may not be.
    const QString serviceHost = QUrl(QStringLiteral("https://") + QString::fromStdString(service.hostname)).host();
    bool portIsNumber = false;
    const int configuredPort = QString::fromStdString(service.port).toInt(&portIsNumber);
    // An empty port means 443. Text that is not a number gives -1, which equals no URL's port, so
    // the port comparisons below fail.
    const int servicePort = service.port.empty() ? kSecurePort : portIsNumber ? configuredPort : -1;
    const QString host = url.host();
    const int port = url.port(kSecurePort);
    const std::string refusal = "host " + host.toStdString() + ":" + std::to_string(port) +
                                " is not one of the service's (" + serviceHost.toStdString() + ":" +
                                std::to_string(servicePort) + ")";
    if (serviceHost.isEmpty())
        return refusal;
    if (const QHostAddress address(serviceHost); !address.isNull())
        return host == serviceHost && (address.isLoopback() || port == servicePort) ? std::string() : refusal;
    // This has to precede the domain test, which ignores ports and could let the API host through
    // on another one.
    if (host == serviceHost)
        return port == servicePort ? std::string() : refusal;
    if (!IsAtOrBelow(host, EnvironmentDomain(serviceHost)) || InAnotherEnvironment(host, serviceHost))
        return refusal;
    return {};
}

std::string SignalingTokenRefusal(const RoomConnectionInfo& room, const Configuration::ConnectionInfo& service)
{
    // Strict mode makes a malformed URL invalid instead of repairing it, so AddressRefusal turns
    // it down.
    const QUrl url(QString::fromStdString(room.signalingUrl), QUrl::StrictMode);
    if (room.isOnPrem)
        return AddressRefusal(url, QStringLiteral("wss"));
    return TokenDestinationRefusal(url, QStringLiteral("wss"), service);
}

} // namespace Halvoren::Backend
