// The room endpoints against the local fake service over HTTPS: what each one sends, and what each
// reply variant makes of every kind of answer; and where a room's connection info lets the
// account's token go.
#include <QJsonArray>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <functional>

#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "backend/TokenDestination.h"
#include "config/Configuration.h"
#include "support/FakeService.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using Halvoren::Test::FakeResponse;
using Halvoren::Test::ReceivedRequest;
using Halvoren::Test::WaitFor;

namespace {

using Role = RoomInviteEntity::InviteRole;
using Feature = RoomAccessEntity::BackendFeature;

// An identifier that would add a segment and a query if it travelled unencoded.
const std::string kId = "r/1?\xC3\xA9";
// The slash becomes %2F, the question mark %3F and the two UTF-8 bytes of the last character
// %C3%A9, while "r" and "1" stay as they are.
const QByteArray kEncodedId = "r%2F1%3F%C3%A9";

// How a finished call ended: "ok", or "code|description|status|internal" of its failure.
template <typename T>
std::string DescribeOutcome(QFuture<T> future)
{
    // A call that does not finish in time is reported as "pending" instead of blocking the test in
    // waitForFinished.
    if (!WaitFor([&] { return future.isFinished(); }))
        return "pending";
    try {
        // The future is already finished, so this does not wait; it rethrows a stored exception,
        // which is what brings a failure to the handlers below.
        future.waitForFinished();
        // Reached without an exception, so "canceled" means a future that ended with neither a
        // result nor an error.
        return future.isCanceled() ? "canceled" : "ok";
    } catch (const Exception& error) {
        // A service error at status 404 reads "ROOM_GONE|Room is gone|404|5004".
        return error.GetCode() + "|" + error.GetDescription() + "|" + std::to_string(error.GetHttpStatusCode()) + "|"
               + std::to_string(error.GetInternalError());
    } catch (const HTTP::Exception& error) {
        // The prefix keeps an exception of the HTTP layer apart from a backend one, so it cannot
        // match a row that expects a backend failure.
        return "http:" + error.GetCode() + "|" + error.GetDescription();
    }
}

// For calls expected to succeed. The check does not stop the test, so after a failed call result()
// throws the same failure again.
template <typename T>
T OutcomeValue(QFuture<T> future)
{
    EXPECT_EQ(DescribeOutcome(future), "ok");
    return future.result();
}

std::string UnknownContentOutcome(int status)
{
    // Code and internal number are empty and 0, so status 200 gives "|Unknown content|200|0".
    return "|Unknown content|" + std::to_string(status) + "|0";
}

// The service object is a single instance used by all tests, while the fake service is created
// anew for each one. SetUp therefore points the instance at the current fake and drops earlier
// sign-in state before any call is made.
class RoomEndpointsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Halvoren::Test::TrustTestCertificateAuthority(); }

    void SetUp() override
    {
        // Host and port have to be stored before LoadConnectionInfo reads them a few lines below.
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake.PortText());
        api = BackendAPIService::Instance();
        // The instance outlives a test, so authentication state left by an earlier one is cleared.
        api->GetAuthProvider()->Reset();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        // The handler reads the reply member when a request arrives, not now, so a test can change
        // the answer between calls without registering a new handler.
        fake.SetFallback([this](const ReceivedRequest&) { return reply; });
    }

    // The reply every request gets next.
    void Answer(const FakeResponse& next) { reply = next; }
    void AnswerData(const QJsonValue& data) { reply = FakeResponse::Data(data); }

    Halvoren::Test::FakeService fake;
    std::shared_ptr<BackendAPIService> api;
    // The starting answer is status 200 with an empty body. That is enough for tests that look
    // only at what was sent.
    FakeResponse reply{200, {}, {}};
};

// What a reply variant makes of a 200 answer depends on the entity; these name the readers.
enum Kind { kParse, kArray, kFirstOfArray, kAnyValue, kStringValue, kValidate, kKinds };

// Calls return futures of different types; reducing each to its outcome text lets them share one
// list and one loop.
struct Endpoint {
    // Also the key into the table of expected requests, so it must be unique and spelled the same
    // there.
    const char* name;
    // Selects the column of the expected outcomes in the reply matrix.
    Kind kind;
    QJsonValue goodData; // a "data" the endpoint accepts
    std::function<std::string(BackendAPIService&)> call;
};

// Drops the value type: every call is compared by its outcome only.
#define ENDPOINT(name, kind, good, ...)                                                                             \
    Endpoint{name, kind, good, [](BackendAPIService& api) { return DescribeOutcome(api.__VA_ARGS__); }}

const QJsonObject kRoom{{"id", "r-1"}, {"display_name", "Grade"}, {"hash", "h-1"}};
const QJsonObject kAccess{{"room", QJsonObject{{"id", "r-1"}, {"roomHash", "h-1"}}}};
// The value is the text "true", because a JSON boolean does not switch a feature on.
const QJsonObject kFeatures{{"ALLOW_PUBLIC_ROOMS", QJsonObject{{"value", "true"}}}};
const QJsonObject kServer{{"signalingUrl", "wss://media.example.test/janus"}};
// Both members are empty, but the object itself is not: an object without members would be refused
// by the invites reader.
const QJsonObject kInvites{{"viewers", QJsonObject{}}, {"contributors", QJsonObject{}}};
const QJsonObject kAccepted{{"id", "a-1"}, {"is_accepted", true}};
const QJsonObject kValid{{"valid", true}};

const std::vector<Endpoint>& Endpoints()
{
    // Built on the first call, when the constants above are already initialised. GetPermissions
    // has an empty object as its good data, since holding no permissions is a valid answer. The
    // second CreateRoomInvite entry passes a role value outside the named ones to cover the
    // fallback role text.
    static const std::vector<Endpoint> endpoints = {
        ENDPOINT("GetRoomAccessByHash", kParse, kAccess, GetRoomAccessByHash(kId)),
        ENDPOINT("GetDashboardRooms", kArray, QJsonArray{kRoom}, GetDashboardRooms()),
        ENDPOINT("GetRoomByID", kParse, kRoom, GetRoomByID(kId)),
        ENDPOINT("CreateRoom", kParse, kRoom, CreateRoom("", "Suite 4", true)),
        ENDPOINT("EditRoom", kValidate, QJsonValue(), EditRoom(kId, "Grade", false)),
        ENDPOINT("DeleteRoom", kValidate, QJsonValue(), DeleteRoom(kId)),
        ENDPOINT("RemoveRoomFromDashboard", kValidate, QJsonValue(), RemoveRoomFromDashboard(kId)),
        ENDPOINT("GetRoomConnectionInfo", kParse, kServer, GetRoomConnectionInfo(kId)),
        ENDPOINT("GetFeaturesByOrganizationID", kParse, kFeatures, GetFeaturesByOrganizationID(kId)),
        ENDPOINT("GetFeaturesByRoomID", kParse, kFeatures, GetFeaturesByRoomID(kId)),
        ENDPOINT("GetPermissions", kParse, QJsonObject{}, GetPermissions()),
        ENDPOINT("GetSpecialInviteExpiration", kAnyValue, 900, GetSpecialInviteExpiration(kId)),
        ENDPOINT("GenerateSpecialInvite", kStringValue, "INV-1", GenerateSpecialInvite(kId)),
        ENDPOINT("ActivateSpecialInvite", kValidate, QJsonValue(), ActivateSpecialInvite(kId, "INV-1")),
        ENDPOINT("ValidateSpecialInvite", kParse, kValid, ValidateSpecialInvite(kId, "")),
        ENDPOINT("AcceptSpecialInvite", kFirstOfArray, QJsonArray{kAccepted}, AcceptSpecialInvite(kId, "INV-1")),
        ENDPOINT("InvitesByRoomId", kParse, kInvites, InvitesByRoomId(kId)),
        ENDPOINT("CreateRoomInvite", kValidate, QJsonValue(),
                 CreateRoomInvite(kId, {QStringLiteral("ada@example.test"), 5, true, QVariant()}, Role::Viewer)),
        ENDPOINT("CreateRoomInvite empty", kValidate, QJsonValue(), CreateRoomInvite(kId, {}, static_cast<Role>(7))),
        ENDPOINT("DeleteRoomInvite", kValidate, QJsonValue(), DeleteRoomInvite(kId, "ada@example.test", Role::Contributor)),
        ENDPOINT("AttachDevice", kValidate, QJsonValue(), AttachDevice(kId, "AB12", false)),
    };
    return endpoints;
}

} // namespace

// Verb, target as it arrives (identifiers one encoded segment) and body bytes, endpoint by endpoint.
TEST_F(RoomEndpointsTest, EveryEndpointSendsItsRequest)
{
    // Most endpoints share this prefix; AttachDevice goes to /moderation instead and spells out
    // its own path.
    const QByteArray admin = "/admin-api/api/";
    const QByteArray rooms = admin + "rooms/" + kEncodedId;
    struct Sent {
        QByteArray method;
        QByteArray target;
        // Compared byte for byte. The JSON is compact and its members come in key order, as
        // QJsonObject keeps them, so creditAssignmentId precedes public and roomName whatever the
        // order of the arguments.
        QByteArray body;
    };
    // Empty texts are sent rather than left out, as with creditAssignmentId and specialInviteCode.
    // Invite addresses travel as the JSON values they hold: text, 5, true, and null for an invalid
    // QVariant. Role value 7 is sent as "unknown".
    const std::map<std::string, Sent> expected = {
        {"GetRoomAccessByHash", {"GET", admin + "rooms/byHash/" + kEncodedId + "/access", ""}},
        {"GetDashboardRooms", {"GET", admin + "dashboard/me/rooms", ""}},
        {"GetRoomByID", {"GET", rooms, ""}},
        {"CreateRoom", {"POST", admin + "rooms/", R"({"creditAssignmentId":"","public":true,"roomName":"Suite 4"})"}},
        {"EditRoom", {"PATCH", rooms, R"({"display_name":"Grade","is_public":false})"}},
        {"DeleteRoom", {"DELETE", rooms, ""}},
        {"RemoveRoomFromDashboard", {"DELETE", rooms + "/remove-from-dashboard", ""}},
        {"GetRoomConnectionInfo", {"GET", rooms + "/server", ""}},
        {"GetFeaturesByOrganizationID", {"GET", admin + "organizations/" + kEncodedId + "/features", ""}},
        {"GetFeaturesByRoomID", {"GET", rooms + "/features", ""}},
        {"GetPermissions", {"GET", admin + "permissions/me", ""}},
        {"GetSpecialInviteExpiration", {"GET", rooms + "/invites/special/expiration", ""}},
        {"GenerateSpecialInvite", {"GET", rooms + "/invites/special/generate", ""}},
        {"ActivateSpecialInvite", {"POST", rooms + "/invites/special/activate", R"({"specialInviteCode":"INV-1"})"}},
        {"ValidateSpecialInvite", {"POST", rooms + "/invites/special/validateSpecial", R"({"specialInviteCode":""})"}},
        {"AcceptSpecialInvite", {"POST", rooms + "/invites/special/accept", R"({"specialInviteCode":"INV-1"})"}},
        {"InvitesByRoomId", {"GET", rooms + "/invites", ""}},
        {"CreateRoomInvite",
         {"POST", rooms + "/invites", R"({"emails":["ada@example.test",5,true,null],"role":"room_viewer"})"}},
        {"CreateRoomInvite empty", {"POST", rooms + "/invites", R"({"emails":[],"role":"unknown"})"}},
        {"DeleteRoomInvite", {"DELETE", rooms + "/invites", R"({"email":"ada@example.test","role":"room_basic_access"})"}},
        {"AttachDevice",
         {"POST", "/moderation/rooms/" + kEncodedId + "/device/attach", R"({"code":"AB12","reusable":false})"}},
    };
    // Catches an endpoint added to one table but not to the other; the loop then finds each row by
    // name.
    ASSERT_EQ(expected.size(), Endpoints().size());
    for (const Endpoint& endpoint : Endpoints()) {
        SCOPED_TRACE(endpoint.name);
        // Leaves only this endpoint's traffic in the list, so the count and the first entry below
        // belong to it.
        fake.ClearRequests();
        // The outcome is ignored because the empty 200 body makes many readers fail. The call
        // still waits for its end, so the request has arrived when it is checked.
        endpoint.call(*api);
        // Exactly one request, so a repeated or additional one fails the test too.
        ASSERT_EQ(fake.Requests().size(), 1u);
        const ReceivedRequest& request = fake.Requests().front();
        const Sent& sent = expected.at(endpoint.name);
        EXPECT_EQ(request.method, sent.method);
        EXPECT_EQ(request.target, sent.target);
        EXPECT_EQ(request.body, sent.body);
    }
}

// Every endpoint against every kind of answer: success needs status 200 and the data its reader
// takes; everything else fails with the service's error or "Unknown content", with status and
// internal code.
TEST_F(RoomEndpointsTest, ReplyMatrix)
{
    const QJsonObject error{{"code", "ROOM_GONE"}, {"message", "Room is gone"}, {"internalCode", 5004}};
    // The same service error is expected at both statuses; only the status part of the text
    // differs.
    const std::string gone200 = "ROOM_GONE|Room is gone|200|5004";
    const std::string gone404 = "ROOM_GONE|Room is gone|404|5004";
    const std::string uc200 = UnknownContentOutcome(200);
    struct Case {
        const char* name;
        FakeResponse reply; // status 0: the endpoint's own good data
        // The columns follow the order of Kind: object, array, first of array, any value, text,
        // validation. A row written as {} holds empty strings, which the loop replaces with
        // unknown content at the reply's own status.
        std::array<std::string, kKinds> expected; // by Kind
    };
    // An empty array is a complete answer for a list but has no first record, so those two columns
    // differ. Null satisfies the any-value reader, which needs only that "data" is present.
    // Validation does not look at the data and succeeds on an empty 200 body, but it alone reports
    // errors sent with status 200.
    const Case cases[] = {
        {"200 with data", {0, {}, {}}, {"ok", "ok", "ok", "ok", "ok", "ok"}},
        {"200 data null", FakeResponse::Data(QJsonValue::Null), {uc200, uc200, uc200, "ok", uc200, "ok"}},
        {"200 data array", FakeResponse::Data(QJsonArray{}), {uc200, "ok", uc200, "ok", uc200, "ok"}},
        {"200 data string", FakeResponse::Data("x"), {uc200, uc200, uc200, "ok", "ok", "ok"}},
        {"200 without data", FakeResponse::Json(200, {}), {uc200, uc200, uc200, uc200, uc200, "ok"}},
        {"200 empty body", {200, "", {}}, {uc200, uc200, uc200, uc200, uc200, "ok"}},
        {"200 with errors", FakeResponse::Errors(error, 200), {uc200, uc200, uc200, uc200, uc200, gone200}},
        {"201 with data", FakeResponse::Data(QJsonObject{{"id", "r"}}, 201), {}},
        {"204", {204, "", {}}, {}},
        {"404 with errors", FakeResponse::Errors(error, 404), {gone404, gone404, gone404, gone404, gone404, gone404}},
        {"404 errors array", FakeResponse::Errors(QJsonArray{error}, 404), {}},
        {"404 errors empty", FakeResponse::Errors(QJsonObject{}, 404), {}},
        {"500 HTML", {500, "<html><body>Bad gateway</body></html>", {{"Content-Type", "text/html"}}}, {}},
    };
    for (const Case& c : cases) {
        for (const Endpoint& endpoint : Endpoints()) {
            SCOPED_TRACE(std::string(c.name) + " / " + endpoint.name);
            // Good data differs by endpoint, so the answer has to be set inside the inner loop.
            if (c.reply.status == 0)
                AnswerData(endpoint.goodData);
            else
                Answer(c.reply);
            // An empty row: every kind fails with unknown content and the reply's status.
            const std::string expected = c.expected[endpoint.kind].empty() ? UnknownContentOutcome(c.reply.status)
                                                                           : c.expected[endpoint.kind];
            EXPECT_EQ(endpoint.call(*api), expected);
        }
    }
}

// With nothing listening on the service's port every call fails with status 0 and unknown content.
TEST_F(RoomEndpointsTest, NoConnection)
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the probe afterwards leaves a number on
    // which nothing listens.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Read while the probe is still listening, since a closed server reports port 0.
    const std::string closedPort = std::to_string(probe.serverPort());
    probe.close();
    // Changes the port alone, so host and remaining settings stay as SetUp left them. SetUp writes
    // host and port again before the next test, so the closed port does not carry over.
    auto info = api->GetConnectionInfo();
    info.port = closedPort;
    api->SaveConnectionInfo(info, true);
    for (const Endpoint& endpoint : Endpoints()) {
        SCOPED_TRACE(endpoint.name);
        EXPECT_EQ(endpoint.call(*api), UnknownContentOutcome(0));
    }
    // Confirms that the calls really went to the closed port and not to the fake service.
    EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(RoomEndpointsTest, ConnectionInfo)
{
    struct Case {
        const char* name;
        QJsonObject data;
        // No value means the reply has to be refused as unknown content.
        std::optional<RoomConnectionInfo> expected;
    };
    // A signalingUrl that is not text, such as 7, gives way to webrtcWSUrl. Empty text does not
    // count as a URL, so the last row has none. isOnPrem must be a JSON boolean; the text "true"
    // leaves it false.
    const Case cases[] = {
        {"signalling URL only", {{"signalingUrl", "wss://a.test/janus"}}, RoomConnectionInfo{false, "wss://a.test/janus"}},
        {"on premises", {{"signalingUrl", "wss://a.test"}, {"isOnPrem", true}}, RoomConnectionInfo{true, "wss://a.test"}},
        {"on premises as text", {{"signalingUrl", "wss://a.test"}, {"isOnPrem", "true"}},
         RoomConnectionInfo{false, "wss://a.test"}},
        {"older URL member", {{"signalingUrl", 7}, {"webrtcWSUrl", "wss://b.test"}}, RoomConnectionInfo{false, "wss://b.test"}},
        {"no URL", {{"isOnPrem", true}, {"webrtcWSUrl", ""}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerData(c.data);
        auto info = api->GetRoomConnectionInfo("r-1");
        if (c.expected) {
            EXPECT_EQ(OutcomeValue(info), *c.expected);
        } else {
            EXPECT_EQ(DescribeOutcome(info), UnknownContentOutcome(200));
        }
    }
}

TEST_F(RoomEndpointsTest, FeaturesAndPermissions)
{
    // Wraps the value as the service sends it, for example {"value":"true"} under the feature's
    // key.
    auto feature = [](Feature f, const QJsonValue& value) {
        return std::make_pair(FeatureToPayloadKey(f), QJsonValue(QJsonObject{{"value", value}}));
    };
    struct Case {
        const char* name;
        // Holds plain pairs so that a row can also give a feature key a bare "true" without the
        // wrapping object, which must not count.
        std::vector<std::pair<QString, QJsonValue>> members;
        std::set<Feature> expected;
    };
    // Only the exact text "true" inside "value" enables a feature; a boolean true and "TRUE" do
    // not. Unknown keys are skipped and leave an empty set, which is still a successful answer.
    const Case cases[] = {
        {"text true counts", {feature(Feature::AllowPublicRooms, "true"), feature(Feature::AllowRoomDrawTool, "true")},
         {Feature::AllowPublicRooms, Feature::AllowRoomDrawTool}},
        {"boolean and other texts do not",
         {feature(Feature::AllowRecording, true), feature(Feature::AllowRoomChat, "TRUE"),
          feature(Feature::AllowWatermark, "false"), {FeatureToPayloadKey(Feature::AllowRoomNotes), "true"}},
         {}},
        {"unknown members only", {{"SOMETHING_ELSE", QJsonObject{{"value", "true"}}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject data;
        for (const auto& [key, value] : c.members)
            data.insert(key, value);
        AnswerData(data);
        EXPECT_EQ(OutcomeValue(api->GetFeaturesByRoomID("r-1")).features, c.expected);
        // The organisation endpoint is held to the same results as the room endpoint for the same
        // data.
        EXPECT_EQ(OutcomeValue(api->GetFeaturesByOrganizationID("o-1")).features, c.expected);
    }
    AnswerData(QJsonObject{});
    // An object with no members at all is refused, unlike the row above that holds only unknown
    // ones.
    EXPECT_EQ(DescribeOutcome(api->GetFeaturesByRoomID("r-1")), UnknownContentOutcome(200));

    // Data and errors together: the data wins, the errors are not read.
    Answer(FakeResponse::Json(200, {{"data", QJsonObject{{"room:kick", QJsonObject{{"rooms", "*"}}}}},
                                    {"errors", QJsonObject{{"message", "ignored"}}}}));
    const PermissionsEntity everywhere = OutcomeValue(api->GetPermissions());
    // "*" grants the permission in every room, so an identifier that appears nowhere in the reply
    // is accepted. It covers only the permission it is listed under.
    EXPECT_TRUE(everywhere.HasPermissionForRoom("any-room", BackendPermission::Kick));
    EXPECT_FALSE(everywhere.HasPermissionForRoom("any-room", BackendPermission::RoomDelete));

    // With an array the permission holds just for the rooms listed, here r-2 and not r-3.
    AnswerData(QJsonObject{{"room:kick", QJsonObject{{"rooms", QJsonArray{"r-2"}}}}});
    const PermissionsEntity one = OutcomeValue(api->GetPermissions());
    EXPECT_TRUE(one.HasPermissionForRoom("r-2", BackendPermission::Kick));
    EXPECT_FALSE(one.HasPermissionForRoom("r-3", BackendPermission::Kick));

    AnswerData(QJsonObject{});
    // No permissions equals the default entity and is a success, whereas the features reader
    // refuses the same empty object.
    EXPECT_EQ(OutcomeValue(api->GetPermissions()), PermissionsEntity{});
}

TEST_F(RoomEndpointsTest, SpecialInviteValues)
{
    struct Expiration {
        QJsonValue data;
        int seconds;
    };
    // Only a whole number that fits an int is taken. 900.5 has a fraction, 4e9 is above
    // 2147483647, and text, null and false are not numbers, so each of them reads as 0. The call
    // succeeds in all these cases.
    for (const Expiration& c : {Expiration{900, 900}, Expiration{900.5, 0}, Expiration{"900", 0},
                                Expiration{QJsonValue::Null, 0}, Expiration{false, 0}, Expiration{4e9, 0}}) {
        // A QJsonDocument holds an object or an array, so the single value is put into an array to
        // be printed.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.data}).toJson().toStdString());
        AnswerData(c.data);
        EXPECT_EQ(OutcomeValue(api->GetSpecialInviteExpiration("r-1")).expirationTime, c.seconds);
    }

    AnswerData("");
    // An empty code is still text and therefore a successful answer.
    EXPECT_EQ(OutcomeValue(api->GenerateSpecialInvite("r-1")).code, "");
    AnswerData("INV 7/Q");
    EXPECT_EQ(OutcomeValue(api->GenerateSpecialInvite("r-1")).code, "INV 7/Q");

    AnswerData(QJsonObject{{"valid", true}});
    // Members missing from the reply keep their defaults: not used and an empty room identifier.
    EXPECT_EQ(OutcomeValue(api->ValidateSpecialInvite("r-1", "c")), (ValidatedSpecialInviteEntity{false, "", true}));
    AnswerData(QJsonObject{{"isUsed", true}, {"roomId", "r-9"}, {"valid", false}});
    EXPECT_EQ(OutcomeValue(api->ValidateSpecialInvite("r-1", "c")), (ValidatedSpecialInviteEntity{true, "r-9", false}));
    AnswerData(QJsonObject{});
    // With no members there is nothing to read, so the call fails instead of reporting an invalid
    // invite.
    EXPECT_EQ(DescribeOutcome(api->ValidateSpecialInvite("r-1", "c")), UnknownContentOutcome(200));

    // Acceptance takes the first record the reader accepts; the empty object before it is dropped.
    AnswerData(QJsonArray{QJsonObject{}, 3, QJsonObject{{"id", "a-1"}, {"room_hash", "h-1"}, {"is_accepted", true}},
                          QJsonObject{{"id", "a-2"}}});
    const AcceptedSpecialInviteEntity accepted = OutcomeValue(api->AcceptSpecialInvite("r-1", "c"));
    // The number 3 is passed over as well, and the later a-2 is not used.
    EXPECT_EQ(accepted.id, "a-1");
    EXPECT_EQ(accepted.roomHash, "h-1");
    EXPECT_TRUE(accepted.isAccepted);
    AnswerData(QJsonArray{QJsonObject{}, 3});
    // When no element is acceptable there is no record to return, so the call fails.
    EXPECT_EQ(DescribeOutcome(api->AcceptSpecialInvite("r-1", "c")), UnknownContentOutcome(200));
    // The record alone, without an array around it, is refused even though it has an identifier.
    AnswerData(QJsonObject{{"id", "a-1"}});
    EXPECT_EQ(DescribeOutcome(api->AcceptSpecialInvite("r-1", "c")), UnknownContentOutcome(200));
}

TEST_F(RoomEndpointsTest, RoomsAndInvitesValues)
{
    // The number and the empty object are dropped without failing the call, so four elements give
    // two rooms in their original order.
    AnswerData(QJsonArray{QJsonObject{{"id", "r-1"}, {"display_name", "Grade"}}, 4, QJsonObject{},
                          QJsonObject{{"id", "r-2"}, {"display_name", "Edit"}}});
    const auto rooms = OutcomeValue(api->GetDashboardRooms());
    // Stops the test before the indexing below if the count is wrong.
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0].id, "r-1");
    EXPECT_EQ(rooms[1].displayName, "Edit");

    AnswerData(QJsonObject{{"display_name", "Grade"}, {"organization_id", "o-1"}, {"is_public", true}});
    // The reply carries no identifier, and the room is accepted all the same.
    EXPECT_EQ(OutcomeValue(api->GetRoomByID("r-1")), (RoomEntity{"Grade", "o-1", true}));

    AnswerData(kAccess);
    const RoomAccessEntity access = OutcomeValue(api->GetRoomAccessByHash("h-1"));
    // The room within the access record is optional and has to be present before it is
    // dereferenced.
    ASSERT_TRUE(access.minimalRoom);
    EXPECT_EQ(access.minimalRoom->id, "r-1");

    AnswerData(kInvites);
    // Both lists present but empty equal a default entity; without either member the reply is
    // refused below.
    EXPECT_EQ(OutcomeValue(api->InvitesByRoomId("r-1")), RoomInviteEntity{});
    AnswerData(QJsonObject{});
    EXPECT_EQ(DescribeOutcome(api->InvitesByRoomId("r-1")), UnknownContentOutcome(200));
}

// A caller that lets go of the future does not stop the request.
TEST_F(RoomEndpointsTest, DroppedFutureStillSends)
{
    fake.ClearRequests();
    { auto ignored = api->DeleteRoom("r-1"); }
    // The future is gone by now, so the arrival at the fake service is the only sign left to wait
    // for.
    EXPECT_TRUE(fake.WaitForRequests(1));
    EXPECT_EQ(fake.Requests().front().method, "DELETE");
}

// The service's hosts over wss, or the named media server of a room on the service's own premises.
// The hosts below the service's domain used to include its other environments and, for a service
// host of three labels, every name under a public suffix; the API host took any port.
TEST(SignalingTokenPolicy, OnlySecureAddressesOfTheServicesHostsGetTheToken)
{
    struct Case {
        const char* url;
        const char* serviceHost;
        // The port of the API itself. An address without a port counts as 443, so
        // api.halvoren.test without one matches "443" but not "8443".
        const char* servicePort;
        bool onPremises;
        bool allowed;
    };
    const Case cases[] = {
        {"wss://api.halvoren.test/janus", "api.halvoren.test", "443", false, true},
        {"wss://janus-eu-2.halvoren.test:8989/janus?roomId=1", "api.halvoren.test", "443", false, true},
        {"wss://HALVOREN.test/janus", "API.halvoren.test", "443", false, true},
        {"wss://a.b.halvoren.test/janus", "api.halvoren.test", "443", false, true},
        {"wss://media.halvoren.test/janus", "halvoren.test", "443", false, true},
        {"wss://api.halvoren.test:8443/janus", "api.halvoren.test", "8443", false, true},
        {"wss://127.0.0.1:8989", "127.0.0.1", "443", false, true},
        // The development service's media server: its own port on the same loopback address.
        {"wss://127.0.0.1:8989", "127.0.0.1", "18443", false, true},
        {"wss://192.0.2.7/janus", "192.0.2.7", "443", false, true},
        // The production service's media servers, and a staging service's own.
        {"wss://janus-1.halvoren.studio:8989/janus", "api.halvoren.studio", "443", false, true},
        {"wss://janus-1.staging.halvoren.studio/janus", "api.staging.halvoren.studio", "443", false, true},
        // Not the service's: another domain, one that merely ends alike, a neighbour of an address.
        {"wss://media.elsewhere.test/janus", "api.halvoren.test", "443", false, false},
        {"wss://evilhalvoren.test/janus", "api.halvoren.test", "443", false, false},
        {"wss://halvoren.test.elsewhere.test/janus", "api.halvoren.test", "443", false, false},
        {"wss://127.0.0.2:8989", "127.0.0.1", "443", false, false},
        {"wss://localhost:8989", "127.0.0.1", "443", false, false},
        {"wss://elsewhere.test", "", "443", false, false},
        // The API host on another port than the API's.
        {"wss://api.halvoren.test:8443/janus", "api.halvoren.test", "443", false, false},
        {"wss://api.halvoren.test/janus", "api.halvoren.test", "8443", false, false},
        {"wss://192.0.2.7:8989/janus", "192.0.2.7", "443", false, false},
        // A sibling environment of the deployment, whichever side the service is on.
        {"wss://janus-1.staging.halvoren.studio/janus", "api.halvoren.studio", "443", false, false},
        {"wss://janus-1.dev.halvoren.studio/janus", "api.halvoren.studio", "443", false, false},
        {"wss://login-qa.qa.halvoren.studio/janus", "api.halvoren.studio", "443", false, false},
        {"wss://janus-1.halvoren.studio/janus", "api.staging.halvoren.studio", "443", false, false},
        {"wss://api.halvoren.studio/janus", "api.qa.halvoren.studio", "443", false, false},
        // Below a public suffix anyone registers names: only the service's own name and those under it.
        {"wss://media.example.co.uk/janus", "example.co.uk", "443", false, true},
        {"wss://attacker.co.uk/janus", "example.co.uk", "443", false, false},
        {"wss://co.uk/janus", "example.co.uk", "443", false, false},
        {"wss://someone.github.io/janus", "halvoren.github.io", "443", false, false},
        // Never in clear, not even to the service itself or an on-premises server.
        {"ws://api.halvoren.test/janus", "api.halvoren.test", "443", false, false},
        {"https://api.halvoren.test/janus", "api.halvoren.test", "443", false, false},
        {"ws://media.customer.test/janus", "api.halvoren.test", "443", true, false},
        // A room on the service's premises names its own media server.
        {"wss://media.customer.test/janus", "api.halvoren.test", "443", true, true},
        {"", "api.halvoren.test", "443", false, false},
        {"wss:///janus", "api.halvoren.test", "443", true, false},
        {"not a url", "api.halvoren.test", "443", true, false},
    };
    for (const Case& c : cases) {
        Configuration::ConnectionInfo service;
        service.hostname = c.serviceHost;
        service.port = c.servicePort;
        // The policy answers with a text: empty when the token may go to the address, otherwise a
        // refusal.
        const std::string refusal = SignalingTokenRefusal(RoomConnectionInfo{c.onPremises, c.url}, service);
        // Checks both directions at once, and a mismatch prints the refusal text along with the
        // address and the service.
        EXPECT_EQ(refusal.empty(), c.allowed) << c.url << " / " << c.serviceHost << ":" << c.servicePort << ": " << refusal;
    }
}
