import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// A round icon button with an optional caption: the tool bar's controls. An accepted left click flips
// `buttonDown` before `clicked()` and before the handlers users attach to `eventHandler`.
ItemDelegate {
    id: root

    enum ButtonType {
        Regular,
        Stream
    }

    property url iconSource: ""
    property string buttonText: ""
    property string buttonState: ""
    property bool disabled: false
    property bool buttonDown: false
    property bool clickable: true
    property var buttonType: HVToolBarButton.ButtonType.Regular
    property bool isStreamButton: buttonType === HVToolBarButton.ButtonType.Stream
    property int iconSize: isStreamButton ? 12 : 24
    property int buttonSize: isStreamButton ? 34 : 48
    property double micLevel: 0
    property alias eventHandler: mouseArea
    property alias layoutSize: backgroundItem.implicitWidth
    property alias roundButton: iconButton

    // Space or Return on the Tab-focused round button: what a click does, or for a button that acts
    // on the pointer's arrival alone (its menu), that.
    function pressByKey() {
        if (root.disabled)
            return
        if (root.clickable) {
            root.buttonDown = !root.buttonDown
            root.clicked()
        } else {
            mouseArea.entered()
        }
    }

    background: Item {
        id: backgroundItem
    }

    contentItem: ColumnLayout {
        spacing: caption.visible ? 12 : 0

        HVButtons.IconButton {
            id: iconButton
            objectName: "roundButton"
            Layout.alignment: Qt.AlignHCenter
            iconSource: root.iconSource
            iconWidth: root.iconSize
            iconHeight: root.iconSize
            iconColor: !root.isStreamButton && (root.buttonDown || root.disabled) ? Colors.text_2 : Colors.text_1
            // Only keys reach this click: the pointer's go to the area over the whole button.
            onClicked: root.pressByKey()
            buttonBackground: Rectangle {
                id: circle
                objectName: "circle"
                width: root.buttonSize
                height: root.buttonSize
                radius: 1000
                anchors.centerIn: parent
                color: Colors.background_theme_light
                border.color: Colors.background_light_10

                Item {
                    objectName: "levelMeter"
                    width: root.buttonSize
                    height: root.buttonSize * root.micLevel
                    clip: true
                    visible: !root.disabled && !root.buttonDown
                    transform: Rotation { origin.x: root.buttonSize / 2; origin.y: root.buttonSize / 2; angle: 180 }

                    Rectangle {
                        width: parent.width
                        height: parent.width
                        radius: 1000
                        border.width: 1
                        border.color: Colors.background_light_10
                        color: Colors.background_light_10
                    }
                }
            }
        }

        Text {
            id: caption
            objectName: "caption"
            Layout.alignment: Qt.AlignHCenter
            text: root.buttonText
            textFormat: Text.PlainText
            color: Colors.text_1
            font: root.isStreamButton ? Fonts.overline_medium : Fonts.small_medium
            visible: !root.isStreamButton && root.buttonText !== ""
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.disabled || root.buttonText === "Admin" || !root.clickable ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: function(mouse) {
            if (mouse.button === Qt.LeftButton && !root.disabled && root.clickable) {
                root.buttonDown = !root.buttonDown
                root.clicked()
            }
        }
    }

    states: [
        State {
            name: "Default"
            when: root.buttonState === "Default"
        },
        State {
            name: "Disabled"
            when: root.disabled || root.buttonState === "Disabled"
            PropertyChanges { target: iconButton.background; border.color: Colors.background_light_20; color: Colors.background_light_20 }
        },
        State {
            name: "Outline"
            when: root.buttonState === "Outline"
            PropertyChanges { target: iconButton.background; border.color: Colors.text_1; color: Colors.transparent }
        },
        State {
            name: "Active"
            when: (root.buttonDown || root.buttonState === "Active") && !root.disabled && !root.isStreamButton
            PropertyChanges { target: iconButton.background; border.color: Colors.background_light_20; color: Colors.background_light_80 }
        },
        State {
            name: "Hover"
            when: root.hovered
            PropertyChanges { target: iconButton.background; border.color: Colors.background_light_20; color: Colors.background_theme_dark }
        }
    ]

    transitions: Transition {
        ColorAnimation { properties: "color"; duration: 300; easing.type: Easing.InOutQuad }
    }
}
