import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The dark rounded panel of a dropdown, modal or tooltip; its users put their rows into `dropdownItem`.
ItemDelegate {
    id: control

    enum Size {
        Small,
        Medium
    }
    enum Theme {
        Dark,
        Light
    }

    property int theme: HVDropdownBase.Theme.Dark
    property int size: HVDropdownBase.Size.Medium
    // Unset (undefined or null): the dark panel fill, in both themes.
    property var backgroundColor: undefined
    readonly property bool smallSize: size === HVDropdownBase.Size.Small

    // Its rows; by default one row of its own. The default is made only when its user gives neither
    // rows nor a content item: a screen holds dozens of these panels, nearly all given their own rows,
    // and a default made first and then replaced cost each of them some eighty objects.
    property Item dropdownItem: null

    Component {
        id: defaultRow

        HVDropdownItem {
            size: control.size
            type: HVDropdownItem.Type.MenuItem
            theme: control.theme
            style: HVDropdownItem.Style.IconArrow
            buttonIcon: IconSources.filled.camera
            buttonText: "Value"
        }
    }
    Component.onCompleted: {
        if (dropdownItem === null && contentItem === null)
            dropdownItem = defaultRow.createObject(control)
    }

    property Rectangle backgroundRect: Rectangle {
        width: control.width
        height: control.height
        color: control.backgroundColor === undefined || control.backgroundColor === null
            ? Colors.background_theme_dark : control.backgroundColor
        border.width: 1
        border.color: Colors.background_theme_dark_stroke
        radius: control.smallSize ? 3 : 6
    }

    Layout.fillWidth: true
    contentItem: dropdownItem
    background: backgroundRect
    verticalPadding: smallSize ? 5 : 9
    horizontalPadding: smallSize ? 3 : 6
}
