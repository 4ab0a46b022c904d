// Frame time of a video window's pass without present, on lavapipe, at 720p and 1080p: the QML scene
// unchanged, the scene changing every frame, and as the anchor the same pass drawing the same textured
// full-window quad with the scene's hooks cut off (no QML work at all). A frame is the window's order on
// the offscreen render host (hooks, uploads, pass) waited for on the GPU. Target: the unchanged scene
// renders no QML and costs within 1.2x of the anchor.
// Qt offers no Vulkan on the offscreen platform: run under X,
//   tests/support/run-under-xvfb.sh env QT_QPA_PLATFORM=xcb GuiFrameBenchmark
#include <QGuiApplication>
#include <QQuickItem>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "gui/OffscreenQmlScene.h"
#include "support/gui/OffscreenRenderHost.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using namespace Halvoren;

namespace {

enum class Mode { Anchor, Unchanged, Changing };

void FrameTime(benchmark::State& state, Mode mode)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    auto device = Render::VulkanContext::GetContext(0)->GetDevice();
    if (!device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    constexpr uint32_t kImages = 3;
    Test::OffscreenQmlScene offscreen(device, size, kImages, HALVOREN_OVERLAY);
    if (!offscreen.Loaded()) {
        state.SkipWithError("the overlay did not load");
        return;
    }
    auto& host = offscreen.host;
    auto& control = offscreen.control;
    auto& scene = offscreen.scene;
    uint32_t frame = 0;
    auto render = [&] {
        const bool first = frame == 0;
        return host.RenderFrame(frame++ % kImages, first);
    };
    // Pipeline, texture and the first scene render; the first frame tells the scene the pass is new.
    for (int i = 0; i < 6; ++i)
        render();
    if (mode == Mode::Anchor) {
        QObject::disconnect(host.GetRenderHooks(), &RenderHooks::WillRender, scene.get(), nullptr);
        QObject::disconnect(host.GetRenderHooks(), &RenderHooks::WillRecreateSwapChainIfNeeded, scene.get(), nullptr);
    }
    const uint64_t rendersBefore = scene->GetSceneRenderCount();
    qreal angle = 0;
    for (auto _ : state) {
        if (mode == Mode::Changing)
            scene->GetRootItem()->setProperty("angle", angle += 1);
        if (!render()) {
            state.SkipWithError("a frame failed");
            break;
        }
    }
    state.counters["sceneRendersPerFrame"] =
        double(scene->GetSceneRenderCount() - rendersBefore) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    scene.reset();
    control.reset();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK_CAPTURE(FrameTime, Anchor, Mode::Anchor)->Apply(Sizes);
BENCHMARK_CAPTURE(FrameTime, UnchangedScene, Mode::Unchanged)->Apply(Sizes);
BENCHMARK_CAPTURE(FrameTime, ChangingScene, Mode::Changing)->Apply(Sizes);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Render::VulkanContext::DestroyAllContexts();
    return 0;
}
