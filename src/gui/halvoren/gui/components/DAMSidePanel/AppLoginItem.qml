import QtQuick
import QtQuick.Layouts
import gui

// The row that links the user's account at the provider: a click opens the provider's sign-in page
// in the browser and marks the row until it is clicked again.
HVDropdownBase {
    id: root

    property var panelController: typeof controller !== "undefined" ? controller : null
    readonly property string appName: panelController ? panelController.appName : ""
    readonly property string appURL: panelController ? panelController.appURL : ""
    readonly property alias rowChecked: appLoginItem.checked
    readonly property alias rowHovered: appLoginItem.hovered

    function titleText(checked, hovered) {
        return checked || hovered ? "Log in on " + appURL : appName
    }
    function subtitleText(checked, hovered) {
        if (checked)
            return "YOU WILL BE REDIRECTED SHORTLY"
        return hovered ? "CLICK TO LINK YOUR ACCOUNT ON " + appURL : "SECURE CLOUD CONTENT MANAGEMENT"
    }

    height: 58
    size: HVDropdownBase.Size.Medium
    theme: HVDropdownBase.Theme.Light
    verticalPadding: 0
    horizontalPadding: 0
    width: parent ? parent.width : implicitWidth

    dropdownItem: HVDropdownItem {
        id: appLoginItem
        objectName: "appLoginItem"
        type: HVDropdownItem.Type.MenuItem
        style: HVDropdownItem.Style.Icon
        buttonIcon: root.panelController ? root.panelController.logoPath : ""
        checkable: true
        verticalPadding: 8
        onClicked: {
            if (root.panelController)
                root.panelController.appLogin()
        }

        contentItem: GridLayout {
            columnSpacing: 9
            rowSpacing: 0
            columns: 3

            Item {
                Layout.row: 0
                Layout.column: 0
                Layout.rowSpan: 2
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Layout.rightMargin: 6
                Image {
                    anchors.fill: parent
                    source: appLoginItem.buttonIcon
                    fillMode: Image.PreserveAspectFit
                    mipmap: true
                }
            }
            Text {
                objectName: "loginTitle"
                Layout.row: 0
                Layout.column: 1
                Layout.fillWidth: true
                Layout.bottomMargin: -2
                text: root.titleText(appLoginItem.checked, appLoginItem.hovered)
                textFormat: Text.PlainText
                font: Fonts.text_medium_1
                color: Colors.text_1
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                objectName: "loginSubtitle"
                Layout.row: 1
                Layout.column: 1
                Layout.fillWidth: true
                text: root.subtitleText(appLoginItem.checked, appLoginItem.hovered)
                textFormat: Text.PlainText
                font: Fonts.overline_medium
                color: Colors.text_6
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                objectName: "didntWork"
                Layout.row: 1
                Layout.column: 2
                text: "DIDN'T WORK?"
                visible: appLoginItem.checked
                font: Fonts.overline_semibold
                color: Colors.text_6
                horizontalAlignment: Text.AlignRight
            }
        }
    }
}
