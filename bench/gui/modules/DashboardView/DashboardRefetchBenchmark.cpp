// Frame time of the dashboard's room grid after a refetch of 200 unchanged rooms, on lavapipe at 1080p:
// every applied fetch announces a new list of rows, which the grid's model compares with the rows it
// holds, keeping the tiles (masked card image, texts, menu button) of the rooms found again. Against
// it, in the same run, a plain repeater of 200 rectangles with the same card images made again from a
// new list. One iteration runs from the new rows (or the new list) to the frame that shows them, waited
// for on the GPU; the refetch's requests to the local fake service are not timed.
// Target: the dashboard within 2x of the plain grid. For scale, the same refetch with every room
// renamed, each tile told of its new row.
// Qt offers no Vulkan on the offscreen platform: run under X,
//   VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json tests/support/run-under-xvfb.sh DashboardRefetchBenchmark
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "config/ConnectionInfo.h"
#include "modules/DashboardView/DashboardState.h"
#include "gui/OffscreenQmlScene.h"
#include "render/VulkanContext.h"
#include "support/FakeService.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRooms = 200;
constexpr QSize kWindow(1920, 1080);
constexpr uint32_t kImages = 3;

QJsonArray Rooms(int generation)
{
    const QString suffix = generation > 0 ? QStringLiteral(" (%1)").arg(generation) : QString();
    QJsonArray rooms;
    for (int i = 0; i < kRooms; ++i) {
        const QString id = QStringLiteral("r-%1").arg(i, 4, 10, QLatin1Char('0'));
        rooms.append(QJsonObject{{"id", id}, {"hash", "hash-" + id}, {"display_name", "Room " + QString::number(i) + suffix},
                                 {"creator", QJsonObject{{"display_name", "Ines"}}}, {"created_at", "2024-01-01T00:00:00Z"},
                                 {"joined_at", QStringLiteral("2024-05-01T10:%1:00Z").arg(i % 60, 2, 10, QLatin1Char('0'))},
                                 {"participant_count", i % 7 == 0 ? "2" : "0"}, {"is_public", false}});
    }
    return rooms;
}

// Above 0, the rooms' names carry it: a new value renames every room.
std::atomic<int> nameGeneration{0};

// The fake service answers the same rooms every time, with all rights.
Test::FakeService& Service()
{
    static Test::FakeService* service = [] {
        auto* fake = new Test::FakeService();
        fake->SetFallback([](const Test::ReceivedRequest& request) -> std::optional<Test::FakeResponse> {
            const QString path = request.url.path();
            if (path.endsWith(QStringLiteral("dashboard/me/rooms")))
                return Test::FakeResponse::Data(Rooms(nameGeneration.load()));
            if (path.endsWith(QStringLiteral("permissions/me")))
                return Test::FakeResponse::Data(QJsonObject{{"room:update", QJsonObject{{"rooms", "*"}}}});
            return Test::FakeResponse::Data(QJsonArray());
        });
        Backend::BackendAPIService::Instance()->OverrideConnectionInfo(
            Configuration::ConnectionInfo{"127.0.0.1", fake->PortText(), "Halvoren benchmark", 2, {}});
        return fake;
    }();
    return *service;
}

Backend::AccountInfoEntity Account()
{
    return *Backend::AccountInfoEntity::Create(QJsonObject{{"id", "u-1"}, {"email", "noor@example.test"},
                                                           {"displayName", "Noor"}, {"deviceId", "d-1"},
                                                           {"isUserGuest", true}});
}

// A scene on its own offscreen host: the window's pass without present.
struct Scene {
    explicit Scene(const char* file) : offscreen(Render::VulkanContext::GetContext(0)->GetDevice(), kWindow, kImages, file)
    {
        offscreen.Loaded();
    }
    QQuickItem* Root() const { return offscreen.scene->GetRootItem().get(); }
    bool Render()
    {
        const bool first = frame == 0;
        return offscreen.host.RenderFrame(frame++ % kImages, first);
    }
    int Children(const char* name) const
    {
        auto* grid = Root()->findChild<QQuickItem*>(QString::fromUtf8(name));
        if (!grid) {
            // Inside the flickable the grid has no object parent: search the item tree.
            std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
                if (item->objectName() == QLatin1String(name))
                    return item;
                for (QQuickItem* child : item->childItems())
                    if (QQuickItem* found = find(child))
                        return found;
                return nullptr;
            };
            grid = find(Root());
        }
        // The repeater is a child item of the grid too.
        return grid ? int(grid->childItems().size()) - 1 : -1;
    }

    Test::OffscreenQmlScene offscreen;
    uint32_t frame = 0;
};

bool HaveDevice(benchmark::State& state)
{
    if (Render::VulkanContext::GetContext(0)->GetDevice())
        return true;
    state.SkipWithError("no Vulkan device");
    return false;
}

void Finish(benchmark::State& state, Scene& scene, uint64_t rendersBefore, double rebuildSeconds)
{
    state.counters["tiles"] = kRooms;
    state.counters["sceneRendersPerIteration"] =
        double(scene.offscreen.scene->GetSceneRenderCount() - rendersBefore) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["rebuild_ms"] = 1000.0 * rebuildSeconds / double(std::max<int64_t>(1, state.iterations()));
}

// The plain grid, made again from a new list of the same 200 entries.
void PlainRepeater(benchmark::State& state)
{
    if (!HaveDevice(state))
        return;
    Scene scene(HALVOREN_PLAIN_SCENE);
    if (!scene.Root()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    // Entries of the same rooms, told apart by a generation so that each list is a new model.
    int generation = 0;
    auto list = [&generation] {
        QVariantList rooms;
        ++generation;
        for (int i = 0; i < kRooms; ++i)
            rooms.append(QVariantMap{{"room", i}, {"generation", generation}});
        return rooms;
    };
    scene.Root()->setProperty("rooms", list());
    for (int i = 0; i < 6; ++i)
        scene.Render();
    if (scene.Children("plainGrid") != kRooms) {
        state.SkipWithError("the plain grid has not all its rectangles");
        return;
    }
    const uint64_t rendersBefore = scene.offscreen.scene->GetSceneRenderCount();
    double rebuild = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.Root()->setProperty("rooms", list());
        const auto made = Clock::now();
        if (!scene.Render()) {
            state.SkipWithError("a frame failed");
            break;
        }
        const auto end = Clock::now();
        rebuild += std::chrono::duration<double>(made - start).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    Finish(state, scene, rendersBefore, rebuild);
}

// The dashboard's grid on its real state, refetched from the fake service; renaming, each refetch
// renames every room.
void Refetch(benchmark::State& state, bool renaming)
{
    if (!HaveDevice(state))
        return;
    Service();
    nameGeneration = 0;
    // Made before the scene binds to it, so that this connection runs first and marks when the new
    // rows are announced, before the grid makes its tiles.
    const auto dashboard = std::make_shared<DashboardState>(Account());
    QQmlEngine::setObjectOwnership(dashboard.get(), QQmlEngine::CppOwnership);
    Clock::time_point announced;
    bool rowsChanged = false;
    QObject::connect(dashboard.get(), &DashboardState::DashboardRoomsChanged, [&] {
        announced = Clock::now();
        rowsChanged = true;
    });
    dashboard->FetchDashboardData(false);
    if (!Test::WaitFor([&] { return rowsChanged; }, 10000) || dashboard->GetRows().size() != kRooms) {
        state.SkipWithError("the rooms did not arrive");
        return;
    }
    Scene scene(HALVOREN_DASHBOARD_SCENE);
    if (!scene.Root()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    scene.Root()->setProperty("dashboardState", QVariant::fromValue<QObject*>(dashboard.get()));
    // Card images loaded, masks drawn once.
    for (int i = 0; i < 6; ++i)
        scene.Render();
    if (scene.Children("dashboardRoomGrid") != kRooms) {
        state.SkipWithError("the grid has not all its tiles");
        return;
    }
    const uint64_t rendersBefore = scene.offscreen.scene->GetSceneRenderCount();
    double rebuild = 0;
    for (auto _ : state) {
        rowsChanged = false;
        if (renaming)
            ++nameGeneration;
        dashboard->FetchDashboardData(false);
        // The grid makes its tiles inside the announcement; only the fetch's wait is outside the time.
        if (!Test::WaitFor([&] { return rowsChanged; }, 10000)) {
            state.SkipWithError("a refetch did not arrive");
            break;
        }
        const auto made = Clock::now();
        if (!scene.Render()) {
            state.SkipWithError("a frame failed");
            break;
        }
        const auto end = Clock::now();
        rebuild += std::chrono::duration<double>(made - announced).count();
        state.SetIterationTime(std::chrono::duration<double>(end - announced).count());
    }
    Finish(state, scene, rendersBefore, rebuild);
    if (scene.Children("dashboardRoomGrid") != kRooms)
        state.SkipWithError("tiles went missing");
}

void DashboardRefetch(benchmark::State& state)
{
    Refetch(state, false);
}

void DashboardRefetchRenamed(benchmark::State& state)
{
    Refetch(state, true);
}

} // namespace

BENCHMARK(PlainRepeater)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DashboardRefetch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DashboardRefetchRenamed)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    Test::SetUpTestHome();
    Test::TrustTestCertificateAuthority();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Render::VulkanContext::DestroyAllContexts();
    return 0;
}
