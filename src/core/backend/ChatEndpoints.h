/*
 * Declares the asynchronous calls that read, change and export a room's chat over the service's
 * HTTP API. The class keeps no state of its own: client and address building come from the virtual
 * BackendRequests base, shared with the other endpoint families. Calls that change the chat yield
 * no data, so a caller needs another source for the resulting list.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QFuture>

#include "backend/BackendRequests.h"
#include "backend/PageEntity.h"
#include "backend/model/ChatMessageEntity.h"
#include "backend/model/DAMEntities.h"

class QDateTime;

namespace Halvoren::Backend {

// A room's chat. Pages come newest first; a session time above 0 places a message inside the
// recorded session.
class ChatEndpoints : protected virtual BackendRequests {
public:
    QFuture<std::pair<std::vector<ChatMessageEntity>, PageEntity>> GetChatPage(const std::string& roomId,
                                                                              const PageSettings& page);
    QFuture<ChatMessageEntity> GetChatMessage(const std::string& roomId, const std::string& messageId);
    QFuture<void> CreateChatMessage(const std::string& roomId, const std::string& content, int sessionTime);
    QFuture<void> UpdateChatMessage(const std::string& roomId, const std::string& messageId,
                                    const std::string& content);
    QFuture<void> DeleteChatMessage(const std::string& roomId, const std::string& messageId);
    QFuture<void> ClearChatMessages(const std::string& roomId);
    QFuture<std::vector<ChatMessageEntity>> DownloadChatMessages(const QDateTime& start, const QDateTime& end,
                                                                 const std::string& roomId);

protected:
    // Protected, like the non-virtual destructor: the class serves only as a base and cannot be
    // deleted through a pointer to it.
    ChatEndpoints() = default;
    ~ChatEndpoints() = default;
};

} // namespace Halvoren::Backend
