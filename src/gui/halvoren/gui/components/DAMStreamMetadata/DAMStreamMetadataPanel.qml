import QtQuick
import QtQuick.Layouts
import gui

// The five values of a library file: name, owner, the two dates and the size.
HVDropdownBase {
    id: panel

    property var metadataController: null

    // The service's ISO 8601 time as a short US date in local time; empty when it is no date.
    function formatDate(dateString) {
        if (!dateString)
            return ""
        const date = new Date(dateString)
        if (isNaN(date.getTime()))
            return ""
        return date.toLocaleDateString(Qt.locale("en_US"), "MM/dd/yy")
    }

    // 1024-based units, at most `decimals` decimals without trailing zeros; "0 Bytes" for 0 or no number.
    function formatBytes(bytes, decimals) {
        const value = Number(bytes)
        if (bytes === "" || bytes === null || bytes === undefined || !value || isNaN(value))
            return "0 Bytes"
        const dm = decimals === undefined ? 2 : (decimals < 0 ? 0 : decimals)
        const units = ["Bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"]
        const i = Math.min(units.length - 1, Math.max(0, Math.floor(Math.log(value) / Math.log(1024))))
        return parseFloat((value / Math.pow(1024, i)).toFixed(dm)) + " " + units[i]
    }

    size: HVDropdownBase.Size.Medium
    theme: HVDropdownBase.Theme.Light
    verticalPadding: 0
    horizontalPadding: 0

    dropdownItem: ColumnLayout {
        spacing: 0

        HVInactiveText {
            objectName: "fileNameValue"
            type: HVInactiveText.Type.ValueText
            headerText: "FILE NAME"
            footerText: panel.metadataController ? panel.metadataController.fileName : ""
            headerTextFont: Fonts.overline_semibold
            footerTextFont: Fonts.small_regular
            maxLength: dates.implicitWidth
        }
        HVInactiveText {
            objectName: "fileOwnerValue"
            type: HVInactiveText.Type.ValueText
            headerText: "FILE OWNER"
            footerText: panel.metadataController ? panel.metadataController.fileOwner : ""
            headerTextFont: Fonts.overline_semibold
            footerTextFont: Fonts.small_regular
            maxLength: dates.implicitWidth
        }
        RowLayout {
            id: dates
            spacing: 0
            HVInactiveText {
                objectName: "createdValue"
                type: HVInactiveText.Type.ValueText
                headerText: "CREATED"
                footerText: panel.formatDate(panel.metadataController ? panel.metadataController.created : "")
                headerTextFont: Fonts.overline_semibold
                footerTextFont: Fonts.small_regular
                maxLength: 90
            }
            HVInactiveText {
                objectName: "modifiedValue"
                type: HVInactiveText.Type.ValueText
                headerText: "MODIFIED"
                footerText: panel.formatDate(panel.metadataController ? panel.metadataController.modified : "")
                headerTextFont: Fonts.overline_semibold
                footerTextFont: Fonts.small_regular
                maxLength: 90
            }
        }
        HVInactiveText {
            objectName: "sizeValue"
            type: HVInactiveText.Type.ValueText
            headerText: "SIZE"
            footerText: panel.formatBytes(panel.metadataController ? panel.metadataController.size : "")
            headerTextFont: Fonts.overline_semibold
            footerTextFont: Fonts.small_regular
            maxLength: dates.implicitWidth
        }
    }
}
