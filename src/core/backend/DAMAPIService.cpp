/*
 * Talks to the asset-playback sidecar over its own HTTP client, separate from the backend's.
 * Addresses are formed by GetUrl from the base URL given at construction, with StreamPath
 * supplying the part that names a stream. Answers are parsed into entities, or only checked for an
 * error when a stream is removed.
 */
#include "backend/DAMAPIService.h"

#include "backend/BackendAPIService.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/SeparateClient.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::Body;
using Endpoints::kSync;

QString GetControlPrivilegesValue(PlaybackControlPrivileges privileges)
{
    return privileges == PlaybackControlPrivileges::OnlyLocal ? QStringLiteral("OnlyLocal")
                                                              : QStringLiteral("AllParticipants");
}

// Inside the initializers baseUrl means the parameter. That matters for restClient, which is
// declared first and so is built before the member baseUrl holds anything.
DAMAPIService::DAMAPIService(const AuthToken& token, const std::string& baseUrl)
    : restClient(MakeSeparateClient(token, baseUrl, "DAMServiceClient"))
    , baseUrl(baseUrl)
{
}

DAMAPIService::~DAMAPIService() = default;

std::string DAMAPIService::StreamPath(const std::string& streamId)
{
    return "streams/" + BackendAPIService::EscapePathSegment(streamId);
}

std::string DAMAPIService::GetUrl(const std::string& path) const
{
    // back() must not be called on an empty string, hence the order of the tests. "host/api" and
    // "host/api/" both give "host/api/streams/start".
    const bool hasSeparator = !baseUrl.empty() && baseUrl.back() == '/';
    return baseUrl + (hasSeparator ? "" : "/") + path;
}

std::string DAMAPIService::GetVideoURL(const std::string& streamId) const
{
    return GetUrl(StreamPath(streamId) + "/videoplayer");
}

QFuture<DAMStreamEntity> DAMAPIService::StartStream(const std::string& fileId, DAMIntegrationType integration,
                                                    PlaybackControlPrivileges privileges)
{
    const QJsonObject body{{"fileId", QString::fromStdString(fileId)},
                           {"controlPermissions", GetControlPrivilegesValue(privileges)},
                           {"integration", QString::fromStdString(GetIntegrationsApiName(integration))}};
    return restClient->Post(GetUrl("streams/start"), {}, Body(body)).then(kSync, Parse<DAMStreamEntity>);
}

// Posts to the same address as the overload above; "filePath" in place of "fileId" and the fixed
// integration "url" mark the file as a link.
QFuture<DAMStreamEntity> DAMAPIService::StartStream(const std::string& filePath, PlaybackControlPrivileges privileges)
{
    const QJsonObject body{{"filePath", QString::fromStdString(filePath)},
                           {"controlPermissions", GetControlPrivilegesValue(privileges)},
                           {"integration", "url"}};
    return restClient->Post(GetUrl("streams/start"), {}, Body(body)).then(kSync, Parse<DAMStreamEntity>);
}

QFuture<DAMItemEntity> DAMAPIService::GetFileInfo(std::string streamId)
{
    return restClient->Get(GetUrl(StreamPath(streamId)), {}, {}).then(kSync, Parse<DAMItemEntity>);
}

// Same address as GetFileInfo; only the HTTP verb differs.
QFuture<void> DAMAPIService::RemoveStream(const std::string& streamId)
{
    return restClient->Delete(GetUrl(StreamPath(streamId)), {}, {}, std::nullopt).then(kSync, Validate<ErrorEntity>);
}

} // namespace Halvoren::Backend
