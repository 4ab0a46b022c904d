import QtQuick
import QtQuick.Layouts
import gui

// The people button's menu: hides or shows the webcams' strip.
HVDropdownPopup {
    id: dropdown

    property var controller: null
    readonly property bool isThumbnailsClosed: !!controller && controller.isThumbnailsClosed === true

    width: 170

    popupContent: HVDeferredContent {
        popup: dropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Medium
            theme: HVDropdownBase.Theme.Light
            implicitWidth: 170
            dropdownItem: ColumnLayout {
                spacing: 0
                HVDropdownItem {
                    objectName: "webcamsRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    type: HVDropdownItem.Type.PrimaryAction
                    buttonIcon: IconSources.filled.users
                    buttonText: dropdown.isThumbnailsClosed ? "Show webcams" : "Hide webcams"
                    onClicked: {
                        dropdown.close()
                        dropdown.controller.hideThumbnails(!dropdown.isThumbnailsClosed)
                    }
                }
            }
        }
    }
}
