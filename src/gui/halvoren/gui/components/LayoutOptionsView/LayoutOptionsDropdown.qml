import QtQuick
import QtQuick.Layouts
import gui

// The layout button's quick menu: auto-adjust on or off, full screen, the two fixed layouts and the
// way to the "Layout" panel. `controller` is the tool bar's controller.
HVDropdownPopup {
    id: dropdown

    property var controller: null
    readonly property int layout: controller && controller.selectedLayout !== undefined ? controller.selectedLayout
        : LayoutOptionsView.MainViewerLayout.AutoAdjusted
    readonly property bool fullScreen: !!controller && controller.isFullScreen === true

    signal viewLayoutOptions()

    width: 210

    popupContent: HVDeferredContent {
        popup: dropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Medium
            theme: HVDropdownBase.Theme.Light
            implicitWidth: 210
            dropdownItem: ColumnLayout {
                spacing: 0
                HVDropdownItem {
                    objectName: "autoAdjustRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    style: HVDropdownItem.Style.Toggle
                    checkable: false
                    showActiveOnChecked: false
                    checked: dropdown.layout === LayoutOptionsView.MainViewerLayout.AutoAdjusted
                    buttonText: "Auto-adjust layout"
                    onClicked: dropdown.controller.selectedLayout = checked
                        ? LayoutOptionsView.MainViewerLayout.ActiveSpeaker : LayoutOptionsView.MainViewerLayout.AutoAdjusted
                }
                HVDropdownItem {
                    objectName: "fullScreenRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    showActiveOnChecked: false
                    buttonText: dropdown.fullScreen ? "Exit full screen" : "Enter full screen"
                    onClicked: {
                        const on = dropdown.fullScreen
                        dropdown.close()
                        dropdown.controller.isFullScreen = !on
                    }
                }
                HVDropdownItem {
                    objectName: "activeSpeakerRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    enabled: dropdown.layout !== LayoutOptionsView.MainViewerLayout.ActiveSpeaker
                    buttonText: "Active speaker view"
                    onClicked: {
                        dropdown.close()
                        dropdown.controller.selectedLayout = LayoutOptionsView.MainViewerLayout.ActiveSpeaker
                    }
                }
                HVDropdownItem {
                    objectName: "gridRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    enabled: dropdown.layout !== LayoutOptionsView.MainViewerLayout.Grid
                    buttonText: "Grid view"
                    onClicked: {
                        dropdown.close()
                        dropdown.controller.selectedLayout = LayoutOptionsView.MainViewerLayout.Grid
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                    implicitHeight: 1
                    color: Colors.text_6
                }
                HVDropdownItem {
                    objectName: "layoutOptionsRow"
                    Layout.fillWidth: true
                    theme: HVDropdownItem.Theme.Light
                    type: HVDropdownItem.Type.PrimaryAction
                    buttonIcon: IconSources.filled.grid_01
                    buttonText: "View layout options"
                    onClicked: {
                        dropdown.close()
                        dropdown.viewLayoutOptions()
                    }
                }
            }
        }
    }
}
