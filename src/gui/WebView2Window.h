#pragma once

#include <QJSValue>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

// The place of another desktop platform's embedded browser control. Nothing here draws or loads: the
// window never initialises, the URL reads empty, and no signal is ever emitted.
class WebView2Window : public QWindow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ GetURL WRITE SetURL NOTIFY URLChanged)
    Q_PROPERTY(bool isInitialized READ IsInitialized NOTIFY IsInitializedChanged)
public:
    explicit WebView2Window(QWindow* parent = nullptr);
    ~WebView2Window() override;

    static bool IsAvailable() { return false; }
    QUrl GetURL() const { return {}; }
    void SetURL(const QUrl&) {}
    bool IsInitialized() const { return false; }

    Q_INVOKABLE void reset() {}
    Q_INVOKABLE void evaluateJavaScript(const QString&, const QJSValue& = QJSValue()) {}
    Q_INVOKABLE void clearBrowsingData() {}
    Q_INVOKABLE void updateWebViewBounds(int, int) {}

Q_SIGNALS:
    void IsInitializedChanged();
    void URLChanged(const QUrl& url);
    void navigationCompleted(bool success);
    void messageReceived(const QString& message);
};
