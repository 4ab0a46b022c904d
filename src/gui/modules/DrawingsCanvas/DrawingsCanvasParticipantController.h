#pragma once

#include <string>

#include <QPainter>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class DrawingsCanvasController;
class QQmlEngine;

// One participant's drawings over a canvas's stream, on a painted item of its own: the eraser's
// composition then clears only this participant's earlier paint. The local user's layer also paints
// the shape in progress. Holds nothing but its key between repaints. GUI thread only.
class DrawingsCanvasParticipantController : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr const char* kDocument =
        "qrc:/halvoren/gui/components/DrawingsCanvas/DrawingsCanvasParticipantController.qml";

    // The new layer, a child item of the canvas; null when the document does not load.
    static DrawingsCanvasParticipantController* Create(QQmlEngine* engine, DrawingsCanvasController* canvas,
                                                       const std::string& participant);

    explicit DrawingsCanvasParticipantController(QQuickItem* parent = nullptr);

    std::string GetParticipantId() const { return participant_; }

public Q_SLOTS:
    void paint(QPainter* painter) override;

private:
    std::string participant_;
    DrawingsCanvasController* canvas_ = nullptr;
};
