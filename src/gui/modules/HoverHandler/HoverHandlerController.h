#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Hover state of an area decided from global pointer positions, so that events a view forwards by
// object name ("hoverHandlerController") count as well as the item's own. On a change of the hover
// state the native cursor becomes `cursorShape` (entering) or the arrow (leaving). GUI thread only.
class HoverHandlerController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Shadows the item's own `enabled`: reading gives the effective state (false under a disabled
    // ancestor); writing records the value and only prompts bindings to read again.
    Q_PROPERTY(bool enabled READ GetIsEnabled WRITE SetIsEnabled NOTIFY IsEnabledChanged)
    Q_PROPERTY(bool hovered READ GetIsHovered WRITE SetIsHovered NOTIFY IsHoveredChanged)
    Q_PROPERTY(Qt::CursorShape cursorShape READ GetCursorShape WRITE SetCursorShape NOTIFY CursorShapeChanged)

public:
    explicit HoverHandlerController(QQuickItem* parent = nullptr);

    bool GetIsEnabled() const;
    void SetIsEnabled(bool enabled);
    bool GetIsHovered() const { return hovered_; }
    void SetIsHovered(bool hovered);
    Qt::CursorShape GetCursorShape() const { return cursorShape_; }
    void SetCursorShape(Qt::CursorShape shape);

Q_SIGNALS:
    void IsEnabledChanged();
    void IsHoveredChanged();
    void CursorShapeChanged();
    void mouseMoved(QPointF mouse);

protected:
    bool event(QEvent* event) override;

private:
    void ApplyCursor();

    bool enabledWritten_ = true;
    bool hovered_ = false;
    Qt::CursorShape cursorShape_ = Qt::ArrowCursor;
};
