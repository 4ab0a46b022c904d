// Control of the shared screen asked for across processes: the host shares its X screen in a room of
// the service on Janus (the test's network namespace), a participant in a process of its own asks for
// control over the data channel, the real main window's dialog asks the host, and the participant
// receives one grant for ACCEPT and one revoke for DENY. Who a participant is, the service's list of
// media participants says (each account claims its own): with a window shared, a granted participant
// moves the X server's pointer inside that window alone and types into it, while a third one that
// copies the second's name, stream owner and channel label is never asked about and steers nothing;
// nor is one that takes the second's own stream ID before it joins or after it left.
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <Qt>

#include <xcb/xcb.h>

#include "HalvorenApp.h"
#include "Interface.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "gui/modules/LiveRoom/RoomClientProcess.h"
#include "modules/ModalDialogs/RemoteControlDialogController.h"
#include "room/input/RemoteInputHandler.h"
#include "support/XWindowClient.h"
#include "support/gui/OtherProcessWindow.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
// Named: the test programs compile several test files as one unit.
namespace RemoteControlJanusTesting {

// True at most every quarter of a second: paces a message sent again until the first one lands.
class Pace {
public:
    bool operator()()
    {
        if (timer_.isValid() && timer_.elapsed() < 250)
            return false;
        timer_.restart();
        return true;
    }

private:
    QElapsedTimer timer_;
};

class RemoteControlJanusTest : public ServiceRoomSuite<RemoteControlJanusTest> {
protected:
    static void SetUpTestSuite()
    {
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        ServiceRoomSuite<RemoteControlJanusTest>::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        ServiceRoomSuite<RemoteControlJanusTest>::TearDownTestSuite();
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        ServiceRoomSuite<RemoteControlJanusTest>::SetUp();
        if (HasFatalFailure())
            return;
        // The service's list of who publishes which media participant, as the test has the accounts
        // claim theirs; the host's own claim is taken and not listed.
        fake.On("GET", QString("/admin-api/api/rooms/") + kRoom + "/mediaParticipants",
                [this](const ReceivedRequest&) { return FakeResponse::Data(vouched); });
        fake.On("POST", QString("/admin-api/api/rooms/") + kRoom + "/mediaParticipants",
                [](const ReceivedRequest&) { return FakeResponse::Data(QJsonObject{}); });
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1024, 600);
        window->show();
        ASSERT_TRUE(WaitFor([this] { return window->IsQmlReady() && window->RemoteControlDialogs() != nullptr; }, 30000));
    }
    void TearDown() override
    {
        ServiceRoomSuite<RemoteControlJanusTest>::TearDown();
        window.reset();
        HalvorenApp::Instance()->DestroyMainWindow();
    }

    QObject* RequestModal() const
    {
        auto* wrapper = window->RemoteControlDialogs()->findChild<QObject*>(QStringLiteral("permissionRequestModal"));
        return wrapper ? wrapper->property("modal").value<QObject*>() : nullptr;
    }
    bool RequestOpen() const { return RequestModal() && RequestModal()->property("opened").toBool(); }
    static QQuickItem* Find(QQuickItem* under, const QString& name)
    {
        for (QQuickItem* child : under->childItems()) {
            if (child->isVisible() && child->objectName() == name)
                return child;
            if (QQuickItem* deeper = Find(child, name))
                return deeper;
        }
        return nullptr;
    }
    // The request dialog's button, clicked where it is on screen.
    bool Click(const QString& name)
    {
        QQuickItem* button = nullptr;
        WaitFor([&] {
            auto* content = RequestModal()->property("contentItem").value<QQuickItem*>();
            button = content ? Find(content->parentItem() ? content->parentItem() : content, name) : nullptr;
            return button != nullptr;
        }, 5000);
        if (!button)
            return false;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    // The host shares a screen (source type 0) or a window (1) of the X server, captured for real;
    // the share's stream ID.
    std::string Share(int32_t sourceType, int32_t sourceId)
    {
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory({});
        ScreenshareSettings share;
        share.params.sourceType = sourceType;
        share.params.video.sourceID = sourceId;
        share.params.video.resolution = k480p;
        share.params.video.frameRate = 5;
        const std::string shareId = share.GenerateStreamID(UserId("host")).ToString(true);
        EXPECT_TRUE(VideoRoom::Instance()->StartOutgoingStream(share, shareId));
        EXPECT_TRUE(WaitFor([&] { return room->GetStream(shareId) != nullptr; }, 20000)) << log.Text();
        return shareId;
    }
    // Bob, in a process of his own, once the host has his camera stream; his account claims the
    // participant he joined as.
    std::unique_ptr<RoomClientProcess> JoinBob()
    {
        const std::string bob = ParticipantId("bob");
        auto process = std::make_unique<RoomClientProcess>(server->Url(), kRoom, UserId("bob"), "access-token-of-bob", bob);
        EXPECT_EQ(process->Send("joined"), "ok");
        EXPECT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();
        vouched.append(QJsonObject{{"participantId", QString::fromStdString(bob)},
                                   {"profileId", QString::fromStdString(UserId("bob"))},
                                   {"displayName", "Bob"},
                                   {"claim", QUuid::createUuid().toString()}});
        return process;
    }

    // What a process sends in Bob's name to the share: an input event, and the request for control.
    static std::string Event(const std::string& shareId, const std::string& name, const nlohmann::json& payload)
    {
        return "send " + nlohmann::json{{"type", "app-ctrl"}, {"a", shareId}, {"u", UserId("bob")}, {"t", 1},
                                        {"e", name}, {"p", payload}}
                             .dump();
    }
    static std::string Request(const std::string& shareId)
    {
        return "send " +
               nlohmann::json{{"type", "app-ctrl-permission-request"}, {"a", shareId}, {"u", UserId("bob")}}.dump();
    }
    // Bob asks until the dialog opens, named as the service names him, and the host accepts. A request
    // of his sent while the dialog was on its way may be read after the answer and ask again. Messages
    // are read in order on this thread: once a mark he sends after them has been read, each of them
    // has reopened the dialog already, and that is answered the same way.
    void AcceptBob(RoomClientProcess& bob, const std::string& shareId, Pace& pace)
    {
        ASSERT_TRUE(WaitFor([&] {
            if (pace())
                bob.Send(Request(shareId));
            return RequestOpen();
        }, 20000)) << log.Text();
        EXPECT_EQ(RequestModal()->property("description").toString().toStdString(),
                  "Bob has requested control of your keyboard and pointer in this share.");
        ASSERT_TRUE(Click("confirmButton"));
        ASSERT_TRUE(WaitFor([&] { return bob.Send("received app-ctrl-permission-grant") == "1"; }, 20000));
        const size_t markedBefore = log.CountOf(kUnexpected);
        ASSERT_TRUE(WaitFor([&] {
            if (pace())
                bob.Send("send not-json-mark-of-bob");
            return log.CountOf(kUnexpected) > markedBefore;
        }, 20000)) << log.Text();
        // Closing from the answer or opening again: either ends, closed or open.
        const auto shown = [&] { return RequestModal()->property("visible").toBool(); };
        ASSERT_TRUE(WaitFor([&] { return !shown() || RequestOpen(); }));
        if (RequestOpen()) {
            ASSERT_TRUE(Click("confirmButton"));
        }
        ASSERT_TRUE(WaitFor([&] { return !shown(); }));
    }
    // A process in Bob's name asks for control and steers, again and again until the host has read
    // one of its messages: a text that is no JSON, which the log notes.
    void SpoofUntilHeard(RoomClientProcess& spoofer, const std::string& shareId, Pace& pace)
    {
        const size_t notedBefore = log.CountOf(kUnexpected);
        int marks = 0;
        ASSERT_TRUE(WaitFor([&] {
            if (pace()) {
                spoofer.Send(Request(shareId));
                spoofer.Send(Event(shareId, "mouse-move", {{"x", 0.1}, {"y", 0.1}}));
                spoofer.Send(Event(shareId, "key-down", {{"k", int(Qt::Key_S)}}));
                spoofer.Send(Event(shareId, "key-up", {{"k", int(Qt::Key_S)}}));
                spoofer.Send("send not-json-" + std::to_string(++marks % 10));
            }
            return log.CountOf(kUnexpected) > notedBefore;
        }, 20000)) << log.Text();
    }
    // What the host logs for a text that is no JSON: a process's mark that its earlier messages were read.
    static constexpr const char* kUnexpected = "Received unexpected data channel message";

    std::shared_ptr<MainWindow> window;
    QJsonArray vouched;
};

TEST_F(RemoteControlJanusTest, AParticipantsRequestIsPutToTheHostAndAnsweredOnce)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    // The host shares its screen (the X server's).
    const std::string shareId = Share(0, 0);
    const auto bobProcess = JoinBob();
    ASSERT_FALSE(HasFailure());

    const std::string request = Request(shareId);
    struct Case {
        const char* button;
        const char* answer;
    };
    for (const Case& c : {Case{"confirmButton", "app-ctrl-permission-grant"}, Case{"cancelButton", "app-ctrl-permission-revoke"}}) {
        SCOPED_TRACE(c.button);
        // Until the first lands: the participant's data channel opens a moment after the join.
        Pace pace;
        ASSERT_TRUE(WaitFor([&] {
            if (pace())
                bobProcess->Send(request);
            return RequestOpen();
        }, 20000)) << log.Text();
        // Named as the service names his account.
        EXPECT_EQ(RequestModal()->property("description").toString().toStdString(),
                  "Bob has requested control of your keyboard and pointer in this share.");
        EXPECT_EQ(bobProcess->Send(std::string("received ") + c.answer), "0") << "nothing before the answer";
        ASSERT_TRUE(Click(QString::fromUtf8(c.button)));
        ASSERT_TRUE(WaitFor([&] { return bobProcess->Send(std::string("received ") + c.answer) == "1"; }, 20000))
            << log.Text();
        EXPECT_TRUE(WaitFor([&] { return !RequestOpen(); }));
    }
    EXPECT_EQ(bobProcess->Send("received app-ctrl-permission-grant"), "1");
    EXPECT_EQ(bobProcess->Send("received app-ctrl-permission-revoke"), "1");
}

// A window of the test's own X client that the host shares, with what it was typed.
class TypedWindow {
public:
    TypedWindow()
    {
        window = x.Window(200, 150, 400, 300, 0x204060);
        const char* name = "Shared for control";
        x.SetProperty(window, "_NET_WM_NAME", x.Atom("UTF8_STRING"), 8, name, int(strlen(name)));
        x.SetProperty(window, "WM_NAME", XCB_ATOM_STRING, 8, name, int(strlen(name)));
        const uint32_t events[] = {XCB_EVENT_MASK_KEY_PRESS};
        xcb_change_window_attributes(x.Connection(), window, XCB_CW_EVENT_MASK, events);
        // One press a key: a key held between two messages would repeat.
        const uint32_t noRepeat[] = {XCB_AUTO_REPEAT_MODE_OFF};
        xcb_change_keyboard_control(x.Connection(), XCB_KB_AUTO_REPEAT_MODE, noRepeat);
        x.Sync();
    }
    void Focus()
    {
        xcb_set_input_focus(x.Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        x.Sync();
    }
    QPoint Pointer()
    {
        QPoint at(-1, -1);
        if (auto* reply = xcb_query_pointer_reply(x.Connection(), xcb_query_pointer(x.Connection(), x.Root()), nullptr)) {
            at = QPoint(reply->root_x, reply->root_y);
            std::free(reply);
        }
        return at;
    }
    XWindowClient::Rectangle Place() { return x.PlaceOnScreen(window); }
    bool Inside(QPoint at)
    {
        const auto place = Place();
        return at.x() >= place.x && at.x() < place.x + place.width && at.y() >= place.y && at.y() < place.y + place.height;
    }
    // The keys pressed in the window so far, as X keysyms of the keyboard's unshifted column.
    std::vector<uint32_t> Typed()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.Connection())) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                if (press->event == window)
                    typed.push_back(KeysymOf(press->detail));
            }
            std::free(event);
        }
        return typed;
    }

    XWindowClient x;
    xcb_window_t window;

private:
    uint32_t KeysymOf(uint8_t keycode)
    {
        auto* mapping = xcb_get_keyboard_mapping_reply(
            x.Connection(), xcb_get_keyboard_mapping(x.Connection(), keycode, 1), nullptr);
        const uint32_t keysym = mapping && mapping->keysyms_per_keycode ? xcb_get_keyboard_mapping_keysyms(mapping)[0] : 0;
        std::free(mapping);
        return keysym;
    }

    std::vector<uint32_t> typed;
};

TEST_F(RemoteControlJanusTest, OnlyTheGrantedParticipantSteersAndOnlyInsideTheSharedWindow)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    TypedWindow shared;
    ASSERT_TRUE(WaitFor([&] { return Managed(shared.window); }, 10000));
    const std::string shareId = Share(1, int32_t(shared.window));
    const auto bobProcess = JoinBob();
    ASSERT_FALSE(HasFailure());
    const auto event = [&](const std::string& name, const nlohmann::json& payload) { return Event(shareId, name, payload); };
    const std::string request = Request(shareId);
    const std::string unexpected = kUnexpected;
    Pace pace;
    ASSERT_NO_FATAL_FAILURE(AcceptBob(*bobProcess, shareId, pace));

    // Bob steers: the middle of the window, and a position far outside it lands on its edge.
    const auto place = shared.Place();
    const QPoint middle(place.x + place.width / 2, place.y + place.height / 2);
    bobProcess->Send(event("mouse-move", {{"x", 0.5}, {"y", 0.5}}));
    EXPECT_TRUE(WaitFor([&] { return shared.Pointer() == middle; }, 10000)) << shared.Pointer().x() << "," << shared.Pointer().y();
    bobProcess->Send(event("mouse-move", {{"x", 1.7}, {"y", -0.4}}));
    const QPoint corner(place.x + place.width - 1, place.y);
    EXPECT_TRUE(WaitFor([&] { return shared.Pointer() == corner; }, 10000)) << shared.Pointer().x() << "," << shared.Pointer().y();
    EXPECT_TRUE(shared.Inside(shared.Pointer()));
    shared.Focus();
    bobProcess->Send(event("key-down", {{"k", int(Qt::Key_B)}}));
    bobProcess->Send(event("key-up", {{"k", int(Qt::Key_B)}}));
    EXPECT_TRUE(WaitFor([&] { return shared.Typed() == std::vector<uint32_t>{'b'}; }, 10000));

    // A third participant under a stream of Bob's, with Bob's user in every message and the same
    // channel label as his.
    const std::string spoofed = StreamIdentifier(StreamType::Participant, UserId("second core"), UserId("bob"), {}).ToString(true);
    RoomClientProcess spoofer(server->Url(), kRoom, UserId("bob"), "access-token-of-mallory", spoofed);
    ASSERT_EQ(spoofer.Send("joined"), "ok");
    const QPoint before = shared.Pointer();
    ASSERT_NO_FATAL_FAILURE(SpoofUntilHeard(spoofer, shareId, pace));
    // The dialog would open a moment after the request was read.
    EXPECT_FALSE(WaitFor([&] { return RequestOpen(); }, 3000)) << "asked about in Bob's name";
    // Its request came, and was refused for who it is.
    EXPECT_TRUE(WaitFor([&] {
        return log.Contains("Message in the name of " + UserId("bob") + " dropped: participant " + spoofed);
    }, 10000)) << log.Text();
    EXPECT_EQ(shared.Pointer(), before);
    EXPECT_EQ(shared.Typed(), std::vector<uint32_t>{'b'});

    // Bob still steers; once the share ends nobody does.
    bobProcess->Send(event("mouse-move", {{"x", 0.25}, {"y", 0.25}}));
    const QPoint quarter(place.x + place.width / 4, place.y + place.height / 4);
    EXPECT_TRUE(WaitFor([&] { return shared.Pointer() == quarter; }, 10000));
    VideoRoom::Instance()->StopOutgoingStream(shareId);
    ASSERT_TRUE(WaitFor([&] { return Halvoren::RemoteInputHandler::Instance()->GetInputID().empty(); }, 10000));
    const size_t heardBefore = log.CountOf(unexpected);
    ASSERT_TRUE(WaitFor([&] {
        if (pace()) {
            bobProcess->Send(event("mouse-move", {{"x", 0.75}, {"y", 0.75}}));
            bobProcess->Send(event("key-down", {{"k", int(Qt::Key_C)}}));
            bobProcess->Send("send not-json-1");
        }
        return log.CountOf(unexpected) > heardBefore;
    }, 20000));
    EXPECT_EQ(shared.Pointer(), quarter);
    EXPECT_EQ(shared.Typed(), std::vector<uint32_t>{'b'});
}

// Bob's own camera stream ID, taken by another publisher: first, before Bob joins (the media server
// keeps one holder of an ID), and again after Bob left with a grant. The service has no claim of its
// own for it; the second time the list still holds Bob's, as a service that missed his leave would.
TEST_F(RemoteControlJanusTest, BobsStreamIDTakenBeforeHeJoinsOrAfterHeLeftGetsNoNameAndNoControl)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    TypedWindow shared;
    ASSERT_TRUE(WaitFor([&] { return Managed(shared.window); }, 10000));
    const std::string shareId = Share(1, int32_t(shared.window));
    const std::string bob = ParticipantId("bob");
    Pace pace;
    // Mallory under Bob's camera stream ID asks and steers until the host has read her messages.
    const auto impersonate = [&](const char* step) {
        SCOPED_TRACE(step);
        RoomClientProcess spoofer(server->Url(), kRoom, UserId("bob"), "access-token-of-mallory", bob);
        ASSERT_EQ(spoofer.Send("joined"), "ok");
        ASSERT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();
        const QPoint before = shared.Pointer();
        const std::string refusal = "Control request from participant " + bob + " refused: not verified by the service";
        const size_t refusedBefore = log.CountOf(refusal);
        ASSERT_NO_FATAL_FAILURE(SpoofUntilHeard(spoofer, shareId, pace));
        EXPECT_FALSE(WaitFor([&] { return RequestOpen(); }, 3000)) << "asked about in Bob's name";
        EXPECT_TRUE(WaitFor([&] { return log.CountOf(refusal) > refusedBefore; }, 10000)) << log.Text();
        EXPECT_EQ(shared.Pointer(), before);
        EXPECT_TRUE(Halvoren::RemoteInputHandler::Instance()->UsersAllowedControl().empty());
    };
    impersonate("before Bob joins");
    ASSERT_TRUE(WaitFor([&] { return !room->HasStream(bob); }, 20000)) << log.Text();
    ASSERT_FALSE(HasFailure());

    // Bob himself, granted: he steers.
    auto bobProcess = JoinBob();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(AcceptBob(*bobProcess, shareId, pace));
    const auto place = shared.Place();
    const QPoint middle(place.x + place.width / 2, place.y + place.height / 2);
    ASSERT_TRUE(WaitFor([&] {
        if (pace())
            bobProcess->Send(Event(shareId, "mouse-move", {{"x", 0.5}, {"y", 0.5}}));
        return shared.Pointer() == middle;
    }, 10000));
    ASSERT_EQ(Halvoren::RemoteInputHandler::Instance()->UsersAllowedControl(),
              std::unordered_set<std::string>{UserId("bob")});

    // He leaves: his grant goes with him, and his stream ID taken again is nobody's.
    bobProcess.reset();
    ASSERT_TRUE(WaitFor([&] { return !room->HasStream(bob); }, 20000)) << log.Text();
    EXPECT_TRUE(Halvoren::RemoteInputHandler::Instance()->UsersAllowedControl().empty());
    impersonate("after Bob left");
    EXPECT_TRUE(log.Contains("was for an earlier participant under its ID")) << log.Text();
    EXPECT_EQ(shared.Typed(), std::vector<uint32_t>{});
}

} // namespace RemoteControlJanusTesting
} // namespace Halvoren::Test
