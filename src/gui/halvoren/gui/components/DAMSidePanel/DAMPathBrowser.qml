import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The bar over the asset library's grid: the listed folder's path as a breadcrumb (first, "..." and
// last beyond three entries, all of them in the overflow menu), the sort toggle, and the search box
// that takes the breadcrumb's place while it is open. Acts through the panel's `controller`.
RowLayout {
    id: folderPathNav

    enum PageSort {
        Name,
        Size,
        Date
    }
    enum PageSortOrder {
        Ascending,
        Descending
    }

    property var panelController: typeof controller !== "undefined" ? controller : null
    readonly property var model: panelController ? panelController.itemsListModel : null
    readonly property var path: model && model.path ? model.path : []
    readonly property alias searchShown: searchBox.visible
    readonly property alias overflowMenu: pathOverflow

    // The text an entry shows in a path of `count` entries.
    function entryText(index, count, name) {
        return count > 3 && index === 1 ? "..." : name.toUpperCase()
    }
    function entryVisible(index, count) {
        return count <= 3 || index === 0 || index === 1 || index === count - 1
    }
    // The entry a click on the shown entry opens.
    function entryOpened(index) {
        return path[index]
    }
    function nextSortOrder(order) {
        return order === DAMPathBrowser.PageSortOrder.Ascending ? DAMPathBrowser.PageSortOrder.Descending
                                                                 : DAMPathBrowser.PageSortOrder.Ascending
    }
    function toggleSort() {
        if (panelController && model)
            panelController.sortFiles(nextSortOrder(model.sortOrder), DAMPathBrowser.PageSort.Name)
    }
    function textEdited(text) {
        if (text !== "" && panelController)
            panelController.searchFiles(text)
    }
    function submitSearch() {
        const text = searchInput.text
        if (text === "")
            return
        searchBox.visible = false
        if (panelController)
            panelController.searchFiles(text)
        searchInput.text = ""
    }

    spacing: 0
    Layout.leftMargin: 10

    // Positioners rather than layouts: the entries come and go with the path.
    Item {
        id: folderPathNavRow
        objectName: "folderPathNavRow"
        visible: !searchBox.visible
        clip: true
        implicitWidth: Math.min(entries.implicitWidth, 300)
        implicitHeight: entries.implicitHeight
        Layout.maximumWidth: 300
        Layout.leftMargin: 5

        Row {
            id: entries
            spacing: 2

            Repeater {
                model: folderPathNav.path
                delegate: Row {
                    required property var modelData
                    required property int index
                    spacing: 2
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    visible: folderPathNav.entryVisible(index, folderPathNav.path.length)

                    Text {
                        id: pathText
                        objectName: "pathText" + index
                        readonly property alias toolTip: pathToolTip
                        text: folderPathNav.entryText(index, folderPathNav.path.length, modelData.name)
                        textFormat: Text.PlainText
                        font: Fonts.small_medium
                        color: pathHover.containsMouse ? Colors.text_8
                             : index === folderPathNav.path.length - 1 ? Colors.text_1 : Colors.text_6
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, 90)
                        anchors.verticalCenter: parent.verticalCenter

                        MouseArea {
                            id: pathHover
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onEntered: {
                                if (folderPathNav.path.length > 3)
                                    pathOverflow.open()
                            }
                            onClicked: {
                                const entry = folderPathNav.entryOpened(index)
                                if (entry && folderPathNav.panelController)
                                    folderPathNav.panelController.openFolder(entry.fileId, entry.name)
                            }
                        }
                        ToolTip {
                            id: pathToolTip
                            visible: pathHover.containsMouse && pathText.width >= 90
                            delay: 500
                            y: -40
                            contentItem: Text {
                                text: modelData.name
                                textFormat: Text.PlainText
                                font: Fonts.small_medium
                                color: Colors.text_6
                            }
                            background: Rectangle {
                                color: Colors.background_theme_light
                                radius: 3
                            }
                        }
                    }
                    HVButtons.ArrowButton {
                        arrowType: HVButtons.Arrow.Right
                        visible: index < folderPathNav.path.length - 1
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
        HoverHandler {
            id: rowHover
        }
    }

    HVDropdownPopup {
        id: pathOverflow
        objectName: "pathOverflow"
        x: -20
        y: folderPathNavRow.height
        parentHovered: rowHover.hovered
        popupContent: HVDropdownBase {
            theme: HVDropdownBase.Theme.Light
            dropdownItem: Column {
                spacing: 0
                Repeater {
                    model: folderPathNav.path
                    delegate: HVDropdownItem {
                        required property var modelData
                        required property int index
                        objectName: "overflowEntry" + index
                        style: HVDropdownItem.Style.None
                        size: HVDropdownItem.Size.Small
                        buttonText: modelData.name
                        textColor: index === folderPathNav.path.length - 1 ? Colors.text_1 : Colors.text_8
                        onClicked: {
                            if (folderPathNav.panelController)
                                folderPathNav.panelController.openFolder(modelData.fileId, modelData.name)
                            pathOverflow.close()
                        }
                    }
                }
            }
        }
    }

    Item {
        Layout.fillWidth: true
    }

    HVButtons.IconButton {
        id: toggleButton
        objectName: "sortToggle"
        visible: !searchBox.visible
        iconSource: IconSources.outline.sort_by
        iconSize: 16
        checkable: false
        checked: !!folderPathNav.model && folderPathNav.model.sortOrder === DAMPathBrowser.PageSortOrder.Ascending
        onClicked: folderPathNav.toggleSort()
    }

    Rectangle {
        id: searchBox
        objectName: "searchBox"
        visible: false
        color: Colors.background_dark_40
        border.color: Colors.background_light_20
        border.width: 0.5
        radius: 52
        Layout.preferredWidth: 335
        Layout.preferredHeight: 28

        HVButtons.IconButton {
            id: innerSearchButton
            objectName: "innerSearchButton"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            iconSource: IconSources.outline.search
            iconSize: 16
            iconColor: Colors.text_1
            onClicked: searchBox.visible = false
        }
        TextInput {
            id: searchInput
            objectName: "damSidePanelTextInput"
            anchors.fill: parent
            anchors.leftMargin: 35
            anchors.rightMargin: 10
            clip: true
            verticalAlignment: TextInput.AlignVCenter
            font: Fonts.small_medium
            color: Colors.text_1
            maximumLength: 80
            onDisplayTextChanged: folderPathNav.textEdited(displayText)
            onAccepted: folderPathNav.submitSearch()
        }
    }

    HVButtons.IconButton {
        id: searchButton
        objectName: "searchButton"
        visible: !searchBox.visible
        iconSource: IconSources.outline.search
        iconSize: 16
        onClicked: searchBox.visible = true
    }
}
