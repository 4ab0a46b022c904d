#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <QByteArray>

#include "backend/DAMIntegrationType.h"
#include "config/ConnectionInfo.h"

namespace Halvoren::HTTP {
class Client;
}

namespace Halvoren::Backend {

// What every endpoint family of the service's HTTPS JSON API reaches its requests through: the
// HTTP client (which adds the token through its request adapter) and the connection information
// every address is built from. BackendAPIService is one and sets both; the endpoint families
// derive from it virtually, so they share the one instance.
//
// Threads: the connection information is replaced on the main thread; the getters and the URL
// builders may run on any thread. connectionMutex_ guards connectionInfo_ and
// temporaryConnectionInfo_, which readers copy whole.
class BackendRequests {
public:
    Configuration::ConnectionInfo GetConnectionInfo() const;
    bool IsTemporaryConnectionInfo() const;

    std::string GetHostname() const { return GetConnectionInfo().hostname; }
    std::string GetPort() const { return GetConnectionInfo().port; }
    std::string GetTrackingID() const { return GetConnectionInfo().trackingId; }
    std::shared_ptr<HTTP::Client> GetHttpClient() const { return httpClient_; }

    std::string GetAuthUrl(const std::string& path) const;
    std::string GetAdminApiUrl(const std::string& path) const;
    std::string GetAdminApiAuthUrl(const std::string& path) const;
    std::string GetModerationApiUrl(const std::string& path) const;
    std::string GetIntegrationsApiUrl(DAMIntegrationType integration, const std::string& path) const;

    // One path segment from outside (a room ID, a hash from a link), percent-encoded so that it
    // cannot change which resource a path names; the characters of `keep` go out as they are.
    static std::string EscapePathSegment(const std::string& segment, const QByteArray& keep = {});

protected:
    BackendRequests() = default;
    ~BackendRequests() = default;
    BackendRequests(const BackendRequests&) = delete;
    BackendRequests& operator=(const BackendRequests&) = delete;

    // Adopts the information and whether it is temporary at once; true when the host or the port
    // changed. Main thread.
    bool AdoptConnectionInfo(const Configuration::ConnectionInfo& info, bool temporary);
    // Replaces the information and keeps whether it is temporary; main thread.
    void SetConnectionInfo(const Configuration::ConnectionInfo& info);

    // Made by the service before any request; never replaced.
    std::shared_ptr<HTTP::Client> httpClient_;

private:
    std::string GetBaseUrl() const;

    mutable std::mutex connectionMutex_;
    Configuration::ConnectionInfo connectionInfo_;
    bool temporaryConnectionInfo_ = false;
};

} // namespace Halvoren::Backend
