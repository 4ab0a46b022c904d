// The live room's dialogs as a person meets them, in the real main window (Xvfb, lavapipe) over a room of
// the fake service entered through its link (access, moderation channel): the start-recording form in
// both kinds and what it hands the room's recording manager; the set-top device attach from the room and
// from the dashboard and the device's request to join, with the service's outcomes; the KLT stream-key
// dialog with its configuration and key creations. Each dialog is written to the screenshot folder.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AppleTVServiceClient.h"
#include "backend/RecordingManagerInterface.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Recordings/StartRecordingModalController.h"
#include "modules/RoomDialogs/RoomDialogs.h"
#include "modules/StreamModals/File/FileStreamModalController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/StreamModals/AppleTV/AppleTVAttachModalController.h"
#include "modules/StreamModals/AppleTV/AppleTVRequestModalController.h"
#include "modules/StreamModals/KLT/KLTModalController.h"
#include "modules/ToastNotifications/RemoteAppLoadingNotificationHandler.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "modules/ToolBar/ToolBarController.h"
#include "modules/TopMenu/TopMenuController.h"
#include "support/FakeModeration.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/gui/SignedInWindow.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

namespace {

// The service knows this room by two keys: its id room-m, used here and spelled out again in the
// request paths, and its hash hash-m, with which the link is opened. The access reply ties the two
// together, so a change of the id has to be made in the paths as well.
const char* kRoomId = "room-m";
// These two paths serve twice: the suite registers its handlers under them, and the KLT tests
// count the recorded requests by them. One spelling keeps a count of zero from meaning a mistyped
// path.
const QString kConfig = QStringLiteral("/admin-api/api/rooms/room-m/streams/config");
const QString kStreamKey = QStringLiteral("/admin-api/api/accounts/streamKey");

// Builds a frame as the service pushes it over the moderation channel. An empty data object is
// left out altogether, so Message("device", "deviceCodeAccepted") has just the two keys type and
// action.
QJsonObject Message(const char* type, const char* action, const QJsonObject& data = {})
{
    QJsonObject message{{"type", type}, {"action", action}};
    if (!data.isEmpty())
        message.insert("data", data);
    return message;
}

// Turns a frame the client sent into an object that can be compared whole. The timestamp is
// dropped because no expectation could name its value; every other key stays, so an extra or
// missing field fails the comparison. Bytes that are no JSON object give an empty object and fail
// there too.
QJsonObject Sent(const QByteArray& frame)
{
    QJsonObject message = QJsonDocument::fromJson(frame).object();
    message.remove("timestamp");
    return message;
}

// The items of that name under the item, by the scene's tree (a dialog's body is no object child).
QQuickItem* Find(QQuickItem* item, const QString& name)
{
    // A null start gives a null result, so a lookup under a dialog body that was not found ends as
    // a missing item and not as a crash inside the search.
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    // Depth first, and the first match wins. Names such as copyButton and boxText occur in more
    // than one box of the KLT dialog, so those have to be searched from their own box and not from
    // the frame.
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = Find(child, name))
            return found;
    return nullptr;
}

// The service, its moderation channel, the shell host and the sign-in live for the whole suite,
// while the main window is made and destroyed for each test. What a test changes in the shared
// part has to be put back, by SetUp, TearDown or the test itself, or the next test inherits it.
class RoomModalsTest : public testing::Test {
protected:
    // The order matters: the moderation channel is built on the fake service, the handlers are
    // registered before the client is pointed at it, and the host takes the service's base URL.
    // Signing in comes last, when there is a service to talk to and the host's callbacks are set.
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new HT::FakeService();
        moderation = new HT::FakeModeration(*fake);
        fake->On("GET", QStringLiteral("/admin-api/api/rooms/byHash/hash-m/access"), [](const HT::ReceivedRequest&) {
            // Built anew for each access request, so newRecordings counts at the moment a room is
            // entered. Changing it afterwards does not alter the features this reply has already
            // given to a room.
            QJsonObject features{{"ALLOW_RECORDING", QJsonObject{{"value", "true"}}}};
            if (newRecordings)
                features.insert("ALLOW_NEW_RECORDINGS", QJsonObject{{"value", "true"}});
            const QJsonObject permissions{{"room:session:create", QJsonObject{{"rooms", "*"}}}};
            return HT::FakeResponse::Data(QJsonObject{
                {"room", QJsonObject{{"id", kRoomId}, {"hash", "hash-m"}, {"displayName", "Grade"}, {"roomFeatures", features}}},
                {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", permissions}}}});
        });
        // The registered handler only forwards to the static config, looked up at each request. A
        // test can therefore change the answer by assigning config, even between two requests,
        // without registering the path again; created works the same way for new stream keys.
        fake->On("GET", kConfig, [](const HT::ReceivedRequest& request) { return config(request); });
        fake->On("POST", kStreamKey, [](const HT::ReceivedRequest& request) { return created(request); });
        // A cloud room without remote applications, whose sidecar the test answers.
        fake->On("GET", QStringLiteral("/admin-api/api/rooms/room-m/server"), [](const HT::ReceivedRequest&) {
            return HT::FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://127.0.0.1:1/janus"}});
        });
        fake->On("GET", QStringLiteral("/admin-api/api/rooms/room-m/sidecars"), [](const HT::ReceivedRequest&) {
            // A limit of 2 with an empty list of sidecars leaves room for one more, so starting a
            // remote application goes on to the POST below.
            return HT::FakeResponse::Data(QJsonObject{{"limits", QJsonObject{{"AppShareBrowserContainer", 2}}}, {"sidecars", QJsonArray()}});
        });
        // No value means the request is held open. It counts in StalledCount() until the test
        // gives the reply with AnswerStalled(), which lets a test look at the state in between.
        fake->On("POST", QStringLiteral("/admin-api/api/rooms/room-m/sidecars"),
                 [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> { return std::nullopt; });
        // No chat yet.
        fake->On("GET", QStringLiteral("/admin-api/api/rooms/room-m/chats"), [](const HT::ReceivedRequest&) {
            return HT::FakeResponse::Json(200, QJsonObject{{"data", QJsonArray()},
                                                           {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", 0}, {"page", 1}, {"pageSize", 10}}}}}});
        });
        // Requests without a handler of their own get an empty list, so whatever else the window
        // or the room asks for while starting is answered and does not stay pending.
        fake->SetFallback([](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(QJsonArray()); });
        HT::PointTheClientAt(*fake);
        host = new HT::ShellTestHost(QUrl(QString::fromStdString(fake->BaseUrl())));
        NativeUICaller::Instance()->SetCallbacks(host->Table());
        HT::SignInForTest("u-host");
    }
    // Takes down in reverse of the setup: the window goes while the service can still answer it,
    // the moderation channel before the fake service it was built on, and the Qt application last,
    // after the objects that use it.
    static void TearDownTestSuite()
    {
        HalvorenApp::Instance()->DestroyMainWindow();
        HT::SignOutForTest();
        delete host;
        delete moderation;
        delete fake;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        // Both handlers are set again before each test, so a refusal or a held reply that one test
        // assigned cannot reach the next. newRecordings is not reset here; the tests that need a
        // value set it themselves.
        config = [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> {
            return HT::FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://klt.example.test/signal"}, {"streamKey", "held-key"}});
        };
        created = [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> {
            return HT::FakeResponse::Data(QJsonObject{{"streamKey", "created-key"}});
        };
        // The point lies beyond the right and bottom edges of a 1100 by 760 window placed at the
        // screen's origin, which keeps the pointer off its items, and so hover effects out of the
        // pictures, until a test clicks.
        QCursor::setPos(1270, 890);
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1100, 760);
        window->show();
        // The tests look items up by name as soon as they start, so the QML has to be loaded
        // first. A failed assertion here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }));
    }
    void TearDown() override
    {
        // The window can still be null if SetUp stopped early. The room is left before its window
        // is destroyed, and the fixture's own pointer is dropped last, as it shares ownership of
        // the window.
        if (window)
            window->QuitLiveRoom();
        HalvorenApp::Instance()->DestroyMainWindow();
        window.reset();
        // The request record belongs to the suite's fake service. Emptied here, it lets the next
        // test read a count of zero as none made by itself.
        fake->ClearRequests();
    }

    // The room entered from its link, its screen shown; its moderation channel is open.
    std::shared_ptr<LiveRoom> EnterRoom()
    {
        // The channel counts connections over the whole suite, so the number before entering is
        // kept and one more is awaited. Waiting for a fixed 1 would be met at once in the second
        // test, before its room had connected.
        const size_t connections = moderation->Connections();
        const auto room = window->InitLiveRoom();
        QFuture<void> started = room->StartInteractive("hash-m", {});
        // gtest's fatal ASSERT macros need a function returning void, so this helper uses EXPECT
        // and carries on after a failure. The wait has to come before the view is made, because
        // the start completes asynchronously.
        EXPECT_TRUE(WaitFor([&] { return started.isFinished(); }));
        EXPECT_TRUE(room->IsInitialized());
        room->CreateLiveRoomView(window);
        EXPECT_NE(room->GetLiveRoomView(), nullptr);
        // Tests push device messages as soon as this returns. Without the wait a push could come
        // before the new room is listening.
        EXPECT_TRUE(moderation->WaitForConnections(connections + 1));
        return room;
    }
    // Tests take this count before an action and wait for one more afterwards, so toasts left from
    // an earlier step do not matter.
    size_t Toasts() const { return window->GetToastHandler()->GetShown().size(); }
    // Needs at least one toast, since back() of an empty list is undefined. The tests call it
    // after waiting for Toasts() to grow.
    const ToastNotification& LastToast() const { return window->GetToastHandler()->GetShown().back(); }
    QPoint Centre(QQuickItem* item) const
    {
        // Scene coordinates are what the window's mouse events use. An unscaled item 100 wide and
        // 40 high at scene position (20, 300) is clicked at (70, 320).
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void Type(const QString& text)
    {
        // One key event per character, sent to whatever holds the focus, so the field's limit and
        // its bindings act as they do for a person. A character outside Latin-1 would become a
        // null character, so the text has to stay within that set.
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
    }
    // The click goes through the window and not to the item's handler, so a disabled item gets no
    // press. The tests rely on this when they click a button that should be off.
    void Click(QQuickItem* item) { QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(item)); }
    // Once the dialog's frame is shown whole (it fades in).
    bool Shown(QQuickItem* under, const char* modal)
    {
        // The popup is looked up again at each poll, so one created after the call is still found.
        // Both properties are needed, as opened alone would let a click or a picture come during
        // the fade.
        return WaitFor([&] {
            QObject* popup = under ? under->findChild<QObject*>(QString::fromUtf8(modal)) : nullptr;
            return popup && popup->property("opened").toBool() && popup->property("opacity").toReal() == 1.0;
        });
    }
    QQuickItem* In(QQuickItem* under, const char* name) const { return Find(under, QString::fromUtf8(name)); }
    // The dialog's frame (a popup's items live in the window's overlay, not under its controller).
    QQuickItem* Body(QQuickItem* controller, const char* modal) const
    {
        // The popup itself is found by the object tree under the controller, but its items have to
        // be searched from its contentItem by the scene's tree. This step leads from one tree to
        // the other.
        QObject* popup = controller->findChild<QObject*>(QString::fromUtf8(modal));
        return popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    }
    void Picture(const char* name) { HT::SaveWindowPicture(*window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), QString::fromUtf8(name)); }

    // Static, as the suite's setup is, and so that the service's handlers can read them without
    // capturing a fixture object that is gone after one test.
    static inline HT::FakeService* fake = nullptr;
    static inline HT::FakeModeration* moderation = nullptr;
    static inline HT::ShellTestHost* host = nullptr;
    static inline bool newRecordings = true;
    static inline HT::FakeService::Handler config;
    static inline HT::FakeService::Handler created;
    std::shared_ptr<MainWindow> window;
};

// ---- Start recording ----

TEST_F(RoomModalsTest, TheFullRecordingFormStartsOneRecordingWithItsChoices)
{
    // Set before the room is entered, because the access reply carries it. With the feature on,
    // the form has the full set of boxes and not just the name.
    newRecordings = true;
    const auto room = EnterRoom();
    const auto recording = room->GetRecordingManager();
    ASSERT_TRUE(recording);
    room->GetRoomDialogs()->ShowStartRecordingModal();
    // A QPointer turns null when the controller is deleted. That is how this test, and the others
    // below, see that a dialog is really gone and not merely hidden.
    QPointer<StartRecordingModalController> modal = room->GetRoomDialogs()->GetStartRecordingModal();
    ASSERT_TRUE(modal);
    ASSERT_TRUE(Shown(modal, "startRecordingModal"));
    QQuickItem* frame = Body(modal, "startRecordingModal");
    ASSERT_NE(frame, nullptr);

    // The name: the local time as "MM-dd-yy | hh:mm AP", 19 of 60 characters.
    QQuickItem* name = In(frame, "recordingNameInput");
    ASSERT_NE(name, nullptr);
    const QString shown = name->property("text").toString();
    EXPECT_EQ(shown, modal->GetRecordingName());
    EXPECT_TRUE(QDateTime::fromString(shown, QStringLiteral("MM-dd-yy | hh:mm AP")).isValid()) << shown.toStdString();
    // Eight characters for the date, three for the bar with its blanks and eight for the time with
    // AM or PM make 19, the number the counter has to show.
    EXPECT_EQ(shown.size(), 19);
    EXPECT_EQ(In(frame, "nameCounter")->property("text").toString(), QStringLiteral("19/60"));
    EXPECT_TRUE(modal->IsStartRecordingEnabled());
    Picture("start-recording-modal");

    // The boxes show the controller's defaults; the coming kinds are listed but cannot be picked.
    struct Box {
        const char* name;
        const char* shown;
        int entries;
        int disabled; // index of the disabled entry, or -1
    };
    // The expected values are what the boxes display before anything is picked. The request at the
    // end of the test builds on them: 30, SDR and Stereo are left alone and go out as fps 30, sdr
    // and 2.0.
    const Box boxes[] = {{"resolutionBox", "1080p", 3, 2},
                         {"frameRateBox", "30", 3, -1},
                         {"colorFormatBox", "SDR", 2, 1},
                         {"audioChannelLayoutBox", "Stereo", 3, -1},
                         {"recordingLayoutBox", "Active speaker view", 3, -1}};
    for (const Box& b : boxes) {
        QQuickItem* box = In(frame, b.name);
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->property("displayText").toString(), QString::fromUtf8(b.shown)) << b.name;
        EXPECT_EQ(box->property("count").toInt(), b.entries) << b.name;
    }
    const auto lists = {modal->GetResolutionList(), modal->GetColorFormatList()};
    for (const auto& list : lists) {
        // Checked both ways: an entry labelled as coming soon that can be picked fails, and so
        // does a disabled entry without the label.
        for (OptionItem* item : list)
            EXPECT_EQ(item->IsEnabled(), !item->GetName().contains(QStringLiteral("coming soon"))) << item->GetName().toStdString();
    }
    // Picking "4K (coming soon)" from the open list leaves 1080p.
    QQuickItem* resolution = In(frame, "resolutionBox");
    Click(resolution);
    // The box's list is a popup of its own, so its entries are not among the frame's items and
    // have to be searched under the popup's content.
    QObject* popup = resolution->property("popup").value<QObject*>();
    ASSERT_TRUE(WaitFor([&] { return popup->property("opened").toBool(); }));
    QQuickItem* list = popup->property("contentItem").value<QQuickItem*>();
    QQuickItem* fourK = nullptr;
    // The entries come into being with the open list and have no height until it is laid out.
    // Waiting for a height above 0 makes sure the click lands on the entry.
    ASSERT_TRUE(WaitFor([&] { return (fourK = In(list, "entry2")) != nullptr && fourK->height() > 0; }));
    EXPECT_FALSE(fourK->isEnabled());
    Click(fourK);
    // Nothing signals that a pick was refused, so the event loop gets time in which a wrong one
    // would arrive. The same pause stands before the other checks that something did not happen.
    QTest::qWait(200);
    EXPECT_EQ(modal->GetResolution(), 1) << "a coming kind is not picked";
    // The list is still open after the click on the disabled entry, so 720p is picked without
    // opening it again. The index goes from 1 (1080p) to 0.
    Click(In(list, "entry0"));
    ASSERT_TRUE(WaitFor([&] { return modal->GetResolution() == 0; })) << "720p is picked";
    EXPECT_EQ(resolution->property("displayText").toString(), QStringLiteral("720p"));

    // The layout drawing follows the layout; the grid is 5 x 5.
    modal->SetRecordingLayout(1);
    ASSERT_TRUE(WaitFor([&] { return In(frame, "gridDrawing")->isVisible(); }));
    EXPECT_FALSE(In(frame, "activeSpeakerDrawing")->isVisible());
    EXPECT_EQ(In(frame, "gridDrawing")->property("columns").toInt(), 5);
    EXPECT_EQ(modal->GetMaxThumbnailCount(), 25);
    Picture("start-recording-modal-grid");

    // The name: typed past 60 characters it stops at 60; blanks only disable START RECORDING.
    name->forceActiveFocus();
    QMetaObject::invokeMethod(name, "selectAll");
    Type(QString(61, QLatin1Char('x')));
    EXPECT_EQ(name->property("text").toString().size(), 60) << "the 61st character is refused";
    EXPECT_EQ(In(frame, "nameCounter")->property("text").toString(), QStringLiteral("60/60"));
    QQuickItem* actions = In(frame, "modalActions");
    ASSERT_NE(actions, nullptr);
    QQuickItem* confirm = In(actions, "confirmButton");
    ASSERT_NE(confirm, nullptr);
    QMetaObject::invokeMethod(name, "selectAll");
    // Three blanks make a name that is not empty, so a check for emptiness alone would let it
    // through.
    Type(QStringLiteral("   "));
    EXPECT_FALSE(modal->IsStartRecordingEnabled());
    EXPECT_FALSE(confirm->isEnabled());
    // Called directly, past the disabled button, to show that the controller refuses a blank name
    // by itself.
    modal->execute();
    QTest::qWait(100);
    EXPECT_EQ(recording->GetStatus(), RecordingStatus::Idle) << "a blank name starts nothing";
    QMetaObject::invokeMethod(name, "selectAll");
    // The two blanks in front and the one behind are meant to stay. The name is judged without its
    // blanks but sent with them, as the expected request shows.
    Type(QStringLiteral("  Reel 4 grade "));
    EXPECT_TRUE(confirm->isEnabled());

    // START RECORDING: the dialog goes, one request with the choices and the name as typed.
    Click(confirm);
    // The test pushes no answer from the service, so the manager stays in Starting and its
    // settings can be read.
    ASSERT_TRUE(WaitFor([&] { return recording->GetStatus() == RecordingStatus::Starting; }));
    EXPECT_TRUE(WaitFor([&] { return !modal; })) << "the dialog is deleted";
    EXPECT_EQ(room->GetRoomDialogs()->GetStartRecordingModal(), nullptr);
    const QJsonObject sent = recording->GetSettings().ToJson();
    // The whole object is compared, so a key too many fails as well. The grid comes from the
    // layout set on the controller, 720p from the click on the first entry, the rest from the
    // defaults.
    EXPECT_EQ(sent, (QJsonObject{{"displayName", "  Reel 4 grade "},
                                 {"screenLayout", RecordingLayoutToString(RecordingLayout::Grid)},
                                 {"resolution", VideoResolutionToString(RecordingResolution::Resolution720p)},
                                 {"fps", 30},
                                 {"colorFormat", "sdr"},
                                 {"audioLayout", "2.0"}}))
        << QJsonDocument(sent).toJson().toStdString();
    // The thumbnail count is not part of the JSON, so the comparison above says nothing about it
    // and it is checked separately.
    EXPECT_EQ(recording->GetSettings().maxThumbnailCount, 25);
}

TEST_F(RoomModalsTest, TheLegacyFormAsksTheNameOnlyAndCancelStartsNothing)
{
    // Off only while the room is entered, as the access reply is what the form is chosen by. It is
    // put back at once, before an assertion can end the test and leave it off for the next.
    newRecordings = false;
    const auto room = EnterRoom();
    newRecordings = true;
    const auto recording = room->GetRecordingManager();
    ASSERT_TRUE(recording);
    room->GetRoomDialogs()->ShowStartRecordingModal();
    QPointer<StartRecordingModalController> first = room->GetRoomDialogs()->GetStartRecordingModal();
    ASSERT_TRUE(first);
    ASSERT_TRUE(Shown(first, "startRecordingModal"));
    QQuickItem* frame = Body(first, "startRecordingModal");
    EXPECT_NE(In(frame, "legacyNotice"), nullptr);
    EXPECT_EQ(In(frame, "resolutionBox"), nullptr) << "the short form";
    EXPECT_EQ(In(frame, "nameCounter")->property("text").toString(), QStringLiteral("19/60"));
    Picture("start-recording-modal-legacy");

    // Opened again: the first is replaced, not stacked. Cancel and the title bar's close start nothing.
    room->GetRoomDialogs()->ShowStartRecordingModal();
    // Showing the dialog again deletes the old controller with a delay, so the test waits for it.
    // The owner already returns the new one.
    EXPECT_TRUE(WaitFor([&] { return !first; }));
    QPointer<StartRecordingModalController> second = room->GetRoomDialogs()->GetStartRecordingModal();
    ASSERT_TRUE(second);
    ASSERT_TRUE(Shown(second, "startRecordingModal"));
    Click(In(Body(second, "startRecordingModal"), "cancelButton"));
    EXPECT_TRUE(WaitFor([&] { return !second; }));
    room->GetRoomDialogs()->ShowStartRecordingModal();
    QPointer<StartRecordingModalController> third = room->GetRoomDialogs()->GetStartRecordingModal();
    ASSERT_TRUE(Shown(third, "startRecordingModal"));
    Click(In(Body(third, "startRecordingModal"), "closeButton"));
    EXPECT_TRUE(WaitFor([&] { return !third; }));
    // One pause covers the dialog that was replaced and the two that were closed. A start
    // requested by one of them would have moved the status away from Idle by now.
    QTest::qWait(100);
    EXPECT_EQ(recording->GetStatus(), RecordingStatus::Idle) << "no request";

    // Confirmed: the defaults with the name.
    room->GetRoomDialogs()->ShowStartRecordingModal();
    QPointer<StartRecordingModalController> fourth = room->GetRoomDialogs()->GetStartRecordingModal();
    ASSERT_TRUE(Shown(fourth, "startRecordingModal"));
    // Read before the click, because confirming deletes the controller that holds the name.
    const QString name = fourth->GetRecordingName();
    Click(In(Body(fourth, "startRecordingModal"), "confirmButton"));
    ASSERT_TRUE(WaitFor([&] { return recording->GetStatus() == RecordingStatus::Starting; }));
    // A fresh settings object supplies the defaults, so the test compares with the entity itself
    // and not with a second list of values. The name and the thumbnail count are the two fields
    // set on it.
    RecordingSettingsEntity expected;
    expected.displayName = name;
    expected.maxThumbnailCount = 25;
    EXPECT_EQ(recording->GetSettings().ToJson(), expected.ToJson());
    EXPECT_EQ(recording->GetSettings().maxThumbnailCount, 25);
}

// ---- Set-top device: attach ----

TEST_F(RoomModalsTest, TheDeviceCodeIsKeptWithoutTheBlanksAroundIt)
{
    // The controller stands alone here, without window, room or service, as only its handling of
    // the code is tested.
    AppleTVAttachModalController modal;
    int changes = 0;
    int enabled = 0;
    QObject::connect(&modal, &AppleTVAttachModalController::DeviceCodeChanged, [&] { ++changes; });
    QObject::connect(&modal, &AppleTVAttachModalController::AttachEnabledChanged, [&] { ++enabled; });
    struct Case {
        const char* typed;
        const char* kept;
        int changes;
        bool attachEnabled;
    };
    // The cases run in this order on one controller, and the change counts depend on it. After "
    // ab12 " has become ab12, typing it bare or between a tab and a newline is no change. The
    // blank inside A b-1 is kept, and emptying the field counts as one change again.
    const Case cases[] = {
        {"   ", "", 0, false},
        {" ab12 ", "ab12", 1, true},
        {"ab12", "ab12", 0, true},
        {"\tab12\n", "ab12", 0, true},
        {"A b-1", "A b-1", 1, true},
        {"", "", 1, false},
    };
    for (const Case& c : cases) {
        const int before = changes;
        const int enabledBefore = enabled;
        modal.SetDeviceCode(QString::fromUtf8(c.typed));
        EXPECT_EQ(modal.GetDeviceCode(), QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(changes - before, c.changes) << c.typed;
        // The enabled signal comes with each change of the code, even where the value stays the
        // same: from ab12 to A b-1 the button remains enabled and the signal still counts 1.
        EXPECT_EQ(enabled - enabledBefore, c.changes) << c.typed;
        EXPECT_EQ(modal.GetAttachEnabled(), c.attachEnabled) << c.typed;
    }
}

TEST_F(RoomModalsTest, AnAttachInTheRoomGoesOverTheChannelAndItsOutcomeIsTold)
{
    const auto room = EnterRoom();
    room->GetRoomDialogs()->ShowAppleTVAttachModal();
    // The attach dialog and the join request share one place in the owner, so the cast also checks
    // which of the two is open.
    QPointer<AppleTVAttachModalController> modal = qobject_cast<AppleTVAttachModalController*>(room->GetRoomDialogs()->GetAppleTVModal());
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->GetPresentationType(), AppleTVAttachPresentationType::Room);
    ASSERT_TRUE(Shown(modal, "appleTvAttachModal"));
    QQuickItem* frame = Body(modal, "appleTvAttachModal");
    QQuickItem* input = In(frame, "codeTextInput");
    ASSERT_NE(input, nullptr);
    QQuickItem* submit = In(frame, "confirmButton");
    EXPECT_FALSE(submit->isEnabled()) << "no code yet";
    Click(input);
    // The blank in front is typed on purpose: the controller keeps K7q2 without it, and that is
    // the code expected in the frame.
    Type(QStringLiteral(" K7q2"));
    ASSERT_TRUE(WaitFor([&] { return modal->GetDeviceCode() == QStringLiteral("K7q2"); }));
    EXPECT_TRUE(submit->isEnabled());
    Click(In(frame, "reusableToggle"));
    EXPECT_TRUE(modal->GetDeviceCodeReusable());
    Picture("apple-tv-attach-modal");

    struct Case {
        const char* name;
        QJsonObject answer; // empty: another request replaces this one in the service
        Toast::Type toast;
        const char* heading;
        const char* message;
        bool closed;
    };
    // The accepted case has to come last, as it closes the dialog the others still use. For the
    // cancelled case no toast is expected, so its heading and message are null and the loop moves
    // on before reading them.
    const Case cases[] = {
        {"refused", Message("error", "", {{"statusCode", "400"}, {"message", "Bad code errcode = 09162"}}), Toast::Type::Error, "",
         "Invalid code \u2013 please try again", false},
        {"cancelled in the service", {}, Toast::Type::Info, nullptr, nullptr, false},
        {"accepted", Message("device", "deviceCodeAccepted"), Toast::Type::Info, "Code accepted",
         "Waiting for approval from room admin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counts start anew in each round, since the frames and toasts of earlier rounds are
        // still there.
        const size_t frames = moderation->BinaryFrames().size();
        const size_t toasts = Toasts();
        if (c.answer.isEmpty()) {
            Click(submit);
        } else {
            // Return in the code field submits too.
            Click(input);
            QTest::keyClick(window.get(), Qt::Key_Return);
        }
        ASSERT_TRUE(moderation->WaitForBinaryFrames(frames + 1));
        // The frame goes out over the moderation channel with the room's id, and with the toggle's
        // value beside the code. No HTTP request is involved, unlike the attach from the
        // dashboard.
        EXPECT_EQ(Sent(moderation->BinaryFrames().back()),
                  (QJsonObject{{"type", "device"}, {"action", "deviceAttachToRoom"}, {"roomId", kRoomId},
                               {"data", QJsonObject{{"code", "K7q2"}, {"reusable", true}}}}));
        // The state is read before the answer is pushed, so the request is surely still running.
        // The button and the field both have to be off during that time.
        EXPECT_TRUE(modal->GetAttachState()->IsLoading());
        EXPECT_FALSE(submit->isEnabled()) << "nothing more while it runs";
        EXPECT_FALSE(input->isEnabled());
        if (c.answer.isEmpty()) {
            // The service client takes a new request in place of the running one, which ends the
            // attach without an answer. The dialog has to return to Idle silently. The result of
            // this second request does not matter here.
            static_cast<void>(Backend::AppleTVServiceClient::Instance()->ApproveDevice("dc-other", false));
            ASSERT_TRUE(WaitFor([&] { return modal->GetAttachState()->GetState() == LoadableStateBase::Idle; }));
            QTest::qWait(100);
            EXPECT_EQ(Toasts(), toasts) << "no toast";
            EXPECT_TRUE(submit->isEnabled());
            continue;
        }
        moderation->Push(c.answer);
        ASSERT_TRUE(WaitFor([&] { return Toasts() == toasts + 1; }));
        EXPECT_EQ(LastToast().type, c.toast);
        EXPECT_EQ(LastToast().heading, QString::fromUtf8(c.heading));
        EXPECT_EQ(LastToast().message, QString::fromUtf8(c.message));
        if (c.closed) {
            EXPECT_TRUE(WaitFor([&] { return !modal; }));
            EXPECT_EQ(room->GetRoomDialogs()->GetAppleTVModal(), nullptr);
        } else {
            EXPECT_TRUE(modal);
            // The code was not touched after the refusal, so the button has to come back by the
            // end of the loading state alone.
            EXPECT_TRUE(WaitFor([&] { return submit->isEnabled(); })) << "another try without editing";
        }
    }
}

TEST_F(RoomModalsTest, AnAttachFromTheDashboardGoesToTheRoomsEndpoint)
{
    struct Case {
        const char* name;
        HT::FakeResponse reply;
        Toast::Type toast;
        const char* message;
        bool closed;
    };
    const Case cases[] = {
        {"refused", HT::FakeResponse::Errors(QJsonObject{{"code", "E"}, {"message", "No errcode = 09164"}}, 400), Toast::Type::Error,
         "Couldn\u2019t connect \u2013 a room admin needs to join the session and approve your request", false},
        {"accepted", HT::FakeResponse::Data(QJsonObject{}), Toast::Type::Info, "Waiting for approval from room admin", true},
    };
    HT::FakeResponse reply = cases[0].reply;
    fake->On("POST", QStringLiteral("/moderation/rooms/r-dash/device/attach"), [&reply](const HT::ReceivedRequest&) { return reply; });
    bool closed = false;
    // Made directly and not by a room's owner, so no one reacts to its close signal except the
    // test. The dialog therefore outlives the accepted case, and the test deletes it at the end.
    QPointer<AppleTVAttachModalController> modal =
        AppleTVAttachModalController::Create(window, window->GetRoot(), "r-dash", AppleTVAttachPresentationType::Dashboard);
    ASSERT_TRUE(modal);
    QObject::connect(modal, &AppleTVAttachModalController::CloseAppleTVModal, [&](AppleTVModal kind) {
        EXPECT_EQ(kind, AppleTVModal::Attach);
        closed = true;
    });
    // Set once for both rounds, with blanks around it. The posted body has to contain AB12, and
    // reusable is false because it was not switched on.
    modal->SetDeviceCode(QStringLiteral(" AB12 "));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The one registered handler gives whatever reply holds when the request arrives, so it
        // has to be set before the attach is started.
        reply = c.reply;
        const size_t toasts = Toasts();
        modal->attachDevice();
        ASSERT_TRUE(WaitFor([&] { return Toasts() == toasts + 1; }));
        EXPECT_EQ(LastToast().type, c.toast);
        EXPECT_EQ(LastToast().message, QString::fromUtf8(c.message));
        EXPECT_EQ(closed, c.closed);
        // The record still holds the first round's request in the second, so the newest one is
        // taken from the end.
        const auto posted = fake->RequestsTo(QStringLiteral("/moderation/rooms/r-dash/device/attach"));
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(QJsonDocument::fromJson(posted.back().body).object(), (QJsonObject{{"code", "AB12"}, {"reusable", false}}));
    }
    delete modal;
}

// ---- Set-top device: a request to join ----

TEST_F(RoomModalsTest, ADevicesRequestIsDecidedOnceAndItsCloseWaitsForThePendingDecision)
{
    const auto room = EnterRoom();
    // A name with markup: shown as it is, and nothing it names is fetched.
    const QString name = QStringLiteral("<b>x</b><img src=\"") + QString::fromStdString(fake->BaseUrl())
                         + QStringLiteral("/fetched.png\">");
    moderation->Push(Message("device", "deviceAttached", {{"deviceCodeId", "dc-1"}, {"deviceName", name}}));
    QPointer<AppleTVRequestModalController> modal;
    // The assignment inside the condition is meant: each poll stores the current dialog, and the
    // wait ends once it is a join request. Nothing in the test opens it; the pushed message does.
    ASSERT_TRUE(WaitFor([&] { return (modal = qobject_cast<AppleTVRequestModalController*>(room->GetRoomDialogs()->GetAppleTVModal())); }));
    ASSERT_TRUE(Shown(modal, "appleTvRequestModal"));
    QQuickItem* frame = Body(modal, "appleTvRequestModal");
    EXPECT_EQ(In(frame, "description")->property("text").toString(),
              QStringLiteral("Do you want to allow ") + name + QStringLiteral(" to join and view any stream in the room?"));
    EXPECT_EQ(In(frame, "description")->property("textFormat").toInt(), int(Qt::PlainText));
    Picture("apple-tv-request-modal");
    EXPECT_TRUE(fake->RequestsTo(QStringLiteral("/fetched.png")).empty()) << "the name's image is not fetched";

    QQuickItem* accept = In(frame, "confirmButton");
    QQuickItem* deny = In(frame, "cancelButton");
    QQuickItem* close = In(frame, "closeButton");
    ASSERT_TRUE(accept && deny && close);

    // A refused decision: logged and told, the dialog stays with its buttons.
    HT::LogTail log;
    size_t frames = moderation->BinaryFrames().size();
    size_t toasts = Toasts();
    Click(accept);
    ASSERT_TRUE(moderation->WaitForBinaryFrames(frames + 1));
    EXPECT_EQ(Sent(moderation->BinaryFrames().back()),
              (QJsonObject{{"type", "device"}, {"action", "deviceAttacherUpdate"}, {"roomId", kRoomId},
                           {"data", QJsonObject{{"approved", true}, {"deviceCodeId", "dc-1"}}}}));
    // Pending: ACCEPT, DENY and the title bar's close are all off. Mended: the close stayed on and
    // denied, which cancelled the pending accept in the service.
    EXPECT_FALSE(accept->isEnabled());
    EXPECT_FALSE(deny->isEnabled());
    EXPECT_FALSE(close->isEnabled());
    Click(close);
    // The direct call goes past the disabled buttons, so the controller itself has to drop a
    // second decision while the first is pending. Without that, this denial would follow the
    // accept that is still on its way.
    modal->approveRequest(false);
    QTest::qWait(200);
    EXPECT_EQ(moderation->BinaryFrames().size(), frames + 1) << "nothing more is sent while the decision is pending";
    EXPECT_TRUE(modal);
    moderation->Push(Message("error", "", {{"statusCode", "403"}, {"message", "Not allowed"}}));
    ASSERT_TRUE(WaitFor([&] { return Toasts() == toasts + 1; }));
    EXPECT_EQ(LastToast().type, Toast::Type::Error);
    EXPECT_EQ(LastToast().message, QStringLiteral("Not allowed"));
    EXPECT_TRUE(HT::WaitForLogLines("Not allowed", 1));
    EXPECT_TRUE(modal);
    // The refusal ends the pending state, and the three buttons have to come back together.
    // Otherwise the person could neither decide again nor close the dialog.
    EXPECT_TRUE(WaitFor([&] { return accept->isEnabled() && deny->isEnabled() && close->isEnabled(); }));

    // Deciding again, by DENY this time: done in the service, the dialog closes.
    frames = moderation->BinaryFrames().size();
    Click(deny);
    ASSERT_TRUE(moderation->WaitForBinaryFrames(frames + 1));
    EXPECT_EQ(Sent(moderation->BinaryFrames().back())["data"].toObject(),
              (QJsonObject{{"approved", false}, {"deviceCodeId", "dc-1"}}));
    // The service reports the result under the same action name as the client's decision. Only
    // this answer closes the dialog; sending the decision does not.
    moderation->Push(Message("device", "deviceAttacherUpdate", {{"deviceName", "Den"}, {"deviceCodeApproved", false}}));
    EXPECT_TRUE(WaitFor([&] { return !modal; }));

    // A second request replaces an open one; ACCEPT closes it too. The title bar's close of an idle
    // request denies it.
    moderation->Push(Message("device", "deviceAttached", {{"deviceCodeId", "dc-2"}, {"deviceName", "Den"}}));
    QPointer<AppleTVRequestModalController> second;
    ASSERT_TRUE(WaitFor([&] { return (second = qobject_cast<AppleTVRequestModalController*>(room->GetRoomDialogs()->GetAppleTVModal())); }));
    moderation->Push(Message("device", "deviceAttached", {{"deviceCodeId", "dc-3"}, {"deviceName", ""}}));
    // The wait shows that the new request took the place of the old one. What the owner returns
    // after it is the dialog for dc-3.
    ASSERT_TRUE(WaitFor([&] { return !second; }));
    QPointer<AppleTVRequestModalController> third = qobject_cast<AppleTVRequestModalController*>(room->GetRoomDialogs()->GetAppleTVModal());
    ASSERT_TRUE(third);
    ASSERT_TRUE(Shown(third, "appleTvRequestModal"));
    // An empty device name leaves the two blanks of the sentence side by side. The text is built
    // by plain insertion, without a substitute name.
    EXPECT_EQ(In(Body(third, "appleTvRequestModal"), "description")->property("text").toString(),
              QStringLiteral("Do you want to allow  to join and view any stream in the room?"));
    frames = moderation->BinaryFrames().size();
    Click(In(Body(third, "appleTvRequestModal"), "closeButton"));
    ASSERT_TRUE(moderation->WaitForBinaryFrames(frames + 1));
    EXPECT_EQ(Sent(moderation->BinaryFrames().back())["data"].toObject(),
              (QJsonObject{{"approved", false}, {"deviceCodeId", "dc-3"}}));
    // The close button sent a denial, and this answer is the general acceptance of a device
    // message. It ends the pending decision all the same, and the dialog goes.
    moderation->Push(Message("device", "deviceCodeAccepted"));
    EXPECT_TRUE(WaitFor([&] { return !third; }));
    EXPECT_TRUE(fake->RequestsTo(QStringLiteral("/fetched.png")).empty());
}

// ---- The dialogs' owner ----

// The owner alone, with the window and no live room: what it opens closes through it, its own state
// says so, and the dialogs that work on a room are not made without one.
TEST_F(RoomModalsTest, TheDialogsOwnerClosesWhatItOpenedWithoutALiveRoom)
{
    // The owner is built by hand and given a window and a view but no room. This is the state in
    // which the dashboard could use it.
    const auto dialogs = RoomDialogs::Create();
    dialogs->SetWindow(window);
    dialogs->SetView(window->GetRoot());
    EXPECT_FALSE(dialogs->HasRoom());
    EXPECT_EQ(dialogs->GetStreamList(), nullptr);
    EXPECT_EQ(dialogs->GetOwnMedia(), nullptr);

    dialogs->ShowAppleTVApproveModal("dc-9", "Den");
    QPointer<AppleTVRequestModalController> request = qobject_cast<AppleTVRequestModalController*>(dialogs->GetAppleTVModal());
    ASSERT_TRUE(request);
    ASSERT_TRUE(Shown(request, "appleTvRequestModal"));
    // A close of the other kind is not this dialog's: it stays.
    dialogs->CloseAppleTVModal(AppleTVModal::Attach, false);
    EXPECT_EQ(dialogs->GetAppleTVModal(), request.data());
    // The dialog's own close reaches the owner that opened it, which lets it go.
    Q_EMIT request->CloseAppleTVModal(AppleTVModal::Request);
    // The owner forgets the dialog at once, while the deletion itself comes later in the event
    // loop. That is why the first is checked directly and the second awaited.
    EXPECT_EQ(dialogs->GetAppleTVModal(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return !request; }));

    // A second one replaces the first; the owner's forced close takes whichever is open.
    dialogs->ShowAppleTVApproveModal("dc-10", "Den");
    QPointer<QQuickItem> first = dialogs->GetAppleTVModal();
    dialogs->ShowAppleTVApproveModal("dc-11", "Den");
    QPointer<QQuickItem> second = dialogs->GetAppleTVModal();
    ASSERT_TRUE(second);
    // Compared while the first may still be alive, since its deletion is delayed. The owner has to
    // point to a new dialog already at this moment.
    EXPECT_NE(first, second);
    EXPECT_TRUE(WaitFor([&] { return !first; }));
    dialogs->CloseAppleTVModal(AppleTVModal::Attach, true);
    EXPECT_EQ(dialogs->GetAppleTVModal(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return !second; }));

    // Without a room: no stream keys, no source modal, no device settings, no recording.
    dialogs->ShowKLTModal();
    EXPECT_EQ(dialogs->GetKLTModal(), nullptr);
    dialogs->ShowDeckLinkModal();
    EXPECT_EQ(dialogs->GetSourceModal(RoomDialogs::SourceModal::DeckLink), nullptr);
    dialogs->ShowFileStreamModal(StreamType::File, false, {}, {});
    EXPECT_EQ(dialogs->GetFileStreamModal(), nullptr);
    dialogs->ShowStartRecordingModal();
    EXPECT_EQ(dialogs->GetStartRecordingModal(), nullptr);
    dialogs->CreateMainDeviceSettingsController(false);
    // Unlike the dialogs above, this controller is made even without a room. It just has no
    // cameras to offer.
    ASSERT_TRUE(dialogs->GetMainDeviceSettingsController());
    EXPECT_TRUE(dialogs->GetMainDeviceSettingsController()->GetCameras().isEmpty()) << "settings without a room stay empty";
    HT::LogTail log;
    dialogs->StartRecordingRequest({});
    // Checked without waiting, so the refusal has to be written within the call itself and not
    // later from the event loop.
    EXPECT_TRUE(log.Contains("Not recording: the room records nothing"));
}

// The room's dialogs open over its screen and close through the owner the room made, which the tool
// bar and the top menu are handed.
TEST_F(RoomModalsTest, TheRoomsDialogsCloseThroughTheOwnerTheRoomHandsOut)
{
    const auto room = EnterRoom();
    const auto dialogs = room->GetRoomDialogs();
    ASSERT_TRUE(dialogs);
    EXPECT_EQ(dialogs, room->GetRoomDialogs()) << "one owner for the room's life";
    EXPECT_EQ(dialogs->GetInformation(), room->GetInformation());
    EXPECT_EQ(dialogs->GetStreamList(), room->GetStreamList());
    EXPECT_EQ(dialogs->GetOwnMedia(), room->GetOwnMedia());
    // A tool bar made by the test and handed the window, the room and the owner by its setters. It
    // opens the dialog through the owner it was given, so the test can find it there.
    ToolBarController bar;
    bar.SetMainWindow(window);
    bar.SetLiveRoom(room);
    bar.SetDialogs(dialogs);
    // Called by name through Qt's meta-object, as QML calls it. The result is false if no such
    // method can be invoked, so a renamed one fails here and not silently.
    ASSERT_TRUE(QMetaObject::invokeMethod(&bar, "showKltStreamSettingsModal"));
    QPointer<KLTModalController> klt = dialogs->GetKLTModal();
    ASSERT_TRUE(klt);
    EXPECT_TRUE(Shown(klt, "kltModal"));
    klt->closeModal();
    EXPECT_EQ(dialogs->GetKLTModal(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return !klt; }));
    // The room's end closes what its owner holds.
    dialogs->ShowKLTModal();
    klt = dialogs->GetKLTModal();
    ASSERT_TRUE(klt);
    // The test still holds the owner, so it can be asked after the room has ended. TearDown calls
    // QuitLiveRoom() once more, which has to be harmless without a room.
    window->QuitLiveRoom();
    EXPECT_EQ(dialogs->GetKLTModal(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return !klt; }));
}

// ---- KLT stream keys ----

TEST_F(RoomModalsTest, TheStreamKeyComesWithTheConfigurationOrIsCreatedOnce)
{
    const auto room = EnterRoom();
    struct Case {
        const char* name;
        HT::FakeResponse config;
        const char* serverName;
        const char* key;
        size_t posts;
        const char* logged;
    };
    // A missing key and an empty one differ: without the field the dialog creates a key with one
    // POST, while an empty string is taken as the answer and nothing is created. A refused
    // configuration leaves name and key empty and creates nothing either.
    const Case cases[] = {
        {"with a key", HT::FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://klt/1"}, {"streamKey", "held-key"}}),
         "wss://klt/1", "held-key", 0, nullptr},
        {"without a key", HT::FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://klt/2"}}), "wss://klt/2", "created-key", 1,
         nullptr},
        {"with an empty key", HT::FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://klt/3"}, {"streamKey", ""}}),
         "wss://klt/3", "", 0, nullptr},
        {"refused", HT::FakeResponse::Errors(QJsonObject{{"code", "down"}, {"message", "Config down"}}, 500), "", "", 0,
         "Error fetching KLT Stream config: down Config down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HT::FakeResponse answer = c.config;
        // The reply is captured by value because config is static and outlives the round of the
        // loop.
        config = [answer](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> { return answer; };
        // The expected number of creations is per case, so requests of the round before must not
        // count.
        fake->ClearRequests();
        HT::LogTail log;
        room->GetRoomDialogs()->ShowKLTModal();
        QPointer<KLTModalController> modal = room->GetRoomDialogs()->GetKLTModal();
        ASSERT_TRUE(modal);
        // The room at once, before any answer.
        EXPECT_EQ(modal->GetServerRoom(), QString::fromUtf8(kRoomId));
        ASSERT_TRUE(WaitFor([&] { return !fake->RequestsTo(kConfig).empty(); }));
        // Each case waits for the sign that its configuration was dealt with: the log line if
        // refused, the server name otherwise. A created key arrives one request later and gets a
        // wait of its own.
        if (c.logged) {
            ASSERT_TRUE(WaitFor([&] { return log.Contains(c.logged); })) << log.Text();
        } else {
            ASSERT_TRUE(WaitFor([&] { return modal->GetServerName() == QString::fromUtf8(c.serverName); }));
        }
        if (c.posts) {
            ASSERT_TRUE(WaitFor([&] { return modal->GetStreamKey() == QString::fromUtf8(c.key); }));
        }
        QTest::qWait(200);
        EXPECT_EQ(modal->GetStreamKey(), QString::fromUtf8(c.key));
        EXPECT_EQ(modal->GetServerName(), QString::fromUtf8(c.serverName));
        // Read after the pause, so a second creation for the same dialog would show as 2, and one
        // made for the empty key as 1 where 0 is expected.
        EXPECT_EQ(fake->RequestsTo(kStreamKey).size(), c.posts);
        EXPECT_EQ(log.Text().find("created-key"), std::string::npos) << "no key in the log";
    }
    // A second opening replaced the first each time: one dialog.
    EXPECT_EQ(window->GetRoot()->findChildren<KLTModalController*>().size(), 1u);
    room->GetRoomDialogs()->CloseKLTModal();
}

TEST_F(RoomModalsTest, TheStreamKeyIsMaskedRevealedCopiedAndRefreshedByTheNewestReply)
{
    const auto room = EnterRoom();
    config = [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> {
        // Long enough to be cut off in its box. The test needs that further down, to show that
        // copying takes the whole address and not the visible part.
        return HT::FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://klt.example.test/a/very/long/signalling/address/that/"
                                                                   "does/not/fit/into/its/box/of/the/dialog?room=room-m"},
                                                  {"streamKey", "k1"}});
    };
    room->GetRoomDialogs()->ShowKLTModal();
    QPointer<KLTModalController> modal = room->GetRoomDialogs()->GetKLTModal();
    ASSERT_TRUE(modal);
    ASSERT_TRUE(Shown(modal, "kltModal"));
    ASSERT_TRUE(WaitFor([&] { return modal->GetStreamKey() == QStringLiteral("k1"); }));
    QQuickItem* frame = Body(modal, "kltModal");
    // Both boxes hold items of the same names, so the text and the copy button are looked up from
    // the box they belong to.
    QQuickItem* keyBox = In(frame, "streamKeyBox");
    QQuickItem* action = In(frame, "leftActionButton");
    ASSERT_TRUE(keyBox && action);

    // Masked: 36 asterisks whatever the key, no copy button; "Show stream key" reveals without a request.
    EXPECT_EQ(In(keyBox, "boxText")->property("text").toString(), QString(36, QLatin1Char('*')));
    EXPECT_FALSE(In(keyBox, "copyButton")->isVisible());
    Picture("klt-modal-masked");
    // The button has two uses: while the key is masked it reveals it, afterwards it asks for a new
    // one. The count kept here shows that the first press makes no request.
    const size_t posts = fake->RequestsTo(kStreamKey).size();
    Click(action);
    ASSERT_TRUE(WaitFor([&] { return In(keyBox, "boxText")->property("text").toString() == QStringLiteral("k1"); }));
    EXPECT_TRUE(In(keyBox, "copyButton")->isVisible());
    QTest::qWait(200);
    EXPECT_EQ(fake->RequestsTo(kStreamKey).size(), posts);

    // Copy: the whole server name, elided in its box; the confirmation toast.
    QQuickItem* nameBox = In(frame, "serverNameBox");
    size_t toasts = Toasts();
    Click(In(nameBox, "copyButton"));
    // Compared with the controller's full name and not with the box, whose text is truncated, as
    // checked a few steps on.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), modal->GetServerName());
    ASSERT_TRUE(WaitFor([&] { return Toasts() == toasts + 1; }));
    EXPECT_EQ(LastToast().type, Toast::Type::Success);
    EXPECT_EQ(LastToast().message, QStringLiteral("Copied to your clipboard"));
    EXPECT_TRUE(In(nameBox, "boxText")->property("truncated").toBool());
    Click(In(keyBox, "copyButton"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("k1"));
    Picture("klt-modal-revealed");

    // Mended: a failed refresh was silent and the old key stood as if new. Now: logged by status, told
    // with the service's text, the old key kept.
    created = [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> {
        return HT::FakeResponse::Errors(QJsonObject{{"code", "quota"}, {"message", "Too many stream keys"}}, 500);
    };
    HT::LogTail log;
    toasts = Toasts();
    Click(action);
    ASSERT_TRUE(WaitFor([&] { return Toasts() == toasts + 1; }));
    EXPECT_EQ(LastToast().type, Toast::Type::Error);
    EXPECT_EQ(LastToast().message, QStringLiteral("Too many stream keys"));
    // The log names the HTTP status 500 and not the service's own code quota, while the toast
    // carries the message alone.
    EXPECT_TRUE(log.Contains("Error creating a stream key: code=500, Too many stream keys")) << log.Text();
    EXPECT_EQ(modal->GetStreamKey(), QStringLiteral("k1"));

    // Mended: overlapping creations applied in arrival order. A slow first reply arriving after the
    // second's leaves the second's key.
    created = [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> { return std::nullopt; };
    const size_t before = fake->RequestsTo(kStreamKey).size();
    Click(action);
    // The first request has to be held before the handler is changed. Otherwise it might be
    // answered with the newest key, and the two replies would not overlap.
    ASSERT_TRUE(WaitFor([&] { return fake->StalledCount() == 1; }));
    created = [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> {
        return HT::FakeResponse::Data(QJsonObject{{"streamKey", "newest-key"}});
    };
    Click(action);
    ASSERT_TRUE(WaitFor([&] { return modal->GetStreamKey() == QStringLiteral("newest-key"); }));
    toasts = Toasts();
    fake->AnswerStalled(HT::FakeResponse::Data(QJsonObject{{"streamKey", "older-key"}}));
    // Two creations were made and none is held any more, so the late reply has been given out. The
    // pause after it leaves the client time to receive it and, if it were wrong, to apply it.
    ASSERT_TRUE(WaitFor([&] { return fake->RequestsTo(kStreamKey).size() == before + 2 && fake->StalledCount() == 0; }));
    QTest::qWait(300);
    EXPECT_EQ(modal->GetStreamKey(), QStringLiteral("newest-key"));
    EXPECT_EQ(Toasts(), toasts);

    // Closed while a creation is out: its reply changes nothing.
    created = [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> { return std::nullopt; };
    Click(action);
    ASSERT_TRUE(WaitFor([&] { return fake->StalledCount() == 1; }));
    Click(In(frame, "closeButton"));
    EXPECT_TRUE(WaitFor([&] { return !modal; }));
    toasts = Toasts();
    // The late reply is a failure on purpose: with the dialog open it would raise a toast, so an
    // unchanged count shows that no one reacts to it after the close.
    fake->AnswerStalled(HT::FakeResponse::Errors(QJsonObject{{"code", "late"}, {"message", "Late"}}, 500));
    QTest::qWait(300);
    EXPECT_EQ(Toasts(), toasts);
}

// ---- What the room's controls open ----

TEST_F(RoomModalsTest, TheRemoteApplicationsBannerShowsWhileItsStartRuns)
{
    const auto room = EnterRoom();
    // This is the tool bar of the room's own view, not one made by the test, so the banner is
    // shown by the path the room itself uses.
    ToolBarController* bar = room->GetLiveRoomView()->GetToolBar();
    ASSERT_NE(bar, nullptr);
    auto* banners = RemoteAppLoadingNotificationHandler::GetInstance();
    bar->startRemoteWebApp(QStringLiteral("Viz Avuze"), QStringLiteral("https://app.example.test/board"));
    // The sidecar is asked for and held: the banner shows meanwhile, in this room's window.
    ASSERT_TRUE(WaitFor([&] { return fake->StalledCount() == 1; }));
    QPointer<QQuickItem> banner = qobject_cast<QQuickItem*>(banners->GetCurrentBanner());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->parentItem(), window->GetRoot());
    // The banner fades in, so the picture waits for full opacity.
    ASSERT_TRUE(WaitFor([&] { return banner->opacity() == 1.0; }));
    Picture("remote-app-banner-in-room");
    // The start fails: the banner goes and the failure is told.
    const size_t toasts = Toasts();
    fake->AnswerStalled(HT::FakeResponse::Errors(QJsonObject{{"code", "full"}, {"message", "No sidecar"}}, 500));
    ASSERT_TRUE(WaitFor([&] { return Toasts() == toasts + 1; }));
    EXPECT_EQ(LastToast().message, QStringLiteral("Failed to start Viz Avuze"));
    EXPECT_TRUE(WaitFor([&] { return !banner; })) << "the banner is dismissed";
    // The failed start must not keep the tool bar busy: after it another application can be
    // started.
    EXPECT_TRUE(bar->CanStartRemoteApp());
}

TEST_F(RoomModalsTest, TheTopMenuOpensTheRecordingsPageAndTheRecordingDialog)
{
    const auto room = EnterRoom();
    TopMenuController menu;
    menu.SetMainWindow(window);
    menu.SetLiveRoom(room);
    menu.SetDialogs(room->GetRoomDialogs());
    // The host belongs to the suite and collects the opened pages, so what earlier tests left is
    // removed before counting.
    host->browserPages.clear();
    menu.showRecordings();
    ASSERT_EQ(host->browserPages.size(), 1u);
    // The page's address is built from the room's hash, not from its id.
    EXPECT_EQ(host->browserPages.back(), QUrl(QStringLiteral("https://127.0.0.1/room/hash-m/recordings")));
    // While nothing is recorded, the toggle opens the form and does not start a recording itself.
    // It is the same dialog, held by the room's owner, as in the recording tests.
    menu.toggleRecording();
    QPointer<StartRecordingModalController> modal = room->GetRoomDialogs()->GetStartRecordingModal();
    ASSERT_TRUE(modal);
    EXPECT_TRUE(Shown(modal, "startRecordingModal"));
    room->GetRoomDialogs()->CloseStartRecordingModal();
    EXPECT_TRUE(WaitFor([&] { return !modal; }));
}

} // namespace
