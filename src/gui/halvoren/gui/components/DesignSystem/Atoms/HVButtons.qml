import QtQuick
import QtQuick.Controls.Basic
import gui

// The small buttons, declared as HVButtons.IconButton and so on; Arrow holds rotation angles.
Item {
    enum Arrow {
        Right = 0,
        Left = 180,
        Up = 270,
        Down = 90
    }

    component IconButton: HVButton {}

    component CircleButton: HVButton {
        id: circleButton
        display: AbstractButton.IconOnly
        // A rectangle's radius stops at half its shorter side: a square button is a circle.
        buttonBackground: Rectangle {
            width: circleButton.width
            height: circleButton.height
            radius: circleButton.width
            color: Colors.background_dark_100
        }
    }

    component CloseButton: HVButton {
        textSize: 32
        buttonText: qsTr("\u00d7")
        colorActive: Colors.text_9
    }

    component TextButton: HVButton {
        id: textButton
        property color textColor: Colors.text_2
        // Set once complete rather than bound: Qt 6.4 crashes evaluating a deferred binding (such as
        // contentItem) of an inline component that another document instantiates.
        property Text label: Text {
            text: textButton.buttonText
            textFormat: Text.PlainText
            font: Fonts.small_medium
            color: textButton.iconColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        horizontalPadding: 9
        display: AbstractButton.TextOnly
        colorNormal: textColor
        colorActive: textColor
        Component.onCompleted: contentItem = label
    }

    component ArrowButton: HVButton {
        id: arrowButton
        property int arrowType: HVButtons.Arrow.Right
        property int clickableWidth: 0
        property int clickableHeight: 0
        colorNormal: colorHovered
        colorActive: colorHovered
        iconSource: IconSources.outline.arrow_right
        iconHeight: 10
        iconWidth: 6
        rotation: arrowType

        // A larger target around a small arrow; turned back so it stays axis-aligned.
        MouseArea {
            anchors.centerIn: parent
            width: arrowButton.clickableWidth
            height: arrowButton.clickableHeight
            rotation: -arrowButton.arrowType
            enabled: arrowButton.enabled
            cursorShape: arrowButton.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: arrowButton.clicked()
        }
    }
}
