/*
 * Keeps the panel's copy of the drawing tools in state_ and sends it to the room's drawings. Most
 * setters go through PushAndSave, which edits the copy and pushes all of it, and then announce the
 * property if a room took the change. SetRoom has to come first: it loads the saved tools into the
 * copy, so that a later push does not overwrite them with the starting values. The room's parts
 * are held weakly and locked for each use.
 */
#include "modules/DrawSidePanel/DrawSidePanelController.h"

#include "modules/Room/RoomAccess.h"
#include "modules/Room/RoomDataChannel.h"
#include "modules/Room/RoomDrawings.h"
#include "modules/Room/RoomInformation.h"

namespace {

// Offered by name; fontconfig stands in a near family for one that is not installed.
QStringList FontFamilies()
{
    return {"Arial",          "Arial Black", "Arial Narrow", "Bahnschrift",     "Baskerville",  "Book Antiqua",
            "Calibri",        "Century Gothic", "Courier New", "Garamond",      "Georgia",      "Impact",
            "Papyrus",        "Tahoma",      "Times New Roman", "Trebuchet MS", "Verdana"};
}

// What the panel shows until SetRoom loads the saved tools. Fields not set here keep the defaults
// of DrawingsToolState.
DrawingsToolState StartingState()
{
    DrawingsToolState state;
    state.complexShape = DrawingsShapeType::Square;
    state.pencilStrokeWidth = 10;
    state.shapeStrokeWidth = 10;
    state.eraserStrokeWidth = 10;
    state.fontSize = 32;
    return state;
}

bool IsComplexShape(int shape)
{
    // Relies on the enum's order: the Shapes group must stay one unbroken run from DrawingsLine to
    // Square. A shape added outside that run would not be remembered as the group's choice.
    return shape >= static_cast<int>(DrawingsShapeType::DrawingsLine) && shape <= static_cast<int>(DrawingsShapeType::Square);
}

} // namespace

DrawSidePanelController::DrawSidePanelController(QQuickItem* parent)
    : QQuickItem(parent), state_(StartingState()), fonts_(FontFamilies())
{
}

template <typename Change>
bool DrawSidePanelController::PushAndSave(Change change)
{
    // Locked before change runs, so without a room the copy stays as it was and the caller sends
    // no signal.
    const auto drawings = drawings_.lock();
    if (!drawings) {
        return false;
    }
    change(state_);
    // The whole state goes out, not just the changed field, so state_ must be up to date in all
    // its fields.
    drawings->SetDrawingsToolState(state_, true);
    return true;
}

void DrawSidePanelController::SetRoom(const std::shared_ptr<RoomDrawings>& drawings,
                                      const std::shared_ptr<RoomInformation>& information,
                                      const std::shared_ptr<RoomDataChannel>& dataChannel)
{
    // Both are set before LoadDrawingsState and the signal below, because the load and
    // GetRoomAccess lock these members.
    drawings_ = drawings;
    information_ = information;
    if (!drawings) {
        return;
    }
    LoadDrawingsState();
    if (dataChannel) {
        // A remote application taking control closes the panel, which also switches drawing off in
        // the room. With this as the context object, the connection ends with the panel.
        connect(dataChannel.get(), &RoomDataChannel::RemoteAppControlStarted, this, [this] { SetIsOpened(false); });
    }
    if (information) {
        connect(information.get(), &RoomInformation::RoomAccessChanged, this, &DrawSidePanelController::RoomAccessChanged);
    }
    Q_EMIT RoomAccessChanged();
}

void DrawSidePanelController::LoadDrawingsState()
{
    const auto drawings = drawings_.lock();
    if (!drawings) {
        return;
    }
    // Loads straight into state_, so the signals have to come after it. OpenedChanged is not among
    // them, as the open flag lives in opened_, outside the loaded tools.
    drawings->LoadDrawingsUIState(state_);
    Q_EMIT PrimaryColorChanged();
    Q_EMIT SecondaryColorChanged();
    Q_EMIT ShapeWidthChanged();
    Q_EMIT PencilWidthChanged();
    Q_EMIT EraserWidthChanged();
    Q_EMIT FontSizeChanged();
    Q_EMIT IsFontBoldChanged();
    Q_EMIT IsFontItalicizedChanged();
    Q_EMIT FontNameChanged();
    Q_EMIT ComplexShapeChanged();
}

RoomAccess* DrawSidePanelController::GetRoomAccess() const
{
    const auto information = information_.lock();
    // QML gets a bare pointer that does not keep the access alive, and null once the room's
    // information is gone.
    return information ? information->GetRoomAccess().get() : nullptr;
}

void DrawSidePanelController::SetIsOpened(bool opened)
{
    // Closing a closed panel ends here, so a repeated remote control start pushes nothing.
    if (opened == opened_) {
        return;
    }
    opened_ = opened;
    if (PushAndSave([opened](DrawingsToolState& state) { state.drawingEnabled = opened; })) {
        Q_EMIT OpenedChanged();
    }
}

void DrawSidePanelController::SetPrimaryColor(const QColor& color)
{
    // There is no check for an equal value: setting the same colour again pushes and announces it
    // again.
    if (PushAndSave([&color](DrawingsToolState& state) { state.primaryColor = color; })) {
        Q_EMIT PrimaryColorChanged();
    }
}

void DrawSidePanelController::SetSecondaryColor(const QColor& color)
{
    if (PushAndSave([&color](DrawingsToolState& state) { state.secondaryColor = color; })) {
        Q_EMIT SecondaryColorChanged();
    }
}

void DrawSidePanelController::setShapeWidth(int value)
{
    PushAndSave([value](DrawingsToolState& state) { state.shapeStrokeWidth = value; });
}

void DrawSidePanelController::setDrawWidth(int value)
{
    // The draw width is the pencil's: it is read back as pencilWidth.
    PushAndSave([value](DrawingsToolState& state) { state.pencilStrokeWidth = value; });
}

void DrawSidePanelController::setEraserWidth(int value)
{
    PushAndSave([value](DrawingsToolState& state) { state.eraserStrokeWidth = value; });
}

void DrawSidePanelController::setFontFamily(const QString& value)
{
    // The name is kept as UTF-8 and not compared with the offered fonts.
    if (PushAndSave([&value](DrawingsToolState& state) { state.fontFamilyName = value.toStdString(); })) {
        Q_EMIT FontNameChanged();
    }
}

void DrawSidePanelController::setFontSize(float value)
{
    if (PushAndSave([value](DrawingsToolState& state) { state.fontSize = value; })) {
        Q_EMIT FontSizeChanged();
    }
}

void DrawSidePanelController::useBoldFont(bool value)
{
    if (PushAndSave([value](DrawingsToolState& state) { state.bold = value; })) {
        Q_EMIT IsFontBoldChanged();
    }
}

void DrawSidePanelController::useItalicizedFont(bool value)
{
    if (PushAndSave([value](DrawingsToolState& state) { state.italic = value; })) {
        Q_EMIT IsFontItalicizedChanged();
    }
}

// Pencil, text and eraser leave the Shapes group's choice alone, so reopening the group returns to it.
void DrawSidePanelController::clickShape(int shape)
{
    // Worked out once, before the push, because both the stored group choice and the signal after
    // it depend on it.
    const bool complex = IsComplexShape(shape);
    const bool pushed = PushAndSave([shape, complex](DrawingsToolState& state) {
        state.selectedShape = static_cast<DrawingsShapeType>(shape);
        if (complex) {
            state.complexShape = static_cast<DrawingsShapeType>(shape);
        }
    });
    if (pushed && complex) {
        Q_EMIT ComplexShapeChanged();
    }
}

void DrawSidePanelController::SetComplexShapeSelected(DrawingsShapeType shape)
{
    // Changes only the panel's copy, with or without a room; the room receives it with the next
    // change pushed through PushAndSave.
    state_.complexShape = shape;
    Q_EMIT ComplexShapeChanged();
}

void DrawSidePanelController::clearAll()
{
    // Concerns the drawings, not the tools, so state_ is neither changed nor pushed.
    if (const auto drawings = drawings_.lock()) {
        drawings->ClearUserDrawings();
    }
}
