/*
 * Opens a web page in a modal window: a QML item is loaded, given the URL and made the window's
 * content, and closing the window emits a signal.
 */
#include "WebViewWindow.h"

#include <QCloseEvent>

#include "NativeWindowUtils.h"
#include "QmlItems.h"
#include "Utils.h"
#include "log/Logger.h"
#include "windows/WebViewWindow/WebPageModal.h"

std::shared_ptr<WebViewWindow> WebViewWindow::Create(const QUrl& url, const QString& title, QSize size)
{
    auto window = std::make_shared<WebViewWindow>(url, title, size);
    NativeWindowUtils::SetUpFloatingNativeWindow(window.get());
    return window;
}

WebViewWindow::WebViewWindow(QUrl url, const QString& title, QSize size)
    : url_(std::move(url))
{
    // Loaded before SetUp, which sizes the content only if SetContentItem has already run.
    LoadQML();
    WebPageModal::SetUp(*this, size, title);
}

void WebViewWindow::LoadQML()
{
    GUI::CreateItem(*engine(), QUrl(QStringLiteral("qrc:/halvoren/gui/windows/WebViewWindow/WebViewWindow.qml")),
                    nullptr, [this](QQuickItem* item) {
                        // Sign-in pages carry codes and states in their query.
                        LOG(Halvoren::Logger::Debug, "WebViewWindow", "Loading URL: %s",
                            GUI::LoggableURL(url_).constData());
                        // The URL is set before the item becomes the window's content. The full
                        // URL goes to the item; only the log gets the LoggableURL form.
                        item->setProperty("url", url_);
                        SetContentItem(item);
                    });
}

void WebViewWindow::closeEvent(QCloseEvent* event)
{
    LOG(Halvoren::Logger::Debug, "WebViewWindow", "Window closed");
    Q_EMIT WindowClosed();
    event->accept();
}
