import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The row of every dropdown, context menu and one-line tooltip. Clicks on its icon, chip and toggle
// count as the row's click; the open-window button has its own signal. Rows never take focus.
MenuItem {
    id: root

    enum Size {
        Small,
        Medium
    }
    enum Type {
        MenuItem,
        PrimaryAction,
        Divider
    }
    enum Theme {
        Dark,
        Light
    }
    enum Style {
        None,
        Arrow,
        Toggle,
        Icon,
        IconArrow,
        TextIcon,
        OpenWindow
    }
    enum IconPosition {
        Left,
        Right
    }

    signal openWindow()

    property int type: HVDropdownItem.Type.MenuItem
    property int theme: HVDropdownItem.Theme.Dark
    property int style: HVDropdownItem.Style.None
    property int iconPosition: HVDropdownItem.IconPosition.Left
    property bool showActiveOnChecked: true
    property int size: HVDropdownItem.Size.Medium
    property color backgroundColor: Colors.transparent
    property color buttonColor: enabled ? Colors.text_1 : Colors.text_disabled_1
    property color textColor: isActiveItem ? (style === HVDropdownItem.Style.TextIcon ? Colors.text_7 : buttonColor)
        : Colors.background_light_20
    property string buttonText: "Value"
    property string buttonIcon: IconSources.filled.camera
    property string buttonChip: ""
    property double buttonChipAspectRatio: 1.0
    property var familyFont: undefined
    property bool isColorImage: false
    property var customIconHeight: undefined
    property var customIconWidth: undefined
    property var customAlignment: Qt.AlignLeft
    property bool isActiveItem: enabled && (type === HVDropdownItem.Type.MenuItem || type === HVDropdownItem.Type.PrimaryAction)
    readonly property bool isIconItem: style === HVDropdownItem.Style.Icon || style === HVDropdownItem.Style.IconArrow
        || style === HVDropdownItem.Style.TextIcon || type === HVDropdownItem.Type.PrimaryAction
    readonly property bool isExtendedItem: style === HVDropdownItem.Style.Arrow || style === HVDropdownItem.Style.IconArrow
        || style === HVDropdownItem.Style.OpenWindow || style === HVDropdownItem.Style.Toggle
    readonly property font mediumFont: type === HVDropdownItem.Type.PrimaryAction ? Fonts.text_semibold_2 : Fonts.text_medium_2
    readonly property font smallFont: type === HVDropdownItem.Type.PrimaryAction ? Fonts.text_semibold_3
        : style === HVDropdownItem.Style.TextIcon ? Fonts.overline_medium : Fonts.text_medium_3

    readonly property bool divider: type === HVDropdownItem.Type.Divider
    readonly property bool smallSize: size === HVDropdownItem.Size.Small
    readonly property bool textIconStyle: style === HVDropdownItem.Style.TextIcon
    readonly property int cursorShape: isActiveItem ? Qt.PointingHandCursor : Qt.ArrowCursor

    Layout.fillWidth: true
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    implicitHeight: divider ? 10 : smallSize ? 22 : 28
    verticalPadding: divider ? -3 : 6
    horizontalPadding: divider ? 15 : 9
    indicator: null
    arrow: null

    HoverHandler {
        cursorShape: root.cursorShape
    }

    background: Rectangle {
        id: rowBackground
        implicitWidth: root.isExtendedItem ? 110 : 0
        width: root.width
        height: root.height
        radius: 3
        color: root.backgroundColor
    }

    contentItem: GridLayout {
        columnSpacing: root.smallSize ? 6 : 9
        rowSpacing: 0

        Item {
            objectName: "leadingFiller"
            Layout.fillWidth: true
            visible: root.textIconStyle || root.customAlignment === Qt.AlignCenter
        }

        HVButtons.IconButton {
            objectName: "leftIcon"
            visible: root.isIconItem && root.iconPosition === HVDropdownItem.IconPosition.Left
            iconSource: root.isIconItem ? root.buttonIcon : ""
            iconWidth: root.customIconWidth !== undefined ? root.customIconWidth : root.smallSize ? 12 : 16
            iconHeight: root.customIconHeight !== undefined ? root.customIconHeight : root.smallSize ? 12 : 16
            iconColor: root.isActiveItem ? root.buttonColor : rowText.color
            isColorImage: root.isColorImage
            Layout.row: 0
            Layout.column: root.textIconStyle ? 2 : 1
            Layout.margins: -8
            onClicked: root.clicked()
        }

        Text {
            id: rowText
            objectName: "rowText"
            visible: !root.divider
            text: root.divider ? "" : root.buttonText
            textFormat: Text.PlainText
            // A family shown in its own face, unless that face draws pictures instead of letters.
            font: root.familyFont !== undefined && !FontFaces.drawsSymbols(root.familyFont) ? root.familyFont
                : root.smallSize ? root.smallFont : root.mediumFont
            color: root.textColor
            Layout.row: 0
            Layout.column: root.textIconStyle ? 1 : 2

            HoverHandler {
                enabled: parent.visible
                cursorShape: root.cursorShape
            }
        }

        HVButtons.IconButton {
            objectName: "chip"
            visible: root.buttonChip !== ""
            iconSource: root.buttonChip
            iconHeight: root.smallSize ? 12 : 16
            iconWidth: iconHeight * root.buttonChipAspectRatio
            iconColor: root.isActiveItem ? Colors.text_1 : rowText.color
            Layout.margins: -8
            onClicked: root.clicked()
        }

        Item {
            objectName: "trailingFiller"
            Layout.fillWidth: true
            visible: !root.divider
        }

        Rectangle {
            objectName: "dividerLine"
            visible: root.divider
            implicitHeight: 1
            color: Colors.text_6
            opacity: 0.34
            Layout.fillWidth: true
            Layout.margins: -10
        }

        HVToggle {
            id: toggle
            objectName: "toggle"
            visible: root.style === HVDropdownItem.Style.Toggle
            checked: root.checked
            Layout.margins: -10
            Layout.rightMargin: -15
            // The switch flips itself on a click; the row's `checked` stays its owner's.
            onClicked: {
                checked = Qt.binding(function() { return root.checked })
                root.clicked()
            }
        }

        HVButtons.ArrowButton {
            objectName: "arrow"
            visible: root.style === HVDropdownItem.Style.Arrow || root.style === HVDropdownItem.Style.IconArrow
            arrowType: HVButtons.Arrow.Right
            iconHeight: root.smallSize ? 8 : 10
            iconWidth: root.smallSize ? 5 : 6
            Layout.margins: -10
            // The arrow only marks the row: a click on it is the row's.
            onClicked: root.clicked()
        }

        HVButtons.IconButton {
            objectName: "rightIcon"
            visible: root.isIconItem && root.iconPosition === HVDropdownItem.IconPosition.Right
            iconSource: root.buttonIcon
            iconWidth: root.smallSize ? 12 : 16
            iconHeight: root.smallSize ? 12 : 16
            iconColor: root.isActiveItem ? Colors.text_1 : rowText.color
            Layout.margins: -8
            onClicked: root.clicked()
        }

        HVButtons.IconButton {
            objectName: "openWindowButton"
            visible: root.style === HVDropdownItem.Style.OpenWindow
            iconSource: IconSources.filled.send_to
            iconWidth: 12
            iconHeight: 12
            Layout.margins: -8
            onClicked: root.openWindow()
        }
    }

    states: State {
        name: "hover"
        when: (root.hovered && root.isActiveItem) || (root.checked && root.showActiveOnChecked)
        PropertyChanges {
            target: rowBackground
            color: root.theme === HVDropdownItem.Theme.Dark ? Colors.background_light_10 : Colors.background_dark_80
        }
    }

    transitions: Transition {
        ColorAnimation { property: "color"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
