import QtQuick

// A web page filling the window; the window sets url before the document completes, so the page
// loads once.
Item {
    id: root

    property url url

    // No page, no browser engine.
    Loader {
        anchors.fill: parent
        active: root.url.toString() !== ""
        source: "qrc:/halvoren/gui/windows/WebViewWindow/WebPage.qml"
        onLoaded: item.url = Qt.binding(() => root.url)
    }
}
