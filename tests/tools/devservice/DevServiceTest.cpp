// The development service through the core's own backend client: a guest signs in, reaches the
// demo room and chats; the same SQLite file after a restart answers the same; and a process that
// was not told to trust the service's certificate authority never gets a request through.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DevService.h"
#include "backend/DevelopmentTrust.h"
#include "core/backend/FakeServiceFixture.h"

namespace Halvoren::Test {
namespace {

// A devservice as its program runs it: certificates and SQLite file in one data folder.
class RunningDevService {
public:
    explicit RunningDevService(const QString& folder)
        : certificates(MakeCertificates(folder, "Halvoren Development CA", 1)),
          store((folder + "/devservice.sqlite").toStdString()), routes(store, "ws://10.213.0.1:8188"),
          server(certificates)
    {
        routes.Install(server);
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", server.PortText());
        Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
    }
    TestCertificates certificates;
    DevService::Store store;
    DevService::Routes routes;
    FakeService server;
};

class DevServiceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void Trust(const QString& caPath)
    {
        Configuration::SetPropertyString(Backend::DevelopmentCertificateAuthorityConfigKey, caPath.toStdString());
        ASSERT_TRUE(Backend::TrustDevelopmentCertificateAuthority());
    }
    void SignInWith(const std::string& token)
    {
        Backend::Auth0CredentialsEntity credentials;
        credentials.accessToken = token;
        credentials.expiresIn = QDateTime::currentDateTimeUtc().addSecs(3600);
        api->GetAuthProvider()->SetAuthTokens(credentials, false);
    }
    static std::string RoomId(const Backend::RoomAccessEntity& access)
    {
        return access.fullRoom ? access.fullRoom->id : access.minimalRoom ? access.minimalRoom->id : "";
    }

    QTemporaryDir folder;
    std::shared_ptr<Backend::BackendAPIService> api = Backend::BackendAPIService::Instance();
};

// One test: trust, once given, stays for the life of the process.
TEST_F(DevServiceTest, TrustedOnlyWhenToldAndItsDataSurviveARestart)
{
    std::string token;
    std::string roomId;
    std::string guestId;
    {
        RunningDevService service(folder.path());
        api->GetAuthProvider()->Reset();

        {
            // A client of its own for the refusals, whose connections (refused ones cached) go with it.
            Backend::BackendAPIService untrusted;
            untrusted.SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);

            // No setting: nothing is trusted and the handshake fails before any request is sent.
            EXPECT_FALSE(Backend::TrustDevelopmentCertificateAuthority());
            EXPECT_NE(Describe(untrusted.GuestLogin("", "Ada")), "ok");
            EXPECT_TRUE(service.server.Requests().empty());

            // A setting naming a file without a certificate trusts nothing.
            Configuration::SetPropertyString(Backend::DevelopmentCertificateAuthorityConfigKey,
                                             service.certificates.keyPath.toStdString());
            EXPECT_FALSE(Backend::TrustDevelopmentCertificateAuthority());
            EXPECT_NE(Describe(untrusted.GuestLogin("", "Ada")), "ok");
            EXPECT_TRUE(service.server.Requests().empty());
        }

        // Told: the guest signs in, reaches the demo room and chats.
        Trust(service.certificates.caPath);
        token = Value(api->GuestLogin("", "Ada"));
        ASSERT_EQ(token.size(), 64u);
        SignInWith(token);
        const auto account = Value(api->GetAccountInfo());
        EXPECT_EQ(account.displayName, "Ada");
        EXPECT_TRUE(account.isUserGuest);
        guestId = account.id;

        const auto access = Value(api->GetRoomAccessByHash(DevService::Store::kDemoRoomHash));
        roomId = RoomId(access);
        ASSERT_FALSE(roomId.empty());
        EXPECT_EQ(Value(api->GetRoomConnectionInfo(roomId)).signalingUrl, "ws://10.213.0.1:8188");
        ASSERT_EQ(Describe(api->CreateChatMessage(roomId, "first", 0)), "ok");
        ASSERT_EQ(Describe(api->CreateChatMessage(roomId, "second", 0)), "ok");

        // Another guest gets another random token; a made-up one is refused.
        api->GetAuthProvider()->Reset();
        EXPECT_NE(Value(api->GuestLogin("", "Bo")), token);
        SignInWith(std::string(64, 'a'));
        const std::string refused = Describe(api->GetAccountInfo());
        EXPECT_EQ(refused.substr(refused.rfind('|')), "|401") << refused;
    }

    RunningDevService again(folder.path());
    SignInWith(token);
    const auto account = Value(api->GetAccountInfo());
    EXPECT_EQ(account.id, guestId);
    EXPECT_EQ(account.displayName, "Ada");
    EXPECT_EQ(RoomId(Value(api->GetRoomAccessByHash(DevService::Store::kDemoRoomHash))), roomId);
    const auto rooms = Value(api->GetDashboardRooms());
    ASSERT_EQ(rooms.size(), 1u) << "the demo room is made once";
    EXPECT_EQ(rooms[0].id, roomId);
    Backend::PageSettings page;
    page.page = 1;
    page.pageSize = 10;
    const auto [messages, pageInfo] = Value(api->GetChatPage(roomId, page));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].content, "second"); // newest first
    EXPECT_EQ(messages[1].content, "first");
    EXPECT_EQ(messages[1].profileId, guestId);
    EXPECT_EQ(messages[1].profileDisplayName, "Ada");
}

} // namespace
} // namespace Halvoren::Test
