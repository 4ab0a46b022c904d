#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QWindow;

// What the documents' own windows need of the screen. The scene of a window that shows video is
// rendered offscreen: its own window never shows, the window on screen is the one it renders into,
// and a window a document makes is drawn by Qt on the process's graphics API. GUI thread only.
class ScreenWindows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The pointer's place on the screen, whatever item has the hover events; only where the platform
    // has a pointer (an offscreen platform has none).
    Q_INVOKABLE bool hasPointer() const;
    Q_INVOKABLE QPointF pointerPosition() const;
    // The window on screen that shows the item; null while the item is in no window.
    Q_INVOKABLE QWindow* windowOnScreen(QQuickItem* item) const;
    // Readies a window that Qt draws for the screen, before it is first shown (true when done): on
    // Vulkan it needs the program's Vulkan instance; without a compositing manager its surface must be
    // opaque, as nothing shows a window's alpha and a Vulkan surface on a visual with alpha reaches
    // the X server as nothing at all.
    Q_INVOKABLE bool prepareToDraw(QWindow* window) const;
    // Gives a window of a fixed size its place and size in one request. Set one by one, each request
    // carries the others as the window system last reported them; a report still on its way (of the
    // window as it was first shown) then takes back what was just asked, and the window stays there.
    Q_INVOKABLE void place(QWindow* window, const QRectF& geometry) const;
    static void PrepareToDraw(QWindow& window);
};
