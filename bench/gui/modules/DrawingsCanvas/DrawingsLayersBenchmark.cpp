// A 1080p tile's drawing layers: 16 participants with 200 shapes each (ten pencil paths of 2,000 points
// among them), each participant painted by its own layer into its own image as Qt Quick has it paint,
// against QPainter drawing the same shapes into one QImage directly. "ratio" is the layers' time over
// the direct painting's (target: at most 1.2). Also one received broadcast carrying a pencil path at the
// bounds put on received drawings (the most points, every one at a corner of the coordinate range, the
// widest stroke), and one whose segments all cross the picture: read, stored and painted by its layer.
// Stroked whole, either took QPainter minutes; "pieces" is what the painter is given of it.
// And one received participant's layer filled to its paint budget by a peer sending shapes each within
// the bounds (broad strokes, thin paths scattered over the picture, long hand-drawn paths, filled boxes,
// the most short lines): "tile" is its painting time over the direct painting of the whole 16-participant
// tile above (target: at most 1.2), "shapes" how many the budget let in.
// Run offscreen: QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <chrono>

#include <QGuiApplication>
#include <QPainter>
#include <QQmlEngine>

#include "Utils.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsPaintBudget.h"
#include "modules/Drawings/DrawingsPathCulling.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/DrawingsCanvas/DrawingsCanvasMapping.h"
#include "modules/DrawingsCanvas/DrawingsCanvasParticipantController.h"

using namespace Halvoren;
using nlohmann::json;

namespace {

constexpr int kParticipants = 16;
constexpr int kShapesEach = 200;
constexpr int kLongPathsEach = 10;
constexpr int kLongPathPoints = 2000;
const QSize kTile(1920, 1080);
constexpr size_t kBoundsPathPoints = DrawingsJson::kMaxPathPoints;

QColor ColourOf(int participant)
{
    return QColor::fromHsv((participant * 23) % 360, 200, 230);
}

// A participant's shapes, in canvas units (1280 x 720 for a 16:9 stream), spread over the picture.
std::vector<std::shared_ptr<DrawingsShape>> MakeShapes(int participant)
{
    std::vector<std::shared_ptr<DrawingsShape>> shapes;
    const QColor colour = ColourOf(participant);
    for (int i = 0; i < kShapesEach; ++i) {
        const double x = (i * 37 + participant * 71) % 1200;
        const double y = (i * 53 + participant * 29) % 680;
        std::shared_ptr<DrawingsShape> shape;
        if (i < kLongPathsEach || i % 4 == 0) {
            auto path = std::make_shared<DrawingsLinePath>();
            path->SetColor(colour);
            path->SetStrokeWidth(6);
            const int points = i < kLongPathsEach ? kLongPathPoints : 40;
            for (int p = 0; p < points; ++p) {
                path->AddPoint({std::fmod(x + p * 0.6, 1280.0), y + 30 * std::sin(p * 0.05)});
            }
            shape = path;
        } else if (i % 4 == 1) {
            auto line = std::make_shared<DrawingsLine>();
            line->SetStartingPoint(x, y);
            line->SetEndPoint(x + 60, y + 25);
            line->SetStrokeWidth(4);
            line->SetColor(colour);
            line->SetIsArrow(i % 8 == 1);
            shape = line;
        } else if (i % 4 == 2) {
            auto ellipse = std::make_shared<DrawingsEllipse>();
            ellipse->SetStartingPoint(x, y);
            ellipse->SetEndPoint(x + 50, y + 30);
            ellipse->SetStrokeWidth(4);
            ellipse->SetStrokeColor(colour);
            ellipse->SetFillColor(QColor(0, 0, 0, 0));
            shape = ellipse;
        } else {
            auto rectangle = std::make_shared<DrawingsRectangle>();
            rectangle->SetStartingPoint(x, y);
            rectangle->SetEndPoint(x + 40, y + 40);
            rectangle->SetStrokeWidth(4);
            rectangle->SetStrokeColor(colour);
            rectangle->SetFillColor(colour.lighter());
            shape = rectangle;
        }
        shape->SetId("p" + std::to_string(participant) + "-" + std::to_string(i));
        shapes.push_back(shape);
    }
    return shapes;
}

std::string ParticipantKey(int participant)
{
    return Test::ParticipantId("participant " + std::to_string(participant));
}

// A room with one 1080p stream carrying every participant's shapes, and its canvas and layers.
struct Tile {
    Tile()
    {
        GUI::PrepareQmlEngine(engine);
        room->SetUserID(Test::UserId("me"));
        stream = room->AddIncoming(Test::ParticipantId("presenter"), "Presenter");
        stream->SetCurrentFrame(std::make_shared<Test::TestFrame>(kTile.width(), kTile.height()));
        canvas.setSize(kTile);
        canvas.SetScaleMode(kFrameScaleModeFit);
        canvas.SetStream(stream);
        for (int participant = 0; participant < kParticipants; ++participant) {
            for (const auto& shape : MakeShapes(participant)) {
                stream->AddDrawingsShape(ParticipantKey(participant), false, shape);
            }
        }
        for (int participant = 0; participant < kParticipants; ++participant) {
            layers.emplace_back(DrawingsCanvasParticipantController::Create(&engine, &canvas, ParticipantKey(participant)));
            layers.back()->setSize(kTile);
            images.emplace_back(kTile, QImage::Format_ARGB32_Premultiplied);
        }
    }

    QQmlEngine engine;
    std::shared_ptr<Test::TestRoom> room = Test::TestRoom::Create();
    std::shared_ptr<StreamItem> stream;
    DrawingsCanvasController canvas;
    std::vector<std::unique_ptr<DrawingsCanvasParticipantController>> layers;
    std::vector<QImage> images;
};

// Kept to the end of the process: its items may not outlive the application object.
Tile& SharedTile()
{
    static Tile* tile = new Tile;
    return *tile;
}

// Seconds per iteration of the direct painting, for the layers' ratio (the direct benchmark runs first).
double directSeconds = 0;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DirectPainting(benchmark::State& state)
{
    auto& tile = SharedTile();
    std::vector<std::vector<std::shared_ptr<DrawingsShape>>> shapes;
    for (int participant = 0; participant < kParticipants; ++participant) {
        shapes.push_back(tile.stream->GetParticipantDrawings(ParticipantKey(participant)));
    }
    QImage image(kTile, QImage::Format_ARGB32_Premultiplied);
    const auto mapping = DrawingsCanvasMapping::For(kTile, kTile, kFrameScaleModeFit);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        mapping->SetUpPainter(&painter);
        for (const auto& list : shapes) {
            for (const auto& shape : list) {
                shape->Paint(&painter);
            }
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    directSeconds = SecondsSince(start) / static_cast<double>(state.iterations());
}

void BM_LayersPainting(benchmark::State& state)
{
    auto& tile = SharedTile();
    // The test stream has no media connection, so its video never counts as shown and a hidden layer
    // paints nothing: shown here, and checked, so that the figure is the layers' painting.
    tile.canvas.setVisible(true);
    for (const auto& layer : tile.layers) {
        if (!layer->isVisible()) {
            state.SkipWithError("a layer is not shown");
            return;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < tile.layers.size(); ++i) {
            QImage& image = tile.images[i];
            image.fill(Qt::transparent);
            QPainter painter(&image);
            tile.layers[i]->paint(&painter);
        }
        benchmark::DoNotOptimize(tile.images.front().constBits());
    }
    if (directSeconds > 0) {
        state.counters["ratio"] = SecondsSince(start) / static_cast<double>(state.iterations()) / directSeconds;
    }
}

// A received pencil path at the bounds: every coordinate at a limit, the widest stroke, the most points.
std::string BoundsBroadcast(const std::string& streamId, bool scattered)
{
    json pairs = json::array();
    for (size_t i = 0; i < kBoundsPathPoints; ++i) {
        if (scattered)
            pairs.push_back(json::array({static_cast<double>((i * 7919) % 1280), static_cast<double>((i * 104729) % 720)}));
        else
            pairs.push_back(json::array({(i % 2 ? 1 : -1) * DrawingsJson::kMaxCoordinate,
                                         (i % 4 < 2 ? 1 : -1) * DrawingsJson::kMaxCoordinate}));
    }
    const json path{{"className", "LinePath"},
                    {"controlId", "bounds"},
                    {"id", "bounds"},
                    {"data",
                     {{"pointCoordinatePairs", pairs},
                      {"pointSize", DrawingsJson::kMaxStrokeWidth},
                      {"pointColor", "rgba(0, 255, 0, 1.000000)"},
                      {"smooth", true},
                      {"order", 3},
                      {"tailSize", 3}}}};
    return DrawingsJson::Dump(json{{"type", "draw-canvas-broadcast"},
                                   {"streamId", streamId},
                                   {"streamType", "basic"},
                                   {"message", {{"clearCanvas", true}, {"clearAllCanvas", false}, {"shapes", {path}}}}});
}

void BM_ReceivedBroadcastAtBounds(benchmark::State& state)
{
    auto& tile = SharedTile();
    const std::string sender = Test::ParticipantId("sender");
    const std::string text = BoundsBroadcast(tile.stream->GetKey(), state.range(0) != 0);
    auto* layer = DrawingsCanvasParticipantController::Create(&tile.engine, &tile.canvas, sender);
    layer->setSize(kTile);
    QImage image(kTile, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The sender's earlier copy is replaced ("clearCanvas"), as a re-broadcast does.
        tile.room->OnDataChannelMessage(DataChannelMessage(sender, text));
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layer->paint(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
    const auto shapes = tile.stream->GetParticipantDrawings(sender);
    state.counters["shapes"] = static_cast<double>(shapes.size());
    if (const auto path = shapes.empty() ? nullptr : std::dynamic_pointer_cast<DrawingsLinePath>(shapes.front())) {
        state.counters["pieces"] =
            DrawingsPathCulling::Cull(path->GetPath(), QRectF(0, 0, 1280, 720), path->GetStrokeWidth()).pieces;
    }
    delete layer;
}

// What a peer filling its budget may send: many shapes, each within the received bounds.
std::vector<json> BudgetFilling(int kind)
{
    std::vector<json> elements;
    const QColor colour(0, 160, 255);
    for (int i = 0; elements.size() < 5000; ++i) {
        std::shared_ptr<DrawingsShape> shape;
        json data;
        if (kind == 0) {
            auto line = std::make_shared<DrawingsLine>();
            line->SetStartingPoint(0, i % 720);
            line->SetEndPoint(1280, (i * 7) % 720);
            line->SetStrokeWidth(100);
            line->SetColor(colour);
            shape = line;
        } else if (kind == 1 || kind == 2) {
            // Built as received: every point a pair of the element, as many as a path may carry.
            json pairs = json::array();
            const size_t points = kind == 1 ? kBoundsPathPoints : kLongPathPoints;
            for (size_t p = 0; p < points; ++p) {
                if (kind == 1)
                    pairs.push_back({static_cast<double>((p * 7919 + i * 13) % 1280), static_cast<double>((p * 104729 + i) % 720)});
                else
                    pairs.push_back({std::fmod(i * 17 + p * 0.6, 1280.0), (i * 31) % 680 + 30 * std::sin(p * 0.05)});
            }
            data = {{"pointCoordinatePairs", pairs},
                    {"pointSize", 6},
                    {"pointColor", "rgba(0, 160, 255, 1.000000)"},
                    {"smooth", true},
                    {"order", 3},
                    {"tailSize", 3}};
            shape = DrawingsLinePath::FromJSON(data);
        } else if (kind == 3) {
            auto box = std::make_shared<DrawingsRectangle>();
            box->SetStartingPoint(-1000, -1000);
            box->SetEndPoint(3000, 3000);
            box->SetStrokeWidth(10);
            box->SetStrokeColor(colour);
            box->SetFillColor(QColor(0, 160, 255, 128));
            shape = box;
        } else {
            auto line = std::make_shared<DrawingsLine>();
            line->SetStartingPoint((i * 37) % 1280, (i * 53) % 720);
            line->SetEndPoint((i * 37) % 1280 + 60, (i * 53) % 720 + 25);
            line->SetStrokeWidth(4);
            line->SetColor(colour);
            shape = line;
        }
        const std::string id = "budget-" + std::to_string(i);
        shape->SetId(id);
        // A path's element carries its points as sent, not the smoothed curve it was read into.
        elements.push_back(data.is_null() ? shape->ToJSON()
                                          : json{{"className", "LinePath"}, {"controlId", id}, {"id", id}, {"data", data}});
        // Enough to reach the budget: the rest would only be dropped.
        if (kind != 4 && static_cast<double>(elements.size()) * DrawingsPaintBudget::InkOf(*shape)
                > 1.5 * DrawingsPaintBudget::ParticipantBudget())
            break;
    }
    return elements;
}

void BM_LayerAtBudget(benchmark::State& state)
{
    auto& tile = SharedTile();
    const std::string sender = Test::ParticipantId("budget " + std::to_string(state.range(0)));
    // Shown whatever the test stream's state by now: the painting is what is measured.
    tile.canvas.setVisible(true);
    auto* layer = DrawingsCanvasParticipantController::Create(&tile.engine, &tile.canvas, sender);
    layer->setSize(kTile);
    tile.stream->AddDrawingsShapes(sender, BudgetFilling(static_cast<int>(state.range(0))), true);
    if (!layer->isVisible())
        state.SkipWithError("the layer is not shown");
    QImage image(kTile, QImage::Format_ARGB32_Premultiplied);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layer->paint(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
    if (directSeconds > 0) {
        state.counters["tile"] = SecondsSince(start) / static_cast<double>(state.iterations()) / directSeconds;
    }
    state.counters["shapes"] = static_cast<double>(tile.stream->GetParticipantDrawings(sender).size());
    tile.stream->ClearDrawings(sender);
    delete layer;
}

} // namespace

BENCHMARK(BM_DirectPainting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayersPainting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivedBroadcastAtBounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// 0 broad strokes, 1 thin scattered paths, 2 hand-drawn paths, 3 filled boxes over the picture, 4 short lines.
BENCHMARK(BM_LayerAtBudget)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
