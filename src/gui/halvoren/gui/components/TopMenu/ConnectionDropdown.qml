import QtQuick
import gui

// The connection menu: this participant's connection and machine figures, "--" while unknown. Its
// button pins it open with a click.
HVDropdownPopup {
    id: dropdown

    property var connectivityController: null

    width: figures.implicitWidth + 40
    height: figures.implicitHeight + 40

    popupContent: HVDropdownBase {
        size: HVDropdownBase.Size.Medium
        theme: HVDropdownBase.Theme.Dark
        dropdownItem: ConnectivityPanel {
            id: figures
            objectName: "topMenuConnectivityFigures"
            connectivityPanelController: dropdown.connectivityController
        }
    }
}
