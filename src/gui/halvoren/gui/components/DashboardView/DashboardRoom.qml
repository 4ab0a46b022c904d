import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import gui

// One room tile: its background picked from the room id, name and owner, the session notice and the
// options button. Hovered, it grows and glows.
Rectangle {
    id: roomComponent
    objectName: "dashboardRoom:" + (roomInfo ? roomInfo.id : "")
    color: Colors.transparent
    radius: 10
    border.width: 1
    border.color: Colors.background_light_20

    property var roomInfo
    // The card's rounded mask, one texture for the whole grid (every tile has the same size).
    property Item cardMask: null
    signal optionsClicked(var roomInfo, Item optionsItem)

    readonly property bool hovered: tileArea.containsMouse || optionsArea.containsMouse
    property real glowSpread: hovered ? 0.2 : 0.0
    property real glowOpacity: hovered ? 1.0 : 0.0
    property real scaleValue: hovered ? 1.09 : 1.0
    readonly property alias backgroundImage: backgroundImage
    readonly property alias optionsButtonLoader: optionsLoader

    // The grid makes all its tiles at once: what only a pointer needs is made when the tile is first hovered.
    onHoveredChanged: if (hovered) optionsLoader.active = true

    function getBackgroundImageFromId(roomId) {
        let sum = 0
        const id = roomId || ""
        for (let i = id.length - 1; i >= Math.max(0, id.length - 4); --i) {
            const digit = parseInt(id[i])
            sum += isNaN(digit) ? id.charCodeAt(i) - 48 : digit
        }
        const remainder = sum % 3
        if (remainder === 0)
            return IconSources.images.dashboardRoomGold
        if (remainder === 1)
            return IconSources.images.dashboardRoomGreen
        return IconSources.images.dashboardRoomPurple
    }

    Behavior on glowSpread { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    Behavior on scaleValue { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    transform: Scale {
        origin.x: roomComponent.width / 2
        origin.y: roomComponent.height / 2
        xScale: roomComponent.scaleValue
        yScale: roomComponent.scaleValue
    }
    layer.enabled: glowOpacity > 0
    layer.effect: Glow {
        spread: roomComponent.glowSpread
        samples: 41
        color: "white"
        transparentBorder: true
        cached: true
        opacity: roomComponent.glowOpacity
    }

    Image {
        id: backgroundImage
        objectName: "roomBackground"
        anchors.fill: parent
        anchors.margins: 2
        source: roomComponent.roomInfo ? roomComponent.getBackgroundImageFromId(roomComponent.roomInfo.id) : ""
        fillMode: Image.PreserveAspectCrop
        visible: false
    }
    OpacityMask {
        objectName: "roomBackgroundMask"
        anchors.fill: backgroundImage
        source: backgroundImage
        maskSource: roomComponent.cardMask
    }

    MouseArea {
        id: tileArea
        // Above the texts, whose own hover areas would take the click.
        z: 1
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (!dashboardState || !roomComponent.roomInfo) {
                console.error("No dashboard state or room info")
                return
            }
            dashboardViewController.joinRoomWithHash(roomComponent.roomInfo.hash)
        }
    }

    RowLayout {
        z: 2
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 8
        // What most tiles do not show is made only where it shows.
        Loader {
            Layout.preferredWidth: 60
            Layout.preferredHeight: 30
            active: !!roomComponent.roomInfo && roomComponent.roomInfo.isSuites
            visible: active
            sourceComponent: HVIcon { source: IconSources.filled.halvoren_suites }
        }
        Loader {
            objectName: "sessionNotice"
            Layout.fillWidth: true
            active: !!roomComponent.roomInfo && !!dashboardState && roomComponent.roomInfo.participantCount > 0
            visible: active
            sourceComponent: RowLayout {
                spacing: 6
                Rectangle { Layout.preferredWidth: 10; Layout.preferredHeight: 10; radius: 5; color: "red" }
                Text {
                    Layout.fillWidth: true
                    text: "Session in progress. Recording \nmay be in progress."
                    color: Colors.text_1
                    font.family: "Helvetica"
                    font.pointSize: 10
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
        Item {
            Layout.fillWidth: true
            visible: !(roomComponent.roomInfo && dashboardState && roomComponent.roomInfo.participantCount > 0)
        }
        // The button's own icon stands in for it until the button is made; it sits where the button
        // draws it (inside the button's 12-pixel padding).
        Item {
            id: optionsButton
            objectName: "roomOptionsButton"
            implicitWidth: optionsLoader.item ? optionsLoader.item.implicitWidth : 44
            implicitHeight: optionsLoader.item ? optionsLoader.item.implicitHeight : 44

            IconImage {
                objectName: "roomOptionsIcon"
                x: 12
                y: 12
                visible: !optionsLoader.item
                source: IconSources.filled.dots
                sourceSize.width: 20
                sourceSize.height: 20
                color: Colors.text_10
            }
            Loader {
                id: optionsLoader
                anchors.fill: parent
                active: false
                sourceComponent: HVButtons.IconButton {
                    iconSource: IconSources.filled.dots
                    // The area on top takes the pointer: the colour follows it.
                    colorNormal: optionsArea.containsMouse ? Colors.text_1 : Colors.text_10
                    colorHovered: Colors.text_1
                    iconWidth: 20
                    iconHeight: 20
                }
            }
            MouseArea {
                id: optionsArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: roomComponent.optionsClicked(roomComponent.roomInfo, optionsArea)
            }
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 2
        HVTextElide {
            text: roomComponent.roomInfo ? roomComponent.roomInfo.displayName : ""
            font.family: "Helvetica"
            font.pointSize: 18
            color: Colors.text_1
            maxNameLength: roomComponent.implicitWidth - optionsButton.width - 24
        }
        HVTextElide {
            text: "Room owner: " + (roomComponent.roomInfo ? roomComponent.roomInfo.creatorDisplayName : "")
            font.family: "Helvetica"
            font.pointSize: 12
            color: Colors.dashboard_secondary_text
            maxNameLength: roomComponent.implicitWidth - optionsButton.width - 24
        }
    }

    Loader {
        objectName: "participantCount"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        active: !!roomComponent.roomInfo && roomComponent.roomInfo.participantCount > 0
        visible: active
        sourceComponent: Row {
            spacing: 4
            HVIcon { source: IconSources.filled.users; width: 18; height: 18 }
            Text {
                text: roomComponent.roomInfo ? roomComponent.roomInfo.participantCount : ""
                color: Colors.text_1
                font.family: "Helvetica"
                font.pointSize: 10
            }
        }
    }
}
