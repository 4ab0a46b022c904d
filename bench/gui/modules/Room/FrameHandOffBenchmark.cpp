// Decoded frames on their way from the media threads to the GUI thread: 1080p frames of 16 streams,
// one media thread each, through StreamRoom::HandleVideoFrame (item look-up, frame swap, rate
// measurement, CurrentFrameChanged queued to a GUI-thread receiver), against a bare queued signal
// carrying the same pointer to the same receiver. "ratio" is the hand-off's time over the bare
// signal's (target: at most 1.5). "allocations" counts the allocations of one frame's hand-off with
// no receiver connected, that is those of the room and the item alone (target: 0).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QUuid>
#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>

#include "capture/StreamIdentifier.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"
#include "AllocationCounter.h"
#include "gui/modules/Room/TestRoom.h"
#include "video/VideoFrameBuffer.h"

using namespace Halvoren;

namespace {

constexpr int kStreams = 16;
constexpr int kFramesPerStream = 64;

// A 1080p 8-bit 4:2:0 picture with its planes.
std::shared_ptr<VideoFrameBuffer> Make1080p()
{
    return std::make_shared<Test::TestFrame>(1920, 1080, kPixelFormatYUV8_420, 1920 * 1080 * 3 / 2);
}

// What a tile does with a frame: keeps the newest, on the GUI thread.
class Receiver : public QObject {
public:
    void Take(const std::shared_ptr<VideoFrameBuffer>& frame)
    {
        kept = frame;
        ++received;
    }
    std::shared_ptr<VideoFrameBuffer> kept;
    long received = 0;
};

// The baseline: one queued signal with the frame.
class BareSender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void FrameReady(std::shared_ptr<Halvoren::VideoFrameBuffer> frame);
};

struct Setup {
    std::shared_ptr<Test::TestRoom> room = Test::TestRoom::Create();
    std::vector<std::string> ids;
    std::vector<std::array<std::shared_ptr<VideoFrameBuffer>, 2>> frames;
    std::vector<std::unique_ptr<BareSender>> senders;
    Receiver receiver;

    Setup()
    {
        for (int i = 0; i < kStreams; ++i) {
            const std::string user = QUuid::createUuidV5(QUuid(), QString::number(i)).toString(QUuid::WithoutBraces).toStdString();
            ids.push_back(StreamIdentifier(StreamType::Participant, user, user, {}).ToString(true));
            const auto item = StreamItem::Create(room, ids.back(), StreamType::Participant, StreamDirection::Incoming,
                                                 "Participant", true, nullptr);
            room->AddStream(item);
            QObject::connect(item.get(), &StreamItem::CurrentFrameChanged, &receiver, &Receiver::Take);
            frames.push_back({Make1080p(), Make1080p()});
            senders.push_back(std::make_unique<BareSender>());
            QObject::connect(senders.back().get(), &BareSender::FrameReady, &receiver, &Receiver::Take);
        }
    }

    // Every stream's thread hands over its frames; returns once the GUI thread has received them all.
    template <typename HandOver>
    std::chrono::steady_clock::duration Run(HandOver handOver)
    {
        const long target = receiver.received + long(kStreams) * kFramesPerStream;
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int s = 0; s < kStreams; ++s) {
            threads.emplace_back([&, s] {
                for (int n = 0; n < kFramesPerStream; ++n) {
                    handOver(s, frames[s][n % 2]);
                }
            });
        }
        while (receiver.received < target) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        for (auto& thread : threads) {
            thread.join();
        }
        return elapsed;
    }
    auto HandOff()
    {
        return Run([this](int s, const std::shared_ptr<VideoFrameBuffer>& frame) { room->HandleVideoFrame(ids[s], frame); });
    }
    auto Bare()
    {
        return Run([this](int s, const std::shared_ptr<VideoFrameBuffer>& frame) { Q_EMIT senders[s]->FrameReady(frame); });
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void HandleVideoFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(std::chrono::duration<double>(Shared().HandOff()).count());
    }
    state.SetItemsProcessed(state.iterations() * kStreams * kFramesPerStream);
}

void BareQueuedSignal(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(std::chrono::duration<double>(Shared().Bare()).count());
    }
    state.SetItemsProcessed(state.iterations() * kStreams * kFramesPerStream);
}

// Both in turns, so the ratio does not depend on the machine's load at the time.
void Ratio(benchmark::State& state)
{
    std::chrono::steady_clock::duration handOff{}, bare{};
    for (auto _ : state) {
        handOff += Shared().HandOff();
        bare += Shared().Bare();
    }
    state.counters["ratio"] = std::chrono::duration<double>(handOff).count() / std::chrono::duration<double>(bare).count();
}

void Allocations(benchmark::State& state)
{
    const auto room = Test::TestRoom::Create();
    const std::string& id = Shared().ids[0];
    room->AddStream(StreamItem::Create(room, id, StreamType::Participant, StreamDirection::Incoming, "P", true, nullptr));
    const auto& pair = Shared().frames[0];
    room->HandleVideoFrame(id, pair[1]); // the first frame logs that frames arrive
    long frames = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = Bench::allocationCount.load(std::memory_order_relaxed);
        room->HandleVideoFrame(id, pair[frames % 2]);
        allocations += Bench::allocationCount.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    state.counters["allocations"] = double(allocations) / double(frames);
}

} // namespace

BENCHMARK(HandleVideoFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BareQueuedSignal)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ratio)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Allocations);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "FrameHandOffBenchmark.moc"
