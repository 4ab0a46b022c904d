/*
 * Keeps an oldest-first copy of a room's chat and tells listeners about changes through
 * ChatsUpdated. Fetched pages enter at the front of messages_, while moderation events append,
 * edit or erase entries. pageInfo_ has to follow the list, because the two together decide whether
 * more history can be fetched. Posting, editing and deleting only send requests; ClearChat also
 * empties the list itself. Answers reach the service through a weak reference, so it must be owned
 * by a shared_ptr for them to take effect. Exports ask the server for their messages and leave the
 * list alone.
 */
#include "backend/ChatService.h"

#include <algorithm>

#include <QDateTime>
#include <QTime>

#include "backend/BackendAPIService.h"
#include "backend/Endpoints.h"
#include "backend/Exception.h"
#include "backend/ModerationService.h"
#include "backend/RecordingManagerInterface.h"
#include "backend/model/DAMEntities.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

namespace {

constexpr const char* kCategory = "Chat";
using Endpoints::kSync;
// Quiet time after the last deletion before listeners hear of it. Five deletions 100 ms apart give
// one signal, 900 ms after the first.
constexpr int kDeletionDebounceMs = 500;
// Used both for a fresh start and for reloading page 1, so that page 2 is counted in the same
// steps.
constexpr int kDefaultPageSize = 10;

// Linear search by ID. The iterator points into the caller's vector and is invalid once that
// vector is inserted into, erased from or assigned.
ChatService::Messages::iterator Find(ChatService::Messages& messages, const std::string& id)
{
    return std::find_if(messages.begin(), messages.end(), [&](const ChatMessageEntity& held) { return held.id == id; });
}

// An invalid time becomes an empty string, so the text export keeps its line and the CSV export
// its column.
QString CreationTime(const ChatMessageEntity& message)
{
    return message.createdAt.isValid() ? message.createdAt.toString(Qt::ISODate) : QString();
}

// One quoted field. A spreadsheet runs a field that begins like a formula, so such a field (a
// name or message someone else wrote) is opened with an apostrophe, which shows it as text.
QString CsvField(const QString& text)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    QString field = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too. For example =1+"a" becomes =1+""a"", then '=1+""a"", and finally "'=1+""a""".
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // The emptiness test comes first because front() needs at least one character.
    if (!field.isEmpty() && kFormulaStarts.contains(field.front()))
        field.prepend(QLatin1Char('\''));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

} // namespace

ChatService::ChatService(const std::string& roomId, const std::string& roomHash,
                         std::shared_ptr<ModerationService> moderation,
                         std::shared_ptr<RecordingManagerInterface> recordingManager)
    : roomId_(roomId), roomHash_(roomHash), moderation_(std::move(moderation)),
      recordingManager_(std::move(recordingManager))
{
    // Has to run before RequestNextPage below, which reads its page number and size from
    // pageInfo_.
    Reset();
    // The timer is a member and a child at once. Members are destroyed before the QObject base, so
    // it has left the child list before the base deletes its children.
    deletionTimer_.setParent(this);
    deletionTimer_.setObjectName(QStringLiteral("chatDeletions"));
    deletionTimer_.setSingleShot(true);
    deletionTimer_.setInterval(kDeletionDebounceMs);
    connect(&deletionTimer_, &QTimer::timeout, this, [this] { EmitChatsUpdated(false); });
    // Both collaborators may be null. Without moderation no chat events arrive, and the list
    // changes only through page requests and ClearChat.
    if (moderation_) {
        connect(moderation_.get(), &ModerationService::ChatMessageCreated, this, &ChatService::ChatMessageCreated);
        connect(moderation_.get(), &ModerationService::ChatMessageUpdated, this, &ChatService::ChatMessageUpdated);
        connect(moderation_.get(), &ModerationService::ChatMessageDeleted, this, &ChatService::ChatMessageDeleted);
        connect(moderation_.get(), &ModerationService::ChatMessagesCleared, this, &ChatService::ChatMessagesCleared);
        connect(moderation_.get(), &ModerationService::Reconnected, this, &ChatService::ReloadNewestPage);
    }
    if (recordingManager_)
        connect(recordingManager_.get(), &RecordingManagerInterface::RecordingsChanged, this,
                &ChatService::RecordingAgentJoinTimeChanged);
    // Not shared yet, so the answer finds no service and is dropped: the chat list model asks for
    // the first page itself once it finds the list empty.
    RequestNextPage();
}

ChatService::~ChatService() = default;

// Page 0 makes the next request ask for 0 + 1 = 1, the newest page. A total of 0 makes
// GetNextPageAvailable false until an answer or event raises it.
void ChatService::Reset()
{
    messages_.clear();
    pageInfo_ = PageEntity{0, 0, kDefaultPageSize};
}

// Compares what is held with what the server has: 10 of 25 means more to fetch, 25 of 25 does not.
// std::ssize keeps the comparison signed.
bool ChatService::GetNextPageAvailable() const
{
    return std::ssize(messages_) < pageInfo_.total;
}

// Listeners get the whole list, not a difference. newMessage is true only when ChatMessageCreated
// has appended an entry.
void ChatService::EmitChatsUpdated(bool newMessage)
{
    Q_EMIT ChatsUpdated(messages_, GetNextPageAvailable(), pageInfo_, newMessage);
}

// Asks for the page after the last one answered and puts it in front of the list. pageInfo_ moves
// on when the answer arrives, not when the request is sent. An empty room ID fails at once without
// a request.
QFuture<ChatService::Messages> ChatService::RequestNextPage()
{
    if (roomId_.empty())
        return QtFuture::makeExceptionalFuture<Messages>(Exception("Failed to fetch messages.", ""));
    PageSettings page;
    page.page = pageInfo_.page + 1;
    page.pageSize = pageInfo_.pageSize;
    return BackendAPIService::Instance()->GetChatPage(roomId_, page).then(
        kSync, [weak = weak_from_this()](const std::pair<Messages, PageEntity>& answer) {
            auto self = weak.lock();
            if (!self)
                return Messages();
            // Inside this lambda, page is the list of fetched messages, not the PageSettings sent
            // with the request.
            const auto& [page, info] = answer;
            self->pageInfo_ = info;
            // A page comes newest first; the list holds oldest first.
            self->messages_.insert(self->messages_.begin(), page.rbegin(), page.rend());
            if (!page.empty())
                self->EmitChatsUpdated(false);
            return self->messages_;
        });
}

void ChatService::ReloadNewestPage()
{
    if (roomId_.empty())
        return;
    PageSettings page;
    page.page = 1;
    page.pageSize = kDefaultPageSize;
    BackendAPIService::Instance()
        ->GetChatPage(roomId_, page)
        .then(kSync,
              [weak = weak_from_this()](const std::pair<Messages, PageEntity>& answer) {
                  auto self = weak.lock();
                  if (!self)
                      return;
                  const auto& [newest, info] = answer;
                  self->pageInfo_ = info;
                  // Replaces the list, so older pages loaded before are dropped. The paging record
                  // is replaced with it, and RequestNextPage goes on from there.
                  self->messages_.assign(newest.rbegin(), newest.rend());
                  self->EmitChatsUpdated(false);
              })
        .onFailed([] {
            // The reload is started by a signal and nobody holds its future, so a failure ends
            // here in the log and the old list stays.
            LOG(Logger::Warning, kCategory, "The chat could not be fetched again after the channel came back");
        });
}

// The returned list may still lack the change, since the channel's event can arrive after the HTTP
// answer. If the request fails, the continuation is skipped and the exception reaches the caller.
QFuture<ChatService::Messages> ChatService::ListAfter(QFuture<void> request)
{
    return request.then(kSync, [weak = weak_from_this()] {
        auto self = weak.lock();
        return self ? self->messages_ : Messages();
    });
}

QFuture<ChatService::Messages> ChatService::NewMessage(const std::string& content)
{
    // Without a recording manager the time is 0, which makes CreateChatMessage leave the session
    // time out.
    const int64_t sessionTime = recordingManager_ ? recordingManager_->GetSessionTimestamp() : 0;
    return ListAfter(BackendAPIService::Instance()->CreateChatMessage(roomId_, content, int(sessionTime)));
}

QFuture<ChatService::Messages> ChatService::UpdateMessage(const std::string& messageId, const std::string& content)
{
    return ListAfter(BackendAPIService::Instance()->UpdateChatMessage(roomId_, messageId, content));
}

QFuture<ChatService::Messages> ChatService::DeleteMessage(const std::string& messageId)
{
    // Only a message in the local list can be deleted; an unknown ID fails without a request.
    if (Find(messages_, messageId) == messages_.end())
        return QtFuture::makeExceptionalFuture<Messages>(Exception("Failed to delete the message.", ""));
    return ListAfter(BackendAPIService::Instance()->DeleteChatMessage(roomId_, messageId));
}

// Empties the list as soon as the server confirms, without waiting for the channel. A
// ChatMessagesCleared event that follows runs the same reset again.
QFuture<ChatService::Messages> ChatService::ClearChat()
{
    return BackendAPIService::Instance()->ClearChatMessages(roomId_).then(kSync, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return Messages();
        self->Reset();
        self->EmitChatsUpdated(false);
        return self->messages_;
    });
}

// Returns -1 when there is no recording manager to ask.
int64_t ChatService::GetRecordingAgentJoinTime(const std::string& recordingId, bool readyWhileRunning)
{
    return recordingManager_ ? recordingManager_->GetAgentJoinTime(recordingId, readyWhileRunning) : -1;
}

ChatService::Messages ChatService::ChatMessageCreated(const ChatMessageEntity& message)
{
    // The event of a message already held (one a page brought meanwhile) is not a new message on
    // the server: counting it would leave "more available" true with nothing left to fetch.
    if (Find(messages_, message.id) == messages_.end()) {
        // Total and list grow together: 10 held of 25 become 11 of 26, still 15 to fetch.
        ++pageInfo_.total;
        messages_.push_back(message);
        EmitChatsUpdated(true);
    }
    return messages_;
}

ChatService::Messages ChatService::ChatMessageUpdated(const ChatMessageEntity& message)
{
    const auto held = Find(messages_, message.id);
    if (held == messages_.end()) {
        LOG(Logger::Error, kCategory, "Failed to find a local chat message to update");
        return messages_;
    }
    // Only the text and the edit time are taken over; the other fields of the held message stay as
    // they were.
    held->content = message.content;
    held->updatedAt = message.updatedAt;
    EmitChatsUpdated(false);
    return messages_;
}

// The total never drops below zero: 5 becomes 4, while 0 becomes max(0, 1) - 1 = 0.
ChatService::Messages ChatService::ChatMessageDeleted(const ChatMessageEntity& message)
{
    if (const auto held = Find(messages_, message.id); held != messages_.end())
        messages_.erase(held);
    // Also for a message not held: it may sit on a page not fetched yet.
    pageInfo_.total = std::max(pageInfo_.total, 1) - 1;
    // start() restarts a running timer, which merges a burst into one signal. The list itself is
    // already up to date; only the announcement waits.
    deletionTimer_.start();
    return messages_;
}

ChatService::Messages ChatService::ChatMessagesCleared()
{
    Reset();
    EmitChatsUpdated(false);
    return messages_;
}

QFuture<ChatService::Messages> ChatService::DownloadChats(const QDate& start, const QDate& end)
{
    // An invalid date leaves its side of the range open: the start falls back to a fixed early
    // day, the end to today.
    const QDate first = start.isValid() ? start : QDate(1999, 1, 1);
    const QDate last = end.isValid() ? end : QDate::currentDate();
    return BackendAPIService::Instance()->DownloadChatMessages(QDateTime(first, QTime(0, 0)),
                                                               QDateTime(last, QTime(23, 59, 59, 999)), roomId_);
}

QFuture<QString> ChatService::DownloadChatsTxt(const QDate& start, const QDate& end)
{
    // Captures nothing of the service: an export under way completes without it.
    return DownloadChats(start, end).then(kSync, &ChatService::ChatsToTxt);
}

QFuture<QString> ChatService::DownloadChatsCsv(const QDate& start, const QDate& end)
{
    return DownloadChats(start, end).then(kSync, &ChatService::ChatsToCsv);
}

QString ChatService::ChatsToTxt(const Messages& messages)
{
    QString text;
    for (const ChatMessageEntity& message : messages) {
        text += QString::fromStdString(message.profileDisplayName) + QLatin1Char('\n');
        text += CreationTime(message) + QLatin1Char('\n');
        text += QString::fromStdString(message.content) + QLatin1String("\n\n");
    }
    // Drops the blank line after the last message; an empty list gives an empty string.
    return text.trimmed();
}

QString ChatService::ChatsToCsv(const Messages& messages)
{
    QString text = QStringLiteral("Name,Date,Chat\n");
    for (const ChatMessageEntity& message : messages) {
        // Quoting keeps commas and line breaks inside a message within its field.
        text += CsvField(QString::fromStdString(message.profileDisplayName)) + QLatin1Char(',') +
                CsvField(CreationTime(message)) + QLatin1Char(',') +
                CsvField(QString::fromStdString(message.content)) + QLatin1Char('\n');
    }
    // Rows begin and end with a quote, so trimming removes just the final line break. Without
    // messages, only the header line remains.
    return text.trimmed();
}

} // namespace Halvoren::Backend
