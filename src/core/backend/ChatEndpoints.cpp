// The room-chat endpoints of the backend service.
#include <QDateTime>

#include "backend/ChatEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::Body;
using Endpoints::kSync;

namespace {

// Root of every address built here. The room ID becomes one encoded segment, so "a/b" gives
// "rooms/a%2Fb/chats" and not an extra path level.
std::string ChatsPath(const std::string& roomId)
{
    return "rooms/" + BackendRequests::EscapePathSegment(roomId) + "/chats";
}

// A download bound: ISO 8601 without fractions, a local time without zone, a UTC one with "Z".
QJsonObject Bound(const QDateTime& time)
{
    return QJsonObject{{"value", time.toString(Qt::ISODate)}, {"inclusive", true}};
}

} // namespace

// Page number and size travel as query text. The answer comes back as the page's messages paired
// with its paging record, from which ChatService works out the next page to ask for.
QFuture<std::pair<std::vector<ChatMessageEntity>, PageEntity>> ChatEndpoints::GetChatPage(const std::string& roomId,
                                                                                             const PageSettings& page)
{
    // The chat list has one order; the settings' sort is not sent.
    return httpClient_
        ->Get(GetAdminApiUrl(ChatsPath(roomId)), {},
              {{"page", std::to_string(page.page)}, {"pageSize", std::to_string(page.pageSize)}})
        .then(kSync, ParseArray<ChatMessageEntity, PageEntity, ErrorEntity>);
}

QFuture<ChatMessageEntity> ChatEndpoints::GetChatMessage(const std::string& roomId, const std::string& messageId)
{
    // Only the ID is escaped; the joining slash is added outside the call, because escaping it
    // would merge the two path levels.
    return httpClient_->Get(GetAdminApiUrl(ChatsPath(roomId) + "/" + EscapePathSegment(messageId)), {}, {})
        .then(kSync, Parse<ChatMessageEntity>);
}

// The future reports success or failure and carries no message: ChatService takes the new entry
// from the moderation channel's event.
QFuture<void> ChatEndpoints::CreateChatMessage(const std::string& roomId, const std::string& content,
                                                   int sessionTime)
{
    // The room ID goes into the JSON body as it is; percent-encoding belongs only to the copy in
    // the path.
    QJsonObject message{{"content", QString::fromStdString(content)}, {"room_id", QString::fromStdString(roomId)}};
    // Outside a recorded session the message carries no session time at all.
    if (sessionTime > 0)
        message.insert("session_time", sessionTime);
    return httpClient_->Post(GetAdminApiUrl(ChatsPath(roomId)), {}, Body(QJsonObject{{"message", message}}))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> ChatEndpoints::UpdateChatMessage(const std::string& roomId, const std::string& messageId,
                                                   const std::string& content)
{
    // An edit is addressed to the room's chat list and names its message in the body, unlike
    // fetching and deleting, which put the ID in the path. The ID is therefore not escaped here.
    const QJsonObject message{{"content", QString::fromStdString(content)}, {"id", QString::fromStdString(messageId)}};
    return httpClient_->Patch(GetAdminApiUrl(ChatsPath(roomId)), {}, Body(QJsonObject{{"message", message}}))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> ChatEndpoints::DeleteChatMessage(const std::string& roomId, const std::string& messageId)
{
    return httpClient_->Delete(GetAdminApiUrl(ChatsPath(roomId) + "/" + EscapePathSegment(messageId)), {}, {},
                               std::nullopt)
        .then(kSync, Validate<ErrorEntity>);
}

// Same verb and path depth as DeleteChatMessage, with the fixed word "clear" where that call has
// the message ID; the last segment alone decides between one message and the whole chat.
QFuture<void> ChatEndpoints::ClearChatMessages(const std::string& roomId)
{
    return httpClient_->Delete(GetAdminApiUrl(ChatsPath(roomId) + "/clear"), {}, {}, std::nullopt)
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<std::vector<ChatMessageEntity>> ChatEndpoints::DownloadChatMessages(const QDateTime& start,
                                                                                const QDateTime& end,
                                                                                const std::string& roomId)
{
    // Both bounds go out inclusive, nested under "dateRange" in the body. The answer is read as a
    // plain list without a paging record, so there is no next page to ask for.
    const QJsonObject range{{"start", Bound(start)}, {"end", Bound(end)}};
    return httpClient_->Post(GetAdminApiUrl(ChatsPath(roomId) + "/download"), {}, Body(QJsonObject{{"dateRange", range}}))
        .then(kSync, ParseArray<ChatMessageEntity>);
}

} // namespace Halvoren::Backend
