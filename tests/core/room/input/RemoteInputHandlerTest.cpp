#include "room/input/RemoteInputHandler.h"

#include "capture/StreamIdentifier.h"
#include "log/Logger.h"
#include "room/DataChannelMessage.h"
#include "room/input/InputDeviceControl.h"
#include "support/LogTail.h"

#include <gtest/gtest.h>

#include <Qt>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace Halvoren;
using Halvoren::Test::LogTail;

namespace {

// Writes down every event the handler hands on, in one text each.
class RecordingInput : public InputDeviceControl {
public:
    void GenerateMouseMoveEvent(double x, double y, int held) override { Add("move", x, y, held); }
    void GenerateMouseDownEvent(int button, double x, double y) override { Add("down", x, y, button); }
    void GenerateMouseUpEvent(int button, double x, double y) override { Add("up", x, y, button); }
    void GenerateKeyDownEvent(int key) override { events.push_back("key-down " + std::to_string(key)); }
    void GenerateKeyUpEvent(int key) override { events.push_back("key-up " + std::to_string(key)); }
    void GenerateScrollEvent(double dx, double dy, double x, double y) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "scroll %g %g at %g %g", dx, dy, x, y);
        events.push_back(text);
    }

    std::vector<std::string> events;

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

std::string StreamOf(const std::string& user)
{
    return StreamIdentifier(StreamType::Participant, "cam", user, {}).ToString(true);
}

struct Fixture {
    explicit Fixture(RemoteInputOptions options = {true, false})
    {
        handler.Init(options);
        handler.SetInputDeviceControl(input);
        handler.SetDelegate(delegate);
        handler.SetSender([this](const std::string& text) {
            sent.push_back(text);
            return sendWorks;
        });
        handler.SetInputID(kInputId);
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
        From(user, "p-" + user, {{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", user}});
        handler.GrantControlPermission(user);
    }
    nlohmann::json Event(const std::string& user, const std::string& event, nlohmann::json payload)
    {
        return {{"type", "app-ctrl"}, {"a", kInputId}, {"u", user}, {"t", 1}, {"e", event}, {"p", payload}};
    }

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

const EventCase kEventCases[] = {
    {"centre", {{"e", "mouse-move"}, {"p", {{"x", 0.5}, {"y", 0.5}}}}, {"move 0 at 0.5 0.5"}, nullptr},
    {"dragged left", {{"e", "mouse-move"}, {"p", {{"x", 0.1}, {"y", 0.2}, {"s", 3}}}}, {"move 3 at 0.1 0.2"}, nullptr},
    {"outside, unclamped", {{"e", "mouse-move"}, {"p", {{"x", 1.5}, {"y", -0.25}}}}, {"move 0 at 1.5 -0.25"}, nullptr},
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
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
        }
    }
}

struct RefusedCase {
    const char* name;
    const char* user;         // "u" of the event
    const char* streamOwner;  // the owner of the stream it arrives on
    const char* participant;  // the participant that carried it
    nlohmann::json address;   // "a", or null for none
};

// Each is dropped without anything reaching the input device.
const RefusedCase kRefusedCases[] = {
    {"granted user, other participant copying the stream ID", "alice", "alice", "p-mallory", kInputId},
    {"granted user, no participant", "alice", "alice", "", kInputId},
    {"sender claims another user", "alice", "mallory", "p-alice", kInputId},
    {"user never granted", "bob", "bob", "p-bob", kInputId},
    {"other input ID", "alice", "alice", "p-alice", "screenShare|other|local"},
    {"input ID a number", "alice", "alice", "p-alice", 5},
    {"no input ID", "alice", "alice", "p-alice", nullptr},
};

TEST(RemoteInputHandler, EventsOnlyFromTheParticipantThatWasGranted)
{
    for (const auto& c : kRefusedCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Grant("alice");
        auto message = f.Event(c.user, "mouse-move", {{"x", 0.5}, {"y", 0.5}});
        if (c.address.is_null())
            message.erase("a");
        else
            message["a"] = c.address;
        f.handler.HandleMessage({StreamOf(c.streamOwner), message.dump(), c.participant});
        EXPECT_TRUE(f.input->events.empty());
    }
}

TEST(RemoteInputHandler, GrantsRevokesAndTheEndOfAShare)
{
    Fixture f;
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
    EXPECT_EQ(f.handler.GetInputID(), kInputId);
    f.handler.ClearInputID(kInputId);
    EXPECT_EQ(f.handler.GetInputID(), "");
    EXPECT_TRUE(f.handler.UsersAllowedControl().empty());
    f.handler.SetInputID("screenShare|next|local");
    auto next = f.Event("alice", "mouse-move", {{"x", 0.5}, {"y", 0.5}});
    next["a"] = "screenShare|next|local";
    f.From("alice", "p-alice", next);
    EXPECT_TRUE(f.input->events.empty());
    EXPECT_EQ(changes, 4);

    // A failed send is logged; the set keeps its new state.
    f.sendWorks = false;
    LogTail log;
    f.handler.GrantControlPermission("bob");
    EXPECT_TRUE(log.Contains("Failed to send data channel message"));
    EXPECT_EQ(f.handler.UsersAllowedControl(), std::unordered_set<std::string>{"bob"});
}

TEST(RemoteInputHandler, RequestsAreCheckedLikeEvents)
{
    Fixture f;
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
     {{"key-down", Qt::Key_AltGr}, {"key-down", Qt::Key_F4}, {"key-up", Qt::Key_F4}},
     {"key-down 16781571"},
     "Ignoring key: Alt+16777267"},
    {"Ctrl+Shift+Delete",
     {{"key-down", Qt::Key_Control}, {"key-down", Qt::Key_Shift}, {"key-down", Qt::Key_Delete}},
     {"key-down 16777249", "key-down 16777248"},
     "Ignoring key: Ctrl+Shift+16777223"},
    {"Ctrl+A passes", {{"key-down", Qt::Key_Control}, {"key-down", Qt::Key_A}}, {"key-down 16777249", "key-down 65"},
     nullptr},
    {"right click with Shift passes",
     {{"key-down", Qt::Key_Shift}, {"mouse-down", 3}},
     {"key-down 16777248", "down 3 at 0.5 0.5"},
     nullptr},
};

TEST(RemoteInputHandler, ShortcutSequences)
{
    Logger::SetFileLogLevel(Logger::Debug);
    for (const auto& c : kShortcutCases) {
        SCOPED_TRACE(c.name);
        Fixture f({true, true});
        f.Grant("alice");
        LogTail log;
        for (const auto& step : c.steps) {
            const std::string event = step.event;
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

TEST(RemoteInputHandler, WithoutTheUserCheckOrAnInputID)
{
    Fixture f({false, false});
    f.handler.SetInputID("");
    f.handler.HandleMessage({StreamOf("anyone"),
                             nlohmann::json{{"type", "app-ctrl"}, {"t", 2}, {"e", "mouse-down"},
                                            {"p", {{"b", 7}, {"x", 0.25}, {"y", 0.75}}}}
                                 .dump(),
                             ""});
    EXPECT_EQ(f.input->events, std::vector<std::string>{"down 7 at 0.25 0.75"});

    LogTail log;
    f.Raw("anyone", "", "{not json");
    f.Raw("anyone", "", R"({"type":"app-ctrl","t":"soon","e":"mouse-move","p":{"x":0,"y":0}})");
    EXPECT_EQ(f.input->events.size(), 1u);
    EXPECT_TRUE(log.Contains("Received unexpected data channel message: {not json"));
    f.Raw("anyone", "", R"(["type"])");
    f.Raw("anyone", "", R"({"type":"stream-state-broadcast"})");
    EXPECT_EQ(f.input->events.size(), 1u);
}

} // namespace
