/*
 * Shows a room's chat as rows for QML and keeps messages the service did not answer for, to send
 * them again. The service holds the messages: its signals lead to SetChatList, which builds the
 * whole list anew, reusing unchanged rows and adding the kept messages at the end. User actions go
 * to the service as futures that the chat and download states follow. SetRoom has to come first,
 * as the actions do nothing without a service. Kept messages leave one at a time from the front,
 * driven by a timer and by each success.
 */
#include "modules/Chat/ChatListModel.h"

#include <QCoreApplication>
#include <QException>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTextStream>

#include "DesktopServices.h"
#include "backend/ChatService.h"
#include "backend/transport/Exception.h"
#include "log/Logger.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/RoomInformation.h"

namespace {

constexpr const char* kCategory = "Chat";

// An export whose text arrived but could not be written: the download state shows it as a failure,
// so the panel's error toast tells the user the file is not there.
class FileNotSaved : public QException {
public:
    const char* what() const noexcept override { return "Failed to save a file"; }
    // A QFuture stores an exception through clone and throws it again through raise; both name the
    // exact class, so the type and its text survive the way to the download state.
    void raise() const override { throw *this; }
    FileNotSaved* clone() const override { return new FileNotSaved(*this); }
};

} // namespace

ChatListModel::ChatListModel(QObject* parent)
    : QAbstractListModel(parent), chatState_(new LoadableState<Messages>(this)),
      downloadState_(new LoadableState<QString>(this))
{
    // Only set up here; the timer starts when a message is first kept.
    resendTimer_.setInterval(resendInterval);
    connect(&resendTimer_, &QTimer::timeout, this, &ChatListModel::ResendFirst);
}

ChatListModel::~ChatListModel() = default;

// Always English, whatever the system's language, and in local time: 14:07 ends as "AT 2:07 PM".
// An invalid time gives an empty text.
QString ChatListModel::DateText(const QDateTime& created)
{
    if (!created.isValid())
        return {};
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(created.toLocalTime(), QStringLiteral("ddd, MMM d, yyyy 'at' h:mm AP")).toUpper();
}

// Takes over the user, the rights and the service, then shows what the service already holds. The
// order matters: Row reads the user's ID and the recording right, so both are set before the first
// SetChatList. Without room information nothing changes.
void ChatListModel::SetRoom(const std::shared_ptr<RoomInformation>& information,
                            std::shared_ptr<Halvoren::Backend::ChatService> chat)
{
    if (!information)
        return;
    userId_ = information->GetUserID();
    userName_ = information->GetUserDisplayName();
    // The rows depend on who the user is and what they may open.
    rows_.clear();
    if (const auto access = information->GetRoomAccess()) {
        recordingsV2_ = access->IsRoomRecordingV2Enabled();
        canOpenRecordings_ = access->UserCanAccessRecordings();
    }
    chatService_ = std::move(chat);
    if (!chatService_)
        return;
    using Halvoren::Backend::ChatService;
    using Halvoren::Backend::PageEntity;
    // The count is the total from the page information, not the number of rows held, so it can be
    // larger while older pages are not loaded.
    connect(chatService_.get(), &ChatService::ChatsUpdated, this,
            [this](const Messages& chats, bool more, PageEntity pageInfo, bool) {
                SetChatList(chats, {}, more);
                SetMessagesCount(static_cast<int>(pageInfo.total));
            });
    // The join time is not part of a row, so the cached rows are reused; it is the model reset
    // that makes the views read again.
    connect(chatService_.get(), &ChatService::RecordingAgentJoinTimeChanged, this, [this] {
        if (chatService_)
            SetChatList(chatService_->GetAvailableMessages(), {}, chatService_->GetNextPageAvailable());
    });
    // Set before the list is published, since SetChatList is what turns it into the signal.
    scrollRequested_ = true;
    const Messages held = chatService_->GetAvailableMessages();
    SetChatList(held, {}, chatService_->GetNextPageAvailable());
    SetMessagesCount(static_cast<int>(chatService_->GetPageInfo().total));
    // The first page is asked for only when the service holds nothing yet.
    if (held.empty())
        loadMore();
}

void ChatListModel::SetMessagesCount(int count)
{
    if (count == messagesCount_)
        return;
    messagesCount_ = count;
    Q_EMIT MessagesCountChanged();
}

// Makes one row as a map keyed by the role names, which lets data() find a value by its role's
// name and gives QML the same names in the plain list. The keys are built once, on the first call,
// as the names never change.
QVariantMap ChatListModel::Row(const Halvoren::Backend::ChatMessageEntity& message, bool loading) const
{
    static const QHash<int, QByteArray> names = roleNames();
    auto key = [](Role role) { return QString::fromLatin1(names.value(role)); };
    static const QString kId = key(MessageId), kContent = key(MessageContent), kEditable = key(IsEditAvailable),
                         kEdited = key(IsEdited), kName = key(ProfileDisplayName), kTime = key(RecordingSessionTime),
                         kSession = key(RecordingSessionId), kRecording = key(IsRecordingAvailable), kDate = key(Date),
                         kLoading = key(IsLoading);
    const QString sessionId = QString::fromStdString(message.sessionId);
    QVariantMap row;
    row.insert(kId, QString::fromStdString(message.id));
    row.insert(kContent, QString::fromStdString(message.content));
    row.insert(kEditable, message.profileId == userId_);
    // Edited means a valid update time that differs from the creation time: created and updated at
    // 10:00 is not edited, updated at 10:05 is.
    row.insert(kEdited, message.updatedAt.isValid() && message.updatedAt != message.createdAt);
    row.insert(kName, QString::fromStdString(message.profileDisplayName));
    row.insert(kTime, QString::number(message.sessionTime));
    row.insert(kSession, sessionId);
    row.insert(kRecording, canOpenRecordings_ && !sessionId.isEmpty());
    row.insert(kDate, DateText(message.createdAt));
    row.insert(kLoading, loading);
    // False for the service's messages; SetChatList overwrites it for the kept ones.
    row.insert(QString::fromLatin1(names.value(IsUnsent)), false);
    return row;
}

// Example: A, B, C are shown and X, Y arrive in front. X and Y match nothing and are made anew; A,
// now at place 2, differs from the old C there and is found by ID at place 0; B and C follow the
// same way. The result replaces both the cache and the published list.
void ChatListModel::SetChatList(const Messages& messages, const QString& loadingMessageId, bool nextPageAvailable)
{
    // A new message comes with the whole list again: the rows of messages that did not change are
    // taken from the list shown instead of being made anew, found at the same place (a message added
    // at the end) or else by their ID (older pages put in front).
    const std::string loadingId = loadingMessageId.toStdString();
    std::vector<CachedRow> made;
    made.reserve(messages.size());
    // Filled at the first message that is not in its old place, so an unchanged list never needs
    // it.
    std::unordered_map<std::string, size_t> shownAt;
    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(messages.size()));
    for (size_t i = 0; i < messages.size(); ++i) {
        const auto& message = messages[i];
        const bool loading = !loadingId.empty() && message.id == loadingId;
        auto reusable = [&](size_t at) {
            const CachedRow& old = rows_[at];
            // The taken flag has to be tested first: a taken row's message has been moved away and
            // must not be compared. It also makes a second message with the same ID get a row of
            // its own. The loading flag is part of the row, so a change of it needs a new one, as
            // does any edit.
            return !old.taken && old.loading == loading && old.message == message;
        };
        std::optional<size_t> at;
        if (i < rows_.size() && reusable(i)) {
            at = i;
        } else {
            if (shownAt.empty() && !rows_.empty()) {
                for (size_t j = 0; j < rows_.size(); ++j)
                    shownAt.emplace(rows_[j].message.id, j);
            }
            if (const auto found = shownAt.find(message.id); found != shownAt.end() && reusable(found->second))
                at = found->second;
        }
        if (at) {
            CachedRow& old = rows_[*at];
            // Copied into the new list before the next lines move the row into the new cache; the
            // other way round an emptied map would be shown.
            rows.append(old.row);
            old.taken = true;
            made.push_back({std::move(old.message), std::move(old.row), loading, false});
            continue;
        }
        QVariantMap row = Row(message, loading);
        rows.append(row);
        made.push_back({message, std::move(row), loading, false});
    }
    // The cache holds the service's messages alone. The kept ones go only into the published list,
    // so a place in the cache still matches a place in the service's list.
    rows_ = std::move(made);
    // After the list, in the order written: what waits to be sent again.
    for (size_t i = 0; i < unsent_.size(); ++i) {
        Halvoren::Backend::ChatMessageEntity waiting;
        // The number is the place in the queue, not a lasting identity: once "unsent-0" is sent,
        // the former "unsent-1" takes its name.
        waiting.id = "unsent-" + std::to_string(i);
        waiting.content = unsent_[i].content.toStdString();
        waiting.profileDisplayName = userName_;
        waiting.createdAt = unsent_[i].queuedAt;
        QVariantMap row = Row(waiting, false);
        row.insert(QString::fromLatin1(roleNames().value(IsUnsent)), true);
        // Set explicitly: these rows have an empty profile ID, which would count as the user's own
        // if the user's ID were empty too.
        row.insert(QString::fromLatin1(roleNames().value(IsEditAvailable)), false);
        rows.append(row);
    }
    // The whole list changes at once, so views and proxies start over rather than read rows an
    // insertion announced from a list that is then swapped.
    beginResetModel();
    chatList_ = rows;
    endResetModel();
    // Signalled after the reset, so a handler already finds the new rows.
    if (nextPageAvailable != nextPageAvailable_) {
        nextPageAvailable_ = nextPageAvailable;
        Q_EMIT NextPageAvailableChanged();
    }
    Q_EMIT ChatListChanged();
    if (scrollRequested_) {
        // Cleared before the signal, so one request scrolls once, even if a slot publishes the
        // list again. The signal comes last, when the rows to scroll to exist.
        scrollRequested_ = false;
        Q_EMIT ScrollRequestChanged();
    }
}

// Searches the service's messages only, so a kept message is not found by its "unsent-" ID.
std::optional<Halvoren::Backend::ChatMessageEntity> ChatListModel::GetChatMessage(const QString& messageId) const
{
    if (!chatService_)
        return std::nullopt;
    const std::string id = messageId.toStdString();
    for (const auto& message : chatService_->GetAvailableMessages()) {
        if (message.id == id)
            return message;
    }
    return std::nullopt;
}

// The new rows arrive through ChatsUpdated, connected in SetRoom; the future serves the chat
// state.
void ChatListModel::loadMore()
{
    if (chatService_)
        chatState_->PerformAction(chatService_->RequestNextPage());
}

void ChatListModel::sendMessage(const QString& content)
{
    if (!chatService_)
        return;
    // Stays set until the next list is published, whichever path publishes it.
    scrollRequested_ = true;
    // Behind one not sent yet: in its turn, so the others read them in the order written.
    if (!unsent_.empty()) {
        unsent_.push_back({content, QDateTime::currentDateTime()});
        ShowList();
        return;
    }
    // The service not answering keeps the message to send again; any other failure is told as before.
    // The application is each answer's context (Qt 6.4 asserts on a context gone before the answer);
    // the guard drops what comes after this model.
    chatState_->PerformAction(chatService_->NewMessage(content.toStdString())
                                  .onFailed(QCoreApplication::instance(), [self = QPointer(this), content](const Halvoren::HTTP::Exception& error) -> Messages {
                                      // Raising again inside the handler leaves the failure in the
                                      // future, so the chat state still receives it.
                                      if (!self || !error.Unanswered())
                                          error.raise();
                                      LOG(Halvoren::Logger::Warning, kCategory,
                                          "The service did not answer: the message is kept to be sent again");
                                      self->unsent_.push_back({content, QDateTime::currentDateTime()});
                                      self->resendTimer_.start();
                                      self->ShowList();
                                      // Returning a list turns the failure into a normal result:
                                      // the chat state reports no error for a message that is
                                      // merely waiting.
                                      return self->chatService_ ? self->chatService_->GetAvailableMessages() : Messages();
                                  }));
}

QStringList ChatListModel::GetUnsentMessages() const
{
    QStringList texts;
    for (const Unsent& message : unsent_)
        texts.append(message.content);
    return texts;
}

// Publishes the service's present list once more; needed after each change of the queue, which the
// service knows nothing of.
void ChatListModel::ShowList()
{
    if (chatService_)
        SetChatList(chatService_->GetAvailableMessages(), {}, chatService_->GetNextPageAvailable());
}

// Sends the oldest kept message, called by the timer and after each success. While an answer is
// awaited further ticks do nothing, otherwise the same message would go out twice. The timer is
// stopped here, on the first tick that finds the queue empty.
void ChatListModel::ResendFirst()
{
    if (resending_ || unsent_.empty() || !chatService_) {
        if (unsent_.empty())
            resendTimer_.stop();
        return;
    }
    resending_ = true;
    QPointer<ChatListModel> self(this);
    // The message stays at the front until the answer is in, so a failure loses nothing and the
    // row remains visible.
    chatService_->NewMessage(unsent_.front().content.toStdString())
        .then(QCoreApplication::instance(),
              [self](const Messages&) {
                  if (self)
                      self->KeptMessageSent();
              })
        .onFailed(QCoreApplication::instance(), [self](const Halvoren::HTTP::Exception& error) {
            if (self)
                self->KeptMessageFailed(error);
        });
}

void ChatListModel::KeptMessageSent()
{
    // Cleared first, or the ResendFirst call below would return at once.
    resending_ = false;
    // The front is still the message that was sent: new ones are added at the back, and nothing
    // else is removed while an answer is awaited.
    unsent_.erase(unsent_.begin());
    LOG(Halvoren::Logger::Info, kCategory, "A message kept while the service was gone was sent");
    scrollRequested_ = true;
    ShowList();
    // The next one goes out at once instead of waiting for a tick, so after an outage a queue of
    // three empties as fast as the answers come.
    if (!unsent_.empty())
        ResendFirst();
}

void ChatListModel::KeptMessageFailed(const Halvoren::HTTP::Exception& error)
{
    // Cleared on both paths. If the service is still silent, the message keeps its place and the
    // next tick tries again.
    resending_ = false;
    if (error.Unanswered())
        return;
    // Refused by the service (not for want of an answer): sending it again would not help.
    LOG(Halvoren::Logger::Error, kCategory, "A kept message was refused: code=%i, %s", error.GetHttpStatusCode(),
        error.GetDescription().c_str());
    unsent_.erase(unsent_.begin());
    ShowList();
    try {
        // Thrown and caught on the spot to get an exception pointer of the exact type, from which
        // a failed future is made; the chat state then shows the refusal like that of a message
        // sent directly.
        error.raise();
    } catch (...) {
        chatState_->PerformAction(QtFuture::makeExceptionalFuture<Messages>(std::current_exception()));
    }
}

void ChatListModel::deleteMessage(const QString& messageId)
{
    // Whose messages a user may change is the service's call; the list offers only the user's own.
    if (!chatService_)
        return;
    chatState_->PerformAction(chatService_->DeleteMessage(messageId.toStdString()));
}

void ChatListModel::editMessage(const QString& messageId, const QString& content)
{
    if (!chatService_)
        return;
    chatState_->PerformAction(chatService_->UpdateMessage(messageId.toStdString(), content.toStdString()));
}

// The callback runs on the application's thread, only after the service has cleared the chat and
// before the chat state gets the result. It runs even if this model has gone by then, so it must
// not rely on the model. The list is passed on because the state expects one.
void ChatListModel::ClearAllMessages(std::function<void()> onCleared)
{
    if (!chatService_)
        return;
    chatState_->PerformAction(chatService_->ClearChat().then(QCoreApplication::instance(), [onCleared = std::move(onCleared)](Messages list) {
        if (onCleared)
            onCleared();
        return list;
    }));
}

void ChatListModel::openRecording(const QString& messageId)
{
    if (!chatService_)
        return;
    // Looked up afresh by ID: if the message has left the list meanwhile, nothing opens.
    const auto message = GetChatMessage(messageId);
    if (!message)
        return;
    DesktopServices::OpenRecordingsURL(chatService_->GetRoomHash(), message->sessionId, message->sessionTime);
}

void ChatListModel::downloadMessages(const QDate& startDate, const QDate& endDate, const QString& filePath)
{
    if (!chatService_)
        return;
    // The ending picks the format, in any case: "chat.CSV" is exported as CSV, any other name or
    // none as plain text.
    const bool csv = filePath.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    QFuture<QString> text =
        csv ? chatService_->DownloadChatsCsv(startDate, endDate) : chatService_->DownloadChatsTxt(startDate, endDate);
    // Written on the thread that completes the export; only the file and the text are touched.
    downloadState_->PerformAction(text.then([filePath](const QString& transcript) {
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            LOG(Halvoren::Logger::Error, kCategory, "Failed to save a file");
            // Leaves the exception in the future, which is how the download state learns of it.
            throw FileNotSaved();
        }
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out << transcript;
        out.flush();
        file.close();
        // Passed on unchanged, as the download state holds the text itself.
        return transcript;
    }));
}

// Gives -1 without a service, so that it cannot be taken for a time of 0.
qint64 ChatListModel::getAgentJoinTime(const QString& sessionID) const
{
    if (!chatService_)
        return -1;
    return chatService_->GetRecordingAgentJoinTime(sessionID.toStdString(), recordingsV2_);
}

// Covers the kept messages too, as it reads the published list. With three rows, 0 to 2 give a
// map; -1 and 3 give an empty value.
QVariant ChatListModel::entryAt(int row) const
{
    const QVariantList rows = chatList_.toList();
    return row >= 0 && row < rows.size() ? rows.at(row) : QVariant();
}

int ChatListModel::rowCount(const QModelIndex&) const
{
    return static_cast<int>(chatList_.toList().size());
}

QVariant ChatListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0)
        return {};
    const QVariantList rows = chatList_.toList();
    if (index.row() >= rows.size())
        return {};
    // A role without a name, such as Qt::DisplayRole, gives an empty value.
    const QByteArray name = roleNames().value(role);
    if (name.isEmpty())
        return {};
    const QVariant value = rows.at(index.row()).toMap().value(QString::fromLatin1(name));
    // Yes/no roles have to be listed here. One left out would reach QML as the text "false", which
    // counts as true there.
    switch (role) {
    case IsEditAvailable:
    case IsEdited:
    case IsRecordingAvailable:
    case IsLoading:
    case IsUnsent:
        return value.toBool();
    default:
        return value.toString();
    }
}

// These names are also the keys Row writes and data() looks up, so a new role needs an entry here
// and a value in Row.
QHash<int, QByteArray> ChatListModel::roleNames() const
{
    return {{MessageId, "messageID"},
            {MessageContent, "messageContent"},
            {IsEditAvailable, "isEditAvailable"},
            {IsEdited, "isEdited"},
            {ProfileDisplayName, "profileDisplayName"},
            {RecordingSessionTime, "recordingSessionTime"},
            {RecordingSessionId, "recordingSessionId"},
            {IsRecordingAvailable, "isRecordingAvailable"},
            {Date, "date"},
            {IsLoading, "isLoading"},
            {IsUnsent, "isUnsent"}};
}
