import QtQuick
import QtQuick.Layouts
import gui

// The help menu: the support chat and the help centre's page.
HVDropdownPopup {
    id: helpDropdown

    signal showLiveChatModal()
    signal showHelpCenterModal()

    width: 180

    popupContent: HVDeferredContent {
        popup: helpDropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Medium
            theme: HVDropdownBase.Theme.Light
            implicitWidth: 180
            dropdownItem: ColumnLayout {
                spacing: 0
                HVDropdownItem {
                    objectName: "liveChatRow"
                    Layout.fillWidth: true
                    style: HVDropdownItem.Style.Icon
                    buttonText: "Live Chat"
                    buttonIcon: IconSources.filled.message_text
                    onClicked: helpDropdown.showLiveChatModal()
                }
                HVDropdownItem {
                    objectName: "helpCenterRow"
                    Layout.fillWidth: true
                    style: HVDropdownItem.Style.OpenWindow
                    buttonText: "Go to Help Center"
                    onClicked: helpDropdown.showHelpCenterModal()
                    onOpenWindow: helpDropdown.showHelpCenterModal()
                }
            }
        }
    }
}
