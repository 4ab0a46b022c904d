import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// A two-row choice of the export format.
HVDropdownPopup {
    id: exportDropdown

    signal exportCSV()
    signal exportTXT()

    x: -20
    y: 20
    width: column.implicitWidth
    height: column.implicitHeight
    persistPopup: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutside

    popupContent: Item {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        Rectangle {
            anchors.fill: parent
            border.width: 1
            border.color: Colors.dropdown_stroke
            color: Colors.background_theme_light
            radius: 6
        }
        ColumnLayout {
            id: column
            spacing: 0
            HVDropdownItem {
                type: HVDropdownItem.Type.MenuItem
                style: HVDropdownItem.Style.None
                textColor: Colors.text_1
                buttonText: "TXT"
                onClicked: {
                    exportDropdown.exportTXT()
                    exportDropdown.close()
                }
            }
            HVDropdownItem {
                type: HVDropdownItem.Type.MenuItem
                style: HVDropdownItem.Style.None
                textColor: Colors.text_1
                buttonText: "CSV"
                onClicked: {
                    exportDropdown.exportCSV()
                    exportDropdown.close()
                }
            }
        }
    }
}
