import QtQuick
import QtQuick.Layouts
import gui

// A one-line tooltip below its control (or where its user puts it) that closes once the pointer has
// left both. The text shows as it is.
HVDropdownPopup {
    id: tooltip

    property string text: ""
    // A hint goes with the pointer; Escape is for what the person opened.
    closesOnEscape: false

    x: parent ? Math.round((parent.width - implicitWidth) / 2) : 0
    y: parent ? parent.height : 0

    popupContent: HVDeferredContent {
        popup: tooltip
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Small
            theme: HVDropdownBase.Theme.Light

            // Placed by the panel (anchoring it too made the popup's polish loop); the row centres its text.
            dropdownItem: ColumnLayout {

                HVDropdownItem {
                    objectName: "tooltipRow"
                    type: HVDropdownItem.Type.MenuItem
                    style: HVDropdownItem.Style.None
                    size: HVDropdownItem.Size.Small
                    isActiveItem: false
                    buttonText: tooltip.text
                    customAlignment: Qt.AlignCenter
                    textColor: Colors.text_1
                    // Sized by its text alone: a row filling the column it sizes kept the popup's polish
                    // pass from settling now and then.
                    Layout.fillWidth: false
                    Layout.alignment: Qt.AlignCenter
                }
            }
        }
    }
}
