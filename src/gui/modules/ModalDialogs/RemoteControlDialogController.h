#pragma once

#include <memory>
#include <string>

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MainWindowServices;

// The main window's dialogs about control of this computer's shared screen: the request a viewer
// makes, which the user accepts or denies, and notices of control granted and taken back. The answer
// goes to the asker as a future: true accepted, false denied; cancelled when a newer request replaces
// it or the dialogs go. GUI thread only.
class RemoteControlDialogController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit RemoteControlDialogController(QQuickItem* parent = nullptr);
    ~RemoteControlDialogController() override;

    // Null when the window or its engine is gone or the document does not load.
    static RemoteControlDialogController* Create(const std::weak_ptr<MainWindowServices>& window);

    // userName is UTF-8. A request still open ends cancelled: only the latest asker gets an answer.
    QFuture<bool> RequestControlPermission(const std::string& userName);
    void ShowPermissionGrantModal();
    void ShowPermissionRevokeModal();

    Q_INVOKABLE void acceptPermissionRequest();
    Q_INVOKABLE void denyPermissionRequest();

private:
    void Answer(bool accepted);
    void CancelPending();

    std::weak_ptr<MainWindowServices> window_;
    QPromise<bool> pending_;
    QPointer<QQuickItem> requestDialog_;
    QPointer<QQuickItem> grantDialog_;
    QPointer<QQuickItem> revokeDialog_;
};
