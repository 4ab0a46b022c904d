// Two participants' chat panels, each with its own moderation channel to the local fake service,
// which tells every channel of the room about each message as the real service does: what one
// writes, edits and deletes reaches both lists, rights and ownership hold on each side, and
// unreadable chat events are logged and dropped without touching either list.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "backend/ChatService.h"
#include "backend/ModerationService.h"
#include "core/backend/FakeServiceFixture.h"
#include "core/backend/ScriptedAuth0Delegate.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Chat/ChatListModel.h"
#include "modules/Chat/ChatSidePanelController.h"
#include "support/FakeModeration.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;
using Feature = RoomAccessEntity::BackendFeature;

namespace {

// The room id in this path must be the one Join gives to both services, or the handlers below see
// no request.
const QString kRoomChatsPath = QStringLiteral("/admin-api/api/rooms/room-1/chats");

// One participant: the room, its channel, its chat and its panel.
struct Participant {
    std::string name;
    std::shared_ptr<TestRoom> room;
    std::shared_ptr<ModerationService> channel;
    std::shared_ptr<ChatService> chat;
    std::unique_ptr<ChatSidePanelController> panel;

    ChatListModel* Model() const { return panel->GetItemsListModel(); }
    // Reads one role from the top row down. Booleans come out as the words "true" and "false",
    // which is how the test compares them.
    QStringList Column(ChatListModel::Role role) const
    {
        QStringList values;
        for (int row = 0; row < Model()->rowCount(); ++row)
            values << Model()->data(Model()->index(row), role).toString();
        return values;
    }
};

class ChatBetweenClientsTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the api and fake members used from here on come from it.
        FakeServiceFixture::SetUp();
        api->GetAuthProvider()->SetAuthTokens(MakeCredentials("chat-token"), false);
        // Built before any handler can run, since each accepted change is pushed through it by
        // Tell.
        moderation = std::make_unique<FakeModeration>(fake);
        // An empty history.
        fake.On("GET", kRoomChatsPath, [](const ReceivedRequest&) -> std::optional<FakeResponse> {
            // With no history, every row the test counts later has come through the channel.
            return FakeResponse::Json(200, QJsonObject{{"data", QJsonArray{}},
                                                       {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", 0},
                                                                                                    {"page", 1},
                                                                                                    {"pageSize", 10}}}}}});
        });
        // Every message posted or edited is told to the whole room, posts by the author the test
        // names as sender; as the service does, a change by anyone but the author is refused.
        fake.On("", kRoomChatsPath, [this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            // An edit carries its message id in this body, while a deletion carries it in the
            // path. A new message has none and is numbered below.
            const QJsonObject message = QJsonDocument::fromJson(request.body).object().value("message").toObject();
            if (request.method == "PATCH") {
                const QString id = message.value("id").toString();
                // Compares addresses, not names. Looking up an unknown id inserts a null author,
                // which differs from the set sender, so that change is refused too.
                if (authors[id] != sender)
                    return Refused();
                contents[id] = message.value("content").toString();
                // The update time is 30 seconds after creation, which makes the row count as
                // edited. A new post is told with both times equal and so does not.
                Tell("chatMessageUpdated", id, created.addSecs(30));
                // The reply holds no message, so even the writer's own list changes only through
                // the push.
                return FakeResponse{200, {}, {}};
            }
            const QString id = QString("c-%1").arg(++posted);
            // Text and author are stored before Tell, which reads both by id.
            contents[id] = message.value("content").toString();
            authors[id] = sender;
            Tell("chatNewMessage", id, created);
            return FakeResponse{200, {}, {}};
        });
        // One handler for each of the three messages the test posts. A fourth message would need a
        // wider loop before it could be deleted.
        for (int n = 1; n <= 3; ++n) {
            const QString id = QString("c-%1").arg(n);
            fake.On("DELETE", kRoomChatsPath + "/" + id, [this, id](const ReceivedRequest&) -> std::optional<FakeResponse> {
                if (authors[id] != sender)
                    return Refused();
                // The entries for the id stay in both maps, because the push still needs the
                // author and the text.
                Tell("chatMessageDeleted", id, created);
                return FakeResponse{200, {}, {}};
            });
        }
    }

    static FakeResponse Refused()
    {
        // The test looks for this text in the log, so both places must change together.
        return FakeResponse::Errors(QJsonObject{{"code", "forbidden"}, {"message", "Only the author changes a message"}},
                                    403);
    }

    void Tell(const char* action, const QString& id, const QDateTime& updated)
    {
        // Needs a stored author for the id, as the pointer is used unchecked below. Posting stores
        // one first, and edits and deletions get here only when the author equals the sender.
        const Participant* author = authors[id];
        // The push goes to the author's channel as well. Its keys are in camel case, unlike the
        // snake case of the pages in the history.
        moderation->PushToAll(QJsonObject{
            {"type", "chat"},
            {"action", action},
            {"data", QJsonObject{{"id", id},
                                 {"profileId", QString::fromStdString(UserId(author->name))},
                                 {"profileDisplayName", QString::fromStdString(author->name)},
                                 {"content", contents[id]},
                                 {"createdAt", created.toString(Qt::ISODateWithMs)},
                                 {"updatedAt", updated.toString(Qt::ISODateWithMs)}}}});
    }

    // Builds one participant from the bottom up: room and rights, channel, chat, then panel. Each
    // step uses the one before it.
    std::unique_ptr<Participant> Join(const std::string& name)
    {
        auto p = std::make_unique<Participant>();
        p->name = name;
        p->room = TestRoom::Create();
        p->room->SetUserID(UserId(name));
        // The chat feature is on but no permission is given, so what a participant may change
        // rests on authorship alone.
        p->room->SetRoomAccess(MakeAccess({Feature::AllowRoomChat}, {}));
        p->channel = std::make_shared<ModerationService>("room-1");
        // EXPECT is used here because the ASSERT macros return without a value, which a function
        // with a result does not allow.
        EXPECT_TRUE(WaitFor([&] { return p->channel->IsConnected(); }));
        p->chat = std::make_shared<ChatService>("room-1", "hash-1", p->channel, nullptr);
        // Has to come before SetRoom below, which asks the room for this chat service.
        p->room->UseChatService(p->chat);
        p->panel = std::make_unique<ChatSidePanelController>();
        p->panel->SetRoom(p->room->GetInformation(), p->room->GetChatService());
        // Waits out the first page, so that a loading or error state seen later belongs to the
        // test's own action.
        EXPECT_TRUE(WaitFor([&] { return !p->Model()->GetChatState()->IsLoading(); }));
        return p;
    }

    void Write(Participant& from, const QString& text)
    {
        // The handler reads the sender when the request arrives, not now. The next change of
        // sender must therefore wait until this message has been served, which the test ensures by
        // waiting for the rows.
        sender = &from;
        from.panel->SetEditingMessageContent(text);
        from.panel->submitEditing(true);
    }

    std::unique_ptr<FakeModeration> moderation;
    // All messages share this time, a minute ago, so the edit time 30 seconds later is still in
    // the past.
    const QDateTime created = QDateTime::currentDateTimeUtc().addSecs(-60);
    int posted = 0;
    std::map<QString, QString> contents;
    // Plain pointers that own nothing. The participants belong to the test body and must outlive
    // every request.
    std::map<QString, const Participant*> authors;
    const Participant* sender = nullptr;
};

} // namespace

TEST_F(ChatBetweenClientsTest, MessagesTravelBetweenTwoPanels)
{
    auto noor = Join("Noor");
    auto ines = Join("Ines");
    // Join has waited for the client's end of each channel only. This waits for the service's end,
    // so that the first push reaches both.
    ASSERT_TRUE(moderation->WaitForConnections(2));
    LogTail log;

    // Tags, an ampersand and quotes must come through JSON in both directions as plain text,
    // neither escaped nor stripped.
    Write(*noor, "Cut at 01:02 <b>not bold</b> & \"quoted\"");
    ASSERT_TRUE(WaitFor([&] { return noor->Model()->rowCount() == 1 && ines->Model()->rowCount() == 1; }));
    Write(*ines, "Looks good");
    ASSERT_TRUE(WaitFor([&] { return noor->Model()->rowCount() == 2 && ines->Model()->rowCount() == 2; }));
    for (const Participant* p : {noor.get(), ines.get()}) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(p->Column(ChatListModel::MessageContent),
                  QStringList({"Cut at 01:02 <b>not bold</b> & \"quoted\"", "Looks good"}));
        EXPECT_EQ(p->Column(ChatListModel::ProfileDisplayName), QStringList({"Noor", "Ines"}));
        EXPECT_EQ(p->Model()->GetMessagesCount(), 2);
    }
    // The same two rows give mirrored answers, because each side compares the author with its own
    // user.
    EXPECT_EQ(noor->Column(ChatListModel::IsEditAvailable), QStringList({"true", "false"}));
    EXPECT_EQ(ines->Column(ChatListModel::IsEditAvailable), QStringList({"false", "true"}));

    // Unreadable events from the channel: not JSON, no data, no author, an unknown action.
    const QByteArray broken[] = {
        "{not json",
        R"({"type":"chat","action":"chatNewMessage"})",
        R"({"type":"chat","action":"chatNewMessage","data":{"id":"x-1","content":"who?"}})",
        R"({"type":"chat","action":"chatExploded","data":{}})",
        R"({"type":"chat","action":"chatMessageUpdated","data":{"id":17,"content":["a"]}})",
    };
    // Sent as raw bytes, since Tell can build only well-formed events.
    for (const QByteArray& frame : broken)
        moderation->Push(frame);
    // The channel reads in order: once a good event after them arrives, they have been dropped.
    Write(*noor, "still here");
    // Exactly three rows: had the event with id x-1 been accepted, there would be four.
    ASSERT_TRUE(WaitFor([&] { return noor->Model()->rowCount() == 3 && ines->Model()->rowCount() == 3; }));
    EXPECT_EQ(ines->Column(ChatListModel::MessageId), QStringList({"c-1", "c-2", "c-3"}));
    EXPECT_TRUE(log.Contains("chatExploded")) << "the unknown action is logged";

    // Ines may not touch Noor's message: the service refuses her edit and her delete, and says why.
    sender = ines.get();
    // The client lets her begin and submit the edit of another's message. Only the reply stops it.
    ines->panel->beginEditing("c-1");
    ines->panel->SetEditingMessageContent("hijacked");
    ines->panel->submitEditing(true);
    ASSERT_TRUE(WaitFor([&] { return ines->Model()->GetChatState()->GetState() == LoadableStateBase::Error; }));
    ines->Model()->deleteMessage("c-1");
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Error retrieving chat messages: Only the author changes a message"); }));
    // The condition never holds, so this is a plain pause of 200 ms in which a wrongly pushed
    // change could still arrive. Its result is ignored on purpose.
    WaitFor([] { return false; }, 200);
    for (const Participant* p : {noor.get(), ines.get()})
        EXPECT_EQ(p->Column(ChatListModel::MessageId), QStringList({"c-1", "c-2", "c-3"})) << p->name;
    // The refusal returns before the stored text is replaced, and no push follows, so the old text
    // stands.
    EXPECT_EQ(ines->Column(ChatListModel::MessageContent).value(0), "Cut at 01:02 <b>not bold</b> & \"quoted\"");

    // Noor edits it and both see the edit.

    sender = noor.get();
    noor->panel->beginEditing("c-1");
    EXPECT_EQ(noor->panel->GetEditingMessageContent(), "Cut at 01:02 <b>not bold</b> & \"quoted\"");
    noor->panel->SetEditingMessageContent("Cut at 01:03");
    noor->panel->submitEditing(true);
    for (const Participant* p : {noor.get(), ines.get()}) {
        SCOPED_TRACE(p->name);
        ASSERT_TRUE(WaitFor([&] { return p->Column(ChatListModel::MessageContent).value(0) == "Cut at 01:03"; }));
        // The edited message keeps its place at the top, and only its own flag changes.
        EXPECT_EQ(p->Column(ChatListModel::IsEdited), QStringList({"true", "false", "false"}));
    }

    // Ines deletes her own; both lists lose it once the burst of deletions is over.
    sender = ines.get();
    ines->Model()->deleteMessage("c-2");
    // Both lists go from three rows to two through the push, the deleting side included.
    ASSERT_TRUE(WaitFor([&] { return noor->Model()->rowCount() == 2 && ines->Model()->rowCount() == 2; }));
    EXPECT_EQ(ines->Column(ChatListModel::MessageContent), QStringList({"Cut at 01:03", "still here"}));
    // The total follows the deletion, not just the rows.
    EXPECT_EQ(ines->Model()->GetMessagesCount(), 2);
}
