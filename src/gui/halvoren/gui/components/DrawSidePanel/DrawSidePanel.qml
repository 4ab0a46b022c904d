import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import gui

// The draw side panel. The inner documents reach the controller through the id `controller` and the
// live-room view, on which the clear-all question is centred, through the id `liveRoom`.
DrawSidePanelController {
    id: controller
    objectName: "drawSidePanelController"
    width: 180
    anchors.left: parent ? parent.right : undefined

    DrawSidePanelContent {}
}
