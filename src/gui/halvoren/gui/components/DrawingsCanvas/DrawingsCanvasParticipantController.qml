import QtQuick
import QtQuick.Controls
import gui

// One participant's drawings: as large as the canvas that made it.
DrawingsCanvasParticipantController {
    anchors.fill: parent
}
