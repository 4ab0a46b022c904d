#pragma once

#include <memory>

#include <QUrl>

#include "windows/ModalWindow/ModalWindowController.h"

// One web page in a fixed-size modal window with a title; the page's own navigation is not reported.
// Its owner keeps it and releases it on WindowClosed. GUI thread only.
class WebViewWindow : public ModalWindowController {
    Q_OBJECT
public:
    static std::shared_ptr<WebViewWindow> Create(const QUrl& url, const QString& title, QSize size);

    WebViewWindow(QUrl url, const QString& title, QSize size);

    QUrl GetURL() const { return url_; }

Q_SIGNALS:
    void URLChanged(const QUrl& url);
    void WindowClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadQML();

    QUrl url_;
};
