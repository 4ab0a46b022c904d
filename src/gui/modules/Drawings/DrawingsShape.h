#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <nlohmann/json.hpp>

#include "modules/Drawings/DrawingsColor.h"
#include "modules/Drawings/DrawingsShapeType.h"

class QKeyEvent;
class QPainter;

// One drawing over a stream, in drawing-canvas units (the web client's canvas for the stream's aspect
// ratio, origin at the picture's top left). A shape is changed only while it is drawn, then only read.
// GUI thread.
class DrawingsShape : public QObject {
    Q_OBJECT
public:
    DrawingsShape() = default;
    DrawingsShape(const DrawingsShape& other);

    virtual void SetStartingPoint(double x, double y) = 0;
    virtual void SetEndPoint(double x, double y) = 0;
    // One element of a broadcast's "shapes" array.
    virtual nlohmann::json ToJSON() = 0;
    virtual void Paint(QPainter* painter) = 0;
    virtual int GetType() = 0;
    virtual void MousePressEvent(QPointF position, Qt::MouseButton button, bool inside);
    virtual void MouseReleaseEvent(QPointF position, Qt::MouseButton button, bool inside);
    virtual void MouseMoveEvent(QPointF position, Qt::MouseButton button, bool inside);
    virtual void KeyPressEvent(QKeyEvent* event);
    virtual void CommitShape();
    // Whether a mirror would turn it round (a stroke, a line): over a mirrored picture such a shape is
    // drawn as it shows, then moved unturned over the same part of the picture, so that an L drawn
    // there reaches the others as an L. A box or an ellipse reads the same either way.
    virtual bool IsHanded() const { return false; }
    // Its extent in canvas units, and a move sideways; only handed shapes are asked.
    virtual QRectF GetBounds() const { return {}; }
    virtual void MoveHorizontally(double) {}

    void SetId(const std::string& id) { id_ = id; }
    const std::string& GetId() const { return id_; }
    void SetStrokeWidth(double width) { strokeWidth_ = width; }
    double GetStrokeWidth() const { return strokeWidth_; }
    bool Equals(const DrawingsShape& other) const { return id_ == other.id_; }
    bool IsCommitted() const { return committed_; }

Q_SIGNALS:
    void ShapeCommitted();

protected:
    nlohmann::json Element(const char* className, nlohmann::json data) const;

    std::string id_;
    double strokeWidth_ = 0;
    bool pressed_ = false;
    bool committed_ = false;
};

// The pencil: a smoothed path through the points taken at most every 21 ms.
class DrawingsLinePath : public DrawingsShape {
    Q_OBJECT
public:
    DrawingsLinePath() = default;
    DrawingsLinePath(const DrawingsLinePath& other);

    void SetStartingPoint(double x, double y) override;
    void SetEndPoint(double x, double y) override;
    nlohmann::json ToJSON() override;
    void Paint(QPainter* painter) override;
    int GetType() override { return static_cast<int>(DrawingsShapeType::DrawingsLinePath); }
    void MouseReleaseEvent(QPointF position, Qt::MouseButton button, bool inside) override;
    bool IsHanded() const override { return true; }
    QRectF GetBounds() const override { return path_.boundingRect(); }
    void MoveHorizontally(double dx) override;

    void SetColor(const DrawingsColor& color) { color_ = color; }
    DrawingsColor GetColor() const { return color_; }
    void AddPoint(QPointF point);
    const QPainterPath& GetPath() const { return path_; }
    bool IsDot() const { return dot_; }

    static std::shared_ptr<DrawingsLinePath> FromJSON(const nlohmann::json& data);

protected:
    void MakeDot(QPointF centre);
    // Strokes with the painter's pen what of the path can show; see DrawingsPathCulling.
    void StrokeVisiblePart(QPainter* painter, bool opaque);

    QPainterPath path_;
    QPointF lastPoint_;
    DrawingsColor color_;
    bool dot_ = false;
    int64_t lastPointTime_ = 0;
    bool cutShortLogged_ = false;
};

// The eraser: a pencil stroke that removes its author's earlier drawings where it passes.
class DrawingsErasedLinePath : public DrawingsLinePath {
    Q_OBJECT
public:
    DrawingsErasedLinePath() = default;
    explicit DrawingsErasedLinePath(const DrawingsLinePath& path) : DrawingsLinePath(path) {}

    nlohmann::json ToJSON() override;
    void Paint(QPainter* painter) override;
    int GetType() override { return static_cast<int>(DrawingsShapeType::DrawingsErasedLinePath); }

    static std::shared_ptr<DrawingsErasedLinePath> FromJSON(const nlohmann::json& data);
};

// A straight line, an arrow or a dashed line.
class DrawingsLine : public DrawingsShape {
    Q_OBJECT
public:
    void SetStartingPoint(double x, double y) override;
    void SetEndPoint(double x, double y) override;
    nlohmann::json ToJSON() override;
    void Paint(QPainter* painter) override;
    int GetType() override;
    virtual void SetColor(const DrawingsColor& color) { color_ = color; }
    bool IsHanded() const override { return true; }
    QRectF GetBounds() const override { return QRectF(GetStart(), GetEnd()).normalized(); }
    void MoveHorizontally(double dx) override;

    void SetIsArrow(bool arrow) { arrow_ = arrow; }
    void SetDashLength(unsigned int length) { dashLength_ = length; }
    unsigned int GetDashLength() const { return dashLength_; }
    bool IsArrow() const { return arrow_; }
    QPointF GetStart() const { return {x1_, y1_}; }
    QPointF GetEnd() const { return {x2_, y2_}; }

    static std::shared_ptr<DrawingsLine> FromJSON(const nlohmann::json& data);

private:
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    DrawingsColor color_;
    unsigned int dashLength_ = 0;
    bool arrow_ = false;
};

// What the ellipse and the rectangle share: a box from the drag's start, with signed extent.
class DrawingsBoxShape : public DrawingsShape {
    Q_OBJECT
public:
    void SetStartingPoint(double x, double y) override;
    void SetEndPoint(double x, double y) override;
    void SetStrokeColor(const DrawingsColor& color) { strokeColor_ = color; }
    void SetFillColor(const DrawingsColor& color) { fillColor_ = color; }
    QRectF GetBox() const { return {x_, y_, width_, height_}; }

protected:
    nlohmann::json BoxJSON(const char* className) const;
    void ReadBox(const nlohmann::json& data);
    // The box as whole pixels, left and top at the smaller edge; empty when either side is below 1.
    QRect IntegerBox() const;

    double x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    DrawingsColor strokeColor_;
    DrawingsColor fillColor_;
};

class DrawingsEllipse : public DrawingsBoxShape {
    Q_OBJECT
public:
    nlohmann::json ToJSON() override { return BoxJSON("Ellipse"); }
    void Paint(QPainter* painter) override;
    int GetType() override { return static_cast<int>(DrawingsShapeType::Circle); }

    static std::shared_ptr<DrawingsEllipse> FromJSON(const nlohmann::json& data);
};

class DrawingsRectangle : public DrawingsBoxShape {
    Q_OBJECT
public:
    nlohmann::json ToJSON() override { return BoxJSON("Rectangle"); }
    void Paint(QPainter* painter) override;
    int GetType() override { return static_cast<int>(DrawingsShapeType::Square); }

    static std::shared_ptr<DrawingsRectangle> FromJSON(const nlohmann::json& data);
};
