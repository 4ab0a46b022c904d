import QtQuick
import QtQuick.Layouts
import gui

// The combo box of every source-modal settings row. Its user binds the model, the roles, the index
// (by value) and the write-back on activation; with fillHalfWidth two boxes share one row equally.
HVComboBox {
    id: box

    property bool fillHalfWidth: false

    popoutBackgroundColor: Colors.text_2
    entryBackgroundSelectedColor: Colors.background_light_5
    entryVerticalPadding: 4
    font: Fonts.heading_regular_7
    showIcon: false
    Layout.fillWidth: true
    // Two halves ask for no width of their own and so share the row equally. Half of the row's width
    // as their preferred width would be read during the row's own layout, which does not take it: the
    // halves then followed their texts' widths.
    Layout.preferredWidth: fillHalfWidth ? 0 : -1
    Layout.maximumWidth: Infinity
}
