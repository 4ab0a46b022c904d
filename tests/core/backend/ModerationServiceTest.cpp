// The moderation channel against the fake service's secure WebSocket on loopback: connection and
// reconnection, every server message's signals and waiting-list state, every request's bytes, and
// the set-top device client on top of it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "ScriptedAuth0Delegate.h"
#include "backend/AppleTVServiceClient.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "backend/ModerationService.h"
#include "config/Configuration.h"
#include "diagnostics/Diagnostics.h"
#include "log/Logger.h"
#include "support/FakeModeration.h"
#include "support/FakeService.h"
#include "support/FutureOutcome.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace std::chrono_literals;
using Halvoren::Test::FakeResponse;
using Halvoren::Test::LogTail;
using Halvoren::Test::Outcome;
using Halvoren::Test::ReceivedRequest;
using Halvoren::Test::WaitFor;
using Events = std::vector<std::string>;

namespace {

// What must never reach the log, whatever the channel carries.
const std::string kToken = "tok-7c1e-secret";
// Replaces the first token in the middle of a case, so that a handshake shows which of the two was
// current when it was made.
const std::string kLaterToken = "tok-9d2f-secret";
const char* kEmail = "ada.lovelace@example.test";
const char* kChatText = "the grade on reel four is too warm";

QJsonObject Message(const char* type, const char* action, const QJsonObject& data = {})
{
    // The data member is left out altogether when there is nothing to put in it. A case that
    // passes {} therefore sends a message without data, not one with an empty object.
    QJsonObject message{{"type", type}, {"action", action}};
    if (!data.isEmpty())
        message.insert("data", data);
    return message;
}

QJsonObject Access(const char* id, const char* name, const char* method = "guest")
{
    return Message("dnd", "participantRequestedAccess",
                   {{"profileId", id}, {"name", name}, {"email", kEmail}, {"authenticationMethod", method}});
}

QJsonObject Chat(const char* action, const char* id)
{
    // Only the action and the message id vary. The recorded signals print the id, so
    // "ChatCreated(m-1)" is enough to tie a signal to its frame.
    return Message("chat", action,
                   {{"id", id}, {"profileId", "p-1"}, {"profileDisplayName", "Ada"}, {"content", kChatText},
                    {"sessionId", "s-1"}, {"sessionTime", 12}, {"createdAt", "2026-12-16T10:00:00.000Z"}});
}

// Every signal of a service as one line each, in emission order; a list change carries the list's
// length as it was then.
Events* Record(ModerationService& service, Events& events)
{
    // The lambdas below copy this helper, but it holds the vector by reference, so the events must
    // outlive the service. In the fixture they do: the vector is a member, and the services are
    // locals of the test body.
    auto add = [&events](std::string line) { events.push_back(std::move(line)); };
    QObject::connect(&service, &ModerationService::ErrorReceived, [add](const ErrorEntity& e) {
        add("Error(" + e.code + "|" + e.message + ")");
    });
    QObject::connect(&service, &ModerationService::DnDParticipantRequestedAccess,
                     [add](const std::string& id) { add("Requested(" + id + ")"); });
    QObject::connect(&service, &ModerationService::DnDParticipantApproved,
                     [add](const std::string& id) { add("Approved(" + id + ")"); });
    QObject::connect(&service, &ModerationService::DnDParticipantDenied,
                     [add](const std::string& id) { add("Denied(" + id + ")"); });
    QObject::connect(&service, &ModerationService::DnDParticipantLeft,
                     [add](const std::string& id) { add("Left(" + id + ")"); });
    // The count is read while the signal is being handled, which shows that the list has already
    // changed by then. A first access request gives "List(1)" and not "List(0)".
    QObject::connect(&service, &ModerationService::DnDAccessParticipantListChanged, [add, &service] {
        add("List(" + std::to_string(service.DnDGetAccessParticipantListCount()) + ")");
    });
    QObject::connect(&service, &ModerationService::DnDLockdownStatusChanged,
                     [add](bool on) { add(on ? "Lockdown(on)" : "Lockdown(off)"); });
    QObject::connect(&service, &ModerationService::RoomStateUpdated, [add] { add("State"); });
    QObject::connect(&service, &ModerationService::RoomParticipantsUpdated, [add] { add("Participants"); });
    QObject::connect(&service, &ModerationService::RoomPermissionsUpdated, [add] { add("Permissions"); });
    QObject::connect(&service, &ModerationService::RoomEndSessionAccepted, [add](const std::vector<std::string>& ids) {
        // Each id is followed by a semicolon, so the ids a and b give "EndAccepted(a;b;)" and no
        // ids give "EndAccepted()".
        std::string line = "EndAccepted(";
        for (const auto& id : ids)
            line += id + ";";
        add(line + ")");
    });
    QObject::connect(&service, &ModerationService::RoomSessionEnded, [add] { add("Ended"); });
    QObject::connect(&service, &ModerationService::ChatMessageCreated,
                     [add](const ChatMessageEntity& m) { add("ChatCreated(" + m.id + ")"); });
    QObject::connect(&service, &ModerationService::ChatMessageUpdated,
                     [add](const ChatMessageEntity& m) { add("ChatUpdated(" + m.id + ")"); });
    QObject::connect(&service, &ModerationService::ChatMessageDeleted,
                     [add](const ChatMessageEntity& m) { add("ChatDeleted(" + m.id + ")"); });
    QObject::connect(&service, &ModerationService::ChatMessagesCleared, [add] { add("ChatCleared"); });
    QObject::connect(&service, &ModerationService::OnDeviceLoginCodeAccepted, [add] { add("CodeAccepted"); });
    QObject::connect(&service, &ModerationService::OnDeviceLoginRequested,
                     [add](const std::string& code, const std::string& name) {
                         add("DeviceRequested(" + code + "|" + name + ")");
                     });
    QObject::connect(&service, &ModerationService::OnDeviceLoginApproved, [add](const std::string& name, bool ok) {
        add("DeviceApproved(" + name + "|" + (ok ? "yes" : "no") + ")");
    });
    return &events;
}

// The waiting list as "id:state" entries.
std::string ListState(const QList<std::shared_ptr<WaitingParticipantItem>>& items)
{
    // Each entry ends with a space, also the last one, and ServerMessages counts those spaces to
    // get the expected list length. "p-1:0 " is one entry, and its 0 is the state a newly listed
    // item has.
    std::string text;
    for (const auto& item : items)
        text += item->GetId().toStdString() + ":" + std::to_string(static_cast<int>(item->GetWaitState())) + " ";
    return text;
}

// Each test has its own fake server, while the API service and the connection settings are shared
// by the whole process. SetUp therefore points the shared service at the new fake and signs in
// again before each test. Connected opens a recorded channel, Deliver drives it from the server's
// side and SentFrame from the client's side.
class ModerationServiceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Has to come before the first connection, since the secure WebSocket would otherwise
        // reject the fake's certificate.
        Halvoren::Test::TrustTestCertificateAuthority();
        // Debug lines too: the received-message line is one of them.
        Logger::SetFileLogLevel(Logger::Debug);
        // The normal delay is checked before the next line shortens it; afterwards only the 20 ms
        // could be read. The setting is static, so it holds for every service created in this
        // process from here on.
        ASSERT_EQ(ModerationService::ReconnectDelay(), 2000ms);
        ModerationService::SetReconnectDelayForTesting(20ms);
    }

    void SetUp() override
    {
        // Host and port must be set before LoadConnectionInfo reads them below.
        // NothingToConnectWith also calls this method in the middle of its loop, to put back the
        // host and token it took away, so it has to stay repeatable.
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake.PortText());
        api = BackendAPIService::Instance();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        SignIn(kToken);
    }

    void SignIn(const std::string& token)
    {
        // Changes the token in the shared provider only. An open channel stays as it is, and the
        // new token shows in the next handshake, which is what the reconnection cases depend on.
        api->GetAuthProvider()->SetAuthTokens(Halvoren::Test::MakeCredentials(token), false);
    }

    // A service connected to the fake, recording its signals.
    std::unique_ptr<ModerationService> Connected(const std::string& roomId = "r-1")
    {
        // Counted first because the fake adds up connections over the whole test. A case that
        // already opened two channels has to wait for the third, not for any.
        const size_t before = moderation.Connections();
        auto service = std::make_unique<ModerationService>(roomId);
        // Recording starts before the waits below run the event loop, so no signal caused by a
        // server message is missed. All services of a test write into the same vector.
        Record(*service, events);
        // Both ends are awaited, because the server can accept the connection before the client
        // has handled the reply. These are expectations and not asserts, since a fatal assert
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(moderation.WaitForConnections(before + 1));
        EXPECT_TRUE(WaitFor([&] { return service->IsConnected(); }));
        return service;
    }

    // Pushes the frames and then a marker, and waits for the marker's signal: everything the frames
    // caused has been handled by then. Returns the signals the frames gave.
    Events Deliver(const std::vector<QByteArray>& frames)
    {
        // Drops what earlier steps recorded, so the result holds only the signals of these frames.
        events.clear();
        for (const QByteArray& frame : frames)
            moderation.Push(frame);
        // Frames on one connection arrive in order, so the marker's signal comes after everything
        // the earlier frames caused. This also proves that a bad frame gives no signal, without
        // waiting for a timeout. The frames passed in must not contain roomPermissionsUpdated
        // themselves, or the wait could end early.
        moderation.Push(Message("room", "roomPermissionsUpdated"));
        EXPECT_TRUE(WaitFor([&] { return !events.empty() && events.back() == "Permissions"; }));
        Events caused = events;
        // Takes the marker's own signal off again, so callers compare only what their frames gave.
        if (!caused.empty())
            caused.pop_back();
        return caused;
    }

    // The one frame a request sent, with its time stamp (checked) replaced by "T".
    std::string SentFrame(const std::function<bool()>& request)
    {
        const size_t before = moderation.BinaryFrames().size();
        EXPECT_TRUE(request());
        EXPECT_TRUE(moderation.WaitForBinaryFrames(before + 1));
        // A second frame from the same request fails the comparison through the blank result. The
        // check also keeps back() from being called on an empty list when nothing arrived.
        if (moderation.BinaryFrames().size() != before + 1)
            return "";
        QByteArray frame = moderation.BinaryFrames().back();
        // The stamp must be UTC with milliseconds and a final Z, in the form
        // 2026-12-16T10:00:00.000Z. Replacing it with "T" lets the rest of the frame be compared
        // as fixed text.
        static const QRegularExpression stamp(R"re("timestamp":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")re");
        const auto match = stamp.match(QString::fromUtf8(frame));
        EXPECT_TRUE(match.hasMatch()) << frame.toStdString();
        frame.replace(match.captured(1).toUtf8(), "T");
        return frame.toStdString();
    }

    Halvoren::Test::FakeService fake;
    // Built from the fake service, so it has to be declared after it. Members are created in this
    // order and destroyed in reverse, which keeps the service alive for as long as its moderation
    // part.
    Halvoren::Test::FakeModeration moderation{fake};
    std::shared_ptr<BackendAPIService> api;
    Events events;
};

} // namespace

TEST_F(ModerationServiceTest, HandshakeCarriesRoomTokenAndUserAgent)
{
    // Nearly every character here has a meaning of its own in a URL. Unescaped, the # would end
    // the query, the & would start another parameter and the + could be read as a space. The two
    // checks below compare the escaped text and then the decoded query, so that both the bytes and
    // their meaning are fixed.
    auto service = Connected("r/1?&=+ \xC3\xA9#x");
    ASSERT_EQ(moderation.Handshakes().size(), 1u);
    const ReceivedRequest& handshake = moderation.Handshakes().front();
    EXPECT_EQ(handshake.target, "/moderation/websocket?roomId=r%2F1%3F%26%3D%2B%20%C3%A9%23x&capabilities=2");
    EXPECT_EQ(handshake.url.query(QUrl::FullyDecoded), QString::fromUtf8("roomId=r/1?&=+ \xC3\xA9#x&capabilities=2"));
    EXPECT_EQ(handshake.Header("user-agent"), QByteArray::fromStdString(Diagnostics::GetUserAgent()));
    EXPECT_EQ(handshake.Header("authorization"), QByteArray::fromStdString("Bearer " + kToken));
    EXPECT_FALSE(handshake.Header("sec-websocket-protocol").size());
    EXPECT_EQ(handshake.Header("sec-websocket-version"), "13");

    // A session without an ID token sends its token as the "__Host-jwt" cookie instead.
    api->GetAuthProvider()->SetAuthTokens(Halvoren::Test::MakeCredentials(kLaterToken, ""), false);
    // The first service is still connected, so there are now two handshakes and back() is the new
    // one.
    auto cookieService = Connected();
    const ReceivedRequest& withCookie = moderation.Handshakes().back();
    EXPECT_EQ(withCookie.Cookie("__Host-jwt"), QByteArray::fromStdString(kLaterToken));
    // The token travels in one place only: with the cookie there is no Authorization header.
    EXPECT_TRUE(withCookie.Header("authorization").isEmpty());
}

// Without a token, a host or a room nothing is ever opened, also not once a token exists; only a
// new service connects.
TEST_F(ModerationServiceTest, NothingToConnectWith)
{
    struct Case {
        const char* name;
        bool signedIn;
        const char* host;
        const char* roomId;
    };
    const Case cases[] = {
        {"no token", false, "127.0.0.1", "r-1"},
        {"no host", true, "", "r-1"},
        {"no room", true, "127.0.0.1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = moderation.Handshakes().size();
        if (!c.signedIn)
            api->GetAuthProvider()->SetAuthTokens(std::nullopt, false);
        // Works on a copy of the current settings and changes just the host, so the port and the
        // rest stay valid and the row tests one missing thing at a time.
        auto info = api->GetConnectionInfo();
        info.hostname = c.host;
        api->SaveConnectionInfo(info, true);
        ModerationService idle(c.roomId);
        EXPECT_FALSE(idle.IsReconnectPending());
        // A request on a service that never opened a channel returns false.
        EXPECT_FALSE(idle.EndRoomSession());

        // Restores host and token while the idle service still exists. If it tried again by
        // itself, it would now have all it needs to connect.
        SetUp();
        // Waiting for this second service runs the event loop, which would let the idle one
        // connect too. One additional handshake in total therefore means that only the new service
        // opened a channel.
        auto live = Connected();
        EXPECT_EQ(moderation.Handshakes().size(), before + 1);
        EXPECT_FALSE(idle.IsConnected());
        EXPECT_FALSE(idle.IsReconnectPending());
    }
}

// A close with 1000 is final; any other close, a dropped connection or a refused handshake brings
// exactly one new attempt, with the token as it is by then.
TEST_F(ModerationServiceTest, CloseCodesAndReconnection)
{
    struct Case {
        const char* name;
        // Ends the channel from the server's side. The rows differ only in this step and in
        // whether a new attempt must follow.
        std::function<void(Halvoren::Test::FakeModeration&)> end;
        bool reconnects;
    };
    const Case cases[] = {
        {"normal close", [](auto& m) { m.Close(QWebSocketProtocol::CloseCodeNormal, "bye"); }, false},
        {"going away", [](auto& m) { m.Close(QWebSocketProtocol::CloseCodeGoingAway); }, true},
        {"application code", [](auto& m) { m.Close(4000, "kicked"); }, true},
        {"dropped", [](auto& m) { m.Drop(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignIn(kToken);
        auto service = Connected();
        const size_t before = moderation.Handshakes().size();
        // Changed after the channel is open, so the later token can reach the server only through
        // a new handshake. The check on the authorization header below relies on that.
        SignIn(kLaterToken);
        c.end(moderation);
        // The loss has to be seen first. Otherwise the wait for IsConnected further down could be
        // met by the old connection, before the close has arrived.
        ASSERT_TRUE(WaitFor([&] { return !service->IsConnected(); }));
        if (c.reconnects) {
            ASSERT_TRUE(moderation.WaitForConnections(moderation.Connections() + 0) && moderation.WaitForHandshakes(before + 1));
            ASSERT_TRUE(WaitFor([&] { return service->IsConnected(); }));
            EXPECT_EQ(moderation.Handshakes().size(), before + 1);
            EXPECT_EQ(moderation.Handshakes().back().Header("authorization"),
                      QByteArray::fromStdString("Bearer " + kLaterToken));
        }
        // No attempt may be left waiting, neither after a final close nor after a successful
        // reconnection. With nothing scheduled, the handshake count below can be compared at once,
        // without sitting out another delay.
        EXPECT_FALSE(service->IsReconnectPending());
        EXPECT_EQ(moderation.Handshakes().size(), before + (c.reconnects ? 1 : 0));
    }
}

TEST_F(ModerationServiceTest, DestructionClosesNormally)
{
    auto service = Connected();
    const size_t closes = moderation.Closes().size();
    service.reset();
    ASSERT_TRUE(WaitFor([&] { return moderation.Closes().size() == closes + 1; }));
    // Checked at the server, after the service is gone: the destructor has to send a real close
    // frame with a reason, not just drop the socket.
    EXPECT_EQ(moderation.Closes().back(), std::make_pair(1000, QStringLiteral("Deleting ModerationService")));
}

TEST_F(ModerationServiceTest, RefusedHandshakesAreRetriedUntilAccepted)
{
    moderation.RefuseHandshakes(403);
    ModerationService service("r-1");
    // Three handshakes, because one retry would not show that a failed retry schedules the next
    // one.
    ASSERT_TRUE(moderation.WaitForHandshakes(3));
    EXPECT_FALSE(service.IsConnected());
    // From here the fake accepts again. Refused attempts count as handshakes but not as
    // connections, which is why the next line waits for the first connection.
    moderation.RefuseHandshakes(std::nullopt);
    ASSERT_TRUE(moderation.WaitForConnections(1));
    ASSERT_TRUE(WaitFor([&] { return service.IsConnected(); }));
    EXPECT_FALSE(service.IsReconnectPending());
}

TEST_F(ModerationServiceTest, AttemptWithoutTokenEndsReconnection)
{
    auto service = Connected();
    const size_t before = moderation.Handshakes().size();
    // Signing out does not close the open channel; the missing token matters only when the next
    // attempt is made.
    api->GetAuthProvider()->SetAuthTokens(std::nullopt, false);
    moderation.Close(QWebSocketProtocol::CloseCodeGoingAway);
    // Both conditions are tested together to catch the short time between the loss and the new
    // attempt, 20 ms in these tests.
    ASSERT_TRUE(WaitFor([&] { return !service->IsConnected() && service->IsReconnectPending(); }));
    // The attempt finds no token and gives up without scheduling another, unlike a refused
    // handshake, which is retried. The unchanged handshake count shows that nothing was sent to
    // the server.
    ASSERT_TRUE(WaitFor([&] { return !service->IsReconnectPending(); }));
    EXPECT_EQ(moderation.Handshakes().size(), before);
}

// However often the socket reconnected, one frame is handled once.
TEST_F(ModerationServiceTest, OneFrameOneSignalAfterReconnections)
{
    auto service = Connected();
    for (int i = 0; i < 3; ++i) {
        const size_t connections = moderation.Connections();
        moderation.Close(QWebSocketProtocol::CloseCodeAbnormalDisconnection);
        ASSERT_TRUE(moderation.WaitForConnections(connections + 1));
        ASSERT_TRUE(WaitFor([&] { return service->IsConnected(); }));
    }
    // If each of the three reconnections attached the message handler again, this one frame would
    // give four lines instead of one.
    EXPECT_EQ(Deliver({QJsonDocument(Chat("chatNewMessage", "m-1")).toJson()}), Events{"ChatCreated(m-1)"});
}

TEST_F(ModerationServiceTest, ServerMessages)
{
    auto json = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    struct Case {
        const char* name;
        // Sent in this order over one connection, so a later frame acts on the list that the
        // earlier ones left behind.
        std::vector<QByteArray> frames;
        Events expected;
        std::string list; // the waiting list after the frames
        // Text that must appear in the log. When it is null, the log is not checked for that row.
        const char* logLine = nullptr;
    };
    // One object serves both device messages: deviceAttached reports the code id and name,
    // deviceAttacherUpdate the name and the approval.
    const QJsonObject device{{"deviceCodeId", "dc-1"}, {"deviceName", "Living room"}, {"deviceCodeApproved", true},
                             {"approverId", "p-9"}};
    // The list signal comes before the named one, so a handler of "Requested" or "Approved"
    // already sees the new list. Missing or mistyped fields do not stop a signal: a numeric 400
    // gives "Error(|Nope)", and an access request with only an id is still listed. An approval
    // removes all entries of its id, so three entries with p-1 twice shrink to one. For an unknown
    // id the list signal is still sent. Types and actions are matched with their exact case, and
    // unknown ones are logged without a signal.
    const Case cases[] = {
        {"error with a known code",
         {json(Message("error", "", {{"statusCode", "400"}, {"message", "Bad code errcode = 09162"}}))},
         {"Error(400|Invalid code \u2013 please try again)"}, ""},
        {"error with a numeric status", {json(Message("error", "", {{"statusCode", 400}, {"message", "Nope"}}))},
         {"Error(|Nope)"}, ""},
        {"error without message", {json(Message("error", "", {{"statusCode", "500"}}))}, {"Error(500|)"}, "",
         "could not be parsed: type=error"},
        {"access requested", {json(Access("p-1", "ada lovelace"))}, {"List(1)", "Requested(p-1)"}, "p-1:0 "},
        {"access request missing fields", {json(Message("dnd", "participantRequestedAccess", {{"profileId", "p-2"}}))},
         {"List(1)", "Requested(p-2)"}, "p-2:0 ", "could not be parsed: type=dnd action=participantRequestedAccess"},
        {"one approval removes every entry of the id",
         {json(Access("p-1", "A")), json(Access("p-2", "B")), json(Access("p-1", "A")),
          json(Message("dnd", "participantApproved", {{"profileId", "p-1"}}))},
         {"List(1)", "Requested(p-1)", "List(2)", "Requested(p-2)", "List(3)", "Requested(p-1)", "List(1)",
          "Approved(p-1)"},
         "p-2:0 "},
        {"denied and left",
         {json(Access("p-1", "A")), json(Access("p-2", "B")), json(Message("dnd", "participantDenied", {{"profileId", "p-1"}})),
          json(Message("dnd", "participantLeft", {{"profileId", "p-2"}}))},
         {"List(1)", "Requested(p-1)", "List(2)", "Requested(p-2)", "List(1)", "Denied(p-1)", "List(0)", "Left(p-2)"},
         ""},
        {"approval of an unknown id", {json(Message("dnd", "participantApproved", {{"profileId", "zz"}}))},
         {"List(0)", "Approved(zz)"}, ""},
        {"approval without id", {json(Message("dnd", "participantApproved"))}, {"List(0)", "Approved()"}, "",
         "could not be parsed: type=dnd action=participantApproved"},
        {"start lockdown keeps the list", {json(Access("p-1", "A")), json(Message("dnd", "startLockdown"))},
         {"List(1)", "Requested(p-1)", "Lockdown(on)"}, "p-1:0 "},
        {"stop lockdown admits everybody",
         {json(Access("p-1", "A")), json(Access("p-2", "B")), json(Access("p-3", "C")), json(Message("dnd", "stopLockdown"))},
         {"List(1)", "Requested(p-1)", "List(2)", "Requested(p-2)", "List(3)", "Requested(p-3)", "List(0)", "Lockdown(off)"},
         ""},
        {"room events",
         {json(Message("room", "roomStateUpdated")), json(Message("room", "roomParticipantsUpdated")),
          json(Message("room", "roomSessionEnded"))},
         {"State", "Participants", "Ended"}, ""},
        {"end session accepted", {json(Message("room", "roomEndSessionAccepted", {{"adminsIds", QJsonArray{"a", 1, "b"}}}))},
         {"EndAccepted(a;b;)"}, ""},
        {"end session accepted without ids", {json(Message("room", "roomEndSessionAccepted"))}, {"EndAccepted()"}, ""},
        {"chat events",
         {json(Chat("chatNewMessage", "m-1")), json(Chat("chatMessageUpdated", "m-1")),
          json(Chat("chatMessageDeleted", "m-1")), json(Message("chat", "chatMessagesCleared"))},
         {"ChatCreated(m-1)", "ChatUpdated(m-1)", "ChatDeleted(m-1)", "ChatCleared"}, ""},
        {"chat event without data", {json(Message("chat", "chatNewMessage", {}))}, {}, ""},
        {"device events",
         {json(Message("device", "deviceAttached", device)), json(Message("device", "deviceCodeAccepted")),
          json(Message("device", "deviceAttacherUpdate", device))},
         {"DeviceRequested(dc-1|Living room)", "CodeAccepted", "DeviceApproved(Living room|yes)"}, ""},
        {"device event without data", {json(Message("device", "deviceAttached"))}, {}, ""},
        {"not JSON", {"{\"type\": \"chat\", \"content\": \"" + QByteArray(kChatText)}, {}, "", "Error parsing JSON"},
        {"array", {"[1,2]"}, {}, "", "Received unsupported message type: "},
        {"150000 levels", {"{\"type\":\"chat\",\"data\":" + QByteArray(150000, '[') + QByteArray(150000, ']') + "}"},
         {}, "", "Moderation message dropped: nested deeper than Qt reads"},
        {"type in other case", {json(Message("ROOM", "roomStateUpdated"))}, {}, "", "unsupported message type: ROOM"},
        {"action in other case", {json(Message("room", "RoomStateUpdated"))}, {}, "",
         "unsupported action type: RoomStateUpdated"},
        {"unknown dnd action", {json(Message("dnd", "kick"))}, {}, "", "DnD message with unsupported action type: kick"},
        {"unknown chat action", {json(Message("chat", "chatPinned"))}, {}, "", "unsupported action type: chatPinned"},
        {"unknown device action", {json(Message("device", "deviceGone", device))}, {}, "",
         "unsupported action type: deviceGone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each row, so that the waiting list starts empty and no row depends on
        // the one before.
        auto service = Connected();
        // Created before the frames go out, so that the lines they cause can be found in it.
        LogTail log;
        EXPECT_EQ(Deliver(c.frames), c.expected);
        EXPECT_EQ(ListState(service->DnDGetAccessRequestParticipants()), c.list);
        // Counts the spaces that ListState puts after each entry: "p-1:0 " stands for a length of
        // 1.
        EXPECT_EQ(service->DnDGetAccessParticipantListCount(), static_cast<int>(std::count(c.list.begin(), c.list.end(), ' ')));
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine)) << log.Text();
        }
        // A malformed frame is dropped, never the connection.
        EXPECT_TRUE(service->IsConnected());
    }
}

TEST_F(ModerationServiceTest, ItemsKeepTheirStateAfterLeavingTheList)
{
    auto service = Connected();
    // The sign-in method is written in mixed case on purpose; it still has to be read as SSO
    // below.
    Deliver({QJsonDocument(Access("p-1", "ada lovelace", "SsO")).toJson()});
    // Copies the list but not its items, which are shared pointers. This is what a view holding an
    // older list would have.
    const auto before = service->DnDGetAccessRequestParticipants();
    ASSERT_EQ(before.size(), 1);
    const auto item = before.front();
    EXPECT_EQ(item->GetName(), "ada lovelace");
    EXPECT_EQ(item->GetNameInitials(), "AL");
    EXPECT_EQ(item->GetEmail(), kEmail);
    EXPECT_EQ(item->GetAuthMethod(), AuthMethodType::SSO);
    int stateChanges = 0;
    QObject::connect(item.get(), &WaitingParticipantItem::WaitStateChanged, [&] { ++stateChanges; });
    // The approval takes the item off the service's list and sets its state. Whoever still holds
    // the item hears of it through exactly one state signal.
    Deliver({QJsonDocument(Message("dnd", "participantApproved", {{"profileId", "p-1"}})).toJson()});
    EXPECT_EQ(service->DnDGetAccessParticipantListCount(), 0);
    // The copy taken before still holds the item, now approved.
    EXPECT_EQ(before.front()->GetWaitState(), WaitingParticipantState::Approved);
    EXPECT_EQ(stateChanges, 1);
}

// Each request as one binary frame: compact JSON, members in key order.
TEST_F(ModerationServiceTest, RequestsAreExactBinaryFrames)
{
    auto service = Connected("r-1");
    ModerationService& s = *service;
    struct Case {
        const char* name;
        std::function<bool()> request;
        std::string frame;
    };
    const Case cases[] = {
        {"end session", [&] { return s.EndRoomSession(); }, R"({"action":"roomEndSession","timestamp":"T","type":"room"})"},
        {"start lockdown", [&] { return s.DnDRequestLockdownChange(true); },
         R"({"action":"startLockdown","timestamp":"T","type":"dnd"})"},
        {"stop lockdown", [&] { return s.DnDRequestLockdownChange(false); },
         R"({"action":"stopLockdown","timestamp":"T","type":"dnd"})"},
        {"approve", [&] { return s.DnDApproveAccess("p-1"); },
         R"({"action":"approve","data":{"profileId":"p-1"},"timestamp":"T","type":"dnd"})"},
        {"deny", [&] { return s.DnDDenyAccess("p-\xC3\xA9"); },
         "{\"action\":\"deny\",\"data\":{\"profileId\":\"p-\xC3\xA9\"},\"timestamp\":\"T\",\"type\":\"dnd\"}"},
        {"request access", [&] { return s.DnDRequestAccess(); }, R"({"action":"requestAccess","timestamp":"T","type":"dnd"})"},
        {"attach device", [&] { return s.AttachDevice("AB12", false); },
         R"({"action":"deviceAttachToRoom","data":{"code":"AB12","reusable":false},"roomId":"r-1","timestamp":"T","type":"device"})"},
        {"approve device", [&] { return s.ApproveDevice("dc-1", true); },
         R"({"action":"deviceAttacherUpdate","data":{"approved":true,"deviceCodeId":"dc-1"},"roomId":"r-1","timestamp":"T","type":"device"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SentFrame(c.request), c.frame);
    }
    // The requests must have used binary frames only, although their content is JSON text.
    EXPECT_TRUE(moderation.TextFrames().empty());
}

// A request while the channel is down says so, and the log names what was lost.
TEST_F(ModerationServiceTest, RequestWhileDownIsReported)
{
    // The server is reachable but refuses each handshake, so the service exists and keeps trying
    // without having a channel.
    moderation.RefuseHandshakes(403);
    ModerationService service("r-1");
    ASSERT_TRUE(moderation.WaitForHandshakes(moderation.Handshakes().size() + 1));
    LogTail log;
    // The result is the caller's only direct sign that nothing was sent; the check on the binary
    // frames below confirms it from the server's side.
    EXPECT_FALSE(service.EndRoomSession());
    EXPECT_FALSE(service.DnDApproveAccess("p-1"));
    EXPECT_TRUE(log.Contains("Request not sent, the channel is not connected: type=room action=roomEndSession"));
    EXPECT_TRUE(log.Contains("type=dnd action=approve"));
    EXPECT_TRUE(moderation.BinaryFrames().empty());
}

TEST(ModerationErrorText, Lookup)
{
    // A known code replaces the whole text, but only in the exact form "errcode = 09162" at the
    // very end. One space after it, missing spaces around the equals sign or an unlisted number
    // such as 00001 leave the text as it was.
    const std::pair<std::string, std::string> cases[] = {
        {"Bad code errcode = 09162", "Invalid code \u2013 please try again"},
        {"errcode = 07350", "Trying to access a deactivated room"},
        {"x errcode = 09164",
         "Couldn\u2019t connect \u2013 a room admin needs to join the session and approve your request"},
        {"Bad code errcode = 09162 ", "Bad code errcode = 09162 "},
        {"Bad code errcode=09162", "Bad code errcode=09162"},
        {"Bad code errcode = 00001", "Bad code errcode = 00001"},
        {"Plain text", "Plain text"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(ModerationService::ParseErrorMessage(text), shown) << text;
}

TEST(WaitingParticipantItemTest, InitialsAndSignInMethods)
{
    // The initials are the first characters of the first two parts, upper-cased, where one space
    // separates the parts. "ada byron king" gives "AB". With two spaces in "ada  byron" the
    // character after the first space is again a space, so the result is "A ". The last expected
    // literal is split in two because the hex escape would otherwise take the D as one more digit.
    const std::pair<const char*, const char*> initials[] = {
        {"ada byron", "AB"},
        {"ada", "A"},
        {"ada byron king", "AB"},
        {"ada ", "A"},
        {"ada  byron", "A "},
        {"", ""},
        // Characters, not bytes: a name's first letter outside ASCII stays itself.
        {"\xC3\xA9mile zola", "\xC3\x89Z"},
        {"\xD0\xB6\xD0\xB5\xD0\xBD\xD1\x8F \xC3\xB6", "\xD0\x96\xC3\x96"},
        {"\xF0\x9F\x8E\xAC director", "\xF0\x9F\x8E\xAC" "D"},
    };
    for (const auto& [name, expected] : initials) {
        WaitingParticipantItem item("p", QString::fromUtf8(name), "", AuthMethodType::Guest);
        EXPECT_EQ(item.GetNameInitials(), QString::fromUtf8(expected)) << name;
        // An emoji takes two UTF-16 units. Cutting between them would leave half a character,
        // which conversion can turn into the replacement character.
        EXPECT_FALSE(item.GetNameInitials().contains(QChar::ReplacementCharacter)) << name;
    }

    // Case is ignored but spaces are not, so "OkTa" is Okta while " sso" is not SSO. Any text in
    // the table that is not a known method becomes Unauthenticated.
    const std::pair<const char*, AuthMethodType> methods[] = {
        {"SSO", AuthMethodType::SSO},       {"sso", AuthMethodType::SSO},    {"Guest", AuthMethodType::Guest},
        {"okta", AuthMethodType::Okta},     {"OkTa", AuthMethodType::Okta},  {" sso", AuthMethodType::Unauthenticated},
        {"guest ", AuthMethodType::Unauthenticated}, {"", AuthMethodType::Unauthenticated},
        {"password", AuthMethodType::Unauthenticated},
    };
    for (const auto& [text, method] : methods)
        EXPECT_EQ(WaitingParticipantItem::GetAuthTypeFromString(text), method) << text;

    WaitingParticipantItem item("p", "n", "", AuthMethodType::Guest);
    int hidden = 0;
    int state = 0;
    QObject::connect(&item, &WaitingParticipantItem::IsHiddenChanged, [&] { ++hidden; });
    QObject::connect(&item, &WaitingParticipantItem::WaitStateChanged, [&] { ++state; });
    item.SetHidden(true);
    // Setting the same value again gives no signal, so the two calls count once. The same holds
    // for the wait state: a new item is already Waiting, so only the change to Denied is counted.
    item.SetHidden(true);
    item.SetWaitState(WaitingParticipantState::Waiting);
    item.SetWaitState(WaitingParticipantState::Denied);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(item.IsHidden());
}

// The set-top device client over a live channel.
TEST_F(ModerationServiceTest, SetTopDeviceRequests)
{
    auto client = AppleTVServiceClient::Instance();
    // The client is one shared instance, so a room bound by an earlier test has to be released
    // first. Without a room, both requests below must fail instead of staying pending.
    client->DisconnectRoom();
    EXPECT_EQ(Outcome(client->AttachDevice("AB12", true)), "fail:Failed to attach a device.");
    EXPECT_EQ(Outcome(client->ApproveDevice("dc-1", true)), "fail:Failed to approve a device.");

    std::shared_ptr<ModerationService> room = Connected();
    client->ConnectRoom("r-1", room);
    client->ConnectRoom("r-1", room); // one set of connections still
    Events clientEvents;
    // The client outlives this test, so the room is given as the context object. The connection
    // ends when the room is destroyed, and the lambda is not called later with references to
    // locals that are gone.
    QObject::connect(client.get(), &AppleTVServiceClient::OnDeviceLoginRequested, room.get(),
                     [&](const std::string& code, const std::string& name) {
                         clientEvents.push_back("Requested(" + code + "|" + name + ")");
                     });

    // A second request cancels the first; the code's acceptance settles the second.
    auto first = client->AttachDevice("AB12", true);
    auto second = client->AttachDevice("CD34", false);
    // With a wait of 0, Outcome gives the state at this moment, which is how "pending" can be told
    // from a late result.
    EXPECT_EQ(Outcome(first, 0), "canceled");
    // Both requests reached the server. Cancelling the first settles its future only and does not
    // take back the frame.
    ASSERT_TRUE(moderation.WaitForBinaryFrames(2));
    EXPECT_EQ(Outcome(second, 0), "pending");
    Deliver({QJsonDocument(Message("device", "deviceCodeAccepted")).toJson()});
    EXPECT_EQ(Outcome(second, 0), "done");

    // An error settles a pending request with the text to show; with nothing pending it does nothing.
    auto refused = client->AttachDevice("ZZ", false);
    Deliver({QJsonDocument(Message("error", "", {{"statusCode", "400"}, {"message", "Bad code errcode = 09162"}})).toJson()});
    EXPECT_EQ(Outcome(refused, 0), "fail:Invalid code \u2013 please try again");
    // Nothing is pending now, so this error must change nothing; the step passes if the client
    // simply carries on.
    Deliver({QJsonDocument(Message("error", "", {{"message", "late"}})).toJson()});

    // An approval finishes before the client tells about it.
    auto approval = client->ApproveDevice("dc-1", true);
    std::string seenWhenSignalled;
    QObject::connect(client.get(), &AppleTVServiceClient::OnDeviceLoginApproved, room.get(),
                     [&](const std::string& name, bool approved) {
                         // Reads the future inside the handler. A check after Deliver would find
                         // it done in either order; here "done" proves that it finished before the
                         // signal was sent.
                         seenWhenSignalled = name + "|" + (approved ? "yes" : "no") + "|" + Outcome(approval, 0);
                     });
    Deliver({QJsonDocument(Message("device", "deviceAttacherUpdate", {{"deviceName", "Den"}, {"deviceCodeApproved", true}}))
                 .toJson()});
    EXPECT_EQ(seenWhenSignalled, "Den|yes|done");

    Deliver({QJsonDocument(Message("device", "deviceAttached", {{"deviceCodeId", "dc-2"}, {"deviceName", "Den"}})).toJson()});
    EXPECT_EQ(clientEvents, Events{"Requested(dc-2|Den)"});

    // Unbinding leaves a request pending; another room's acceptance settles it.
    auto carried = client->AttachDevice("EF56", true);
    client->DisconnectRoom();
    // The old room still receives the acceptance, but the client no longer listens to it, so the
    // request stays open.
    Deliver({QJsonDocument(Message("device", "deviceCodeAccepted")).toJson()});
    EXPECT_EQ(Outcome(carried, 0), "pending");
    std::shared_ptr<ModerationService> next = Connected("r-2");
    // Binding another room does not cancel the request carried over, and the next acceptance
    // settles it, although it was sent through the first room.
    client->ConnectRoom("r-2", next);
    Deliver({QJsonDocument(Message("device", "deviceCodeAccepted")).toJson()});
    EXPECT_EQ(Outcome(carried, 0), "done");

    // A request the channel cannot carry fails at once instead of waiting for ever.
    moderation.RefuseHandshakes(403);
    // Refusal is switched on before the close. The other way round, the service could reconnect
    // after its 20 ms delay and carry the requests below.
    moderation.Close(QWebSocketProtocol::CloseCodeGoingAway);
    ASSERT_TRUE(WaitFor([&] { return !next->IsConnected(); }));
    EXPECT_EQ(Outcome(client->AttachDevice("GH78", true), 0), "fail:Failed to attach a device.");
    EXPECT_EQ(Outcome(client->ApproveDevice("dc-3", false), 0), "fail:Failed to approve a device.");
    // Leaves the shared client without a room for the tests that follow.
    client->DisconnectRoom();
}

// The dashboard's attach goes through the REST call, bound room or not.
TEST_F(ModerationServiceTest, SetTopDeviceAttachFromTheDashboard)
{
    auto client = AppleTVServiceClient::Instance();
    client->DisconnectRoom();
    FakeResponse reply = FakeResponse::Json(200, {});
    // The handler holds the reply variable by reference, so each row changes the answer by
    // assigning to it and the route is registered only once.
    fake.On("POST", "/moderation/rooms/r-1/device/attach", [&](const ReceivedRequest&) { return reply; });
    struct Case {
        const char* name;
        FakeResponse reply;
        std::string outcome;
    };
    // The known code shows that REST errors go through the same text lookup as errors on the
    // channel, while other messages are shown as they came. A 204 is a failure here although it is
    // a 2xx status, because the call expects the content of a 200.
    const Case cases[] = {
        {"accepted", FakeResponse::Json(200, {}), "done"},
        {"known code", FakeResponse::Errors(QJsonObject{{"code", "E"}, {"message", "No errcode = 09164"}}, 400),
         "fail:Couldn\u2019t connect \u2013 a room admin needs to join the session and approve your request"},
        {"other error", FakeResponse::Errors(QJsonObject{{"code", "E"}, {"message", "Room locked"}}, 403), "fail:Room locked"},
        {"unknown content", {204, "", {}}, "fail:Unknown content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply = c.reply;
        // The third argument names the room and selects the REST call, which is why this works
        // although the client was unbound above.
        auto attach = client->AttachDevice("AB12", true, "r-1");
        EXPECT_EQ(Outcome(attach), c.outcome);
        if (c.outcome != "done") {
            try {
                // Outcome gives only the text, so the failure is raised once more to look at its
                // code. The server's code "E" must not be passed on.
                attach.waitForFinished();
            } catch (const Exception& error) {
                EXPECT_EQ(error.GetCode(), "");
            }
        }
    }
    EXPECT_EQ(fake.RequestsTo("/moderation/rooms/r-1/device/attach").back().body, R"({"code":"AB12","reusable":true})");
}

// Last: whatever the cases above sent and received, the run's log holds no token, e-mail address
// or chat text.
TEST_F(ModerationServiceTest, LogHoldsNoSecrets)
{
    auto service = Connected();
    // The frames cover a parsed request with an e-mail address, a parsed chat message and text
    // that is not JSON. The last matters because a parse error is logged, and that line must not
    // quote the input.
    Deliver({QJsonDocument(Access("p-1", "Ada")).toJson(), QJsonDocument(Chat("chatNewMessage", "m-9")).toJson(),
             "not json " + QByteArray(kChatText) + " " + kEmail});
    // Shows first that received messages are logged at all. Without this, the zero counts below
    // would also hold for a log that recorded nothing.
    EXPECT_GT(Halvoren::Test::CountLogLines("Received message: type=chat action=chatNewMessage"), 0);
    // Searches the log of the whole run. GoogleTest normally runs a suite's tests in the order
    // they are defined, so a test added below this one would not be covered.
    for (const std::string& secret : {kToken, kLaterToken, std::string(kEmail), std::string(kChatText)})
        EXPECT_EQ(Halvoren::Test::CountLogLines(secret), 0) << secret;
}
