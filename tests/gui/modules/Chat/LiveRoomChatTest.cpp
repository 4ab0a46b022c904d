// The chat panel in the host's live-room screen, in the main window on lavapipe under Xvfb, in a room
// of the service on Janus in the test's network namespace with Bob publishing: the screen hands the
// panel the room, a message from Bob counts as unread while the panel is closed, the host's typed
// message travels through the service and back over the moderation channel, the options menu stays
// inside the message area, the export modal shows a chosen range, and an export that cannot be
// written ends in an error toast. The panel, the modal and the toast are saved for review.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>

#include "backend/RecordingSettingsEntity.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/Chat/ChatSidePanelController.h"
#include "modules/DoNotDisturb/WaitingParticipantListController.h"
#include "modules/ParticipantList/ParticipantListController.h"
#include "modules/ParticipantList/ParticipantListItemController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "modules/ToolBar/ToolBarController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "modules/TopMenu/TopMenuController.h"
#include "support/FakeModeration.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

const QString kRoomChats = QString("/admin-api/api/rooms/") + kRoom + "/chats";

QJsonObject Posted(const QString& id, const std::string& user, const QString& name, const QString& content,
                   const QDateTime& at, const QString& session = {}, int sessionTime = 0)
{
    QJsonObject message{{"id", id},
                        {"profile_id", QString::fromStdString(UserId(user))},
                        {"profile", QJsonObject{{"display_name", name}}},
                        {"content", content},
                        {"created_at", at.toString(Qt::ISODateWithMs)}};
    if (!session.isEmpty()) {
        message.insert("session_id", session);
        message.insert("session_time", sessionTime);
    }
    return message;
}

const QString kRecordings = QString("/admin-api/api/rooms/") + kRoom + "/recordings/";

// Where the desktop would open a link: the browser the test stands in for.
class RecordingBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

QJsonObject Event(const QString& id, const std::string& user, const QString& name, const QString& content)
{
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    return QJsonObject{{"type", "chat"},
                       {"action", "chatNewMessage"},
                       {"data", QJsonObject{{"id", id},
                                            {"profileId", QString::fromStdString(UserId(user))},
                                            {"profileDisplayName", name},
                                            {"content", content},
                                            {"createdAt", now},
                                            {"updatedAt", now}}}};
}

// The items of that name under the item, by the scene's tree (a repeater's items have no object parent).
void FindItems(QQuickItem* under, const QString& name, std::vector<QQuickItem*>& found)
{
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == name)
            found.push_back(child);
        FindItems(child, name, found);
    }
}

class LiveRoomChatTest : public DrawnServiceRoomSuite<LiveRoomChatTest> {
protected:
    void SetUp() override
    {
        // The host may delete and download the chat; taken before the suite's own access answer.
        QJsonObject permissions;
        for (const char* right : {"room:kick", "room:mute_all", "room:chat:delete", "room:chat:download", "room:dnd",
                                  "room:session:list", "room:session:create"})
            permissions[right] = QJsonObject{{"rooms", "*"}};
        const QJsonObject access{
            {"room", QJsonObject{{"id", kRoom}, {"hash", "hash-j"}, {"displayName", "Janus room"},
                                 {"roomFeatures", QJsonObject{{"ALLOW_ROOM_CHAT", QJsonObject{{"value", "true"}}},
                                                              {"ALLOW_ROOM_CHAT_DL", QJsonObject{{"value", "true"}}},
                                                              {"ALLOW_ROOM_DO_NOT_DISTURB", QJsonObject{{"value", "true"}}},
                                                              {"ALLOW_NEW_RECORDINGS", QJsonObject{{"value", "true"}}}}}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", permissions}}}};
        fake.On("GET", "/admin-api/api/rooms/byHash/hash-j/access",
                [access](const ReceivedRequest&) { return FakeResponse::Data(access); });
        // Yesterday evening and this morning: a divider between them.
        const QDate today = QDate::currentDate();
        const QJsonArray history{
            Posted("m-3", "host", "Host", "Morning. Notes at www.example.com/notes, <b>not bold</b>",
                   QDateTime(today, QTime(8, 30))),
            // Written 95 s into yesterday's recorded session, whose agent joined 5 s in.
            Posted("m-2", "bob", "Bob", "See you tomorrow", QDateTime(today.addDays(-1), QTime(23, 58)), "rec-7", 95),
            Posted("m-1", "bob", "Bob", "Wrapping up the grade\nthree shots left", QDateTime(today.addDays(-1), QTime(23, 40))),
        };
        fake.On("GET", kRoomChats, [history](const ReceivedRequest&) {
            return FakeResponse::Json(200, QJsonObject{{"data", history},
                                                       {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", 3},
                                                                                                    {"page", 1},
                                                                                                    {"pageSize", 10}}}}}});
        });
        fake.On("POST", kRoomChats, [this](const ReceivedRequest& request) {
            const QString content =
                QJsonDocument::fromJson(request.body).object().value("message").toObject().value("content").toString();
            moderation->Push(Event("m-5", "host", "Host", content));
            return FakeResponse{200, {}, {}};
        });
        fake.On("POST", kRoomChats + "/download", [history](const ReceivedRequest&) { return FakeResponse::Data(history); });
        // The recordings the room's recording manager asks about: yesterday's, and the one started here.
        const QDateTime yesterday(today.addDays(-1), QTime(23, 56));
        fake.On("GET", kRecordings + "rec-7", [yesterday](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"id", "rec-7"},
                                                  {"downloadable", true},
                                                  {"startedAt", yesterday.toUTC().toString(Qt::ISODateWithMs)},
                                                  {"agentJoinedAt", yesterday.addSecs(5).toUTC().toString(Qt::ISODateWithMs)},
                                                  {"stoppedAt", yesterday.addSecs(600).toUTC().toString(Qt::ISODateWithMs)}});
        });
        fake.On("POST", kRecordings + "start", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
        fake.On("POST", kRecordings + "stop", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
        fake.On("GET", kRecordings + "inProgress", [this](const ReceivedRequest&) {
            // The agent joined a minute before the service is asked.
            return FakeResponse::Data(
                QJsonObject{{"id", "rec-8"},
                            {"downloadable", false},
                            {"startedAt", agentJoined.addSecs(-3).toUTC().toString(Qt::ISODateWithMs)},
                            {"agentJoinedAt", agentJoined.toUTC().toString(Qt::ISODateWithMs)}});
        });
        DrawnServiceRoomSuite<LiveRoomChatTest>::SetUp();
        moderation = std::make_unique<FakeModeration>(fake);
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
    }

    void TearDown() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        DrawnServiceRoomSuite<LiveRoomChatTest>::TearDown();
        moderation.reset();
    }

    // Whether the client has sent a moderation request of that action.
    bool Sent(const char* action) const
    {
        for (const QByteArray& frame : moderation->BinaryFrames())
            if (QJsonDocument::fromJson(frame).object().value("action").toString() == QLatin1String(action))
                return true;
        return false;
    }
    int SentCount(const char* action) const
    {
        int count = 0;
        for (const QByteArray& frame : moderation->BinaryFrames())
            count += QJsonDocument::fromJson(frame).object().value("action").toString() == QLatin1String(action);
        return count;
    }

    static QPoint Centre(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    QDateTime agentJoined = QDateTime::currentDateTimeUtc().addSecs(-60);
    RecordingBrowser browser;
    // What reaches each other participant's connection; outlive the connections, ended in TearDown.
    CountingStatusListener bobCamera, bobShare, dana, carol;

    // The window as the X server shows it once it has taken up the last change and holds still: two
    // reads a moment apart agree, and they differ from the picture before the change, in the area
    // looked at (the cameras' pictures elsewhere never hold still).
    QImage Settled(MainWindow& window, const std::function<bool(const QImage&)>& shows = nullptr, QRect area = {})
    {
        const QRect all(0, 0, window.width(), window.height());
        area = area.isEmpty() ? all : (area & all);
        QImage image;
        WaitFor(
            [&] {
                const QImage first = ReadWindowImage(window.winId(), all);
                QTest::qWait(250);
                image = ReadWindowImage(window.winId(), all);
                return !image.isNull() && !first.isNull() && image.copy(area) == first.copy(area) &&
                       (shown.isNull() || image.copy(area) != shown.copy(area)) && (!shows || shows(image));
            },
            20000);
        shown = image;
        return image;
    }
    static QRect Area(QQuickItem* item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    }

    QImage shown;
    std::unique_ptr<FakeModeration> moderation;
};

TEST_F(LiveRoomChatTest, TheChatPanelInTheRoomWindow)
{
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    // Carol only watches, there before the host; Bob shows his camera and shares his screen, Dana (an
    // admin) shows her camera.
    JoinOther("carol", 0, token, {}, false)->AddRoomStatusListener(&carol);
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    JoinOther("bob", 0, token)->AddRoomStatusListener(&bobCamera);
    JoinOther("bob", 0, token, ScreenshareId("bs", "bob"))->AddRoomStatusListener(&bobShare);
    JoinOther("dana", 0, token)->AddRoomStatusListener(&dana);
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto viewer = room->GetStream(ParticipantId("carol"));
            return room->HasStream(ParticipantId("bob")) && room->HasStream(ScreenshareId("bs", "bob")) &&
                   room->HasStream(ParticipantId("dana")) && viewer && !viewer->IsPublisher();
        },
        20000))
        << log.Text();
    ASSERT_TRUE(moderation->WaitForConnections(1)) << log.Text();

    auto window = MainWindow::Create(0ULL);
    // Parked away from where the screen's items will be.
    QCursor::setPos(window->screen(), QPoint(1, 1));
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);
    ChatSidePanelController* panel = screen->GetChatSidePanel();
    ASSERT_NE(panel, nullptr) << "the screen places the chat panel and hands it the room";
    ChatListModel* model = panel->GetItemsListModel();
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 3; }, 20000)) << log.Text();
    EXPECT_TRUE(panel->IsChatsDeleteEnabled());
    EXPECT_TRUE(panel->IsChatsDownloadEnabled());
    EXPECT_FALSE(screen->IsChatOpened());

    // Bob writes while the panel is closed: one unread; opening the panel reads it.
    moderation->Push(Event("m-4", "bob", "Bob", "Ready when you are"));
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 4; })) << log.Text();
    EXPECT_EQ(screen->GetUnreadChatCount(), 1);
    // The tool bar's chat button shows it, and goes down with the panel however that opens.
    ToolBarController* bar = screen->GetToolBar();
    ASSERT_NE(bar, nullptr);
    auto* chatButton = screen->findChild<QQuickItem*>("chatButton");
    auto* chatBadge = screen->findChild<QQuickItem*>("chatBadge");
    ASSERT_TRUE(chatButton && chatBadge);
    EXPECT_EQ(bar->GetUnreadChatMessages(), 1);
    EXPECT_TRUE(chatBadge->isVisible());
    screen->SetChatOpened(true);
    EXPECT_EQ(screen->GetUnreadChatCount(), 0);
    EXPECT_EQ(bar->GetUnreadChatMessages(), 0);
    EXPECT_FALSE(chatBadge->isVisible());
    EXPECT_TRUE(chatButton->property("buttonDown").toBool());
    ASSERT_TRUE(WaitFor([&] { return std::abs(panel->x() + panel->width() + 15 - screen->width()) < 1; }))
        << "the open panel ends 15 from the right edge";

    // The host types into the entry and sends with Return.
    auto* entry = panel->findChild<QQuickItem*>("chatMessage");
    ASSERT_NE(entry, nullptr);
    window->requestActivate();
    ASSERT_TRUE(WaitFor([&] { return window->isActive(); }));
    // A click the window was not ready for yet is repeated, where the entry is by then (the panel's
    // layout may still move it).
    ASSERT_TRUE(WaitFor([&] {
        if (!entry->hasActiveFocus())
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                              entry->mapToScene(QPointF(20, entry->height() / 2)).toPoint());
        return entry->hasActiveFocus();
    })) << "focus on " << (window->GetActiveFocusItem() ? window->GetActiveFocusItem()->metaObject()->className() : "nothing")
        << ", window active " << window->isActive();
    for (const char c : std::string("On my way"))
        QTest::keyClick(window.get(), c);
    EXPECT_EQ(panel->GetEditingMessageContent(), "On my way");
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 5; })) << log.Text();
    EXPECT_TRUE(panel->GetEditingMessageContent().isEmpty());
    EXPECT_EQ(model->data(model->index(4), ChatListModel::MessageContent).toString(), "On my way");
    EXPECT_EQ(screen->GetUnreadChatCount(), 0) << "the panel is open";

    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    auto* area = panel->findChild<QQuickItem*>("chatMessageArea");
    ASSERT_NE(area, nullptr);
    // Scrolled to the newest message (the list's top may lie above 0 once messages are measured).
    ASSERT_TRUE(WaitFor([&] {
        const qreal top = area->property("originY").toReal();
        return std::abs(area->property("contentY").toReal() -
                        std::max(top, top + area->property("contentHeight").toReal() - area->height())) < 1;
    })) << area->property("contentY").toReal() << " of " << area->property("contentHeight").toReal() << " in "
        << area->height();
    // Once the room has faded in from black: the panel's ground stands apart from the window's.
    const auto panelShown = [&](const QImage& image) {
        const QPoint inside = panel->mapToScene(QPointF(panel->width() / 2, 20)).toPoint();
        return image.pixel(inside) != image.pixel(5, 5);
    };
    EXPECT_TRUE(Settled(*window, panelShown, Area(panel)).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomChatPanel.png")));

    // The options menu of the host's last message stays inside the message area.
    auto* menu = panel->findChild<QObject*>("chatOptionsDropdown");
    ASSERT_NE(menu, nullptr);
    QQuickItem* lastOptions = nullptr;
    std::vector<QQuickItem*> optionAreas;
    FindItems(panel, "optionsArea", optionAreas);
    for (auto* item : optionAreas)
        if (!lastOptions || item->mapToScene(QPointF()).y() > lastOptions->mapToScene(QPointF()).y())
            lastOptions = item;
    ASSERT_NE(lastOptions, nullptr);
    const QVariantList rows = model->GetChatList().toList();
    ASSERT_TRUE(QMetaObject::invokeMethod(panel, "openOptions", Q_ARG(QVariant, rows.back()),
                                          Q_ARG(QVariant, QVariant::fromValue(lastOptions))));
    ASSERT_TRUE(WaitFor([&] { return menu->property("opened").toBool(); }));
    // The menu lies in the list's content: its top in view is its y less the view's contentY.
    const qreal offset = area->property("contentY").toReal();
    EXPECT_LE(menu->property("x").toReal() + menu->property("width").toReal(), area->width() + 0.5);
    EXPECT_LE(menu->property("y").toReal() + menu->property("height").toReal() - offset, area->height() + 0.5);
    QMetaObject::invokeMethod(menu, "close");

    // The chip's menu opens the download modal; a range of two days is chosen.
    auto* chip = panel->findChild<QQuickItem*>("chatsChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->property("chipText").toString(), "5");
    QMetaObject::invokeMethod(chip, "entered");
    auto* chipMenu = panel->findChild<QObject*>("chatsDropdown");
    ASSERT_TRUE(WaitFor([&] { return chipMenu->property("opened").toBool(); }));
    auto* downloadRow = panel->findChild<QQuickItem*>("downloadChatsRow");
    ASSERT_NE(downloadRow, nullptr);
    ASSERT_TRUE(WaitFor([&] { return downloadRow->isVisible() && downloadRow->width() > 0; }));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                      downloadRow->mapToScene(QPointF(downloadRow->width() / 2, downloadRow->height() / 2)).toPoint());
    auto* modal = panel->findChild<QObject*>("chatExportModal");
    ASSERT_TRUE(WaitFor([&] { return modal->property("opened").toBool(); }));
    auto* calendar = modal->property("sharedCalendar").value<QObject*>();
    ASSERT_NE(calendar, nullptr);
    auto* endBox = modal->property("bodyItem").value<QObject*>()->property("endBox").value<QQuickItem*>();
    ASSERT_NE(endBox, nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                      endBox->mapToScene(QPointF(endBox->width() / 2, endBox->height() / 2)).toPoint());
    const QDate today = QDate::currentDate();
    QMetaObject::invokeMethod(calendar, "select", Q_ARG(QVariant, QDateTime(today.addDays(-1), QTime(0, 0))));
    QMetaObject::invokeMethod(calendar, "select", Q_ARG(QVariant, QDateTime(today, QTime(0, 0))));
    EXPECT_TRUE(Settled(*window, nullptr, Area(panel)).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomChatExportModal.png")));
    QMetaObject::invokeMethod(modal, "cancel");
    ASSERT_TRUE(WaitFor([&] { return !modal->property("opened").toBool(); }));

    // An export into a folder that is not there: the error toast says so.
    const auto toasts = [&] { return window->GetToastHandler()->GetShown(); };
    const size_t before = toasts().size();
    model->downloadMessages(today, today, QDir::temp().filePath("no-such-folder-for-chats/chat.txt"));
    ASSERT_TRUE(WaitFor([&] { return toasts().size() > before; })) << log.Text();
    EXPECT_EQ(toasts().back().message, "Chat error: Failed to save a file");
    EXPECT_EQ(toasts().back().type, Toast::Type::Error);
    // The toast stands at the top, in the middle, over the room's name.
    const auto toastShown = [](const QImage& image) { return image.pixel(640, 45) != image.pixel(5, 45); };
    EXPECT_TRUE(Settled(*window, toastShown, QRect(320, 0, 640, 120))
                    .save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomChatSaveFailed.png")));

    // Closing with a draft discards it; closed by the panel's own button, the bar's button goes up.
    panel->SetEditingMessageContent("half a thought");
    auto* closeChat = panel->findChild<QQuickItem*>("chatCloseButton");
    ASSERT_NE(closeChat, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(closeChat, "clicked"));
    EXPECT_FALSE(screen->IsChatOpened());
    EXPECT_TRUE(panel->GetEditingMessageContent().isEmpty());
    EXPECT_FALSE(chatButton->property("buttonDown").toBool()) << "the chat closed from inside releases its button";

    // Five people knock: three cards and one for the rest; the participant panel lists them above
    // the room's publishers, and opening it takes the cards away. Opening it closed the chat.
    ParticipantListController* people = screen->GetParticipantList();
    WaitingParticipantListController* cards = screen->GetWaitingNotifications();
    ASSERT_TRUE(people && cards);
    for (int n = 1; n <= 5; ++n) {
        moderation->Push(QJsonObject{{"type", "dnd"},
                                     {"action", "participantRequestedAccess"},
                                     {"data", QJsonObject{{"profileId", QString("p-%1").arg(n)},
                                                          {"name", QString("Guest %1").arg(n)},
                                                          {"email", QString("guest%1@example.test").arg(n)},
                                                          {"authenticationMethod", n == 1 ? "none" : "guest"}}}});
    }
    ASSERT_TRUE(WaitFor([&] { return cards->GetParticipantCount() == 5; })) << log.Text();
    EXPECT_TRUE(Settled(*window, nullptr, Area(cards)).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomWaitingCards.png")));
    screen->SetChatOpened(true);
    screen->SetParticipantListOpened(true);
    EXPECT_TRUE(screen->IsParticipantListOpened());
    EXPECT_FALSE(screen->IsChatOpened()) << "one panel at a time";
    auto* peopleButton = screen->findChild<QQuickItem*>("peopleButton");
    ASSERT_NE(peopleButton, nullptr);
    EXPECT_TRUE(peopleButton->property("buttonDown").toBool());
    EXPECT_FALSE(chatButton->property("buttonDown").toBool());
    // The counts as the panel shows them once it has taken the room's state.
    EXPECT_TRUE(WaitFor([&] {
        return people->GetActiveParticipantCount() == 3 && people->GetContentStreamCount() == 1 && people->GetViewerCount() == 1;
    })) << people->GetActiveParticipantCount() << " active, " << people->GetContentStreamCount() << " content, "
        << people->GetViewerCount() << " watching";
    // Every section: the host, Bob and Dana publishing, Bob's screen as content, Carol watching.
    ASSERT_TRUE(WaitFor([&] {
        return people->GetPublisherRows().size() == 3 && people->GetContentRows().size() == 1 &&
               people->GetViewerRows().size() == 1;
    }));
    for (const auto& person : cards->GetParticipants())
        EXPECT_TRUE(person->property("hide").toBool()) << "seen in the panel";
    EXPECT_TRUE(Settled(*window, nullptr, Area(people)).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomParticipantPanel.png")));
    // The sections below the waiting people.
    std::vector<QQuickItem*> areas;
    FindItems(people, "participantListArea", areas);
    ASSERT_EQ(areas.size(), 1u);
    areas[0]->setProperty("contentY", std::max(0.0, areas[0]->property("contentHeight").toReal() - areas[0]->height()));
    EXPECT_TRUE(Settled(*window, nullptr, Area(people)).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomParticipantRows.png")));

    // The content row's menu opens in the window, beside its button: no window of its own.
    QQuickItem* contentRow = people->GetContentRows().begin()->second.data();
    ASSERT_NE(contentRow, nullptr);
    auto* rowButton = contentRow->findChild<QQuickItem*>("rowMenuButton");
    auto* rowMenu = contentRow->findChild<QObject*>("rowMenu");
    ASSERT_TRUE(rowButton && rowMenu);
    ASSERT_TRUE(rowButton->isVisible()) << "the host may act on Bob's screen";
    const auto windows = QGuiApplication::topLevelWindows().size();
    QTest::mouseMove(window.get(), Centre(rowButton));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(rowButton));
    ASSERT_TRUE(WaitFor([&] { return rowMenu->property("opened").toBool(); })) << "a click opens the row's menu";
    bool dropdown = false;
    for (const QMetaObject* type = rowMenu->metaObject(); type; type = type->superClass())
        dropdown |= QByteArray(type->className()).startsWith("HVDropdownPopup");
    EXPECT_TRUE(dropdown) << rowMenu->metaObject()->className();
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windows);
    // The item the popup is drawn as, in the window's overlay.
    auto* menuContent = rowMenu->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(menuContent && menuContent->parentItem());
    QQuickItem* menuItem = menuContent->parentItem();
    ASSERT_TRUE(WaitFor([&] { return menuItem->width() > 0; }));
    const QPointF menuAt = menuItem->mapToScene(QPointF());
    const QPointF buttonAt = rowButton->mapToScene(QPointF());
    EXPECT_NEAR(menuAt.x() + menuItem->width(), buttonAt.x(), 1) << "it ends where the button begins";
    EXPECT_NEAR(menuAt.y(), buttonAt.y() + 20, 1) << "just below the button's top";
    EXPECT_TRUE(Settled(*window, nullptr, Area(people)).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomParticipantRowMenu.png")));
    QMetaObject::invokeMethod(rowMenu, "close");
    ASSERT_TRUE(WaitFor([&] { return !rowMenu->property("visible").toBool(); }));

    // Closed by its own button, the participant panel releases the People button.
    auto* closePeople = people->findChild<QQuickItem*>("participantListCloseButton");
    ASSERT_NE(closePeople, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(closePeople, "clicked"));
    EXPECT_FALSE(screen->IsParticipantListOpened());
    EXPECT_FALSE(peopleButton->property("buttonDown").toBool());

    // Yesterday's message written during a recording: its badge tells the time in the recording the
    // room's recording manager fetched (agent 5 s in, written at 95 s), and opens it.
    screen->SetChatOpened(true);
    QQuickItem* badge = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        // Scrolled up to it (the list makes items only for the messages in view).
        area->setProperty("contentY", area->property("originY"));
        std::vector<QQuickItem*> messages;
        FindItems(panel, "chatMessageItem", messages);
        badge = nullptr;
        for (QQuickItem* message : messages)
            if (message->property("chatModelItem").toMap().value("messageID").toString() == "m-2") {
                std::vector<QQuickItem*> texts;
                FindItems(message, "recordingTimeText", texts);
                badge = texts.empty() ? nullptr : texts[0];
            }
        return badge && badge->isVisible() && badge->property("text").toString() == "01:30";
    })) << (badge ? badge->property("text").toString().toStdString() : std::string("no badge"));
    ASSERT_TRUE(WaitFor([&] {
        if (browser.opened.isEmpty())
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(badge));
        return !browser.opened.isEmpty();
    }));
    EXPECT_EQ(browser.opened.back().path(), "/room/hash-j/recordings/rec-7");
    EXPECT_EQ(browser.opened.back().query(), "startTime=95");
    screen->SetChatOpened(false);

    // Locked by the service: the bar and the top bar's lock follow; the host lifts it from the admin
    // menu, which asks the service.
    auto* topMenu = screen->findChild<TopMenuController*>(u"topMenuController"_qs);
    ASSERT_NE(topMenu, nullptr);
    auto* lockIcon = topMenu->findChild<QQuickItem*>("lockIcon");
    ASSERT_NE(lockIcon, nullptr);
    EXPECT_FALSE(bar->IsRoomLocked());
    EXPECT_FALSE(lockIcon->isVisible());
    moderation->Push(QJsonObject{{"type", "dnd"}, {"action", "startLockdown"}});
    ASSERT_TRUE(WaitFor([&] { return bar->IsRoomLocked() && topMenu->IsRoomLocked() && lockIcon->isVisible(); }))
        << log.Text();
    EXPECT_TRUE(Settled(*window, nullptr, Area(topMenu)).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomLocked.png")));
    auto* admin = screen->findChild<QQuickItem*>(u"adminButton"_qs);
    auto* adminMenu = screen->findChild<QObject*>(u"adminMenu"_qs);
    ASSERT_TRUE(admin && adminMenu);
    const auto openAdminMenu = [&] {
        return WaitFor([&] {
            QTest::mouseMove(window.get(), Centre(admin) + QPoint(1, 0));
            QTest::mouseMove(window.get(), Centre(admin));
            return adminMenu->property("opened").toBool();
        });
    };
    ASSERT_TRUE(openAdminMenu());
    auto* lockRow = adminMenu->findChild<QQuickItem*>(u"doNotDisturbRow"_qs);
    ASSERT_NE(lockRow, nullptr);
    ASSERT_TRUE(WaitFor([&] { return lockRow->isVisible() && lockRow->width() > 0; }));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(lockRow));
    ASSERT_TRUE(WaitFor([&] { return Sent("stopLockdown"); })) << log.Text();
    EXPECT_FALSE(bar->IsRoomLocked());
    EXPECT_TRUE(WaitFor([&] { return !lockIcon->isVisible(); }));
    EXPECT_EQ(SentCount("startLockdown"), 0) << "a lock told by the service is not asked for again";

    // A recording started here follows the media server and the service: loading until the agent
    // joins, then recording with the clock from the service's in-progress recording; the REC button
    // stops it.
    agentJoined = QDateTime::currentDateTimeUtc().addSecs(-60);
    room->GetRoomDialogs()->StartRecordingRequest(Halvoren::RecordingSettingsEntity());
    ASSERT_TRUE(WaitFor([&] { return !fake.RequestsTo(kRecordings + "start").empty(); }, 20000)) << log.Text();
    EXPECT_TRUE(topMenu->IsRecordingLoading());
    JoinOther("agent", 0, token, "RecordingAgent|core|agent");
    ASSERT_TRUE(WaitFor([&] { return topMenu->IsRecording(); }, 20000)) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return topMenu->GetRecordingTime() >= 60; }, 10000)) << topMenu->GetRecordingTime();
    EXPECT_LT(topMenu->GetRecordingTime(), 120);
    QTest::mouseMove(window.get(), QPoint(640, 300));
    EXPECT_TRUE(Settled(*window, nullptr, Area(topMenu)).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomRecording.png")));
    auto* rec = topMenu->findChild<QQuickItem*>("recordingButton");
    ASSERT_NE(rec, nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(rec));
    ASSERT_TRUE(WaitFor([&] { return !fake.RequestsTo(kRecordings + "stop").empty(); }, 20000)) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return topMenu->CanStartRecording(); }, 20000)) << log.Text();
    End(others.back());

    // The session ends: every stream of a participant who is not an admin goes, Bob's camera and
    // screen and Carol's presence; Dana's camera and the host's stay.
    ASSERT_TRUE(openAdminMenu());
    auto* endRow = adminMenu->findChild<QQuickItem*>(u"endSessionRow"_qs);
    ASSERT_NE(endRow, nullptr);
    ASSERT_TRUE(WaitFor([&] { return endRow->isVisible() && endRow->width() > 0; }));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(endRow));
    auto* endModal = screen->findChild<QObject*>(u"endSessionModal"_qs);
    ASSERT_NE(endModal, nullptr);
    ASSERT_TRUE(WaitFor([&] { return endModal->property("opened").toBool(); }));
    EXPECT_FALSE(Sent("roomEndSession")) << "asked first";
    QMetaObject::invokeMethod(endModal, "confirm");
    ASSERT_TRUE(WaitFor([&] { return Sent("roomEndSession"); })) << log.Text();
    const size_t shownToasts = toasts().size();
    moderation->Push(QJsonObject{
        {"type", "room"},
        {"action", "roomEndSessionAccepted"},
        {"data", QJsonObject{{"adminsIds", QJsonArray{QString::fromStdString(UserId("host")),
                                                      QString::fromStdString(UserId("dana"))}}}}});
    ASSERT_TRUE(WaitFor([&] { return toasts().size() > shownToasts; })) << log.Text();
    EXPECT_EQ(toasts().back().message, "Session successfully ended. All non-admin participants have been removed.");
    ASSERT_TRUE(WaitFor([&] { return bobCamera.kicked == 1 && bobShare.kicked == 1 && carol.kicked == 1; }, 20000))
        << log.Text();
    EXPECT_EQ(dana.kicked, 0);
    // The removed leave, as their clients do: the host's room keeps the admin and itself.
    for (size_t n = 0; n < 3; ++n)
        End(others[n]);
    ASSERT_TRUE(WaitFor([&] {
        return !room->HasStream(ParticipantId("bob")) && !room->HasStream(ScreenshareId("bs", "bob")) &&
               !room->HasStream(ParticipantId("carol"));
    }, 20000)) << log.Text();
    EXPECT_TRUE(room->HasStream(ParticipantId("dana")));
    EXPECT_TRUE(room->HasStream(room->GetLocalParticipantStreamID()));
    EXPECT_EQ(bobCamera.kicked + bobShare.kicked + carol.kicked + dana.kicked, 3) << "one removal each";
    // Two tiles left.
    auto* thumbnails = screen->findChild<ThumbnailsController*>(u"thumbnailsController"_qs);
    ASSERT_NE(thumbnails, nullptr);
    EXPECT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 2; }, 20000));
    // The top bar's count follows: the picture is taken once it shows the change.
    EXPECT_TRUE(Settled(*window, nullptr, Area(topMenu)).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomSessionEnded.png")));
}

} // namespace
} // namespace Halvoren::Test

#include "LiveRoomChatTest.moc"
