/*
 * Holds the connection information and builds the service's addresses from it. Setters and getters
 * copy the whole structure under connectionMutex_, so a reader in another thread gets the old or
 * the new information, not a mix. The builders append a fixed prefix and the path as given, so a
 * path must arrive already escaped.
 */
#include "backend/BackendRequests.h"

#include <QUrl>

namespace Halvoren::Backend {

bool BackendRequests::AdoptConnectionInfo(const Configuration::ConnectionInfo& info, bool temporary)
{
    const std::lock_guard lock(connectionMutex_);
    // Compared before the assignment overwrites the old values. Only host and port count: a new
    // user agent alone returns false.
    const bool moved = info.hostname != connectionInfo_.hostname || info.port != connectionInfo_.port;
    temporaryConnectionInfo_ = temporary;
    connectionInfo_ = info;
    return moved;
}

void BackendRequests::SetConnectionInfo(const Configuration::ConnectionInfo& info)
{
    const std::lock_guard lock(connectionMutex_);
    // Unlike AdoptConnectionInfo, leaves the temporary flag as it was.
    connectionInfo_ = info;
}

Configuration::ConnectionInfo BackendRequests::GetConnectionInfo() const
{
    const std::lock_guard lock(connectionMutex_);
    return connectionInfo_;
}

bool BackendRequests::IsTemporaryConnectionInfo() const
{
    const std::lock_guard lock(connectionMutex_);
    return temporaryConnectionInfo_;
}

std::string BackendRequests::GetBaseUrl() const
{
    // One copy serves both parts, so host and port belong together even if another thread changes
    // them meanwhile.
    const Configuration::ConnectionInfo current = GetConnectionInfo();
    return "https://" + current.hostname + ":" + current.port;
}

std::string BackendRequests::GetAuthUrl(const std::string& path) const
{
    return GetBaseUrl() + "/auth/" + path;
}

std::string BackendRequests::GetAdminApiUrl(const std::string& path) const
{
    return GetBaseUrl() + "/admin-api/api/" + path;
}

std::string BackendRequests::GetAdminApiAuthUrl(const std::string& path) const
{
    return GetBaseUrl() + "/admin-api/auth/" + path;
}

std::string BackendRequests::GetModerationApiUrl(const std::string& path) const
{
    return GetBaseUrl() + "/moderation/" + path;
}

std::string BackendRequests::GetIntegrationsApiUrl(DAMIntegrationType integration, const std::string& path) const
{
    return GetAdminApiUrl("integrations/" + GetIntegrationsApiName(integration) + "/" + path);
}

std::string BackendRequests::EscapePathSegment(const std::string& segment, const QByteArray& keep)
{
    // "." and ".." would be resolved away by the URL, encoded or not; no identifier is either.
    if (segment == "." || segment == "..")
        return {};
    // Slashes are encoded too, so "a/b c" becomes "a%2Fb%20c" and stays one segment unless keep
    // lists the slash.
    return QUrl::toPercentEncoding(QString::fromStdString(segment), keep).toStdString();
}

} // namespace Halvoren::Backend
