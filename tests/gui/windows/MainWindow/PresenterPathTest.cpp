// The presenter path end to end on the real main window: a presenter application's room record
// leads through the lobby, which enters by itself, into the live room joined on the stock video room
// of Janus in the test's network namespace; the session ending returns to the dashboard. The account
// comes from the local fake service, the shell's table is the test's own.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/DashboardView/Dashboard.h"
#include "modules/DashboardView/DashboardViewController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/LobbyView/LobbyController.h"
#include "modules/Login/PresenterRoomInfo.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

const QJsonObject kAccount{{"id", "u-presenter"}, {"email", "noor@example.test"}, {"displayName", "Noor"},
                           {"deviceId", "dev-3"}, {"isUserAuthVerified", true}, {"isUserGuest", false}};

class PresenterPath : public JanusSuite<PresenterPath> {
protected:
    static void SetUpTestSuite()
    {
        TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new FakeService();
        fake->On("GET", "/auth/accounts/me", [](const ReceivedRequest&) { return FakeResponse::Data(kAccount); });
        fake->SetFallback([](const ReceivedRequest&) { return FakeResponse::Data(QJsonArray()); });
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake->PortText());
        auto api = Backend::BackendAPIService::Instance();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        api->ReloadConnectionConfig();
        host = new ShellTestHost();
        NativeUICaller::Instance()->SetCallbacks(host->Table());
        StartServer({}); // the stock video room, as a presenter application's server has it
    }
    static void TearDownTestSuite()
    {
        HalvorenApp::Instance()->DestroyMainWindow();
        server.reset();
        delete host;
        delete fake;
        GUI_DestroyQtApp();
    }
    void TearDown() override
    {
        for (auto& connection : others) {
            connection->Disconnect();
            connection->Terminate();
        }
        for (const auto& client : otherClients)
            client->streams.incoming->ShutDown();
    }

    // Another client makes the room on the stock video room and publishes into it.
    void JoinOther(const std::string& user, const std::string& roomNumber)
    {
        RoomStreams streams{std::make_shared<IncomingStreamManager>(), std::make_shared<OutgoingStreamManager>()};
        const auto delegate = std::make_shared<OtherClient>(user, ParticipantId(user), streams);
        otherClients.push_back(delegate);
        streams.incoming->Init(delegate);
        streams.outgoing->Init(delegate);
        streams.outgoing->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
        ServerConnectionParameters serverParameters;
        serverParameters.signalingUrl = server->Url();
        serverParameters.serverKind = 3;
        GenericJanusVideoRoomParameters room;
        room.roomId = roomNumber;
        auto connection = std::make_shared<VideoRoomConnection>(streams, delegate, serverParameters, room, true,
                                                                SubscriptionOptions());
        connection->Init();
        ASSERT_TRUE(connection->Connect());
        ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; }, 20000));
        others.push_back(connection);
    }

    static inline FakeService* fake = nullptr;
    static inline ShellTestHost* host = nullptr;
    RoomMediaServices services;
    std::vector<std::shared_ptr<OtherClient>> otherClients;
    std::vector<std::shared_ptr<VideoRoomConnection>> others;
};

TEST_F(PresenterPath, ARoomRecordLeadsThroughTheLobbyIntoThePresenterRoomAndBack)
{
    DebugLog log;
    Backend::AccountService::Instance()->UpdateAccountInfo(*Backend::AccountInfoEntity::Create(kAccount));
    const auto window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
    window->resize(640, 360);
    window->Start(std::nullopt);
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }, 30000));
    JoinOther("other", "1234");
    if (HasFatalFailure())
        return;

    window->LoadStreamToPresenter(PresenterRoomInfo{1, server->Url(), "presenter-token", "1234", "pin-4321"});
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Lobby) << "the lobby while the room is joined";
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::LiveRoom; }, 30000))
        << log.Text();
    auto room = window->GetLiveRoom().lock();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->GetRoomID(), "1234");
    EXPECT_EQ(room->GetRoomOptions().type, 2);
    EXPECT_EQ(room->GetRoomMode(), RoomMode::StreamOnly);
    EXPECT_TRUE(log.Contains("Room join sequence complete (not subscribing or publishing)")) << log.Text();
    // A presenter session has none of a service room's moderation or chat.
    EXPECT_EQ(room->GetModerationService(), nullptr);
    EXPECT_EQ(room->GetChatService(), nullptr);
    EXPECT_NE(room->GetStreamPlaybackManager(), nullptr) << "the joined room's services are there";

    // Another presenter record while the room runs changes nothing.
    window->LoadStreamToPresenter(PresenterRoomInfo{1, server->Url(), "", "9999", ""});
    EXPECT_EQ(window->GetLiveRoom().lock(), room);

    // The session ends: back to the dashboard, the session released.
    const std::weak_ptr<LiveRoom> session = room;
    room.reset();
    window->RoomSessionEnded();
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }, 30000));
    EXPECT_TRUE(WaitFor([&] { return session.expired(); })) << "only the window owned the session";
    EXPECT_FALSE(log.Contains("pin-4321"));
    EXPECT_FALSE(log.Contains("presenter-token"));
}

// A generic video room's address, which only the dashboard object takes: its lobby shows and waits for
// the person, who enters the room given by the address's first "room_id".
TEST_F(PresenterPath, AGenericRoomAddressShowsItsLobbyWhichEntersOnlyWhenAsked)
{
    DebugLog log;
    Backend::AccountService::Instance()->UpdateAccountInfo(*Backend::AccountInfoEntity::Create(kAccount));
    std::shared_ptr<MainWindow> window = HalvorenApp::Instance()->GetMainWindow().lock();
    if (!window) {
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(640, 360);
        window->Start(std::nullopt);
    } else {
        window->LoadDashboard();
    }
    DashboardViewController* view = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        view = window->GetCurrentScreen() == MainWindowScreen::Dashboard && window->GetRoot()
                   ? window->GetRoot()->findChild<DashboardViewController*>()
                   : nullptr;
        return view && view->GetDashboard();
    }, 30000));
    JoinOther("other-generic", "1234");
    if (HasFatalFailure())
        return;

    view->GetDashboard()->JoinGenericJanusVideoRoom(server->Url() + "?room_id=1234&room_id=9999&pin=4321");
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Lobby);
    auto room = window->GetLiveRoom().lock();
    ASSERT_TRUE(room);
    ASSERT_TRUE(WaitFor([&] { return room->IsInitialized() && room->GetLobbyView() && room->GetLobbyView()->IsInitialized(); }, 30000))
        << log.Text();
    EXPECT_EQ(room->GetRoomID(), "1234");
    EXPECT_TRUE(log.Contains("Connecting to Janus video room 1234 using signaling URL ")) << log.Text();
    // Joined, the lobby stays until the person enters.
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Lobby);
    room->GetLobbyView()->requestEnterRoom();
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::LiveRoom; }, 30000)) << log.Text();
    EXPECT_EQ(window->GetLiveRoom().lock(), room);

    room.reset();
    window->RoomSessionEnded();
    EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }, 30000));
}

} // namespace
} // namespace Halvoren::Test
