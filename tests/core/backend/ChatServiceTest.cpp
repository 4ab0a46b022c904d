// The chat service against the local fake service: paging, the channel's live events, the
// service's own failures and lifetime, and the two export layouts.
#include <QJsonArray>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

#include "backend/ChatService.h"
#include "backend/ModerationService.h"
#include "backend/RecordingManagerInterface.h"
#include "support/FakeModeration.h"
#include "support/LogTail.h"
#include "ScriptedAuth0Delegate.h"
#include "FakeServiceFixture.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

// Serves both as the route of the page handler and as the base for the message, "/clear" and
// "/download" targets. The id "room-1" has no character that needs escaping.
const QString kChatsPath = QStringLiteral("/admin-api/api/rooms/room-1/chats");
// With pages of ten this gives two full pages and a last one of five, so the tests also meet a
// partly filled page.
constexpr int kTotal = 25;

// Message n of the room's 25 (1 is the oldest), as the chat endpoints send it.
QJsonObject Message(int n)
{
    // The number doubles as the minute, so a higher number is also a later message: 16 is posted
    // at 10:16. QTime accepts minutes up to 59, which limits n. The time is local and written
    // without a zone.
    return QJsonObject{{"id", QString("m-%1").arg(n)},
                       {"profile_id", "u-1"},
                       {"profile", QJsonObject{{"display_name", "Noor"}}},
                       {"content", QString("message %1").arg(n)},
                       {"created_at", QDateTime(QDate(2026, 12, 15), QTime(10, n)).toString(Qt::ISODateWithMs)}};
}

// Has another author than the stored history, so a test can tell whether an event replaced the
// name of a held message. The times stay unset unless a test fills them in.
ChatMessageEntity Event(const std::string& id, const std::string& content = "live")
{
    ChatMessageEntity message;
    message.id = id;
    message.profileId = "u-2";
    message.profileDisplayName = "Ines";
    message.content = content;
    return message;
}

// Keeps the order of the list, so comparing the result checks the sequence as well as the content.
std::vector<std::string> Ids(const ChatService::Messages& messages)
{
    std::vector<std::string> ids;
    for (const auto& message : messages)
        ids.push_back(message.id);
    return ids;
}

// Both ends are included and the oldest comes first: Range(16, 25) gives the ten ids m-16 to m-25.
std::vector<std::string> Range(int first, int last)
{
    std::vector<std::string> ids;
    for (int n = first; n <= last; ++n)
        ids.push_back("m-" + std::to_string(n));
    return ids;
}

// Total, page and page size in that order, so "25/1/10" means page 1 of 25 messages in tens.
std::string Info(const PageEntity& page)
{
    return std::to_string(page.total) + "/" + std::to_string(page.page) + "/" + std::to_string(page.pageSize);
}

// A recording manager that is in a recording state, with a session started some seconds ago.
class RunningRecording : public RecordingManagerInterface {
public:
    // Writes the inherited state directly instead of going through a start request. The session
    // start is in milliseconds since the epoch. The one recording starts at 1000 ms and its agent
    // joins at 4500 ms, which gives the 3500 that RecordingSessionTimes expects.
    explicit RunningRecording(int64_t sessionStart)
    {
        status_ = RecordingStatus::Recording;
        sessionTimestamp_ = sessionStart;
        Backend::RecordingEntity recording;
        recording.id = "rec-1";
        recording.startedAt = QDateTime::fromMSecsSinceEpoch(1000);
        recording.agentJoinedAt = QDateTime::fromMSecsSinceEpoch(4500);
        recordings_["rec-1"] = recording;
    }
    // The empty overrides keep the state set in the constructor: no request or notification can
    // move this manager out of it.
    void StartRequest(const RecordingSettingsEntity&) override {}
    void StopRequest() override {}
    void RecordingStateChanged(bool, int64_t) override {}
    void AgentPresenceChanged(bool) override {}
    void UpdateRecordingInfo(const std::string&) override {}
    // Sends the change signal alone, with the recordings left as they are, so a test can check
    // that the service passes it on.
    void AnnounceRecordings() { Q_EMIT RecordingsChanged(); }

protected:
    // Gives out an empty pointer, so locking it yields null.
    std::weak_ptr<RecordingManagerInterface> WeakSelf() override { return {}; }
    void UpdateState() override {}
    void EnterRecordingState(RecordingStatus) override {}
    void ClearRecordingTimes() override {}
};

// Plays the server's side of one room. The page handler reads the members below anew at each
// request, so a test can make pages fail, hold them back or let the history grow between two
// calls.
class ChatServiceTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        // The room's history, newest first, in pages of the size asked for.
        fake.On("GET", kChatsPath, [this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            // Tested before holdPages, so a failure wins when both are set.
            if (failPages)
                return FakeResponse::Errors(QJsonObject{{"message", "database unavailable"}}, 500);
            // No reply leaves the request open until the test calls AnswerStalled, which lets it
            // act while an answer is still due.
            if (holdPages)
                return std::nullopt;
            // For "page=2&pageSize=10" the text after "page=" is "2&pageSize=10", and the cut at
            // "&" leaves 2. "pageSize=" does not match the separator, because "page" is not
            // followed by "=" there.
            const int page = request.url.query().section("page=", 1).section('&', 0, 0).toInt();
            const int size = request.url.query().section("pageSize=", 1).toInt();
            QJsonArray messages;
            // Counts down from the newest message of the page. With 25 messages in tens, page 1
            // runs from 25 to 16 and page 3 from 5 to 1, where the lower bound of 0 stops it. Page
            // 4 would start at -5, so the loop never runs and the page is empty.
            for (int n = total - (page - 1) * size; n > std::max(0, total - page * size); --n)
                messages.append(Message(n));
            // Repeats the page asked for even when it lies beyond the end; this is how the service
            // comes to hold "25/4/10" in the paging test.
            return FakeResponse::Json(200, QJsonObject{{"data", messages},
                                                       {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", total},
                                                                                                    {"page", page},
                                                                                                    {"pageSize", size}}}}}});
        });
    }

    // Constructing a service for a room already sends a request for page 1. Tests that look at
    // requests afterwards first wait for that one and clear it, or they would take it for their
    // own.
    std::shared_ptr<ChatService> MakeService(std::shared_ptr<RecordingManagerInterface> recordings = nullptr,
                                             const std::string& room = "room-1",
                                             std::shared_ptr<ModerationService> channel = nullptr)
    {
        auto service = std::make_shared<ChatService>(room, "hash-1", std::move(channel), std::move(recordings));
        // Connected after construction, so anything emitted by the constructor is not recorded.
        // The lambda writes into the fixture, which outlives the services because the tests hold
        // them as locals.
        QObject::connect(service.get(), &ChatService::ChatsUpdated,
                         [this](const std::vector<ChatMessageEntity>& chats, bool more, PageEntity info, bool fresh) {
                             // One line for each signal: number of messages, whether more are
                             // available, the page information and the mark for a new message. "11
                             // more 26/1/10 new" stands for 11 held of 26, with a message just
                             // added.
                             emitted.push_back(std::to_string(chats.size()) + (more ? " more " : " last ") +
                                               Info(info) + (fresh ? " new" : ""));
                         });
        return service;
    }

    // Fills the list with the newest ten messages (m-16 to m-25).
    std::shared_ptr<ChatService> ServiceWithFirstPage(std::shared_ptr<ModerationService> channel = nullptr)
    {
        // Uses EXPECT throughout, since the ASSERT macros return without a value and cannot stand
        // in a function that returns one.
        auto service = MakeService(nullptr, "room-1", std::move(channel));
        // The constructor's request must have arrived before the requests are cleared below; a
        // late one would turn up among those of the test.
        EXPECT_TRUE(fake.WaitForRequests(1));
        EXPECT_EQ(Describe(service->RequestNextPage()), "ok");
        fake.ClearRequests();
        // Tests compare the whole list of emissions, so the one caused by filling the page must
        // not remain.
        emitted.clear();
        return service;
    }

    // Runs the delayed redraw at once instead of waiting for it. A failed ASSERT here leaves this
    // helper only; the calling test goes on.
    static void FireDeletionTimer(ChatService& service)
    {
        // Found by its object name as a child of the service, so renaming or reparenting the timer
        // breaks every test that uses this helper.
        auto* timer = service.findChild<QTimer*>("chatDeletions");
        ASSERT_TRUE(timer);
        EXPECT_TRUE(timer->isActive());
        EXPECT_TRUE(timer->isSingleShot());
        EXPECT_EQ(timer->interval(), 500);
        // Stopped before the signal is sent by hand, or the timer would fire again later and add a
        // second redraw.
        timer->stop();
        // QTimer keeps its timeout signal private to itself, so it is invoked by name. Timer and
        // test share a thread, so the connected code has run when this returns.
        QMetaObject::invokeMethod(timer, "timeout");
    }

    // What ChatsUpdated has sent so far, oldest first, in the format written by MakeService.
    std::vector<std::string> emitted;
    bool failPages = false;
    bool holdPages = false;
    // The room's history holds messages 1 to total.
    int total = kTotal;
};

} // namespace

TEST_F(ChatServiceTest, PagesFillTheListBackwardsUntilNoMoreAreAvailable)
{
    // Set before the service exists, because its constructor already sends a page request.
    holdPages = true;
    auto service = MakeService();
    // The constructor's own request goes out, but its answer finds no shared service yet: the
    // next request still asks for page 1, and the list holds that page once.
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    EXPECT_EQ(fake.Requests()[0].target, kChatsPath.toUtf8() + "?page=1&pageSize=10");
    // Deliberately unlike a real first page: one message and a page size of 1. Were it taken over,
    // the list would not be empty and the page information would not read 0/0/10.
    fake.AnswerStalled(FakeResponse::Json(
        200, QJsonObject{{"data", QJsonArray{Message(25)}},
                         {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", 25}, {"page", 1}, {"pageSize", 1}}}}}}));
    holdPages = false;
    EXPECT_TRUE(service->GetAvailableMessages().empty());
    // The state before any page: nothing counted, page 0 and a page size of 10. The first request
    // therefore asks for page 1.
    EXPECT_EQ(Info(service->GetPageInfo()), "0/0/10");
    EXPECT_FALSE(service->GetNextPageAvailable());
    fake.ClearRequests();

    // The server sends each page newest first, while the list runs from oldest to newest, and
    // older pages go in front: after page 2 it reads m-6 to m-25. With page 3 all 25 are held, and
    // "more" turns to "last".
    const struct {
        std::string query;
        std::vector<std::string> held;
        std::string emission;
    } pages[] = {
        {"page=1&pageSize=10", Range(16, 25), "10 more 25/1/10"},
        {"page=2&pageSize=10", Range(6, 25), "20 more 25/2/10"},
        {"page=3&pageSize=10", Range(1, 25), "25 last 25/3/10"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.query);
        const auto list = Value(service->RequestNextPage());
        EXPECT_EQ(TakeRequest().url.query().toStdString(), page.query);
        EXPECT_EQ(Ids(list), page.held);
        EXPECT_EQ(Ids(service->GetAvailableMessages()), page.held);
        ASSERT_FALSE(emitted.empty());
        EXPECT_EQ(emitted.back(), page.emission);
    }
    EXPECT_FALSE(service->GetNextPageAvailable());

    // A page beyond the last is empty: its information is taken, nothing is emitted.
    emitted.clear();
    // The page number still moves on to 4, although the empty page adds nothing to the 25 messages
    // held.
    EXPECT_EQ(Value(service->RequestNextPage()).size(), 25u);
    EXPECT_EQ(Info(service->GetPageInfo()), "25/4/10");
    EXPECT_TRUE(emitted.empty());
}

TEST_F(ChatServiceTest, LiveEventsMergeIntoTheList)
{
    auto service = ServiceWithFirstPage();
    LogTail log;

    // A new message is appended at the end, whatever its time, and counted.
    auto created = Event("m-26");
    // Older than everything in the list: sorting by time would put this message first, not last.
    created.createdAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    service->ChatMessageCreated(created);
    EXPECT_EQ(service->GetAvailableMessages().back().id, "m-26");
    EXPECT_EQ(emitted, std::vector<std::string>{"11 more 26/1/10 new"});

    // The event of a message already held neither adds nor counts it: the count would otherwise
    // drift above what the server holds and "more available" never turn false.
    service->ChatMessageCreated(Event("m-20"));
    EXPECT_EQ(service->GetAvailableMessages().size(), 11u);
    EXPECT_EQ(service->GetPageInfo().total, 26);
    EXPECT_EQ(emitted.size(), 1u);

    // An edit changes content and update time only.
    auto edited = Event("m-18", "edited");
    edited.updatedAt = QDateTime(QDate(2026, 12, 15), QTime(12, 0));
    service->ChatMessageUpdated(edited);
    // The list starts at m-16, so index 2 is m-18.
    const auto held = service->GetAvailableMessages()[2];
    EXPECT_EQ(held.id, "m-18");
    EXPECT_EQ(held.content, "edited");
    EXPECT_EQ(held.updatedAt, edited.updatedAt);
    // The event names "Ines" as author, yet the held message keeps the name it was loaded with.
    EXPECT_EQ(held.profileDisplayName, "Noor");
    EXPECT_EQ(emitted.back(), "11 more 26/1/10");

    service->ChatMessageUpdated(Event("m-99"));
    EXPECT_TRUE(log.Contains("Failed to find a local chat message to update"));
    // The two are the creation and the edit of m-18; an update of a message that is not held is
    // logged and redraws nothing.
    EXPECT_EQ(emitted.size(), 2u);

    // Three deletions (one of a message not held, maybe on a page not fetched) redraw once.
    service->ChatMessageDeleted(Event("m-17"));
    service->ChatMessageDeleted(Event("m-3"));
    // Each deletion returns the list as it stands, already without m-17 and m-26, while the signal
    // waits for the timer.
    const auto afterThird = service->ChatMessageDeleted(Event("m-26"));
    EXPECT_EQ(Ids(afterThird), (std::vector<std::string>{"m-16", "m-18", "m-19", "m-20", "m-21", "m-22", "m-23",
                                                         "m-24", "m-25"}));
    // Lowered by three from 26, although just two of the messages were held: m-3 sits on a page
    // not fetched yet but still counted in the server's total.
    EXPECT_EQ(service->GetPageInfo().total, 23);
    EXPECT_EQ(emitted.size(), 2u);
    FireDeletionTimer(*service);
    EXPECT_EQ(emitted.size(), 3u);
    EXPECT_EQ(emitted.back(), "9 more 23/1/10");

    // A clear event returns to the first state.
    service->ChatMessagesCleared();
    // Unlike a deletion, a clear is announced at once, and the page number goes back to 0 with the
    // total.
    EXPECT_EQ(emitted.back(), "0 last 0/0/10");
    EXPECT_EQ(emitted.size(), 4u);
    // The total never goes below 0.
    service->ChatMessageDeleted(Event("m-1"));
    EXPECT_EQ(service->GetPageInfo().total, 0);
    FireDeletionTimer(*service);
    EXPECT_EQ(emitted.back(), "0 last 0/0/10");

    // "live" is the text of the created messages and "edited" that of the update. Message content
    // must not reach the log, not even with the warning about m-99.
    EXPECT_FALSE(log.Contains("live"));
    EXPECT_FALSE(log.Contains("edited"));
}

TEST_F(ChatServiceTest, ChangesWaitForTheChannelAndFailuresLeaveTheStateAlone)
{
    auto service = ServiceWithFirstPage();
    const auto before = service->GetAvailableMessages();

    // This one empty 200 answers the post, the edit and the deletion that follow.
    Answer(FakeResponse{200, {}, {}});
    // Still ten: a successful call hands back the present list, and the change itself shows once
    // the channel reports it. Adding it here as well would make the list depend on two sources.
    EXPECT_EQ(Value(service->NewMessage("hello")).size(), 10u);
    EXPECT_EQ(TakeRequest().body, R"({"message":{"content":"hello","room_id":"room-1"}})");
    EXPECT_EQ(Value(service->UpdateMessage("m-20", "fixed")).size(), 10u);
    EXPECT_EQ(TakeRequest().method, "PATCH");
    EXPECT_EQ(Value(service->DeleteMessage("m-20")).size(), 10u);
    EXPECT_EQ(TakeRequest().target, kChatsPath.toUtf8() + "/m-20");
    EXPECT_EQ(service->GetAvailableMessages(), before);
    EXPECT_TRUE(emitted.empty());

    // Refused before any request.
    EXPECT_EQ(Describe(service->DeleteMessage("m-3")), "|Failed to delete the message.|0");
    // An empty room id leaves nothing to ask for: neither the constructor nor the page call sends
    // a request, which the check below confirms.
    auto roomless = MakeService(nullptr, "");
    EXPECT_EQ(Describe(roomless->RequestNextPage()), "|Failed to fetch messages.|0");
    EXPECT_TRUE(fake.Requests().empty());

    const FakeResponse refusal = FakeResponse::Errors(QJsonObject{{"code", "forbidden"}, {"message", "Not allowed"}}, 403);
    Answer(refusal);
    // The page route has its own handler, so it needs its own switch to fail; that is why its
    // failure text differs from the others.
    failPages = true;
    const std::string failure = "forbidden|Not allowed|403";
    EXPECT_EQ(Describe(service->NewMessage("x")), failure);
    EXPECT_EQ(Describe(service->UpdateMessage("m-20", "x")), failure);
    EXPECT_EQ(Describe(service->DeleteMessage("m-20")), failure);
    EXPECT_EQ(Describe(service->ClearChat()), failure);
    EXPECT_EQ(Describe(service->RequestNextPage()), "|database unavailable|500");
    EXPECT_EQ(service->GetAvailableMessages(), before);
    // The failed request was for page 2, yet the page number stays at 1, so no page is skipped by
    // a failure.
    EXPECT_EQ(Info(service->GetPageInfo()), "25/1/10");
    EXPECT_TRUE(emitted.empty());

    fake.ClearRequests();
    Answer(FakeResponse{200, {}, {}});
    // The exception among the changes: a successful clear empties the list and emits at once,
    // without an event from the channel. The refused clear above did neither.
    EXPECT_TRUE(Value(service->ClearChat()).empty());
    EXPECT_EQ(TakeRequest().target, kChatsPath.toUtf8() + "/clear");
    EXPECT_EQ(emitted, std::vector<std::string>{"0 last 0/0/10"});
}

TEST_F(ChatServiceTest, AnswerAfterTheServiceIsGoneChangesNothing)
{
    auto service = ServiceWithFirstPage();
    // Becomes null as soon as the object is destroyed, which shows that the pending request does
    // not keep the service alive.
    QPointer<ChatService> watch(service.get());
    holdPages = true;
    auto page = service->RequestNextPage();
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    service.reset();
    EXPECT_TRUE(watch.isNull());
    fake.AnswerStalled(FakeResponse::Json(200, QJsonObject{{"data", QJsonArray{Message(5)}},
                                                           {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", 1}}}}}}));
    // The caller's future still finishes, with an empty list, so whoever waits for it is not left
    // hanging.
    EXPECT_TRUE(Value(page).empty());
}

TEST_F(ChatServiceTest, RecordingSessionTimes)
{
    // Milliseconds here, whole seconds in the request: 120000 ms before now is sent as
    // "session_time" 120.
    auto recording = std::make_shared<RunningRecording>(QDateTime::currentMSecsSinceEpoch() - 120000);
    auto service = MakeService(recording);
    ASSERT_TRUE(fake.WaitForRequests(1));
    fake.ClearRequests();
    Answer(FakeResponse{200, {}, {}});
    EXPECT_EQ(Describe(service->NewMessage("in the session")), "ok");
    EXPECT_EQ(TakeRequest().body, R"({"message":{"content":"in the session","room_id":"room-1","session_time":120}})");

    // The agent's join time less the start of the recording, in milliseconds: 4500 - 1000 = 3500.
    EXPECT_EQ(service->GetRecordingAgentJoinTime("rec-1", true), 3500);
    int changes = 0;
    QObject::connect(service.get(), &ChatService::RecordingAgentJoinTimeChanged, [&] { ++changes; });
    recording->AnnounceRecordings();
    EXPECT_EQ(changes, 1);

    auto without = MakeService();
    // Without a recording manager there is no time to give, and -1 says so; 0 would read as
    // joining right at the start.
    EXPECT_EQ(without->GetRecordingAgentJoinTime("rec-1", true), -1);
}

TEST_F(ChatServiceTest, Exports)
{
    // Local times, because the exports print local time without a zone.
    const auto local = [](int hour, int minute, int second) {
        return QDateTime(QDate(2024, 3, 2), QTime(hour, minute, second));
    };
    const auto message = [](const char* name, const QDateTime& created, const char* content) {
        // Sent in UTC, so the exports have to convert back. Both directions use the zone of the
        // machine, so the expected texts hold in any zone. Name and time together keep the ids
        // distinct.
        return QJsonObject{{"id", QString::fromUtf8(name) + created.toString()},
                           {"profile_id", "u"},
                           {"profile", QJsonObject{{"display_name", QString::fromUtf8(name)}}},
                           {"content", QString::fromUtf8(content)},
                           {"created_at", created.toUTC().toString(Qt::ISODateWithMs)}};
    };
    // Between them the samples cover quotes, a comma and a line break inside a text, formula signs
    // at the start of a name and of a text, and a tab, a carriage return and trailing white space.
    const QJsonArray messages{
        message("Noor", local(14, 5, 9), "Cut at 01:02, then \"fade\"\nand done"),
        message("=HYPERLINK(\"x\")", local(14, 6, 0), "+1 from me"),
        message("Ines", local(14, 7, 30), "-2, @all\tsee\rthis  \n"),
    };
    fake.On("POST", kChatsPath + "/download", [&](const ReceivedRequest&) -> std::optional<FakeResponse> {
        return FakeResponse::Data(messages);
    });
    auto service = MakeService();
    ASSERT_TRUE(fake.WaitForRequests(1));
    fake.ClearRequests();

    // The text layout puts name, time and content on lines of their own, with a blank line between
    // messages. White space at the very end is cut, so the last message loses its spaces and line
    // break; the tab and carriage return inside it stay.
    EXPECT_EQ(Value(service->DownloadChatsTxt(QDate(2024, 3, 1), QDate(2024, 3, 2))).toStdString(),
              "Noor\n2024-03-02T14:05:09\nCut at 01:02, then \"fade\"\nand done\n\n"
              "=HYPERLINK(\"x\")\n2024-03-02T14:06:00\n+1 from me\n\n"
              "Ines\n2024-03-02T14:07:30\n-2, @all\tsee\rthis");
    // Whole days are asked for: the first begins at 00:00:00 and the last runs to 23:59:59.
    EXPECT_EQ(TakeRequest().body, R"({"dateRange":{"end":{"inclusive":true,"value":"2024-03-02T23:59:59"},)"
                                  R"("start":{"inclusive":true,"value":"2024-03-01T00:00:00"}}})");

    // Fields that a spreadsheet would run as formulas open with an apostrophe.
    EXPECT_EQ(Value(service->DownloadChatsCsv(QDate(), QDate())).toStdString(),
              "Name,Date,Chat\n"
              "\"Noor\",\"2024-03-02T14:05:09\",\"Cut at 01:02, then \"\"fade\"\"\nand done\"\n"
              "\"'=HYPERLINK(\"\"x\"\")\",\"2024-03-02T14:06:00\",\"'+1 from me\"\n"
              "\"Ines\",\"2024-03-02T14:07:30\",\"'-2, @all\tsee\rthis  \n\"");
    // Null dates mean everything so far: the range then starts on 1 January 1999 and ends today.
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(TakeRequest().body.toStdString(),
              R"({"dateRange":{"end":{"inclusive":true,"value":")" + today + R"(T23:59:59"},)"
              R"("start":{"inclusive":true,"value":"1999-01-01T00:00:00"}}})");

    // Each formula start, alone at the front of a field.
    for (const char* start : {"=", "+", "-", "@", "\t", "\r"}) {
        // The sign opens both the name and the text, so both fields need the apostrophe. For "="
        // the row reads "'=name","","'=cmd", where the empty field in the middle is the unset
        // time.
        ChatMessageEntity formula = Event("f", std::string(start) + "cmd");
        formula.profileDisplayName = std::string(start) + "name";
        EXPECT_EQ(ChatService::ChatsToCsv({formula}).toStdString(),
                  std::string("Name,Date,Chat\n\"'") + start + "name\",\"\",\"'" + start + "cmd\"");
    }
    // An export without messages still has its header row, with no line break after it.
    EXPECT_EQ(ChatService::ChatsToCsv({}).toStdString(), "Name,Date,Chat");
    EXPECT_EQ(ChatService::ChatsToTxt({}).toStdString(), "");
    ChatMessageEntity nameless = Event("n", "text");
    nameless.profileDisplayName = "";
    // An empty name and an unset time leave no blank lines behind; the text stands alone.
    EXPECT_EQ(ChatService::ChatsToTxt({nameless}).toStdString(), "text");
}

TEST_F(ChatServiceTest, ExportOutlivesTheService)
{
    // Holds the download open. The page request of the constructor is answered by its own handler,
    // so the one stalled request awaited below is the download.
    fake.On("POST", kChatsPath + "/download", [](const ReceivedRequest&) -> std::optional<FakeResponse> {
        return std::nullopt;
    });
    auto service = MakeService();
    auto text = service->DownloadChatsTxt(QDate(2024, 3, 2), QDate(2024, 3, 2));
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    service.reset();
    fake.AnswerStalled(FakeResponse::Data(QJsonArray{Message(1)}));
    // In contrast to a page answer, a download still gives its full result after the service is
    // gone. The time was sent without a zone and so comes back as the same local time, without
    // milliseconds.
    EXPECT_EQ(Value(text).toStdString(), "Noor\n" + QDateTime(QDate(2026, 12, 15), QTime(10, 1)).toString(Qt::ISODate).toStdString() + "\nmessage 1");
}

TEST_F(ChatServiceTest, TheModerationChannelsChatEventsReachTheList)
{
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("chat-token"), false);
    FakeModeration moderation{fake};
    auto channel = std::make_shared<ModerationService>("room-1");
    ASSERT_TRUE(moderation.WaitForConnections(1));
    ASSERT_TRUE(WaitFor([&] { return channel->IsConnected(); }));
    auto service = ServiceWithFirstPage(channel);
    LogTail log;

    // Events use another layout than the endpoints: camelCase keys, and the author's name directly
    // in "data" instead of in a nested "profile".
    const auto event = [](const char* action, const char* id, const char* content) {
        return QJsonObject{{"type", "chat"},
                           {"action", action},
                           {"data", QJsonObject{{"id", id},
                                                {"profileId", "u-2"},
                                                {"profileDisplayName", "Ines"},
                                                {"content", content},
                                                {"createdAt", "2026-12-15T12:00:00.000Z"},
                                                {"updatedAt", "2026-12-15T12:05:00.000Z"}}}};
    };
    // One emission after each of these; an unreadable event (no author name) changes nothing.
    const struct {
        QJsonObject frame;
        // Empty when the step must not emit. This covers a message already held, which is not
        // counted twice, and the frame with nothing but an id.
        std::string emitted;
        size_t held;
    } steps[] = {
        {event("chatNewMessage", "m-26", "secret plans"), "11 more 26/1/10 new", 11},
        {event("chatNewMessage", "m-25", "again"), "", 11},
        {QJsonObject{{"type", "chat"}, {"action", "chatNewMessage"}, {"data", QJsonObject{{"id", "m-27"}}}}, "", 11},
        {event("chatMessageUpdated", "m-26", "edited plans"), "11 more 26/1/10", 11},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.emitted);
        emitted.clear();
        moderation.Push(step.frame);
        // Then a marker that changes nothing but redraws: the step is over once it arrives.
        moderation.Push(event("chatMessageUpdated", "m-16", "message 16"));
        ASSERT_TRUE(WaitFor([&] { return !emitted.empty() && emitted.back() == "11 more 26/1/10"; }));
        emitted.pop_back();
        EXPECT_EQ(emitted.empty() ? "" : emitted.front(), step.emitted);
        EXPECT_EQ(service->GetAvailableMessages().size(), step.held);
    }
    EXPECT_EQ(service->GetAvailableMessages().back().content, "edited plans");

    emitted.clear();
    for (const char* id : {"m-26", "m-25", "m-2"})
        moderation.Push(event("chatMessageDeleted", id, ""));
    // Deletions emit nothing until the timer fires, so the total is what can be waited for: 26 - 3
    // = 23.
    ASSERT_TRUE(WaitFor([&] { return service->GetPageInfo().total == 23; }));
    // Two of the three were held, so 11 becomes 9; m-2 lowers the total alone.
    EXPECT_EQ(service->GetAvailableMessages().size(), 9u);
    EXPECT_TRUE(emitted.empty());
    FireDeletionTimer(*service);
    EXPECT_EQ(emitted, std::vector<std::string>{"9 more 23/1/10"});

    // The clear frame has no "data", and none is needed.
    moderation.Push(QJsonObject{{"type", "chat"}, {"action", "chatMessagesCleared"}});
    ASSERT_TRUE(WaitFor([&] { return emitted.back() == "0 last 0/0/10"; }));
    EXPECT_FALSE(log.Contains("secret plans"));
    EXPECT_FALSE(log.Contains("edited plans"));
}

TEST_F(ChatServiceTest, WhatWasPostedWhileTheChannelWasDownShowsWhenItReturns)
{
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("chat-token"), false);
    ModerationService::SetReconnectDelayForTesting(std::chrono::milliseconds(20));
    // The delay is static and so shared by every later test in the process. The guard puts it back
    // even when an ASSERT leaves the test early.
    const auto restoreDelay = qScopeGuard([] { ModerationService::SetReconnectDelayForTesting(ModerationService::kReconnectDelay); });
    FakeModeration moderation{fake};
    auto channel = std::make_shared<ModerationService>("room-1");
    ASSERT_TRUE(moderation.WaitForConnections(1));
    ASSERT_TRUE(WaitFor([&] { return channel->IsConnected(); }));
    auto service = ServiceWithFirstPage(channel);

    // Two messages are posted while the channel is down: their events reach nobody.
    moderation.Drop();
    total = kTotal + 2;
    // Counts connections since the start: the first one and the one made after the drop.
    ASSERT_TRUE(moderation.WaitForConnections(2));
    // Nothing in the test asks for a page here; the service fetches the newest one itself once the
    // channel is back.
    ASSERT_TRUE(WaitFor([&] { return !emitted.empty(); }));
    EXPECT_EQ(emitted, std::vector<std::string>{"10 more 27/1/10"});
    // The list starts over from the newest page, so m-16 and m-17 are gone from it. Had the
    // channel been away for more than a page of messages, joining the new page to the old list
    // would leave a gap between them.
    EXPECT_EQ(Ids(service->GetAvailableMessages()), Range(18, 27));
}
