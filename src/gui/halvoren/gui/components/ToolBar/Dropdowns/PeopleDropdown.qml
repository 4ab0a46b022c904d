import QtQuick
import QtQuick.Layouts
import gui

// The people button's menu: hides or shows the webcams' strip.
HVDropdownPopup {
    id: dropdown

    property var controller: null
    readonly property bool isThumbnailsClosed: !!controller && controller.isThumbnailsClosed === true

    // As wide as its row needs: cut at the edge, the only way back to a closed thumbnails card read as
    // a tooltip.
    width: Math.max(170, implicitWidth)

    popupContent: HVDeferredContent {
        popup: dropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Medium
            theme: HVDropdownBase.Theme.Light
            implicitWidth: Math.max(170, implicitContentWidth + leftPadding + rightPadding)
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
