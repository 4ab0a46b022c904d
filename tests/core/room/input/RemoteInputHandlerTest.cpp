/*
 * Feeds messages to the remote input handler and checks which reach the input device, which are
 * put to the user as requests, and what is sent or logged. Fixture wires a handler to recorders
 * and to data the tests change: who is in the room, whom the service vouches for, whether sending
 * works. The usual path is a request, a grant, then events, all entering through HandleMessage
 * with a stream, a text and a participant. With the user check on, an event passes when it
 * addresses the running share and comes from the participant granted under its name.
 */
#include "room/input/RemoteInputHandler.h"

#include "capture/StreamIdentifier.h"
#include "log/Logger.h"
#include "room/DataChannelMessage.h"
#include "room/input/InputDeviceControl.h"
#include "support/LogTail.h"

#include <gtest/gtest.h>

#include <Qt>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Halvoren;
using Halvoren::Test::LogTail;

namespace {

// Writes down every event the handler hands on, in one text each.
class RecordingInput : public InputDeviceControl {
public:
    // All three mouse events share one form, with the button or the held value before the
    // position: Add("down", 0, 1, 1) becomes "down 1 at 0 1".
    void GenerateMouseMoveEvent(double x, double y, int held) override { Add("move", x, y, held); }
    void GenerateMouseDownEvent(int button, double x, double y) override { Add("down", x, y, button); }
    void GenerateMouseUpEvent(int button, double x, double y) override { Add("up", x, y, button); }
    void GenerateKeyDownEvent(int key) override { events.push_back("key-down " + std::to_string(key)); }
    void GenerateKeyUpEvent(int key) override { events.push_back("key-up " + std::to_string(key)); }
    void GenerateScrollEvent(double dx, double dy, double x, double y) override
    {
        char text[96];
        // %g drops trailing zeros, which is why the tables say "1" and "0.5" and not "1.000000".
        std::snprintf(text, sizeof text, "scroll %g %g at %g %g", dx, dy, x, y);
        events.push_back(text);
    }
    void SetTarget(const InputTarget& value) override { target = value; }

    std::vector<std::string> events;
    InputTarget target;

private:
    void Add(const char* what, double x, double y, int value)
    {
        char text[96];
        std::snprintf(text, sizeof text, "%s %d at %g %g", what, value, x, y);
        events.push_back(text);
    }
};

class RecordingDelegate : public RemoteInputDelegate {
public:
    void RequestControlPermission(const std::string& inputId, const std::string& userId) override
    {
        requests.push_back(inputId + " " + userId);
    }
    std::vector<std::string> requests;
};

const std::string kInputId = StreamIdentifier(StreamType::Screenshare, "share1", "local", {}).ToString(true);

// The stream names a user but does not decide who the sender is: refused cases below arrive on
// alice's or bob's stream all the same, and the participant settles it.
std::string StreamOf(const std::string& user)
{
    return StreamIdentifier(StreamType::Participant, "cam", user, {}).ToString(true);
}

struct Fixture {
    // The first option is the check of who sends, the second the filter of keys and buttons. By
    // default the check is on and the filter off, so F1 arrives unless a test asks for the filter.
    explicit Fixture(RemoteInputOptions options = {true, false})
    {
        handler.Init(options);
        handler.SetInputDeviceControl(input);
        handler.SetDelegate(delegate);
        // Keeps the text even when the send is made to fail. The lambdas hold this, so a Fixture
        // must stay where it was built.
        handler.SetSender([this](const std::string& text) {
            sent.push_back(text);
            return sendWorks;
        });
        handler.SetDirectory([this](const std::string& participant) {
            const auto it = present.find(participant);
            // 0 says that the participant is not in the room; any other number is its appearance.
            return it == present.end() ? uint64_t(0) : it->second;
        });
        handler.SetVouchedParticipants(vouched);
        handler.SetInputID(kInputId, kShare);
    }
    // A message from a user's own stream, carried by that user's participant.
    void From(const std::string& user, const std::string& participant, const nlohmann::json& message)
    {
        handler.HandleMessage({StreamOf(user), message.dump(), participant});
    }
    void Raw(const std::string& user, const std::string& participant, const std::string& text)
    {
        handler.HandleMessage({StreamOf(user), text, participant});
    }
    // user (participant "p-user") asks for control and is granted it.
    void Grant(const std::string& user)
    {
        // The request has to come first: granting a name that nobody asked under lets no
        // participant in.
        From(user, "p-" + user, {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", user}});
        handler.GrantControlPermission(user);
    }
    // Only builds the message; From sends it. Tests change or erase a field in between, such as
    // "a" to address another share.
    nlohmann::json Event(const std::string& user, const std::string& event, nlohmann::json payload)
    {
        return {{"type", "app-ctrl"}, {"a", kInputId}, {"u", user}, {"t", 1}, {"e", event}, {"p", payload}};
    }

    // The media server's participants in the room, each with its appearance, and who the service says
    // each is; p-twin is in the room, and the service names nobody for it.
    std::map<std::string, uint64_t> present = {{"p-alice", 1}, {"p-bob", 2}, {"p-mallory", 3}, {"p-twin", 4}};
    // Participant ID, account, displayed name and claim. The claim ties the entry to one stay of
    // the participant: once it is spent, the ID needs an entry with a new claim.
    std::vector<RemoteInputHandler::VouchedParticipant> vouched = {
        {"p-alice", "alice", "Alice A.", "claim-1"}, {"p-bob", "bob", "Bob B.", "claim-2"},
        {"p-mallory", "mallory", "Mallory M.", "claim-3"}};
    static constexpr InputTarget kShare{true, 0x400001};
    RemoteInputHandler handler;
    std::shared_ptr<RecordingInput> input = std::make_shared<RecordingInput>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::string> sent;
    bool sendWorks = true;
};

struct EventCase {
    const char* name;
    nlohmann::json event;  // "e" and "p", or a whole replacement text in "raw"
    std::vector<std::string> expected;
    const char* logged;  // a log text the case must write, or null
};

// Positions outside 0 to 1 are brought to the nearest edge by the handler itself, as the recorder
// stores what it is given: x 1.5 and y -0.25 arrive as 1 and 0. A missing field logs "Malformed
// message", one of the wrong type "Received unexpected data channel message". An unknown event
// name is dropped, with no log text asked for.
const EventCase kEventCases[] = {
    {"centre", {{"e", "mouse-move"}, {"p", {{"x", 0.5}, {"y", 0.5}}}}, {"move 0 at 0.5 0.5"}, nullptr},
    {"dragged left", {{"e", "mouse-move"}, {"p", {{"x", 0.1}, {"y", 0.2}, {"s", 3}}}}, {"move 3 at 0.1 0.2"}, nullptr},
    {"outside, kept inside the share", {{"e", "mouse-move"}, {"p", {{"x", 1.5}, {"y", -0.25}}}}, {"move 0 at 1 0"}, nullptr},
    {"click outside", {{"e", "mouse-down"}, {"p", {{"b", 1}, {"x", -3}, {"y", 40}}}}, {"down 1 at 0 1"}, nullptr},
    {"scroll outside", {{"e", "scroll"}, {"p", {{"d", {{"x", 0}, {"y", 1}}}, {"x", 2}, {"y", 0.5}}}},
     {"scroll 0 1 at 1 0.5"}, nullptr},
    {"down right", {{"e", "mouse-down"}, {"p", {{"b", 3}, {"x", 1}, {"y", 1}}}}, {"down 3 at 1 1"}, nullptr},
    {"up middle", {{"e", "mouse-up"}, {"p", {{"b", 2}, {"x", 0}, {"y", 0}}}}, {"up 2 at 0 0"}, nullptr},
    {"key", {{"e", "key-down"}, {"p", {{"k", 0x41}}}}, {"key-down 65"}, nullptr},
    {"F1 unfiltered", {{"e", "key-down"}, {"p", {{"k", int(Qt::Key_F1)}}}}, {"key-down 16777264"}, nullptr},
    {"scroll", {{"e", "scroll"}, {"p", {{"d", {{"x", 0}, {"y", 3}, {"u", "line"}}}, {"x", 0.5}, {"y", 0.5}}}},
     {"scroll 0 3 at 0.5 0.5"}, nullptr},
    {"scroll without d", {{"e", "scroll"}, {"p", {{"x", 0.5}, {"y", 0.5}}}}, {}, "Malformed message"},
    {"scroll d without y", {{"e", "scroll"}, {"p", {{"d", {{"x", 1}}}, {"x", 0.5}, {"y", 0.5}}}}, {},
     "Malformed message"},
    {"scroll unit not a text", {{"e", "scroll"}, {"p", {{"d", {{"x", 1}, {"y", 1}, {"u", 3}}}, {"x", 0}, {"y", 0}}}},
     {}, "Received unexpected data channel message"},
    {"key not a number", {{"e", "key-down"}, {"p", {{"k", "A"}}}}, {}, "Received unexpected data channel message"},
    {"move without y", {{"e", "mouse-move"}, {"p", {{"x", 0.5}}}}, {}, "Malformed message"},
    {"unknown event", {{"e", "pinch"}, {"p", nlohmann::json::object()}}, {}, nullptr},
};

TEST(RemoteInputHandler, ControlEventsOfAGrantedUser)
{
    for (const auto& c : kEventCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Grant("alice");
        LogTail log;
        auto message = f.Event("alice", c.event["e"], c.event["p"]);
        f.From("alice", "p-alice", message);
        EXPECT_EQ(f.input->events, c.expected);
        // Null leaves the log unchecked; it does not claim that nothing was logged.
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
        }
    }
}

struct RefusedCase {
    const char* name;
    const char* user;         // "u" of the event
    const char* participant;  // the media server's participant that carried it
    // JSON rather than text, so that a case can put a number where the input ID belongs.
    nlohmann::json address;   // "a", or null for none
};

// Each is dropped without anything reaching the input device.
const RefusedCase kRefusedCases[] = {
    {"granted user's name from another participant", "alice", "p-mallory", kInputId},
    {"granted user's name from a participant the roster does not vouch for", "alice", "p-twin", kInputId},
    {"granted user's name without a participant", "alice", "", kInputId},
    {"granted participant naming another user", "mallory", "p-alice", kInputId},
    {"user never granted", "bob", "p-bob", kInputId},
    {"other input ID", "alice", "p-alice", "screenShare|other|local"},
    {"input ID a number", "alice", "p-alice", 5},
    {"no input ID", "alice", "p-alice", nullptr},
};

TEST(RemoteInputHandler, EventsOnlyFromTheParticipantThatWasGranted)
{
    for (const auto& c : kRefusedCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Alice holds a grant in every case, so each refusal comes from what the case changes: the
        // name, the participant or the address.
        f.Grant("alice");
        auto message = f.Event(c.user, "mouse-move", {{"x", 0.5}, {"y", 0.5}});
        // Null in the table means that the field is missing, which is not the same message as an
        // "a" with null in it.
        if (c.address.is_null())
            message.erase("a");
        else
            message["a"] = c.address;
        // Arriving on a stream that names the granted user, as a spoofer's would.
        f.handler.HandleMessage({StreamOf("alice"), message.dump(), c.participant});
        EXPECT_TRUE(f.input->events.empty());
    }
}

struct RequestCase {
    const char* name;
    const char* participant;
    const char* user;  // "u" of the request
    bool shareRunning;
    bool prompted;
};

const RequestCase kRequestCases[] = {
    {"a participant in its own name", "p-bob", "bob", true, true},
    {"another user's name", "p-mallory", "bob", true, false},
    {"a participant the roster does not vouch for", "p-twin", "bob", true, false},
    {"no participant", "", "bob", true, false},
    {"no share running", "p-bob", "bob", false, false},
};

TEST(RemoteInputHandler, RequestsArePutToTheUserOnlyInTheSendersOwnName)
{
    for (const auto& c : kRequestCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (!c.shareRunning)
            f.handler.ClearInputID(kInputId);
        // The request names the share as its "a", and arrives on a stream that names bob.
        f.handler.HandleMessage({StreamOf("bob"),
                                 nlohmann::json{{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", c.user}}.dump(),
                                 c.participant});
        EXPECT_EQ(f.delegate->requests.size(), c.prompted ? 1u : 0u);
        // Granting the name the request carried lets nobody but a prompted participant in.
        f.handler.GrantControlPermission(c.user);
        f.handler.HandleMessage({StreamOf("bob"), f.Event(c.user, "mouse-move", {{"x", 0.5}, {"y", 0.5}}).dump(),
                                 c.participant});
        EXPECT_EQ(f.input->events.size(), c.prompted ? 1u : 0u);
    }
}

TEST(RemoteInputHandler, AGrantStaysWithTheParticipantThatWasPrompted)
{
    Fixture f;
    f.From("alice", "p-alice", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "alice"}});
    // Alice's participant leaves and the service names another one hers before her request is answered.
    f.handler.SetVouchedParticipants({{"p-mallory", "alice", "Alice A.", "claim-4"}});
    // A second request under the same name while one is open does not replace it and is not put to
    // the user, so the count stays at one.
    f.From("alice", "p-mallory", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "alice"}});
    EXPECT_EQ(f.delegate->requests, std::vector<std::string>{kInputId + " alice"});
    // The answer belongs to the request that was shown, made by p-alice; p-mallory gets nothing
    // from it, though the list now calls it alice.
    f.handler.GrantControlPermission("alice");
    f.From("alice", "p-mallory", f.Event("alice", "key-down", {{"k", 0x41}}));
    EXPECT_TRUE(f.input->events.empty());
    // Once answered, a participant the roster names alice asks anew, and only its own grant counts.
    f.From("alice", "p-mallory", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "alice"}});
    EXPECT_EQ(f.delegate->requests.size(), 2u);
}

TEST(RemoteInputHandler, GrantsRevokesAndTheEndOfAShare)
{
    Fixture f;
    // Comes to 4 in the check below: grant, revoke, second grant and the end of the share.
    // Clearing another share's ID, and setting the next one with nobody allowed, signal nothing.
    int changes = 0;
    QObject::connect(&f.handler, &RemoteInputHandler::UsersAllowedControlChanged, [&] { ++changes; });
    f.Grant("alice");
    ASSERT_EQ(f.delegate->requests, std::vector<std::string>{kInputId + " alice"});
    EXPECT_EQ(f.handler.UsersAllowedControl(), std::unordered_set<std::string>{"alice"});
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(f.sent[0]),
              (nlohmann::json{{"type", "app-ctrl-permission-grant"}, {"a", kInputId}, {"u", "alice"}}));
    EXPECT_EQ(f.sent[0].find(' '), std::string::npos);

    // Revoked (a decline is the same message): later events are dropped.
    f.handler.RevokeControlPermission("alice");
    EXPECT_EQ(nlohmann::json::parse(f.sent.back())["type"], "app-ctrl-permission-revoke");
    f.From("alice", "p-alice", f.Event("alice", "mouse-move", {{"x", 0.5}, {"y", 0.5}}));
    EXPECT_TRUE(f.input->events.empty());

    // The share ends: the input ID and every grant go, so a new share starts with nobody allowed.
    f.Grant("alice");
    f.handler.ClearInputID("screenShare|another|local");
    // An ID that is not the running one is ignored, so the end of another share cannot take this
    // one down.
    EXPECT_EQ(f.handler.GetInputID(), kInputId);
    f.handler.ClearInputID(kInputId);
    EXPECT_EQ(f.handler.GetInputID(), "");
    EXPECT_TRUE(f.handler.UsersAllowedControl().empty());
    f.From("alice", "p-alice", f.Event("alice", "mouse-move", {{"x", 0.5}, {"y", 0.5}}));
    EXPECT_TRUE(f.input->events.empty());
    f.handler.SetInputID("screenShare|next|local", InputTarget{false, 77});
    EXPECT_EQ(f.input->target, (InputTarget{false, 77}));
    auto next = f.Event("alice", "mouse-move", {{"x", 0.5}, {"y", 0.5}});
    // Addressed correctly to the new share, so only the missing grant can be the reason it is
    // dropped.
    next["a"] = "screenShare|next|local";
    f.From("alice", "p-alice", next);
    EXPECT_TRUE(f.input->events.empty());
    EXPECT_EQ(changes, 4);

    // A failed send is logged; the set keeps its new state.
    f.sendWorks = false;
    LogTail log;
    f.handler.GrantControlPermission("bob");
    EXPECT_TRUE(log.Contains("Failed to send data channel message"));
    // Bob never asked here. He is listed as allowed, but as the request tests show, the name alone
    // lets no participant's events through.
    EXPECT_EQ(f.handler.UsersAllowedControl(), std::unordered_set<std::string>{"bob"});
}

// Parallel shares: a grant was given for what the user saw shared then, and nothing else.
TEST(RemoteInputHandler, AGrantHoldsOnlyForTheShareItWasMadeOn)
{
    const std::string second = StreamIdentifier(StreamType::Screenshare, "share2", "local", {}).ToString(true);
    const auto move = [](Fixture& f, const std::string& share) {
        auto event = f.Event("alice", "mouse-move", {{"x", 0.5}, {"y", 0.5}});
        event["a"] = share;
        f.From("alice", "p-alice", event);
    };
    {
        SCOPED_TRACE("a second share started beside the first");
        Fixture f;
        f.Grant("alice");
        int changes = 0;
        QObject::connect(&f.handler, &RemoteInputHandler::UsersAllowedControlChanged, [&] { ++changes; });
        // Setting another input ID drops the grants and signals it once, though nobody revoked
        // anything.
        f.handler.SetInputID(second, InputTarget{false, 0});
        EXPECT_TRUE(f.handler.UsersAllowedControl().empty());
        EXPECT_EQ(changes, 1);
        // Two reasons to drop: the second share has no grant, and the first is no longer the one
        // addressed.
        move(f, second);
        move(f, kInputId);
        // The first share ends beside the second: the second stays the one addressed, and nobody's.
        f.handler.ClearInputID(kInputId);
        EXPECT_EQ(f.handler.GetInputID(), second);
        move(f, second);
        EXPECT_TRUE(f.input->events.empty());
    }
    {
        SCOPED_TRACE("the end of another share leaves the grant");
        Fixture f;
        f.Grant("alice");
        f.handler.ClearInputID(second);
        move(f, kInputId);
        EXPECT_EQ(f.input->events.size(), 1u);
        // Ending the share and starting it under the very same ID must not bring the grant back,
        // so the count stays at the one event from before.
        f.handler.ClearInputID(kInputId);
        f.handler.SetInputID(kInputId, Fixture::kShare);
        move(f, kInputId);
        EXPECT_EQ(f.input->events.size(), 1u) << "the same share started again is a new share";
    }
    {
        SCOPED_TRACE("asked on one share, answered once another runs");
        Fixture f;
        f.From("alice", "p-alice", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "alice"}});
        // The open request goes with the share it was made on, so the grant that follows finds
        // nothing to apply to on the second.
        f.handler.SetInputID(second, InputTarget{false, 0});
        f.handler.GrantControlPermission("alice");
        move(f, second);
        EXPECT_TRUE(f.input->events.empty());
    }
}

// What ends a participant for the room, and what the service's word is worth afterwards.
struct ParticipantEndCase {
    const char* name;
    std::function<void(Fixture&)> end;
    bool askedAgain;  // a request from p-alice after the end is put to the user
};

// ForgetParticipant with an appearance says the participant left, which spends its claim: p-alice
// as 14 is refused under "claim-1", and a new "claim-9" is needed to name it again. Without an
// appearance only the subscription ends: p-alice is still there as 1 and its claim holds, so it
// may ask again, but its grant is gone. Where the room is not told, the change shows only in the
// directory, which answers 12 where the grant was made for 1.
const ParticipantEndCase kParticipantEndCases[] = {
    {"leaves (or unpublishes)",
     [](Fixture& f) {
         f.present.erase("p-alice");
         f.handler.ForgetParticipant("p-alice", 1);
     },
     false},
    {"leaves, and another takes its ID",
     [](Fixture& f) {
         f.handler.ForgetParticipant("p-alice", 1);
         f.present["p-alice"] = 14;
     },
     false},
    {"its subscription ends", [](Fixture& f) { f.handler.ForgetParticipant("p-alice"); }, true},
    {"another takes its ID after it left, the room not told in between",
     [](Fixture& f) { f.present["p-alice"] = 12; },
     false},
    {"leaves, and its account publishes again under the ID with a new claim",
     [](Fixture& f) {
         f.handler.ForgetParticipant("p-alice", 1);
         f.present["p-alice"] = 13;
         f.handler.SetVouchedParticipants({{"p-alice", "alice", "Alice A.", "claim-9"}});
     },
     true},
};

TEST(RemoteInputHandler, AGrantEndsWithItsParticipant)
{
    for (const auto& c : kParticipantEndCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Grant("alice");
        c.end(f);
        f.From("alice", "p-alice", f.Event("alice", "mouse-move", {{"x", 0.5}, {"y", 0.5}}));
        EXPECT_TRUE(f.input->events.empty());
        EXPECT_TRUE(f.handler.UsersAllowedControl().empty());
        // Whoever holds the ID now asks: only a claim of its own names it.
        f.From("alice", "p-alice", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "alice"}});
        // One request comes from Grant itself; a second is there only when the new one was put to
        // the user.
        EXPECT_EQ(f.delegate->requests.size(), c.askedAgain ? 2u : 1u);
    }
}

// The service still lists the claim of a participant that left before it ever asked: whoever takes
// its ID afterwards is not named by it.
TEST(RemoteInputHandler, AClaimIsSpentWithTheParticipantThatLeft)
{
    Fixture f;
    f.handler.ForgetParticipant("p-bob", 2);
    // The same ID with another appearance: "claim-2" is still on the list, but it went with
    // appearance 2.
    f.present["p-bob"] = 21;
    f.From("bob", "p-bob", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "bob"}});
    EXPECT_TRUE(f.delegate->requests.empty());
    // Bob's account claims anew when it comes back: that names him.
    f.handler.SetVouchedParticipants({{"p-bob", "bob", "Bob B.", "claim-6"}});
    f.From("bob", "p-bob", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "bob"}});
    EXPECT_EQ(f.delegate->requests, std::vector<std::string>{kInputId + " bob"});
}

TEST(RemoteInputHandler, OnlyTheServicesWordNamesTheSender)
{
    Fixture f;
    LogTail log;
    // In the room, but the service names no account for it: refused, whatever it claims to be.
    f.From("alice", "p-twin", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "alice"}});
    EXPECT_TRUE(f.delegate->requests.empty());
    EXPECT_TRUE(log.Contains("Control request from participant p-twin refused: not verified by the service")) << log.Text();
    EXPECT_EQ(f.handler.RequesterName("alice"), "");

    // The name put to the user is the service's for that account.
    f.From("bob", "p-bob", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "bob"}});
    EXPECT_EQ(f.handler.RequesterName("bob"), "Bob B.");

    // The list read again names p-twin: from then on it is that account.
    int asked = 0;
    std::function<void()> answer;
    // Keeps the callback instead of running it, so the test decides when the service has answered
    // and can look at the state in between.
    f.handler.SetVouchRefresh([&](std::function<void()> done) {
        ++asked;
        answer = std::move(done);
    });
    f.From("carol", "p-twin", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "carol"}});
    // Arrives while the first reading is still out. It starts no other one, and both requests
    // together lead to one prompt: with bob's, two in the end.
    f.From("carol", "p-twin", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "carol"}});
    EXPECT_EQ(asked, 1) << "one reading at a time";
    EXPECT_EQ(f.delegate->requests.size(), 1u) << "not before the service answered";
    f.vouched.push_back({"p-twin", "carol", "Carol C.", "claim-5"});
    // The new list has to be in place before answer(), since that is when the waiting request is
    // checked again.
    f.handler.SetVouchedParticipants(f.vouched);
    answer();
    EXPECT_EQ(f.delegate->requests.back(), kInputId + " carol");
    EXPECT_EQ(f.handler.RequesterName("carol"), "Carol C.");
    // Asked once a request: a list that still names nobody refuses it.
    f.From("dave", "p-unknown", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "dave"}});
    ASSERT_EQ(asked, 2);
    // The list still has no entry for p-unknown, so it is refused, and the refusal must not start
    // another reading, or the two could follow each other without end.
    answer();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(f.delegate->requests.size(), 2u);
}

TEST(RemoteInputHandler, RequestsAreCheckedLikeEvents)
{
    Fixture f;
    // Two well-formed requests that fail the check: one names another user than the participant is
    // vouched for, the other carries an "a" that is not the running share.
    f.From("bob", "p-bob", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "alice"}});
    f.From("bob", "p-bob", {{"type", "app-ctrl-permission-request"}, {"a", "other"}, {"u", "bob"}});
    EXPECT_TRUE(f.delegate->requests.empty());
    LogTail log;
    f.From("bob", "p-bob", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}});
    EXPECT_TRUE(log.Contains("Malformed message"));
    f.delegate.reset();
    f.From("bob", "p-bob", {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "bob"}});
}

struct Step {
    const char* event;
    int value;  // key or button
};

struct ShortcutCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
    const char* logged;
};

// The numbers are Qt key codes: Ctrl+81 is Ctrl with Q, 0x51, and the lower-case 0x71 is folded to
// it, so both are refused and logged alike. A refused press takes one release with it: in the
// Shift click the first mouse-up is swallowed, and the second, with no refused press left to
// match, arrives as "up 1". Alt and AltGr are separate keys, and AltGr is refused by itself.
const ShortcutCase kShortcutCases[] = {
    {"Ctrl+Q swallowed",
     {{"key-down", Qt::Key_Control}, {"key-down", Qt::Key_Q}, {"key-up", Qt::Key_Q}, {"key-up", Qt::Key_Control}},
     {"key-down 16777249", "key-up 16777249"},
     "Ignoring key: Ctrl+81"},
    {"Shift click swallowed with its release",
     {{"key-down", Qt::Key_Shift}, {"mouse-down", 1}, {"mouse-up", 1}, {"mouse-up", 1}},
     {"key-down 16777248", "up 1 at 0.5 0.5"},
     "Ignoring mouse button: Shift+1"},
    {"F1 alone", {{"key-down", Qt::Key_F1}, {"key-up", Qt::Key_F1}}, {}, "Ignoring key: 16777264"},
    {"Alt+F4",
     {{"key-down", Qt::Key_Alt}, {"key-down", Qt::Key_F4}, {"key-up", Qt::Key_F4}},
     {"key-down 16777251"},
     "Ignoring key: Alt+16777267"},
    {"AltGr is not Alt, and is refused", {{"key-down", Qt::Key_AltGr}}, {}, "Ignoring key: 16781571"},
    {"Ctrl+Shift+Delete passes",
     {{"key-down", Qt::Key_Control}, {"key-down", Qt::Key_Shift}, {"key-down", Qt::Key_Delete}},
     {"key-down 16777249", "key-down 16777248", "key-down 16777223"},
     nullptr},
    {"lower-case q is Q", {{"key-down", Qt::Key_Control}, {"key-down", 0x71}}, {"key-down 16777249"},
     "Ignoring key: Ctrl+81"},
    {"Ctrl+A passes", {{"key-down", Qt::Key_Control}, {"key-down", Qt::Key_A}}, {"key-down 16777249", "key-down 65"},
     nullptr},
    {"right click with Shift passes",
     {{"key-down", Qt::Key_Shift}, {"mouse-down", 3}},
     {"key-down 16777248", "down 3 at 0.5 0.5"},
     nullptr},
};

TEST(RemoteInputHandler, ShortcutSequences)
{
    // Set before the first case so that Debug lines get through for the "Ignoring" texts looked
    // for below.
    Logger::SetFileLogLevel(Logger::Debug);
    for (const auto& c : kShortcutCases) {
        SCOPED_TRACE(c.name);
        Fixture f({true, true});
        f.Grant("alice");
        LogTail log;
        for (const auto& step : c.steps) {
            const std::string event = step.event;
            // rfind at position 0 is a test for the prefix: "key-down" and "key-up" need only "k",
            // while the mouse events need a button and a position.
            nlohmann::json payload = event.rfind("key", 0) == 0
                ? nlohmann::json{{"k", step.value}}
                : nlohmann::json{{"b", step.value}, {"x", 0.5}, {"y", 0.5}};
            f.From("alice", "p-alice", f.Event("alice", event, payload));
        }
        EXPECT_EQ(f.input->events, c.expected);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
        }
    }
}

// A room that never sets the options up (a presenter room sharing a screen) checks as an interactive one.
TEST(RemoteInputHandler, AHandlerNeverSetUpObeysOnlyGrantedUsersAndTheAllowList)
{
    // Gets no Init, sender or delegate. The checks below show what a handler starts with: both the
    // user check and the filter are on.
    RemoteInputHandler handler;
    const auto input = std::make_shared<RecordingInput>();
    handler.SetInputDeviceControl(input);
    handler.SetDirectory([](const std::string& participant) { return participant == "p-alice" ? uint64_t(1) : 0; });
    handler.SetVouchedParticipants({{"p-alice", "alice", "Alice A.", "claim-1"}});
    handler.SetInputID(kInputId, Fixture::kShare);
    const auto event = [](const char* e, nlohmann::json p) {
        return nlohmann::json{{"type", "app-ctrl"}, {"a", kInputId}, {"u", "alice"}, {"t", 1}, {"e", e}, {"p", p}}
            .dump();
    };
    handler.HandleMessage({StreamOf("alice"), event("mouse-down", {{"b", 1}, {"x", 0.5}, {"y", 0.5}}), "p-alice"});
    EXPECT_TRUE(input->events.empty()) << "obeyed a user nobody granted";

    handler.HandleMessage({StreamOf("alice"),
                           nlohmann::json{{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "alice"}}.dump(),
                           "p-alice"});
    handler.GrantControlPermission("alice");
    // F2 is filtered and A passes, both from the same granted user, so it is the key that decides.
    handler.HandleMessage({StreamOf("alice"), event("key-down", {{"k", int(Qt::Key_F2)}}), "p-alice"});
    handler.HandleMessage({StreamOf("alice"), event("key-down", {{"k", 0x41}}), "p-alice"});
    EXPECT_EQ(input->events, std::vector<std::string>{"key-down 65"});
}

TEST(RemoteInputHandler, WithoutTheUserCheckOrAnInputID)
{
    Fixture f({false, false});
    // Carries no "u", and is sent below without a participant: with the user check off, an event
    // needs only the right share.
    const std::string down = nlohmann::json{{"type", "app-ctrl"}, {"a", kInputId}, {"t", 2}, {"e", "mouse-down"},
                                            {"p", {{"b", 7}, {"x", 0.25}, {"y", 0.75}}}}
                                 .dump();
    f.handler.HandleMessage({StreamOf("anyone"), down, ""});
    // Button 7 is handed on as it came; making a left click of it is left to the device.
    EXPECT_EQ(f.input->events, std::vector<std::string>{"down 7 at 0.25 0.75"});
    // No share running: nothing is obeyed, whatever it addresses.
    f.handler.SetInputID("");
    f.handler.HandleMessage({StreamOf("anyone"), down, ""});
    auto unaddressed = nlohmann::json::parse(down);
    unaddressed.erase("a");
    f.handler.HandleMessage({StreamOf("anyone"), unaddressed.dump(), ""});
    EXPECT_EQ(f.input->events.size(), 1u);

    LogTail log;
    f.Raw("anyone", "p-anyone", "{not json, typed secret");
    f.Raw("anyone", "", R"({"type":"app-ctrl","t":"soon","e":"mouse-move","p":{"x":0,"y":0}})");
    EXPECT_EQ(f.input->events.size(), 1u);
    // Its size and sender, never the text.
    EXPECT_TRUE(log.Contains("Received unexpected data channel message: 23 bytes on stream " + StreamOf("anyone") +
                             " (participant p-anyone)"))
        << log.Text();
    // A broken message may hold what a user typed, so its text must not get into the log; the 23
    // above is the length of the one sent.
    EXPECT_FALSE(log.Contains("typed secret"));
    // Valid JSON of the wrong shape, then an object of another type: neither may lead to an event.
    f.Raw("anyone", "", R"(["type"])");
    f.Raw("anyone", "", R"({"type":"stream-state-broadcast"})");
    EXPECT_EQ(f.input->events.size(), 1u);
}

} // namespace
