import QtQuick

// Creates its content while visible and destroys it when hidden; a content window that hides itself
// hides the loader too.
Item {
    id: root

    property Component contentComponent: null
    readonly property alias item: innerLoader.item

    visible: false

    function update() {
        if (root.visible && !innerLoader.active)
            innerLoader.active = true
        else if (!root.visible)
            innerLoader.active = false
        innerLoader.visible = root.visible
    }

    onVisibleChanged: update()
    Component.onCompleted: update()

    Loader {
        id: innerLoader
        active: false
        sourceComponent: root.contentComponent
        onItemChanged: {
            if (item && item.visibleChanged)
                item.visibleChanged.connect(function(visible) {
                    // Only a window's notification carries the new state. Only a window hiding itself
                    // while wanted is passed on: writing the loader's visibility otherwise would replace
                    // its owner's binding, and a panel bound to its owner's state could never close.
                    if (visible === false && root.visible)
                        root.visible = false
                })
        }
    }
}
