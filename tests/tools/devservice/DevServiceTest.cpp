// The development service through the core's own backend client: a guest signs in, reaches the
// demo room and uses every endpoint the service answers; the same SQLite file after a restart
// answers the same; a process that was not told to trust the service's certificate authority never
// gets a request through; the identity sign-in holds to PKCE; and the moderation channel carries
// one participant's requests and chat to the others.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebSocket>

#include <sqlite3.h>

#include "DevService.h"
#include "backend/AccountService.h"
#include "backend/DevelopmentTrust.h"
#include "backend/ModerationService.h"
#include "backend/RecordingSettingsEntity.h"
#include "capture/StreamIdentifier.h"
#include "core/backend/FakeServiceFixture.h"

namespace Halvoren::Test {
namespace {

// The identity service's PKCE challenge (RFC 7636 S256), as the shell makes it.
QString S256Challenge(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A devservice as its program runs it: certificates and SQLite file in one data folder.
class RunningDevService {
public:
    explicit RunningDevService(const QString& folder)
        : certificates(MakeCertificates(folder, "Halvoren Development CA", 1)),
          store((folder + "/devservice.sqlite").toStdString()), server(certificates),
          routes(store, server, "ws://10.213.0.1:8188")
    {
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", server.PortText());
        Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
    }
    TestCertificates certificates;
    DevService::Store store;
    FakeService server;
    DevService::Routes routes;
};

struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QUrl location;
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
    // A guest signed in; its token.
    std::string NewGuest(const std::string& name)
    {
        api->GetAuthProvider()->Reset();
        const std::string token = Value(api->GuestLogin("", name));
        SignInWith(token);
        return token;
    }
    std::string DemoRoomId()
    {
        const auto access = Value(api->GetRoomAccessByHash(DevService::Store::kDemoRoomHash));
        return access.fullRoom ? access.fullRoom->id : "";
    }
    std::vector<Backend::ChatMessageEntity> ChatPage(const std::string& roomId, int page, int pageSize)
    {
        Backend::PageSettings settings;
        settings.page = page;
        settings.pageSize = pageSize;
        return Value(api->GetChatPage(roomId, settings)).first;
    }
    // A browser's or client's plain request, redirects not followed.
    static HttpAnswer Http(const QByteArray& method, const QUrl& url, const QByteArray& form = {})
    {
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = network.sendCustomRequest(request, method, form);
        WaitFor([&] { return reply->isFinished(); });
        HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                          QUrl::fromEncoded(reply->rawHeader("Location"))};
        reply->deleteLater();
        return answer;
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
    std::string editedId;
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
        token = NewGuest("Ada");
        ASSERT_EQ(token.size(), 64u);
        const auto account = Value(api->GetAccountInfo());
        EXPECT_EQ(account.displayName, "Ada");
        EXPECT_TRUE(account.isUserGuest);
        guestId = account.id;

        roomId = DemoRoomId();
        ASSERT_FALSE(roomId.empty());
        EXPECT_EQ(Value(api->GetRoomConnectionInfo(roomId)).signalingUrl, "ws://10.213.0.1:8188");
        ASSERT_EQ(Describe(api->CreateChatMessage(roomId, "first", 0)), "ok");
        ASSERT_EQ(Describe(api->CreateChatMessage(roomId, "second", 0)), "ok");
        editedId = ChatPage(roomId, 1, 10).at(1).id;
        ASSERT_EQ(Describe(api->UpdateChatMessage(roomId, editedId, "first, edited")), "ok");
        const auto alerts = Value(api->GetActiveAlerts());
        ASSERT_EQ(alerts.size(), 1u);
        ASSERT_EQ(Describe(api->DismissAlert(alerts[0].id)), "ok");

        // Another guest gets another random token; a made-up one is refused.
        EXPECT_NE(NewGuest("Bo"), token);
        SignInWith(std::string(64, 'a'));
        const std::string refused = Describe(api->GetAccountInfo());
        EXPECT_EQ(refused, "unauthorized|Sign in first|401");
    }

    RunningDevService again(folder.path());
    SignInWith(token);
    const auto account = Value(api->GetAccountInfo());
    EXPECT_EQ(account.id, guestId);
    EXPECT_EQ(account.displayName, "Ada");
    EXPECT_EQ(DemoRoomId(), roomId);
    const auto rooms = Value(api->GetDashboardRooms());
    ASSERT_EQ(rooms.size(), 1u) << "the demo room is made once";
    EXPECT_EQ(rooms[0].id, roomId);
    const auto messages = ChatPage(roomId, 1, 10);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].content, "second"); // newest first
    EXPECT_EQ(messages[1].id, editedId);
    EXPECT_EQ(messages[1].content, "first, edited");
    EXPECT_TRUE(messages[1].updatedAt.isValid());
    EXPECT_EQ(messages[1].profileId, guestId);
    EXPECT_EQ(messages[1].profileDisplayName, "Ada");
    EXPECT_TRUE(Value(api->GetActiveAlerts()).empty()) << "a dismissal is kept";
}

// The first form of the data file (before edits, tokens, invitations and alerts were kept) is
// brought up to date without losing what it holds.
TEST_F(DevServiceTest, AnOlderDataFileIsUpdatedInPlace)
{
    const std::string path = (folder.path() + "/devservice.sqlite").toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE accounts (id TEXT PRIMARY KEY, token TEXT UNIQUE NOT NULL, display_name TEXT "
                           "NOT NULL, email TEXT NOT NULL, guest INTEGER NOT NULL);"
                           "CREATE TABLE rooms (id TEXT PRIMARY KEY, hash TEXT UNIQUE NOT NULL, display_name TEXT NOT "
                           "NULL, creator_id TEXT NOT NULL, created_at TEXT NOT NULL);"
                           "CREATE TABLE chats (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL, room_id "
                           "TEXT NOT NULL, profile_id TEXT NOT NULL, display_name TEXT NOT NULL, content TEXT NOT NULL, "
                           "created_at TEXT NOT NULL);"
                           "INSERT INTO accounts VALUES ('guest-old', 'old-token', 'Old', '', 1);"
                           "INSERT INTO rooms VALUES ('room-old', 'demo', 'Demo room', '', '2026-01-01T00:00:00.000Z');"
                           "INSERT INTO chats (id, room_id, profile_id, display_name, content, created_at) VALUES "
                           "('chat-old', 'room-old', 'guest-old', 'Old', 'kept', '2026-01-01T00:00:01.000Z');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    DevService::Store store(path);
    const auto account = store.AccountForToken("old-token");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->displayName, "Old");
    ASSERT_EQ(store.Rooms().size(), 1u);
    EXPECT_EQ(store.Rooms()[0].hash, DevService::Store::kDemoRoomHash) << "a room link can name the demo room";
    const auto chats = store.Chats("room-old");
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].content, "kept");
    EXPECT_TRUE(chats[0].updatedAt.empty());
    EXPECT_TRUE(store.EditChat("room-old", "chat-old", "edited"));
    EXPECT_EQ(store.ActiveAlerts(account->id).size(), 1u);
    EXPECT_EQ(store.TakeGuestNumber(), 2) << "past every guest the file held";
}

// The run command names each guest "Guest N" by this count: a service started again, with people
// still in the room, goes on from where it was instead of giving a second "Guest 1".
TEST_F(DevServiceTest, GuestNumbersGoOnAcrossRestarts)
{
    const std::string path = (folder.path() + "/devservice.sqlite").toStdString();
    std::vector<int> numbers;
    for (int start = 0; start < 3; ++start) {
        DevService::Store store(path);
        numbers.push_back(store.TakeGuestNumber());
        numbers.push_back(store.TakeGuestNumber());
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(DevServiceTest, RoomEndpointsAnswerInTheFormTheCoreReads)
{
    RunningDevService service(folder.path());
    Trust(service.certificates.caPath);
    // Signed out, the demo room's link finds a room open to guests; another link finds none.
    api->GetAuthProvider()->Reset();
    const auto anonymous = Value(api->GetRoomAccessByHash(DevService::Store::kDemoRoomHash));
    EXPECT_EQ(anonymous.accessKind, Backend::RoomAccessEntity::AccessKind::Anonymous);
    EXPECT_TRUE(anonymous.minimalRoom && anonymous.minimalRoom->isPublic);
    const std::string unknown = Describe(api->GetRoomAccessByHash("no-such-room"));
    EXPECT_EQ(unknown.substr(unknown.rfind('|')), "|404");
    NewGuest("Ada");
    const std::string adaId = Value(api->GetAccountInfo()).id;
    // Named as the hosted service names accounts: the guest's camera is a participant's stream.
    EXPECT_EQ(StreamIdentifier(adaId + "|" + adaId, false).type, StreamType::Participant) << adaId;
    const std::string roomId = DemoRoomId();
    ASSERT_FALSE(roomId.empty());
    // Signed in, the room's answer names its owner, as the dashboard does: the service for its own room.
    const auto access = Value(api->GetRoomAccessByHash(DevService::Store::kDemoRoomHash));
    ASSERT_TRUE(access.fullRoom);
    EXPECT_EQ(access.fullRoom->creator.displayName, "Local service");

    // The dashboard after leaving the room: its rooms with the guest's rights in them, no room credits.
    const auto rooms = Value(api->GetDashboardRooms());
    ASSERT_FALSE(rooms.empty());
    const auto rights = Value(api->GetPermissions());
    for (const auto& room : rooms) {
        EXPECT_TRUE(rights.HasPermissionForRoom(room.id, Backend::BackendPermission::InviteCreate)) << room.id;
        EXPECT_FALSE(rights.HasPermissionForRoom(room.id, Backend::BackendPermission::RoomDelete)) << room.id;
    }
    EXPECT_TRUE(Value(api->GetUnusedCredits()).empty());

    // Features and the forensic watermark, an image for this viewer.
    EXPECT_TRUE(Value(api->GetFeaturesByRoomID(roomId)).features.count(Backend::RoomAccessEntity::BackendFeature::AllowRoomChat));
    const auto watermarks = Value(api->GetWatermarks(roomId));
    ASSERT_EQ(watermarks.size(), 1u);
    EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(watermarks[0].content)), "PNG").isNull());
    EXPECT_GT(watermarks[0].expiresAt, QDateTime::currentDateTimeUtc());

    // Invitations are kept (nobody is e-mailed); entries that are no address are dropped.
    using Role = Backend::RoomInviteEntity::InviteRole;
    ASSERT_EQ(Describe(api->CreateRoomInvite(roomId, {"noor@example.test", 5, "not an address"}, Role::Viewer)), "ok");
    ASSERT_EQ(Describe(api->CreateRoomInvite(roomId, {"kim@example.test"}, Role::Contributor)), "ok");
    auto invites = Value(api->InvitesByRoomId(roomId));
    EXPECT_EQ(invites.viewers.users, QList<QString>{"noor@example.test"});
    EXPECT_EQ(invites.contributors.users, QList<QString>{"kim@example.test"});
    ASSERT_EQ(Describe(api->DeleteRoomInvite(roomId, "noor@example.test", Role::Viewer)), "ok");
    EXPECT_TRUE(Value(api->InvitesByRoomId(roomId)).viewers.users.isEmpty());

    // Recordings: one at a time, found while it runs and by its ID after.
    const std::string none = Describe(api->GetInProgressRecording(roomId));
    EXPECT_EQ(none.substr(none.rfind('|')), "|404");
    ASSERT_EQ(Describe(api->StartRecording(roomId, "take-1", {})), "ok");
    EXPECT_NE(Describe(api->StartRecording(roomId, "take-2", {})), "ok");
    EXPECT_EQ(Value(api->GetInProgressRecording(roomId)).id, "take-1");
    ASSERT_EQ(Describe(api->StopRecording(roomId)), "ok");
    const auto stopped = Value(api->GetRecording(roomId, "take-1"));
    EXPECT_EQ(stopped.profileId, adaId);
    EXPECT_TRUE(stopped.stoppedAt.isValid());

    // Chat: pages, one message, download by time, edits and deletions by the author only, clearing.
    for (const char* text : {"one", "two", "three"})
        ASSERT_EQ(Describe(api->CreateChatMessage(roomId, text, 0)), "ok");
    ASSERT_EQ(ChatPage(roomId, 2, 2).size(), 1u);
    EXPECT_EQ(ChatPage(roomId, 2, 2)[0].content, "one");
    const std::string twoId = ChatPage(roomId, 1, 2).at(1).id;
    EXPECT_EQ(Value(api->GetChatMessage(roomId, twoId)).content, "two");
    const auto downloaded = Value(api->DownloadChatMessages(QDateTime::currentDateTimeUtc().addSecs(-60),
                                                            QDateTime::currentDateTimeUtc().addSecs(60), roomId));
    EXPECT_EQ(downloaded.size(), 3u);

    NewGuest("Bo");
    struct Change {
        const char* what;
        std::function<QFuture<void>()> call;
        std::string outcome; // the status after the last '|', or "ok"
    };
    const std::vector<Change> changes = {
        {"edit of another's message", [&] { return api->UpdateChatMessage(roomId, twoId, "mine now"); }, "|403"},
        {"deletion of another's message", [&] { return api->DeleteChatMessage(roomId, twoId); }, "|403"},
        {"edit of an unknown message", [&] { return api->UpdateChatMessage(roomId, "chat-none", "x"); }, "|404"},
        {"empty message", [&] { return api->CreateChatMessage(roomId, "  ", 0); }, "|400"},
        {"chat in an unknown room", [&] { return api->CreateChatMessage("room-none", "x", 0); }, "|404"},
        {"connectivity summary", [&] { return api->SendParticipantConnectivityLog(roomId, {}); }, "ok"},
        {"connectivity summary of an unknown room",
         [&] { return api->SendParticipantConnectivityLog("room-none", {}); }, "|404"},
    };
    for (const Change& change : changes) {
        const std::string outcome = Describe(change.call());
        const size_t status = outcome.rfind('|');
        EXPECT_EQ(status == std::string::npos ? outcome : outcome.substr(status), change.outcome)
            << change.what << ": " << outcome;
    }
    EXPECT_EQ(Value(api->GetChatMessage(roomId, twoId)).content, "two");

    // Connectivity: the latest summary a stream posted is what the others fetch for it; none before.
    const std::string stream = adaId + "|" + adaId;
    EXPECT_FALSE(Value(api->GetParticipantConnectivityLog(roomId, stream)).has_value());
    for (const int rtt : {40, 25}) {
        Backend::ConnectivityStatsEntity summary;
        summary.id = adaId;
        summary.streamId = stream;
        summary.rtt = rtt;
        summary.cpuType = "x86_64";
        ASSERT_EQ(Describe(api->SendParticipantConnectivityLog(roomId, summary)), "ok");
    }
    const auto fetched = Value(api->GetParticipantConnectivityLog(roomId, stream));
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->rtt, 25);
    EXPECT_EQ(fetched->cpuType, "x86_64");
    EXPECT_FALSE(Value(api->GetParticipantConnectivityLog(roomId, "other|stream")).has_value());
    const std::string unknownRoom = Describe(api->GetParticipantConnectivityLog("room-none", stream));
    EXPECT_EQ(unknownRoom.substr(unknownRoom.rfind('|')), "|404");

    // Clearing is for any participant: all moderate a local room.
    NewGuest("Cy");
    ASSERT_EQ(Describe(api->ClearChatMessages(roomId)), "ok");
    EXPECT_TRUE(ChatPage(roomId, 1, 10).empty());
}

// The KLT stream keys: a room's broadcast configuration names the media server its connection info
// names, and each account's key, once it has one; a new key replaces the one before, for that account only.
TEST_F(DevServiceTest, TheBroadcastConfigurationNamesTheRoomsServerAndTheAccountsKey)
{
    RunningDevService service(folder.path());
    Trust(service.certificates.caPath);
    NewGuest("Ada");
    const std::string roomId = DemoRoomId();
    ASSERT_FALSE(roomId.empty());
    const std::string server = Value(api->GetRoomConnectionInfo(roomId)).signalingUrl;
    EXPECT_EQ(server, "ws://10.213.0.1:8188");

    const auto before = Value(api->GetKLTStreamConfig(roomId));
    EXPECT_EQ(before.signalingUrl, server);
    EXPECT_FALSE(before.streamKey.has_value()) << "a key before any was made";
    EXPECT_FALSE(Value(api->GetCurrentStreamKey()).has_value());

    const std::string first = Value(api->CreateStreamKey());
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(Value(api->GetKLTStreamConfig(roomId)).streamKey, first);
    EXPECT_EQ(Value(api->GetOrCreateStreamKey()), first) << "an existing key is kept";
    const std::string second = Value(api->CreateStreamKey());
    EXPECT_NE(second, first);
    EXPECT_EQ(Value(api->GetKLTStreamConfig(roomId)).streamKey, second);

    NewGuest("Bo");
    EXPECT_FALSE(Value(api->GetKLTStreamConfig(roomId)).streamKey.has_value()) << "another account's key";
    const std::string unknown = Describe(api->GetKLTStreamConfig("room-none"));
    EXPECT_EQ(unknown.substr(unknown.rfind('|')), "|404");
}

// Which account publishes which participant of the media server: each account claims (and withdraws)
// only a participant its own camera names, with its own token; the room's list names each claim's
// account and names every claim anew.
TEST_F(DevServiceTest, AMediaParticipantIsVouchedForOnlyAsTheAccountThatClaimedIt)
{
    RunningDevService service(folder.path());
    Trust(service.certificates.caPath);
    const std::string bobToken = NewGuest("Bob");
    const std::string bobId = Value(api->GetAccountInfo()).id;
    const std::string roomId = DemoRoomId();
    ASSERT_FALSE(roomId.empty());
    const std::string bobCamera = "core-1|" + bobId;
    ASSERT_EQ(Describe(api->ClaimMediaParticipant(roomId, bobCamera)), "ok");

    NewGuest("Mallory");
    const std::string malloryId = Value(api->GetAccountInfo()).id;
    struct Claim {
        const char* what;
        std::string participantId;
        std::string room;
        const char* outcome;  // the status after the last '|', or "ok"
    };
    const Claim claims[] = {
        {"bob's camera", bobCamera, roomId, "|403"},
        {"another camera in bob's name", "core-2|" + bobId, roomId, "|403"},
        {"a share of bob's", "screenShare|0|1|core-3|" + bobId, roomId, "|400"},
        {"no account part", "core-4", roomId, "|400"},
        {"nothing", "", roomId, "|400"},
        {"an unknown room", "core-5|" + malloryId, "room-none", "|404"},
        {"her own camera", "core-6|" + malloryId, roomId, "ok"},
    };
    for (const Claim& claim : claims) {
        const std::string outcome = Describe(api->ClaimMediaParticipant(claim.room, claim.participantId));
        const size_t status = outcome.rfind('|');
        EXPECT_EQ(status == std::string::npos ? outcome : outcome.substr(status), claim.outcome)
            << claim.what << ": " << outcome;
    }
    const auto listed = [&] {
        auto entries = Value(api->GetMediaParticipants(roomId));
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.participantId < b.participantId; });
        return entries;
    };
    const auto first = listed();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].participantId, bobCamera);
    EXPECT_EQ(first[0].profileId, bobId);
    EXPECT_EQ(first[0].displayName, "Bob");
    EXPECT_EQ(first[1].participantId, "core-6|" + malloryId);
    EXPECT_EQ(first[1].profileId, malloryId);
    EXPECT_NE(first[0].claim, first[1].claim);
    // Nor can she withdraw his.
    const std::string withdrawal = Describe(api->WithdrawMediaParticipant(roomId, bobCamera));
    EXPECT_EQ(withdrawal.substr(withdrawal.rfind('|')), "|403");
    EXPECT_EQ(listed().size(), 2u);

    // Bob joins again under the same participant: a claim of its own, told apart from the first.
    SignInWith(bobToken);
    ASSERT_EQ(Describe(api->ClaimMediaParticipant(roomId, bobCamera)), "ok");
    const auto second = listed();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].profileId, bobId);
    EXPECT_NE(second[0].claim, first[0].claim);
    // Leaving, he withdraws it.
    ASSERT_EQ(Describe(api->WithdrawMediaParticipant(roomId, bobCamera)), "ok");
    const auto left = listed();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].profileId, malloryId);
}

// A claim holds while its account renews it: one whose client ended without withdrawing lapses, so a
// later holder of the freed ID is not vouched for as that account.
TEST_F(DevServiceTest, AMediaParticipantsClaimLapsesUnlessRenewed)
{
    RunningDevService service(folder.path());
    service.routes.SetMediaClaimLease(std::chrono::milliseconds(400));
    Trust(service.certificates.caPath);
    NewGuest("Bob");
    const std::string camera = "core-1|" + Value(api->GetAccountInfo()).id;
    const std::string roomId = DemoRoomId();
    ASSERT_FALSE(roomId.empty());
    const auto status = [](const std::string& outcome) {
        const size_t bar = outcome.rfind('|');
        return bar == std::string::npos ? outcome : outcome.substr(bar);
    };
    EXPECT_EQ(status(Describe(api->RenewMediaParticipant(roomId, camera))), "|404") << "renewed what was never claimed";
    ASSERT_EQ(Describe(api->ClaimMediaParticipant(roomId, camera)), "ok");
    const auto first = Value(api->GetMediaParticipants(roomId));
    ASSERT_EQ(first.size(), 1u);

    // Renewed within the lease, again and again: the same claim, past the first lease's end.
    for (int renewal = 0; renewal < 3; ++renewal) {
        QTest::qWait(200);
        ASSERT_EQ(Describe(api->RenewMediaParticipant(roomId, camera)), "ok") << renewal;
    }
    const auto renewed = Value(api->GetMediaParticipants(roomId));
    ASSERT_EQ(renewed.size(), 1u);
    EXPECT_EQ(renewed[0].claim, first[0].claim);

    // Not renewed: gone from the list, and not to be renewed; a new claim is told apart from the old.
    QTest::qWait(600);
    EXPECT_TRUE(Value(api->GetMediaParticipants(roomId)).empty());
    EXPECT_EQ(status(Describe(api->RenewMediaParticipant(roomId, camera))), "|404");
    ASSERT_EQ(Describe(api->ClaimMediaParticipant(roomId, camera)), "ok");
    const auto again = Value(api->GetMediaParticipants(roomId));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].claim, first[0].claim);
}

TEST_F(DevServiceTest, TheIdentitySignInHoldsToPKCE)
{
    RunningDevService service(folder.path());
    Trust(service.certificates.caPath);
    const QUrl base(QString::fromStdString(service.server.BaseUrl()));
    const QString redirect = "http://127.0.0.1:9/callback";

    // The page for a well-formed request, and the form it posts; the code in the redirect.
    auto authorize = [&](const QString& verifier, const QString& redirectUri, const char* decision = "allow") {
        QUrlQuery query{{"response_type", "code"},
                        {"client_id", "halvoren"},
                        {"redirect_uri", redirectUri},
                        {"state", "s-1"},
                        {"code_challenge", S256Challenge(verifier)},
                        {"code_challenge_method", "S256"}};
        QUrl page = base.resolved(QUrl("/authorize"));
        page.setQuery(query);
        const HttpAnswer shown = Http("GET", page);
        EXPECT_EQ(shown.status, 200) << shown.body.constData();
        EXPECT_TRUE(shown.body.contains("<form method=\"post\" action=\"/authorize\">"));
        query.addQueryItem("email", "noor@example.test");
        query.addQueryItem("name", "Noor");
        query.addQueryItem("decision", decision);
        return Http("POST", base.resolved(QUrl("/authorize")), query.toString(QUrl::FullyEncoded).toUtf8());
    };
    auto exchange = [&](const QString& code, const QString& verifier, const QString& redirectUri) {
        const QUrlQuery form{{"grant_type", "authorization_code"}, {"client_id", "halvoren"}, {"code", code},
                             {"code_verifier", verifier},          {"redirect_uri", redirectUri}};
        const HttpAnswer answer = Http("POST", base.resolved(QUrl("/oauth/token")), form.toString(QUrl::FullyEncoded).toUtf8());
        return std::pair{answer.status, QJsonDocument::fromJson(answer.body).object()};
    };
    auto codeOf = [](const HttpAnswer& answer) {
        EXPECT_EQ(answer.status, 302);
        EXPECT_EQ(QUrlQuery(answer.location).queryItemValue("state"), "s-1");
        return QUrlQuery(answer.location).queryItemValue("code");
    };

    // Requests that never show the page.
    struct PageCase {
        const char* what;
        QString query;
    };
    const QString challenge = S256Challenge("v");
    for (const PageCase& c : std::vector<PageCase>{
             {"redirect off this machine",
              "code_challenge_method=S256&redirect_uri=http%3A%2F%2Fexample.test%3A80%2Fcb&code_challenge=" + challenge},
             {"redirect without a port",
              "code_challenge_method=S256&redirect_uri=http%3A%2F%2F127.0.0.1%2Fcb&code_challenge=" + challenge},
             {"no challenge", "code_challenge_method=S256&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb"},
             {"plain challenge",
              "code_challenge_method=plain&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb&code_challenge=" + challenge},
         }) {
        QUrl page = base.resolved(QUrl("/authorize"));
        page.setQuery("response_type=code&client_id=halvoren&" + c.query);
        EXPECT_EQ(Http("GET", page).status, 400) << c.what;
    }

    // Cancelling answers "access_denied" to the client.
    const HttpAnswer cancelled = authorize("never-used-verifier-never-used-verifier-00", redirect, "deny");
    EXPECT_EQ(QUrlQuery(cancelled.location).queryItemValue("error"), "access_denied");

    // Exchanges that fail, each with a fresh code; a failed exchange uses the code up.
    const QString verifier = QString::fromStdString(Backend::AccountService::MakeCodeVerifier());
    struct ExchangeCase {
        const char* what;
        QString verifier;
        QString redirectUri;
    };
    for (const ExchangeCase& c : std::vector<ExchangeCase>{{"another verifier", verifier + "x", redirect},
                                                           {"another redirect", verifier, "http://127.0.0.1:10/callback"}}) {
        const QString code = codeOf(authorize(verifier, redirect));
        const auto [status, body] = exchange(code, c.verifier, c.redirectUri);
        EXPECT_EQ(status, 400) << c.what;
        EXPECT_EQ(body.value("error").toString(), "invalid_grant") << c.what;
        EXPECT_EQ(exchange(code, verifier, redirect).first, 400) << c.what << ": the code was used";
    }

    // The right verifier: tokens that the API takes, once.
    const QString code = codeOf(authorize(verifier, redirect));
    const auto [status, tokens] = exchange(code, verifier, redirect);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(exchange(code, verifier, redirect).first, 400) << "a code is used once";
    SignInWith(tokens.value("access_token").toString().toStdString());
    const auto account = Value(api->GetAccountInfo());
    EXPECT_EQ(account.email, "noor@example.test");
    EXPECT_EQ(account.displayName, "Noor");
    EXPECT_FALSE(account.isUserGuest);

    // A renewal gives another access token to the same account; a second sign-in finds it again.
    const HttpAnswer renewed = Http("POST", base.resolved(QUrl("/oauth/token")),
                                    "grant_type=refresh_token&refresh_token=" + tokens.value("refresh_token").toString().toUtf8());
    ASSERT_EQ(renewed.status, 200);
    const QString renewedToken = QJsonDocument::fromJson(renewed.body).object().value("access_token").toString();
    EXPECT_NE(renewedToken, tokens.value("access_token").toString());
    SignInWith(renewedToken.toStdString());
    EXPECT_EQ(Value(api->GetAccountInfo()).id, account.id);
    EXPECT_EQ(Http("POST", base.resolved(QUrl("/oauth/token")), "grant_type=refresh_token&refresh_token=made-up").status, 400);
}

TEST_F(DevServiceTest, TheModerationChannelRelaysBetweenParticipants)
{
    RunningDevService service(folder.path());
    Trust(service.certificates.caPath);
    NewGuest("Ada");
    const std::string roomId = DemoRoomId();
    // Each channel takes the token signed in when it opens.
    Backend::ModerationService ada(roomId);
    ASSERT_TRUE(WaitFor([&] { return ada.IsConnected(); }));
    NewGuest("Bo");
    Backend::ModerationService bo(roomId);
    ASSERT_TRUE(WaitFor([&] { return bo.IsConnected(); }));
    ASSERT_TRUE(WaitFor([&] { return service.routes.Moderation().Participants(roomId) == 2; }));

    // What each hears, in order.
    std::vector<std::string> adaHeard;
    std::vector<std::string> boHeard;
    QObject::connect(&ada, &Backend::ModerationService::DnDLockdownStatusChanged,
                     [&](bool on) { adaHeard.push_back(on ? "lockdown" : "open"); });
    QObject::connect(&ada, &Backend::ModerationService::DnDParticipantRequestedAccess,
                     [&](const std::string& id) { adaHeard.push_back("asks:" + id); });
    QObject::connect(&ada, &Backend::ModerationService::ChatMessageCreated,
                     [&](const Backend::ChatMessageEntity& m) { adaHeard.push_back("chat:" + m.profileDisplayName + ":" + m.content); });
    QObject::connect(&bo, &Backend::ModerationService::DnDParticipantApproved,
                     [&](const std::string& id) { boHeard.push_back("approved:" + id); });
    QObject::connect(&bo, &Backend::ModerationService::ErrorReceived,
                     [&](const Backend::ErrorEntity&) { boHeard.push_back("error"); });
    QObject::connect(&bo, &Backend::ModerationService::ChatMessageCreated,
                     [&](const Backend::ChatMessageEntity& m) { boHeard.push_back("chat:" + m.content); });

    const std::string boId = Value(api->GetAccountInfo()).id;
    ASSERT_TRUE(bo.DnDRequestLockdownChange(true));
    ASSERT_TRUE(bo.DnDRequestAccess());
    ASSERT_TRUE(WaitFor([&] { return adaHeard.size() == 2; }));
    ASSERT_TRUE(ada.DnDApproveAccess(boId));
    ASSERT_EQ(Describe(api->CreateChatMessage(roomId, "hello", 0)), "ok");
    ASSERT_TRUE(bo.AttachDevice("code", false));
    ASSERT_TRUE(WaitFor([&] { return adaHeard.size() == 3 && boHeard.size() == 3; }));
    EXPECT_EQ(adaHeard, (std::vector<std::string>{"lockdown", "asks:" + boId, "chat:Bo:hello"}));
    // The approval reaches the whole room; what the local service does not do is answered. These
    // come over two connections, so in no set order.
    std::sort(boHeard.begin(), boHeard.end());
    EXPECT_EQ(boHeard, (std::vector<std::string>{"approved:" + boId, "chat:hello", "error"}));

    // A frame that is no JSON object is answered with an error; a handshake without a known token
    // or for an unknown room is refused; neither disturbs the others.
    struct Handshake {
        const char* what;
        QByteArray cookie;
        QString roomId;
        bool opens;
    };
    const QByteArray boCookie = "__Host-jwt=" + QByteArray::fromStdString(api->GetAuthProvider()->GetAccessToken()->token);
    for (const Handshake& c : std::vector<Handshake>{{"no token", {}, QString::fromStdString(roomId), false},
                                                     {"unknown room", boCookie, "room-none", false},
                                                     {"known token and room", boCookie, QString::fromStdString(roomId), true}}) {
        QWebSocket socket;
        QNetworkRequest request(QUrl(QString::fromStdString("wss://127.0.0.1:" + service.server.PortText())
                                     + "/moderation/websocket?roomId=" + c.roomId));
        if (!c.cookie.isEmpty())
            request.setRawHeader("Cookie", c.cookie);
        bool settled = false;
        QObject::connect(&socket, &QWebSocket::connected, [&] { settled = true; });
        QObject::connect(&socket, &QWebSocket::disconnected, [&] { settled = true; });
        QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), [&] { settled = true; });
        socket.open(request);
        ASSERT_TRUE(WaitFor([&] { return settled; })) << c.what;
        EXPECT_EQ(socket.state() == QAbstractSocket::ConnectedState, c.opens) << c.what;
        if (!c.opens)
            continue;
        QSignalSpy answers(&socket, &QWebSocket::textMessageReceived);
        socket.sendBinaryMessage("not json");
        ASSERT_TRUE(WaitFor([&] { return answers.size() == 1; }));
        EXPECT_EQ(QJsonDocument::fromJson(answers.at(0).at(0).toString().toUtf8()).object().value("type"), "error");
    }
    EXPECT_TRUE(ada.IsConnected());
    EXPECT_TRUE(bo.IsConnected());

    // Handshakes under way together each make a participant: two programs may join at once.
    std::vector<std::unique_ptr<QWebSocket>> together;
    for (int i = 0; i < 3; ++i) {
        QNetworkRequest request(QUrl(QString::fromStdString("wss://127.0.0.1:" + service.server.PortText())
                                     + "/moderation/websocket?roomId=" + QString::fromStdString(roomId)));
        request.setRawHeader("Cookie", boCookie);
        together.push_back(std::make_unique<QWebSocket>());
        together.back()->open(request);
    }
    EXPECT_TRUE(WaitFor([&] { return service.routes.Moderation().Participants(roomId) == 5; }))
        << service.routes.Moderation().Participants(roomId) << " participants";
}

// The update feed: the folder's own files under /desktop/, and nothing outside it whatever the name.
TEST(DevServiceUpdateFeed, ServesItsFolderAndNothingBeyond)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("feed"));
    const auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    ASSERT_TRUE(write(root.filePath("feed/desktop-current-version.txt"), "4.2.1"));
    ASSERT_TRUE(write(root.filePath("feed/.hidden"), "hidden"));
    ASSERT_TRUE(write(root.filePath("secret.txt"), "secret"));
    ASSERT_TRUE(QFile::link(root.filePath("secret.txt"), root.filePath("feed/link.txt")));
    const DevService::UpdateFeedFolder feed(root.filePath("feed"));
    struct Case {
        const char* method;
        const char* target;
        std::optional<int> status; // no answer: not the feed's request
        QByteArray body;
    };
    const Case cases[] = {
        {"GET", "/desktop/desktop-current-version.txt", 200, "4.2.1"},
        {"GET", "/desktop/Halvoren-4.2.1.deb", 404, {}},
        {"GET", "/desktop/..%2Fsecret.txt", 404, {}},
        {"GET", "/desktop/../secret.txt", 404, {}},
        {"GET", "/desktop/.hidden", 404, {}},
        {"GET", "/desktop/link.txt", 404, {}},
        {"POST", "/desktop/desktop-current-version.txt", std::nullopt, {}},
        {"GET", "/admin-api/api/desktop-current-version.txt", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ReceivedRequest request;
        request.method = c.method;
        request.target = c.target;
        request.url = QUrl(QString::fromLatin1(c.target));
        const std::optional<FakeResponse> answer = feed.Answer(request);
        ASSERT_EQ(answer.has_value(), c.status.has_value());
        if (answer) {
            EXPECT_EQ(answer->status, *c.status);
            EXPECT_EQ(answer->body, c.body);
        }
    }
}

} // namespace
} // namespace Halvoren::Test
