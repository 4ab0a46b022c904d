import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// One tile of the asset library's grid: a folder, or a file with its thumbnail, name and date, the
// play or stop button of a streamable file and its hover menu. Acts through the panel's `controller`.
Button {
    id: libraryItem

    enum Type {
        File,
        Folder
    }
    enum Status {
        Default,
        Streaming,
        Disabled
    }

    property int type: LibraryItem.Type.Folder
    property string name: "No Name"
    property string url: ""
    property string modifiedAt: "No Date Available"
    property string fileId: ""
    readonly property bool hasThumbnail: url !== ""
    readonly property bool isFolder: type === LibraryItem.Type.Folder
    readonly property bool streamable: type === LibraryItem.Type.File && hasThumbnail
    property bool streaming: false
    property bool streamLoading: false
    property bool streamActionAvailable: false
    readonly property int status: statusOf(streamable, isFolder, streamLoading, streaming)
    readonly property bool contentHovered: (hovered || dropdown.hovered) && status !== LibraryItem.Status.Disabled
    property var panelController: typeof controller !== "undefined" ? controller : null
    // The grid's wheel, for the menu that would otherwise keep the wheel from it.
    property var wheelTarget: null

    function statusOf(streamable, folder, loading, streaming) {
        if ((!streamable && !folder) || loading)
            return LibraryItem.Status.Disabled
        if (streaming)
            return LibraryItem.Status.Streaming
        return LibraryItem.Status.Default
    }

    // "Modified " and the day of an ISO 8601 time with "/" between its parts.
    function dateLine(modified) {
        const day = modified.indexOf("T") >= 0 ? modified.substring(0, modified.indexOf("T")) : modified
        return "Modified " + day.split("-").join("/")
    }

    function playClicked() {
        if (!streamActionAvailable || !panelController)
            return
        if (status === LibraryItem.Status.Default)
            panelController.streamFile(fileId)
        else if (status === LibraryItem.Status.Streaming)
            panelController.stopStreamFile(fileId)
    }

    function streamFromMenu() {
        if (status !== LibraryItem.Status.Default || !streamActionAvailable || !panelController)
            return
        panelController.streamFile(fileId)
        dropdown.close()
    }

    function openInApp() {
        if (panelController)
            panelController.openInApp(fileId)
        dropdown.close()
    }

    implicitWidth: 168
    implicitHeight: 142
    hoverEnabled: true
    padding: 0

    onClicked: {
        if (status !== LibraryItem.Status.Disabled && isFolder && panelController)
            panelController.openFolder(fileId, name)
    }
    onDoubleClicked: {
        if (streamable && status === LibraryItem.Status.Default && streamActionAvailable && panelController)
            panelController.streamFile(fileId)
    }
    onHoveredChanged: {
        if (streamable && !dropdown.opened)
            dropdown.open()
    }

    background: Rectangle {
        id: libraryItemBackground
        objectName: "libraryItemBackground"
        radius: 3
        border.width: 1
        color: libraryItem.contentHovered ? Colors.background_dark_20 : Colors.background_light_5
        border.color: libraryItem.contentHovered ? Colors.background_light_20
                    : libraryItem.status === LibraryItem.Status.Streaming ? Colors.text_1 : Colors.background_light_10

        Rectangle {
            objectName: "dimming"
            anchors.fill: parent
            radius: 3
            color: "black"
            opacity: 0.3
            visible: libraryItem.status === LibraryItem.Status.Disabled
                     || (libraryItem.streamable && !libraryItem.streamActionAvailable)
        }
    }

    contentItem: GridLayout {
        columns: 1
        rowSpacing: 0
        width: libraryItem.width

        Rectangle {
            id: libraryItemContent
            objectName: "libraryItemContent"
            Layout.preferredWidth: 156
            Layout.preferredHeight: 92
            Layout.topMargin: 6
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.alignment: Qt.AlignTop | Qt.AlignHCenter
            color: "transparent"
            radius: 4

            Image {
                objectName: "preview"
                anchors.centerIn: parent
                width: libraryItem.hasThumbnail && !libraryItem.isFolder ? parent.width : 90
                height: libraryItem.hasThumbnail && !libraryItem.isFolder ? parent.height : 90
                source: libraryItem.isFolder ? IconSources.filled.folder
                      : libraryItem.hasThumbnail ? libraryItem.url : IconSources.filled.pdf
                fillMode: Image.PreserveAspectFit
                antialiasing: true
                asynchronous: true
            }
            Rectangle {
                anchors.fill: parent
                radius: 3
                color: "black"
                opacity: 0.5
                visible: (libraryItem.hovered || dropdown.hovered) && libraryItem.hasThumbnail
            }
        }

        RowLayout {
            spacing: 0
            Layout.bottomMargin: 5
            Layout.leftMargin: 3
            Layout.maximumWidth: libraryItem.width - 6

            HVToolBarButton {
                id: playButton
                objectName: "playButton"
                buttonType: HVToolBarButton.ButtonType.Stream
                buttonSize: 28
                iconSize: 12
                visible: libraryItem.hasThumbnail
                Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
                iconSource: libraryItem.status === LibraryItem.Status.Default ? IconSources.filled.play
                                                                               : IconSources.filled.stop_stream
                onClicked: libraryItem.playClicked()

                Image {
                    anchors.fill: parent
                    source: IconSources.images.loadingEllipse
                    fillMode: Image.PreserveAspectFit
                    visible: libraryItem.streamLoading
                    RotationAnimation on rotation {
                        from: 0
                        to: 360
                        duration: 1000
                        loops: Animation.Infinite
                        running: libraryItem.streamLoading
                    }
                }
            }

            ColumnLayout {
                spacing: 4
                Layout.leftMargin: libraryItem.hasThumbnail ? 2 : 10

                Text {
                    objectName: "nameText"
                    text: libraryItem.name
                    textFormat: Text.PlainText
                    font: Fonts.text_regular_2
                    color: Colors.text_1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    Layout.preferredWidth: libraryItem.hasThumbnail ? 120 : 150
                }
                Text {
                    objectName: "dateText"
                    text: libraryItem.dateLine(libraryItem.modifiedAt)
                    textFormat: Text.PlainText
                    font: Fonts.overline_medium
                    color: Colors.text_8
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    Layout.preferredWidth: libraryItem.hasThumbnail ? 120 : 150
                    Layout.bottomMargin: 1
                }
            }
        }
    }

    HoverHandler {
        id: hoverHandler
        cursorShape: libraryItem.status === LibraryItem.Status.Disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
    }

    HVDropdownPopup {
        id: dropdown
        objectName: "streamMenu"
        x: 20
        y: 5
        parentHovered: hoverHandler.hovered
        closingDelay: 200
        popupContent: HVDropdownBase {
            size: HVDropdownBase.Size.Small
            implicitWidth: 131
            theme: HVDropdownBase.Theme.Dark
            dropdownItem: Column {
                spacing: 0
                HVDropdownItem {
                    objectName: "streamFileItem"
                    width: parent.width
                    type: HVDropdownItem.Type.PrimaryAction
                    style: HVDropdownItem.Style.Icon
                    size: HVDropdownItem.Size.Small
                    buttonIcon: IconSources.filled.play
                    buttonText: "Stream file"
                    onClicked: libraryItem.streamFromMenu()
                }
                HVDropdownItem {
                    width: parent.width
                    type: HVDropdownItem.Type.Divider
                    size: HVDropdownItem.Size.Small
                }
                HVDropdownItem {
                    objectName: "openInItem"
                    width: parent.width
                    type: HVDropdownItem.Type.MenuItem
                    style: HVDropdownItem.Style.Icon
                    iconPosition: HVDropdownItem.IconPosition.Right
                    size: HVDropdownItem.Size.Small
                    buttonIcon: IconSources.filled.send_to
                    buttonText: "Open in " + (libraryItem.panelController ? libraryItem.panelController.appName : "")
                    onClicked: libraryItem.openInApp()
                }
            }
            WheelHandler {
                onWheel: function(event) {
                    if (libraryItem.wheelTarget)
                        libraryItem.wheelTarget.scrollElements(event)
                }
            }
        }
    }
}
