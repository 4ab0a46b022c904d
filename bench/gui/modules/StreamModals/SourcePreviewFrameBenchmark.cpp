// The frame path of a source modal's preview: 2160p 10-bit 4:2:2 frames handed over on a producer
// thread, as a capture's frame thread does, through SourcePreview to its view, against the same
// frames posted straight to the same view (the least a view that lives on the GUI thread can be
// handed), in one offscreen scene on lavapipe. A frame's time runs from its hand-over until the
// window's frame that draws it has finished on the GPU; "toViewMs" is the part until the view's
// conversion thread has it queued for drawing. Each frame waits for the one before it to be drawn.
// "ratio" (and "toViewRatio") is the preview's time over the direct one's, the two taken in turns so
// that the machine's load falls on both alike (target: at most 1.1). "copiedFrames" counts the
// frames drawn that were not the very object handed over, that is copied or converted on the way
// (target: 0); "sceneRendersPerFrame" shows that a frame does not render the preview's QML again.
// Qt offers no Vulkan on the offscreen platform: the program starts itself again under the tests'
// Xvfb unless a display is set; on a machine with a GPU choose lavapipe with
//   VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json SourcePreviewFrameBenchmark
#include <QGuiApplication>
#include <QQuickItem>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "gui/OffscreenQmlScene.h"
#include "gui/UnderXvfb.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Renderer/VideoFrameVulkanRenderer.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "render/VulkanContext.h"
#include "video/VideoFrameBuffer.h"

using namespace Halvoren;

namespace {

using Clock = std::chrono::steady_clock;

constexpr QSize kWindow(1280, 720);
constexpr uint32_t kImages = 3;
// Long enough that a frame is out of every queue before it comes round again with a new time stamp.
constexpr int kRing = 4;

std::shared_ptr<YUV16FrameBuffer> Frame2160p(uint16_t luma)
{
    auto frame = std::make_shared<YUV16FrameBuffer>(3840, 2160, ChromaSubsampling::Subsampling422);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    std::fill_n(frame->GetDataY(), size_t(frame->GetStrideY()) * 2160, luma);
    frame->colorCharacteristics = VideoColorCharacteristics::BT709();
    return frame;
}

// The capture's frame thread: runs one hand-over at a time.
class Producer {
public:
    Producer() : thread_([this] { Loop(); }) {}
    ~Producer()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Run(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
        }
        wake_.notify_one();
    }

private:
    void Loop()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return quit_ || job_; });
            if (quit_)
                return;
            auto job = std::move(job_);
            job_ = nullptr;
            lock.unlock();
            job();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool quit_ = false;
    std::thread thread_;
};

enum class Path { Preview, Direct };

struct Timing {
    Clock::duration toView{};
    Clock::duration drawn{};
};

struct Setup {
    explicit Setup(std::shared_ptr<Render::Device> device) : offscreen(std::move(device), kWindow, kImages, HALVOREN_PREVIEW_SCENE)
    {
        if (!offscreen.Loaded())
            return;
        preview = offscreen.scene->GetRootItem()->findChild<SourcePreview*>(QStringLiteral("sourcePreview"));
        if (!preview)
            return;
        preview->BindView(&offscreen.host);
        view = preview->findChild<VideoFrameController*>(QStringLiteral("capturerController"));
        // What the capture's metadata reports of the source.
        preview->SetResolution(3840, 2160);
        for (int i = 0; i < kRing; ++i)
            ring.push_back(Frame2160p(uint16_t(200 + 100 * i)));
    }
    ~Setup()
    {
        producer.reset();
        offscreen.scene.reset();
        offscreen.control.reset();
    }
    bool Ready() const { return view && view->GetRenderer(); }

    // One frame from its hand-over to its drawing; false when a frame failed.
    bool Pass(Path path, Timing& timing)
    {
        const std::shared_ptr<VideoFrameBuffer> frame = ring[size_t(next % kRing)];
        frame->timestamp = ++next;
        const Clock::time_point start = Clock::now();
        if (path == Path::Preview) {
            producer->Run([this, frame] { preview->SetCurrentVideoFrame(frame); });
        } else {
            VideoFrameController* target = view;
            producer->Run([target, frame] {
                QMetaObject::invokeMethod(target, [target, frame] { target->SetCurrentFrame(frame); }, Qt::QueuedConnection);
            });
        }
        // Every step on the way posts to this thread, so the wait always wakes for the next one.
        while (view->GetProcessedFrameCount() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const Clock::time_point queued = Clock::now();
        const bool first = image == 0;
        if (!offscreen.host.RenderFrame(image++ % kImages, first))
            return false;
        timing.toView += queued - start;
        timing.drawn += Clock::now() - start;
        ++frames;
        if (view->GetRenderer()->GetCurrentFrame() != frame)
            ++copied;
        return true;
    }

    Test::OffscreenQmlScene offscreen;
    SourcePreview* preview = nullptr;
    VideoFrameController* view = nullptr;
    std::vector<std::shared_ptr<YUV16FrameBuffer>> ring;
    std::unique_ptr<Producer> producer = std::make_unique<Producer>();
    int64_t next = 0;
    uint32_t image = 0;
    long frames = 0;
    long copied = 0;
};

std::unique_ptr<Setup> shared;

// The scene, its view bound and warmed up (pipelines, textures, the first scene renders) by frames
// of both paths; null when it cannot be made.
Setup* Shared(benchmark::State& state)
{
    if (!shared) {
        auto device = Render::VulkanContext::GetContext(0)->GetDevice();
        if (!device) {
            state.SkipWithError("no Vulkan device");
            return nullptr;
        }
        shared = std::make_unique<Setup>(device);
        Timing warmUp;
        for (int i = 0; shared->Ready() && i < 8; ++i) {
            if (!shared->Pass(i % 2 ? Path::Direct : Path::Preview, warmUp)) {
                shared.reset();
                break;
            }
        }
    }
    if (!shared || !shared->Ready()) {
        state.SkipWithError("the preview's scene did not load or draw");
        return nullptr;
    }
    shared->frames = 0;
    shared->copied = 0;
    return shared.get();
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void FramePath(benchmark::State& state, Path path)
{
    Setup* setup = Shared(state);
    if (!setup)
        return;
    Timing total;
    for (auto _ : state) {
        Timing one;
        if (!setup->Pass(path, one)) {
            state.SkipWithError("a frame failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(one.drawn).count());
        total.toView += one.toView;
    }
    state.counters["toViewMs"] = Ms(total.toView) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["copiedFrames"] = double(setup->copied);
}

void Ratio(benchmark::State& state)
{
    Setup* setup = Shared(state);
    if (!setup)
        return;
    Timing preview, direct;
    const uint64_t rendersBefore = setup->offscreen.scene->GetSceneRenderCount();
    for (auto _ : state) {
        if (!setup->Pass(Path::Preview, preview) || !setup->Pass(Path::Direct, direct)) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    state.counters["ratio"] = Ms(preview.drawn) / Ms(direct.drawn);
    state.counters["toViewRatio"] = Ms(preview.toView) / Ms(direct.toView);
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["previewMs"] = Ms(preview.drawn) / n;
    state.counters["directMs"] = Ms(direct.drawn) / n;
    state.counters["copiedFrames"] = double(setup->copied);
    // Only the picture changes: the preview's QML is not rendered again for a frame.
    state.counters["sceneRendersPerFrame"] =
        double(setup->offscreen.scene->GetSceneRenderCount() - rendersBefore) / double(std::max<long>(1, setup->frames));
}

} // namespace

BENCHMARK_CAPTURE(FramePath, Preview, Path::Preview)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FramePath, Direct, Path::Direct)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ratio)->Unit(benchmark::kMillisecond)->MinTime(5.0);

int main(int argc, char** argv)
{
    if (!Halvoren::Bench::RunUnderXvfbUnlessDisplayed(argc, argv, false))
        return 1;
    {
        QGuiApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        shared.reset();
    }
    Render::VulkanContext::DestroyAllContexts();
    return 0;
}
