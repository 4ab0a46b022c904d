/*
 * Checks how presentation metadata travels from a manager to its handlers and from them to
 * listeners through Qt signals. A handler keeps the last record and signals when a different one
 * arrives or its window's screen changes; the manager files handlers under names and lists them on
 * a timer. QSignalSpy::wait runs the event loop that lets this timer fire, so the manager's test
 * takes real time.
 */
#include <cmath>
#include <limits>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include "display/VideoFrameMetadataHandler.h"

using namespace Halvoren;

namespace {

// All numbers set here are finite, so a record equals its own copy, which the check for repeated
// records relies on.
VideoPresentationMetadata Record()
{
    VideoPresentationMetadata m;
    m.sourceFrameRate = 30.0f;
    m.sourceWidth = 1920;
    m.sourceHeight = 1080;
    m.sourceBitDepth = 10;
    m.sourceColorSpacePrimaries = ColorSpacePrimaries::BT2020;
    m.sourceTransferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    m.displayFrameRate = 60.0f;
    m.displayWidth = 960;
    m.displayHeight = 540;
    m.displayBitDepth = 8;
    m.displayChromaSubsampling = 2;
    m.displayColorSpacePrimaries = ColorSpacePrimaries::BT709;
    m.displayTransferCharacteristic = TransferCharacteristic::IEC61966_2_1;
    return m;
}

class TestWindow : public VideoFrameMetadataProvidingWindow {
public:
    Render::VideoFrameFormat GetRenderFrameFormat() const override
    {
        return {8, ColorSpacePrimaries::BT709, TransferCharacteristic::IEC61966_2_1};
    }
    VideoColorCharacteristics GetRenderColorCharacteristics() const override { return {}; }
};

// Lets the test deliver timer events of its own choosing.
class TestManager : public VideoFrameMetadataManager {
public:
    void Deliver(int timerId)
    {
        // Calling the handler directly skips the event loop, so any signal it emits has been
        // counted when Deliver returns.
        QTimerEvent event(timerId);
        timerEvent(&event);
    }
};

} // namespace

TEST(VideoFrameMetadataHandler, SignalsOnlyWhenTheRecordChanges)
{
    VideoFrameMetadataHandler handler(nullptr);
    QSignalSpy changes(&handler, &VideoFrameMetadataHandler::MetadataChanged);
    EXPECT_FALSE(handler.GetMetadata().has_value());

    VideoPresentationMetadata record = Record();
    // The first record differs from having none and signals; the equal second one must not.
    handler.SetMetadata(record);
    handler.SetMetadata(record);
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(handler.GetMetadata().has_value());
    EXPECT_EQ(handler.GetMetadata()->sourceWidth, 1920);

    record.displayTransferCharacteristic = TransferCharacteristic::BT709;
    handler.SetMetadata(record);
    EXPECT_EQ(changes.count(), 2);

    // NaN is unequal even to itself, so a record holding it never matches the stored one. Both
    // calls signal and the count goes from 2 to 4.
    record.sourceFrameRate = std::numeric_limits<float>::quiet_NaN();
    handler.SetMetadata(record);
    handler.SetMetadata(record);
    EXPECT_EQ(changes.count(), 4);

    // The record names BT709 and a display depth of 8, yet without a window both answers are 0:
    // they do not come from the record.
    EXPECT_EQ(handler.GetDisplayColorSpaceOverlap(ColorSpacePrimaries::BT709), 0.0);
    EXPECT_EQ(handler.GetDisplayColorDepth(), 0);
}

TEST(VideoFrameMetadataHandler, WindowReachesProviderAndDisplayChangesSignal)
{
    TestWindow window;
    window.resize(32, 32);
    window.create();
    // Starting from a plain QObject pointer makes the cast depend on Qt's type information instead
    // of a conversion known at compile time.
    QObject* object = &window;
    VideoFrameMetadataProvider* provider = qobject_cast<VideoFrameMetadataProvider*>(object);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->GetRenderFrameFormat().bitDepth, 8);

    VideoFrameMetadataHandler handler(&window);
    QSignalSpy changes(&handler, &VideoFrameMetadataHandler::MetadataChanged);
    QScreen* screen = window.screen();
    ASSERT_TRUE(screen);
    // The geometry passed is the current one; the signal alone has to be enough.
    Q_EMIT screen->geometryChanged(screen->geometry());
    EXPECT_EQ(changes.count(), 1);
}

TEST(VideoFrameMetadataManager, ListsHandlersOnItsTimerOnly)
{
    TestManager manager;
    QSignalSpy requests(&manager, &VideoFrameMetadataManager::MetadataUpdateRequested);
    auto first = std::make_shared<VideoFrameMetadataHandler>(nullptr);
    auto second = std::make_shared<VideoFrameMetadataHandler>(nullptr);

    // Nothing registered: the real timer fires without a request.
    EXPECT_FALSE(requests.wait(1300));

    // The pair of "a" and second is added twice but listed once, so four calls leave three
    // entries. One handler may stand under several names.
    manager.AddHandler("b", first);
    manager.AddHandler("a", first);
    manager.AddHandler("a", second);
    manager.AddHandler("a", second);
    manager.Deliver(987654); // another timer's event
    EXPECT_EQ(requests.count(), 0);

    ASSERT_TRUE(requests.wait(2000));
    const auto list = requests.takeFirst().at(0).value<VideoFrameMetadataUpdateList>();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].first, "a");
    EXPECT_EQ(list[1].first, "a");
    EXPECT_EQ(list[2].first, "b");
    EXPECT_EQ(list[2].second, first);

    QSignalSpy firstChanges(first.get(), &VideoFrameMetadataHandler::MetadataChanged);
    QSignalSpy secondChanges(second.get(), &VideoFrameMetadataHandler::MetadataChanged);
    // The name "a" reaches both of its handlers, and an unknown name reaches none, so each count
    // is exactly 1.
    manager.SetMetadata("a", Record());
    manager.SetMetadata("unknown", Record());
    EXPECT_EQ(firstChanges.count(), 1);
    EXPECT_EQ(secondChanges.count(), 1);

    manager.RemoveHandler("a", first);
    manager.RemoveHandler("a", second);
    manager.RemoveHandler("b", first);
    manager.RemoveHandler("never", first);
    // Dropping earlier requests leaves only new ones to be seen. The silence proves something only
    // while the timer's interval is shorter than the wait.
    requests.clear();
    EXPECT_FALSE(requests.wait(1300));
}
