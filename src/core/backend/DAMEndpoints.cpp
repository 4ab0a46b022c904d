// The asset-library integrations: connecting an account, browsing it through the service, and
// locating the room's asset-playback sidecar. Tokens in replies are handed on, never logged.
#include "backend/DAMEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::kSync;
using Endpoints::NoBody;

namespace {

// GetIntegrationsApiName yields only "frameio" or "box", so the name needs no escaping. Box gives
// "integrations/box", the path on which a GET asks for authorisation and a DELETE signs out.
std::string IntegrationPath(DAMIntegrationType type)
{
    return "integrations/" + GetIntegrationsApiName(type);
}

// Only the room ID is escaped. The leaf is joined as it stands, so callers pass fixed words such
// as "dam" or "authorization".
std::string RoomSidecarPath(const std::string& roomId, const std::string& leaf)
{
    return "rooms/" + BackendRequests::EscapePathSegment(roomId) + "/sidecar/" + leaf;
}

HTTP::StringMap PageQuery(const PageSettings& page)
{
    // Sort field and direction share one parameter, joined by a colon. Page 2 with 50 entries
    // gives page=2, pageSize=50 and sort=field:order.
    return {{"page", std::to_string(page.page)},
            {"pageSize", std::to_string(page.pageSize)},
            {"sort", PageSortByToParam(page.sortBy) + ":" + PageSortOrderToParam(page.sortOrder)}};
}

// The authorisation page is named as a redirection target; the client follows none, so the
// address is read from the service's own reply, whatever its status.
std::string AuthorizationLocation(const HTTP::Response& response)
{
    // HTTP header names ignore case, so "Location" and "location" must both match. The loop
    // compares each name instead of looking up one spelling, and the first match wins.
    for (const auto& [name, value] : response.headers) {
        if (QByteArray::fromStdString(name).compare("location", Qt::CaseInsensitive) == 0)
            return value;
    }
    // Thrown inside a continuation, this does not reach the code that made the request directly:
    // the returned future carries it to the caller.
    throw Exception::UnknownContentError(response);
}

} // namespace

QFuture<std::string> DAMEndpoints::GetDAMAuthorizationURL(DAMIntegrationType type)
{
    // The raw response goes straight to AuthorizationLocation. A Parse step in between would read
    // the body, while the address is in a header.
    return httpClient_->Get(GetAuthUrl(IntegrationPath(type)), {}, {}).then(kSync, AuthorizationLocation);
}

QFuture<std::string> DAMEndpoints::GetDAMToken(DAMIntegrationType type)
{
    // Here "token/" stands before the integration's name, as in "integrations/token/box", so
    // IntegrationPath cannot build this path.
    return httpClient_->Get(GetAuthUrl("integrations/token/" + GetIntegrationsApiName(type)), {}, {})
        .then(kSync, Parse<IntegrationsAuthTokenEntity>)
        .then(kSync, [](const IntegrationsAuthTokenEntity& entity) { return entity.accessToken; });
}

QFuture<void> DAMEndpoints::DAMSignOut(DAMIntegrationType type)
{
    return httpClient_->Delete(GetAuthUrl(IntegrationPath(type)), {}, {}, std::nullopt)
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<DAMSidecarEntity> DAMEndpoints::GetDAMSidecarData(const std::string& roomId)
{
    // A POST with an empty body, although the call hands back data: the addresses come in the
    // reply to it.
    return httpClient_->Post(GetAdminApiUrl(RoomSidecarPath(roomId, "dam")), {}, NoBody())
        .then(kSync, Parse<DAMSidecarEntity>);
}

QFuture<std::string> DAMEndpoints::GetDAMSidecarAuthToken(const std::string& roomId)
{
    // The entity is unwrapped in a second step, so callers get the bare token and depend on
    // nothing else in the reply.
    return httpClient_->Get(GetAdminApiUrl(RoomSidecarPath(roomId, "authorization")), {}, {})
        .then(kSync, Parse<SidecarAuthTokenEntity>)
        .then(kSync, [](const SidecarAuthTokenEntity& entity) { return entity.token; });
}

QFuture<std::vector<DAMProjectEntity>> DAMEndpoints::GetDAMProjects(DAMIntegrationType type)
{
    // Unlike the folder and search calls, this one sends no paging query and hands back no
    // PageEntity.
    return httpClient_->Get(GetIntegrationsApiUrl(type, "projects"), {}, {}).then(kSync, ParseArray<DAMProjectEntity>);
}

QFuture<std::pair<DAMFolderEntity, PageEntity>> DAMEndpoints::GetDAMFolder(DAMIntegrationType type,
                                                                                const std::string& folderId,
                                                                                const PageSettings& page)
{
    // The service's folder address has an empty segment before the ID ("folders//42").
    std::string path = "folders/";
    // With an empty ID the path stays "folders/", which addresses the top folder. Escaping keeps a
    // slash inside an ID from adding a segment of its own.
    if (!folderId.empty())
        path += "/" + EscapePathSegment(folderId);
    // The folder and its paging record are both read from this one reply, hence the pair.
    return httpClient_->Get(GetIntegrationsApiUrl(type, path), {}, PageQuery(page))
        .then(kSync, Parse<DAMFolderEntity, PageEntity, ErrorEntity>);
}

QFuture<std::pair<std::vector<DAMItemEntity>, PageEntity>>
DAMEndpoints::FilterDAMFiles(DAMIntegrationType type, const std::string& search, const PageSettings& page)
{
    // The filter is added to the usual paging parameters, so search results are paged and sorted
    // in the same way as a folder's contents.
    HTTP::StringMap query = PageQuery(page);
    query.emplace("filter", "name=\"" + search + "\"");
    return httpClient_->Get(GetIntegrationsApiUrl(type, "search"), {}, std::move(query))
        .then(kSync, ParseArray<DAMItemEntity, PageEntity, ErrorEntity>);
}

QFuture<DAMItemEntity> DAMEndpoints::GetDAMFileData(DAMIntegrationType type, const std::string& fileId)
{
    return httpClient_->Get(GetIntegrationsApiUrl(type, "files/" + EscapePathSegment(fileId)), {}, {})
        .then(kSync, Parse<DAMItemEntity>);
}

QFuture<QByteArray> DAMEndpoints::GetDAMImageData(DAMIntegrationType type, const std::string& fileId)
{
    // The bytes are the image, whatever the status: the consumer decodes or drops them.
    return httpClient_->Get(GetIntegrationsApiUrl(type, "files/" + EscapePathSegment(fileId) + "/thumbnail"), {}, {})
        .then(kSync, [](const HTTP::Response& response) { return response.body; });
}

} // namespace Halvoren::Backend
