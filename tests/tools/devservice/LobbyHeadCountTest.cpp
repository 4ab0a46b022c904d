// The lobby of the development service's demo room in the real main window (Xvfb, lavapipe), on a
// computer without a microphone (no sound server answers): the head count, where the others whose channel
// to the demo room is open are counted, the person in the lobby is not, and one who goes drops out of
// the count the lobby shows; and the microphone shown off. The lobby's pictures are written to the
// screenshot folder.
#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

#include "DevService.h"
#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AccountService.h"
#include "backend/ModerationService.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "core/backend/FakeServiceFixture.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/LobbyView/LobbyController.h"
#include "support/gui/SignedInWindow.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

class LobbyHeadCountTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TrustTestCertificateAuthority();
        // No sound server answers here: the program finds no audio input at all.
        qputenv("PULSE_SERVER", QByteArray("unix:") + QDir::tempPath().toUtf8() + "/no-sound-server-" + QByteArray::number(getpid()));
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        Configuration::SetPropertyBool("DevelopmentSyntheticCamera", true);
    }
    static void TearDownTestSuite() { GUI_DestroyQtApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<DevService::Store>((folder.path() + "/devservice.sqlite").toStdString());
        server = std::make_unique<FakeService>();
        routes = std::make_unique<DevService::Routes>(*store, *server, "ws://127.0.0.1:9");
        PointTheClientAt(*server);
        host = std::make_unique<ShellTestHost>(QUrl(QString::fromStdString(server->BaseUrl())));
        NativeUICaller::Instance()->SetCallbacks(host->Table());
    }
    void TearDown() override
    {
        HalvorenApp::Instance()->DestroyMainWindow();
        window.reset();
        others.clear();
        SignOutForTest();
        routes.reset();
        server.reset();
        host.reset();
    }

    // A new guest signed in as the process's account; the channels and requests opened now are theirs.
    static void SignInAsGuest(const std::string& name)
    {
        auto api = Backend::BackendAPIService::Instance();
        api->GetAuthProvider()->Reset();
        Backend::Auth0CredentialsEntity credentials;
        credentials.accessToken = Value(api->GuestLogin("", name));
        credentials.expiresIn = QDateTime::currentDateTimeUtc().addSecs(3600);
        api->GetAuthProvider()->SetAuthTokens(credentials, false);
        Backend::AccountService::Instance()->UpdateAccountInfo(Value(api->GetAccountInfo()));
    }
    std::string DemoRoomId() const
    {
        const auto room = store->RoomByHash(DevService::Store::kDemoRoomHash);
        return room ? room->id : "";
    }
    // Someone else in the demo room, by their open moderation channel.
    bool OtherInTheRoom(const std::string& name)
    {
        SignInAsGuest(name);
        others.push_back(std::make_unique<Backend::ModerationService>(DemoRoomId()));
        return WaitFor([&] { return others.back()->IsConnected(); });
    }
    LobbyController* OpenLobby()
    {
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1200, 720);
        window->show();
        if (!WaitFor([&] { return window->IsQmlReady(); }))
            return nullptr;
        window->LoadLobbyView(DevService::Store::kDemoRoomHash, RoomMode::Conference, false);
        const std::shared_ptr<LiveRoom> room = window->GetLiveRoom().lock();
        if (!room || !WaitFor([&] { return room->IsInitialized() && room->GetLobbyView(); }))
            return nullptr;
        return room->GetLobbyView();
    }
    static QString CountText(LobbyController& lobby)
    {
        auto* label = lobby.findChild<QQuickItem*>(QStringLiteral("lobbyParticipants"));
        return label ? label->property("text").toString() : QStringLiteral("(missing)");
    }

    QTemporaryDir folder;
    std::unique_ptr<DevService::Store> store;
    std::unique_ptr<FakeService> server;
    std::unique_ptr<DevService::Routes> routes;
    std::unique_ptr<ShellTestHost> host;
    std::vector<std::unique_ptr<Backend::ModerationService>> others;
    std::shared_ptr<MainWindow> window;
};

TEST_F(LobbyHeadCountTest, TheLobbyCountsTheOthersInTheRoomAndFollowsOneWhoLeaves)
{
    ASSERT_TRUE(OtherInTheRoom("Ada"));
    ASSERT_TRUE(OtherInTheRoom("Bo"));
    SignInAsGuest("Noor");
    LobbyController* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    // The lobby's own channel is open by now: it is not one of those in the room.
    ASSERT_TRUE(WaitFor([&] { return routes->Moderation().Participants(DemoRoomId()) == 3; }));
    EXPECT_TRUE(WaitFor([&] { return CountText(*lobby) == QStringLiteral("2 participants in the room"); }))
        << CountText(*lobby).toStdString();
    SaveWindowPicture(*window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), QStringLiteral("lobby-head-count"));

    // Bo goes: the service tells the lobby, which asks again.
    others.pop_back();
    EXPECT_TRUE(WaitFor([&] { return CountText(*lobby) == QStringLiteral("1 participant in the room"); }))
        << CountText(*lobby).toStdString();
}

// Without a microphone the lobby's preview button and its picker show the microphone off (whatever the
// stored choice says), and the button takes no click.
TEST_F(LobbyHeadCountTest, WithoutAMicrophoneTheLobbyShowsItOff)
{
    SignInAsGuest("Noor");
    LobbyController* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    auto* button = lobby->findChild<QQuickItem*>(QStringLiteral("previewMicButton"));
    auto* picker = lobby->findChild<QQuickItem*>(QStringLiteral("micComboBoxInput"));
    ASSERT_TRUE(button && picker);
    ASSERT_TRUE(WaitFor([&] { return picker->property("displayText").toString() == QStringLiteral("Default: None"); }))
        << picker->property("displayText").toString().toStdString();
    ASSERT_TRUE(Configuration::GetPropertyBool(Configuration::MicEnabledConfigKey, true)) << "the stored choice is on";
    const auto crossed = [](QQuickItem* item) { return item->property("iconSource").toString().endsWith(QStringLiteral("/microphone_crossed.svg")); };
    EXPECT_TRUE(crossed(button)) << button->property("iconSource").toString().toStdString();
    EXPECT_TRUE(button->property("buttonDown").toBool()) << "the button looks on";
    EXPECT_TRUE(button->property("disabled").toBool()) << "the button takes clicks";
    EXPECT_TRUE(crossed(picker)) << picker->property("iconSource").toString().toStdString();
    SaveWindowPicture(*window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), QStringLiteral("lobby-without-a-microphone"));
}

} // namespace
} // namespace Halvoren::Test
