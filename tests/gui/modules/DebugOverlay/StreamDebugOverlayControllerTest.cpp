// The debug overlay: its rate texts and the age rule, following debug mode (switched here through the
// test switch, as the application's own mode cannot be switched on), and a stream controller that goes
// away while sampling.
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include "Utils.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/DebugOverlay/StreamDebugOverlayController.h"
#include "modules/Stream/StreamController.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// Checks the debug overlay against a clock frozen at kNow, so a measurement's age is exactly the
// offset a test subtracts from kNow and never grows while the test runs. Samples are pairs of a
// rate and the nanosecond time it was taken. The fixture loads the overlay from its QML document,
// debug mode starts and stops its sampling timer, and Tick stands in for that timer. Each tick
// makes the overlay read the attached stream controller again, and Line reads the resulting text
// from the QML children.
constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kNow = 1000 * kSecond;

class StreamDebugOverlayControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        GUI::PrepareQmlEngine(engine);
        StreamDebugOverlayController::SetClockForTesting([] { return kNow; });
    }
    // The switch and the clock are static state shared by the whole process, so both are put back
    // here or they would carry over into later tests. The test body's overlay is already destroyed
    // when this runs.
    void TearDown() override
    {
        DebugModeSwitch::Instance()->Set(false);
        StreamDebugOverlayController::SetClockForTesting({});
    }
    std::unique_ptr<StreamDebugOverlayController> Overlay()
    {
        QQmlComponent component(&engine, QUrl("qrc:/halvoren/gui/components/DebugOverlay/StreamDebugOverlay.qml"));
        // create() is called without a parent, so the caller owns the object; the returned
        // unique_ptr takes it over, and it may outlive the local component.
        auto* overlay = qobject_cast<StreamDebugOverlayController*>(component.create());
        EXPECT_TRUE(overlay) << component.errorString().toStdString();
        return std::unique_ptr<StreamDebugOverlayController>(overlay);
    }
    static void Tick(StreamDebugOverlayController& overlay)
    {
        // An ID of 0 means no timer is running. ASSERT_NE leaves only Tick, not the calling test,
        // but it does mark the test as failed.
        ASSERT_NE(overlay.SamplingTimerId(), 0);
        QTimerEvent event(overlay.SamplingTimerId());
        // sendEvent delivers synchronously, so the texts can be checked straight after Tick
        // without running an event loop.
        QCoreApplication::sendEvent(&overlay, &event);
    }
    static QString Line(QObject& overlay, const char* name)
    {
        auto* text = overlay.findChild<QObject*>(name);
        // The placeholder keeps a renamed or absent text item apart from one whose text is empty.
        return text ? text->property("text").toString() : QStringLiteral("(missing)");
    }
    // Fixture members outlive the test body's locals, so the overlay and the tile are gone before
    // their engine.
    QQmlEngine engine;
};

} // namespace

TEST_F(StreamDebugOverlayControllerTest, RateTextsAndTheAgeRule)
{
    const struct {
        const char* name;
        float rate;
        int64_t age;
        const char* text;
    } cases[] = {
        {"29.97", 29.97f, 0, "29.97 fps"},
        {"60", 60.0f, kSecond, "60.00 fps"},
        {"exactly two seconds old", 25.0f, 2 * kSecond, "25.00 fps"},
        {"a nanosecond older", 25.0f, 2 * kSecond + 1, "Unknown"},
        {"zero", 0.0f, 0, "Unknown"},
        {"negative", -5.0f, 0, "Unknown"},
        {"never measured", 0.0f, kNow, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The age becomes a timestamp here: an age of 2 s gives 998 s and still counts, one
        // nanosecond more is too old. For "never measured" the age is kNow itself, which gives
        // timestamp 0.
        EXPECT_EQ(StreamDebugOverlayController::RateText({c.rate, kNow - c.age}, kNow), c.text);
    }
}

TEST_F(StreamDebugOverlayControllerTest, FollowsDebugModeAndSamplesTheView)
{
    auto overlay = Overlay();
    ASSERT_TRUE(overlay);
    // The application's debug mode is off in this build: hidden, not sampling.
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->IsActive());
    EXPECT_EQ(overlay->SamplingTimerId(), 0);

    auto room = TestRoom::Create();
    auto item = room->AddIncoming(StreamIdentifier(StreamType::Screenshare, "s1", UserId("them"), {}).ToString(true));
    auto tile = std::unique_ptr<StreamController>(StreamController::Create(&engine, item, nullptr, nullptr, false));
    ASSERT_TRUE(tile);
    // The overlay gets a plain pointer; the test keeps ownership and later destroys the tile under
    // it.
    overlay->SetStreamController(tile.get());
    tile->SetDisplayFrameRate({59.94f, kNow - kSecond / 2});
    // The rate itself is valid, so only its age of 3 s, past the limit of 2 s, can turn this line
    // to Unknown.
    tile->SetRenderPassRate({60.0f, kNow - 3 * kSecond});

    // Connected before the first switch, so that the counts below include it.
    QSignalSpy active(overlay.get(), &StreamDebugOverlayController::ActiveChanged);
    DebugModeSwitch::Instance()->Set(true);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->IsActive());
    EXPECT_EQ(active.count(), 1);
    const int firstTimer = overlay->SamplingTimerId();
    EXPECT_NE(firstTimer, 0);

    Tick(*overlay);
    // This test gives the tile no video frame rate, hence Unknown.
    EXPECT_EQ(Line(*overlay, "videoFrameRateText"), "Video frame rate: Unknown");
    EXPECT_EQ(Line(*overlay, "displayFrameRateText"), "Display frame rate: 59.94 fps");
    // Measured three seconds ago: the view has stopped presenting.
    EXPECT_EQ(Line(*overlay, "renderPassRateText"), "Render pass rate: Unknown");

    // Off hides it at once and stops sampling; on again starts a new timer.
    DebugModeSwitch::Instance()->Set(false);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->SamplingTimerId(), 0);
    DebugModeSwitch::Instance()->Set(true);
    EXPECT_TRUE(overlay->isVisible());
    // Only checked against 0, not against the first ID, because Qt may hand out a released timer
    // ID again.
    EXPECT_NE(overlay->SamplingTimerId(), 0);
    // One signal per change: on, off, on.
    EXPECT_EQ(active.count(), 3);

    // The tile goes away while sampling: at the next tick all three lines are unknown.
    Tick(*overlay);
    // Shows a known rate right before the tile is destroyed, so that the Unknown after it can only
    // come from the tile's end.
    EXPECT_EQ(Line(*overlay, "displayFrameRateText"), "Display frame rate: 59.94 fps");
    tile.reset();
    EXPECT_EQ(overlay->GetStreamController(), nullptr);
    Tick(*overlay);
    EXPECT_EQ(Line(*overlay, "videoFrameRateText"), "Video frame rate: Unknown");
    EXPECT_EQ(Line(*overlay, "displayFrameRateText"), "Display frame rate: Unknown");
    EXPECT_EQ(Line(*overlay, "renderPassRateText"), "Render pass rate: Unknown");
}
