import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import gui

// The draw side panel. The inner documents reach the controller through the id `controller` and the
// live-room view, on which the clear-all question is centred, through the id `liveRoom`.
// Its content is made when the panel first opens: it is most of what making the live-room screen
// costs, and many rooms never draw. Until then the panel waits closed, out of view at the left; from
// then on the content moves it in and out with its anchors. The wait is a place, not an anchor: the
// content's states give their anchors back to what was there before them, and an anchor given back
// to the right edge held the reopened panel at its left edge, no wider than its margin.
DrawSidePanelController {
    id: controller
    objectName: "drawSidePanelController"
    width: 180
    x: -width

    onOpenedChanged: {
        if (opened)
            contentLoader.take()
    }

    HVOnDemand {
        id: contentLoader
        objectName: "drawSidePanelContentLoader"
        anchors.fill: parent
        sourceComponent: Component {
            DrawSidePanelContent {}
        }
    }
}
