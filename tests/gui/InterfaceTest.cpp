// The library as the program drives it through its GUI_ functions: links before and after the main
// window exists, sign-in answers in both directions, and whole lives of the application, under Xvfb on
// lavapipe with the validation layer reporting into the test.
#include <QGuiApplication>
#include <QVulkanInstance>
#include <gtest/gtest.h>

#include <memory>

#include "HalvorenApp.h"
#include "Interface.h"
#include "ShellTestHost.h"
#include "backend/Auth0Service.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "log/Logger.h"
#include "modules/RoomAccessView/RoomAccessViewController.h"
#include "render/VulkanContext.h"
#include "support/FakeService.h"
#include "support/WaitFor.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

namespace {

// Links to the service in use: another host would first ask to switch servers.
const std::string kRoomA = "https://127.0.0.1/rooms/11111111-2222-4333-8444-555555555555";
const std::string kRoomB = "https://127.0.0.1/rooms/66666666-7777-4888-9999-aaaaaaaaaaaa";
const std::string kRoomC = "https://127.0.0.1/accept_special_invite/CODE7?roomId=bbbbbbbb-cccc-4ddd-8eee-ffffffffffff";

std::vector<std::string> validationErrors;
bool RecordValidationMessage(VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT, uint64_t, size_t, int32_t,
                             const char* layerPrefix, const char* message)
{
    if (flags & VK_DEBUG_REPORT_ERROR_BIT_EXT)
        validationErrors.push_back(std::string(layerPrefix) + ": " + message);
    return false;
}

void InstallValidationFilter()
{
    if (QVulkanInstance* instance = Render::VulkanContext::GetContext(0)->GetInstance())
        instance->installDebugOutputFilter(RecordValidationMessage);
}

// One life of the application: created, pointed at a fake of the service (signed out, every request
// refused), destroyed at the end.
class AppLife {
public:
    AppLife()
    {
        GUI_CreateQtApp();
        fake = std::make_unique<HT::FakeService>();
        fake->SetFallback([](const HT::ReceivedRequest&) {
            return HT::FakeResponse::Errors(QJsonObject{{"message", "not signed in"}}, 401);
        });
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake->PortText());
        auto api = Backend::BackendAPIService::Instance();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        api->ReloadConnectionConfig();
        InstallValidationFilter();
        host = std::make_unique<HT::ShellTestHost>();
    }
    ~AppLife()
    {
        host.reset();
        fake.reset();
        GUI_DestroyQtApp();
        for (const std::string& error : validationErrors)
            ADD_FAILURE() << error;
        validationErrors.clear();
    }
    std::shared_ptr<MainWindow> Window() { return HalvorenApp::Instance()->GetMainWindow().lock(); }
    // The screen the main window shows once its scene is ready.
    MainWindowScreen WaitForScreen(MainWindowScreen wanted)
    {
        WaitFor([&] { return Window() && Window()->GetCurrentScreen() == wanted; });
        return Window() ? Window()->GetCurrentScreen() : MainWindowScreen::None;
    }
    // Whether the room access screen asked last for this room: its access by hash, or the validation
    // of a special invite to it.
    bool AskedForRoom(const QString& reference)
    {
        return WaitFor([&] {
            QString last;
            for (const auto& request : fake->Requests()) {
                const QString path = request.url.path();
                if (path.contains(QStringLiteral("/rooms/byHash/")) && path.endsWith(QStringLiteral("/access")))
                    last = path.section(QLatin1Char('/'), -2, -2);
                else if (path.endsWith(QStringLiteral("/invites/special/validateSpecial")))
                    last = path.section(QLatin1Char('/'), -4, -4);
            }
            return last == reference;
        });
    }

    std::unique_ptr<HT::FakeService> fake;
    std::unique_ptr<HT::ShellTestHost> host;
};

class InterfaceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        Logger::SetConsoleLogLevel(Logger::Debug);
    }
};

TEST_F(InterfaceTest, LinksWaitForTheMainWindowAndOnlyTheLatestProductLinkIsKept)
{
    // Before the application exists.
    EXPECT_FALSE(GUI_HandleLink(kRoomA.c_str()));
    AppLife life;
    EXPECT_EQ(GUI_GetQtAppView(), nullptr);
    // Between creation and presentation: the later link wins, text that is no link changes nothing.
    EXPECT_FALSE(GUI_HandleLink(kRoomB.c_str()));
    EXPECT_FALSE(GUI_HandleLink("https://web.example/pricing"));
    EXPECT_FALSE(GUI_HandleLink(""));
    GUI_PresentQtApp(nullptr, life.host->Table());
    ASSERT_NE(GUI_GetQtAppView(), nullptr);
    EXPECT_EQ(reinterpret_cast<quintptr>(GUI_GetQtAppView()), life.Window()->winId());
    ASSERT_EQ(life.WaitForScreen(MainWindowScreen::RoomAccess), MainWindowScreen::RoomAccess);
    EXPECT_TRUE(life.AskedForRoom(QStringLiteral("66666666-7777-4888-9999-aaaaaaaaaaaa")));
    // After presentation the main window answers at once.
    EXPECT_TRUE(GUI_HandleLink(kRoomC.c_str()));
    EXPECT_TRUE(life.AskedForRoom(QStringLiteral("bbbbbbbb-cccc-4ddd-8eee-ffffffffffff")));
    EXPECT_FALSE(GUI_HandleLink("https://web.example/pricing"));
    // Nothing was left pending: a new main window starts without a link (signed out: sign-in).
    GUI_PresentQtApp(reinterpret_cast<const void*>(quintptr(1)), life.host->Table());
    EXPECT_EQ(life.WaitForScreen(MainWindowScreen::Login), MainWindowScreen::Login);
}

TEST_F(InterfaceTest, PresentingIntoTheMainWindowsOwnViewKeepsTheWindowAndStartsNothing)
{
    AppLife life;
    GUI_PresentQtApp(nullptr, life.host->Table());
    ASSERT_EQ(life.WaitForScreen(MainWindowScreen::Login), MainWindowScreen::Login);
    const std::shared_ptr<MainWindow> window = life.Window();
    // The library made no window for this handle; starting "it" was a null dereference.
    GUI_PresentQtApp(GUI_GetQtAppView(), life.host->Table());
    EXPECT_EQ(life.Window(), window);
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Login);
}

TEST_F(InterfaceTest, CredentialsAndTheirExpiryTravelThroughTheTableBothWays)
{
    AppLife life;
    life.host->forward = false;
    GUI_PresentQtApp(nullptr, life.host->Table());
    auto auth0 = Backend::Auth0Service::Instance();
    // The core asks the shell to load; the shell answers with what it had stored.
    QFuture<bool> loaded = auth0->LoadCredentials();
    ASSERT_TRUE(WaitFor([&] { return !life.host->calls.empty(); }));
    EXPECT_EQ(life.host->calls.back(), "load()");
    GUI_Auth0CredentialsReceived("id-7", "access-7", 1700000000ull, "");
    ASSERT_TRUE(WaitFor([&] { return loaded.isFinished(); }));
    auto provider = Backend::BackendAPIService::Instance()->GetAuthProvider();
    ASSERT_TRUE(provider->GetAccessToken().has_value());
    // The core hands credentials to the shell to keep: the expiry comes back as the same seconds.
    life.host->calls.clear();
    auth0->StoreCredentials({"id-8", "access-8", QDateTime::fromSecsSinceEpoch(1700000000), std::nullopt});
    auth0->StoreCredentials({"id-9", "access-9", QDateTime::fromSecsSinceEpoch(0), std::string("refresh-9")});
    EXPECT_EQ(life.host->calls, (std::vector<std::string>{"store(id-8,access-8,1700000000,)", "store(id-9,access-9,0,refresh-9)"}));
    // Load failing and sign-in cancelled reach the core's pending requests.
    QFuture<bool> failed = auth0->LoadCredentials();
    GUI_Auth0CredentialsLoadFailed();
    ASSERT_TRUE(WaitFor([&] { return failed.isFinished(); }));
}

TEST_F(InterfaceTest, TheSmallEntryPoints)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    GUI_GetAppVersion(buffer);
    EXPECT_EQ(std::string(buffer, 4), "4.2x");
    EXPECT_FALSE(GUI_IsSettingsEnabled());
    AppLife life;
    EXPECT_FALSE(GUI_IsSettingsEnabled());
    // Hosts outside the identity service's table have no domain or client.
    EXPECT_EQ(GUI_GetAuth0Domain(), Backend::Auth0Service::Instance()->domain);
    EXPECT_EQ(GUI_GetAuth0ClientID(), Backend::Auth0Service::Instance()->clientID);
    // Full-screen reports without a main window do nothing.
    GUI_NotifyFullScreenState(true);
}

TEST_F(InterfaceTest, TwoWholeLivesOfTheApplication)
{
    for (int life = 0; life < 2; ++life) {
        GUI_CreateQtApp();
        GUI_CreateQtApp();
        HalvorenApp* app = HalvorenApp::Instance();
        ASSERT_NE(app, nullptr);
        InstallValidationFilter();
        EXPECT_EQ(Configuration::GetPropertyBool("AppIsRunning", false), true);
        {
            HT::FakeService fake;
            Configuration::SetPropertyString("HostServer", "127.0.0.1");
            Configuration::SetPropertyString("HostPort", fake.PortText());
            Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
            Backend::BackendAPIService::Instance()->ReloadConnectionConfig();
            HT::ShellTestHost host;
            GUI_PresentQtApp(nullptr, host.Table());
            const auto window = app->GetMainWindow().lock();
            ASSERT_TRUE(window);
            ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->HasSwapChain(); }));
            app->ShowAboutModal();
            QCoreApplication::processEvents();
        }
        // The windows (swap chains, pipelines, scenes) go before the Vulkan contexts.
        GUI_DestroyQtApp();
        GUI_DestroyQtApp();
        EXPECT_EQ(HalvorenApp::Instance(), nullptr);
        EXPECT_EQ(Configuration::GetPropertyBool("AppIsRunning", true), false);
    }
    for (const std::string& error : validationErrors)
        ADD_FAILURE() << error;
    validationErrors.clear();
}

} // namespace
