// Frames handed over from four media threads while the GUI thread adds and removes the streams they
// belong to, reads the items and delivers their queued signals. Run under ThreadSanitizer (label
// tsan) to show the hand-off is free of data races; here it shows nothing is lost or crashes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "gui/modules/Room/TestRoom.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

TEST(HandleVideoFrameRaceTest, FourMediaThreadsWhileStreamsComeAndGo)
{
    const auto room = TestRoom::Create();
    constexpr int kStreams = 8;
    constexpr int kThreads = 4;
    constexpr int kFramesPerThread = 20000;
    // The media threads go on until the GUI thread has added and removed streams this often beside
    // them: on a loaded machine the threads may otherwise be done before its first round.
    constexpr int kMinRounds = 64;
    std::vector<std::string> ids;
    for (int i = 0; i < kStreams; ++i) {
        ids.push_back(ParticipantId("user" + std::to_string(i)));
    }
    std::atomic<int> delivered{0};
    std::atomic<int> running{kThreads};
    std::atomic<int> rounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread's own few buffers, handed over in turn, as a decoder's pool does.
            std::vector<std::shared_ptr<VideoFrameBuffer>> pool;
            for (int i = 0; i < 3; ++i) {
                pool.push_back(std::make_shared<TestFrame>(64 * (t + 1), 36 * (i + 1)));
            }
            for (int n = 0; n < kFramesPerThread || rounds.load(std::memory_order_relaxed) < kMinRounds; ++n) {
                room->HandleVideoFrame(ids[(n + t) % kStreams], pool[n % pool.size()]);
                delivered.fetch_add(1, std::memory_order_relaxed);
            }
            running.fetch_sub(1);
        });
    }
    int round = 0;
    int frameSignals = 0;
    while (running.load() > 0) {
        const std::string& id = ids[round++ % kStreams];
        if (room->HasStream(id)) {
            room->RemoveStream(id);
        } else {
            const auto item = room->AddIncoming(id);
            QObject::connect(item.get(), &StreamItem::CurrentFrameChanged, item.get(),
                             [&frameSignals](const std::shared_ptr<VideoFrameBuffer>&) { ++frameSignals; });
        }
        for (const auto& item : room->GetStreams()) {
            (void)item->GetCurrentFrame();
            (void)item->GetSourceSize();
            (void)item->IsSourceReceivingFrames();
            (void)item->GetActualFrameRate();
            (void)item->GetSourceColorCharacteristics();
        }
        QCoreApplication::processEvents();
        rounds.store(round, std::memory_order_relaxed);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    QCoreApplication::processEvents();
    EXPECT_GE(delivered.load(), kThreads * kFramesPerThread);
    EXPECT_GE(round, kMinRounds);
    room->Terminate();
}

} // namespace
