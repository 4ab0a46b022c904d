#pragma once

#include <memory>
#include <string>

#include <QMap>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "Utils.h"

class DrawingsCanvasParticipantController;
class DrawingsShape;
class StreamItem;

// The transparent item over a video picture that carries the drawings made on its stream: one layer
// per participant with drawings (the local user's on top), and the local user's pointer and keys turned
// into one shape at a time, which on commit gets an ID, is broadcast and is stored under the user's key.
// Shapes live in canvas units; the item maps pointer positions into them. The canvas is a plain item
// that draws nothing itself: each layer has its own image, so an eraser stroke clears only its own
// author's paint, and the canvas keeps no image or texture of its whole size.
// GUI thread only: QML, the stream's, engine's and room's signals and the painting all run there.
class DrawingsCanvasController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool actionsEnabled READ ActionsEnabled WRITE SetActionsEnabled NOTIFY ActionsEnabledChanged)
    Q_PROPERTY(bool canUndo READ CanUndo NOTIFY CanUndoChanged)
    Q_PROPERTY(bool canRedo READ CanRedo NOTIFY CanRedoChanged)
    Q_PROPERTY(bool canClearAll READ CanClearDrawings NOTIFY CanUndoChanged)

public:
    explicit DrawingsCanvasController(QQuickItem* parent = nullptr);
    ~DrawingsCanvasController() override;

    void SetStream(const std::shared_ptr<StreamItem>& stream);
    std::shared_ptr<StreamItem> GetStream() const { return stream_; }
    // Must equal the scale mode of the video view beneath. Stored only: the next paint uses it.
    void SetScaleMode(FrameScaleMode mode) { scaleMode_ = mode; }
    FrameScaleMode GetScaleMode() const { return scaleMode_; }
    std::shared_ptr<DrawingsShape> GetCurrentShape() const { return currentShape_; }

    bool ActionsEnabled() const;
    void SetActionsEnabled(bool enabled);
    bool CanUndo() const;
    bool CanRedo() const;
    bool CanClearDrawings() const { return CanUndo(); }

    // Positions in the item's logical pixels, buttons as QML's mouse events give them.
    Q_INVOKABLE void mousePressed(double x, double y, Qt::MouseButton button);
    Q_INVOKABLE void mouseReleased(double x, double y, Qt::MouseButton button);
    Q_INVOKABLE void mouseMove(double x, double y, Qt::MouseButtons buttons);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void clearAll();

    // Tests: the layers by participant key.
    QMap<std::string, DrawingsCanvasParticipantController*> GetParticipantLayersForTesting() const { return layers_; }

public Q_SLOTS:
    bool event(QEvent* event) override;
    void CurrentShapeCommit();
    void DrawingsChangeEvent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

Q_SIGNALS:
    void StreamChanged();
    void CanUndoChanged();
    void CanRedoChanged();
    void ActionsEnabledChanged();

private:
    struct PointerPosition {
        QPointF canvasPoint;
        // The same point as it shows, over a mirrored picture not mirrored back: where a text box being
        // written is placed, so that it reads and grows from where it was put.
        QPointF shownPoint;
        bool inside = false;
    };

    PointerPosition MapPointer(double x, double y) const;
    // Where the current shape takes the pointer.
    QPointF PointForCurrentShape(const PointerPosition& position) const;
    bool IsDisplayed() const;
    bool IsWritingText() const;
    void DetachStream();
    void InitCurrentShape();
    void UpdateCurrentShapeWithState();
    void PaintCurrentShape();
    void CreateParticipantController(const std::string& key, bool local);
    void RemoveParticipantController(const std::string& key);
    void OnRoomDrawingsEnabledChanged();
    // A text box being written is sent as it stands (an empty one is dropped) once the user turns to
    // something else: a click beside it, Escape, another tool, control or canvas, the panel closed, or
    // its stream leaving this canvas.
    void FinishTextBox();

    QMap<std::string, DrawingsCanvasParticipantController*> layers_;
    std::shared_ptr<DrawingsShape> currentShape_;
    std::shared_ptr<StreamItem> stream_;
    FrameScaleMode scaleMode_ = kFrameScaleModeFill;
    bool actionsEnabled_ = false;
};
