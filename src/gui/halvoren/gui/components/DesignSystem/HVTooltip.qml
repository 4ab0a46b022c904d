import QtQuick
import QtQuick.Layouts
import gui

// A one-line tooltip below its control (or where its user puts it) that closes once the pointer has
// left both. The text shows as it is.
HVDropdownPopup {
    id: tooltip

    property string text: ""

    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height : 0

    popupContent: HVDropdownBase {
        size: HVDropdownBase.Size.Small
        theme: HVDropdownBase.Theme.Light

        dropdownItem: ColumnLayout {
            anchors.centerIn: parent

            HVDropdownItem {
                objectName: "tooltipRow"
                type: HVDropdownItem.Type.MenuItem
                style: HVDropdownItem.Style.None
                size: HVDropdownItem.Size.Small
                isActiveItem: false
                buttonText: tooltip.text
                customAlignment: Qt.AlignCenter
                textColor: Colors.text_1
                Layout.alignment: Qt.AlignCenter
            }
        }
    }
}
