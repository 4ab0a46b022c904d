import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The "Layout" panel: the stage's layout with a preview of it, and for the grid the square grid's
// size. The grid size is kept as a square: a stored count c opens as round(sqrt(c)) within 2..5, and
// confirming saves N x N. Nothing is written until CONFIRM; the host writes what layoutSaved gives.
Item {
    id: controller

    // Equal to the stage layout controller's numbers, which the settings store.
    enum MainViewerLayout {
        ActiveSpeaker = 0,
        Grid = 1,
        AutoAdjusted = 2
    }

    property var selectedLayout: LayoutOptionsView.MainViewerLayout.AutoAdjusted
    readonly property int gridSize: Math.round(gridViewSlider.value)

    signal layoutSaved(int selectedLayout, int count)
    signal cancel()

    // Escape while it is in front is CANCEL.
    function closeByEscape() { cancel() }
    onVisibleChanged: {
        if (visible)
            EscapeKey.opened(controller, controller)
        else
            EscapeKey.closed(controller)
    }

    function showWithSelectedLayout(layout, maxThumbnailsCount) {
        visible = true
        gridViewSlider.value = Math.max(2, Math.min(5, Math.round(Math.sqrt(Math.max(0, maxThumbnailsCount)))))
        selectedLayout = layout
    }

    width: 326
    height: 352

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Colors.background_theme_light
    }

    // Nothing beneath the panel reacts to the pointer over it.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        propagateComposedEvents: false
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        spacing: 15

        HVModalHeader {
            Layout.fillWidth: true
            title: "Layout"
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            // The gaps stretch; the three choices must fit the panel's width whatever their texts.
            Layout.maximumWidth: controller.width - 24
            spacing: 0

            component LayoutChoice: HVRadioButton {
                property int layout
                objectName: "layoutChoice" + layout
                font: Fonts.text_medium_3
                textSize: 10
                checked: controller.selectedLayout === layout
                onClicked: controller.selectedLayout = layout
            }

            LayoutChoice {
                buttonText: "Grid view"
                layout: LayoutOptionsView.MainViewerLayout.Grid
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
            LayoutChoice {
                buttonText: "Active speaker view"
                layout: LayoutOptionsView.MainViewerLayout.ActiveSpeaker
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
            LayoutChoice {
                buttonText: "Auto-adjust"
                layout: LayoutOptionsView.MainViewerLayout.AutoAdjusted
            }
        }

        Rectangle {
            objectName: "preview"
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 6
            color: Colors.background_dark_100

            GridLayout {
                objectName: "gridPreview"
                visible: controller.selectedLayout === LayoutOptionsView.MainViewerLayout.Grid
                anchors.fill: parent
                anchors.topMargin: 14
                anchors.bottomMargin: 14
                anchors.leftMargin: 19
                anchors.rightMargin: 19
                columns: controller.gridSize
                rowSpacing: 6
                columnSpacing: 6
                Repeater {
                    model: controller.gridSize * controller.gridSize
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: 6
                        color: Colors.layout_option_tile
                    }
                }
            }

            GridLayout {
                objectName: "speakerPreview"
                visible: controller.selectedLayout !== LayoutOptionsView.MainViewerLayout.Grid
                anchors.fill: parent
                anchors.topMargin: 14
                anchors.bottomMargin: 14
                anchors.leftMargin: 19
                anchors.rightMargin: 19
                columns: 5
                rowSpacing: 6
                columnSpacing: 6
                Repeater {
                    model: 5
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 44
                        radius: 6
                        color: Colors.layout_option_tile
                    }
                }
                Rectangle {
                    Layout.columnSpan: 5
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    color: Colors.layout_option_tile
                }
            }

            HVIcon {
                objectName: "autoAdjustIcon"
                visible: controller.selectedLayout === LayoutOptionsView.MainViewerLayout.AutoAdjusted
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 10
                size: 64
                source: IconSources.outline.auto_adjust_layout
            }
        }

        RowLayout {
            objectName: "sizeRow"
            Layout.fillWidth: true
            visible: controller.selectedLayout !== LayoutOptionsView.MainViewerLayout.ActiveSpeaker
            spacing: 8

            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "sizeCaption"
                    text: controller.selectedLayout === LayoutOptionsView.MainViewerLayout.Grid ? "SIZE" : "GRID SIZE"
                    font.family: Fonts.overline_medium.family
                    font.weight: Fonts.overline_medium.weight
                    font.pixelSize: 8
                    color: Colors.text_6
                }
                Text {
                    objectName: "sizeText"
                    visible: controller.selectedLayout !== LayoutOptionsView.MainViewerLayout.Grid
                    text: controller.gridSize + "x" + controller.gridSize
                    font.family: Fonts.overline_medium.family
                    font.weight: Fonts.overline_medium.weight
                    font.pixelSize: 8
                    color: Colors.text_6
                }
            }

            Slider {
                id: gridViewSlider
                objectName: "gridViewSlider"
                Layout.fillWidth: true
                from: 2
                to: 5
                stepSize: 1
                snapMode: Slider.SnapAlways
                background: Rectangle {
                    x: gridViewSlider.leftPadding
                    y: gridViewSlider.topPadding + gridViewSlider.availableHeight / 2 - height / 2
                    width: gridViewSlider.availableWidth
                    height: 1
                    color: Colors.text_6
                }
                handle: Rectangle {
                    x: gridViewSlider.leftPadding + gridViewSlider.visualPosition * (gridViewSlider.availableWidth - width)
                    y: gridViewSlider.topPadding + gridViewSlider.availableHeight / 2 - height / 2
                    width: 8
                    height: 8
                    radius: 4
                    color: Colors.slider_handle
                }
            }
        }

        HVModalActions {
            objectName: "layoutActions"
            Layout.fillWidth: true
            showCancelButton: true
            onCancel: controller.cancel()
            onConfirm: controller.layoutSaved(controller.selectedLayout, controller.gridSize * controller.gridSize)
        }
    }
}
