import QtQuick
import gui

// Every participant's drawings over the stream on the stage, the pointer turned into the local user's
// strokes, and the undo, redo and delete-all buttons for them. The stage fills it over its picture;
// the live room screen finds the canvas by its name and keeps it on the staged stream.
Item {
    id: stageDrawings

    // The staged tile's rights; none (no tile yet) shows the drawings.
    property var roomAccess: null
    property bool overlayVisible: false
    property bool smallLayout: width < 500
    readonly property alias canvas: activeSpeakerDrawingsCanvas
    readonly property bool actionsShown: drawingsCanvasActions.visible

    // Every pointer move over the stage, after the canvas has had it.
    signal pointerMoved()

    MouseArea {
        id: pointerArea
        objectName: "stageDrawingsPointer"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons

        onPositionChanged: function(mouse) {
            activeSpeakerDrawingsCanvas.mouseMove(mouse.x, mouse.y, mouse.buttons)
            stageDrawings.pointerMoved()
        }
        onPressed: function(mouse) { activeSpeakerDrawingsCanvas.mousePressed(mouse.x, mouse.y, mouse.button) }
        onReleased: function(mouse) { activeSpeakerDrawingsCanvas.mouseReleased(mouse.x, mouse.y, mouse.button) }
    }

    // The canvas shows itself only while the staged stream's video does; this says whether the room
    // lets drawings show at all.
    Item {
        anchors.fill: parent
        visible: !stageDrawings.roomAccess || stageDrawings.roomAccess.isRoomDrawingsEnabled

        DrawingsCanvas {
            id: activeSpeakerDrawingsCanvas
            objectName: "activeSpeakerDrawingsCanvas"
            anchors.fill: parent
            actionsEnabled: true
        }
    }

    DrawingsCanvasActions {
        id: drawingsCanvasActions
        objectName: "stageDrawingsActions"
        controller: activeSpeakerDrawingsCanvas
        streamContainer: stageDrawings
        overlayVisible: stageDrawings.overlayVisible
        x: stageDrawings.smallLayout ? 12 : (parent.width - width) / 2
        y: stageDrawings.smallLayout ? 12 : 30
    }
}
