import QtQuick

// A transparent layer whose click beside the panel it holds reports close().
Item {
    id: root

    signal close()

    anchors.fill: parent

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: root.close()
    }
}
