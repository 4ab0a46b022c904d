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

    component AboutTab: Rectangle {
        id: tab
        property alias text: label.text
        property bool isSelected: false
        property bool opensWindow: false
        signal clicked()
        Layout.preferredWidth: 160
        Layout.preferredHeight: 28
        radius: 3
        color: isSelected ? Colors.background_light_5 : (area.containsMouse ? Colors.background_light_10 : Colors.transparent)
        Text {
            id: label
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            font: Fonts.text_medium_2
            color: Colors.text_1
        }
        Text {
            visible: tab.opensWindow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2197"
            font: Fonts.text_medium_2
            color: Colors.text_6
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: tab.clicked()
        }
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
                        text: "Release notes"
                        isSelected: menuOptions.selectedTab === AboutModal.Tab.ReleaseNotes
                        onClicked: menuOptions.selectedTab = AboutModal.Tab.ReleaseNotes
                    }
                    AboutTab {
                        objectName: "licensesTab"
                        text: "Licenses"
                        isSelected: menuOptions.selectedTab === AboutModal.Tab.Licenses
                        onClicked: menuOptions.selectedTab = AboutModal.Tab.Licenses
                    }
                    AboutTab {
                        text: "Privacy policy"
                        opensWindow: true
                        onClicked: Qt.openUrlExternally(root.webSite + "/privacy")
                    }
                    AboutTab {
                        text: "Terms & conditions"
                        opensWindow: true
                        onClicked: Qt.openUrlExternally(root.webSite + "/terms-conditions")
                    }
                    AboutTab {
                        text: "Terms of service"
                        opensWindow: true
                        onClicked: Qt.openUrlExternally(root.webSite + "/terms-of-service")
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
                Rectangle {
                    objectName: "okButton"
                    Layout.preferredWidth: 80
                    Layout.preferredHeight: 32
                    radius: 4
                    color: okArea.containsMouse ? Colors.background_light_80 : Colors.background_light_100
                    Text {
                        anchors.centerIn: parent
                        text: "OK"
                        font: Fonts.text_medium_2
                        color: Colors.background_dark_100
                    }
                    MouseArea {
                        id: okArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: if (root.windowController) root.windowController.close()
                    }
                }
            }
        }
    }
}
