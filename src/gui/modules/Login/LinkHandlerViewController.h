#pragma once

#include <memory>
#include <string>

#include <QFuture>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The confirmations a room link may need (another server, another room). This form asks none: every
// link goes through.
class LinkHandlerViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    static LinkHandlerViewController* Create(const std::weak_ptr<MainWindow>& window);
    QFuture<void> HandleRoomLink(const QUrl& link, const std::string& roomReference);
};
