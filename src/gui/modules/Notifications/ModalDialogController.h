#pragma once

#include <memory>

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The main window's global dialogs (kicked from a room, session ended, alerts). GUI thread only.
class ModalDialogController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    static ModalDialogController* Create(const std::weak_ptr<MainWindow>& window);
    void OpenAlertsModal();
};
