import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The asset library at the left edge of the live room: the content-stream count, the connect row
// while the account is not linked, else the account row, the path bar, the grid of one page and the
// paging row. The tool bar opens it for one integration (setCurrentIntegrationService).
DAMSidePanelController {
    id: controller
    objectName: "damSidePanelController"
    width: 375
    // Closed it waits just outside the left edge; the frame's states move it from then on.
    x: -width
    // Closed by full screen, so that leaving full screen brings it back.
    property bool hidden: false

    readonly property var model: itemsListModel
    readonly property bool loggedIn: accountState === 1
    // The file grid, once the content is made.
    readonly property Item grid: contentLoader.item ? contentLoader.item.grid : null

    // The content is made when the panel first opens: most rooms never open the asset library, and its
    // rows, grid and menus were an eighth of what making the live-room screen cost. Until then the
    // panel waits closed at its place outside the left edge; from then on the frame's states move it.
    onOpenedChanged: {
        if (opened)
            contentLoader.take()
    }

    // The paging row's second text.
    function filesText(count) {
        return count === 1 ? "File, Page" : "Files, Page"
    }
    function canGoBack() {
        return !!model && model.currentPage > 1
    }
    function canGoOn() {
        return !!model && model.currentPage < model.totalPages
    }

    HVOnDemand {
        id: contentLoader
        objectName: "damSidePanelContentLoader"
        anchors.fill: parent
        sourceComponent: Component {
            HVSidePanel {
                id: sidePanel
                objectName: "damSidePanelFrame"
                clip: true
                way: HVSidePanel.Way.FromRight
                readonly property alias grid: itemGrid

                RowLayout {
                    id: topPanel
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.topMargin: 6
                    anchors.leftMargin: 9
                    anchors.rightMargin: 9
                    height: 24

                    HVChip {
                        id: streamsChip
                        objectName: "streamsChip"
                        chipType: HVChip.ChipType.PanelInfo
                        chipText: controller.streamsCount
                        chipIcon: IconSources.filled.stream_start
                        hoverEnabled: false
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    HVButtons.IconButton {
                        objectName: "closeButton"
                        iconSource: IconSources.filled.close_window
                        iconSize: 16
                        onClicked: controller.opened = false
                    }
                }

                Item {
                    id: content
                    anchors.top: topPanel.bottom
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 9
                    anchors.rightMargin: 9
                    anchors.bottomMargin: 10
                    anchors.topMargin: appLoginItem.visible ? 13 : 0

                    AppLoginItem {
                        id: appLoginItem
                        objectName: "appLoginRow"
                        panelController: controller
                        visible: !controller.loggedIn
                    }

                    ColumnLayout {
                        id: fileView
                        objectName: "fileView"
                        anchors.fill: parent
                        visible: controller.loggedIn
                        spacing: 0

                        HVDropdownItem {
                            type: HVDropdownItem.Type.Divider
                            Layout.fillWidth: true
                            Layout.topMargin: 6
                            Layout.bottomMargin: 6
                        }

                        RowLayout {
                            spacing: 9
                            Layout.bottomMargin: 10

                            Item {
                                id: serviceLogo
                                Layout.preferredWidth: 24
                                Layout.preferredHeight: 24
                                Layout.leftMargin: 8
                                Image {
                                    anchors.fill: parent
                                    source: controller.logoPath
                                    fillMode: Image.PreserveAspectFit
                                    antialiasing: true
                                }
                                MouseArea {
                                    id: logoutMouseArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.ArrowCursor
                                    onEntered: logoutDropdown.open()
                                }
                                LogoutDropdown {
                                    id: logoutDropdown
                                    objectName: "logoutDropdown"
                                    logo: serviceLogo
                                    panelController: controller
                                    parentHovered: logoutMouseArea.containsMouse
                                }
                            }
                            HVChip {
                                id: userChip
                                objectName: "userChip"
                                chipType: HVChip.ChipType.SmallName
                                chipText: controller.email
                                chipIcon: IconSources.filled.stream_start
                                hoverEnabled: controller.isProjectsEnabled
                                onHoveredChanged: {
                                    if (controller.isProjectsEnabled && !projectsDropdown.opened)
                                        projectsDropdown.open()
                                }
                                HVDropdownPopup {
                                    id: projectsDropdown
                                    objectName: "projectsDropdown"
                                    y: userChip.height + 15
                                    parentHovered: userChip.hovered
                                    popupContent: HVDropdownBase {
                                        theme: HVDropdownBase.Theme.Dark
                                        dropdownItem: Column {
                                            spacing: 0
                                            Repeater {
                                                model: controller.model && controller.model.projectList ? controller.model.projectList : []
                                                delegate: HVDropdownItem {
                                                    required property var modelData
                                                    style: HVDropdownItem.Style.None
                                                    size: HVDropdownItem.Size.Small
                                                    buttonText: modelData.name
                                                    textColor: controller.model && controller.model.currentProject
                                                               && controller.model.currentProject.id === modelData.id
                                                               ? Colors.text_1 : Colors.text_6
                                                    onClicked: {
                                                        controller.switchProject(modelData.id)
                                                        projectsDropdown.close()
                                                    }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                        }

                        ColumnLayout {
                            id: fileBrowser
                            spacing: 6
                            Layout.fillWidth: true
                            Layout.fillHeight: true

                            DAMPathBrowser {
                                id: pathBrowser
                                objectName: "pathBrowser"
                                panelController: controller
                                Layout.fillWidth: true
                            }

                            GridView {
                                id: itemGrid
                                objectName: "itemGrid"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.leftMargin: 5
                                clip: true
                                cellWidth: width / 2
                                cellHeight: 149
                                model: controller.model
                                boundsBehavior: Flickable.StopAtBounds
                                ScrollBar.vertical: HVScrollBar {
                                    id: scrollBar
                                    frame: itemGrid
                                    isScrollBarNeeded: itemGrid.height < itemGrid.cellHeight * itemGrid.count / 2
                                }
                                WheelHandler {
                                    onWheel: function(event) { scrollBar.scrollElements(event) }
                                }
                                delegate: LibraryItem {
                                    type: model.type
                                    fileId: model.fileId
                                    name: model.name
                                    url: model.imageUrl
                                    modifiedAt: model.modifiedAt
                                    streaming: model.streaming
                                    streamLoading: model.streamLoading
                                    streamActionAvailable: model.streamActionAvailable
                                    wheelTarget: scrollBar
                                    panelController: controller
                                }

                                HVLoadingWheel {
                                    objectName: "loadingEllipse"
                                    equidistant: false
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    anchors.bottom: noItemsText.top
                                    anchors.bottomMargin: 25
                                    visible: itemGrid.count === 0 && !!controller.model && controller.model.loadingList
                                }
                                Text {
                                    id: noItemsText
                                    objectName: "noItemsText"
                                    anchors.centerIn: parent
                                    visible: itemGrid.count === 0
                                    text: controller.model && controller.model.loadingList ? "Files loading..." : "Empty Folder"
                                    font: Fonts.text_medium_1
                                    color: Colors.text_1
                                }
                            }
                        }

                        RowLayout {
                            id: pagination
                            objectName: "pagination"
                            spacing: 3
                            Layout.fillWidth: true

                            Text {
                                objectName: "itemsCountText"
                                text: controller.model ? controller.model.itemsCount : 0
                                font: Fonts.overline_medium
                                color: Colors.text_1
                            }
                            Text {
                                objectName: "filesText"
                                text: controller.filesText(controller.model ? controller.model.itemsCount : 0)
                                font: Fonts.overline_medium
                                color: Colors.text_6
                            }
                            Text {
                                objectName: "currentPageText"
                                text: controller.model ? controller.model.currentPage : 1
                                font: Fonts.overline_medium
                                color: Colors.text_1
                            }
                            Text {
                                text: "of"
                                font: Fonts.overline_medium
                                color: Colors.text_6
                            }
                            Text {
                                objectName: "totalPagesText"
                                text: controller.model ? controller.model.totalPages : 0
                                font: Fonts.overline_medium
                                color: Colors.text_1
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            Repeater {
                                model: 2
                                delegate: Rectangle {
                                    required property int index
                                    readonly property bool previous: index === 0
                                    readonly property bool many: !!controller.model && controller.model.totalPages > 1
                                    objectName: previous ? "previousPage" : "nextPage"
                                    width: 16
                                    height: 16
                                    border.width: 1
                                    border.color: Colors.background_light_10
                                    color: (previous ? squareHover.hovered : arrow.hovered) && many
                                           ? Colors.background_light_20 : Colors.background_light_5
                                    opacity: many ? 1 : 0.5
                                    HoverHandler {
                                        id: squareHover
                                    }
                                    HVButtons.ArrowButton {
                                        id: arrow
                                        x: -1
                                        y: -3
                                        arrowType: previous ? HVButtons.Arrow.Left : HVButtons.Arrow.Right
                                        onClicked: {
                                            if (previous && controller.canGoBack())
                                                controller.previousPage()
                                            else if (!previous && controller.canGoOn())
                                                controller.nextPage()
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
