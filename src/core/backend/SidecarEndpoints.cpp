// A room's cloud sidecars. Every call but the stream-key destroy first asks where the room's media
// server runs: sidecars exist only in the service's own cloud, so on-premises rooms are refused
// before any request.
#include <stdexcept>

#include "backend/SidecarEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/RoomEndpoints.h"
#include "backend/transport/Client.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

using Endpoints::Body;
using Endpoints::kSync;
using Endpoints::NoBody;

namespace {

// The same category as in Sidecar.cpp, so a sidecar's requests and its socket's events are logged
// together.
const std::string kCategory = "RemoteApp";

const char kCannotStart[] = "Cannot start on-prem sidecars yet";
const char kCannotDestroy[] = "Cannot destroy on-prem sidecars yet";

// Logs the answer, whatever its status, and passes it on.
auto LogResponse(const char* format)
{
    // Sits before the parser in each chain, so a reply that then fails to parse has already been
    // logged. The format is kept as a bare pointer until the reply arrives: it must be a literal
    // or another string that lives as long, with one %s for the body.
    return [format](const HTTP::Response& response) {
        LOG(Logger::Debug, kCategory, format, response.body.constData());
        return response;
    };
}

std::string SidecarPath(const std::string& sidecarId)
{
    // Relative to the admin API: the id "abc" gives "sidecars/abc", to which callers may add a
    // further segment.
    return "sidecars/" + BackendRequests::EscapePathSegment(sidecarId);
}

std::string RoomSidecarsPath(const std::string& roomId)
{
    // The collection of a room's sidecars: "r1" gives "rooms/r1/sidecars". Creating, listing and
    // destroying them all share it and differ by verb.
    return "rooms/" + BackendRequests::EscapePathSegment(roomId) + "/sidecars";
}

// The room check, then `send` (which logs and issues the request), then the answer's log line.
template <typename Send>
QFuture<HTTP::Response> SendForCloudRoom(RoomEndpoints& rooms, const std::string& roomId, const char* refusal,
                                         const char* responseFormat, Send send)
{
    // The continuation itself returns a future, so the chain holds a future within a future until
    // unwrap flattens it. If the room lookup fails or the room is refused, `send` does not run or
    // its request is not issued, and the exception passes the later continuations by and reaches
    // the caller.
    return rooms.GetRoomConnectionInfo(roomId)
        .then(kSync,
              [refusal, send = std::move(send)](const RoomConnectionInfo& info) {
                  // A service that did not say where the room runs leaves this false, so such a
                  // room counts as a cloud room.
                  if (info.isOnPrem)
                      throw std::runtime_error(refusal);
                  return send();
              })
        .unwrap()
        .then(kSync, LogResponse(responseFormat));
}

} // namespace

QFuture<SidecarEntity> SidecarEndpoints::StartSidecar(const std::string& roomId, SidecarType type)
{
    // The lambda runs after the room lookup has answered, when the caller's reference may be gone,
    // so it copies roomId. It also captures this, so the endpoints object has to outlive the
    // lookup.
    return SendForCloudRoom(rooms_, roomId, kCannotStart, "Sidecar create response: %s",
                            [this, roomId, type] {
                                const std::string url = GetAdminApiUrl(RoomSidecarsPath(roomId));
                                LOG(Logger::Debug, kCategory, "Starting sidecar (%s)", url.c_str());
                                const QJsonObject body{{"type", QString::fromStdString(SidecarTypeToString(type))}};
                                return httpClient_->Post(url, {}, Body(body));
                            })
        .then(kSync, Parse<SidecarEntity>);
}

QFuture<SidecarEntity> SidecarEndpoints::GetSidecar(const std::string& roomId, const std::string& sidecarId)
{
    // The room serves only for the cloud check; the request itself names the sidecar alone.
    return SendForCloudRoom(rooms_, roomId, "Cannot get on-prem sidecars yet", "Sidecar info response: %s",
                            [this, sidecarId] {
                                const std::string url = GetAdminApiUrl(SidecarPath(sidecarId));
                                LOG(Logger::Debug, kCategory, "Getting sidecar info (%s)", url.c_str());
                                return httpClient_->Get(url, {}, {});
                            })
        .then(kSync, Parse<SidecarEntity>);
}

QFuture<void> SidecarEndpoints::ConfigureSidecar(const std::string& roomId, const std::string& sidecarId)
{
    // Sends no settings: the POST has no body, and success means that the service reported no
    // error and status 200.
    return SendForCloudRoom(rooms_, roomId, "Cannot configure on-prem sidecars yet", "Sidecar configure response: %s",
                            [this, sidecarId] {
                                const std::string url = GetAdminApiUrl(SidecarPath(sidecarId) + "/config");
                                LOG(Logger::Debug, kCategory, "Configuring sidecar (%s)", url.c_str());
                                return httpClient_->Post(url, {}, NoBody());
                            })
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<SidecarListEntity> SidecarEndpoints::ListSidecars(const std::string& roomId)
{
    // The list is one entity read from a "data" object, not a bare array, so ParseArray would not
    // fit here.
    return SendForCloudRoom(rooms_, roomId, kCannotStart, "Sidecar list response: %s",
                            [this, roomId] {
                                const std::string url = GetAdminApiUrl(RoomSidecarsPath(roomId));
                                LOG(Logger::Debug, kCategory, "Listing sidecars (%s)", url.c_str());
                                return httpClient_->Get(url, {}, {});
                            })
        .then(kSync, Parse<SidecarListEntity>);
}

QFuture<bool> SidecarEndpoints::IsSidecarsLimitReached(const std::string& roomId)
{
    // Makes the full list request each time. If that fails, so does this future; an unknown count
    // is not reported as a limit that has not been reached.
    return ListSidecars(roomId).then(kSync, [](const SidecarListEntity& list) { return list.IsLimitReached(); });
}

QFuture<void> SidecarEndpoints::DestroyAllSidecars(const std::string& roomId)
{
    return SendForCloudRoom(rooms_, roomId, kCannotDestroy, "Sidecar destroy response: %s",
                            [this, roomId] {
                                // The same address as creation and listing; DELETE on the
                                // collection is what makes it cover the whole room, with no
                                // sidecar named.
                                const std::string url = GetAdminApiUrl(RoomSidecarsPath(roomId));
                                LOG(Logger::Debug, kCategory, "Destroying all sidecars (%s)", url.c_str());
                                return httpClient_->Delete(url, {}, {}, NoBody());
                            })
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> SidecarEndpoints::DestroySidecar(const std::string& roomId, const std::string& sidecarId)
{
    // As in GetSidecar, roomId decides only whether the request may be sent; the sidecar's id
    // selects what is destroyed.
    return SendForCloudRoom(rooms_, roomId, kCannotDestroy, "Sidecar destroy response: %s",
                            [this, sidecarId] {
                                const std::string url = GetAdminApiUrl(SidecarPath(sidecarId));
                                LOG(Logger::Debug, kCategory, "Destroying sidecar (%s)", url.c_str());
                                return httpClient_->Delete(url, {}, {}, NoBody());
                            })
        .then(kSync, Validate<ErrorEntity>);
}

// There is no room to ask about, so this skips SendForCloudRoom and issues its request at once,
// adding the log line and Validate itself. Nothing is captured for later, since the URL and header
// are built before the call returns.
QFuture<void> SidecarEndpoints::DestroySidecarWithStreamKey(const std::string& sidecarId,
                                                             const std::string& streamKey)
{
    const std::string url = GetAdminApiUrl(SidecarPath(sidecarId) + "/internal");
    LOG(Logger::Debug, kCategory, "Destroying sidecar (%s)", url.c_str());
    // The stream key travels in a header, so the URL logged above does not contain it.
    return httpClient_->Delete(url, {{"x-stream-key", streamKey}}, {}, NoBody())
        .then(kSync, LogResponse("Sidecar destroy response: %s"))
        .then(kSync, Validate<ErrorEntity>);
}

} // namespace Halvoren::Backend
