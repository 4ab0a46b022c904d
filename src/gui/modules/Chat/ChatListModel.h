#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "modules/LoadableState/LoadableState.h"
#include "backend/model/ChatMessageEntity.h"

namespace Halvoren::Backend {
class ChatService;
}
namespace Halvoren::HTTP {
class Exception;
}
class RoomInformation;

// The room's chat as the chat panel shows it: one row per message the core chat service holds, in
// its order (oldest first), each row also a map in `chatList` keyed by the role names. Every update
// of the service replaces the rows whole (a model reset). The panel's chat operations go through
// here to the service; the rows change only when the service reports its new list. Editing or
// deleting someone else's message and exporting without the right are refused here, whatever the
// document offers. GUI thread only; the service's signals arrive queued when sent from elsewhere.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat panel's list model")
    Q_PROPERTY(bool isNextPageAvailable READ GetNextPageAvailable NOTIFY NextPageAvailableChanged)
    Q_PROPERTY(int messagesCount READ GetMessagesCount NOTIFY MessagesCountChanged)
    Q_PROPERTY(QVariant chatList READ GetChatList NOTIFY ChatListChanged)
    Q_PROPERTY(LoadableStateBase* chatState READ GetChatState CONSTANT)
    Q_PROPERTY(LoadableStateBase* downloadState READ GetDownloadState CONSTANT)
public:
    using Messages = std::vector<Halvoren::Backend::ChatMessageEntity>;

    enum Role : int {
        MessageId = Qt::UserRole + 1,
        MessageContent,
        IsEditAvailable,
        IsEdited,
        ProfileDisplayName,
        RecordingSessionTime,
        RecordingSessionId,
        IsRecordingAvailable,
        Date,
        IsLoading,
        IsUnsent,
    };

    explicit ChatListModel(QObject* parent = nullptr);
    ~ChatListModel() override;

    // Binds the model to the room's chat once, as the user the room's information names; a room
    // without chat leaves it empty and inert.
    void SetRoom(const std::shared_ptr<RoomInformation>& information,
                 std::shared_ptr<Halvoren::Backend::ChatService> chat);
    void SetChatList(const Messages& messages, const QString& loadingMessageId, bool nextPageAvailable);
    std::optional<Halvoren::Backend::ChatMessageEntity> GetChatMessage(const QString& messageId) const;
    // Deletes every message; onCleared runs on this thread once the service confirms.
    void ClearAllMessages(std::function<void()> onCleared);

    QVariant GetChatList() const { return chatList_; }
    bool GetNextPageAvailable() const { return nextPageAvailable_; }
    int GetMessagesCount() const { return messagesCount_; }
    LoadableStateBase* GetChatState() const { return chatState_; }
    LoadableStateBase* GetDownloadState() const { return downloadState_; }

    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void sendMessage(const QString& content);
    Q_INVOKABLE void deleteMessage(const QString& messageId);
    Q_INVOKABLE void editMessage(const QString& messageId, const QString& content);
    Q_INVOKABLE void openRecording(const QString& messageId);
    // The format follows the path's ending: ".csv" in any case gives CSV, anything else text.
    Q_INVOKABLE void downloadMessages(const QDate& startDate, const QDate& endDate, const QString& filePath);
    Q_INVOKABLE qint64 getAgentJoinTime(const QString& sessionID) const;
    // The row's map of `chatList`, or nothing outside the rows: a view that makes only the rows it
    // shows reads them one by one rather than the whole list.
    Q_INVOKABLE QVariant entryAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The text a message's date role shows, in English whatever the locale; empty for no time.
    static QString DateText(const QDateTime& created);
    // Messages the service did not answer for, oldest first: shown after the list as not sent and sent
    // again, in order, every resendInterval until it answers.
    QStringList GetUnsentMessages() const;
    static inline std::chrono::milliseconds resendInterval{3000};

Q_SIGNALS:
    void ChatListChanged();
    void NextPageAvailableChanged();
    void MessagesCountChanged();
    void ScrollRequestChanged();

private:
    void SetMessagesCount(int count);
    void ShowList();
    // Posts the oldest unsent message; the next follows once it went out.
    void ResendFirst();
    // The answers to ResendFirst.
    void KeptMessageSent();
    void KeptMessageFailed(const Halvoren::HTTP::Exception& error);
    QVariantMap Row(const Halvoren::Backend::ChatMessageEntity& message, bool loading) const;
    // The message when it is the signed-in user's; otherwise logs the refusal and gives nothing.

    std::shared_ptr<Halvoren::Backend::ChatService> chatService_;
    std::string userId_;
    bool recordingsV2_ = false;
    bool canOpenRecordings_ = false;
    LoadableState<Messages>* chatState_;
    QVariant chatList_;
    // The message each row of chatList_ was made from, in the same order.
    struct CachedRow {
        Halvoren::Backend::ChatMessageEntity message;
        QVariantMap row;
        bool loading = false;
        // Moved into the next list already.
        bool taken = false;
    };
    std::vector<CachedRow> rows_;
    bool nextPageAvailable_ = false;
    int messagesCount_ = 0;
    bool scrollRequested_ = false;
    LoadableState<QString>* downloadState_;
    std::string userName_;
    struct Unsent {
        QString content;
        QDateTime queuedAt;
    };
    std::vector<Unsent> unsent_;
    QTimer resendTimer_;
    bool resending_ = false;
};
