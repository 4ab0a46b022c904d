#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>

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
    ~ThumbnailsViewController() override;

    QWindow* GetRootWindow() const;
    void SetRootWindow(ThumbnailsWindow* window);
    // Empty without a window.
    QRect GetAvailableScreenGeometry() const;

    // X11 windows here have no standard buttons of their own to hide.
    Q_INVOKABLE void hideWindowStandardButtons();
    // A drag of the window with the left button held, as a move (no edges) or a resize on those
    // Qt.Edges, handed to the window manager. False without a window or where none takes it. When the
    // window manager lets the pointer go over the window, the window gets the button's release the
    // window manager kept.
    Q_INVOKABLE bool startSystemDrag(int edges);

Q_SIGNALS:
    void RootWindowChanged();
    void updateWindowSize();
    // A drag handed to the window manager is over.
    void systemDragEnded();

private:
    class DragEndFilter;
    void EndSystemDrag();

    QPointer<ThumbnailsWindow> rootWindow_;
    std::unique_ptr<DragEndFilter> dragEndFilter_;
};
