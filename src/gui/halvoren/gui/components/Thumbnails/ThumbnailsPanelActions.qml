import QtQuick
import QtQuick.Layouts
import gui

// The header row of the thumbnails: how many take part (a click offers the layouts of a window of their
// own), attach or detach, close. The rest of the row is the card's drag handle. Reaches the thumbnails
// by the id `thumbnailsController` of the document that hosts it.
RowLayout {
    id: actions
    objectName: "thumbnailsPanelActions"

    // On the stage (true) or in the detached window (false).
    property bool isAttached: false
    readonly property int thumbnailsLayout: thumbnailsController.thumbnailsLayout

    function detachThumbnails(layout) { thumbnailsController.attachThumbnails(false, layout) }
    function attachThumbnails(attached) { thumbnailsController.attachThumbnails(attached, thumbnailsController.thumbnailsLayout) }
    function closeThumbnails() { thumbnailsController.closeThumbnails() }

    anchors.top: parent.top
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.leftMargin: 9
    anchors.rightMargin: 9
    height: 36
    spacing: 0

    HVChip {
        id: chip
        objectName: "participantChip"
        chipType: HVChip.ChipType.PanelInfo
        chipText: String(thumbnailsController.participantCount)
        onClicked: layoutMenu.visible = !layoutMenu.visible
    }

    // Loaded each time it opens; every row detaches, the marked one too.
    HVLoader {
        id: layoutMenu
        objectName: "thumbnailsLayoutMenu"
        contentComponent: HVTooltipWindow {
            id: menuWindow
            objectName: "thumbnailsLayoutMenuWindow"
            anchorItem: chip
            anchorOffset: Qt.point(0, chip.height + 4)
            visible: true
            contentWidth: menuColumn.implicitWidth
            contentHeight: menuColumn.implicitHeight

            Column {
                id: menuColumn
                spacing: 6

                Repeater {
                    model: [
                        { name: "gridViewItem", text: "Grid view", icon: IconSources.outline.grid_view,
                          checkedIcon: IconSources.filled.grid_view, layout: Thumbnails.ThumbnailsLayout.Grid },
                        { name: "horizontalViewItem", text: "Horizontal view", icon: IconSources.outline.horizontal_view,
                          checkedIcon: IconSources.filled.horizontal_view, layout: Thumbnails.ThumbnailsLayout.Horizontal },
                        { name: "verticalViewItem", text: "Vertical view", icon: IconSources.outline.vertical_view,
                          checkedIcon: IconSources.filled.vertical_view, layout: Thumbnails.ThumbnailsLayout.Vertical }
                    ]
                    StreamMenuItem {
                        required property var modelData
                        objectName: modelData.name
                        text: modelData.text
                        iconSource: modelData.icon
                        iconSourceChecked: modelData.checkedIcon
                        checked: actions.thumbnailsLayout === modelData.layout
                        textColor: Colors.text_1
                        onClicked: {
                            actions.detachThumbnails(modelData.layout)
                            layoutMenu.visible = false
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
        objectName: actions.isAttached ? "detachThumbnailsButton" : "attachThumbnailsButton"
        iconSource: actions.isAttached ? IconSources.filled.send_to : IconSources.filled.pop_in
        iconWidth: 16
        iconHeight: 16
        onClicked: actions.attachThumbnails(!actions.isAttached)
    }

    HVButtons.IconButton {
        objectName: "closeThumbnailsButton"
        iconSource: IconSources.filled.close_window
        iconWidth: 16
        iconHeight: 16
        onClicked: actions.closeThumbnails()
    }
}
