import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import gui

// Ten swatches and the four channels of the stroke (primary) or fill (secondary) colour, opening to the
// right of its row.
HVDropdownPopup {
    id: picker

    property color controllerColor: controller.primaryColor
    property bool isPrimaryColor: true

    function setColor(colour) {
        if (isPrimaryColor)
            controller.primaryColor = colour
        else
            controller.secondaryColor = colour
    }

    // The colour with one channel (0 to 3: red, green, blue, alpha) replaced by a typed 0 to 255.
    function withChannel(channel, typed) {
        const value = (parseInt(typed) || 0) / 255
        const c = controllerColor
        return Qt.rgba(channel === 0 ? value : c.r, channel === 1 ? value : c.g, channel === 2 ? value : c.b,
                       channel === 3 ? value : c.a)
    }

    y: 0

    popupContent: HVDropdownBase {
        size: HVDropdownBase.Size.Medium
        theme: HVDropdownBase.Theme.Light
        clip: true
        dropdownItem: Column {
            spacing: 8
            padding: 8

            Repeater {
                model: [["white", "red", "green", "blue", Colors.drawing_swatch_dark_grey],
                        [Colors.drawing_swatch_light_grey, "beige", "paleGreen", "orchid", "orange"]]

                Row {
                    required property var modelData
                    required property int index
                    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                    spacing: 6

                    Repeater {
                        model: parent.modelData

                        Rectangle {
                            required property string modelData
                            objectName: "swatch_" + modelData
                            width: 24
                            height: 24
                            color: modelData
                            border.color: "white"

                            MouseArea {
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: picker.setColor(parent.color)
                            }
                        }
                    }
                }
            }

            Grid {
                anchors.horizontalCenter: parent.horizontalCenter
                columns: 4
                rows: 2
                columnSpacing: 10
                rowSpacing: 0

                Repeater {
                    model: ["R", "G", "B", "A"]

                    Text {
                        required property string modelData
                        text: modelData
                        font: Fonts.text_medium_1
                        color: Colors.text_1
                    }
                }

                Repeater {
                    model: [["redChannelValue", "r"], ["greenChannelValue", "g"], ["blueChannelValue", "b"],
                            ["alphaChannelValue", "a"]]

                    Rectangle {
                        required property var modelData
                        required property int index
                        width: 25
                        height: 20
                        color: Colors.background_light_80

                        TextInput {
                            objectName: parent.modelData[0]
                            anchors.fill: parent
                            horizontalAlignment: TextInput.AlignHCenter
                            verticalAlignment: TextInput.AlignVCenter
                            text: Math.round(picker.controllerColor[parent.modelData[1]] * 255)
                            validator: IntValidator { bottom: 0; top: 255 }
                            onTextEdited: picker.setColor(picker.withChannel(parent.index, text))
                        }
                    }
                }
            }
        }
    }
}
