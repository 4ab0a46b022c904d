// The chat panel's list model and controller on a test room whose chat service talks to the local
// fake service: the row table, what views see when the list is replaced, first page and scroll
// requests, the export's format by path and its failed write, the controller's draft, format and
// error rules, and the rights both refuse without.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QJsonDocument>

#include "backend/ChatService.h"
#include "core/backend/FakeServiceFixture.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Chat/ChatListModel.h"
#include "modules/Chat/ChatSidePanelController.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;
using Feature = RoomAccessEntity::BackendFeature;

namespace {

// Pages, posts and edits use this path itself. The export adds "/download" to it.
const QString kChatsPath = QStringLiteral("/admin-api/api/rooms/room-1/chats");

// The author's name also yields the profile id, so a message by "me" belongs to the user that
// MakeRoom signs in.
ChatMessageEntity Message(const std::string& id, const std::string& author = "other",
                          const std::string& content = "hello")
{
    ChatMessageEntity message;
    message.id = id;
    message.profileId = UserId(author);
    message.profileDisplayName = author;
    message.content = content;
    // A fixed local time, a Tuesday at 15:07, from which the date texts expected below follow. The
    // update time is left unset.
    message.createdAt = QDateTime(QDate(2025, 3, 4), QTime(15, 7));
    return message;
}

// A message in the form the service gives in a page. The number is also the minute of creation, so
// a higher number is newer, and it has to stay below 60.
QJsonObject PageMessage(int n)
{
    return QJsonObject{{"id", QString("m-%1").arg(n)},
                       {"profile_id", "u-1"},
                       {"profile", QJsonObject{{"display_name", "Noor"}}},
                       {"content", QString("message %1").arg(n)},
                       {"created_at", QDateTime(QDate(2026, 12, 15), QTime(10, n)).toString(Qt::ISODateWithMs)}};
}

// Every warning the item model tester raises.
std::vector<std::string>* testerWarnings = nullptr;
// Qt takes a plain function as message handler, which can capture nothing, so the target is
// reached through the global pointer. While this is installed, all other messages are swallowed.
void CollectTesterWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (testerWarnings && type == QtWarningMsg && QByteArray(context.category).startsWith("qt.modeltest"))
        testerWarnings->push_back(text.toStdString());
}

class ChatListModelTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        // The room's 25 messages, newest first, in pages of the size asked for.
        fake.On("GET", kChatsPath, [this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            // Counts every page request, including the one a new chat service makes by itself,
            // which MakeRoom takes out again.
            ++pageRequests;
            // Takes what follows "page=" up to the next ampersand: "page=2&pageSize=10" gives 2.
            // The name "pageSize=" does not match, because of its capital S.
            const int page = request.url.query().section("page=", 1).section('&', 0, 0).toInt();
            // Works only while the size is the last parameter, as anything after the number would
            // make toInt return 0.
            const int size = request.url.query().section("pageSize=", 1).toInt();
            QJsonArray messages;
            // With size 10, page 1 runs from 25 down to 16, page 2 from 15 to 6, and page 3 from 5
            // to 1, where max stops it at zero.
            for (int n = 25 - (page - 1) * size; n > std::max(0, 25 - page * size); --n)
                messages.append(PageMessage(n));
            return FakeResponse::Json(200, QJsonObject{{"data", messages},
                                                       {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", 25},
                                                                                                    {"page", page},
                                                                                                    {"pageSize", size}}}}}});
        });
        // Gives the same two messages whatever dates are asked for, so the export tests can work
        // out the whole expected file.
        fake.On("POST", kChatsPath + "/download", [](const ReceivedRequest&) -> std::optional<FakeResponse> {
            return FakeResponse::Data(QJsonArray{PageMessage(1), PageMessage(2)});
        });
    }

    // A room of the signed-in user "me" with these rights, whose chat service has made its first
    // (dropped) request already.
    std::shared_ptr<TestRoom> MakeRoom(std::set<BackendPermission> rights = {},
                                       std::set<Feature> features = {Feature::AllowRoomChat})
    {
        auto room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        // Features and permissions are separate sets: the chat feature is on by default, while
        // permissions start out empty.
        room->SetRoomAccess(MakeAccess(std::move(features), std::move(rights)));
        // There is no moderation channel here. Tests that need an incoming message call the chat
        // service directly, as the channel would.
        chat = std::make_shared<ChatService>("room-1", "hash-1", nullptr, nullptr);
        EXPECT_TRUE(WaitFor([&] { return pageRequests == 1; }));
        // Let the dropped answer be read before counting again.
        QCoreApplication::processEvents();
        // Counter and request log start again here, so a test sees only what its own models ask
        // for.
        pageRequests = 0;
        fake.ClearRequests();
        room->UseChatService(chat);
        return room;
    }

    std::shared_ptr<ChatService> chat;
    int pageRequests = 0;
};

} // namespace

TEST_F(ChatListModelTest, EachMessageBecomesARowOfTheRoleTable)
{
    // A German default shows that the date text stays English whatever the locale. The default
    // holds for the whole process, so the test resets it at its end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto room = MakeRoom({BackendPermission::SessionList});
    ChatListModel model;
    model.SetRoom(room->GetInformation(), room->GetChatService());
    // The first page must be in before the list is set by hand, or its arrival would replace these
    // rows.
    ASSERT_TRUE(WaitFor([&] { return !model.GetChatState()->IsLoading(); }));

    auto own = Message("a", "me", "<b>mine</b> & \"yours\"");
    auto edited = Message("b");
    edited.updatedAt = edited.createdAt.addSecs(60);
    auto sameTimes = Message("c");
    // An update time equal to the creation time must not mark the message as edited. Only the
    // later time of the row before does.
    sameTimes.updatedAt = sameTimes.createdAt;
    auto recorded = Message("d");
    recorded.sessionId = "session-1";
    recorded.sessionTime = 75;
    auto undated = Message("e");
    // A message without a creation time must give an empty date text.
    undated.createdAt = {};
    auto caseOfId = Message("f");
    // The same user id in capitals counts as someone else's, because the comparison is
    // case-sensitive.
    caseOfId.profileId = QString::fromStdString(UserId("me")).toUpper().toStdString();

    const struct {
        const char* name;
        ChatMessageEntity message;
        bool own, edited, recording;
        const char* sessionTime;
        const char* date;
    } cases[] = {
        {"own", own, true, false, false, "0", "TUE, MAR 4, 2025 AT 3:07 PM"},
        {"edited", edited, false, true, false, "0", "TUE, MAR 4, 2025 AT 3:07 PM"},
        {"updated at creation", sameTimes, false, false, false, "0", "TUE, MAR 4, 2025 AT 3:07 PM"},
        {"recorded", recorded, false, false, true, "75", "TUE, MAR 4, 2025 AT 3:07 PM"},
        {"undated", undated, false, false, false, "0", ""},
        {"author id in capitals", caseOfId, false, false, false, "0", "TUE, MAR 4, 2025 AT 3:07 PM"},
    };
    std::vector<ChatMessageEntity> messages;
    for (const auto& c : cases)
        messages.push_back(c.message);
    // Rows keep the order given, so row i is checked against case i.
    model.SetChatList(messages, {}, false);
    ASSERT_EQ(model.rowCount(), static_cast<int>(std::size(cases)));
    const QVariantList rows = model.GetChatList().toList();
    for (int i = 0; i < model.rowCount(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const QModelIndex index = model.index(i);
        const QVariantMap row = rows[i].toMap();
        // One key for each role from MessageId to IsUnsent. A new role changes this number and the
        // bounds of the loop below.
        EXPECT_EQ(row.keys().size(), 11);
        EXPECT_EQ(model.data(index, ChatListModel::MessageId).toString().toStdString(), c.message.id);
        EXPECT_EQ(model.data(index, ChatListModel::MessageContent).toString().toStdString(), c.message.content);
        EXPECT_EQ(model.data(index, ChatListModel::IsEditAvailable), QVariant(c.own));
        EXPECT_EQ(model.data(index, ChatListModel::IsEdited), QVariant(c.edited));
        EXPECT_EQ(model.data(index, ChatListModel::IsRecordingAvailable), QVariant(c.recording));
        EXPECT_EQ(model.data(index, ChatListModel::RecordingSessionTime).toString(), c.sessionTime);
        EXPECT_EQ(model.data(index, ChatListModel::Date).toString(), c.date);
        EXPECT_EQ(model.data(index, ChatListModel::IsLoading), QVariant(false));
        EXPECT_EQ(model.data(index, ChatListModel::IsUnsent), QVariant(false));
        // The same row must read alike through the map, keyed by role name, and through data().
        // The loop relies on the role values having no gaps.
        for (int role = ChatListModel::MessageId; role <= ChatListModel::IsUnsent; ++role)
            EXPECT_EQ(row.value(QString::fromLatin1(model.roleNames().value(role))), model.data(index, role)) << role;
    }
    // Roles on either side of the table, and a row past the end, give an invalid value.
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole + 12).isValid());
    EXPECT_FALSE(model.data(model.index(99), ChatListModel::MessageId).isValid());

    // Without the right to open recordings no row offers its recording.
    ChatListModel withoutRight;
    const auto plain = MakeRoom();
    withoutRight.SetRoom(plain->GetInformation(), plain->GetChatService());
    // The message is the one that offered its recording above, so only the missing permission can
    // make the difference.
    withoutRight.SetChatList({recorded}, {}, false);
    EXPECT_EQ(withoutRight.data(withoutRight.index(0), ChatListModel::IsRecordingAvailable), QVariant(false));
    QLocale::setDefault(QLocale::c());
}

// Every replacement is a reset: a proxy and the model tester follow the list from any length to any
// other. The old announcement of an insertion after the old rows made both read rows that were not
// there.
TEST_F(ChatListModelTest, ViewsFollowEveryReplacementOfTheList)
{
    ChatListModel model;
    std::vector<std::string> warnings;
    testerWarnings = &warnings;
    // Installed before the testers are made, so that what they report from their construction on
    // is caught.
    const QtMessageHandler previous = qInstallMessageHandler(CollectTesterWarnings);
    // In this mode the tester logs a broken model rule as a warning. The warnings are collected
    // and checked once at the end.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // A tester on the proxy as well, since a wrong announcement by the source can upset the
    // proxy's own row mapping.
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);

    // Row i holds the id m-i, so a stale or shifted row shows up in the proxy check below.
    auto list = [](int n) {
        std::vector<ChatMessageEntity> messages;
        for (int i = 0; i < n; ++i)
            messages.push_back(Message("m-" + std::to_string(i)));
        return messages;
    };
    const struct {
        // The pairs cover filling, growing by one, emptying, staying empty and shrinking.
        int from, to;
    } cases[] = {{0, 3}, {3, 4}, {4, 0}, {0, 0}, {0, 5}, {5, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // Brings the list to its starting length before the spies exist, so they count only the
        // replacement under test.
        model.SetChatList(list(c.from), {}, false);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.SetChatList(list(c.to), {}, false);
        // Even going from empty to empty announces one reset.
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(inserted.count(), 0);
        EXPECT_EQ(model.rowCount(), c.to);
        // Stops the test on a mismatch, because the loop below reads this many rows.
        ASSERT_EQ(proxy.rowCount(), c.to);
        for (int row = 0; row < c.to; ++row)
            EXPECT_EQ(proxy.data(proxy.index(row, 0), ChatListModel::MessageId).toString(), QString("m-%1").arg(row));
    }
    // The handler and the pointer are put back before the local vector goes away, or a later
    // warning would write into it.
    qInstallMessageHandler(previous);
    testerWarnings = nullptr;
    // front() is evaluated only when the check fails, and then the vector is not empty.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(ChatListModelTest, AnEmptyChatAsksOnePageAndAFullOneNone)
{
    auto room = MakeRoom();
    ChatListModel model;
    EXPECT_FALSE(model.GetChatList().isValid()) << "no list before a room";
    QSignalSpy changed(&model, &ChatListModel::ChatListChanged);
    model.SetRoom(room->GetInformation(), room->GetChatService());
    // Binding a room makes the list valid at once, though still empty. Its single announcement
    // comes before any page has arrived.
    EXPECT_TRUE(model.GetChatList().isValid());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.GetChatState()->IsLoading());
    ASSERT_TRUE(WaitFor([&] { return model.rowCount() == 10; }));
    EXPECT_EQ(pageRequests, 1);
    // The count is the service's total of 25, not the ten rows held, which is also why a next page
    // is available.
    EXPECT_EQ(model.GetMessagesCount(), 25);
    EXPECT_TRUE(model.GetNextPageAvailable());

    // A second panel on the same chat finds its messages held.
    ChatListModel second;
    second.SetRoom(room->GetInformation(), room->GetChatService());
    // Checked without waiting: the rows are there as soon as the second model is bound.
    EXPECT_EQ(second.rowCount(), 10);
    EXPECT_EQ(second.GetMessagesCount(), 25);
    // Gives a request that might have been queued a chance to go out before the count is checked
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(pageRequests, 1);

    // LOAD MORE puts the older page above.
    model.loadMore();
    ASSERT_TRUE(WaitFor([&] { return model.rowCount() == 20; }));
    // Page 2 holds m-15 to m-6, and the list runs from oldest to newest, so m-6 is on top.
    EXPECT_EQ(model.data(model.index(0), ChatListModel::MessageId).toString(), "m-6");
}

TEST_F(ChatListModelTest, BindingAndEachSendAskForOneScrollAfterTheirListUpdate)
{
    auto room = MakeRoom();
    ChatListModel model;
    std::vector<std::string> order;
    // Both signals write into one list, which shows their order relative to each other and not
    // just how often they came. They are connected before SetRoom to catch the binding itself.
    QObject::connect(&model, &ChatListModel::ChatListChanged, [&] { order.push_back("list"); });
    QObject::connect(&model, &ChatListModel::ScrollRequestChanged, [&] { order.push_back("scroll"); });
    model.SetRoom(room->GetInformation(), room->GetChatService());
    ASSERT_TRUE(WaitFor([&] { return model.rowCount() == 10; }));
    // The binding gives a list and a scroll, then the arriving page gives a list without a second
    // scroll.
    EXPECT_EQ(order, (std::vector<std::string>{"list", "scroll", "list"}));

    order.clear();
    Answer(FakeResponse{200, {}, {}});
    model.sendMessage("hi");
    ASSERT_TRUE(WaitFor([&] { return !model.GetChatState()->IsLoading(); }));
    EXPECT_TRUE(order.empty()) << "the list changes when the channel tells";
    // The message just sent comes back and gives a list update followed by its scroll. The next
    // one, by someone else, gives only a list update, so a reader is not moved.
    chat->ChatMessageCreated(Message("m-26", "me", "hi"));
    chat->ChatMessageCreated(Message("m-27"));
    EXPECT_EQ(order, (std::vector<std::string>{"list", "scroll", "list"}));
    // The service's 25 plus the two that came in.
    EXPECT_EQ(model.GetMessagesCount(), 27);
}

// A message the service does not answer for (nothing listens where it was) is kept after the list as
// not sent, a later one behind it, and both go out in order once it answers; one it refuses is dropped
// and told.
TEST_F(ChatListModelTest, MessagesTheServiceDidNotAnswerForAreKeptAndSentWhenItAnswers)
{
    auto room = MakeRoom();
    // The interval is shared by all models, so the old value is kept and put back at the end. At
    // 200 ms the resends come quickly enough for a test.
    const auto resend = ChatListModel::resendInterval;
    ChatListModel::resendInterval = std::chrono::milliseconds(200);
    ChatListModel waiting;
    waiting.SetRoom(room->GetInformation(), room->GetChatService());
    ASSERT_TRUE(WaitFor([&] { return waiting.rowCount() == 10; }));
    quint16 closed = 0;
    {
        // Listening on a free port and closing it again when the block ends gives a port number
        // where a connection is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    // The property is set first, because the connection info saved into the api is loaded from it.
    const auto pointAt = [&](quint16 port) {
        Configuration::SetPropertyString("HostPort", std::to_string(port));
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
    };
    pointAt(closed);
    LogTail log;
    waiting.sendMessage("first");
    // The first message must have failed before the second is sent, so that the second finds one
    // already waiting.
    ASSERT_TRUE(WaitFor([&] { return waiting.GetUnsentMessages() == QStringList{"first"}; }));
    waiting.sendMessage("second");
    // Checked without waiting: with one message held, the next joins the queue at once.
    EXPECT_EQ(waiting.GetUnsentMessages(), (QStringList{"first", "second"}));
    // The ten messages of the page plus the two unsent ones, which take rows 10 and 11.
    ASSERT_EQ(waiting.rowCount(), 12);
    for (int row : {10, 11}) {
        EXPECT_TRUE(waiting.data(waiting.index(row), ChatListModel::IsUnsent).toBool());
        // An unsent message offers no edit, although it is the user's own.
        EXPECT_FALSE(waiting.data(waiting.index(row), ChatListModel::IsEditAvailable).toBool());
    }
    EXPECT_EQ(waiting.data(waiting.index(11), ChatListModel::MessageContent).toString(), "second");
    EXPECT_FALSE(waiting.data(waiting.index(9), ChatListModel::IsUnsent).toBool());
    EXPECT_TRUE(waiting.GetChatState()->GetErrorMessage().isEmpty()) << "a service gone is no chat error";

    // Cleared while the service is still out of reach, so the log will hold only what the resend
    // brings.
    fake.ClearRequests();
    pointAt(fake.Port());
    ASSERT_TRUE(WaitFor([&] { return waiting.GetUnsentMessages().isEmpty(); })) << log.Text();
    std::vector<std::string> posted;
    // Page requests use the same path, so only the posts are picked out, in the order they
    // arrived.
    for (const auto& request : fake.RequestsTo(kChatsPath))
        if (request.method == "POST")
            posted.push_back(QJsonDocument::fromJson(request.body).object().value("message").toObject().value("content").toString().toStdString());
    EXPECT_EQ(posted, (std::vector<std::string>{"first", "second"}));
    // Sent messages leave the unsent rows. With no channel to announce them, the list is back to
    // the ten of the page.
    EXPECT_EQ(waiting.rowCount(), 10);

    // Refused once it answers: dropped, and told as any failure of a send.
    pointAt(closed);
    waiting.sendMessage("refused");
    ASSERT_TRUE(WaitFor([&] { return waiting.GetUnsentMessages().size() == 1; }));
    // The refusal is set up before the port is switched back, so that the very first resend meets
    // it.
    Answer(FakeResponse::Errors(QJsonObject{{"code", "invalid_message"}, {"message", "No"}}, 400));
    pointAt(fake.Port());
    EXPECT_TRUE(WaitFor([&] { return waiting.GetUnsentMessages().isEmpty(); }));
    EXPECT_TRUE(WaitFor([&] { return !waiting.GetChatState()->GetErrorMessage().isEmpty(); }));
    // A refused message is not kept for another try, so no unsent row remains.
    EXPECT_EQ(waiting.rowCount(), 10);
    ChatListModel::resendInterval = resend;
}

TEST_F(ChatListModelTest, TheExportFormatFollowsThePathAndAFailedWriteIsAnError)
{
    auto room = MakeRoom({BackendPermission::ChatDownload}, {Feature::AllowRoomChat, Feature::AllowRoomChatDownload});
    ChatListModel model;
    model.SetRoom(room->GetInformation(), room->GetChatService());
    ASSERT_TRUE(WaitFor([&] { return model.rowCount() == 10; }));
    QTemporaryDir home;
    // Built from the same JSON the fake export gives, so the expected file goes through the same
    // parsing as the real one.
    const ChatService::Messages exported{*ChatMessageEntity::Create(PageMessage(1)),
                                         *ChatMessageEntity::Create(PageMessage(2))};
    const struct {
        const char* name;
        // Only the last suffix decides, in any letter case: "chat.csv.txt" and a name without a
        // suffix both give plain text.
        bool csv;
    } cases[] = {{"chat.CSV", true}, {"chat.csv", true}, {"chat.txt", false}, {"chat.csv.txt", false}, {"chat", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.filePath(c.name);
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // An older, large file is already there. A write that did not cut it off would leave some
        // of these letters after the export.
        old.write(QByteArray(4096, 'x'));
        old.close();
        model.downloadMessages(QDate(2026, 12, 15), QDate(2026, 12, 15), path);
        ASSERT_TRUE(WaitFor([&] { return model.GetDownloadState()->GetState() == LoadableStateBase::Loaded; }));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString expected = c.csv ? ChatService::ChatsToCsv(exported) : ChatService::ChatsToTxt(exported);
        EXPECT_EQ(file.readAll(), expected.toUtf8()) << "replaced whole, UTF-8";
    }

    // A folder that is not there: logged, and the download ends in an error that says so.
    LogTail log;
    QSignalSpy errors(model.GetDownloadState(), &LoadableStateBase::ErrorMessageChanged);
    // The service still answers this export normally. Only the write fails, and that alone must
    // turn the download into an error.
    model.downloadMessages(QDate(2026, 12, 15), QDate(2026, 12, 15), home.filePath("missing/chat.txt"));
    ASSERT_TRUE(WaitFor([&] { return model.GetDownloadState()->GetState() == LoadableStateBase::Error; }));
    EXPECT_EQ(model.GetDownloadState()->GetErrorMessage(), "Failed to save a file");
    EXPECT_TRUE(log.Contains("Failed to save a file"));
    EXPECT_FALSE(QFile::exists(home.filePath("missing/chat.txt")));
}

// Who may change a message, export or clear the chat is the service's call: the requests go out
// whatever the rights the client was told, and the service's refusal comes back as the error.
TEST_F(ChatListModelTest, RightsAndOwnershipAreTheServicesToDecide)
{
    auto room = MakeRoom();
    ChatListModel model;
    model.SetRoom(room->GetInformation(), room->GetChatService());
    ASSERT_TRUE(WaitFor([&] { return model.rowCount() == 10; }));
    ChatSidePanelController panel;
    // The panel has a list model of its own on the same chat, so the last case watches that
    // model's state and not the first one's.
    panel.SetRoom(room->GetInformation(), room->GetChatService());
    QTemporaryDir home;
    const auto refused = FakeResponse::Errors(QJsonObject{{"code", "forbidden"}, {"message", "Not allowed"}}, 403);
    const struct {
        const char* name;
        // Each case pairs an action with the HTTP method it must send and the state in which its
        // refusal must show.
        std::function<void()> act;
        const char* method;
        LoadableStateBase* state;
    } cases[] = {
        {"another's edit", [&] { model.editMessage("m-20", "changed"); }, "PATCH", model.GetChatState()},
        {"another's delete", [&] { model.deleteMessage("m-20"); }, "DELETE", model.GetChatState()},
        {"clear without the right", [&] { panel.clearAllMessages(); }, "DELETE",
         panel.GetItemsListModel()->GetChatState()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.ClearRequests();
        // Set before the action, so that the request meets the refusal.
        Answer(refused);
        c.act();
        // The request has gone out, which shows that the client did not stop the action on its
        // own.
        EXPECT_EQ(TakeRequest().method, c.method);
        EXPECT_TRUE(WaitFor([&] { return c.state->GetState() == LoadableStateBase::Error; }));
        EXPECT_EQ(c.state->GetErrorMessage(), "Not allowed");
    }
    // This fake exports to anyone: the export is asked for and written without the right too.
    fake.ClearRequests();
    model.downloadMessages(QDate(2026, 12, 15), QDate(2026, 12, 15), home.filePath("chat.txt"));
    EXPECT_EQ(TakeRequest().method, "POST");
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(home.filePath("chat.txt")); }));
}

// The controller: its settings, the draft's way to the service and what an error does to it.
TEST_F(ChatListModelTest, TheControllersFormatDraftAndErrors)
{
    ChatSidePanelController panel;
    // Before a room is set, both rights are off and the format is plain text.
    EXPECT_FALSE(panel.IsChatsDeleteEnabled());
    EXPECT_FALSE(panel.IsChatsDownloadEnabled());
    EXPECT_EQ(panel.GetFileExtension(), "txt");

    const struct {
        const char* value;
        const char* stored;
        // The rows build on each other, since a change is announced only when the stored value
        // differs from the one before. "pdf" after "txt" stays "txt" and is silent, while "csv "
        // with its blank is not taken as csv and announces the fall back to "txt".
        int notified;
    } extensions[] = {{"CSV", "csv", 1}, {"csv", "csv", 0}, {"Csv", "csv", 0}, {"", "txt", 1},
                      {"txt", "txt", 0}, {"pdf", "txt", 0}, {"cSv", "csv", 1}, {"csv ", "txt", 1}};
    for (const auto& c : extensions) {
        SCOPED_TRACE(c.value);
        QSignalSpy changed(&panel, &ChatSidePanelController::FileExtensionChanged);
        panel.SetFileExtension(c.value);
        EXPECT_EQ(panel.GetFileExtension(), c.stored);
        EXPECT_EQ(changed.count(), c.notified);
    }

    auto room = MakeRoom({BackendPermission::ChatDelete, BackendPermission::ChatDownload},
                         {Feature::AllowRoomChat, Feature::AllowRoomChatDownload});
    std::vector<std::string> order;
    QObject::connect(&panel, &ChatSidePanelController::IsChatsDownloadEnabledChanged, [&] { order.push_back("download"); });
    QObject::connect(&panel, &ChatSidePanelController::IsChatsDeleteEnabledChanged, [&] { order.push_back("delete"); });
    panel.SetRoom(room->GetInformation(), room->GetChatService());
    // Binding the room announces each right once, the download first.
    EXPECT_EQ(order, (std::vector<std::string>{"download", "delete"}));
    EXPECT_TRUE(panel.IsChatsDeleteEnabled());
    EXPECT_TRUE(panel.IsChatsDownloadEnabled());
    ChatListModel* model = panel.GetItemsListModel();
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 10; }));
    // Adds a message by the signed-in user with a known text, which the edit cases below begin
    // from.
    chat->ChatMessageCreated(Message("own", "me", "first words"));
    fake.ClearRequests();
    Answer(FakeResponse{200, {}, {}});

    // What each submission sends; every one ends with an empty draft and no message being edited.
    const struct {
        const char* name;
        const char* editing; // the message begun, or none
        const char* draft;
        bool submit;
        const char* request; // method and body, or none
    } submissions[] = {
        {"empty", nullptr, "", true, nullptr},
        {"new", nullptr, "hello", true, "POST {\"message\":{\"content\":\"hello\",\"room_id\":\"room-1\"}}"},
        {"blanks are text", nullptr, "  ", true, "POST {\"message\":{\"content\":\"  \",\"room_id\":\"room-1\"}}"},
        {"edit", "own", "better words", true, "PATCH"},
        {"dropped edit", "own", "better words", false, nullptr},
        {"dropped draft", nullptr, "hello", false, nullptr},
        {"unknown message edits nothing", "gone", "hello", true,
         "POST {\"message\":{\"content\":\"hello\",\"room_id\":\"room-1\"}}"},
    };
    for (const auto& s : submissions) {
        SCOPED_TRACE(s.name);
        if (s.editing) {
            panel.beginEditing(s.editing);
            if (std::string(s.editing) == "own") {
                EXPECT_EQ(panel.GetEditingMessageContent(), "first words");
                EXPECT_EQ(panel.GetEditingMessageId(), "own");
            } else {
                EXPECT_TRUE(panel.GetEditingMessageId().isEmpty());
            }
        }
        panel.SetEditingMessageContent(s.draft);
        panel.submitEditing(s.submit);
        if (s.request) {
            const ReceivedRequest request = TakeRequest();
            // For an edit only the method is compared. For a new message the body counts too,
            // including the room id.
            const std::string sent = request.method.toStdString() +
                                     (request.method == "PATCH" ? "" : " " + request.body.toStdString());
            EXPECT_EQ(sent, s.request);
        } else {
            // Lets a request that should not exist reach the log before the log is checked for
            // being empty.
            QCoreApplication::processEvents();
            EXPECT_TRUE(fake.Requests().empty());
        }
        EXPECT_TRUE(panel.GetEditingMessageContent().isEmpty());
        EXPECT_TRUE(panel.GetEditingMessageId().isEmpty());
        // The state has to settle before the next case, or a late answer could disturb its draft.
        ASSERT_TRUE(WaitFor([&] { return !model->GetChatState()->IsLoading(); }));
        fake.ClearRequests();
    }

    // Beginning an edit of a text equal to the draft announces no change of the draft.
    panel.SetEditingMessageContent("first words");
    QSignalSpy draft(&panel, &ChatSidePanelController::EditingMessageContentChanged);
    // The draft already equals the text of the message, so nothing is announced, yet the edit
    // itself does begin.
    panel.beginEditing("own");
    EXPECT_EQ(draft.count(), 0);
    EXPECT_EQ(panel.GetEditingMessageId(), "own");

    // A failure empties the draft and ends the edit, logged; an empty error text touches nothing.
    LogTail log;
    panel.ShowError({});
    EXPECT_EQ(panel.GetEditingMessageContent(), "first words");
    Answer(FakeResponse::Errors(QJsonObject{{"code", "forbidden"}, {"message", "Not allowed"}}, 403));
    // Sent through the model and not the panel, with a draft and an edit open. The panel must
    // still react, because it follows the errors of its model.
    model->sendMessage("x");
    ASSERT_TRUE(WaitFor([&] { return model->GetChatState()->GetState() == LoadableStateBase::Error; }));
    EXPECT_TRUE(panel.GetEditingMessageContent().isEmpty());
    EXPECT_TRUE(panel.GetEditingMessageId().isEmpty());
    EXPECT_TRUE(log.Contains("Error retrieving chat messages: Not allowed"));

    // A failed write ends the export in the same way.
    panel.SetEditingMessageContent("typing");
    QTemporaryDir home;
    // The folder does not exist, so the export is answered but cannot be written. Its log line
    // differs from that of a chat error, while the draft is emptied just the same.
    model->downloadMessages(QDate(2026, 12, 15), QDate(2026, 12, 15), home.filePath("missing/chat.csv"));
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Error downloading chats: Failed to save a file"); }));
    EXPECT_TRUE(panel.GetEditingMessageContent().isEmpty());
}
