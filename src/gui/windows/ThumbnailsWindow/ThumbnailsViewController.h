#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class ThumbnailsWindow;

// The root item of the detached thumbnails window's document: the window, its screen's available
// area, and a nudge to recompute the window's size limits when the window changes screen.
class ThumbnailsViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* rootWindow READ GetRootWindow NOTIFY RootWindowChanged)
    Q_PROPERTY(QRect availableScreenGeometry READ GetAvailableScreenGeometry NOTIFY RootWindowChanged)
public:
    explicit ThumbnailsViewController(QQuickItem* parent = nullptr);

    QWindow* GetRootWindow() const;
    void SetRootWindow(ThumbnailsWindow* window);
    // Empty without a window.
    QRect GetAvailableScreenGeometry() const;

    // X11 windows here have no standard buttons of their own to hide.
    Q_INVOKABLE void hideWindowStandardButtons();

Q_SIGNALS:
    void RootWindowChanged();
    void updateWindowSize();

private:
    QPointer<ThumbnailsWindow> rootWindow_;
};
