// The chat panel's document with its real controller bound to a test room whose chat talks to the
// local fake service, in a window on the software back end: the loading and empty texts, LOAD MORE
// by pages and requests, and the chip's menu by the user's rights.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Utils.h"
#include "backend/ChatService.h"
#include "core/backend/FakeServiceFixture.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Chat/ChatSidePanelController.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

// The room id in this path has to be the one Open gives to ChatService, or the handler in SetUp
// would not see the panel's requests.
const QString kPanelChats = QStringLiteral("/admin-api/api/rooms/room-1/chats");

// Searches the visual tree depth first and returns the first match below the given item, or null.
// Message rows repeat the same names inside, so a test looking for one row's text starts from that
// row's item.
QQuickItem* Named(QQuickItem* under, const QString& name)
{
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = Named(child, name))
            return found;
    }
    return nullptr;
}

// SetUp installs a paged answer on the fake service and shows a window; Open builds room, chat
// service and panel and binds them. Tests then drive the panel through its list model or its
// items' signals and read the outcome from item properties. The fields total and hold steer the
// fake's answers while a test runs.
class ChatSidePanelDocumentTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        GUI::PrepareQmlEngine(engine);
        // Pages of a room of `total` messages; held while `hold` is set.
        fake.On("GET", kPanelChats, [this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            // Read anew for each request, so a test can switch holding on and off between two
            // requests.
            if (hold)
                return std::nullopt;
            // Takes what stands between "page=" and the next "&". A "pageSize=" parameter does not
            // match, because "page=" includes the equals sign.
            const int page = request.url.query().section("page=", 1).section('&', 0, 0).toInt();
            QJsonArray messages;
            // Newest first, ten to a page. With 25 messages page 1 holds 25 down to 16, and page 3
            // starts at 25 - 20 = 5 and stops after 1, since the lower bound never goes below 0.
            for (int n = total - (page - 1) * 10; n > std::max(0, total - page * 10); --n)
                messages.append(QJsonObject{{"id", QString("m-%1").arg(n)},
                                            {"profile_id", "u-1"},
                                            {"profile", QJsonObject{{"display_name", "Noor"}}},
                                            {"content", QString("message %1").arg(n)},
                                            {"created_at", "2026-12-15T10:00:00.000"}});
            return FakeResponse::Json(200, QJsonObject{{"data", messages},
                                                       {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", total},
                                                                                                    {"page", page},
                                                                                                    {"pageSize", 10}}}}}});
        });
        window.resize(500, 800);
        // The window's content item becomes both the owner and the visual parent, so the host
        // needs no deletion here.
        host = new QQuickItem(window.contentItem());
        host->setSize(QSizeF(500, 800));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // The panel goes while its engine, window, room and chat service still exist, and events
        // left by its going are run at once.
        panelItem.reset();
        QCoreApplication::processEvents();
    }

    // The panel bound to a room of the user with these rights, its chat's first request answered.
    void Open(std::set<BackendPermission> rights, bool holdFirstPage = false)
    {
        // A test may call Open more than once. Each call replaces room, chat service and panel, so
        // item pointers found in the earlier panel are no longer valid and must be looked up
        // again.
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        // The chat features are the same for every test; the user's rights are what varies.
        room->SetRoomAccess(MakeAccess({RoomAccessEntity::BackendFeature::AllowRoomChat,
                                        RoomAccessEntity::BackendFeature::AllowRoomChatDownload},
                                       std::move(rights)));
        // Counted before the service is made, so the wait below notices the request that its
        // creation sends, whatever number came before.
        const size_t before = fake.Requests().size();
        chat = std::make_shared<ChatService>("room-1", "hash-1", nullptr, nullptr);
        ASSERT_TRUE(WaitFor([&] { return fake.Requests().size() > before; }));
        // The service's own first request is answered and dropped before the panel asks.
        QCoreApplication::processEvents();
        // Set after the service's own request, so that holding affects the panel's request and not
        // that one.
        hold = holdFirstPage;
        room->UseChatService(chat);
        QQmlComponent component(&engine, QUrl("qrc:/halvoren/gui/components/Chat/ChatSidePanel.qml"));
        panelItem.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(panelItem, nullptr) << component.errorString().toStdString();
        // An item created from a component has no visual parent yet; without one it would not
        // appear in the window.
        panelItem->setParentItem(host);
        panelItem->setHeight(700);
        // The document's root item is the controller itself, so panel points to the object that
        // panelItem owns.
        panel = qobject_cast<ChatSidePanelController*>(panelItem.get());
        panel->SetIsOpened(true);
        panel->SetRoom(room->GetInformation(), room->GetChatService());
    }

    // Members are destroyed in reverse order, so the engine and the window declared first outlive
    // the panel made with them.
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* host = nullptr;
    std::shared_ptr<TestRoom> room;
    std::shared_ptr<ChatService> chat;
    std::unique_ptr<QQuickItem> panelItem;
    ChatSidePanelController* panel = nullptr;
    // Three pages by default: 10, 10 and 5 messages.
    int total = 25;
    bool hold = false;
};

} // namespace

TEST_F(ChatSidePanelDocumentTest, LoadingEmptyAndLoadMore)
{
    // Holding the first page keeps the panel in its loading state for as long as the checks below
    // need.
    ASSERT_NO_FATAL_FAILURE(Open({}, true));
    QQuickItem* empty = Named(panelItem.get(), "emptyListText");
    QQuickItem* loadMore = Named(panelItem.get(), "loadMoreButton");
    QQuickItem* wheel = Named(panelItem.get(), "chatLoadingWheel");
    QQuickItem* input = Named(panelItem.get(), "chatMessageInput");
    ASSERT_TRUE(empty && loadMore && wheel && input);
    // The first page is on its way.
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    EXPECT_EQ(empty->property("text").toString(), "Chat is loading...");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_FALSE(loadMore->isVisible());
    EXPECT_FALSE(input->isEnabled());

    // Switched off before the answer, so later requests are answered at once. The held request
    // gets an empty page written here, while total stays 25 for the second half of the test.
    hold = false;
    fake.AnswerStalled(FakeResponse::Json(200, QJsonObject{{"data", QJsonArray{}},
                                                           {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", 0},
                                                                                                        {"page", 1},
                                                                                                        {"pageSize", 10}}}}}}));
    ASSERT_TRUE(WaitFor([&] { return !panel->GetItemsListModel()->GetChatState()->IsLoading(); }));
    EXPECT_EQ(empty->property("text").toString(), "No messages");
    EXPECT_FALSE(wheel->isVisible());
    EXPECT_FALSE(loadMore->isVisible()) << "no pages";
    EXPECT_EQ(Named(panelItem.get(), "chatsChip")->property("chipText").toString().toStdString(), "");

    // A room with 25 messages: LOAD MORE while pages remain, and not while one loads.
    ASSERT_NO_FATAL_FAILURE(Open({}));
    ChatListModel* model = panel->GetItemsListModel();
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 10 && !model->GetChatState()->IsLoading(); }));
    // The second Open made a new panel, and the items found above went with the old one.
    loadMore = Named(panelItem.get(), "loadMoreButton");
    empty = Named(panelItem.get(), "emptyListText");
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(loadMore->isVisible());
    // The chip shows the total that the service reports, not the 10 rows loaded so far.
    EXPECT_EQ(Named(panelItem.get(), "chatsChip")->property("chipText").toString().toStdString(), "25");
    // Set before the click so that the request for the next page stays pending while the button
    // and the wheel are checked.
    hold = true;
    // Emits the button's signal directly, so no mouse position is involved.
    QMetaObject::invokeMethod(loadMore, "clicked");
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    EXPECT_FALSE(loadMore->isVisible());
    EXPECT_TRUE(Named(panelItem.get(), "chatLoadingWheel")->isVisible());
    hold = false;
    fake.ClearRequests();
    model->loadMore();
    // Exactly 20 rows: the second page came in once, although it was asked for by the button and
    // again by the model.
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 20 && !model->GetChatState()->IsLoading(); }));
    EXPECT_TRUE(loadMore->isVisible());
    model->loadMore();
    // The third page adds the remaining 5, which reaches the total of 25, so no page is left to
    // offer.
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 25 && !model->GetChatState()->IsLoading(); }));
    EXPECT_FALSE(loadMore->isVisible()) << "the last page is in";
}

TEST_F(ChatSidePanelDocumentTest, TheChipsMenuFollowsTheRights)
{
    // The menu is expected to open when at least one of its two rows is allowed; with neither
    // right, hovering the chip must open nothing.
    const struct {
        const char* name;
        std::set<BackendPermission> rights;
        bool opens, deleteRow, downloadRow;
    } cases[] = {
        {"neither", {}, false, false, false},
        {"download only", {BackendPermission::ChatDownload}, true, false, true},
        {"delete only", {BackendPermission::ChatDelete}, true, true, false},
        {"both", {BackendPermission::ChatDelete, BackendPermission::ChatDownload}, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(c.rights));
        QQuickItem* chip = Named(panelItem.get(), "chatsChip");
        ASSERT_NE(chip, nullptr);
        // Stands for the pointer moving onto the chip, by emitting the signal instead of moving
        // the mouse.
        QMetaObject::invokeMethod(chip, "entered");
        QObject* menu = nullptr;
        // A popup is a QObject but not an item, so Named, which walks items, cannot find it; it is
        // searched for among the chip's direct children.
        for (QObject* child : chip->children())
            if (child->objectName() == "chatsDropdown")
                menu = child;
        ASSERT_NE(menu, nullptr);
        QCoreApplication::processEvents();
        // While a popup is still fading in it is visible but not yet opened, so either one counts
        // as opening.
        EXPECT_EQ(menu->property("opened").toBool() || menu->property("visible").toBool(), c.opens);
        if (!c.opens)
            continue;
        // An item reports itself visible when its parents are visible too, so the rows are checked
        // once the menu is fully open.
        ASSERT_TRUE(WaitFor([&] { return menu->property("opened").toBool(); }));
        auto* content = menu->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(content, nullptr);
        QQuickItem* deleteRow = Named(content, "deleteAllChatsRow");
        QQuickItem* downloadRow = Named(content, "downloadChatsRow");
        ASSERT_TRUE(deleteRow && downloadRow);
        EXPECT_EQ(deleteRow->isVisible(), c.deleteRow);
        EXPECT_EQ(downloadRow->isVisible(), c.downloadRow);
        QMetaObject::invokeMethod(menu, "close");
    }
}

// The message column makes only the rows in view and hands items scrolled away to other rows: whatever
// a new list changes (a message edited in place, the first deleted, an older page in front, a new one
// at the end), every row shows its own message with the divider its neighbour gives it.
TEST_F(ChatSidePanelDocumentTest, EveryRowShowsItsMessageAfterEachNewList)
{
    ASSERT_NO_FATAL_FAILURE(Open({}));
    ChatListModel* model = panel->GetItemsListModel();
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 10 && !model->GetChatState()->IsLoading(); }));
    QQuickItem* area = Named(panelItem.get(), "chatMessageArea");
    ASSERT_NE(area, nullptr);

    // The author is not the room's user "me". The day decides where dividers fall, and an edited
    // message is one updated 60 seconds after it was created.
    auto message = [](const char* id, const char* content, int day, bool edited = false) {
        ChatMessageEntity entity;
        entity.id = id;
        entity.profileId = "other";
        entity.profileDisplayName = "Ines";
        entity.content = content;
        entity.createdAt = QDateTime(QDate(2026, 12, day), QTime(10, 0));
        entity.updatedAt = edited ? entity.createdAt.addSecs(60) : entity.createdAt;
        return entity;
    };
    // The edited message keeps the id "b", so the list sees a change to the same message and not a
    // new one.
    const auto a = message("a", "first", 15), b = message("b", "second", 15), c = message("c", "third", 16),
               fixed = message("b", "second, fixed", 15, true), x = message("x", "older", 14),
               y = message("y", "older still", 15), d = message("d", "newest", 16);
    struct Shown {
        QString text;
        bool divider;
        // Lets two whole vectors of rows be compared with ==.
        bool operator==(const Shown&) const = default;
    };
    // A row has a divider when it is the first or its day differs from the row before. In "three"
    // the days 15, 15, 16 give true, false, true. Deleting the first message moves the divider to
    // the second, and an older page ending on the same day takes it away again.
    const struct {
        const char* name;
        std::vector<ChatMessageEntity> list;
        std::vector<Shown> shown;
    } steps[] = {
        {"three", {a, b, c}, {{"first", true}, {"second", false}, {"third", true}}},
        {"the second edited", {a, fixed, c}, {{"first", true}, {"second, fixed (edited)", false}, {"third", true}}},
        {"the first deleted", {fixed, c}, {{"second, fixed (edited)", true}, {"third", true}}},
        {"an older page in front", {x, y, fixed, c},
         {{"older", true}, {"older still", true}, {"second, fixed (edited)", false}, {"third", true}}},
        {"a new one at the end", {x, y, fixed, c, d},
         {{"older", true}, {"older still", true}, {"second, fixed (edited)", false}, {"third", true}, {"newest", false}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The list is set on the model directly, without a request. Each step starts from the rows
        // that the step before left, which is what makes items change their message.
        model->SetChatList(step.list, {}, false);
        std::vector<Shown> shown;
        const bool drawn = WaitFor([&] {
            // Rebuilt at each try; after a failure it holds the last state seen, for the text
            // below.
            shown.clear();
            for (int row = 0; row < int(step.list.size()); ++row) {
                QQuickItem* item = nullptr;
                // The view returns null for a row that has no item at the moment; the try then
                // fails and is repeated.
                QMetaObject::invokeMethod(area, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
                QQuickItem* chatMessage = item ? Named(item, "chatMessageItem") : nullptr;
                QQuickItem* text = chatMessage ? Named(chatMessage, "contentText") : nullptr;
                if (!text)
                    return false;
                QString plain;
                // Reads the characters as shown, without the markup that the text property of a
                // rich text may carry.
                QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                          Q_ARG(int, text->property("length").toInt()));
                shown.push_back({plain, chatMessage->property("showDivider").toBool()});
            }
            return shown == step.shown;
        });
        // The description is built when the check fails and lists each row found, with its
        // divider.
        EXPECT_TRUE(drawn) << [&] {
            std::string text;
            for (const auto& row : shown)
                text += row.text.toStdString() + (row.divider ? " (divider)" : "") + "; ";
            return text;
        }();
    }

    // A long chat: the first rows' items, scrolled away, wait for other rows. The first message is
    // then edited and scrolled back to: its item shows the new text.
    std::vector<ChatMessageEntity> many;
    // Forty messages are more than the area shows at once, so the first rows lose their items when
    // the view stands at the end.
    for (int n = 0; n < 40; ++n)
        many.push_back(message(("m-" + std::to_string(n)).c_str(), ("message " + std::to_string(n)).c_str(), 15));
    // Gives an empty string when row 0 has no item or a hidden one, which the test reads as
    // scrolled away.
    auto firstText = [&]() -> QString {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(area, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, 0));
        QQuickItem* text = item && item->isVisible() ? Named(item, "contentText") : nullptr;
        if (!text)
            return {};
        QString plain;
        QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                  Q_ARG(int, text->property("length").toInt()));
        return plain;
    };
    model->SetChatList(many, {}, false);
    // The view moves to the end by itself after a new list; waiting for that keeps the move from
    // undoing the scroll to the beginning.
    ASSERT_TRUE(WaitFor([&] { return area->property("atYEnd").toBool(); }));
    QMetaObject::invokeMethod(area, "positionViewAtBeginning");
    ASSERT_TRUE(WaitFor([&] { return firstText() == "message 0"; })) << firstText().toStdString();
    QMetaObject::invokeMethod(area, "positionViewAtEnd");
    // Both conditions must hold before the edit: at that moment no item on screen shows the first
    // message, so the new text has to come from an item being given the row again.
    ASSERT_TRUE(WaitFor([&] { return area->property("atYEnd").toBool() && firstText().isEmpty(); }));
    many[0] = message("m-0", "message 0, fixed", 15, true);
    model->SetChatList(many, {}, false);
    // Lets the view take in the changed list before it is scrolled back.
    QCoreApplication::processEvents();
    QMetaObject::invokeMethod(area, "positionViewAtBeginning");
    EXPECT_TRUE(WaitFor([&] { return firstText() == "message 0, fixed (edited)"; })) << firstText().toStdString();
}


// The message area scrolls by dragging as well as by the wheel and the bar.
TEST_F(ChatSidePanelDocumentTest, DraggingTheMessagesScrollsThem)
{
    ASSERT_NO_FATAL_FAILURE(Open({}));
    ChatListModel* model = panel->GetItemsListModel();
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 10 && !model->GetChatState()->IsLoading(); }));
    std::vector<ChatMessageEntity> many;
    for (int n = 0; n < 40; ++n) {
        ChatMessageEntity entity;
        entity.id = "m-" + std::to_string(n);
        entity.profileId = "other";
        entity.profileDisplayName = "Ines";
        entity.content = "message " + std::to_string(n);
        entity.createdAt = entity.updatedAt = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        many.push_back(entity);
    }
    model->SetChatList(many, {}, false);
    QQuickItem* area = Named(panelItem.get(), "chatMessageArea");
    ASSERT_NE(area, nullptr);
    // An empty or short list is at its end too; a contentY above 0 proves that there are messages
    // above to drag into view.
    ASSERT_TRUE(WaitFor([&] { return area->property("atYEnd").toBool() && area->property("contentY").toReal() > 0; }));
    const qreal before = area->property("contentY").toReal();
    // Down the left edge of the area, by the avatars rather than through a message's text.
    const QPointF top = area->mapToScene(QPointF(4, area->height() * 0.2));
    QTest::mousePress(&window, Qt::LeftButton, {}, top.toPoint());
    // Twelve moves of 25 pixels, 16 milliseconds apart, like a hand's drag: the view takes over
    // the pointer after it has passed a small distance, not at the press.
    for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(&window, (top + QPointF(0, step * 25)).toPoint(), 16);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, (top + QPointF(0, 300)).toPoint(), 16);
    // After the release the view may glide on, so the position is compared once it rests.
    EXPECT_TRUE(WaitFor([&] { return !area->property("moving").toBool(); }));
    // Dragging down lowers contentY. The bound of 100 is well below the 300 dragged, because the
    // first pixels may be spent before scrolling begins: from 1200 the view has to end below 1100.
    EXPECT_LT(area->property("contentY").toReal(), before - 100) << "the drag pulled older messages into view";
}
