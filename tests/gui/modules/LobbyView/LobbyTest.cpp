// The lobby in the real main window (Xvfb, lavapipe) against the fake service and its moderation
// channel: a locked room the user may not join asks the host once and waits; an answer about someone
// else changes nothing; the own approval, the room's unlocking or the own denial end the wait; without a
// moderation channel the press warns and waits for nothing; a second Init doubles no connection; the
// enter-at-once flag asks once, on the first InitCompleted. The screens are written to the screenshot
// folder.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTest>
#include <QJsonDocument>
#include <QQuickItem>
#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AccountService.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/ModerationService.h"
#include "config/Configuration.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/LobbyView/LobbyController.h"
#include "modules/Renderer/VideoFrameController.h"
#include "support/FakeModeration.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/ServiceJson.h"
#include "support/WaitFor.h"
#include "support/gui/PersonAtTheScreen.h"
#include "support/gui/SignedInWindow.h"
#include "windows/MainWindow/MainWindow.h"
#include "windows/SupportChatWindow/SupportChatWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

namespace LobbyTesting {

const std::string kHash = "hash-l";
const QString kAccessPath = QStringLiteral("/admin-api/api/rooms/byHash/hash-l/access");
const std::string kUser = "u-1";

// The room's access: locked (do-not-disturb) or not, and whether the user may join anyway.
// A viewer only: a room in view-only mode and a user who may not publish.
QJsonObject Access(bool locked, bool canJoin, bool viewerOnly = false)
{
    return QJsonObject{
        {"room", QJsonObject{{"id", "room-l"}, {"hash", "hash-l"}, {"displayName", "Grade"},
                             {"participants", QJsonArray{QJsonObject{{"id", "p1"}}, QJsonObject{{"id", "p2"}}}},
                             {"roomState", QJsonObject{{"isDndActive", locked}, {"isViewOnlyMode", viewerOnly}}}}},
        {"user", QJsonObject{{"canJoinRoom", canJoin}, {"hasAccess", true}, {"canPublish", !viewerOnly},
                             {"permissions", QJsonObject{}}}}};
}

// What another client of the X server reads from the clipboard selection as UTF-8 text, asked the
// way a paste asks; empty when nobody owns it or no answer comes. The owner answers on this thread's
// event loop, which keeps running while the answer is awaited.
QString ReadXClipboard()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return {};
    }
    const auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_atom_t clipboard = atom("CLIPBOARD"), utf8 = atom("UTF8_STRING"), target = atom("HALVOREN_PASTE");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t requestor = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    xcb_convert_selection(c, requestor, clipboard, utf8, target, XCB_CURRENT_TIME);
    xcb_flush(c);
    QString text;
    bool answered = false;
    WaitFor([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                answered = true;
                if (reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_ATOM_NONE) {
                    auto* reply = xcb_get_property_reply(
                        c, xcb_get_property(c, 1, requestor, target, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
                    if (reply)
                        text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                                 xcb_get_property_value_length(reply));
                    std::free(reply);
                }
            }
            std::free(event);
        }
        return answered;
    });
    xcb_destroy_window(c, requestor);
    xcb_disconnect(c);
    return text;
}

QImage Save(QWindow& window, const QString& name)
{
    return HT::SaveWindowPicture(window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), name);
}

class LobbyTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new HT::FakeService();
        moderation = new HT::FakeModeration(*fake);
        fake->On("GET", kAccessPath, [](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(access); });
        fake->On("GET", "/auth/accounts/me", [](const HT::ReceivedRequest&) {
            return HT::FakeResponse::Data(QJsonObject{{"id", QString::fromStdString(kUser)}, {"displayName", "Noor"},
                                                      {"email", "noor@example.test"}});
        });
        fake->SetFallback([](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(QJsonArray()); });
        // The lavfi camera stands in for a real one: the lobby previews it.
        Configuration::SetPropertyBool("DevelopmentSyntheticCamera", true);
        HT::PointTheClientAt(*fake);
        host = new HT::ShellTestHost(QUrl(QString::fromStdString(fake->BaseUrl())));
        NativeUICaller::Instance()->SetCallbacks(host->Table());
    }
    static void TearDownTestSuite()
    {
        HalvorenApp::Instance()->DestroyMainWindow();
        delete host;
        delete moderation;
        delete fake;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        HT::SignInForTest(kUser);
        access = Access(true, false);
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1200, 720);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }));
        fake->ClearRequests();
    }
    void TearDown() override
    {
        HalvorenApp::Instance()->DestroyMainWindow();
        window.reset();
    }

    // The lobby of the room, its room initialised and its moderation channel open.
    LobbyController* OpenLobby(bool enterWhenReady = false)
    {
        const size_t connections = moderation->Connections();
        window->LoadLobbyView(kHash, RoomMode::Conference, enterWhenReady);
        room = window->GetLiveRoom().lock();
        if (!room || !WaitFor([&] { return room->IsInitialized(); }))
            return nullptr;
        if (!moderation->WaitForConnections(connections + 1))
            return nullptr;
        const auto service = room->GetModerationService();
        if (!service || !WaitFor([&] { return service->IsConnected(); }))
            return nullptr;
        return room->GetLobbyView();
    }
    static size_t AccessRequestFrames()
    {
        size_t count = 0;
        for (const QByteArray& frame : moderation->BinaryFrames()) {
            const QJsonObject message = QJsonDocument::fromJson(frame).object();
            count += message.value("type") == "dnd" && message.value("action") == "requestAccess";
        }
        return count;
    }
    static void Answer(const char* action, const std::string& profileId)
    {
        moderation->Push(HT::ServiceJson::ModerationEvent(
            "dnd", action, QJsonObject{{"profileId", QString::fromStdString(profileId)}}));
    }
    QString EnterButtonText(LobbyController& lobby)
    {
        auto* button = lobby.findChild<QQuickItem*>(QStringLiteral("enterRoomButton"));
        if (!button)
            return QStringLiteral("(missing)");
        return button->property(button->property("clicked").toBool() ? "actionTextClicked" : "actionText").toString();
    }

    static inline HT::FakeService* fake = nullptr;
    static inline HT::FakeModeration* moderation = nullptr;
    static inline HT::ShellTestHost* host = nullptr;
    static inline QJsonObject access;
    std::shared_ptr<MainWindow> window;
    std::shared_ptr<LiveRoom> room;
};

// A locked room the user may not join: one request, then the answers in turn.
TEST_F(LobbyTest, ALockedRoomAsksTheHostOnceAndFollowsOnlyTheOwnAnswer)
{
    struct Case {
        const char* name;
        std::function<void()> answer;
        LobbyController::ViewState end;
        const char* screenshot;
    };
    const std::vector<Case> cases{
        {"approved", [] { Answer("participantApproved", kUser); }, LobbyController::ViewState::LoadingRoom,
         "lobby-loading"},
        {"denied", [] { Answer("participantDenied", kUser); }, LobbyController::ViewState::AccessDenied,
         "lobby-access-denied"},
        {"the room unlocked", [] { moderation->Push(HT::ServiceJson::ModerationEvent("dnd", "stopLockdown")); },
         LobbyController::ViewState::LoadingRoom, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LobbyController* lobby = OpenLobby();
        ASSERT_NE(lobby, nullptr);
        EXPECT_TRUE(lobby->IsRoomLocked());
        EXPECT_EQ(lobby->GetParticipantsNumber(), 2);
        EXPECT_EQ(EnterButtonText(*lobby).toStdString(), "Request to enter room");
        const size_t before = AccessRequestFrames();
        // The person presses the button; a second press asks nothing more.
        auto* button = lobby->findChild<QQuickItem*>(QStringLiteral("enterRoomButton"));
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "clicked");
        QMetaObject::invokeMethod(button, "clicked");
        EXPECT_TRUE(lobby->IsWaitingForAccess());
        ASSERT_TRUE(WaitFor([&] { return AccessRequestFrames() == before + 1; }))
            << moderation->BinaryFrames().size() << " " << moderation->TextFrames().size() << " "
            << (moderation->BinaryFrames().empty() ? "" : moderation->BinaryFrames().back().toStdString());
        WaitFor([] { return false; }, 150);
        EXPECT_EQ(AccessRequestFrames(), before + 1);
        EXPECT_TRUE(lobby->IsWaitingForAccess());
        EXPECT_EQ(lobby->GetViewState(), LobbyController::ViewState::Lobby);
        EXPECT_EQ(EnterButtonText(*lobby).toStdString(), "Waiting for the host to respond");
        // Someone else's answers leave the request waiting.
        Answer("participantApproved", "someone-else");
        Answer("participantDenied", "someone-else");
        WaitFor([] { return false; }, 200);
        EXPECT_TRUE(lobby->IsWaitingForAccess());
        EXPECT_EQ(lobby->GetViewState(), LobbyController::ViewState::Lobby);
        const size_t accessAsked = fake->RequestsTo(kAccessPath).size();
        HT::LogTail answered;
        c.answer();
        ASSERT_TRUE(WaitFor([&] { return lobby->GetViewState() == c.end; }));
        EXPECT_FALSE(lobby->IsWaitingForAccess());
        if (c.end == LobbyController::ViewState::LoadingRoom) {
            // The room's information is read again on the way in.
            EXPECT_TRUE(WaitFor([&] { return fake->RequestsTo(kAccessPath).size() > accessAsked; }));
            EXPECT_TRUE(answered.Contains("Entering the room")) << "the room is not connecting";
        } else {
            EXPECT_FALSE(answered.Contains("Entering the room"));
        }
        if (c.screenshot) {
            Save(*window, QString::fromUtf8(c.screenshot));
        }
        window->LoadDashboard();
        ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }));
        room.reset();
    }
}

// A locked room the user may join anyway, and an open room, are entered without asking.
TEST_F(LobbyTest, WhoMayJoinEntersWithoutAsking)
{
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked, may join" : "open");
        access = Access(locked, locked);
        LobbyController* lobby = OpenLobby();
        ASSERT_NE(lobby, nullptr);
        EXPECT_EQ(EnterButtonText(*lobby).toStdString(), "Enter room");
        if (!locked) {
            // The chosen camera moves in the preview, read back from the X server.
            auto* preview = lobby->findChild<VideoFrameController*>(QStringLiteral("capturerController"));
            ASSERT_NE(preview, nullptr);
            ASSERT_TRUE(WaitFor([&] { return preview->IsFrameAvailable(); }));
            const QRect area = preview->mapRectToScene(QRectF(0, 0, preview->width(), preview->height())).toRect();
            const QImage first = Save(*window, QStringLiteral("lobby-conference")).copy(area);
            const QImage second = Save(*window, QStringLiteral("lobby-conference")).copy(area);
            EXPECT_NE(first, second) << "the preview stands still";
            int coloured = 0;
            for (int y = 0; y < second.height(); y += 4)
                for (int x = 0; x < second.width(); x += 4)
                    coloured += QColor(second.pixel(x, y)).saturation() > 80;
            EXPECT_GT(coloured, 100) << "no camera picture in the preview";
        }
        const size_t before = AccessRequestFrames();
        HT::LogTail log;
        // The person clicks beside the lobby's controls and presses Return: it enters as the button does.
        HT::PersonAtTheScreen person;
        person.ClickAt(window->mapToGlobal(QPoint(30, window->height() / 2)));
        person.Key(HT::Keysym::kReturn);
        EXPECT_TRUE(WaitFor([&] { return lobby->GetViewState() == LobbyController::ViewState::LoadingRoom; }, 5000))
            << "Return did not enter";
        EXPECT_TRUE(log.Contains("Entering the room"));
        EXPECT_FALSE(lobby->IsWaitingForAccess());
        EXPECT_EQ(AccessRequestFrames(), before);
        window->LoadDashboard();
        ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }));
        room.reset();
    }
}

// A room without a moderation channel (a plain video room) that is locked: the press asks nobody, says so
// in the log, and neither waits nor leaves the lobby; the button reads the plain text and asks no more.
TEST_F(LobbyTest, ALockedRoomWithoutModerationWarnsAndDoesNotWait)
{
    HT::LogTail log;
    window->LoadGenericJanusVideoRoom({"wss://127.0.0.1:9/janus", "token", "4321", ""});
    room = window->GetLiveRoom().lock();
    ASSERT_TRUE(room);
    ASSERT_TRUE(WaitFor([&] { return room->IsInitialized(); }));
    LobbyController* lobby = room->GetLobbyView();
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(room->GetModerationService(), nullptr);
    EXPECT_TRUE(lobby->IsInitialized()) << "the lobby opens without the channel";
    EXPECT_TRUE(log.Contains("Moderation service not initialized"));
    room->SetRoomLocked(true);
    EXPECT_TRUE(lobby->IsRoomLocked());
    auto* button = lobby->findChild<QQuickItem*>(QStringLiteral("enterRoomButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(EnterButtonText(*lobby).toStdString(), "Request to enter room");
    const size_t knocks = AccessRequestFrames();
    HT::LogTail pressed;
    QSignalSpy waiting(lobby, &LobbyController::IsWaitingForAccessChanged);
    QMetaObject::invokeMethod(button, "clicked");
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_TRUE(pressed.Contains("Moderation service not initialized"));
    EXPECT_FALSE(pressed.Contains("Entering the room"));
    EXPECT_EQ(waiting.count(), 0);
    EXPECT_FALSE(lobby->IsWaitingForAccess());
    EXPECT_EQ(lobby->GetViewState(), LobbyController::ViewState::Lobby);
    EXPECT_EQ(EnterButtonText(*lobby).toStdString(), "Enter room");
    EXPECT_EQ(AccessRequestFrames(), knocks);
}

TEST_F(LobbyTest, ASecondInitDoublesNothing)
{
    LobbyController* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    lobby->Init();
    QSignalSpy count(lobby, &LobbyController::LobbyParticipantCountChanged);
    QSignalSpy name(lobby, &LobbyController::RoomNameChanged);
    room->SetLobbyParticipantCount(5);
    room->SetRoomName("Conform");
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(lobby->GetParticipantsNumber(), 5);
    EXPECT_EQ(lobby->GetRoomName(), QStringLiteral("Conform"));
    // A viewer only in a room now open: the theatre pill and the viewer's button text.
    access = Access(false, false, true);
    room->UpdateRoomInformation();
    ASSERT_TRUE(WaitFor([&] { return !lobby->IsRoomLocked(); }));
    EXPECT_EQ(lobby->GetRoomModeValue(), static_cast<int>(RoomMode::ViewOnly));
    EXPECT_EQ(EnterButtonText(*lobby).toStdString(), "Enter room as a viewer");
    auto* pill = lobby->findChild<QQuickItem*>(QStringLiteral("theaterModePill"));
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isVisible());
    Save(*window, QStringLiteral("lobby-view-only"));
}

// The top bar names the signed-in user and the room; its live chat opens the support chat for this room.
TEST_F(LobbyTest, TheTopBarsLiveChatIsTheSupportChatOfThisRoom)
{
    // A closed port of this machine: the chat page loads nothing from outside.
    Configuration::SetPropertyString("ChatSupportURL", "http://127.0.0.1:1/support-chat");
    access = Access(false, true);
    LobbyController* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    auto* topBar = lobby->findChild<LobbyTopBarController*>(QStringLiteral("topBarController"));
    ASSERT_NE(topBar, nullptr);
    EXPECT_EQ(topBar->GetRoomName(), QStringLiteral("Grade"));
    EXPECT_EQ(topBar->GetRoomId(), QStringLiteral("room-l"));
    EXPECT_EQ(topBar->GetUserId(), QString::fromStdString(kUser));
    QMetaObject::invokeMethod(topBar, "showLiveChatModal");
    SupportChatWindow* chat = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWindow* shown : QGuiApplication::topLevelWindows()) {
            if (auto* found = dynamic_cast<SupportChatWindow*>(shown); found && found->isVisible())
                chat = found;
        }
        return chat != nullptr;
    }));
    ASSERT_NE(chat->GetContentItem(), nullptr);
    const QUrl page = chat->GetContentItem()->property("url").toUrl();
    const QUrlQuery query(page);
    EXPECT_EQ(page.path(), QStringLiteral("/support-chat"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("room_name"), QUrl::FullyDecoded), QStringLiteral("Grade"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("room_url"), QUrl::FullyDecoded),
              QStringLiteral("https://127.0.0.1/rooms/hash-l"));
    HalvorenApp::Instance()->DestroySupportChatModal();
}

// Enter at once: the lobby shows the loading screen and asks once, on the first InitCompleted only.
TEST_F(LobbyTest, EnterAtOnceAsksOnceOnTheFirstInitCompleted)
{
    access = Access(false, false);
    HT::LogTail log;
    window->LoadLobbyView(kHash, RoomMode::Conference, true);
    room = window->GetLiveRoom().lock();
    ASSERT_TRUE(room);
    LobbyController* lobby = room->GetLobbyView();
    ASSERT_NE(lobby, nullptr);
    EXPECT_FALSE(room->IsInitialized());
    EXPECT_EQ(lobby->GetViewState(), LobbyController::ViewState::LoadingRoom);
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Entering the room"); }));
    Q_EMIT room->InitCompleted();
    WaitFor([] { return false; }, 200);
    const std::string text = log.Text();
    size_t entries = 0;
    for (size_t at = text.find("Entering the room"); at != std::string::npos; at = text.find("Entering the room", at + 1))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// The link row copies the room's whole link, not its elided text, to the X clipboard another program
// pastes from, and says so for a while.
TEST_F(LobbyTest, TheRoomLinkReachesTheClipboardWhole)
{
    access = Access(false, false);
    LobbyController* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    const QString link = lobby->GetRoomLink();
    ASSERT_FALSE(link.isEmpty());
    auto* area = lobby->findChild<QQuickItem*>(QStringLiteral("copyRoomLink"));
    auto* shown = lobby->findChild<QQuickItem*>(QStringLiteral("roomLink"));
    ASSERT_TRUE(area && shown);
    ASSERT_TRUE(WaitFor([&] { return area->isVisible() && area->width() > 0; }));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const QPointF centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_TRUE(WaitFor([&] { return shown->property("text").toString() == QStringLiteral("Link copied to clipboard"); }));
    EXPECT_EQ(ReadXClipboard(), link);
    // Afterwards the row shows the link again.
    EXPECT_TRUE(WaitFor([&] { return shown->property("text").toString() != QStringLiteral("Link copied to clipboard"); },
                        10000));
}

} // namespace LobbyTesting
