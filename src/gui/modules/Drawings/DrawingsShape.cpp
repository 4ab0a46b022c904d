/*
 * Builds pencil, eraser, line, ellipse and rectangle drawings from mouse input or received JSON,
 * paints them and writes them back as JSON. The base class turns a press into SetStartingPoint,
 * moves into SetEndPoint and a release into one commit, after which its handlers change the
 * geometry no more. The FromJSON functions fill a new shape instead and throw on numbers out of
 * range. An unreadable colour does not throw: it stays invalid until Paint deals with it.
 */
#include "modules/Drawings/DrawingsShape.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include "log/Logger.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsPathCulling.h"

using nlohmann::json;

namespace {

int64_t NowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// In microseconds, to match NowMicros: 21 ms, so a pencil stroke takes at most about 47 points a
// second.
constexpr int64_t kMinimumPointInterval = 21000;

int RoundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// QObject cannot be copied, so the base starts afresh: the copy has no parent and none of the
// original's signal connections. It does keep the id, and so stands for the same drawing.
DrawingsShape::DrawingsShape(const DrawingsShape& other)
    : QObject(), id_(other.id_), strokeWidth_(other.strokeWidth_), pressed_(other.pressed_),
      committed_(other.committed_)
{
}

// A left press outside clears pressed_, so the release that follows commits nothing. Other buttons
// return before pressed_ is touched and leave a stroke in progress as it is.
void DrawingsShape::MousePressEvent(QPointF position, Qt::MouseButton button, bool inside)
{
    if (button != Qt::LeftButton || committed_) {
        return;
    }
    if (inside) {
        SetStartingPoint(position.x(), position.y());
    }
    pressed_ = inside;
}

void DrawingsShape::MouseMoveEvent(QPointF position, Qt::MouseButton button, bool inside)
{
    if (button == Qt::LeftButton && inside && !committed_) {
        SetEndPoint(position.x(), position.y());
    }
}

void DrawingsShape::MouseReleaseEvent(QPointF, Qt::MouseButton, bool)
{
    if (!committed_ && pressed_) {
        CommitShape();
    }
    pressed_ = false;
}

void DrawingsShape::KeyPressEvent(QKeyEvent*) {}

void DrawingsShape::CommitShape()
{
    // Set before the signal, so that slots called directly find the shape already committed and a
    // mouse event they cause cannot commit it again.
    committed_ = true;
    Q_EMIT ShapeCommitted();
}

json DrawingsShape::Element(const char* className, json data) const
{
    return json{{"className", className}, {"data", std::move(data)}, {"id", id_}, {"controlId", id_}};
}

// Pencil.

DrawingsLinePath::DrawingsLinePath(const DrawingsLinePath& other)
    : DrawingsShape(other), path_(other.path_), color_(other.color_), lastPointTime_(other.lastPointTime_)
{
}

void DrawingsLinePath::SetStartingPoint(double x, double y)
{
    path_.clear();
    AddPoint({x, y});
    lastPointTime_ = NowMicros();
}

// Points that come too soon are dropped, not kept for later: after a press at 0 ms, a move at 10
// ms is lost and one at 25 ms is added.
void DrawingsLinePath::SetEndPoint(double x, double y)
{
    const int64_t now = NowMicros();
    if (now - lastPointTime_ >= kMinimumPointInterval) {
        AddPoint({x, y});
        lastPointTime_ = now;
    }
}

// Smooths the stroke: the remembered point becomes the control point of a quadratic curve that
// ends halfway to the new one, so the path lags behind the newest point. For (0,0), (10,0),
// (10,10) the first starts the path, the second is only remembered, and the third adds a curve
// bent by (10,0) and ending at (10,5).
void DrawingsLinePath::AddPoint(QPointF point)
{
    if (path_.elementCount() == 0) {
        path_.moveTo(point);
    } else if (lastPoint_ != QPointF(path_.elementAt(0))) {
        path_.quadTo(lastPoint_, (lastPoint_ + point) / 2);
    }
    lastPoint_ = point;
}

void DrawingsLinePath::MakeDot(QPointF centre)
{
    // The radius is fixed here, so strokeWidth_ must be set first.
    const int radius = RoundHalfAway(strokeWidth_ / 2);
    path_.addEllipse(centre, radius, radius);
    dot_ = true;
}

void DrawingsLinePath::MoveHorizontally(double dx)
{
    path_.translate(dx, 0);
    // The remembered point must move too: the next AddPoint bends its curve towards it and
    // compares it with the path's first element.
    lastPoint_ += QPointF(dx, 0);
}

void DrawingsLinePath::MouseReleaseEvent(QPointF position, Qt::MouseButton button, bool inside)
{
    // QPainterPath counts a lone starting point as empty, so a click without a drag ends up here.
    // The dot is made before the base handler commits, so ShapeCommitted finds it in place.
    if (inside && path_.isEmpty()) {
        MakeDot(position);
    }
    DrawingsShape::MouseReleaseEvent(position, button, inside);
}

json DrawingsLinePath::ToJSON()
{
    json pairs = json::array();
    // QPainterPath keeps a quadratic curve as a cubic of three elements, so control points are
    // sent as well as ends: AddPoint's example gives (0,0), (6.67,0), (10,1.67) and (10,5).
    for (int i = 0; i < path_.elementCount(); ++i) {
        const QPainterPath::Element element = path_.elementAt(i);
        pairs.push_back(json::array({element.x, element.y}));
    }
    return Element("LinePath", json{{"pointCoordinatePairs", std::move(pairs)},
                                    {"pointSize", strokeWidth_},
                                    {"pointColor", color_.ToRgbaString()},
                                    {"smooth", true},
                                    {"order", 3},
                                    {"tailSize", 3}});
}

void DrawingsLinePath::Paint(QPainter* painter)
{
    if (!painter->isActive() || path_.isEmpty() || strokeWidth_ <= 0 || !color_.isValid()) {
        return;
    }
    if (dot_) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color_);
        painter->drawPath(path_);
        return;
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(color_, strokeWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    StrokeVisiblePart(painter, color_.alpha() == 255);
}

// Expects the caller to have set pen, brush and composition mode. What is drawn depends on the
// painter's transformation and clip at this moment.
void DrawingsLinePath::StrokeVisiblePart(QPainter* painter, bool opaque)
{
    const DrawingsPathPieces pieces =
        DrawingsPathCulling::Cull(path_, DrawingsPathCulling::VisibleArea(*painter), strokeWidth_);
    if (pieces.cutShort && !cutShortLogged_) {
        cutShortLogged_ = true;
        LOG(Halvoren::Logger::Warning, "Drawings", "Path %s is painted in part: %d pieces, the most ink allowed",
            id_.c_str(), pieces.pieces);
    }
    if (opaque) {
        // Opaque runs may overlap: painting them one by one gives the same pixels, and keeps each
        // rasterisation small.
        for (const QPainterPath& run : pieces.runs)
            painter->drawPath(run);
        return;
    }
    // Translucent: one path, so that where runs overlap the colour is not laid twice.
    QPainterPath whole;
    for (const QPainterPath& run : pieces.runs)
        whole.addPath(run);
    painter->drawPath(whole);
}

std::shared_ptr<DrawingsLinePath> DrawingsLinePath::FromJSON(const json& data)
{
    auto shape = std::make_shared<DrawingsLinePath>();
    shape->color_ = DrawingsColor::FromString(data.at("pointColor").get<std::string>());
    const json& pairs = data.at("pointCoordinatePairs");
    if (!pairs.is_array()) {
        throw DrawingsJson::DrawingsValueError("pointCoordinatePairs is not an array");
    }
    if (pairs.empty()) {
        // An empty path is accepted, and pointSize is not even looked for.
        return shape;
    }
    if (pairs.size() > DrawingsJson::kMaxPathPoints) {
        throw DrawingsJson::DrawingsValueError("too many points: " + std::to_string(pairs.size()));
    }
    // Read as an integer toward zero, once the value is known to fit one.
    shape->strokeWidth_ = std::trunc(DrawingsJson::ReadStrokeWidth(data, "pointSize"));
    auto point = [](const json& pair) {
        // Entries past the second are ignored: [3, 4, 9] is the point (3, 4).
        if (!pair.is_array() || pair.size() < 2) {
            throw DrawingsJson::DrawingsValueError("point is not a pair: " + DrawingsJson::Dump(pair));
        }
        using DrawingsJson::kMaxCoordinate;
        return QPointF(DrawingsJson::ReadNumber(pair[0], "x", -kMaxCoordinate, kMaxCoordinate, true),
                       DrawingsJson::ReadNumber(pair[1], "y", -kMaxCoordinate, kMaxCoordinate, true));
    };
    if (pairs.size() == 1) {
        shape->MakeDot(point(pairs[0]));
        return shape;
    }
    for (const json& pair : pairs) {
        shape->AddPoint(point(pair));
    }
    return shape;
}

// Eraser.

json DrawingsErasedLinePath::ToJSON()
{
    json element = DrawingsLinePath::ToJSON();
    element["className"] = "ErasedLinePath";
    element["data"]["pointColor"] = "#000";
    return element;
}

void DrawingsErasedLinePath::Paint(QPainter* painter)
{
    if (!painter->isActive() || path_.isEmpty() || strokeWidth_ <= 0) {
        return;
    }
    const QPainter::CompositionMode previous = painter->compositionMode();
    // DestinationOut takes away what is already painted in proportion to the source's alpha, so
    // the pen must be opaque. The old mode is put back at the end, or shapes painted next would
    // erase as well.
    painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter->setBrush(Qt::NoBrush);
    // A device pixel wider on each side than it is kept: where its edge runs along a stroke's edge the
    // two antialiased edges would otherwise leave a faint outline of the stroke (each only part covers
    // the pixel). What is sent keeps its own width.
    const double scale = std::hypot(painter->worldTransform().m11(), painter->worldTransform().m12());
    // At a scale of 2 the pen grows by 1 unit, which is 2 device pixels, one on each side. A scale
    // of 0 adds nothing instead of dividing by zero.
    QPen pen(QColor(0, 0, 0), strokeWidth_ + (scale > 0 ? 2.0 / scale : 0.0));
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    StrokeVisiblePart(painter, true);
    painter->setCompositionMode(previous);
}

std::shared_ptr<DrawingsErasedLinePath> DrawingsErasedLinePath::FromJSON(const json& data)
{
    auto shape = std::make_shared<DrawingsErasedLinePath>(*DrawingsLinePath::FromJSON(data));
    shape->SetColor(QColor(0, 0, 0, 0));
    return shape;
}

// Line, arrow, dashed line.

void DrawingsLine::SetStartingPoint(double x, double y)
{
    x1_ = x2_ = x;
    y1_ = y2_ = y;
}

void DrawingsLine::SetEndPoint(double x, double y)
{
    x2_ = x;
    y2_ = y;
}

void DrawingsLine::MoveHorizontally(double dx)
{
    x1_ += dx;
    x2_ += dx;
}

int DrawingsLine::GetType()
{
    // The dash wins: a dashed line with an arrow reports Dash.
    if (dashLength_ != 0) {
        return static_cast<int>(DrawingsShapeType::Dash);
    }
    return static_cast<int>(arrow_ ? DrawingsShapeType::Arrow : DrawingsShapeType::DrawingsLine);
}

json DrawingsLine::ToJSON()
{
    const json dash = dashLength_ == 0 ? json(nullptr) : json::array({dashLength_, 2 * dashLength_});
    const json caps = arrow_ ? json::array({nullptr, "arrow"}) : json::array({nullptr, nullptr});
    return Element("Line", json{{"x1", x1_},
                                {"y1", y1_},
                                {"x2", x2_},
                                {"y2", y2_},
                                {"strokeWidth", strokeWidth_},
                                {"color", color_.ToRgbaString()},
                                {"capStyle", "round"},
                                {"dash", dash},
                                {"endCapShapes", caps}});
}

void DrawingsLine::Paint(QPainter* painter)
{
    if (!painter->isActive() || strokeWidth_ <= 0 || !color_.isValid()) {
        return;
    }
    QLineF line(x1_, y1_, x2_, y2_);
    const double length = line.length();
    // Without length there is no direction for the arrow head, and the shortening below would
    // divide by zero.
    if (length == 0) {
        return;
    }
    painter->setBrush(color_);
    QPen pen(color_, strokeWidth_);
    if (dashLength_ > 0) {
        // Qt counts the pattern in pen widths: a dashLength_ of 24 gives dashes of 2 and gaps of 4
        // widths, the one-to-two ratio that ToJSON sends.
        pen.setDashPattern({dashLength_ / 12.0, dashLength_ / 6.0});
    }
    if (arrow_) {
        // The head is an equilateral triangle with its tip at the line's end. With a width of 10
        // and a line from (0,0) to (100,0), side is 20 and the back corners lie at about
        // (82.7,-10) and (82.7,10).
        const double side = 2 * strokeWidth_;
        const double angle = line.angle() * std::numbers::pi / 180.0;
        const QPointF end = line.p2();
        const QPolygonF head({end,
                              end - side * QPointF(std::sin(angle + std::numbers::pi / 3),
                                                   std::cos(angle + std::numbers::pi / 3)),
                              end - side * QPointF(std::sin(angle + 2 * std::numbers::pi / 3),
                                                   std::cos(angle + 2 * std::numbers::pi / 3))});
        painter->setPen(QPen(color_, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter->drawPolygon(head);
        pen.setCapStyle(Qt::FlatCap);
        // The line stops one stroke width short, inside the head, so its flat end does not cover
        // the tip: in the example above it ends at x = 90.
        line.setP2(line.p1() + (line.p2() - line.p1()) * ((length - strokeWidth_) / length));
    } else {
        pen.setCapStyle(Qt::RoundCap);
    }
    painter->setPen(pen);
    painter->drawLine(line);
}

std::shared_ptr<DrawingsLine> DrawingsLine::FromJSON(const json& data)
{
    auto shape = std::make_shared<DrawingsLine>();
    shape->x1_ = DrawingsJson::ReadCoordinate(data, "x1");
    shape->x2_ = DrawingsJson::ReadCoordinate(data, "x2");
    shape->y1_ = DrawingsJson::ReadCoordinate(data, "y1");
    shape->y2_ = DrawingsJson::ReadCoordinate(data, "y2");
    shape->color_ = DrawingsColor::FromString(data.at("color").get<std::string>());
    const json& caps = data.at("endCapShapes");
    if (caps.is_object() && caps.size() > 1) {
        throw DrawingsJson::DrawingsValueError("endCapShapes is an object");
    }
    if (caps.is_array() && caps.size() > 1) {
        // Any second entry but null makes an arrow; its text is not compared with "arrow".
        shape->arrow_ = !caps[1].is_null();
    }
    const json& dash = data.at("dash");
    if (dash.is_array() && !dash.empty()) {
        // Only the first entry is read. The range check comes before the cast, since converting a
        // negative or huge number to unsigned int is undefined. Fractions are cut off: 7.9 gives
        // 7, and 0.5 gives 0, a solid line.
        shape->dashLength_ = static_cast<unsigned int>(
            DrawingsJson::ReadNumber(dash[0], "dash", 0.0, DrawingsJson::kMaxDashLength, true));
    } else if (!dash.is_null() && !(dash.is_array() || dash.is_object()) ) {
        throw DrawingsJson::DrawingsValueError("dash is neither null nor an array: " + DrawingsJson::Dump(dash));
    } else if (dash.is_object() && !dash.empty()) {
        throw DrawingsJson::DrawingsValueError("dash is an object: " + DrawingsJson::Dump(dash));
    }
    shape->strokeWidth_ = DrawingsJson::ReadStrokeWidth(data, "strokeWidth");
    return shape;
}

// Ellipse and rectangle.

void DrawingsBoxShape::SetStartingPoint(double x, double y)
{
    x_ = x;
    y_ = y;
    width_ = height_ = 0;
}

void DrawingsBoxShape::SetEndPoint(double x, double y)
{
    // Dragging left or up gives a negative size, which is kept and sent as it is; IntegerBox sorts
    // it out for painting.
    width_ = x - x_;
    height_ = y - y_;
}

json DrawingsBoxShape::BoxJSON(const char* className) const
{
    return Element(className, json{{"x", x_},
                                   {"y", y_},
                                   {"width", width_},
                                   {"height", height_},
                                   {"strokeColor", strokeColor_.ToRgbaString()},
                                   {"fillColor", fillColor_.ToRgbaString()},
                                   {"strokeWidth", strokeWidth_}});
}

void DrawingsBoxShape::ReadBox(const json& data)
{
    using DrawingsJson::kMaxCoordinate;
    // The corner comes first because the limits of the size depend on it: an x of 99000 allows
    // widths from -199000 to 1000.
    x_ = DrawingsJson::ReadCoordinate(data, "x");
    y_ = DrawingsJson::ReadCoordinate(data, "y");
    // The far edge stays within the coordinate range too, so the integer box below always fits.
    width_ = DrawingsJson::ReadNumber(data, "width", -kMaxCoordinate - x_, kMaxCoordinate - x_);
    height_ = DrawingsJson::ReadNumber(data, "height", -kMaxCoordinate - y_, kMaxCoordinate - y_);
    fillColor_ = DrawingsColor::FromString(data.at("fillColor").get<std::string>());
    strokeColor_ = DrawingsColor::FromString(data.at("strokeColor").get<std::string>());
    strokeWidth_ = DrawingsJson::ReadStrokeWidth(data, "strokeWidth");
}

// Moves the corner to the top left when a size is negative, and cuts fractions toward zero. An x
// of 100 with a width of -40 gives left 60 and width 40; a width of 0.9 gives 0, which Paint
// skips.
QRect DrawingsBoxShape::IntegerBox() const
{
    const int left = static_cast<int>(width_ < 0 ? x_ + width_ : x_);
    const int top = static_cast<int>(height_ < 0 ? y_ + height_ : y_);
    return {left, top, static_cast<int>(std::abs(width_)), static_cast<int>(std::abs(height_))};
}

void DrawingsEllipse::Paint(QPainter* painter)
{
    const QRect box = IntegerBox();
    // Both colours must be readable here, while the rectangle only needs its fill. A fully
    // transparent fill is still valid and leaves just the outline.
    if (!painter->isActive() || box.width() == 0 || box.height() == 0 || strokeWidth_ <= 0
        || !strokeColor_.isValid() || !fillColor_.isValid()) {
        return;
    }
    painter->setBrush(fillColor_);
    painter->setPen(QPen(strokeColor_, strokeWidth_));
    painter->drawEllipse(box);
}

std::shared_ptr<DrawingsEllipse> DrawingsEllipse::FromJSON(const json& data)
{
    auto shape = std::make_shared<DrawingsEllipse>();
    shape->ReadBox(data);
    return shape;
}

void DrawingsRectangle::Paint(QPainter* painter)
{
    const QRect box = IntegerBox();
    if (!painter->isActive() || box.width() == 0 || box.height() == 0 || strokeWidth_ <= 0
        || !fillColor_.isValid()) {
        return;
    }
    painter->setBrush(fillColor_);
    // An unreadable outline colour paints as opaque black.
    painter->setPen(QPen(strokeColor_.isValid() ? QColor(strokeColor_) : QColor(0, 0, 0), strokeWidth_,
                         Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The pen is centred on the box's edge, so half its width falls outside.
    painter->drawRect(box);
}

std::shared_ptr<DrawingsRectangle> DrawingsRectangle::FromJSON(const json& data)
{
    auto shape = std::make_shared<DrawingsRectangle>();
    shape->ReadBox(data);
    return shape;
}
