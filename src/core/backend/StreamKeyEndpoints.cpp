// The account's stream key and the broadcast-software configuration of a room. The key is a
// credential: nothing here logs it, and it travels only in its header or a reply body.
#include "backend/StreamKeyEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::kSync;
using Endpoints::NoBody;

namespace {

const std::string kStreamKeyPath = "accounts/streamKey";

// A created key must be there: a reply without one is unknown content, the failure every caller
// already handles.
std::string CreatedStreamKey(const HTTP::Response& response)
{
    StreamKeyEntity entity = Parse<StreamKeyEntity>(response);
    if (!entity.streamKey)
        throw Exception::UnknownContentError(response);
    return std::move(*entity.streamKey);
}

} // namespace

QFuture<std::string> StreamKeyEndpoints::CreateStreamKey()
{
    return httpClient_->Post(GetAdminApiUrl(kStreamKeyPath), {}, NoBody()).then(kSync, CreatedStreamKey);
}

QFuture<std::optional<std::string>> StreamKeyEndpoints::GetCurrentStreamKey()
{
    return httpClient_->Get(GetAdminApiUrl(kStreamKeyPath), {}, {})
        .then(kSync, Parse<StreamKeyEntity>)
        .then(kSync, [](const StreamKeyEntity& entity) { return entity.streamKey; });
}

QFuture<std::string> StreamKeyEndpoints::GetOrCreateStreamKey()
{
    // The service outlives every call (process-wide instance).
    return GetCurrentStreamKey()
        .then(kSync,
              [this](const std::optional<std::string>& current) {
                  if (current)
                      return QtFuture::makeReadyFuture(std::string(*current));
                  return CreateStreamKey();
              })
        .unwrap();
}

QFuture<StreamConfigEntity> StreamKeyEndpoints::GetKLTStreamConfig(const std::string& roomId)
{
    return httpClient_->Get(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId) + "/streams/config"), {}, {})
        .then(kSync, Parse<StreamConfigEntity>);
}

QFuture<StreamKeyInfoEntity> StreamKeyEndpoints::GetStreamKeyInfo(const std::string& streamKey)
{
    return httpClient_->Get(GetAdminApiUrl("stream_keys/info"), {{"x-stream-key", streamKey}}, {})
        .then(kSync, Parse<StreamKeyInfoEntity>);
}

} // namespace Halvoren::Backend
