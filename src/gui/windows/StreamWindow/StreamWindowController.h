#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class StreamController;

// The root item of the pop-out window's document: the window, the stream view the window made, whether
// the window is full screen, and whether the pointer has rested long enough for the document to hide
// its controls. GUI thread only.
class StreamWindowController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* rootWindow READ GetRootWindow NOTIFY RootWindowChanged)
    Q_PROPERTY(QRect availableScreenGeometry READ GetAvailableScreenGeometry)
    Q_PROPERTY(StreamController* streamController READ GetStreamController WRITE SetStreamController NOTIFY
                   StreamControllerChanged)
    Q_PROPERTY(bool isFullScreen READ IsFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool inactiveMouse READ IsInactiveMouse WRITE SetInactiveMouse NOTIFY inactiveMouseChanged)
public:
    explicit StreamWindowController(QQuickItem* parent = nullptr);

    QWindow* GetRootWindow() const { return rootWindow_; }
    void SetRootWindow(QWindow* window);
    // Empty without a window.
    QRect GetAvailableScreenGeometry() const;
    StreamController* GetStreamController() const { return streamController_; }
    void SetStreamController(StreamController* controller);
    bool IsFullScreen() const { return fullScreen_; }
    void SetFullScreen(bool fullScreen);
    bool IsInactiveMouse() const { return inactiveMouse_; }
    void SetInactiveMouse(bool inactive);
    // The pointer moved over the window: it is active again, and its rest counts from now.
    void PointerMoved();

    // X11 windows here have no standard buttons of their own to hide (the frame is the document's).
    Q_INVOKABLE void hideWindowStandardButtons();

Q_SIGNALS:
    void RootWindowChanged();
    void StreamControllerChanged();
    void fullScreenChanged();
    void inactiveMouseChanged();
    void pointerMoved();

private:
    QPointer<QWindow> rootWindow_;
    QPointer<StreamController> streamController_;
    bool fullScreen_ = false;
    bool inactiveMouse_ = false;
};
