/*
 * Turns the local user's pointer and keys into shapes on a stream and keeps one layer per
 * participant in step with the stream's drawings. A press inside the picture builds a shape from
 * the room's current tools, later events feed it in canvas units, and its ShapeCommitted signal
 * leads to CurrentShapeCommit, which broadcasts and stores it. The handlers share currentShape_:
 * while it is set, no second shape starts and the keys go to it. SetStream wires the signals;
 * DetachStream has to run while stream_ still holds the old stream, because the other senders are
 * reached through it.
 */
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUuid>

#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "capture/StreamIdentifier.h"
#include "modules/Drawings/DrawingsActionEngine.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/Drawings/DrawingsTextBox.h"
#include "modules/DrawingsCanvas/DrawingsCanvasMapping.h"
#include "modules/DrawingsCanvas/DrawingsCanvasParticipantController.h"
#include "modules/Room/DrawingsManager.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomDrawings.h"
#include "modules/Room/RoomInformation.h"

namespace {

// Gives null for a missing stream as well as for a stream without room drawings, so callers need
// one test for both.
std::shared_ptr<RoomDrawings> DrawingsOf(const std::shared_ptr<StreamItem>& stream)
{
    return stream ? stream->GetRoomDrawings() : nullptr;
}

// The local user, as the stream's room knows them; empty once the room has gone.
std::string UserIdOf(const std::shared_ptr<StreamItem>& stream)
{
    const auto information = stream ? stream->GetRoomInformation() : nullptr;
    return information ? information->GetUserID() : std::string();
}

// The dash of a dashed line follows the width it is drawn with.
unsigned int DashLengthFor(double strokeWidth)
{
    // The fraction is dropped after doubling: a width of 10 gives 20, and 2.7 gives 5.
    return static_cast<unsigned int>(strokeWidth * 2);
}

} // namespace

DrawingsCanvasController::DrawingsCanvasController(QQuickItem* parent) : QQuickItem(parent)
{
    // Stays hidden until SetStream gets a stream whose video is displayed.
    setVisible(false);
}

DrawingsCanvasController::~DrawingsCanvasController()
{
    // The layers are deleted at once, not with deleteLater, as the canvas they were created for is
    // going away. They go before the stream and the current shape do.
    for (auto* layer : std::as_const(layers_)) {
        layer->setVisible(false);
        layer->setParentItem(nullptr);
        delete layer;
    }
    layers_.clear();
    DetachStream();
    stream_.reset();
    currentShape_.reset();
}

bool DrawingsCanvasController::IsDisplayed() const
{
    return stream_ && stream_->IsVideoDisplayEnabled();
}

void DrawingsCanvasController::SetStream(const std::shared_ptr<StreamItem>& stream)
{
    // Setting the same stream again must not disturb a shape in progress or connect the signals
    // twice.
    if (stream == stream_) {
        return;
    }
    // Comes before stream_ changes: committing the text reads the stream's ID, its user and its
    // mirroring, and it has to go to the stream it was written on.
    FinishTextBox();
    DetachStream();
    stream_ = stream;
    if (stream_) {
        connect(stream_.get(), &DrawingsSource::DrawingsChanged, this, &DrawingsCanvasController::DrawingsChangeEvent);
        // Whether the video shows is part of both ActionsEnabled and the item's visibility, so
        // both follow this one signal.
        connect(stream_.get(), &StreamItem::IsVideoDisplayEnabledChanged, this, [this] {
            Q_EMIT ActionsEnabledChanged();
            setVisible(IsDisplayed());
        });
        if (const auto drawings = DrawingsOf(stream_)) {
            connect(drawings.get(), &RoomDrawings::DrawingsEnabledChanged, this, &DrawingsCanvasController::ActionsEnabledChanged);
            connect(drawings.get(), &RoomDrawings::DrawingsEnabledChanged, this,
                    &DrawingsCanvasController::OnRoomDrawingsEnabledChanged);
            connect(drawings.get(), &RoomDrawings::DrawingToolChanged, this, &DrawingsCanvasController::FinishTextBox);
            // The signal names the canvas where drawing began. This canvas skips its own
            // announcement, since InitCurrentShape sends it with the new, still empty text box
            // already current, and FinishTextBox would drop that box.
            connect(drawings.get(), &RoomDrawings::LocalDrawingStarted, this, [this](QObject* canvas) {
                if (canvas != this)
                    FinishTextBox();
            });
        }
        if (const auto engine = stream_->GetDrawingsActionEngine()) {
            connect(engine.get(), &DrawingsActionEngine::CanRedoChanged, this, &DrawingsCanvasController::CanRedoChanged);
            connect(engine.get(), &DrawingsActionEngine::CanUndoChanged, this, &DrawingsCanvasController::CanUndoChanged);
        }
        // The new stream's engine may already hold other undo and redo states without signalling a
        // change, so QML is told to read them again.
        Q_EMIT CanRedoChanged();
        Q_EMIT CanUndoChanged();
        Q_EMIT ActionsEnabledChanged();
    }
    setVisible(IsDisplayed());
    Q_EMIT StreamChanged();
    // The layers follow once the caller is done with the new stream.
    QMetaObject::invokeMethod(this, &DrawingsCanvasController::DrawingsChangeEvent, Qt::QueuedConnection);
}

// Drops an unfinished shape without committing it. SetStream therefore calls FinishTextBox first,
// which sends a text that has been written.
void DrawingsCanvasController::DetachStream()
{
    if (!stream_) {
        return;
    }
    // With this object as the receiver, the lambdas connected in SetStream go too, since it is
    // their context.
    disconnect(stream_.get(), nullptr, this, nullptr);
    if (currentShape_) {
        disconnect(currentShape_.get(), &DrawingsShape::ShapeCommitted, this, &DrawingsCanvasController::CurrentShapeCommit);
        currentShape_.reset();
    }
    // The room's drawings and the engine are senders of their own and can outlive this canvas's
    // use of the stream. Left connected, they would go on driving the canvas after it shows
    // another one.
    if (const auto drawings = DrawingsOf(stream_)) {
        disconnect(drawings.get(), nullptr, this, nullptr);
    }
    if (const auto engine = stream_->GetDrawingsActionEngine()) {
        disconnect(engine.get(), nullptr, this, nullptr);
    }
}

// Drawing and remote control of the same picture never run together: switching drawing on gives up
// control of the application shown here.
void DrawingsCanvasController::OnRoomDrawingsEnabledChanged()
{
    const auto drawings = DrawingsOf(stream_);
    // A room that has gone counts as drawing switched off: the open text is finished, and control
    // is left alone.
    if (!drawings || !drawings->DrawingsEnabled()) {
        FinishTextBox();
        return;
    }
    const auto id = stream_->GetRemoteAppID();
    const auto service = Halvoren::Backend::RemoteAppService::Instance();
    // An empty ID means there is no application to look up; then, as without a service, app stays
    // null and nothing is given up.
    const auto app = id.empty() || !service ? nullptr : service->GetRemoteApp(id);
    if (app && app->HasControl()) {
        app->RelinquishControl();
    }
}

void DrawingsCanvasController::FinishTextBox()
{
    // The cast gives null both when nothing is being drawn and when the shape is of another kind,
    // so the signals that lead here can fire in the middle of a line without cutting it short.
    const auto box = std::dynamic_pointer_cast<DrawingsTextBox>(currentShape_);
    if (!box || box->IsCommitted()) {
        return;
    }
    if (!box->GetText().empty()) {
        // Committing leads through ShapeCommitted to CurrentShapeCommit, which clears
        // currentShape_ and repaints.
        box->CommitShape();
        return;
    }
    disconnect(box.get(), &DrawingsShape::ShapeCommitted, this, &DrawingsCanvasController::CurrentShapeCommit);
    // Cleared before the repaint, so that the layer is drawn again without the empty box.
    currentShape_.reset();
    PaintCurrentShape();
}

void DrawingsCanvasController::DrawingsChangeEvent()
{
    const auto drawings = DrawingsOf(stream_);
    if (!drawings) {
        return;
    }
    const auto keys = stream_->GetParticipantsWithDrawings();
    // keys() returns a list of its own, so removing entries from layers_ inside the loop does not
    // upset the iteration.
    for (const auto& key : layers_.keys()) {
        if (!keys.contains(key)) {
            RemoveParticipantController(key);
        }
    }
    const std::string userId = UserIdOf(stream_);
    for (const auto& key : keys) {
        CreateParticipantController(key, key == userId);
    }
    // Nothing here tells whose drawings changed, so each layer is repainted.
    for (auto* layer : std::as_const(layers_)) {
        layer->update();
    }
}

void DrawingsCanvasController::CreateParticipantController(const std::string& key, bool local)
{
    // Called on each repaint of the current shape, so an existing layer is left as it is; its
    // stacking order is set once, below.
    if (layers_.contains(key)) {
        return;
    }
    auto* layer = DrawingsCanvasParticipantController::Create(qmlEngine(this), this, key);
    // A failed creation leaves no entry, so the next call for this key tries again.
    if (!layer) {
        return;
    }
    layers_.insert(key, layer);
    layer->setZ(local ? 1.0 : 0.0);
}

void DrawingsCanvasController::RemoveParticipantController(const std::string& key)
{
    // take removes the entry as it returns it, and gives null for an unknown key.
    auto* layer = layers_.take(key);
    if (!layer) {
        return;
    }
    // deleteLater waits for the event loop, so the layer is hidden and taken out of the scene
    // first to disappear at once.
    layer->setVisible(false);
    layer->setParentItem(nullptr);
    layer->deleteLater();
}

DrawingsCanvasController::PointerPosition DrawingsCanvasController::MapPointer(double x, double y) const
{
    // QML gives logical pixels: at a ratio of 1.5, x = 100 becomes 150. Without a window the ratio
    // is taken as 1.
    const qreal ratio = window() ? window()->devicePixelRatio() : 1.0;
    const QPointF device(x * ratio, y * ratio);
    // The result when there is no stream or no mapping: raw device positions with inside false, so
    // that a press starts no shape.
    PointerPosition position{device, device, false};
    if (!stream_) {
        return position;
    }
    // In device pixels, the space the layers paint in.
    const auto mapping = DrawingsCanvasMapping::For(QSizeF(stream_->GetSourceSize()),
                                                    QSizeF(width() * ratio, height() * ratio), scaleMode_,
                                                    stream_->IsPictureMirrored());
    if (!mapping) {
        return position;
    }
    position.inside = mapping->videoRect.contains(device);
    position.canvasPoint = mapping->ToCanvas(device);
    // The same mapping with mirroring off. On a mirrored canvas 1000 units wide, a pointer whose
    // shownPoint is at x = 300 has its canvasPoint at x = 700.
    DrawingsCanvasMapping shown = *mapping;
    shown.mirrored = false;
    position.shownPoint = shown.ToCanvas(device);
    return position;
}

// Text boxes and shapes for which IsHanded is true are built where they show; the rest are built
// in the picture's own frame. CurrentShapeCommit moves the first group into that frame, so the two
// methods must agree on which shapes belong to it.
QPointF DrawingsCanvasController::PointForCurrentShape(const PointerPosition& position) const
{
    const bool text = currentShape_ && currentShape_->GetType() == static_cast<int>(DrawingsShapeType::Text);
    return text || (currentShape_ && currentShape_->IsHanded()) ? position.shownPoint : position.canvasPoint;
}

void DrawingsCanvasController::mousePressed(double x, double y, Qt::MouseButton button)
{
    const auto drawings = DrawingsOf(stream_);
    if (!IsDisplayed() || !drawings || !drawings->DrawingsEnabled()) {
        // With no drawing possible here, the keyboard is given up as well.
        setFocus(false);
        return;
    }
    if (button != Qt::LeftButton) {
        return;
    }
    const PointerPosition position = MapPointer(x, y);
    // A click away from the text being written finishes it, and does nothing else: the others see the
    // text then, not when the writer next changes tool. A box with nothing in it goes where the click is.
    if (const auto box = std::dynamic_pointer_cast<DrawingsTextBox>(currentShape_);
        box && !box->IsCommitted() && !box->GetBox().contains(PointForCurrentShape(position))) {
        const bool written = !box->GetText().empty();
        // Either way currentShape_ is null afterwards. After an empty box the press goes on below
        // and can start a new shape where it landed.
        FinishTextBox();
        if (written)
            return;
    }
    // A shape starts only inside the picture and only when none is in progress. InitCurrentShape
    // may still leave currentShape_ null, for instance with the tools switched off, hence the
    // second test below.
    if (position.inside && !currentShape_) {
        InitCurrentShape();
        setFocus(true);
        forceActiveFocus();
    }
    if (currentShape_) {
        // A text box being edited also hears presses outside the picture.
        currentShape_->MousePressEvent(PointForCurrentShape(position), Qt::LeftButton, position.inside);
        PaintCurrentShape();
    }
}

void DrawingsCanvasController::mouseMove(double x, double y, Qt::MouseButtons buttons)
{
    // A move counts only as a drag with the left button held; hovering leaves the shape alone.
    if (!currentShape_ || !stream_ || !buttons.testFlag(Qt::LeftButton) || !IsDisplayed()) {
        return;
    }
    forceActiveFocus();
    const PointerPosition position = MapPointer(x, y);
    currentShape_->MouseMoveEvent(PointForCurrentShape(position), Qt::LeftButton, position.inside);
    PaintCurrentShape();
}

void DrawingsCanvasController::mouseReleased(double x, double y, Qt::MouseButton button)
{
    // Another button's release during a drag must not end the stroke.
    if (!currentShape_ || !stream_ || !IsDisplayed() || button != Qt::LeftButton) {
        return;
    }
    const PointerPosition position = MapPointer(x, y);
    // Keep the shape alive through its own commit, which clears currentShape_.
    const auto shape = currentShape_;
    shape->MouseReleaseEvent(PointForCurrentShape(position), Qt::LeftButton, position.inside);
    PaintCurrentShape();
}

void DrawingsCanvasController::InitCurrentShape()
{
    const auto drawings = DrawingsOf(stream_);
    if (!drawings) {
        return;
    }
    // A copy of the tools, taken when the shape starts.
    const DrawingsToolState state = drawings->GetDrawingsToolState();
    if (!state.drawingEnabled) {
        return;
    }
    std::shared_ptr<DrawingsShape> shape;
    switch (state.selectedShape) {
    case DrawingsShapeType::DrawingsLinePath:
        shape = std::make_shared<DrawingsLinePath>();
        break;
    case DrawingsShapeType::DrawingsLine:
        shape = std::make_shared<DrawingsLine>();
        break;
    // Arrow and Dash have no class of their own: both are a DrawingsLine with one property set,
    // which UpdateCurrentShapeWithState relies on when it casts.
    case DrawingsShapeType::Arrow: {
        auto line = std::make_shared<DrawingsLine>();
        line->SetIsArrow(true);
        shape = line;
        break;
    }
    case DrawingsShapeType::Dash: {
        auto line = std::make_shared<DrawingsLine>();
        line->SetDashLength(DashLengthFor(state.shapeStrokeWidth));
        shape = line;
        break;
    }
    case DrawingsShapeType::Circle:
        shape = std::make_shared<DrawingsEllipse>();
        break;
    case DrawingsShapeType::Square:
        shape = std::make_shared<DrawingsRectangle>();
        break;
    case DrawingsShapeType::DrawingsErasedLinePath:
        // Starts from an empty path, which the pointer events then fill.
        shape = std::make_shared<DrawingsErasedLinePath>(DrawingsLinePath());
        break;
    case DrawingsShapeType::Text: {
        auto text = std::make_shared<DrawingsTextBox>();
        text->SetText("");
        shape = text;
        break;
    }
    default:
        break;
    }
    // A type without a case above starts nothing, and the press has no effect on the drawings.
    if (!shape) {
        return;
    }
    currentShape_ = shape;
    // A click anywhere else in the window finishes a text, also where nothing there takes the keys.
    if (window() && shape->GetType() == static_cast<int>(DrawingsShapeType::Text))
        window()->installEventFilter(this);
    // Works on currentShape_, so the assignment above has to come first.
    UpdateCurrentShapeWithState();
    connect(shape.get(), &DrawingsShape::ShapeCommitted, this, &DrawingsCanvasController::CurrentShapeCommit);
    // Lets the other canvases of the room finish their open text boxes through the handler
    // connected in SetStream.
    drawings->AnnounceLocalDrawingStarted(this);
}

// The look comes from the tools as they are when the shape starts; later changes do not reach it.
void DrawingsCanvasController::UpdateCurrentShapeWithState()
{
    const auto drawings = DrawingsOf(stream_);
    if (!drawings || !currentShape_) {
        return;
    }
    const DrawingsToolState state = drawings->GetDrawingsToolState();
    if (!state.drawingEnabled) {
        return;
    }
    const DrawingsColor primary(state.primaryColor);
    const DrawingsColor secondary(state.secondaryColor);
    // The static casts below rest on GetType naming the class InitCurrentShape created. A new kind
    // of shape needs a case in both switches, with matching classes.
    switch (static_cast<DrawingsShapeType>(currentShape_->GetType())) {
    case DrawingsShapeType::DrawingsLinePath:
        static_cast<DrawingsLinePath*>(currentShape_.get())->SetColor(primary);
        currentShape_->SetStrokeWidth(state.pencilStrokeWidth);
        break;
    case DrawingsShapeType::DrawingsLine:
    case DrawingsShapeType::Arrow:
    case DrawingsShapeType::Dash: {
        auto* line = static_cast<DrawingsLine*>(currentShape_.get());
        line->SetColor(primary);
        line->SetStrokeWidth(state.shapeStrokeWidth);
        if (currentShape_->GetType() == static_cast<int>(DrawingsShapeType::Arrow)) {
            line->SetIsArrow(true);
        }
        if (currentShape_->GetType() == static_cast<int>(DrawingsShapeType::Dash)) {
            line->SetDashLength(DashLengthFor(state.shapeStrokeWidth));
        }
        break;
    }
    case DrawingsShapeType::Circle:
    case DrawingsShapeType::Square: {
        auto* box = static_cast<DrawingsBoxShape*>(currentShape_.get());
        box->SetStrokeColor(primary);
        box->SetFillColor(secondary);
        box->SetStrokeWidth(state.shapeStrokeWidth);
        break;
    }
    case DrawingsShapeType::Text: {
        auto* text = static_cast<DrawingsTextBox*>(currentShape_.get());
        text->SetFontName(state.fontFamilyName);
        // The pixel size is whole, so a fraction is cut off: 32.8 becomes 32.
        text->SetFontPixelSize(static_cast<int>(state.fontSize));
        text->SetFontBold(state.bold);
        text->SetFontItalic(state.italic);
        text->SetFontColor(primary);
        break;
    }
    case DrawingsShapeType::DrawingsErasedLinePath:
        // An eraser stroke takes only a width; no colour is set on it.
        currentShape_->SetStrokeWidth(state.eraserStrokeWidth);
        break;
    default:
        break;
    }
}

void DrawingsCanvasController::CurrentShapeCommit()
{
    // This copy keeps the shape alive once currentShape_ is reset, and is the one sent and stored.
    const auto shape = currentShape_;
    if (shape) {
        disconnect(shape.get(), &DrawingsShape::ShapeCommitted, this, &DrawingsCanvasController::CurrentShapeCommit);
    }
    // Cleared before the early return as well, so that the next press can start a new shape even
    // when this one is dropped.
    currentShape_.reset();
    const auto drawings = DrawingsOf(stream_);
    if (!IsDisplayed() || !shape || !drawings) {
        return; // video gone or room gone: the shape is neither sent nor kept
    }
    // A text box is written over the picture as it shows; it is kept, like every shape, in the
    // picture's own frame, over the same part of it.
    if (const auto text = std::dynamic_pointer_cast<DrawingsTextBox>(shape); text && stream_->IsPictureMirrored()) {
        // Only the position is mirrored, so the text stays readable. On a canvas 1280 wide, a box
        // from 100 to 300 gets its start at 1280 - 300 = 980 and covers 980 to 1180; y does not
        // change.
        const QRectF box = text->GetBox();
        const double width = Utils::FrameToWebAppDrawingsCanvasSize(QSizeF(stream_->GetSourceSize())).width();
        text->SetStartingPoint(width - box.right(), box.y());
    } else if (shape->IsHanded() && stream_->IsPictureMirrored()) {
        // The shape is shifted, not flipped, until its bounds lie in the mirrored place. With
        // bounds from 200 to 500 on a width of 1280 the shift is 1280 - 200 - 500 = 580, giving
        // 780 to 1080.
        const QRectF bounds = shape->GetBounds();
        const double width = Utils::FrameToWebAppDrawingsCanvasSize(QSizeF(stream_->GetSourceSize())).width();
        shape->MoveHorizontally(width - bounds.left() - bounds.right());
    }
    // Set before sending and storing, so that both use the same ID. The move into the picture's
    // frame is finished by now too, as the others receive the shape in that frame.
    shape->SetId(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    // Without a manager nothing is broadcast, but the shape is still stored on the stream.
    if (const auto manager = drawings->GetDrawingsManager()) {
        manager->BroadcastDrawnShape(shape, stream_->GetID(), false);
    }
    stream_->AddDrawingsShape(UserIdOf(stream_), shape);
    PaintCurrentShape();
}

void DrawingsCanvasController::PaintCurrentShape()
{
    const auto drawings = DrawingsOf(stream_);
    if (!drawings) {
        return;
    }
    const std::string userId = UserIdOf(stream_);
    // The layer may be missing: a first shape is not stored until it is committed, and
    // DrawingsChangeEvent removes the layers of users without stored drawings.
    CreateParticipantController(userId, true);
    if (auto* layer = layers_.value(userId)) {
        layer->update();
    }
}

bool DrawingsCanvasController::IsWritingText() const
{
    const auto box = std::dynamic_pointer_cast<DrawingsTextBox>(currentShape_);
    // Focus is part of the test, so an open box does not claim Escape while the keys go elsewhere.
    return box && !box->IsCommitted() && hasActiveFocus();
}

bool DrawingsCanvasController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == window()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Presses over the canvas are left to mousePressed, which can tell a click in the box from
        // one beside it.
        if (!contains(mapFromScene(press->scenePosition())))
            FinishTextBox();
    }
    // The press is only observed: the base class lets it through, so the control that was clicked
    // still gets it.
    return QQuickItem::eventFilter(watched, event);
}

void DrawingsCanvasController::focusOutEvent(QFocusEvent* event)
{
    // Another control, tile or panel took the keys: the text is done. Leaving the window is not, as the
    // writer comes back to the same box.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        FinishTextBox();
    QQuickItem::focusOutEvent(event);
}

bool DrawingsCanvasController::event(QEvent* event)
{
    // Qt sends ShortcutOverride before it tries shortcuts; accepting it makes Escape arrive as an
    // ordinary key press instead of triggering one. The text is therefore finished only on the
    // KeyPress that follows.
    const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
                        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    // Escape finishes the text being written, and only that: it closes nothing else while a box is open.
    if (escape && IsWritingText()) {
        if (event->type() == QEvent::KeyPress)
            FinishTextBox();
        event->accept();
        return true;
    }
    // The canvas last drawn on keeps the keyboard: the undo and redo keys take its drawings back and
    // forth, as its buttons do; the modifier pressed first for them keeps it too.
    if (event->type() == QEvent::KeyPress && !currentShape_ && stream_ && hasActiveFocus()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Reached only with no shape in progress; while a text is being written these keys go to
        // the box instead. matches follows the platform's own key bindings.
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            key->matches(QKeySequence::Undo) ? undo() : redo();
            event->accept();
            return true;
        }
        // Returns before the branch below that gives up focus. Otherwise pressing Control would
        // lose the keyboard before the Z of an undo arrived.
        if (key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift || key->key() == Qt::Key_Meta) {
            return QQuickItem::event(event);
        }
    }
    if (event->type() == QEvent::KeyPress) {
        if (currentShape_ && stream_ && hasActiveFocus()) {
            currentShape_->KeyPressEvent(static_cast<QKeyEvent*>(event));
            // Tested again, since the key may have made the shape commit, which clears
            // currentShape_.
            if (currentShape_ && currentShape_->GetType() == static_cast<int>(DrawingsShapeType::Text)) {
                PaintCurrentShape();
            }
        } else {
            // Any other key with nothing being drawn releases the keyboard.
            setFocus(false);
        }
    }
    return QQuickItem::event(event);
}

// The flag set from QML is only one of the conditions: the room must allow drawing and the video
// must show. Changes to those two are announced by the connections made in SetStream.
bool DrawingsCanvasController::ActionsEnabled() const
{
    const auto drawings = DrawingsOf(stream_);
    return actionsEnabled_ && drawings && drawings->DrawingsEnabled() && IsDisplayed();
}

void DrawingsCanvasController::SetActionsEnabled(bool enabled)
{
    if (actionsEnabled_ != enabled) {
        actionsEnabled_ = enabled;
        Q_EMIT ActionsEnabledChanged();
    }
}

// Also answers canClearAll, which is why that property shares the CanUndoChanged signal.
bool DrawingsCanvasController::CanUndo() const
{
    const auto engine = stream_ ? stream_->GetDrawingsActionEngine() : nullptr;
    return engine && engine->CanUndo();
}

bool DrawingsCanvasController::CanRedo() const
{
    const auto engine = stream_ ? stream_->GetDrawingsActionEngine() : nullptr;
    return engine && engine->CanRedo();
}

void DrawingsCanvasController::undo()
{
    const auto drawings = DrawingsOf(stream_);
    // DrawingsOf gives null without a stream, so a manager found here means stream_ is set and can
    // be used below. redo and clearAll rely on the same.
    if (const auto manager = drawings ? drawings->GetDrawingsManager() : nullptr) {
        manager->UndoCanvas(stream_->GetKey());
    }
}

void DrawingsCanvasController::redo()
{
    const auto drawings = DrawingsOf(stream_);
    if (const auto manager = drawings ? drawings->GetDrawingsManager() : nullptr) {
        manager->RedoCanvas(stream_->GetKey());
    }
}

void DrawingsCanvasController::clearAll()
{
    const auto drawings = DrawingsOf(stream_);
    if (const auto manager = drawings ? drawings->GetDrawingsManager() : nullptr) {
        // The layers are not touched here; they are updated when the stream signals
        // DrawingsChanged.
        manager->ClearCanvas(stream_->GetKey());
    }
}
