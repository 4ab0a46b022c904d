#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QDate>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include "backend/PageEntity.h"
#include "backend/model/ChatMessageEntity.h"

namespace Halvoren {
class RecordingManagerInterface;
}

namespace Halvoren::Backend {

class ModerationService;

// The chat of one room: the history filled backwards page by page (page 1 is the newest), kept
// current by the moderation channel's chat events, changed through the chat calls, and exported.
// A posted, edited or deleted message shows only when the channel's event for it arrives; when the
// channel comes back after a loss the newest page is fetched again in place of the list.
// Thread: made, used and destroyed on the main thread, where the channel's signals, the deletion
// timer and the request continuations (synchronous, on the HTTP client's thread, which is the main
// thread) run; no lock. Continuations hold a weak reference and change nothing once it is gone.
class ChatService : public QObject, public std::enable_shared_from_this<ChatService> {
    Q_OBJECT
public:
    using Messages = std::vector<ChatMessageEntity>;

    ChatService(const std::string& roomId, const std::string& roomHash,
                std::shared_ptr<ModerationService> moderation,
                std::shared_ptr<RecordingManagerInterface> recordingManager);
    ~ChatService() override;

    QFuture<Messages> RequestNextPage();
    bool GetNextPageAvailable() const;
    PageEntity GetPageInfo() const { return pageInfo_; }
    Messages GetAvailableMessages() const { return messages_; }
    std::string GetRoomID() const { return roomId_; }
    std::string GetRoomHash() const { return roomHash_; }

    QFuture<Messages> NewMessage(const std::string& content);
    QFuture<Messages> UpdateMessage(const std::string& messageId, const std::string& content);
    QFuture<Messages> DeleteMessage(const std::string& messageId);
    QFuture<Messages> ClearChat();
    int64_t GetRecordingAgentJoinTime(const std::string& recordingId, bool readyWhileRunning);

    // The room's messages from the start of the first day to the end of the last (local time), as
    // the service sends them, and laid out as text or as comma-separated values.
    QFuture<Messages> DownloadChats(const QDate& start, const QDate& end);
    QFuture<QString> DownloadChatsTxt(const QDate& start, const QDate& end);
    QFuture<QString> DownloadChatsCsv(const QDate& start, const QDate& end);
    static QString ChatsToTxt(const Messages& messages);
    static QString ChatsToCsv(const Messages& messages);

    // The moderation channel's chat events (connected to its signals); each returns the list after it.
    Messages ChatMessageCreated(const ChatMessageEntity& message);
    Messages ChatMessageUpdated(const ChatMessageEntity& message);
    Messages ChatMessageDeleted(const ChatMessageEntity& message);
    Messages ChatMessagesCleared();

Q_SIGNALS:
    void ChatsUpdated(const std::vector<Halvoren::Backend::ChatMessageEntity>& chats, bool isNextPageAvailable,
                      Halvoren::Backend::PageEntity pageInfo, bool newMessage);
    void RecordingAgentJoinTimeChanged();

private:
    void EmitChatsUpdated(bool newMessage);
    void Reset();
    // The newest page again in place of the list: what the channel carried while it was down is
    // found only there.
    void ReloadNewestPage();
    // The continuation of a post, edit or deletion: the list as it is.
    QFuture<Messages> ListAfter(QFuture<void> request);

    std::string roomId_;
    std::string roomHash_;
    std::shared_ptr<ModerationService> moderation_;
    std::shared_ptr<RecordingManagerInterface> recordingManager_;
    Messages messages_;
    PageEntity pageInfo_;
    // A burst of deletions redraws once, when it is over.
    QTimer deletionTimer_;
};

} // namespace Halvoren::Backend
