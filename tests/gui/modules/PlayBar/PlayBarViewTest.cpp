// The play bar's document over its real controller, bound to a stream of a test room whose data
// channel is recorded, in an offscreen window driven by pointer events: layout and face by the host's
// flags with their sizes, the seek line's press, drag and clamping, a viewer's seek refused, meter
// clicks, un-muting, meter heights by channel count, removal of the stream in full screen; and a
// picture of each face, saved for looking at.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <mutex>
#include <nlohmann/json.hpp>

#include "Utils.h"
#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "backend/Sidecar.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/RemoteAppInput/RemoteAppInputController.h"
#include "modules/Stream/StreamController.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using json = nlohmann::json;

// Named: the test programs compile several test files as one unit.
namespace PlayBarViewTesting {

// The volume sender sends from a thread of its own: what goes out is kept under a lock.
class LockedRoom : public TestRoom {
public:
    // The constructor runs first and `StartInit` only once a shared pointer already owns the room.
    // The pointer carries its own deleter, so the room's end goes through `DeleteOnOwnThread` and
    // not through a plain delete.
    static std::shared_ptr<LockedRoom> Create()
    {
        auto room = std::shared_ptr<LockedRoom>(new LockedRoom(), DeleteOnOwnThread());
        room->StartInit();
        return room;
    }
    // Reports success for each text, so the sending code takes the message as delivered and shows
    // no failure; the text goes no further than `texts`.
    bool SendDataChannelMessage(const std::string& text) override
    {
        std::lock_guard lock(mutex);
        texts.push_back(text);
        return true;
    }
    // Parses the recorded texts afresh on each call and keeps those with an `action` key, so other
    // traffic, such as a status, does not count. A text that is not JSON makes `parse` throw and
    // fails the test. The result is a copy, which the caller can read without the lock.
    std::vector<json> Actions()
    {
        std::lock_guard lock(mutex);
        std::vector<json> actions;
        for (const auto& text : texts) {
            const json message = json::parse(text);
            if (message.contains("action"))
                actions.push_back(message);
        }
        return actions;
    }
    // Starts a new count between two phases of a test. What the volume sender still has in hand
    // can arrive after this call, so a test that follows a volume change waits for a value and
    // does not count messages.
    void Clear()
    {
        std::lock_guard lock(mutex);
        texts.clear();
    }

private:
    // Guards `texts`, which the volume sender's thread fills while the test's thread reads or
    // clears it.
    std::mutex mutex;
    std::vector<std::string> texts;
};

// The host's remote-application input, as the bar reads it: its flags and what the bar asked of it.
const char* kScene = R"(
import QtQuick
import gui
Item {
    width: 800
    height: 300
    property alias bar: playBar
    property alias remote: remoteAppInput
    QtObject {
        id: remoteAppInput
        property bool canControl: false
        property bool mayControl: true
        property bool hasControl: false
        property bool canRequestControl: false
        property bool canSetPermissions: true
        property bool allowNonOwnerControl: false
        property bool hasRemoteControllers: false
        property int requests: 0
        property int revokes: 0
        function requestControl() { requests++ }
        function revokeControl() { revokes++ }
    }
    PlayBar {
        id: playBar
        objectName: "playBarController"
        x: 40
        y: 200
    }
}
)";

// The same with the real remote-application input over the video, as a tile lays it.
const char* kRemoteScene = R"(
import QtQuick
import gui
Item {
    width: 800
    height: 300
    property alias bar: playBar
    property alias remote: remoteAppInput
    RemoteAppInput {
        id: remoteAppInput
        width: 800
        height: 200
    }
    PlayBar {
        id: playBar
        objectName: "playBarController"
        x: 40
        y: 200
    }
}
)";

// This document has no `remote` alias, so a test on it reads only `bar`. The strip is given a `y`
// but no width: the test finds its seek line as wide as the 800 of the view.
const char* kStrip = R"(
import QtQuick
import gui
Item {
    width: 800
    height: 300
    property alias bar: strip
    PlayBarV3 {
        id: strip
        y: 200
    }
}
)";

// The fixture builds the room, the document and the window for each test anew. A test shows a
// stream with `ShowFile`, finds the bar's items by object name with `Part`, turns their local
// points into window points with `At`, and reads what went out through `room->Actions()`.
class PlayBarViewTest : public testing::Test {
protected:
    void SetUp() override { Open(kScene); }
    // A failed assertion in here returns from this function alone, but as it is called from
    // `SetUp`, GoogleTest then skips the test's body, so the tests need not check `scene` or `bar`
    // for null.
    void Open(const char* document)
    {
        // The engine is prepared before the component is made from it, since each of the documents
        // imports `gui`.
        GUI::PrepareQmlEngine(engine);
        room = LockedRoom::Create();
        room->SetUserID(UserId("me"));
        room->RoomConnectionComplete();
        QQmlComponent component(&engine);
        component.setData(document, QUrl("qrc:/PlayBarViewTest.qml"));
        // The cast gives null both when the document does not compile and when its root is not an
        // item; the next line then prints the QML errors. `create` hands the object to its caller,
        // so `scene` owns it.
        scene.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(scene) << component.errorString().toStdString();
        window.resize(800, 300);
        window.setColor(QColor(60, 90, 120));
        // This sets the visual parent only. The scene still belongs to the `scene` pointer, not to
        // the window.
        scene->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Parks the pointer in the upper right corner, away from the bar at y 200, so that no item
        // starts out hovered and a test's first move onto an item really enters it.
        QTest::mouseMove(&window, QPoint(790, 10));
        bar = scene->property("bar").value<PlayBarController*>();
        ASSERT_TRUE(bar);
        bar->SetRoom(room, room->GetInformation());
    }
    // The scene goes while the room, the window and the engine still live; `bar` points into it
    // and dangles from here on. The event pass lets work that the removal has queued run before
    // the members are destroyed.
    void TearDown() override
    {
        scene.reset();
        QCoreApplication::processEvents();
    }

    // Another participant's file, with its publisher's status.
    std::shared_ptr<StreamItem> ShowFile(int privileges, double volume = 0.75, const std::string& core = "clip")
    {
        // The owner in the ID has to be the participant whose channel `SendStatus` uses, as a
        // status from anybody else's channel is refused.
        const auto id = StreamIdentifier(StreamType::File, core, UserId("alice"), {}).ToString(true);
        auto item = StreamItem::Create(room, id, StreamType::File, StreamDirection::Incoming, "alice", true, nullptr);
        // The room has to list the stream before its status arrives: the playback manager makes no
        // record for a file stream that the room does not know.
        room->AddStream(item);
        bar->SetActiveStream(item);
        SendStatus(item, 2500, 10000, privileges, volume);
        return item;
    }
    // Feeds a status in where a real one would arrive, through the room's playback manager, and
    // then has the bar read the new record. Progress and duration are in milliseconds: 2500 of
    // 10000 reads "00:02 / 00:10" on the bar.
    void SendStatus(const std::shared_ptr<StreamItem>& item, int64_t progress, int64_t duration, int privileges,
                    double volume)
    {
        const std::string owner = UserId("alice");
        const json status{{"type", "shared-file-playback"},
                          {"streamId", item->GetKey()},
                          {"status",
                           {{"progress", progress},
                            {"duration", duration},
                            {"isPaused", false},
                            {"volume", volume},
                            {"privileges", privileges}}}};
        room->GetStreamPlaybackManager()->ProcessDataChannelMessage(
            DataChannelMessage(StreamIdentifier(StreamType::Participant, owner, owner, {}).ToString(true), status.dump()));
        bar->UpdateActiveStreamPlaybackState();
        QCoreApplication::processEvents();
    }
    // Searches the whole tree below the bar by object name and gives null when there is no such
    // item, also when the item belongs to a part that has not been created.
    QQuickItem* Part(const char* name) { return bar->findChild<QQuickItem*>(name); }
    // The mapping is taken at the moment of the call. A point computed before the layout has
    // settled misses the item, which is why the tests wait for widths and positions first.
    QPoint At(QQuickItem* item, QPointF local) { return item->mapToScene(local).toPoint(); }
    // Returns what has been recorded even when the five seconds pass without `count` actions, so
    // the caller has to check the size before it reads an element.
    std::vector<json> WaitForActions(size_t count)
    {
        WaitFor([&] { return room->Actions().size() >= count; }, 5000);
        return room->Actions();
    }
    // The short wait lets the window draw the latest state before it is grabbed.
    void Save(const char* name)
    {
        QTest::qWait(50);
        const QImage image = window.grabWindow();
        QDir().mkpath(HALVOREN_SCREENSHOT_DIR);
        image.save(QDir(HALVOREN_SCREENSHOT_DIR).filePath(QString("playbar-%1.png").arg(name)));
    }

    // Members are destroyed from the last to the first, so the engine, declared before the scene
    // made with it, outlives that scene.
    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<LockedRoom> room;
    std::unique_ptr<QQuickItem> scene;
    PlayBarController* bar = nullptr;
};


TEST_F(PlayBarViewTest, LayoutFaceAndSizeByTheHostsFlags)
{
    // The order of both enumerations is the contract here: the bar hands out `type` and `mode` as
    // integers, so RemoteControl has to stay 2 and TimeLabel 3. The remote-control tests below
    // compare with a bare 2.
    enum Type { Regular, NoScrubber, NoVolume, Small, Compact };
    enum Mode { Bar, Volume, RemoteControl, TimeLabel };
    struct Case {
        const char* name;
        bool controls; // a file with a duration, else a stream that cannot be played
        bool small;
        bool drawing;
        bool recording;
        int type;
        int mode;
        // Compared only while the face shows; the recording row's {0, 0} is never looked at.
        QSize size;
        const char* picture;
    };
    const std::vector<Case> cases{
        {"regular", true, false, false, false, Regular, Bar, {362, 67}, "regular"},
        {"small", true, true, false, false, Small, Bar, {182, 40}, "small"},
        {"drawing", true, false, true, false, NoVolume, Bar, {356, 34}, "no-volume"},
        {"small and drawing", true, true, true, false, Compact, Bar, {77, 40}, "compact"},
        {"no controls", false, false, false, false, NoScrubber, Bar, {356, 50}, "no-scrubber"},
        {"no controls, small and drawing", false, true, true, false, NoScrubber, Bar, {356, 50}, nullptr},
        {"recording", true, false, false, true, Regular, TimeLabel, {0, 0}, "time-label"},
    };
    // Numbers the streams so that each case shows a new one: c0 to c3, then s4 and s5, then c6. No
    // case finds a playback record left by the one before.
    int index = 0;
    for (const Case& c : cases) {
        std::shared_ptr<StreamItem> item;
        if (c.controls) {
            item = ShowFile(1, 0.75, "c" + std::to_string(index++));
        } else {
            // No status is ever sent for this stream, so the bar has no duration to work with. It
            // is expected to keep the face without a seek line even when small and drawing are
            // both set.
            const auto id = StreamIdentifier(StreamType::Screenshare, "s" + std::to_string(index++), UserId("alice"), {})
                                .ToString(true);
            item = StreamItem::Create(room, id, StreamType::Screenshare, StreamDirection::Incoming, "alice", true, nullptr);
            room->AddStream(item);
            bar->SetActiveStream(item);
        }
        // All three flags are written in each case, so none is left over from the case before.
        bar->setProperty("isSmall", c.small);
        bar->setProperty("isDrawing", c.drawing);
        bar->setProperty("isRecording", c.recording);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->property("type").toInt(), c.type) << c.name;
        EXPECT_EQ(bar->property("mode").toInt(), c.mode) << c.name;
        // Recording changes the mode and leaves the type at Regular: the label takes the place of
        // the face, whatever face the other flags would choose.
        if (c.mode == TimeLabel) {
            auto* label = Part("timeLabel");
            ASSERT_TRUE(label);
            EXPECT_TRUE(label->isVisible()) << c.name;
            EXPECT_EQ(label->property("text").toString(), "00:02 / 00:10") << c.name;
            EXPECT_FALSE(Part("playBarFace")->isVisible()) << c.name;
        } else {
            EXPECT_EQ(QSize(bar->implicitWidth(), bar->implicitHeight()), c.size) << c.name;
        }
        const bool steps = Part("nextFrameButton")->isVisible();
        // Frame stepping is expected with the Regular, NoScrubber and Small types, and only in Bar
        // mode: the small bar has the button, the compact one does not, and the time label hides
        // it though its type is Regular.
        EXPECT_EQ(steps, c.type != Compact && c.type != NoVolume && c.mode == Bar) << c.name;
        if (c.type == NoScrubber) {
            EXPECT_FALSE(Part("playPauseButton")->isEnabled()) << c.name << ": shown, but disabled";
            EXPECT_FALSE(Part("scrubberRow")->isVisible()) << c.name;
        }
        if (c.picture)
            Save(c.picture);
    }
    // The last case left the recording flag set; without this reset the bar would stay a time
    // label and have no mute button to click.
    bar->setProperty("isRecording", false);

    // A small bar's mute button opens the volume row, which stays open when the bar grows, until its
    // back button closes it.
    bar->setProperty("isSmall", true);
    bar->setProperty("isDrawing", false);
    ShowFile(1, 0.75, "volume-row");
    QCoreApplication::processEvents();
    auto* mute = Part("muteButton");
    // A click is sent to a place in the window, not to an item, so it would land on something else
    // if the button were hidden.
    ASSERT_TRUE(mute && mute->isVisible());
    QTest::mouseClick(&window, Qt::LeftButton, {}, At(mute, {mute->width() / 2, mute->height() / 2}));
    ASSERT_TRUE(WaitFor([&] { return bar->property("mode").toInt() == Volume; }));
    Save("volume-row");
    bar->setProperty("isSmall", false);
    QCoreApplication::processEvents();
    // The open volume row is a state of its own and not derived from `isSmall`: growing the bar
    // changes the type but must not take the row away under the user's pointer.
    EXPECT_EQ(bar->property("mode").toInt(), Volume);
    auto* back = Part("smallVolumeBackButton");
    QTest::mouseClick(&window, Qt::LeftButton, {}, At(back, {back->width() / 2, back->height() / 2}));
    EXPECT_TRUE(WaitFor([&] { return bar->property("mode").toInt() == Bar; }));
}

TEST_F(PlayBarViewTest, TheSeekLineSeeksWithinItsEnds)
{
    // A viewer who may not steer hovers and sees the time, but a press does not seek.
    ShowFile(0, 0.75, "viewer");
    // Privileges 0 make a viewer of the local user; the later stream with privileges 1 can be
    // steered.
    ASSERT_FALSE(bar->CanControlPlayback());
    auto* pointer = Part("scrubberPointer");
    ASSERT_TRUE(pointer && pointer->isVisible());
    // The layout settles some time after the stream is shown. Until then a quarter of the width is
    // not yet the quarter that the preview is computed from.
    ASSERT_TRUE(WaitFor([&] { return pointer->width() > 200; })) << "laid out";
    const double middle = pointer->height() / 2;
    room->Clear();
    // The first move enters the line and the second moves within it, so the last event is a real
    // change of position.
    QTest::mouseMove(&window, At(pointer, {pointer->width() / 4 + 2, middle}));
    QTest::mouseMove(&window, At(pointer, {pointer->width() / 4, middle}));
    // A quarter of the line is a preview of 0.25, and 0.25 of 10000 ms is 2500 ms, shown as
    // "00:02" because the fraction of a second is dropped.
    EXPECT_NEAR(bar->GetPreviewProgress(), 0.25, 0.01);
    EXPECT_TRUE(WaitFor([&] { return Part("scrubberHoverTime")->isVisible(); }));
    EXPECT_EQ(Part("scrubberHoverTime")->property("text").toString(), "00:02");
    Save("hover-time");
    QTest::mouseClick(&window, Qt::LeftButton, {}, At(pointer, {pointer->width() / 4, middle}));
    EXPECT_TRUE(room->Actions().empty());
    EXPECT_EQ(pointer->cursor().shape(), Qt::ArrowCursor);

    // A press at the left end seeks to 0; dragging beyond the right end keeps seeking to the end.
    ShowFile(1, 0.75, "steered");
    ASSERT_TRUE(bar->CanControlPlayback());
    // The same `pointer` item now serves the new stream, so its cursor has to follow the change of
    // privileges.
    EXPECT_EQ(pointer->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&window, At(pointer, {0, middle}));
    // The press grabs the pointer, so the line goes on receiving the moves and the release that
    // lie 40 beyond its right end.
    QTest::mousePress(&window, Qt::LeftButton, {}, At(pointer, {0, middle}));
    QTest::mouseMove(&window, At(pointer, {pointer->width() / 2, middle}));
    QTest::mouseMove(&window, At(pointer, {pointer->width() + 40, middle}));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, At(pointer, {pointer->width() + 40, middle}));
    const auto actions = WaitForActions(3);
    // Only a lower bound: how many moves of a drag turn into seeks is left open, while the first
    // has to be 0 and the last the full 10000. The assertion also keeps `front` and `back` off an
    // empty list.
    ASSERT_GE(actions.size(), 3u);
    EXPECT_EQ(actions.front()["actionParams"]["millis"], 0);
    EXPECT_EQ(actions.back()["actionParams"]["millis"], 10000);
    EXPECT_DOUBLE_EQ(bar->GetPreviewProgress(), 1.0) << "the preview is clamped too";
}

TEST_F(PlayBarViewTest, MeterClicksAndUnMuting)
{
    ShowFile(1);
    ASSERT_TRUE(bar->IsVolumeControlEnabled());
    auto* slider = Part("volumeSlider");
    ASSERT_TRUE(slider);
    auto* meter = slider->findChild<QQuickItem*>("volumeMeter");
    ASSERT_TRUE(meter);
    EXPECT_EQ(bar->GetAudioChannelCount(), 0);
    EXPECT_EQ(slider->property("contentHeight").toInt(), 15) << "no channels";
    bar->ApplyMeterLevels({-20, -40}, -60, 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(slider->isVisible());
    // The clicks below use fixed distances from the meter's left edge, so the slider must have its
    // final width of 176 and its final place first.
    ASSERT_TRUE(WaitFor([&] { return slider->width() == 176 && meter->mapToScene({0, 0}).x() > 100; })) << "laid out";
    Save("levels");
    QSignalSpy moved(slider, SIGNAL(sliderMoved(double)));
    const double middle = meter->height() / 2;
    struct Case {
        double x;
        double volume;
    };
    // The cases fit a volume of x / 110 held at 1: 88 / 110 is 0.8, 110 is exactly 1 and 120 still
    // gives 1. The tolerance is tight enough to notice a mapping that is one pixel off.
    for (const Case& c : std::vector<Case>{{110, 1.0}, {120, 1.0}, {88, 0.8}, {0, 0.0}}) {
        QTest::mouseClick(&window, Qt::LeftButton, {}, At(meter, {c.x, middle}));
        ASSERT_FALSE(moved.isEmpty()) << c.x;
        EXPECT_NEAR(moved.takeLast().at(0).toDouble(), c.volume, 1e-9) << c.x;
    }
    // The last click went to 0: the publisher's next status says so, and un-muting restores 0 dB.
    room->Clear();
    // The bar's volume follows the publisher's status and not its own click, so the zero has to
    // come in this way before the mute button can count as un-muting.
    SendStatus(bar->GetActiveStream(), 2500, 10000, 1, 0.0);
    ASSERT_EQ(bar->GetCurrentVolume(), 0.0);
    auto* mute = Part("muteButton");
    QTest::mouseClick(&window, Qt::LeftButton, {}, At(mute, {mute->width() / 2, mute->height() / 2}));
    // Sends belonging to the earlier clicks may still come from the sender's thread after the list
    // was cleared, so the wait looks for 0.75 as the newest action and not as the first one.
    ASSERT_TRUE(WaitFor([&] {
        const auto actions = room->Actions();
        return !actions.empty() && actions.back()["actionParams"]["volume"] == 0.75;
    }, 5000));

    // Meter heights by channel count.
    struct Height {
        int channels;
        int height;
    };
    // Up to three channels keep 15, then the height grows to 22 at eight. At nine it falls back to
    // 15 and gains 2 with each further channel up to 23 at thirteen, where it stays, as sixteen
    // shows.
    for (const Height& h : std::vector<Height>{{1, 15}, {2, 15}, {3, 15}, {4, 18}, {5, 20}, {8, 22}, {9, 15},
                                               {10, 17}, {11, 19}, {12, 21}, {13, 23}, {16, 23}}) {
        // The length of the list alone sets the channel count; the equal levels play no part in
        // the height.
        bar->ApplyMeterLevels(std::vector<double>(h.channels, -30), -60, 0);
        QCoreApplication::processEvents();
        ASSERT_EQ(bar->GetAudioChannelCount(), h.channels);
        EXPECT_EQ(slider->property("contentHeight").toInt(), h.height) << h.channels;
    }
}

TEST_F(PlayBarViewTest, RemovingTheStreamLeavesFullScreen)
{
    const auto item = ShowFile(1);
    // The spy listens before full screen is entered, and one signal is expected in all: entering
    // emits none, and the removal emits a single `false`.
    QSignalSpy lock(bar, SIGNAL(lockButtonBar(bool)));
    bar->SetFullScreen(true);
    bar->RemoveStreamIfExists(item->GetKey());
    ASSERT_EQ(lock.count(), 1);
    EXPECT_FALSE(lock.at(0).at(0).toBool());
    EXPECT_FALSE(bar->IsFullScreen());
}

// The host's application may be driven: the bar turns into the remote-control box, whose menu
// offers what the flags allow; taking control passes the confirmation.
TEST_F(PlayBarViewTest, TheRemoteControlFace)
{
    ShowFile(1);
    QObject* remote = scene->property("remote").value<QObject*>();
    ASSERT_TRUE(remote);
    EXPECT_NE(bar->property("mode").toInt(), 2);
    // `mayControl` is already true in the document, so this one flag is enough to turn the bar
    // into the remote-control box.
    remote->setProperty("canControl", true);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->property("mode").toInt(), 2) << "RemoteControl";
    auto* button = Part("remoteControlButton");
    ASSERT_TRUE(button && button->isVisible());
    // The bar itself starts at x 40, so a button further right than that has been given its place
    // inside the box.
    ASSERT_TRUE(WaitFor([&] { return button->width() > 0 && button->mapToScene({0, 0}).x() > 40; }));
    // Hovering alone has to open the menu; no button is pressed until the menu has been seen open.
    QTest::mouseMove(&window, At(button, {button->width() / 2 + 3, button->height() / 2}));
    QTest::mouseMove(&window, At(button, {button->width() / 2, button->height() / 2}));
    QObject* menu = bar->findChild<QObject*>("remoteControlMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(WaitFor([&] { return menu->property("opened").toBool(); }));
    Save("remote-control-menu");
    QTest::mouseClick(&window, Qt::LeftButton, {}, At(button, {button->width() / 2, button->height() / 2}));
    QObject* confirmation = bar->findChild<QObject*>("remoteControlConfirmation");
    ASSERT_TRUE(confirmation);
    ASSERT_TRUE(WaitFor([&] { return confirmation->property("opened").toBool(); }));
    EXPECT_FALSE(remote->property("hasControl").toBool()) << "not before the confirmation";
    // Calls the popup's own `confirm` by name, so the test does not depend on where the popup puts
    // its button. The call runs on this thread, which is why `hasControl` can be checked straight
    // after it.
    QMetaObject::invokeMethod(confirmation, "confirm");
    EXPECT_TRUE(remote->property("hasControl").toBool());
    // Waits for `visible` and not for `opened`: a popup that is still closing could take the next
    // click, which is meant for the button.
    ASSERT_TRUE(WaitFor([&] { return !confirmation->property("visible").toBool(); }));
    // Giving control up is immediate.
    QTest::mouseClick(&window, Qt::LeftButton, {}, At(button, {button->width() / 2, button->height() / 2}));
    EXPECT_TRUE(WaitFor([&] { return !remote->property("hasControl").toBool(); }));
}

class PlayBarRemoteAppTest : public PlayBarViewTest {
protected:
    // Calls `Open` itself and not the base `SetUp`, which would build the other document first.
    void SetUp() override { Open(kRemoteScene); }
};

// The face on a real remote-application input of a real tile: another participant's application, whose
// owner lets everybody drive it, is taken and given back through the bar.
TEST_F(PlayBarRemoteAppTest, TheRemoteControlFaceTakesAndGivesBackTheApplication)
{
    StreamIdentifier::StreamTypeSpecificParameters parameters;
    // The ID inside the stream's parameters is the link to the application registered below under
    // the same name.
    parameters.remoteAppID = "app-face";
    const std::string id = StreamIdentifier(StreamType::RemoteApp, "face", UserId("alice"), parameters).ToString(true);
    const auto item = StreamItem::Create(room, id, StreamType::RemoteApp, StreamDirection::Incoming, "alice", true, nullptr);
    room->AddStream(item);
    const auto service = Backend::RemoteAppService::Instance();
    const auto app = service->AddRemoteApp(
        "app-face", std::make_shared<Backend::Sidecar>(Backend::Sidecar::Params{"app-face", UserId("alice"), "", "", "", {}}), "");
    app->SetPermissions({true});
    std::unique_ptr<StreamController> tile(StreamController::Create(&engine, item, nullptr, nullptr, false));
    ASSERT_TRUE(tile);
    auto* remote = qobject_cast<RemoteAppInputController*>(scene->property("remote").value<QObject*>());
    ASSERT_TRUE(remote);
    // The input learns its stream from the tile; the bar gets the same stream directly, so both
    // speak about one application.
    remote->SetStreamController(tile.get());
    bar->SetActiveStream(item);
    ASSERT_TRUE(remote->CanControl() && remote->MayControl());
    ASSERT_TRUE(WaitFor([&] { return bar->property("mode").toInt() == 2; })) << "RemoteControl";

    auto* button = Part("remoteControlButton");
    ASSERT_TRUE(button && button->isVisible());
    ASSERT_TRUE(WaitFor([&] { return button->width() > 0 && button->mapToScene({0, 0}).x() > 40; }));
    // Laid out once the box holds all its buttons: the pointer goes where the button ends up.
    QPoint centre;
    // Passes once the centre equals that of the round before and is unchanged 20 ms later.
    // `centre` starts at (0, 0), so the first round only takes a sample. It keeps the settled
    // point for all later moves and clicks.
    ASSERT_TRUE(WaitFor([&] {
        const QPoint now = At(button, {button->width() / 2, button->height() / 2});
        const bool still = now == centre;
        centre = now;
        QTest::qWait(20);
        return still && At(button, {button->width() / 2, button->height() / 2}) == centre;
    }));
    QTest::mouseMove(&window, centre + QPoint(3, 0));
    QTest::mouseMove(&window, centre);
    QObject* menu = bar->findChild<QObject*>("remoteControlMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(WaitFor([&] { return menu->property("opened").toBool(); }));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
    QObject* confirmation = bar->findChild<QObject*>("remoteControlConfirmation");
    ASSERT_TRUE(confirmation);
    ASSERT_TRUE(WaitFor([&] { return confirmation->property("opened").toBool(); }));
    EXPECT_FALSE(app->HasControl()) << "not before the confirmation";
    QMetaObject::invokeMethod(confirmation, "confirm");
    // The application and the input controller each hold a view of who is in control, and both
    // have to agree before the test goes on.
    EXPECT_TRUE(WaitFor([&] { return app->HasControl() && remote->HasControl(); }));
    ASSERT_TRUE(WaitFor([&] { return !confirmation->property("visible").toBool(); }));
    Save("remote-control-taken");
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(WaitFor([&] { return !app->HasControl() && !remote->HasControl(); }));
    // The service is reached through a shared instance, so the application is taken out again and
    // is not there for later tests.
    service->RegisterRemoteAppDisconnected("app-face");
}

class PlayBarStripTest : public PlayBarViewTest {
protected:
    void SetUp() override { Open(kStrip); }
};

// The stream-only strip: it seeks once, where a click is let go; its preview follows the pointer
// beyond the line's ends; its meter fills 155 of 230; the stream's removal releases the button bar once.
TEST_F(PlayBarStripTest, SeeksOnReleaseAndReleasesTheButtonBar)
{
    const auto item = ShowFile(1);
    ASSERT_TRUE(bar->IsPlayBarVisible());
    auto* pointer = Part("scrubberPointer");
    ASSERT_TRUE(pointer);
    // At this width a position reads directly as a share of 800, which the numbers below rely on.
    ASSERT_TRUE(WaitFor([&] { return pointer->width() == 800; })) << "as wide as the view";
    const double middle = pointer->height() / 2;
    room->Clear();
    QTest::mouseMove(&window, At(pointer, {200, middle}));
    QTest::mousePress(&window, Qt::LeftButton, {}, At(pointer, {200, middle}));
    QTest::mouseMove(&window, At(pointer, {500, middle}));
    QTest::mouseMove(&window, At(pointer, {-40, middle}));
    // The pointer at -40 gives -40 / 800, that is -0.05; the other face would hold this at 0.
    EXPECT_LT(bar->GetPreviewProgress(), 0) << "not clamped";
    EXPECT_TRUE(room->Actions().empty()) << "pressing and dragging does not seek";
    QTest::mouseMove(&window, At(pointer, {600, middle}));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, At(pointer, {600, middle}));
    const auto actions = WaitForActions(1);
    ASSERT_EQ(actions.size(), 1u);
    // Let go at 600 of 800, which is 0.75 of 10000 ms. Neither the press at 200 nor the way
    // through 500 and -40 leaves a trace in the result.
    EXPECT_EQ(actions[0]["actionParams"]["millis"], 7500);

    auto* meter = Part("volumeMeter");
    ASSERT_TRUE(meter);
    bar->ApplyMeterLevels({-6, -12}, -60, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(meter->width(), 155);
    Save("strip");

    QSignalSpy lock(bar, SIGNAL(lockButtonBar(bool)));
    bar->RemoveStreamIfExists(item->GetKey());
    ASSERT_EQ(lock.count(), 1);
    EXPECT_FALSE(lock.at(0).at(0).toBool());
    EXPECT_FALSE(bar->isVisible());
}

} // namespace PlayBarViewTesting
