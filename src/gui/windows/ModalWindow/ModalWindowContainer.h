#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>

class QWindow;

// Root item of the modal window frame (windows/ModalWindow/ModalWindow.qml): the flags the window
// controller drives and the frame reads. GUI thread only.
class ModalWindowContainer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The window the frame moves, resizes and closes. Any object with a window's interface will do
    // for the frame; close() acts only on a real window.
    Q_PROPERTY(QObject* rootWindow READ GetRootWindowObject WRITE SetRootWindow NOTIFY rootWindowChanged)
    Q_PROPERTY(bool resizeEnabled READ GetResizeEnabled WRITE SetResizeEnabled NOTIFY resizeEnabledChanged)
    Q_PROPERTY(bool dragEnabled READ GetDragEnabled WRITE SetDragEnabled NOTIFY dragEnabledChanged)
    Q_PROPERTY(bool titleBarEnabled READ GetTitleBarEnabled WRITE SetTitleBarEnabled NOTIFY titleBarEnabledChanged)
    Q_PROPERTY(QString modalName READ GetModalName WRITE SetModalName NOTIFY modalNameChanged)
    Q_PROPERTY(bool addBorders READ GetAddBorders WRITE SetAddBorders NOTIFY addBordersChanged)
    Q_PROPERTY(QRect availableScreenGeometry READ GetAvailableScreenGeometry NOTIFY availableScreenGeometryChanged)

public:
    using QQuickItem::QQuickItem;

    QObject* GetRootWindowObject() const { return rootWindow_; }
    QWindow* GetRootWindow() const;
    void SetRootWindow(QObject* window);
    bool GetResizeEnabled() const { return resizeEnabled_; }
    void SetResizeEnabled(bool enabled);
    bool GetDragEnabled() const { return dragEnabled_; }
    void SetDragEnabled(bool enabled);
    bool GetTitleBarEnabled() const { return titleBarEnabled_; }
    void SetTitleBarEnabled(bool enabled);
    QString GetModalName() const { return modalName_; }
    void SetModalName(const QString& name);
    bool GetAddBorders() const { return addBorders_; }
    void SetAddBorders(bool add);
    // The available rectangle of the root window's screen; empty without a window.
    QRect GetAvailableScreenGeometry() const;

    // Queued, so that a click handler can finish before its window goes.
    Q_INVOKABLE void close();
    Q_INVOKABLE void hideWindowStandardButtons();

Q_SIGNALS:
    void rootWindowChanged();
    void resizeEnabledChanged();
    void dragEnabledChanged();
    void titleBarEnabledChanged();
    void modalNameChanged();
    void addBordersChanged();
    void availableScreenGeometryChanged();

private:
    QPointer<QObject> rootWindow_;
    QMetaObject::Connection screenConnection_;
    bool resizeEnabled_ = false;
    bool dragEnabled_ = false;
    bool titleBarEnabled_ = false;
    QString modalName_ = QStringLiteral("Modal Name");
    bool addBorders_ = true;
};
