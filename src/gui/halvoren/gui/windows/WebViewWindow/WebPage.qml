import QtQuick
import QtWebView

// The browser engine's view of one page. Loaded by address, only once a window shows a page, so that
// nothing else imports the engine.
WebView {
    objectName: "webView"
}
