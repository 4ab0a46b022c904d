import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The drop-down selector: a framed field with the current choice and a popup list over it. Entry
// availability and the detected mark come from the roles named in enabledRole and detectedRole.
ComboBox {
    id: comboBox

    property string enabledRole: ""
    property string detectedRole: ""
    property url iconSource: ""
    property bool showIcon: iconSource.toString() !== ""
    property bool isEnabled: true
    property string boxTitle: ""
    property bool smallLayout: false
    // A hint for callers; the combo box does not size itself from it.
    property int comboBoxWidth: smallLayout ? 300 : 465
    property int comboBoxHeight: smallLayout ? 28 : 48
    property int selectedRadius: 3
    property int popoutRadius: 3
    property int arrowSize: 16
    property bool centeredLayout: false
    property int showIconMargin: 72
    property int firstEntryMargin: 33
    property int iconSize: 21
    property bool hideArrow: false
    property int textHorizontalMargin: hideArrow ? 0 : 18
    property bool hidePopupArrow: true
    property int entryVerticalPadding: 0
    property int entryHorizontalPadding: 0
    property int popupVerticalPadding: 2
    property int popupHorizontalPadding: 2
    property int popupX: 0
    property int popupY: 0
    property bool mouseAreaEnabled: false
    property color selectedTextColor: Colors.text_1
    property color popoutArrowColor: Colors.background_light_80
    property color highlightedTextColor: Colors.text_1
    property color popoutBackgroundColor: Colors.background_dark_100
    property color popoutTextColor: Colors.text_8
    property color selectedBorderColor: Colors.background_light_20
    property color popoutBorderColor: Colors.background_light_40
    property color entryBackgroundColor: Colors.transparent
    property color entryBackgroundHighlightColor: Colors.transparent
    property color entryBackgroundSelectedColor: Colors.transparent
    property color disabledColor: Colors.background_light_20
    property bool sameColorDisabled: false
    property bool keepPopupOpen: false
    property Component extraPopupContent
    property Component extraSelectedItemContent

    signal iconClicked()

    readonly property color titleColor: enabled || sameColorDisabled ? Colors.text_6 : Colors.text_disabled
    readonly property color valueColor: enabled || sameColorDisabled ? selectedTextColor : Colors.text_disabled

    // The rules of one entry, read from its model data.
    function entryFlag(modelData, role, fallback) {
        if (role === "" || modelData === undefined || modelData === null)
            return fallback
        const value = modelData[role]
        return value === undefined || value === null ? fallback : Boolean(value)
    }
    // Whether entry i may be chosen, read as its row reads it (any kind of model).
    function entryEnabledAt(i) {
        if (enabledRole === "" || !delegateModel || !delegateModel.items || i < 0 || i >= count)
            return true
        const row = delegateModel.items.get(i).model
        return entryFlag(row.modelData !== undefined ? row.modelData : row, enabledRole, true)
    }
    // The nearest entry that may be chosen from `from` in the direction of step (+1, -1); -1 for none.
    function nextEnabledEntry(from, step) {
        for (let i = from + step; i >= 0 && i < count; i += step) {
            if (entryEnabledAt(i))
                return i
        }
        return -1
    }
    function entryText(modelData) {
        if (textRole === "")
            return modelData
        return modelData === undefined || modelData === null ? "" : modelData[textRole]
    }

    // The keys pass over entries that may not be chosen, as the pointer does: the box's own stepping
    // would show "4K (coming soon)" highlighted or chosen while the choice stays what it was. Closed,
    // a step chooses the next entry that may be chosen; open, the list's own step lands on the
    // highlight, which then moves on past what may not be chosen.
    Keys.onPressed: function(event) {
        if (enabledRole === "")
            return
        if (popup.visible) {
            // Nothing to take when the highlight stands on an entry that may not be chosen.
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !entryEnabledAt(highlightedIndex))
                event.accepted = true
            return
        }
        let target
        switch (event.key) {
        case Qt.Key_Up: target = nextEnabledEntry(currentIndex, -1); break
        case Qt.Key_Down: target = nextEnabledEntry(currentIndex, 1); break
        case Qt.Key_Home: target = nextEnabledEntry(-1, 1); break
        case Qt.Key_End: target = nextEnabledEntry(count, -1); break
        default: return
        }
        event.accepted = true
        if (target >= 0 && target !== currentIndex) {
            currentIndex = target
            activated(target)
        }
    }
    property int previousHighlight: -1
    onHighlightedIndexChanged: {
        const from = previousHighlight
        previousHighlight = highlightedIndex
        if (!popup.visible || enabledRole === "" || highlightedIndex < 0 || entryEnabledAt(highlightedIndex))
            return
        // On in the same direction, or back where it came from when nothing further may be chosen;
        // each step comes back here until the highlight stands on an entry that may be.
        const forward = from < 0 || highlightedIndex > from
        const onward = nextEnabledEntry(highlightedIndex, forward ? 1 : -1) >= 0
        // Back only towards an entry that may be chosen, or the highlight would swing for ever.
        if (!onward && !(from >= 0 && entryEnabledAt(from)))
            return
        if (forward === onward)
            incrementCurrentIndex()
        else
            decrementCurrentIndex()
    }

    font: Fonts.heading_regular_5
    topInset: 1
    bottomInset: 1

    contentItem: RowLayout {
        id: selectedFieldRow
        objectName: "selectedFieldRow"
        spacing: 0
        implicitHeight: Math.max(comboBox.comboBoxHeight, titleValueColumn.implicitHeight)

        Rectangle {
            id: iconContainer
            objectName: "iconContainer"
            color: "transparent"
            implicitWidth: comboBox.comboBoxHeight + 2
            implicitHeight: comboBox.comboBoxHeight
            Layout.alignment: Qt.AlignHCenter
            visible: comboBox.showIcon

            HVButtons.IconButton {
                anchors.centerIn: parent
                iconSource: comboBox.iconSource
                enabled: comboBox.isEnabled
                visible: comboBox.showIcon
                icon.width: comboBox.iconSize
                icon.height: comboBox.iconSize
                colorNormal: iconMouseArea.containsMouse ? Colors.text_6 : Colors.text_1
                colorActive: iconMouseArea.containsMouse ? Colors.text_6 : Colors.text_1
            }

            // Takes the press, so a click on the icon does not open the popup.
            MouseArea {
                id: iconMouseArea
                objectName: "iconMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                onClicked: comboBox.iconClicked()

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }

        Rectangle {
            objectName: "divider"
            implicitWidth: 1
            implicitHeight: comboBox.comboBoxHeight
            color: Colors.background_light_20
            visible: comboBox.showIcon
        }

        // The texts take the width the row is given and elide in it. Nothing here may read the box's
        // own width: the row's size would depend on itself and its layout loop and stop half done.
        ColumnLayout {
            id: titleValueColumn
            objectName: "titleValueColumn"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            spacing: 2

            Text {
                objectName: "titleText"
                visible: comboBox.boxTitle !== ""
                text: comboBox.boxTitle
                textFormat: Text.PlainText
                Layout.leftMargin: comboBox.textHorizontalMargin
                Layout.rightMargin: comboBox.textHorizontalMargin
                Layout.fillWidth: true
                font: comboBox.font
                color: comboBox.titleColor
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                objectName: "valueText"
                text: comboBox.displayText
                textFormat: Text.PlainText
                Layout.leftMargin: comboBox.textHorizontalMargin
                Layout.rightMargin: comboBox.textHorizontalMargin
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                font: comboBox.font
                color: comboBox.valueColor
                elide: Text.ElideRight
                horizontalAlignment: comboBox.centeredLayout ? Text.AlignHCenter : Text.AlignLeft
            }
        }

        // Always laid out: without content it keeps its margin, which keeps the value clear of the arrow;
        // a box without arrow or content gives its value the whole width, and content that hides itself
        // gives its width back to the value.
        Loader {
            id: extraSelectedItemContentLoader
            objectName: "extraSelectedItemContentLoader"
            Layout.rightMargin: comboBox.hideArrow && !comboBox.extraSelectedItemContent ? 0 : comboBox.smallLayout ? 20 : 25
            Layout.preferredWidth: item && item.visible ? item.implicitWidth : 0
            sourceComponent: comboBox.extraSelectedItemContent
        }
    }

    background: Rectangle {
        color: "transparent"
        implicitHeight: Math.max(comboBox.comboBoxHeight, comboBox.contentItem ? comboBox.contentItem.implicitHeight : 0)
        border.color: comboBox.selectedBorderColor
        border.width: comboBox.visualFocus ? 2 : 1
        radius: comboBox.selectedRadius
    }

    indicator: HVIcon {
        anchors.top: comboBox.top
        anchors.right: comboBox.right
        anchors.topMargin: comboBox.height / 3
        anchors.rightMargin: 15
        source: IconSources.filled.arrow_color
        colorize: true
        color: Colors.text_6
        size: comboBox.arrowSize
        visible: !comboBox.hideArrow
    }

    delegate: ItemDelegate {
        id: listItem

        required property int index
        required property var model
        readonly property var entryData: model.modelData !== undefined ? model.modelData : model
        property bool detected: comboBox.entryFlag(entryData, comboBox.detectedRole, false)
        readonly property bool highlightedEntry: comboBox.highlightedIndex === index && enabled
        readonly property int itemsLeftMargin: comboBox.centeredLayout ? 0
            : comboBox.showIcon ? (index === 0 ? comboBox.firstEntryMargin : comboBox.showIconMargin) : 15

        objectName: "entry" + index
        hoverEnabled: true
        implicitWidth: comboBox.width - 2 * comboBox.popupHorizontalPadding
        verticalPadding: comboBox.entryVerticalPadding
        horizontalPadding: comboBox.entryHorizontalPadding
        enabled: comboBox.entryFlag(entryData, comboBox.enabledRole, true)
        highlighted: highlightedEntry

        HoverHandler {
            cursorShape: listItem.hovered ? Qt.PointingHandCursor : Qt.ArrowCursor
        }

        contentItem: RowLayout {
            spacing: 0

            HVIcon {
                source: comboBox.iconSource
                visible: listItem.index === 0 && comboBox.showIcon
                size: visible ? comboBox.iconSize : 0
                Layout.leftMargin: 15
                Layout.alignment: Qt.AlignVCenter
            }

            Text {
                objectName: "entryLabel"
                text: comboBox.entryText(listItem.entryData)
                textFormat: Text.PlainText
                color: !listItem.enabled ? comboBox.disabledColor
                    : (listItem.highlightedEntry || listItem.index === comboBox.currentIndex) ? comboBox.highlightedTextColor
                    : comboBox.popoutTextColor
                font: comboBox.font
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                Layout.leftMargin: listItem.itemsLeftMargin
                Layout.maximumWidth: entryFill.width - listItem.itemsLeftMargin - 2
                Layout.alignment: comboBox.centeredLayout ? Qt.AlignCenter : Qt.AlignVCenter
            }

            Image {
                objectName: "chip"
                source: IconSources.chips.detected
                Layout.preferredWidth: 37
                Layout.preferredHeight: 15
                fillMode: Image.PreserveAspectFit
                visible: listItem.detected
            }

            Item {
                Layout.fillWidth: true
                visible: !comboBox.centeredLayout
            }

            Item {
                objectName: "popupArrow"
                implicitWidth: comboBox.arrowSize
                implicitHeight: comboBox.arrowSize
                Layout.rightMargin: comboBox.centeredLayout ? 12 : 18
                Layout.alignment: Qt.AlignVCenter
                visible: listItem.index === 0 && !comboBox.hidePopupArrow

                HVIcon {
                    source: IconSources.outline.arrow_up
                    colorize: true
                    color: comboBox.popoutArrowColor
                    size: comboBox.arrowSize
                }

                MouseArea {
                    objectName: "popupArrowCloseArea"
                    anchors.centerIn: parent
                    width: parent.width + 25
                    height: parent.height + 25
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    enabled: comboBox.mouseAreaEnabled
                    visible: comboBox.mouseAreaEnabled
                    onClicked: comboBox.popup.close()
                }
            }
        }

        background: Rectangle {
            color: "transparent"

            Rectangle {
                id: entryFill
                objectName: "entryFill"
                width: parent.width + 4
                height: parent.height
                radius: 3
                color: listItem.highlightedEntry && !Qt.colorEqual(comboBox.entryBackgroundHighlightColor, Colors.transparent)
                    ? comboBox.entryBackgroundHighlightColor
                    : listItem.index === comboBox.currentIndex ? comboBox.entryBackgroundSelectedColor
                    : comboBox.entryBackgroundColor
            }
        }

        // Choosing without closing: only in keep-open mode.
        Loader {
            anchors.fill: parent
            active: comboBox.keepPopupOpen
            sourceComponent: MouseArea {
                objectName: "keepOpenArea"
                enabled: listItem.enabled
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    comboBox.currentIndex = listItem.index
                    comboBox.activated(listItem.index)
                }
            }
        }
    }

    popup: Popup {
        id: optionsPopup
        objectName: "optionsPopup"

        readonly property int extraHeight: extraPopupContentLoader.visible ? extraPopupContentLoader.height + 15 : 0
        readonly property int otherOptionsHeight: 2 * comboBox.popupVerticalPadding + extraHeight

        x: comboBox.popupX
        y: comboBox.popupY
        width: comboBox.width + 2 * comboBox.popupHorizontalPadding
        padding: 0
        topPadding: comboBox.popupVerticalPadding
        leftPadding: comboBox.popupHorizontalPadding
        bottomPadding: extraHeight
        implicitHeight: optionItem.implicitHeight + otherOptionsHeight
        // An empty list with nothing below it has nothing to offer: it would be drawn as a bare strip
        // over the box. Extra content (the microphone's push-to-talk, the speaker's test sound) still
        // opens without any entry.
        readonly property bool hasContent: comboBox.count > 0 || !!comboBox.extraPopupContent
        opacity: hasContent ? 1 : 0
        onOpened: {
            if (!hasContent)
                close()
        }

        contentItem: ListView {
            id: optionItem
            objectName: "optionList"

            property int maxHeight: (comboBox.Window.window ? comboBox.Window.window.height : 0) - optionsPopup.otherOptionsHeight

            clip: true
            keyNavigationEnabled: false
            model: optionsPopup.visible ? comboBox.delegateModel : null
            currentIndex: comboBox.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            implicitHeight: Math.min(contentHeight, maxHeight)

            ScrollBar.vertical: HVScrollBar {
                id: scrollBar
                objectName: "scrollBar"
                frame: optionItem
                isScrollBarNeeded: optionItem.contentHeight > optionItem.maxHeight
            }

            WheelHandler {
                onWheel: function(wheel) { scrollBar.scrollElements(wheel) }
            }
        }

        background: Rectangle {
            color: comboBox.popoutBackgroundColor
            border.width: 1
            border.color: comboBox.popoutBorderColor
            radius: comboBox.popoutRadius

            Loader {
                id: extraPopupContentLoader
                objectName: "extraPopupContentLoader"
                readonly property int marginValue: 15
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottomMargin: marginValue
                anchors.leftMargin: comboBox.smallLayout ? comboBox.showIconMargin : comboBox.iconSize + 48
                sourceComponent: comboBox.extraPopupContent
            }
        }
    }

    HoverHandler {
        cursorShape: comboBox.hovered ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
