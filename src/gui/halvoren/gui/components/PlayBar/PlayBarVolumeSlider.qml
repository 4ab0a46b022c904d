import QtQuick
import QtQuick.Controls.Basic
import gui

// The play bar's volume: a level meter per channel in eleven sections, the volume handle over it and
// the decibel readout, which resets to 0 dB. Volume positions are the controller's 0..1 scale; the
// ten sections from the first tick to the last span it whole.
Item {
    id: slider

    property var controller: null
    property bool volumeControlVisible: false
    property bool volumeControlEnabled: false
    property bool smallLayout: false
    readonly property int section: 11
    readonly property int channels: controller ? controller.audioChannelCount : 0
    readonly property int contentHeight: channels <= 3 ? 15 : channels === 4 ? 18 : channels === 5 ? 20
        : channels <= 8 ? 22 : Math.min(2 * channels - 3, 23)
    readonly property int barHeight: channels <= 2 ? 4 : channels <= 6 ? 3 : channels <= 8 ? 2 : 1
    readonly property int barSpacing: channels <= 2 ? 3 : channels <= 4 ? 2 : 1

    signal sliderMoved(double volume)

    implicitWidth: 176
    implicitHeight: 29

    function setVolume(position) {
        controller.activeStreamSetVolume(position)
        slider.sliderMoved(position)
    }

    Rectangle {
        anchors.fill: parent
        visible: !slider.smallLayout
        color: Colors.background_dark_40
        border.width: 1
        border.color: Colors.background_light_20
        radius: 2
    }

    Item {
        id: meter
        objectName: "volumeMeter"
        x: 9
        width: 11 * slider.section
        height: slider.contentHeight
        anchors.verticalCenter: parent.verticalCenter

        Repeater {
            model: 11
            Rectangle {
                x: index * slider.section
                width: 1
                height: meter.height
                radius: 2
                color: Colors.background_light_20
            }
        }

        Column {
            objectName: "levelBars"
            anchors.verticalCenter: parent.verticalCenter
            spacing: slider.barSpacing
            Repeater {
                model: slider.controller ? slider.controller.audioLevels : []
                Rectangle {
                    id: bar
                    readonly property double level: modelData
                    // A stop k sections along the meter, on this bar's own 0..1 scale.
                    readonly property double stopScale: level > 0 ? slider.section / (meter.width * level) : 0
                    width: Math.max(1, meter.width * level)
                    height: slider.barHeight
                    opacity: level === 0 ? 0 : 1
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Colors.system_success_5 }
                        GradientStop { position: 5 * bar.stopScale; color: Colors.system_success_5 }
                        GradientStop { position: 5.01 * bar.stopScale; color: Colors.system_error_6 }
                        GradientStop { position: 8 * bar.stopScale; color: Colors.system_error_6 }
                        GradientStop { position: 8.01 * bar.stopScale; color: Colors.system_warning_4 }
                        GradientStop { position: 10 * bar.stopScale; color: Colors.system_warning_4 }
                    }
                }
            }
        }

        Rectangle {
            objectName: "volumeMarker"
            x: 8 * slider.section
            width: 2
            height: meter.height
            radius: 2
            color: Colors.text_8
        }

        MouseArea {
            objectName: "volumeInput"
            anchors.fill: parent
            visible: slider.volumeControlVisible
            enabled: slider.volumeControlEnabled
            cursorShape: Qt.PointingHandCursor
            function at(x) { return Math.min(1, Math.max(0, x / (10 * slider.section))) }
            onPressed: (mouse) => slider.setVolume(at(mouse.x))
            onPositionChanged: (mouse) => {
                if (pressed)
                    slider.setVolume(at(mouse.x))
            }
        }

        Rectangle {
            objectName: "volumeHandle"
            visible: slider.volumeControlVisible && slider.volumeControlEnabled
            x: 10 * slider.section * (slider.controller ? slider.controller.currentVolume : 0)
            width: 4
            height: meter.height
            radius: 2
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Text {
        id: readout
        objectName: "volumeReadout"
        visible: slider.volumeControlVisible && !slider.smallLayout
        anchors.right: parent.right
        anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        font: Fonts.overline_medium
        color: Colors.text_8
        text: slider.controller ? slider.controller.currentVolumeDB : ""

        MouseArea {
            id: reset
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (slider.volumeControlEnabled)
                    slider.setVolume(slider.controller.defaultVolumePosition)
            }
        }
        ToolTip {
            visible: reset.containsMouse
            text: "Reset"
            topPadding: 2
            bottomPadding: 5
            enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
            contentItem: Text { text: "Reset"; color: "white"; font.pixelSize: 12 }
            background: Rectangle { radius: 3; color: Colors.tooltip_background; border.width: 0 }
        }
    }
}
