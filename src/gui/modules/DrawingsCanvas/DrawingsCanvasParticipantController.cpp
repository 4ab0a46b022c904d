#include "modules/DrawingsCanvas/DrawingsCanvasParticipantController.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>

#include "log/Logger.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/DrawingsCanvas/DrawingsCanvasMapping.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomInformation.h"

using Halvoren::Logger;

DrawingsCanvasParticipantController* DrawingsCanvasParticipantController::Create(QQmlEngine* engine,
                                                                                 DrawingsCanvasController* canvas,
                                                                                 const std::string& participant)
{
    if (!engine || !canvas) {
        return nullptr;
    }
    QQmlComponent component(engine, QUrl(QString::fromLatin1(kDocument)));
    if (component.isError()) {
        LOG(Logger::Error, "QML", "Error loading QML: %s", component.errorString().toUtf8().constData());
        return nullptr;
    }
    QObject* root = component.beginCreate(engine->rootContext());
    auto* layer = qobject_cast<DrawingsCanvasParticipantController*>(root);
    if (!layer) {
        LOG(Logger::Error, "QML", "Error loading QML: %s is not a drawing layer", kDocument);
        delete root;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(layer, QQmlEngine::CppOwnership);
    layer->setParent(canvas);
    layer->setParentItem(canvas);
    layer->canvas_ = canvas;
    layer->participant_ = participant;
    component.completeCreate();
    return layer;
}

DrawingsCanvasParticipantController::DrawingsCanvasParticipantController(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    // Each layer its own image: the eraser's composition works on this layer's pixels alone, whichever
    // scene graph back end draws the window.
    setRenderTarget(QQuickPaintedItem::Image);
    setAntialiasing(true);
}

void DrawingsCanvasParticipantController::paint(QPainter* painter)
{
    if (participant_.empty() || !canvas_ || !painter || !painter->isActive() || !isVisible()) {
        return;
    }
    const auto stream = canvas_->GetStream();
    if (!stream) {
        return;
    }
    const auto mapping =
        DrawingsCanvasMapping::For(QSizeF(stream->GetSourceSize()), size(), canvas_->GetScaleMode(),
                                   stream->IsPictureMirrored());
    if (!mapping) {
        return;
    }
    mapping->SetUpPainter(painter);
    for (const auto& shape : stream->GetParticipantDrawings(participant_)) {
        painter->save();
        // Over the mirrored picture a stroke or a line lies over its part of the picture, still the way
        // round it was drawn.
        if (mapping->mirrored && shape->IsHanded()) {
            painter->translate(2 * shape->GetBounds().center().x(), 0);
            painter->scale(-1, 1);
        }
        shape->Paint(painter);
        painter->restore();
    }
    const auto information = stream->GetRoomInformation();
    if (information && participant_ == information->GetUserID()) {
        if (const auto current = canvas_->GetCurrentShape()) {
            painter->save();
            // A text box being written, or a stroke or line being drawn, is placed over the picture as
            // it shows (the canvas keeps it in the picture's own frame once it is sent).
            if (mapping->mirrored &&
                (current->GetType() == static_cast<int>(DrawingsShapeType::Text) || current->IsHanded())) {
                painter->translate(mapping->canvasSize.width(), 0);
                painter->scale(-1, 1);
            }
            current->Paint(painter);
            painter->restore();
        }
    }
}
