// Frame time of a 1080p window's pass without present, on lavapipe, showing 16 stream tiles in a 4 x 4
// grid, each fed a new 720p frame every frame (30 frames a second for a 30 fps window); against the
// same window with 16 bare video views and no tile chrome. The tiles' overlays do not change between
// frames, so the QML scene should not be rendered again, only composited: the counter
// sceneRendersPerFrame shows it. Target: the tiles within 1.3x of the bare views.
// Qt offers no Vulkan on the offscreen platform: run under X,
//   VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json tests/support/run-under-xvfb.sh StreamTileGridBenchmark
#include <QGuiApplication>
#include <QQuickItem>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "QmlItems.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "modules/Stream/StreamController.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "gui/OffscreenQmlScene.h"
#include "support/gui/OffscreenRenderHost.h"
#include "video/VideoFrameBuffer.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using namespace Halvoren;

namespace {

constexpr int kViews = 16;
constexpr int kColumns = 4;
constexpr QSize kWindow(1920, 1080);

std::shared_ptr<YUV8FrameBuffer> Frame(int64_t timestamp, uint8_t luma)
{
    auto frame = std::make_shared<YUV8FrameBuffer>(1280, 720, ChromaSubsampling::Subsampling420);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    std::memset(frame->GetDataY(), luma, size_t(frame->GetStrideY()) * 720);
    frame->colorCharacteristics = VideoColorCharacteristics::BT709();
    frame->timestamp = timestamp;
    return frame;
}

enum class Mode { BareViews, Tiles };

void FrameTime(benchmark::State& state, Mode mode)
{
    auto device = Render::VulkanContext::GetContext(0)->GetDevice();
    if (!device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    constexpr uint32_t kImages = 3;
    Test::OffscreenQmlScene offscreen(device, kWindow, kImages, HALVOREN_GRID_SCENE);
    if (!offscreen.Loaded()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    auto& host = offscreen.host;
    auto& control = offscreen.control;
    auto& scene = offscreen.scene;
    QQuickItem* root = scene->GetRootItem().get();
    auto room = Test::TestRoom::Create();
    std::vector<VideoFrameController*> views;
    const QSizeF cell(kWindow.width() / kColumns, kWindow.height() / (kViews / kColumns));
    for (int i = 0; i < kViews; ++i) {
        VideoFrameController* view = nullptr;
        if (mode == Mode::Tiles) {
            auto item = room->AddIncoming(Test::ParticipantId("p" + std::to_string(i)), "Participant " + std::to_string(i));
            view = StreamController::Create(scene->GetQmlEngine().get(), item, root, root, false);
        } else {
            view = GUI::CreateController<VideoFrameController>(*scene->GetQmlEngine(),
                                                               QUrl::fromLocalFile(HALVOREN_BARE_VIEW), root);
        }
        if (!view) {
            state.SkipWithError("a view did not load");
            return;
        }
        view->setPosition(QPointF((i % kColumns) * cell.width(), (i / kColumns) * cell.height()));
        view->setSize(cell);
        view->SetVulkanWindow(&host, i == 0);
        views.push_back(view);
    }
    // A ring of pictures per view, long enough that a picture is out of the view's queues before it
    // comes round again and gets its new time stamp.
    constexpr int kRing = 8;
    std::vector<std::shared_ptr<YUV8FrameBuffer>> pictures;
    for (int i = 0; i < kViews * kRing; ++i)
        pictures.push_back(Frame(0, uint8_t(40 + (i % kRing) * 20)));
    uint32_t frame = 0;
    int64_t timestamp = 0;
    auto render = [&] {
        for (int v = 0; v < kViews; ++v) {
            const auto& picture = pictures[size_t(v * kRing) + frame % kRing];
            picture->timestamp = ++timestamp;
            views[size_t(v)]->SetCurrentFrame(picture);
        }
        const bool first = frame == 0;
        return host.RenderFrame(frame++ % kImages, first);
    };
    for (int i = 0; i < 10; ++i)
        render();
    const uint64_t rendersBefore = scene->GetSceneRenderCount();
    for (auto _ : state) {
        if (!render()) {
            state.SkipWithError("a frame failed");
            break;
        }
    }
    state.counters["sceneRendersPerFrame"] =
        double(scene->GetSceneRenderCount() - rendersBefore) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (auto* view : views)
        delete view;
    scene.reset();
    control.reset();
}

} // namespace

BENCHMARK_CAPTURE(FrameTime, BareViews, Mode::BareViews)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FrameTime, Tiles, Mode::Tiles)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Render::VulkanContext::DestroyAllContexts();
    return 0;
}
