import QtQuick
import QtQuick.Layouts
import gui

// The room's links: the room's address, and a single-use invitation where the room offers one. A
// clicked row shows a check for a few seconds while its link is copied.
HVDropdownPopup {
    id: dropdown

    property var controller: null
    readonly property bool isPublic: !!controller && !!controller.roomAccess && controller.roomAccess.isRoomPublic === true

    // The row's confirmation: out, a check, held, out, its own icon back.
    component LinkAnimation: SequentialAnimation {
        id: animation
        property Item clickedItem: null
        property url savedIcon: ""
        NumberAnimation { target: animation.clickedItem; property: "opacity"; to: 0; duration: 500 }
        ScriptAction {
            script: {
                animation.savedIcon = animation.clickedItem.buttonIcon
                animation.clickedItem.buttonIcon = IconSources.filled.check_in_a_circle
            }
        }
        NumberAnimation { target: animation.clickedItem; property: "opacity"; to: 1; duration: 500 }
        PauseAnimation { duration: 3000 }
        NumberAnimation { target: animation.clickedItem; property: "opacity"; to: 0; duration: 500 }
        ScriptAction { script: animation.clickedItem.buttonIcon = animation.savedIcon }
        NumberAnimation { target: animation.clickedItem; property: "opacity"; to: 1; duration: 500 }
    }

    width: 240

    popupContent: HVDeferredContent {
        popup: dropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Small
            theme: HVDropdownBase.Theme.Light
            implicitWidth: 240
            dropdownItem: ColumnLayout {
                spacing: -5
                HVDropdownItem {
                    id: roomLinkRow
                    objectName: "copyRoomLinkRow"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignHCenter
                    theme: HVDropdownItem.Theme.Light
                    style: HVDropdownItem.Style.TextIcon
                    size: HVDropdownItem.Size.Small
                    isActiveItem: true
                    buttonText: dropdown.isPublic ? "Copy Public room URL" : "Copy room URL"
                    buttonIcon: dropdown.isPublic ? IconSources.filled.share : IconSources.filled.lock
                    onClicked: {
                        if (!roomLinkAnimation.running)
                            roomLinkAnimation.start()
                        dropdown.controller.copyRoomLink()
                    }
                    LinkAnimation {
                        id: roomLinkAnimation
                        clickedItem: roomLinkRow
                    }
                }
                HVDropdownItem {
                    id: inviteRow
                    objectName: "singleUseLinkRow"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignHCenter
                    theme: HVDropdownItem.Theme.Light
                    style: HVDropdownItem.Style.TextIcon
                    size: HVDropdownItem.Size.Small
                    isActiveItem: true
                    visible: !!dropdown.controller && dropdown.controller.isSpecialInviteAvailable === true
                    buttonText: "Generate single-use link"
                    buttonIcon: IconSources.filled.timer
                    onClicked: {
                        if (!inviteAnimation.running)
                            inviteAnimation.start()
                        dropdown.controller.copySpecialInviteLink()
                    }
                    LinkAnimation {
                        id: inviteAnimation
                        clickedItem: inviteRow
                    }
                }
            }
        }
    }
}
