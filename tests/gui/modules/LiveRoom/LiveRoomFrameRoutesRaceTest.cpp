// The live room's frame ways (its item's, the source previews' and the device settings' routes) called
// from four media threads, while the GUI thread adds and deletes source previews, replaces the
// screen-capture preview, adds and removes streams and delivers the queued signals. Run under
// ThreadSanitizer (label tsan) to show the routes share no unguarded state; here it shows nothing is
// lost or crashes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <future>
#include <thread>

#include "gui/modules/Room/TestRoom.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "room/stream/ScreenCapturePreview.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

TEST(LiveRoomFrameRoutesRaceTest, FourMediaThreadsOverEveryRoute)
{
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    constexpr int kThreads = 4;
    constexpr int kFramesPerThread = 5000;
    constexpr int kMinRounds = 64;
    const std::string alice = ParticipantId("alice");
    const std::string card = "capture-card";
    room->AddStream(StreamItem::CreateIncoming(room, alice, "Alice", true));
    SourcePreview preview;
    preview.SetStreamID(card);
    const int kept = room->AddSourcePreview(&preview);
    const std::vector<Halvoren::VideoRoomDelegate::VideoFrameCallback> routes = {
        room->GetVideoFrameCallback(alice), room->GetVideoFrameCallback(card),
        room->GetVideoFrameCallback(MainDeviceSettingsController::GetCaptureStreamID())};

    std::atomic<int> running{kThreads};
    std::atomic<int> rounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::shared_ptr<VideoFrameBuffer>> pool;
            for (int i = 0; i < 3; ++i)
                pool.push_back(std::make_shared<TestFrame>(64 * (t + 1), 36 * (i + 1)));
            for (int n = 0; n < kFramesPerThread || rounds.load(std::memory_order_relaxed) < kMinRounds; ++n)
                routes[(n + t) % routes.size()](pool[n % pool.size()]);
            running.fetch_sub(1);
        });
    }
    int round = 0;
    while (running.load() > 0) {
        SourcePreview passing;
        passing.SetStreamID(card);
        const int handle = room->AddSourcePreview(&passing);
        (void)room->HasSourcePreviewForDevice(round);
        room->SetScreenCapturePreview(round % 2 ? std::make_shared<ScreenCapturePreview>() : nullptr);
        if (room->HasStream(alice))
            room->RemoveStream(alice);
        else
            room->AddStream(StreamItem::CreateIncoming(room, alice, "Alice", true));
        QCoreApplication::processEvents();
        room->DeleteSourcePreview(handle);
        rounds.store(++round, std::memory_order_relaxed);
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_GE(round, kMinRounds);
    EXPECT_GT(preview.GetFrameCount(), 0);
    room->DeleteSourcePreview(kept);
    room->Terminate();
    QCoreApplication::processEvents();
}

// The device settings' route holds the settings for the frame it hands over; when the GUI thread
// replaces them meanwhile, the media thread drops the last reference. They are a Qt item of the GUI
// thread and must be destroyed there.
TEST(LiveRoomFrameRoutesRaceTest, ReplacedDeviceSettingsAreDestroyedOnTheGuiThread)
{
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    room->CreateMainDeviceSettingsController(false, std::nullopt);
    std::promise<std::shared_ptr<MainDeviceSettingsController>> taken;
    std::promise<void> replaced;
    std::thread media([&] {
        auto held = room->GetPreviewTarget();
        taken.set_value(held);
        replaced.get_future().wait();
        held.reset();
    });
    auto heldByMedia = taken.get_future().get();
    ASSERT_NE(heldByMedia, nullptr);
    std::atomic<QThread*> destroyedOn{nullptr};
    QObject::connect(heldByMedia.get(), &QObject::destroyed, [&destroyedOn] { destroyedOn = QThread::currentThread(); });
    QObject* const watched = heldByMedia.get();
    heldByMedia.reset();
    room->CreateMainDeviceSettingsController(false, std::nullopt);
    ASSERT_NE(room->GetPreviewTarget().get(), watched);
    replaced.set_value();
    media.join();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(destroyedOn.load(), QCoreApplication::instance()->thread());
    room->Terminate();
    QCoreApplication::processEvents();
}

} // namespace
