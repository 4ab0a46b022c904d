// The visible watermark and the overlay holding both watermarks, on a real test room and its stream
// items: which streams carry which watermark, the texts and clock (run with TZ=UTC), the clock's timer
// following the room's flag, and the video rectangle the overlay covers.
#include <QDir>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "Utils.h"
#include "core/backend/FakeServiceFixture.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Stream/StreamController.h"
#include "modules/Watermark/ForensicWatermarkController.h"
#include "modules/Watermark/WatermarkController.h"
#include "modules/Watermark/WatermarkOverlayController.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Feature = Backend::RoomAccessEntity::BackendFeature;

namespace {

// Each call builds a separate access object around a default user, so handing a second result to
// SetRoomAccess replaces the object rather than editing the one in place. An empty set means no
// feature is allowed.
std::shared_ptr<RoomAccess> Access(std::set<Feature> features)
{
    Backend::RoomAccessEntity::FullRoom room;
    room.roomFeatures = std::move(features);
    return std::make_shared<RoomAccess>(room, Backend::RoomAccessEntity::FullUser{});
}

class WatermarkOverlayTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        // The forensic image fetches of rooms with that flag get an empty list.
        Answer(FakeResponse::Data(QJsonObject{{"watermarks", QJsonArray{}}}));
        GUI::PrepareQmlEngine(engine);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        room->SetUserDisplayName("Ada Lovelace");
        room->SetUserEmail("ada@example.com");
        room->SetRoomName("Grading");
        // The clock is frozen at 15:04 local time so the timestamp line has one exact expected
        // text. With TZ=UTC it reads "Dec 17, 2026, 3:04 PM UTC"; another zone would change the
        // suffix.
        WatermarkController::SetClockForTesting(
            [] { return QDateTime(QDate(2026, 12, 17), QTime(15, 4), Qt::LocalTime); });
    }
    // The clock override is static, so it outlives the fixture object; the empty function drops it
    // before the next test.
    void TearDown() override { WatermarkController::SetClockForTesting({}); }

    // The overlay comes from its real QML, so the tests can look up children by object name.
    // Nothing else parents it, hence the unique_ptr. Its 640x360 size is the 16:9 area that the
    // expected video rectangles are worked out from. It returns null when the QML fails to load or
    // its root has another type, so callers assert on the result first.
    std::unique_ptr<WatermarkOverlayController> Overlay()
    {
        QQmlComponent component(&engine, QUrl("qrc:/halvoren/gui/components/Watermark/WatermarkOverlay.qml"));
        auto* overlay = qobject_cast<WatermarkOverlayController*>(component.create());
        // An ASSERT would not compile here, because it returns void and this method returns a
        // pointer.
        EXPECT_TRUE(overlay) << component.errorString().toStdString();
        if (overlay) {
            overlay->setSize({640, 360});
        }
        return std::unique_ptr<WatermarkOverlayController>(overlay);
    }
    // For a participant the identifier is built from the user id and the core argument is ignored;
    // for the other types core is what tells two streams apart. Dummies enter the room through a
    // call of their own.
    std::shared_ptr<StreamItem> Stream(StreamType type, const std::string& core)
    {
        const auto id = StreamIdentifier(type, type == StreamType::Participant ? UserId("them") : core,
                                         UserId("them"), {})
                            .ToString(true);
        if (type == StreamType::Dummy)
            return room->AddDummy(id);
        return room->AddIncoming(id);
    }
    // A child that is not found yields "(missing)" and visible = false, so the comparison fails
    // with readable text instead of a null dereference. For a QML item "visible" reads as false
    // while a parent is hidden, so the overlay itself must be showing for a line to count as
    // visible.
    static QString Line(QObject& overlay, const char* name, bool* visible = nullptr)
    {
        auto* text = overlay.findChild<QObject*>(name);
        if (visible)
            *visible = text && text->property("visible").toBool();
        return text ? text->property("text").toString() : QStringLiteral("(missing)");
    }

    // Declared before the room so that it is destroyed after it; overlays are locals of the tests
    // and go before both.
    QQmlEngine engine;
    std::shared_ptr<TestRoom> room;
};

} // namespace

TEST_F(WatermarkOverlayTest, WhichStreamsCarryWhichWatermark)
{
    const struct {
        const char* name;
        StreamType type;
        bool visibleActive;
        bool forensicActive;
    } cases[] = {
        {"a participant's camera carries neither", StreamType::Participant, false, false},
        {"a screen share carries both", StreamType::Screenshare, true, true},
        {"a dummy stream carries only the forensic one", StreamType::Dummy, false, true},
    };
    // Both flags are on for all three cases, so the stream's type alone decides the differences.
    room->SetRoomAccess(Access({Feature::AllowWatermark, Feature::AllowForensicWatermarking}));
    // The room is shared by the cases, so the counter keeps the stream ids distinct.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto overlay = Overlay();
        ASSERT_TRUE(overlay);
        // The room has to come before the stream: a stream set first does not reach the
        // watermarks.
        overlay->SetRoom(room->GetInformation(), room);
        overlay->SetStreamItem(Stream(c.type, "s" + std::to_string(n++)));
        auto* visible = overlay->findChild<WatermarkController*>("watermarkController");
        auto* forensic = overlay->findChild<ForensicWatermarkController*>("forensicWatermarkController");
        ASSERT_TRUE(visible && forensic);
        EXPECT_EQ(visible->IsWatermarkActive(), c.visibleActive);
        EXPECT_EQ(forensic->IsWatermarkActive(), c.forensicActive);
        EXPECT_EQ(overlay->IsWatermarkActive(), c.visibleActive || c.forensicActive);
        EXPECT_EQ(overlay->isVisible(), c.visibleActive || c.forensicActive);
    }
}

TEST_F(WatermarkOverlayTest, TextsAndClock)
{
    const struct {
        const char* name;
        const char* displayName;
        const char* email;
        bool nameShown;
        const char* secondLine;
    } cases[] = {
        {"signed in", "Ada Lovelace", "ada@example.com", true, "ada@example.com"},
        {"display name is the address: shown once", "ada@example.com", "ada@example.com", false, "ada@example.com"},
        {"a guest without e-mail: the room's name", "Guest Ada", "", true, "Grading"},
    };
    room->SetRoomAccess(Access({Feature::AllowWatermark}));
    // One overlay serves all rows, so each change of name or e-mail has to reach it while it is
    // live.
    auto overlay = Overlay();
    ASSERT_TRUE(overlay);
    overlay->SetRoom(room->GetInformation(), room);
    overlay->SetStreamItem(Stream(StreamType::Screenshare, "s1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        room->SetUserDisplayName(c.displayName);
        room->SetUserEmail(c.email);
        bool nameVisible = false;
        bool secondVisible = false;
        // The name's text is compared even in the row where it is hidden: the item keeps its text
        // and only its visibility changes.
        EXPECT_EQ(Line(*overlay, "displayNameText", &nameVisible), c.displayName);
        EXPECT_EQ(nameVisible, c.nameShown);
        EXPECT_EQ(Line(*overlay, "emailText", &secondVisible), c.secondLine);
        EXPECT_TRUE(secondVisible);
    }
    EXPECT_EQ(Line(*overlay, "timestampText"), "Dec 17, 2026, 3:04 PM UTC");

    // The edges of the 12-hour clock: hour 0 prints as 12 AM, 12:59 stays 12 but PM, and 23:01
    // becomes 11:01 PM. Hours and days are not padded (9:30, Jan 5), minutes are (11:01).
    const struct {
        QTime time;
        const char* text;
    } clock[] = {{QTime(0, 0), "Jan 5, 2027, 12:00 AM UTC"}, {QTime(9, 30), "Jan 5, 2027, 9:30 AM UTC"},
                 {QTime(12, 59), "Jan 5, 2027, 12:59 PM UTC"}, {QTime(23, 1), "Jan 5, 2027, 11:01 PM UTC"}};
    for (const auto& c : clock) {
        EXPECT_EQ(WatermarkController::FormatTimestamp(QDateTime(QDate(2027, 1, 5), c.time, Qt::LocalTime)), c.text);
    }
}

TEST_F(WatermarkOverlayTest, TheClockRunsWhileTheRoomsFlagIsOn)
{
    room->SetRoomAccess(Access({Feature::AllowWatermark}));
    auto overlay = Overlay();
    ASSERT_TRUE(overlay);
    overlay->SetRoom(room->GetInformation(), room);
    auto* visible = overlay->findChild<WatermarkController*>("watermarkController");
    ASSERT_TRUE(visible);
    // Enabled by the room, stream or no stream.
    const int timer = visible->TimestampTimerId();
    EXPECT_NE(timer, -1);
    // The spy starts after SetRoom, so the first switching on is not counted.
    QSignalSpy active(visible, &WatermarkController::WatermarkActiveChanged);
    visible->SetWatermarkEnabled(true);
    // Enabling what is already enabled must keep the running timer and stay silent.
    EXPECT_EQ(visible->TimestampTimerId(), timer);
    EXPECT_EQ(active.count(), 0);

    // A new access object switches it off and on again.
    room->SetRoomAccess(Access({}));
    EXPECT_EQ(visible->TimestampTimerId(), -1);
    room->SetRoomAccess(Access({Feature::AllowWatermark}));
    EXPECT_NE(visible->TimestampTimerId(), -1);
    // One signal for switching off and one for switching on; the redundant enable above added
    // none.
    EXPECT_EQ(active.count(), 2);
}

TEST_F(WatermarkOverlayTest, AStreamBeforeTheRoomReachesOnlyTheVideoRectangle)
{
    room->SetRoomAccess(Access({Feature::AllowWatermark}));
    auto overlay = Overlay();
    ASSERT_TRUE(overlay);
    auto stream = Stream(StreamType::Screenshare, "s1");
    overlay->SetStreamItem(stream);
    // With no frame yet, the rectangle is the whole item, even before a room is known.
    EXPECT_EQ(overlay->GetVideoSize(), QSizeF(640, 360));
    overlay->SetRoom(room->GetInformation(), room);
    auto* visible = overlay->findChild<WatermarkController*>("watermarkController");
    ASSERT_TRUE(visible);
    EXPECT_FALSE(visible->IsWatermarkActive());
    // The same stream again changes nothing; only another one reaches the watermarks.
    overlay->SetStreamItem(stream);
    EXPECT_FALSE(visible->IsWatermarkActive());
    overlay->SetStreamItem(Stream(StreamType::Screenshare, "s2"));
    EXPECT_TRUE(visible->IsWatermarkActive());
}

TEST_F(WatermarkOverlayTest, VideoRectangle)
{
    // Fit takes the smaller of the two scales: 480x360 in 640x360 gives min(1.33, 1) = 1, so
    // 480x360. Fill takes the larger, 1.33, giving 640x480, which overflows the item; the box is
    // therefore cut to 640x360 while videoSize is not. Stretch ignores the source's shape. Without
    // a stream both are {-1, -1}.
    const struct {
        const char* name;
        bool stream;
        QSize source;
        FrameScaleMode mode;
        QSizeF videoSize;
        QSizeF box;
    } cases[] = {
        {"no stream: nothing drawn", false, {}, kFrameScaleModeFit, {-1, -1}, {-1, -1}},
        {"no frame yet: the whole item", true, {0, 0}, kFrameScaleModeFit, {640, 360}, {640, 360}},
        {"4:3 fitted: letterboxed", true, {480, 360}, kFrameScaleModeFit, {480, 360}, {480, 360}},
        {"2.39:1 fitted", true, {1912, 800}, kFrameScaleModeFit, {640, 640 * 800.0 / 1912}, {640, 640 * 800.0 / 1912}},
        {"4:3 filled: the whole item", true, {480, 360}, kFrameScaleModeFill, {640, 480}, {640, 360}},
        {"4:3 stretched", true, {480, 360}, kFrameScaleModeStretch, {640, 360}, {640, 360}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto overlay = Overlay();
        ASSERT_TRUE(overlay);
        QSignalSpy size(overlay.get(), &WatermarkOverlayController::VideoSizeChanged);
        if (c.stream) {
            auto stream = Stream(StreamType::Screenshare, c.name);
            // An empty source stands for a stream without a frame, so none is set.
            if (!c.source.isEmpty()) {
                stream->SetCurrentFrame(std::make_shared<TestFrame>(c.source.width(), c.source.height()));
            }
            overlay->SetStreamItem(stream);
        }
        overlay->SetScaleMode(c.mode);
        // QSizeF compares fuzzily, so the 2.39:1 height of about 267.8 need not match to the last
        // bit.
        EXPECT_EQ(overlay->GetVideoSize(), c.videoSize);
        auto* box = overlay->findChild<QQuickItem*>("watermarkBox");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->size(), c.box);
        // Silence is expected only for the row with no stream and the fit mode; a row with a
        // stream must announce at least once.
        EXPECT_EQ(size.isEmpty(), !c.stream && c.mode == kFrameScaleModeFit);
    }
}

TEST_F(WatermarkOverlayTest, SizeChangesAreAnnounced)
{
    auto overlay = Overlay();
    ASSERT_TRUE(overlay);
    auto stream = Stream(StreamType::Screenshare, "s1");
    overlay->SetStreamItem(stream);
    // Created after the stream is set, so only the four changes below are counted.
    QSignalSpy size(overlay.get(), &WatermarkOverlayController::VideoSizeChanged);
    overlay->setWidth(320);
    overlay->setX(5);
    overlay->SetScaleMode(kFrameScaleModeFill);
    stream->SetCurrentFrame(std::make_shared<TestFrame>(100, 50));
    // Four changes but at least five signals: one change may announce more than once, so the count
    // is a lower bound.
    EXPECT_GE(size.count(), 5);
    // The item is now 320x360 and the mode is fill, so the 100x50 frame scales by max(3.2, 7.2) =
    // 7.2 to 720x360. The move in x plays no part in the size.
    EXPECT_EQ(overlay->GetVideoSize(), QSizeF(720, 360));
}

TEST_F(WatermarkOverlayTest, AContentTileWithItsVisibleWatermark)
{
    room->SetRoomAccess(Access({Feature::AllowWatermark}));
    QQuickWindow window;
    window.resize(640, 360);
    window.setColor(QColor("#0f0f0f"));
    auto content = Stream(StreamType::Screenshare, "screen");
    content->SetName(QStringLiteral("Ada's screen"));
    // 1280x720 has the tile's own 16:9 shape, so the fitted video covers the whole tile.
    content->SetCurrentFrame(std::make_shared<TestFrame>(1280, 720));
    // Declared after the window, so the tile is destroyed first. setParentItem sets only the
    // visual parent and leaves ownership with this pointer. The test never calls SetRoom on the
    // overlay; the tile has to pass the room on itself.
    std::unique_ptr<StreamController> tile(StreamController::Create(&engine, content, nullptr, nullptr, false));
    ASSERT_TRUE(tile);
    tile->setParentItem(window.contentItem());
    tile->setSize({640, 360});
    QCoreApplication::processEvents();
    auto* overlay = tile->GetWatermarkOverlayController();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(Line(*overlay, "emailText"), "ada@example.com");
    window.show();
    const QImage image = window.grabWindow();
    ASSERT_FALSE(image.isNull());
    // Light letters over the dark tile in the watermark's block (left tenth in, three tenths down).
    int light = 0;
    for (int y = 108; y < 250; ++y)
        for (int x = 64; x < 600; ++x)
            light += qGray(image.pixel(x, y)) > 100;
    // The scanned block has 536 x 142 = 76112 pixels, so 500 is under one per cent: enough to
    // prove that text was drawn without depending on the font's exact shapes.
    EXPECT_GT(light, 500);
    const QString dir = QStringLiteral(HALVOREN_SCREENSHOT_DIR);
    // QImage::save does not create directories, so the path is made first.
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + u"/ContentTileWatermark.png"_qs));
}

// The forensic flag follows the current access object's own signal as well as its replacement; a
// replaced object's signal no longer reaches it.
TEST_F(WatermarkOverlayTest, TheForensicFlagFollowsTheCurrentAccessObjectsSignal)
{
    // The test keeps its own reference, so this object outlives its replacement and can still emit
    // afterwards.
    const auto first = Access({Feature::AllowForensicWatermarking});
    room->SetRoomAccess(first);
    auto overlay = Overlay();
    ASSERT_TRUE(overlay);
    overlay->SetRoom(room->GetInformation(), room);
    auto* forensic = overlay->findChild<ForensicWatermarkController*>("forensicWatermarkController");
    ASSERT_TRUE(forensic);
    // Fetched once and used to the end: the same watermark object must follow the room across the
    // change of access object.
    const auto watermark = room->GetForensicWatermark();
    ASSERT_TRUE(watermark);
    EXPECT_TRUE(watermark->IsEnabled());
    // Only the signal is emitted; the features the object was built with stay the same, so the
    // flag must come from the signal's argument.
    Q_EMIT first->RoomForensicWatermarkChanged(false);
    EXPECT_FALSE(watermark->IsEnabled());
    Q_EMIT first->RoomForensicWatermarkChanged(true);
    EXPECT_TRUE(watermark->IsEnabled());

    const auto second = Access({});
    room->SetRoomAccess(second);
    EXPECT_FALSE(watermark->IsEnabled());
    Q_EMIT first->RoomForensicWatermarkChanged(true);
    EXPECT_FALSE(watermark->IsEnabled()) << "the replaced object no longer counts";
    // This object was built without the feature, so a true here shows that the replacement's
    // signal was connected.
    Q_EMIT second->RoomForensicWatermarkChanged(true);
    EXPECT_TRUE(watermark->IsEnabled());
}
