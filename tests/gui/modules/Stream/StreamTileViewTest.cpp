// The stream tile's document on real tiles bound to real stream items of a test room, in an offscreen
// window driven by pointer events: which parts show for which stream, owner and size; the overlays'
// delay before hiding; the menu in its own window and the removal question; dragging one tile onto
// another; the name chip's panels as windows of their own for a detached tile.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "Utils.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Stream/StreamController.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// Keeps one engine, one window and one room for a test. Tiles are locals of the test bodies, so
// they are gone before these members are, and the tests drive them with window coordinates through
// Hover and Away.
class StreamTileViewTest : public testing::Test {
protected:
    // The engine is prepared before any tile is created from it. The window must be exposed before
    // a test sends pointer events, and a failed wait ends the test here instead of failing later
    // on a hover that never arrived.
    void SetUp() override
    {
        GUI::PrepareQmlEngine(engine);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        window.resize(1100, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Builds the identifier from type, core and owner, then hands the item to the room and to the
    // caller. For a participant the owner takes the place of core, so two cameras of one owner get
    // the same identifier whatever core is passed; other types are told apart by core.
    std::shared_ptr<StreamItem> AddStream(StreamType type, StreamDirection direction, const std::string& owner,
                                          const std::string& core = "core")
    {
        StreamIdentifier::StreamTypeSpecificParameters parameters;
        const auto id = StreamIdentifier(type, type == StreamType::Participant ? UserId(owner) : core, UserId(owner),
                                         parameters)
                            .ToString(true);
        auto item = StreamItem::Create(room, id, type, direction, owner, true, nullptr);
        room->AddStream(item);
        return item;
    }

    // A tile in the window at x, sized as its owner would.
    std::unique_ptr<StreamController> Tile(const std::shared_ptr<StreamItem>& item, double x, double width,
                                           const std::function<void(StreamController*)>& owner = {})
    {
        // The window's content item is the visual parent, so x and y given to the tile are also
        // window coordinates as long as the content item stays at the origin.
        std::unique_ptr<StreamController> tile(
            StreamController::Create(&engine, item, nullptr, window.contentItem(), false));
        // An ASSERT cannot be used in a function that returns a value, so a failed creation is
        // recorded here and null goes back. Each caller therefore asserts on the tile before using
        // it.
        EXPECT_NE(tile, nullptr);
        if (tile) {
            tile->setPosition(QPointF(x, 10));
            // Sixteen to nine: a width of 320 gives a height of 180, and 640 gives 360, which from
            // y 10 ends at 370 and still fits the 400 high window.
            tile->setSize(QSizeF(width, width * 9 / 16));
            // Runs after the tile is created and sized, so what it sets arrives as a change to a
            // living tile. GridOverlaysHideOnlyAfterTheirDelay counts on that order.
            if (owner)
                owner(tile.get());
        }
        return tile;
    }

    // Searches the whole tree below the tile by object name and gives null when nothing matches or
    // the match is not a visual item. Renaming an object in the QML breaks the lookup.
    static QQuickItem* Part(QObject* tile, const char* name) { return tile->findChild<QQuickItem*>(name); }
    // isVisible is the effective state, so a part inside a hidden parent counts as not shown,
    // while one that is merely transparent counts as shown. A part that does not exist is a
    // failure of its own, so an expected false cannot pass through a misspelt name.
    static bool Shown(QObject* tile, const char* name)
    {
        QQuickItem* part = Part(tile, name);
        EXPECT_NE(part, nullptr) << name;
        return part && part->isVisible();
    }
    // The pointer comes from outside, so that a tile made under a resting pointer sees it enter.
    void Hover(QQuickItem* item)
    {
        // Without this a pointer already over the item would only move inside it, and no enter
        // would be seen.
        Away();
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2 + 10)).toPoint();
        QTest::mouseMove(&window, centre);
    }
    // In the 1100 by 400 window this is the point (1098, 398). The tiles of these tests reach at
    // most x 820 and y 370, so it lies outside them all.
    void Away() { QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2)); }
    // The overlays' hiding delay runs out now.
    static void EndOverlayDelay(StreamController* tile)
    {
        // A timer that is not running is left alone, so calling this for a tile with no pending
        // delay changes nothing.
        auto* timer = tile->property("overlayHideTimer").value<QObject*>();
        if (timer && timer->property("running").toBool()) {
            // Stopped first, so it cannot fire a second time later; emitting its signal then runs
            // the handler as if the interval had passed, without the test waiting for it.
            QMetaObject::invokeMethod(timer, "stop");
            QMetaObject::invokeMethod(timer, "triggered");
        }
    }

    // Members are destroyed in reverse order, so the engine outlives both the window and the room.
    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<TestRoom> room;
};

// The places and sizes the window system reported for the windows of a name, from their showing on.
class ReportedPlaces : public QObject {
public:
    // A filter on the application sees the events of every object in it, so the window need not
    // exist yet. The recorder must be made before the action that shows the window, or the first
    // reports are lost.
    explicit ReportedPlaces(const char* name) : name(name) { qApp->installEventFilter(this); }
    ~ReportedPlaces() override { qApp->removeEventFilter(this); }
    // Oldest first, so back() is the latest report. The same place can appear more than once,
    // since show, move and resize each add an entry.
    std::vector<QRect> places;

protected:
    // isWindowType is tested before the cast to QWindow, which is valid only for windows.
    // Returning false lets the event go on to its receiver, so watching does not alter what is
    // watched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && watched->isWindowType()
            && watched->objectName() == name)
            places.push_back(static_cast<QWindow*>(watched)->geometry());
        return false;
    }

private:
    QString name;
};

// Each row makes a fresh stream and tile, settles the overlays, places the pointer and then
// compares all the parts at once, so a row describes one complete state of a tile.
TEST_F(StreamTileViewTest, WhatShowsForWhichStreamOwnerAndSize)
{
    // Rows are filled by position: eight inputs, then six expected values. A field added in the
    // middle shifts the meaning of all the rows below without a compile error where the neighbours
    // are bools too.
    struct Case {
        // Also passed as the stream's core, which keeps the identifiers of the content rows
        // distinct.
        const char* name;
        StreamType type;
        StreamDirection direction;
        const char* owner;
        double width;
        bool attached;
        bool recording;
        bool hovered;
        // Expected:
        bool menuButton;
        bool titleBar;
        // Expected only for the own screen share that is on the grid and not in recording mode.
        bool stopChip;
        // The rows that expect it are all on the grid, under the pointer and not a participant's
        // camera; recording mode does not take it away.
        bool playBar;
        bool activityIcons;
        // Turns at a width of 500: the row with 499 is small, the otherwise equal row with 500 is
        // not.
        bool smallLayout;
    } cases[] = {
        // Thumbnails always show their chrome; the menu button only under the pointer.
        {"remote camera, pointer away", StreamType::Participant, StreamDirection::Incoming, "them", 213, false, false,
         false, false, true, false, false, true, true},
        {"remote camera hovered", StreamType::Participant, StreamDirection::Incoming, "them", 213, false, false, true,
         true, true, false, false, true, true},
        {"own camera hovered: never a menu", StreamType::Participant, StreamDirection::Outgoing, "me", 213, false,
         false, true, false, true, false, false, true, true},
        {"own camera on the grid: never a stop chip", StreamType::Participant, StreamDirection::Outgoing, "me", 640,
         true, false, true, false, true, false, false, true, false},
        {"own screen share on the grid, 499 wide", StreamType::Screenshare, StreamDirection::Outgoing, "me", 499, true,
         false, true, true, true, true, true, true, true},
        {"own screen share on the grid, 500 wide", StreamType::Screenshare, StreamDirection::Outgoing, "me", 500, true,
         false, true, true, true, true, true, true, false},
        {"own screen share off the grid: no stop chip, no play bar", StreamType::Screenshare,
         StreamDirection::Outgoing, "me", 500, false, false, true, true, true, false, false, true, false},
        {"remote file on the grid, pointer away: chrome hidden", StreamType::File, StreamDirection::Incoming, "them",
         640, true, false, false, false, false, false, false, true, false},
        {"remote file on the grid hovered: play bar, no stop chip", StreamType::File, StreamDirection::Incoming,
         "them", 640, true, false, true, true, true, false, true, true, false},
        {"recording room on the grid: name only, play bar, no icons", StreamType::Screenshare,
         StreamDirection::Outgoing, "me", 640, true, true, true, false, true, false, true, false, false},
        {"recording room, plain camera: no play bar", StreamType::Participant, StreamDirection::Incoming, "them", 640,
         true, true, false, false, true, false, false, false, false},
    };
    // A binding that re-enters itself while a tile is made is a loop, evaluated again on every change.
    QStringList bindingLoops;
    QObject listening; // ends the connection before the list goes
    // Direct capture of the local list works because the context object ends the connection.
    // Warnings other than binding loops are passed over and do not fail a row.
    QObject::connect(&engine, &QQmlEngine::warnings, &listening, [&](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings)
            if (warning.description().contains(QStringLiteral("Binding loop")))
                bindingLoops << warning.toString();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer must be off the tile's place before the tile appears, or a row with the
        // pointer away could start out hovered.
        Away();
        const auto item = AddStream(c.type, c.direction, c.owner, c.name);
        auto tile = Tile(item, 10, c.width, [&](StreamController* tile) {
            tile->setProperty("isAttachedGridView", c.attached);
            tile->setProperty("isRecordingMode", c.recording);
        });
        ASSERT_TRUE(tile);
        // A tile put on the grid keeps its chrome until the delay ends. Ending it here makes the
        // row depend on the pointer alone; otherwise the remote file with the pointer away would
        // still show its title bar.
        EndOverlayDelay(tile.get());
        if (c.hovered)
            Hover(tile.get());
        EXPECT_EQ(Shown(tile.get(), "menuButton"), c.menuButton);
        EXPECT_EQ(Shown(tile.get(), "streamTitleBar"), c.titleBar);
        EXPECT_EQ(Shown(tile.get(), "stopChip"), c.stopChip);
        EXPECT_EQ(Shown(tile.get(), "playBarController"), c.playBar);
        EXPECT_EQ(Shown(tile.get(), "activityIcons"), c.activityIcons);
        EXPECT_EQ(tile->property("smallLayout").toBool(), c.smallLayout);
        // The chip shares the title bar's expected value: the two are shown and hidden together.
        EXPECT_EQ(Shown(tile.get(), "nameChip"), c.titleBar);
        EXPECT_EQ(Part(tile.get(), "nameChip")->property("chipText").toString().toStdString(), c.owner);
        // Checked inside the loop and cleared after, so a loop is reported under the row that
        // caused it and not again under the next.
        EXPECT_TRUE(bindingLoops.isEmpty()) << bindingLoops.join('\n').toStdString();
        bindingLoops.clear();
        Away();
        // The tile goes before its stream. The stream has to leave the room as well, because
        // several rows use a camera of the same owner and so build the same identifier.
        tile.reset();
        room->RemoveStream(item->GetKey());
    }
}

TEST_F(StreamTileViewTest, VideoOffActiveSpeakerAndConnectionIssues)
{
    auto item = AddStream(StreamType::Participant, StreamDirection::Incoming, "them");
    // Set before the tile is made, so the first look at the border already has an active speaker
    // and no change has to be noticed.
    room->activeSpeaker = item->GetKey();
    auto tile = Tile(item, 10, 320);
    ASSERT_TRUE(tile);
    // The active speaker's border when the owner set none; the owner's width otherwise.
    EXPECT_EQ(Part(tile.get(), "streamContent")->property("border").value<QObject*>()->property("width").toInt(), 4);
    tile->SetBorderWidth(2);
    EXPECT_EQ(Part(tile.get(), "streamContent")->property("border").value<QObject*>()->property("width").toInt(), 2);
    // A participant without pictures yet shows the initials too.
    EXPECT_EQ(Shown(tile.get(), "initials"), !tile->IsVideoDisplayEnabled());
    // Switching the video off makes the initials certain, whereas the check before it follows
    // whatever the tile says about its display.
    item->SetVideoDisplayEnabled(false);
    EXPECT_TRUE(Shown(tile.get(), "initials"));
    EXPECT_EQ(Part(tile.get(), "tileOverlay")->property("color").value<QColor>(), QColor("#313131"));
    // Checked before and after the flag changes, so the mark is seen to follow the item on a
    // living tile and not just to be there.
    EXPECT_FALSE(Shown(tile.get(), "connectionIssues"));
    item->SetHasConnectionIssues(true);
    EXPECT_TRUE(Shown(tile.get(), "connectionIssues"));
}

TEST_F(StreamTileViewTest, GridOverlaysHideOnlyAfterTheirDelay)
{
    auto tile = Tile(AddStream(StreamType::File, StreamDirection::Incoming, "them"), 10, 640,
                     [](StreamController* tile) { tile->setProperty("isAttachedGridView", true); });
    ASSERT_TRUE(tile);
    // A QML Timer is not a visual item, so Part could not find it; the tile hands it out through a
    // property.
    auto* timer = tile->property("overlayHideTimer").value<QObject*>();
    ASSERT_NE(timer, nullptr);
    // The length of the delay is checked only as a value. The rest of the test ends it by hand and
    // takes no two seconds.
    EXPECT_EQ(timer->property("interval").toInt(), 2000);
    // Made as a thumbnail, then put on the grid by its owner: the chrome stays for the delay.
    EXPECT_TRUE(tile->property("overlayVisible").toBool());
    EXPECT_TRUE(timer->property("running").toBool());
    EndOverlayDelay(tile.get());
    EXPECT_FALSE(tile->property("overlayVisible").toBool());

    // The pointer comes: shown at once.
    Hover(tile.get());
    EXPECT_TRUE(tile->property("overlayVisible").toBool());
    EXPECT_FALSE(timer->property("running").toBool());
    Away();
    // The pointer left: still shown while the delay runs.
    EXPECT_TRUE(tile->property("overlayVisible").toBool());
    EXPECT_TRUE(timer->property("running").toBool());
    // Back before the delay ends: the delay is dropped.
    Hover(tile.get());
    EXPECT_FALSE(timer->property("running").toBool());
    Away();
    // EndOverlayDelay does nothing for a stopped timer, so the test stops here if the delay did
    // not start again, instead of blaming the overlays below.
    ASSERT_TRUE(timer->property("running").toBool());
    EndOverlayDelay(tile.get());
    EXPECT_FALSE(tile->property("overlayVisible").toBool());
    // The flag alone would not prove much: the parts bound to it must be gone as well.
    EXPECT_FALSE(Shown(tile.get(), "streamTitleBar"));
    EXPECT_FALSE(Shown(tile.get(), "playBarController"));
}

TEST_F(StreamTileViewTest, MenuOpensInItsOwnWindowAndRemovalAsksFirst)
{
    // How far a row goes depends on its flags: a menu that must not open ends the round after the
    // click, one without the kick right ends it after the menu's rows, and the last row goes on to
    // the removal.
    struct Case {
        const char* name;
        StreamType type;
        bool mayKick;
        bool opens;
    } cases[] = {
        {"camera", StreamType::Participant, false, true},
        {"Apple TV without the kick right", StreamType::AppleTV, false, false},
        {"Apple TV with the kick right", StreamType::AppleTV, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rights are in place before the tile is made and are replaced for each row, so the
        // kick right of one row does not carry over to the next.
        room->SetRoomAccess(MakeAccess({}, c.mayKick ? std::set{Backend::BackendPermission::Kick}
                                                      : std::set<Backend::BackendPermission>{}));
        auto item = AddStream(c.type, StreamDirection::Incoming, "them", c.name);
        auto tile = Tile(item, 10, 320);
        ASSERT_TRUE(tile);
        Hover(tile.get());
        QQuickItem* button = Part(tile.get(), "menuButtonArea");
        ASSERT_TRUE(button && button->isVisible());
        // Made before the click so that the window's very first report is caught, and new for each
        // row so that it starts empty.
        ReportedPlaces reported("streamMenuWindow");
        QTest::mouseClick(&window, Qt::LeftButton, {}, button->mapToScene(QPointF(10, 10)).toPoint());
        QQuickItem* loader = Part(tile.get(), "streamMenuLoader");
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->isVisible(), c.opens);
        if (!c.opens)
            continue;
        // The loader's item is a window here and not a visual item, so the cast doubles as the
        // check that the menu did not open inside the tile's window.
        auto* menuWindow = qobject_cast<QQuickWindow*>(loader->property("item").value<QObject*>());
        ASSERT_NE(menuWindow, nullptr);
        EXPECT_TRUE(menuWindow->isVisible());
        EXPECT_NE(menuWindow, &window);
        // Its top-right corner below the button's icon in every report of its width, up to the one that
        // has it there: a window sized first and moved after can be left where it was by a report still
        // on its way.
        const QPoint icon = Part(tile.get(), "menuButton")->mapToGlobal(QPointF(3, 3)).toPoint();
        // topRight() of a QRect has x at left + width - 1, so 1 is added to reach the true edge. A
        // menu at (100, 50) with a width of 200 has its top right at (299, 50), which gives (300,
        // 30): the icon's point, 20 above the menu.
        const auto below = [&](const QRect& place) { return place.topRight() + QPoint(1, -20) == icon; };
        EXPECT_TRUE(WaitFor([&] {
            return !reported.places.empty() && reported.places.back().width() > 100 && below(reported.places.back());
        })) << "the menu is not reported below its button at its width";
        // Reports at another width are skipped: while the menu is still taking its size, its right
        // edge cannot be expected under the icon.
        for (const QRect& place : reported.places)
            if (place.width() == menuWindow->width()) {
                EXPECT_TRUE(below(place)) << place.x() << "," << place.y() << " " << place.width() << "x"
                                          << place.height() << ", the icon at " << icon.x() << "," << icon.y();
            }
        auto* menu = menuWindow->findChild<QQuickItem*>("streamMenu");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->property("streamMenuController").value<QObject*>(), tile.get());
        // A remote participant's camera can be pinned in the row, never popped out from here.
        const auto row = [&](const char* name) { return menuWindow->findChild<QQuickItem*>(name); };
        ASSERT_TRUE(row("pinItem") && row("popOutItem"));
        EXPECT_EQ(row("pinItem")->isVisible(), c.type == StreamType::Participant);
        EXPECT_EQ(row("popOutItem")->isVisible(), c.type != StreamType::Participant);
        if (!c.mayKick) {
            // Closes the menu before the tile goes out of scope at the end of the round.
            QMetaObject::invokeMethod(menu, "closed");
            continue;
        }
        // Removal: the menu closes and the question opens; cancel removes nobody, OK removes once.
        QMetaObject::invokeMethod(menu, "showRemoveFromRoomPopup");
        QMetaObject::invokeMethod(menu, "closed");
        EXPECT_FALSE(loader->isVisible());
        QObject* modal = tile->findChild<QObject*>("removeParticipantModal");
        ASSERT_NE(modal, nullptr);
        // Either property counts as open, and a property the object does not have reads as false.
        EXPECT_TRUE(modal->property("opened").toBool() || modal->property("visible").toBool());
        EXPECT_EQ(modal->property("description").toString(),
                  u"Remove them from the room? The user will be kicked out immediately."_qs);
        QMetaObject::invokeMethod(modal, "cancel");
        EXPECT_TRUE(room->kicked.empty());
        QMetaObject::invokeMethod(modal, "open");
        QMetaObject::invokeMethod(modal, "confirm");
        // Comparing the whole list proves both things at once: the right stream was named, and it
        // was removed a single time.
        EXPECT_EQ(room->kicked, std::vector<std::string>{item->GetKey()});
        EXPECT_FALSE(modal->property("opened").toBool());
        // The room outlives the round, and the check after cancel needs an empty list if another
        // row with the kick right follows.
        room->kicked.clear();
    }
}

TEST_F(StreamTileViewTest, DraggingOneTileOntoAnother)
{
    auto first = AddStream(StreamType::Participant, StreamDirection::Incoming, "first");
    auto second = AddStream(StreamType::Participant, StreamDirection::Incoming, "second");
    // This tile covers x 10 to 330 and the other 500 to 820, so the drag has to cross a gap and
    // cannot start over its target.
    auto a = Tile(first, 10, 320, [](StreamController* tile) { tile->SetDragEnabled(true); });
    auto b = Tile(second, 500, 320, [](StreamController* tile) { tile->SetDragEnabled(true); });
    ASSERT_TRUE(a && b);
    Hover(a.get());
    EXPECT_TRUE(Shown(a.get(), "dragHint"));
    // The spies are connected before the press, so nothing emitted during the drag is missed. The
    // same signal is watched on both tiles: on the target it tells of the drop, on the dragged
    // tile of its own end.
    QSignalSpy entered(b.get(), &StreamController::dragEnteredItem);
    QSignalSpy dropped(b.get(), &StreamController::dragExitedItem);
    QSignalSpy ended(a.get(), &StreamController::dragExitedItem);
    QQuickItem* content = Part(a.get(), "streamContent");
    // The middle of a 320 by 180 tile, which puts the start at (170, 100) and the end at (660,
    // 100) in the window.
    const QPoint from = a->mapToScene(QPointF(160, 90)).toPoint();
    const QPoint to = b->mapToScene(QPointF(160, 90)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    // The press alone begins the drag; no movement has been sent yet.
    EXPECT_TRUE(a->IsDragging());
    EXPECT_EQ(a->GetZOrder(), 2);
    // Items have a z of 0 by default, so the dragged tile is painted over its neighbours.
    EXPECT_EQ(a->z(), 1);
    EXPECT_FALSE(Shown(a.get(), "dragHint"));
    // The way of 490 pixels is taken in steps of about 24.5. Multiplying before dividing makes
    // step 20 land exactly on the end point, without rounding errors adding up.
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(&window, from + (to - from) * step / 20);
    // The picture left its tile and follows the pointer; the tile stays.
    EXPECT_EQ(content->parentItem(), a.get());
    EXPECT_GT(content->x(), 300);
    EXPECT_EQ(a->x(), 10);
    ASSERT_GE(entered.count(), 1);
    // The tile under the pointer comes first in the arguments, the dragged one second.
    EXPECT_EQ(entered.last(), (QList<QVariant>{second->GetId(), first->GetId()}));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
    EXPECT_FALSE(a->IsDragging());
    EXPECT_EQ(a->GetZOrder(), 1);
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.last(), (QList<QVariant>{second->GetId(), first->GetId()}));
    // The dragged tile reports its own end, and its picture is back in place.
    ASSERT_GE(ended.count(), 1);
    EXPECT_EQ(ended.last().at(0).toString(), first->GetId());
    EXPECT_EQ(content->x(), 0);
    // Without dragging enabled a press lifts nothing.
    a->SetDragEnabled(false);
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    EXPECT_FALSE(a->IsDragging());
    // Releases the button so that the window is not left with a press pending.
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from);
}

TEST_F(StreamTileViewTest, DetachedTilesShowTheirPanelsInWindowsOfTheirOwn)
{
    // The screenshot is set only for the detached rows; the others leave the round before the name
    // is read, so null is fine there.
    struct Case {
        const char* name;
        StreamType type;
        bool detached;
        const char* loader;   // the panel's loader in the tile
        const char* panel;    // an item only the panel holds
        const char* screenshot;
    } cases[] = {
        {"participant, detached: connectivity window", StreamType::Participant, true, "connectivityPanelLoader",
         "roundTripFigure", "DetachedConnectivityPanel.png"},
        {"content, detached: stream info window", StreamType::Screenshare, true, "streamInfoPanelLoader",
         "infoGrid", "DetachedStreamInfoPanel.png"},
        {"participant in the room's window: a drop-down", StreamType::Participant, false, "connectivityPanelLoader",
         "roundTripFigure", nullptr},
        {"content in the room's window: a drop-down", StreamType::Screenshare, false, "streamInfoPanelLoader",
         "infoGrid", nullptr},
    };
    const QString dir = QStringLiteral(HALVOREN_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = AddStream(c.type, StreamDirection::Incoming, "them", c.name);
        // A picture of known size is there before the tile is made.
        item->SetCurrentFrame(std::make_shared<TestFrame>(1920, 1080));
        auto tile = Tile(item, 10, 640, [&](StreamController* tile) { tile->SetDetached(c.detached); });
        ASSERT_TRUE(tile);
        QCoreApplication::processEvents();
        // Taken after pending events are handled and before the click, so a window in the later
        // list but not in this one came from the panel.
        const auto before = QGuiApplication::topLevelWindows();
        // A click on the name chip pins the panel open.
        Hover(tile.get());
        QQuickItem* chip = Part(tile.get(), "nameChip");
        ASSERT_TRUE(chip && chip->isVisible());
        // In the window's own coordinates, so the point stays right after the window is moved on
        // the screen further down and can be used for all the clicks.
        const QPoint chipCentre = chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint();
        QTest::mouseMove(&window, chipCentre);
        QTest::mouseClick(&window, Qt::LeftButton, {}, chipCentre);
        ASSERT_TRUE(chip->property("panelPinned").toBool());
        QQuickItem* loader = Part(tile.get(), c.loader);
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(WaitFor([&] { return loader->isVisible(); }));
        // The same loader holds a window for a detached tile and a plain item otherwise, so the
        // cast below gives null exactly when the panel is a drop-down.
        QObject* content = loader->property("item").value<QObject*>();
        ASSERT_NE(content, nullptr);
        auto* panelWindow = qobject_cast<QQuickWindow*>(content);
        EXPECT_EQ(panelWindow != nullptr, c.detached);
        if (!panelWindow) {
            // In the room's window the panel stays in it: no new window.
            for (QWindow* shown : QGuiApplication::topLevelWindows())
                EXPECT_TRUE(before.contains(shown) || !shown->isVisible());
            continue;
        }
        EXPECT_FALSE(before.contains(panelWindow));
        EXPECT_TRUE(panelWindow->isVisible());
        EXPECT_TRUE(panelWindow->flags() & Qt::Tool);
        ASSERT_NE(panelWindow->findChild<QQuickItem*>(c.panel), nullptr);
        // Hung under the chip, wherever the tile's window is.
        const QPointF under = chip->mapToGlobal(QPointF(0, chip->height()));
        EXPECT_EQ(panelWindow->position(), under.toPoint());
        // Moving the window must carry the panel along. The window system may report the move
        // later, hence the wait instead of a direct comparison.
        window.setPosition(window.position() + QPoint(30, 20));
        EXPECT_TRUE(WaitFor([&] { return panelWindow->position() == chip->mapToGlobal(QPointF(0, chip->height())).toPoint(); }));
        // The panel must have been laid out before it is grabbed, or the picture could be empty or
        // cut short.
        ASSERT_TRUE(WaitFor([&] { return panelWindow->width() > 100 && panelWindow->height() > 40; }));
        const QImage image = panelWindow->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir + u"/"_qs + QString::fromLatin1(c.screenshot)));
        // Pointer away: a pinned panel stays; a second click on the chip closes it, window and all.
        Away();
        EXPECT_TRUE(panelWindow->isVisible());
        // Becomes null if the window is deleted, so the wait below can accept a destroyed window
        // as well as a hidden one without touching a dangling pointer.
        QPointer<QQuickWindow> closing(panelWindow);
        Hover(tile.get());
        QTest::mouseMove(&window, chipCentre);
        QTest::mouseClick(&window, Qt::LeftButton, {}, chipCentre);
        Away();
        EXPECT_TRUE(WaitFor([&] { return !closing || !closing->isVisible(); }));
        EXPECT_FALSE(loader->isVisible());
        // And it opens again, in a fresh window.
        Hover(tile.get());
        QTest::mouseMove(&window, chipCentre);
        QTest::mouseClick(&window, Qt::LeftButton, {}, chipCentre);
        ASSERT_TRUE(WaitFor([&] { return loader->isVisible(); }));
        auto* reopened = qobject_cast<QQuickWindow*>(loader->property("item").value<QObject*>());
        ASSERT_NE(reopened, nullptr);
        EXPECT_TRUE(reopened->isVisible());
        // A third click unpins the panel, so the round ends with it closed.
        QTest::mouseClick(&window, Qt::LeftButton, {}, chipCentre);
        Away();
        EXPECT_TRUE(WaitFor([&] { return !loader->isVisible(); }));
    }
}

} // namespace
