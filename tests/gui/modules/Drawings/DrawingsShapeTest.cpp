// Drawing shapes: their JSON elements both ways, the reader's edges (received numbers are checked
// and bounded), and what they paint, probed in an image.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/Drawings/DrawingsSource.h"
#include "support/LogTail.h"

using nlohmann::json;

namespace {

const std::string kRed = "rgba(255, 0, 0, 1.000000)";

std::shared_ptr<DrawingsShape> Read(const json& element)
{
    static const std::map<std::string, std::function<std::shared_ptr<DrawingsShape>(const json&)>> readers{
        {"LinePath", [](const json& data) { return DrawingsLinePath::FromJSON(data); }},
        {"ErasedLinePath", [](const json& data) { return DrawingsErasedLinePath::FromJSON(data); }},
        {"Line", [](const json& data) { return DrawingsLine::FromJSON(data); }},
        {"Ellipse", [](const json& data) { return DrawingsEllipse::FromJSON(data); }},
        {"Rectangle", [](const json& data) { return DrawingsRectangle::FromJSON(data); }},
    };
    return readers.at(element.at("className").get<std::string>())(element.at("data"));
}

json Line(const json& changes)
{
    json data{{"x1", 10},        {"y1", 20},      {"x2", 110},       {"y2", 20}, {"strokeWidth", 4},
              {"color", kRed},   {"capStyle", "round"}, {"dash", nullptr}, {"endCapShapes", {nullptr, nullptr}}};
    if (changes.is_object()) {
        data.update(changes);
    }
    return data;
}

json Box(const json& changes)
{
    json data{{"x", 100}, {"y", 100}, {"width", -60}, {"height", -40}, {"strokeColor", kRed},
              {"fillColor", "rgba(0, 0, 255, 1.000000)"}, {"strokeWidth", 2}};
    if (changes.is_object()) {
        data.update(changes);
    }
    return data;
}

json Pencil(const json& pairs, const json& size = 6)
{
    return {{"pointCoordinatePairs", pairs}, {"pointSize", size}, {"pointColor", kRed},
            {"smooth", true},                {"order", 3},        {"tailSize", 3}};
}

TEST(DrawingsShapeTest, ElementsRoundTrip)
{
    DrawingsLine line;
    line.SetId("l");
    line.SetStartingPoint(10, 20);
    line.SetEndPoint(110.5, 40.25);
    line.SetStrokeWidth(4);
    line.SetColor(QColor(255, 0, 0));
    line.SetDashLength(20);
    line.SetIsArrow(true);
    DrawingsRectangle box;
    box.SetId("r");
    box.SetStartingPoint(100, 100);
    box.SetEndPoint(40, 60);
    box.SetStrokeWidth(2);
    box.SetStrokeColor(QColor(255, 0, 0));
    box.SetFillColor(QColor(0, 0, 255, 128));
    DrawingsLinePath pencil;
    pencil.SetId("p");
    pencil.SetStrokeWidth(6);
    pencil.SetColor(QColor(0, 255, 0));
    pencil.AddPoint({0, 0});
    pencil.AddPoint({10, 0});
    pencil.AddPoint({20, 10});

    for (DrawingsShape* shape : std::initializer_list<DrawingsShape*>{&line, &box}) {
        const json element = shape->ToJSON();
        EXPECT_EQ(element["id"], shape->GetId());
        EXPECT_EQ(element["controlId"], shape->GetId());
        const auto read = Read(element);
        EXPECT_EQ(read->ToJSON()["data"], element["data"]) << element.dump();
        EXPECT_EQ(read->GetType(), shape->GetType());
    }
    EXPECT_EQ(line.ToJSON()["data"]["dash"], json::array({20, 40}));
    EXPECT_EQ(line.ToJSON()["data"]["endCapShapes"], json::array({nullptr, "arrow"}));
    EXPECT_EQ(box.ToJSON()["data"]["width"], -60);
    EXPECT_EQ(box.ToJSON()["data"]["fillColor"], "rgba(0, 0, 255, 0.501961)");
    // A quadratic segment is kept as a cubic one: three pairs. A receiver rebuilds a path through
    // them, so the pencil's element is not read back as the same path.
    EXPECT_EQ(pencil.ToJSON()["data"]["pointCoordinatePairs"].size(), 4u);
    EXPECT_EQ(Read(pencil.ToJSON())->GetType(), pencil.GetType());
    DrawingsErasedLinePath eraser(pencil);
    EXPECT_EQ(eraser.ToJSON()["className"], "ErasedLinePath");
    EXPECT_EQ(eraser.ToJSON()["data"]["pointColor"], "#000");
}

struct ReaderCase {
    const char* name;
    json element;
    const char* outcome; // "ok", "json" (a JSON error) or "refused" (a checked value)
};

TEST(DrawingsShapeTest, ReaderEdges)
{
    const double huge = 1e300;
    const std::vector<ReaderCase> cases{
        {"plain line", {{"className", "Line"}, {"data", Line({})}}, "ok"},
        {"dash as a bare number", {{"className", "Line"}, {"data", Line({{"dash", 5}})}}, "refused"},
        {"dash empty object", {{"className", "Line"}, {"data", Line({{"dash", json::object()}})}}, "ok"},
        {"dash negative", {{"className", "Line"}, {"data", Line({{"dash", {-1, 2}}})}}, "refused"},
        {"dash beyond any unsigned", {{"className", "Line"}, {"data", Line({{"dash", {1e20, 2}}})}}, "refused"},
        {"cap shapes object", {{"className", "Line"}, {"data", Line({{"endCapShapes", {{"a", 1}, {"b", 2}}}})}},
         "refused"},
        {"missing stroke width", {{"className", "Line"}, {"data", [] { json d = Line({}); d.erase("strokeWidth"); return d; }()}},
         "json"},
        {"coordinate as text", {{"className", "Line"}, {"data", Line({{"x1", "10"}})}}, "refused"},
        {"coordinate as boolean", {{"className", "Line"}, {"data", Line({{"x1", true}})}}, "refused"},
        {"coordinate far out", {{"className", "Line"}, {"data", Line({{"x2", huge}})}}, "refused"},
        {"coordinate infinite", {{"className", "Line"}, {"data", Line({{"y1", std::numeric_limits<double>::infinity()}})}},
         "refused"},
        // Kept as received: a width of 0 or less paints nothing (below) but is no reading error.
        {"stroke width negative", {{"className", "Line"}, {"data", Line({{"strokeWidth", -1}})}}, "ok"},
        {"pencil point size negative", {{"className", "LinePath"}, {"data", Pencil({{0, 0}, {5, 5}}, -4)}}, "ok"},
        {"stroke width far below", {{"className", "Line"}, {"data", Line({{"strokeWidth", -1e9}})}}, "refused"},
        {"stroke width huge", {{"className", "Line"}, {"data", Line({{"strokeWidth", 1e9}})}}, "refused"},
        {"box", {{"className", "Rectangle"}, {"data", Box({})}}, "ok"},
        {"box reaching past the range", {{"className", "Ellipse"}, {"data", Box({{"x", 90000}, {"width", 20000}})}},
         "refused"},
        {"box width NaN-like text", {{"className", "Ellipse"}, {"data", Box({{"width", "nan"}})}}, "refused"},
        {"pencil", {{"className", "LinePath"}, {"data", Pencil({{0, 0}, {5, 5}, {9, 1}})}}, "ok"},
        {"pencil empty", {{"className", "LinePath"}, {"data", Pencil(json::array(), "not read")}}, "ok"},
        {"pencil point size beyond int", {{"className", "LinePath"}, {"data", Pencil({{0, 0}, {5, 5}}, 3e10)}},
         "refused"},
        {"pencil pair too short", {{"className", "LinePath"}, {"data", Pencil({{0, 0}, {5}})}}, "refused"},
        {"pencil point far out", {{"className", "LinePath"}, {"data", Pencil({{0, 0}, {5, -huge}})}}, "refused"},
        {"pencil too many points",
         {{"className", "LinePath"}, {"data", Pencil(json(std::vector<json>(DrawingsJson::kMaxPathPoints + 1, {1, 1})))}},
         "refused"},
    };
    for (const auto& c : cases) {
        std::string outcome = "ok";
        try {
            Read(c.element);
        } catch (const DrawingsJson::DrawingsValueError&) {
            outcome = "refused";
        } catch (const json::exception&) {
            outcome = "json";
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
}

TEST(DrawingsShapeTest, ReadValuesFollowTheirRules)
{
    const auto line = std::static_pointer_cast<DrawingsLine>(
        Read({{"className", "Line"}, {"data", Line({{"dash", {20, 40}}, {"endCapShapes", {nullptr, false}}})}}));
    EXPECT_EQ(line->GetDashLength(), 20u);
    EXPECT_TRUE(line->IsArrow());
    EXPECT_EQ(line->GetType(), 3);
    const auto oneCap = std::static_pointer_cast<DrawingsLine>(
        Read({{"className", "Line"}, {"data", Line({{"endCapShapes", {"arrow"}}})}}));
    EXPECT_FALSE(oneCap->IsArrow());
    EXPECT_EQ(oneCap->GetType(), 1);
    const auto dot = std::static_pointer_cast<DrawingsLinePath>(
        Read({{"className", "LinePath"}, {"data", Pencil({{50, 50}}, 7.9)}}));
    EXPECT_TRUE(dot->IsDot());
    EXPECT_EQ(dot->GetStrokeWidth(), 7);
    const auto empty = std::static_pointer_cast<DrawingsLinePath>(
        Read({{"className", "LinePath"}, {"data", Pencil(json::array())}}));
    EXPECT_EQ(empty->GetStrokeWidth(), 0);
    const auto eraser = std::static_pointer_cast<DrawingsErasedLinePath>(
        Read({{"className", "ErasedLinePath"}, {"data", Pencil({{1, 1}, {2, 2}})}}));
    EXPECT_EQ(eraser->GetColor(), QColor(0, 0, 0, 0));
}

// Paints one shape into a white 200 × 200 image.
QImage Paint(DrawingsShape& shape)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    shape.Paint(&painter);
    painter.end();
    return image;
}

bool IsColour(const QImage& image, int x, int y, QColor expected)
{
    const QColor pixel = image.pixelColor(x, y);
    return std::abs(pixel.red() - expected.red()) < 40 && std::abs(pixel.green() - expected.green()) < 40
        && std::abs(pixel.blue() - expected.blue()) < 40;
}

TEST(DrawingsShapeTest, ShapesPaintWhereTheyLie)
{
    auto ellipse = DrawingsEllipse::FromJSON(Box({}));
    const QImage ellipseImage = Paint(*ellipse);
    EXPECT_TRUE(IsColour(ellipseImage, 70, 80, Qt::blue)) << "inside, from (40, 60), 60 by 40";
    EXPECT_TRUE(IsColour(ellipseImage, 41, 61, Qt::white)) << "corner outside the ellipse";
    EXPECT_TRUE(IsColour(ellipseImage, 120, 80, Qt::white));

    auto rectangle = DrawingsRectangle::FromJSON(Box({{"strokeColor", "unreadable"}, {"strokeWidth", 6}}));
    const QImage rectangleImage = Paint(*rectangle);
    EXPECT_TRUE(IsColour(rectangleImage, 40, 80, Qt::black)) << "an unreadable outline paints black";
    EXPECT_TRUE(IsColour(rectangleImage, 70, 80, Qt::blue));

    auto line = DrawingsLine::FromJSON(Line({{"strokeWidth", 6}}));
    const QImage lineImage = Paint(*line);
    EXPECT_TRUE(IsColour(lineImage, 60, 20, Qt::red));
    EXPECT_TRUE(IsColour(lineImage, 60, 40, Qt::white));

    auto zeroLength = DrawingsLine::FromJSON(Line({{"x2", 10}}));
    const QImage nothing = Paint(*zeroLength);
    EXPECT_TRUE(IsColour(nothing, 10, 20, Qt::white));

    auto dot = DrawingsLinePath::FromJSON(Pencil({{150, 150}}, 20));
    const QImage dotImage = Paint(*dot);
    EXPECT_TRUE(IsColour(dotImage, 150, 150, Qt::red)) << "a received single point is a filled dot";
    EXPECT_TRUE(IsColour(dotImage, 150, 165, Qt::white));
}

// An eraser drawn over a stroke along the same points and at its width takes all of it, at the scale a
// tile paints in as at the canvas's own: no faint outline of the stroke's antialiased edges stays.
TEST(DrawingsShapeTest, AnEraserAlongAStrokeLeavesNoOutline)
{
    const json points = {{20, 30}, {100, 70}, {180, 160}, {60, 180}};
    for (const double scale : {1.0, 0.6}) {
        SCOPED_TRACE(scale);
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        DrawingsLinePath::FromJSON(Pencil(points, 12))->Paint(&painter);
        DrawingsErasedLinePath::FromJSON(Pencil(points, 12))->Paint(&painter);
        painter.end();
        int left = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                left = std::max(left, qAlpha(image.pixel(x, y)));
        EXPECT_LT(left, 8) << "the most of the stroke left anywhere, of 255";
    }
}

TEST(DrawingsShapeTest, ASourceLogsAndSkipsBadElementsAndKeepsTheRest)
{
    Halvoren::Test::LogTail log;
    DrawingsSource source;
    const std::vector<json> shapes{
        {{"className", "Line"}, {"controlId", "a"}, {"data", Line({})}},
        {{"className", "Circle"}, {"controlId", "b"}, {"data", Box({})}},
        {{"className", "Line"}, {"data", Line({})}},
        {{"className", "Line"}, {"controlId", "c"}, {"data", Line({{"x1", 1e200}})}},
        {{"className", "Rectangle"}, {"controlId", "d"}, {"data", Box({})}},
        {{"className", "Rectangle"}, {"controlId", "a"}, {"data", Box({})}},
    };
    source.AddDrawingsShapes("sender", shapes, false);
    std::vector<std::string> ids;
    for (const auto& shape : source.GetParticipantDrawings("sender")) {
        ids.push_back(shape->GetId());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "d"}));
    EXPECT_TRUE(log.Contains("Attempting to draw unsupported type Circle"));
    EXPECT_TRUE(log.Contains("JSON error parsing"));
    EXPECT_TRUE(log.Contains("JSON error parsing x1 out of range"));
}

// Shapes whose width is 0 or less are stored as received and paint nothing.
TEST(DrawingsShapeTest, ANonPositiveWidthIsKeptAndPaintsNothing)
{
    const std::vector<json> shapes{
        {{"className", "Line"}, {"controlId", "line"}, {"data", Line({{"strokeWidth", -3}})}},
        {{"className", "Rectangle"}, {"controlId", "box"}, {"data", Box({{"strokeWidth", -2}})}},
        {{"className", "LinePath"}, {"controlId", "dot"}, {"data", Pencil({{40, 40}}, -6)}},
        {{"className", "LinePath"}, {"controlId", "path"}, {"data", Pencil({{0, 0}, {50, 50}, {90, 10}}, 0)}},
    };
    DrawingsSource source;
    source.AddDrawingsShapes("sender", shapes, false);
    const auto kept = source.GetParticipantDrawings("sender");
    ASSERT_EQ(kept.size(), shapes.size());
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const auto& shape : kept) {
        shape->Paint(&painter);
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

// Every element that cannot be read, whatever the reader that refused it, is logged as a reading error
// and skipped; the next element is read.
TEST(DrawingsShapeTest, EveryUnreadableElementIsAJsonErrorLine)
{
    const struct {
        const char* name;
        const char* className;
        json data;
    } cases[] = {
        {"a bare dash length", "Line", Line({{"dash", 5}})},
        {"a number given as text", "Line", Line({{"x1", "10"}})},
        {"a boolean for a number", "Rectangle", Box({{"strokeWidth", true}})},
        {"points that are no array", "LinePath", Pencil(json::object())},
        {"a point that is no pair", "LinePath", Pencil({{1}, {2, 3}})},
        {"a font size without digits", "Text",
         {{"x", 1}, {"y", 2}, {"text", "Hi"}, {"color", kRed}, {"font", "px Arial"}}},
        {"a member missing", "Ellipse", Box({{"strokeWidth", nullptr}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Halvoren::Test::LogTail log;
        DrawingsSource source;
        source.AddDrawingsShapes("sender",
                                 {{{"className", c.className}, {"controlId", "bad"}, {"data", c.data}},
                                  {{"className", "Line"}, {"controlId", "good"}, {"data", Line({})}}},
                                 false);
        const auto shapes = source.GetParticipantDrawings("sender");
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0]->GetId(), "good");
        EXPECT_TRUE(log.Contains("JSON error parsing")) << log.Text();
    }
}

TEST(DrawingsShapeTest, AParticipantsShapesOnAStreamAreBounded)
{
    DrawingsSource source;
    std::vector<json> shapes;
    for (size_t i = 0; i < DrawingsSource::kMaxShapesPerParticipant + 10; ++i) {
        shapes.push_back({{"className", "Line"}, {"controlId", std::to_string(i)}, {"data", Line({})}});
    }
    source.AddDrawingsShapes("sender", shapes, false);
    source.AddDrawingsShapes("sender", {shapes.front()}, false);
    EXPECT_EQ(source.GetParticipantDrawings("sender").size(), DrawingsSource::kMaxShapesPerParticipant);
}

} // namespace
