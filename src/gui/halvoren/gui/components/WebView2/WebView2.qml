import QtQuick
import gui

// Another platform's embedded browser. Qt 6.4 cannot hold a native window in a scene, so the root is an
// item that keeps its inert window; no document of this platform loads it.
Item {
    id: root
    property url url
    readonly property WebView2Window window: WebView2Window {
        id: webViewWindow
        objectName: "webView2Window"
    }

    signal navigationCompleted(bool success)
    signal messageReceived(string message)

    function evaluateJavaScript(script, callback) {
        webViewWindow.evaluateJavaScript(script, callback)
    }
    function clearBrowsingData() {
        webViewWindow.clearBrowsingData()
    }

    onUrlChanged: webViewWindow.url = url
    Component.onCompleted: webViewWindow.reset()

    Connections {
        target: webViewWindow
        function onIsInitializedChanged() {
            if (webViewWindow.isInitialized)
                webViewWindow.updateWebViewBounds(root.width, root.height)
        }
        function onNavigationCompleted(success) { root.navigationCompleted(success) }
        function onMessageReceived(message) { root.messageReceived(message) }
    }
}
