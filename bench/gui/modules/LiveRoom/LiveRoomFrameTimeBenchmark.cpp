// Frame time of a 1080p window's pass without present, on lavapipe, showing the live room's stage area
// with 16 streams, each fed a new 720p frame every frame (30 frames a second for a 30 fps window): the
// stage's 4 x 4 grid of tiles, and the stage with the primary stream large under the card of tiles (a
// strip as wide as the window allows; tiles scrolled past show no video); against 16 bare video views
// in a 4 x 4 grid with no chrome. Only video changes between frames, so the QML scene should not be
// rendered again, only composited: the counter sceneRendersPerFrame shows it. Target: within 1.3x of
// the bare views.
// Qt offers no Vulkan on the offscreen platform: run under X,
//   VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json tests/support/run-under-xvfb.sh LiveRoomFrameTimeBenchmark
#include <QGuiApplication>
#include <QQuickItem>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "QmlItems.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/LiveRoom/ActiveSpeakerWrapperController.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "gui/OffscreenQmlScene.h"
#include "support/gui/OffscreenRenderHost.h"
#include "video/VideoFrameBuffer.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using namespace Halvoren;

namespace {

constexpr int kStreams = 16;
constexpr int kColumns = 4;
constexpr QSize kWindow(1920, 1080);

std::shared_ptr<YUV8FrameBuffer> Frame(uint8_t luma)
{
    auto frame = std::make_shared<YUV8FrameBuffer>(1280, 720, ChromaSubsampling::Subsampling420);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    std::memset(frame->GetDataY(), luma, size_t(frame->GetStrideY()) * 720);
    frame->colorCharacteristics = VideoColorCharacteristics::BT709();
    return frame;
}

enum class Mode { BareViews, Grid, StageAndStrip };

void FrameTime(benchmark::State& state, Mode mode)
{
    auto device = Render::VulkanContext::GetContext(0)->GetDevice();
    if (!device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    constexpr uint32_t kImages = 3;
    const char* document = mode == Mode::BareViews ? HALVOREN_GRID_SCENE : HALVOREN_STAGE_SCENE;
    Test::OffscreenQmlScene offscreen(device, kWindow, kImages, document);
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
    std::vector<VideoFrameController*> owned;
    if (mode == Mode::BareViews) {
        const QSizeF cell(kWindow.width() / kColumns, kWindow.height() / (kStreams / kColumns));
        for (int i = 0; i < kStreams; ++i) {
            auto* view = GUI::CreateController<VideoFrameController>(*scene->GetQmlEngine(),
                                                                     QUrl::fromLocalFile(HALVOREN_BARE_VIEW), root);
            if (!view) {
                state.SkipWithError("a view did not load");
                return;
            }
            view->setPosition(QPointF((i % kColumns) * cell.width(), (i / kColumns) * cell.height()));
            view->setSize(cell);
            view->SetVulkanWindow(&host, i == 0);
            views.push_back(view);
            owned.push_back(view);
        }
    } else {
        auto* layout = root->findChild<MainViewerLayoutController*>(QStringLiteral("mainViewerLayoutController"));
        auto* thumbnails = root->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController"));
        auto* stage = root->findChild<ActiveSpeakerWrapperController*>(QStringLiteral("activeSpeakerWrapper"));
        if (!layout || !thumbnails || !stage) {
            state.SkipWithError("the stage area lacks its controllers");
            return;
        }
        room->GetStreamsOrderingHandler()->SetMainViewerLayoutController(layout);
        layout->ForceMaxThumbnailsCount(kStreams);
        layout->ForceMainViewerLayout(mode == Mode::Grid ? MainViewerLayout::Grid : MainViewerLayout::ActiveSpeaker);
        for (int i = 0; i < kStreams; ++i)
            room->AddIncoming(Test::ParticipantId("p" + std::to_string(i)), "Participant " + std::to_string(i));
        thumbnails->Bind(room, nullptr);
        const auto tiles = thumbnails->GetTiles();
        if (tiles.size() != size_t(kStreams)) {
            state.SkipWithError("not a tile per stream");
            return;
        }
        for (size_t i = 0; i < tiles.size(); ++i) {
            tiles[i]->SetVulkanWindow(&host, i == 0);
            views.push_back(tiles[i]);
        }
        if (mode == Mode::StageAndStrip) {
            stage->SetStreamController(tiles.front());
            tiles.front()->SetAdditionalRenderTarget({stage, kFrameScaleModeFit, 1});
        }
    }
    // A ring of pictures per view, long enough that a picture is out of the view's queues before it
    // comes round again and gets its new time stamp.
    constexpr int kRing = 8;
    std::vector<std::shared_ptr<YUV8FrameBuffer>> pictures;
    for (int i = 0; i < kStreams * kRing; ++i)
        pictures.push_back(Frame(uint8_t(40 + (i % kRing) * 20)));
    uint32_t frame = 0;
    int64_t timestamp = 0;
    auto render = [&] {
        for (size_t v = 0; v < views.size(); ++v) {
            const auto& picture = pictures[v * kRing + frame % kRing];
            picture->timestamp = ++timestamp;
            views[v]->SetCurrentFrame(picture);
        }
        const bool first = frame == 0;
        return host.RenderFrame(frame++ % kImages, first);
    };
    // Long enough for the layout's animations (700 ms at most) to end before the count starts.
    for (int i = 0; i < 40; ++i) {
        render();
        QCoreApplication::processEvents();
    }
    int showingVideo = 0;
    for (auto* view : views)
        showingVideo += view->isVisible() ? 1 : 0;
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
    state.counters["viewsShown"] = showingVideo;
    for (auto* view : owned)
        delete view;
    if (auto* thumbnails = root->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController")))
        thumbnails->Bind(nullptr, nullptr);
    scene.reset();
    control.reset();
}

} // namespace

BENCHMARK_CAPTURE(FrameTime, BareViews, Mode::BareViews)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FrameTime, Grid, Mode::Grid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FrameTime, StageAndStrip, Mode::StageAndStrip)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Render::VulkanContext::DestroyAllContexts();
    return 0;
}
