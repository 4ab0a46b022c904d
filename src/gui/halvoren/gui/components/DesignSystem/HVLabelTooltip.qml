import QtQuick
import QtQuick.Controls.Basic
import gui

// The hover area and tooltip an HVLabel loads into itself; it reaches the label by its id.
Item {
    anchors.fill: parent

    MouseArea {
        id: labelArea
        objectName: "labelTooltipArea"
        anchors.fill: parent
        hoverEnabled: true
        enabled: hvLabel.hoverTooltip
    }

    ToolTip {
        objectName: "labelTooltip"
        parent: hvLabel
        visible: hvLabel.truncated && hvLabel.hoverTooltip && labelArea.containsMouse
        delay: 0
        text: hvLabel.text
        topPadding: 2
        bottomPadding: 5
        contentItem: Text {
            text: hvLabel.text
            textFormat: Text.PlainText
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            font.family: hvLabel.currentFont.family
            font.weight: hvLabel.currentFont.weight
            renderTypeQuality: Text.HighRenderTypeQuality
        }
        background: Rectangle {
            border.width: 0
            radius: 3
            color: Colors.tooltip_background
        }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: 150 }
        }
    }
}
