// The decisions of a room entry against the fake service: every form of the access answer and its
// flags (with and without the two-factor re-check), the service's failures mapped onto refusals and
// logged, a transport failure passed on untouched and unlogged, and the special invite's validation and
// acceptance.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <optional>
#include <string>
#include <vector>

#include "backend/AccountService.h"
#include "core/backend/FakeServiceFixture.h"
#include "modules/RoomAccessView/RoomAccessRequests.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace RoomAccessRequestsTesting {

// The hash is also written out in kAccessPath, in the room of AccessAnswer and in the expected
// refusal texts, so they have to change together.
const std::string kHash = "hash-7";
const QString kAccessPath = QStringLiteral("/admin-api/api/rooms/byHash/hash-7/access");

// How a request ended: "ok", "refused <kind> [<text>]", or the text of another failure.
template <typename T>
std::string Outcome(QFuture<T> future)
{
    // A future that does not finish within the wait fails one comparison as "pending" instead of
    // hanging the run.
    if (!WaitFor([&] { return future.isFinished(); }))
        return "pending";
    try {
        // waitForFinished rethrows the exception stored in the future, which is how a failure
        // reaches the handlers. They go from specific to general, as std::exception placed first
        // would also catch the types derived from it.
        future.waitForFinished();
        return "ok";
    } catch (const RoomAccessException& refusal) {
        // The kind is printed as its enum number, so renumbering the enum breaks the expected
        // strings. The text follows only if there is one: "refused 3" without, "refused 5 hash-7"
        // with.
        return "refused " + std::to_string(static_cast<int>(refusal.error)) + (refusal.text ? " " + *refusal.text : "");
    } catch (const HTTP::Exception& error) {
        return "transport " + error.GetDescription();
    } catch (const std::exception& error) {
        return error.what();
    }
}

// All flags default to false, so a table row names only those it turns on. Designated initialisers
// must follow the declaration order, so moving a field here can break the rows.
struct User {
    bool canJoin = false;
    bool hasAccess = false;
    bool mfaSetUp = false;
    bool mfaValid = false;
    bool sso = false;
};

struct Room {
    bool isPublic = false;
    bool mfaProtected = false;
    bool dnd = false;
};

// An answer of the given form: 0 no user, 1 the minimal user, 2 the full user with rights.
QJsonObject AccessAnswer(int form, const Room& room, const User& user, bool withRoom = true)
{
    QJsonObject answer;
    if (withRoom) {
        // The full form calls the hash "hash", the other two "roomHash".
        answer["room"] = QJsonObject{
            {"id", "room-7"}, {form == 2 ? "hash" : "roomHash", "hash-7"}, {"isPublic", room.isPublic},
            {"roomState", QJsonObject{{"isMFAProtected", room.mfaProtected}, {"isDndActive", room.dnd}}}};
    }
    if (form > 0) {
        QJsonObject u{{"canJoinRoom", user.canJoin}, {"hasAccess", user.hasAccess}, {"hasMFASetUp", user.mfaSetUp},
                      {"isMFAValid", user.mfaValid}, {"didUserSignInWithSSO", user.sso}};
        // Even empty, the permissions object sets the full user apart from the minimal one.
        if (form == 2)
            u["permissions"] = QJsonObject{};
        answer["user"] = u;
    }
    return answer;
}

class RoomAccessRequestsTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        // A service-verified account: the two-factor re-check finishes at once.
        SetAccount(false);
    }
    // The account service is a shared instance that outlives the fixture, so the account is
    // cleared to keep it out of the next test.
    void TearDown() override { Backend::AccountService::Instance()->UpdateAccountInfo(std::nullopt); }

    // An account verified by the identity service renews its sign-in for the re-check; without a
    // renewal token that fails as a service failure.
    static void SetAccount(bool identityVerified)
    {
        Backend::AccountInfoEntity account;
        account.id = "u-1";
        account.isUserAuthVerified = identityVerified;
        Backend::AccountService::Instance()->UpdateAccountInfo(account);
    }
};

TEST_F(RoomAccessRequestsTest, DecisionTable)
{
    struct Case {
        const char* name;
        int form;
        Room room;
        User user;
        bool identityVerified;
        std::string outcome;
        bool withRoom;
    };
    // The two-factor rows separate the stages. Not set up gives 2 even with an account whose
    // re-check would fail with 0, so set-up is judged before the re-check. Once it is set up, a
    // re-check that succeeds ends in 1 with the hash, and one that fails in 0. Single sign-on or a
    // valid code passes this stage.
    const std::string mfaCode = "refused 1 hash-7";
    // The rows fix which flag wins. With a room record, canJoin gives "ok" even in a two-factor
    // room. Without canJoin, a user lacking hasAccess gets 3, do-not-disturb or not. With access
    // and no two-factor demand left, do-not-disturb gives "ok" and its absence 0.
    const std::vector<Case> cases{
        // The service's reader refuses an answer without its room: a service failure.
        {"no room record, signed in", 2, {}, {.canJoin = true}, false, "refused 0", false},
        {"no room record, signed out", 0, {}, {}, false, "refused 0", false},
        {"signed out, public room", 0, {.isPublic = true}, {}, false, "refused 4 hash-7", true},
        {"signed out, private room", 0, {}, {}, false, "refused 5 hash-7", true},
        {"may join", 2, {}, {.canJoin = true}, false, "ok", true},
        {"may join a two-factor room without a valid code", 2, {.mfaProtected = true},
         {.canJoin = true, .hasAccess = true}, false, "ok", true},
        {"minimal user who may join", 1, {}, {.canJoin = true}, false, "ok", true},
        {"no access", 2, {}, {}, false, "refused 3", true},
        {"no access in a do-not-disturb room", 2, {.dnd = true}, {}, false, "refused 3", true},
        {"two-factor room, not set up", 2, {.mfaProtected = true}, {.hasAccess = true}, true, "refused 2 hash-7", true},
        {"two-factor room, set up, check made", 2, {.mfaProtected = true}, {.hasAccess = true, .mfaSetUp = true}, false,
         mfaCode, true},
        {"two-factor room, set up, check fails", 2, {.mfaProtected = true}, {.hasAccess = true, .mfaSetUp = true}, true,
         "refused 0", true},
        {"two-factor room, signed in by single sign-on, do-not-disturb", 2, {.mfaProtected = true, .dnd = true},
         {.hasAccess = true, .mfaSetUp = true, .sso = true}, false, "ok", true},
        {"two-factor room, valid code, no do-not-disturb", 2, {.mfaProtected = true},
         {.hasAccess = true, .mfaSetUp = true, .mfaValid = true}, false, "refused 0", true},
        {"access, no code needed, do-not-disturb: the lobby asks", 2, {.dnd = true}, {.hasAccess = true}, false, "ok",
         true},
        {"access, no code needed, no do-not-disturb", 1, {}, {.hasAccess = true}, false, "refused 0", true},
    };
    for (const Case& c : cases) {
        SetAccount(c.identityVerified);
        Answer(FakeResponse::Data(AccessAnswer(c.form, c.room, c.user, c.withRoom)));
        // Requests of earlier rows are dropped, so the count below is this row's alone. Exactly
        // one means that neither a refusal nor the re-check asks for the access again.
        fake.ClearRequests();
        EXPECT_EQ(Outcome(RoomAccessWithHash(kHash)), c.outcome) << c.name;
        EXPECT_EQ(fake.RequestsTo(kAccessPath).size(), 1u) << c.name;
    }
    // The granted answer comes back as received.
    Answer(FakeResponse::Data(AccessAnswer(2, {}, {.canJoin = true})));
    // Copies of a QFuture share one state, so Outcome can wait on its copy and the result stays
    // readable here. The ASSERT guards that read, as result() on a failed future throws.
    const auto granted = RoomAccessWithHash(kHash);
    ASSERT_EQ(Outcome(granted), "ok");
    ASSERT_TRUE(granted.result().fullRoom);
    EXPECT_EQ(granted.result().fullRoom->id, "room-7");
}

TEST_F(RoomAccessRequestsTest, ServiceFailuresBecomeRefusalsAndAreLogged)
{
    struct Case {
        int status;
        std::string outcome;
    };
    // 401 and 404 have kinds of their own, 3 and 8, and the other statuses fall to 0. Kind 3 is
    // also what a user without access gets in DecisionTable.
    for (const Case& c : {Case{401, "refused 3"}, Case{404, "refused 8"}, Case{403, "refused 0"},
                          Case{410, "refused 0"}, Case{500, "refused 0"}}) {
        LogTail log;
        Answer(FakeResponse::Errors(QJsonObject{{"code", "E"}, {"message", "nope"}}, c.status));
        EXPECT_EQ(Outcome(RoomAccessWithHash(kHash)), c.outcome) << c.status;
        EXPECT_TRUE(log.Contains("Error getting room access information: code=" + std::to_string(c.status) + ", "))
            << c.status;
    }
    // An answer that cannot be read is a service failure too.
    LogTail log;
    Answer(FakeResponse::Data(QJsonObject{{"room", "not an object"}, {"user", QJsonObject{}}}));
    EXPECT_EQ(Outcome(RoomAccessWithHash(kHash)), "refused 0");
    EXPECT_TRUE(log.Contains("Error getting room access information"));
}

TEST_F(RoomAccessRequestsTest, ATransportFailurePassesUnloggedAndUnchanged)
{
    // A refusal of the client itself fails in the transport, before any reply is read.
    Backend::Auth0CredentialsEntity credentials;
    credentials.accessToken = "token";
    credentials.expiresIn = QDateTime::currentDateTimeUtc().addSecs(3600);
    api->GetAuthProvider()->SetAuthTokens(credentials, false);
    // A 401 again, but with this message it ends as the client's own failure rather than as
    // "refused 3". The one answer serves all three requests.
    Answer(FakeResponse::Errors(QJsonObject{{"message", "Invalid user agent"}}, 401));
    LogTail log;
    const std::string hash = Outcome(RoomAccessWithHash(kHash));
    const std::string validation = Outcome(ValidateSpecialInvite("code-1", "room-7"));
    const std::string acceptance = Outcome(AcceptSpecialInvite("code-1", "room-7"));
    for (const std::string& outcome : {hash, validation, acceptance})
        EXPECT_EQ(outcome, "transport Force update required.");
    // These beginnings cover the failure lines the other tests look for; "Error accepting" matches
    // those of both validation and acceptance.
    for (const char* line : {"Error getting room access", "Error accepting", "Special invite"})
        EXPECT_FALSE(log.Contains(line)) << line;
}

TEST_F(RoomAccessRequestsTest, InviteTable)
{
    const QString validatePath = QStringLiteral("/admin-api/api/rooms/room-7/invites/special/validateSpecial");
    const QString acceptPath = QStringLiteral("/admin-api/api/rooms/room-7/invites/special/accept");
    // accepted holds the room hash if the acceptance succeeds and the text from Outcome otherwise.
    // A null logLine leaves the log unchecked for that row.
    struct Case {
        const char* name;
        FakeResponse validation;
        std::string validated;
        FakeResponse acceptance;
        std::string accepted;
        const char* logLine;
    };
    const auto accept = [](bool accepted, const char* hash) {
        return FakeResponse::Data(QJsonArray{QJsonObject{{"is_accepted", accepted}, {"room_hash", hash},
                                                         {"expiration_time", "2026-12-01T00:00:00Z"}}});
    };
    const auto error = FakeResponse::Errors(QJsonObject{{"code", "E"}, {"message", "gone"}}, 404);
    // For validation, valid decides and isUsed does not: a used invite that is still valid gives
    // "ok". An empty room hash still counts as accepted. An empty list arrives with a success
    // status but is a service failure, hence code=200 in its log line.
    const std::vector<Case> cases{
        {"valid and accepted", FakeResponse::Data(QJsonObject{{"valid", true}, {"isUsed", false}, {"roomId", "room-7"}}),
         "ok", accept(true, "hash-9"), "hash-9", nullptr},
        {"used but still valid, accepted with an empty hash",
         FakeResponse::Data(QJsonObject{{"valid", true}, {"isUsed", true}}), "ok", accept(true, ""), "", nullptr},
        {"not valid, not accepted", FakeResponse::Data(QJsonObject{{"valid", false}, {"isUsed", true}}), "refused 6",
         accept(false, "hash-9"), "refused 7", "Special invite is not valid: isUsed=1 roomId=room-7 inviteId=code-1"},
        {"service failures", error, "refused 0", error, "refused 0", "Error accepting validating invite: code=404"},
        {"an empty acceptance list", FakeResponse::Data(QJsonObject{{"valid", true}}), "ok",
         FakeResponse::Data(QJsonArray{}), "refused 0", "Error accepting special invite: code=200"},
    };
    // A route, once made, keeps answering: both answer from the current case.
    const Case* current = nullptr;
    // The handlers refer to the pointer, not to a case, so moving current switches both answers at
    // once. They dereference it unchecked, so it must point at a case before the first request
    // goes out.
    fake.On("POST", validatePath, [&current](const ReceivedRequest&) { return current->validation; });
    fake.On("POST", acceptPath, [&current](const ReceivedRequest&) { return current->acceptance; });
    for (const Case& c : cases) {
        current = &c;
        fake.ClearRequests();
        LogTail log;
        EXPECT_EQ(Outcome(ValidateSpecialInvite("code-1", "room-7")), c.validated) << c.name;
        const auto accepted = AcceptSpecialInvite("code-1", "room-7");
        const std::string outcome = Outcome(accepted);
        // result() is read only after "ok", since it would throw otherwise. The first row thus
        // compares "hash-9" and the third "refused 7".
        EXPECT_EQ(outcome == "ok" ? accepted.result() : outcome, c.accepted) << c.name;
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.name;
        }
        // Both calls name the invite in their body.
        for (const auto& request : fake.Requests())
            EXPECT_EQ(request.body, QByteArray(R"({"specialInviteCode":"code-1"})")) << c.name;
    }
    // The table's row with a declined acceptance spends its one log line on the validation, so the
    // acceptance's own line is checked here.
    LogTail log;
    const Case refused{"refused", FakeResponse::Data(QJsonObject{{"valid", true}}), "ok", accept(false, "hash-9"),
                       "refused 7", nullptr};
    current = &refused;
    EXPECT_EQ(Outcome(AcceptSpecialInvite("code-1", "room-7")), "refused 7");
    EXPECT_TRUE(log.Contains("Special invite not accepted: expiration=2026-12-01T00:00:00Z roomId=room-7 inviteId=code-1"));
}

} // namespace RoomAccessRequestsTesting
