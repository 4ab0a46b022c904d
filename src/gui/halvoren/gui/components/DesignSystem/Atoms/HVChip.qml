import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// A pill-shaped label that reports clicks and pointer entry.
ItemDelegate {
    id: chip

    enum ChipType {
        RegularName,
        SmallName,
        PanelInfo
    }

    signal entered()

    property int chipType: HVChip.ChipType.SmallName
    property string chipText: "Value"
    property string chipIcon: IconSources.filled.users
    property var chipBackgroundColor: chipType === HVChip.ChipType.PanelInfo ? Colors.background_dark_60 : Colors.background_dark_80
    property int maxLength: parent ? Math.trunc(parent.width / 2) : 0
    property font chipFont: chipType === HVChip.ChipType.RegularName ? Fonts.text_medium_1
        : chipType === HVChip.ChipType.SmallName ? Fonts.small_medium : Fonts.text_medium_2
    property var borderColor: Colors.transparent
    property var textColor: Colors.text_1
    property bool showIcon: chipType === HVChip.ChipType.PanelInfo
    property int backgroundRadius: 100
    property var chipHoverBackgroundColor: chipType === HVChip.ChipType.PanelInfo ? Colors.background_light_5 : Colors.background_light_10

    hoverEnabled: true
    horizontalPadding: 12
    verticalPadding: chipType === HVChip.ChipType.RegularName ? 8 : chipType === HVChip.ChipType.SmallName ? 4 : 3

    contentItem: GridLayout {
        columnSpacing: 5

        HVButtons.IconButton {
            objectName: "chipIcon"
            visible: chip.showIcon
            iconSource: chip.chipIcon
            iconColor: Colors.text_1
            iconHeight: 16
            iconWidth: 16
            noPadding: true
        }

        HVTextElide {
            objectName: "chipLabel"
            text: chip.chipText
            font: chip.chipFont
            color: chip.textColor
            elide: Text.ElideRight
            maxNameLength: chip.maxLength
            // The chip's area over it takes the hover: a cut text still shows whole in its tooltip.
            pointerOver: chipMouseArea.containsMouse
        }
    }

    background: Rectangle {
        id: chipBackground
        color: chip.chipBackgroundColor
        border.width: 1
        border.color: chip.borderColor
        radius: chip.backgroundRadius
    }

    // Over the content: the label's own hover area would otherwise take the clicks on the text.
    MouseArea {
        id: chipMouseArea
        z: 1
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
        onEntered: chip.entered()
    }

    states: State {
        name: "hover"
        when: chip.hovered
        PropertyChanges { target: chipBackground; color: chip.chipHoverBackgroundColor }
    }
}
