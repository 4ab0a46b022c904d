import QtQuick
import QtQuick.Layouts
import gui

// The About window's content: tabs on the left, the selected page beside them, version and OK below.
Item {
    id: root
    objectName: "aboutModal"

    enum Tab { ReleaseNotes = 0, Licenses = 1 }

    property var windowController
    property string version
    property string releaseNotesUrl
    // The maker's site, for the policy pages.
    property string webSite

    implicitWidth: 640
    implicitHeight: 504
    width: parent ? parent.width : implicitWidth
    height: parent ? parent.height : implicitHeight

    // A tab of the column; a page of the maker's site opens from the row and from its open-window
    // button alike.
    component AboutTab: HVDropdownItem {
        property bool isSelected: false
        Layout.preferredWidth: 160
        Layout.maximumWidth: 160
        Layout.preferredHeight: 28
        textColor: Colors.text_1
        backgroundColor: isSelected ? Colors.background_light_5 : Colors.transparent
    }

    function openPage(path) {
        Qt.openUrlExternally(root.webSite + path)
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.transparent

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 10

                ColumnLayout {
                    id: menuOptions
                    objectName: "menuOptions"
                    property int selectedTab: AboutModal.Tab.ReleaseNotes
                    Layout.preferredWidth: 165
                    Layout.leftMargin: 10
                    Layout.fillHeight: true
                    spacing: 2

                    AboutTab {
                        objectName: "releaseNotesTab"
                        buttonText: "Release notes"
                        isSelected: menuOptions.selectedTab === AboutModal.Tab.ReleaseNotes
                        onClicked: menuOptions.selectedTab = AboutModal.Tab.ReleaseNotes
                    }
                    AboutTab {
                        objectName: "licensesTab"
                        buttonText: "Licenses"
                        isSelected: menuOptions.selectedTab === AboutModal.Tab.Licenses
                        onClicked: menuOptions.selectedTab = AboutModal.Tab.Licenses
                    }
                    AboutTab {
                        objectName: "privacyTab"
                        buttonText: "Privacy policy"
                        style: HVDropdownItem.Style.OpenWindow
                        onClicked: root.openPage("/privacy")
                        onOpenWindow: root.openPage("/privacy")
                    }
                    AboutTab {
                        objectName: "termsTab"
                        buttonText: "Terms & conditions"
                        style: HVDropdownItem.Style.OpenWindow
                        onClicked: root.openPage("/terms-conditions")
                        onOpenWindow: root.openPage("/terms-conditions")
                    }
                    AboutTab {
                        objectName: "termsOfServiceTab"
                        buttonText: "Terms of service"
                        style: HVDropdownItem.Style.OpenWindow
                        onClicked: root.openPage("/terms-of-service")
                        onOpenWindow: root.openPage("/terms-of-service")
                    }
                    Item { Layout.fillHeight: true }
                }

                StackLayout {
                    objectName: "contentStack"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.rightMargin: 10
                    currentIndex: menuOptions.selectedTab

                    ReleaseNotes {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        releaseNotesUrl: root.releaseNotesUrl
                    }
                    Licenses {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                    }
                }
            }

            RowLayout {
                id: bottomBar
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                Layout.topMargin: 22
                Layout.bottomMargin: 7
                Layout.leftMargin: 10
                Layout.rightMargin: 3
                spacing: 17

                Column {
                    Text {
                        objectName: "versionText"
                        text: "Halvoren Studio " + root.version
                        font: Fonts.text_medium_2
                        color: Colors.text_1
                    }
                    Text {
                        text: "\u00a9 " + new Date().getFullYear() + " Halvoren. All rights reserved."
                        font: Fonts.text_medium_2
                        color: Colors.text_6
                    }
                }
                Item { Layout.fillWidth: true }
                HVBackgroundButton {
                    objectName: "okButton"
                    buttonText: "OK"
                    theme: HVBackgroundButton.Theme.Light
                    size: HVBackgroundButton.Size.Medium
                    onClicked: if (root.windowController) root.windowController.close()
                }
            }
        }
    }
}
