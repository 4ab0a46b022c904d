import QtQuick
import QtQuick.Controls.Basic
import gui

// The play strip's volume: a level meter per channel that scales with its width, the volume handle
// centred on the position and the decibel readout, which resets to 0 dB. Without the volume right it
// is all shown but inert.
Item {
    id: slider

    property var controller: null
    readonly property bool enabledInput: controller !== null && controller.volumeControlEnabled
    readonly property int channels: controller ? controller.audioChannelCount : 0
    readonly property int contentHeight: channels <= 3 ? 15 : channels === 4 ? 18 : channels === 5 ? 20
        : channels <= 8 ? 22 : Math.min(2 * channels - 3, 23)
    readonly property int barHeight: channels <= 2 ? 4 : channels <= 6 ? 3 : channels <= 8 ? 2 : 1
    readonly property int barSpacing: channels <= 2 ? 3 : channels <= 4 ? 2 : 1

    signal sliderMoved(double volume)

    implicitWidth: 230
    implicitHeight: 30

    function setVolume(position) {
        if (!slider.enabledInput)
            return
        controller.activeStreamSetVolume(position)
        slider.sliderMoved(position)
    }

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: slider.contentHeight + 6
        color: Colors.volume_background
        border.width: 1
        border.color: Colors.volume_stroke
        radius: 3
    }

    Item {
        id: meter
        objectName: "volumeMeter"
        x: 4
        width: slider.width - 75
        height: slider.contentHeight
        anchors.verticalCenter: parent.verticalCenter
        readonly property real section: width / 10

        Repeater {
            model: 11
            Rectangle {
                x: meter.section * index - 1
                width: 2
                height: meter.height
                radius: 2
                color: Colors.volume_meter_divider
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: slider.barSpacing
            Repeater {
                model: slider.controller ? slider.controller.audioLevels : []
                Rectangle {
                    id: bar
                    readonly property double level: modelData
                    readonly property double stopScale: level > 0 ? 1 / (10 * level) : 0
                    width: Math.max(1, meter.width * level)
                    height: slider.barHeight
                    opacity: level === 0 ? 0 : 1
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Colors.volume_level_normal }
                        GradientStop { position: 5 * bar.stopScale; color: Colors.volume_level_normal }
                        GradientStop { position: 5.01 * bar.stopScale; color: Colors.volume_level_loud }
                        GradientStop { position: 8 * bar.stopScale; color: Colors.volume_level_loud }
                        GradientStop { position: 8.01 * bar.stopScale; color: Colors.volume_level_peak }
                        GradientStop { position: 10 * bar.stopScale; color: Colors.volume_level_peak }
                    }
                }
            }
        }

        MouseArea {
            objectName: "volumeInput"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            function at(x) { return Math.min(1, Math.max(0, x / width)) }
            onPressed: (mouse) => slider.setVolume(at(mouse.x))
            onPositionChanged: (mouse) => {
                if (pressed)
                    slider.setVolume(at(mouse.x))
            }
        }
    }

    Rectangle {
        objectName: "volumeHandle"
        x: meter.x - 2 + meter.width * (slider.controller ? slider.controller.currentVolume : 0)
        width: 4
        height: meter.height
        radius: 2
        color: "white"
        anchors.verticalCenter: parent.verticalCenter
    }

    Text {
        objectName: "volumeReadout"
        x: meter.x + meter.width
        width: slider.width - x
        horizontalAlignment: Text.AlignHCenter
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 12
        font.family: "monospace"
        color: "white"
        text: slider.controller ? slider.controller.currentVolumeDB : ""
        MouseArea {
            id: reset
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: slider.setVolume(slider.controller.defaultVolumePosition)
        }
        ToolTip {
            visible: reset.containsMouse
            text: "Reset"
            topPadding: 2
            bottomPadding: 5
            contentItem: Text { text: "Reset"; color: "white"; font.pixelSize: 12 }
            background: Rectangle { radius: 3; color: Colors.tooltip_background; border.width: 0 }
        }
    }
}
