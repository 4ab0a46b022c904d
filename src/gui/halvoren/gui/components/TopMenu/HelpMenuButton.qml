import QtQuick
import gui

// The help button: the pointer entering it opens the help menu.
HVButtons.IconButton {
    id: helpButton

    signal entered()
    signal showLiveChatModal()
    signal showHelpCenterModal()

    function close() {
        helpDropdown.close()
    }

    iconSource: IconSources.outline.info_question_mark
    iconWidth: 24
    iconHeight: 24
    noPadding: true
    implicitWidth: 33
    implicitHeight: 33

    MouseArea {
        objectName: "helpHoverArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
        onEntered: {
            helpButton.entered()
            helpDropdown.open()
        }
    }

    HelpDropdown {
        id: helpDropdown
        objectName: "helpDropdown"
        x: -180 + helpButton.width + 16
        y: helpButton.height
        parentHovered: helpButton.hovered
        onShowLiveChatModal: {
            helpDropdown.close()
            helpButton.showLiveChatModal()
        }
        onShowHelpCenterModal: {
            helpDropdown.close()
            helpButton.showHelpCenterModal()
        }
    }
}
