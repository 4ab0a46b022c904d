#pragma once

#include <QQuickRenderControl>
#include <QWindow>

// The render control of a window's offscreen QML scene (VulkanQmlOffscreenRenderer): the window it names
// is the one the scene is sized and placed as, and focus and input coordinates resolve to it. Made and
// used on the GUI thread.
class QmlVulkanRenderControl : public QQuickRenderControl {
    Q_OBJECT

public:
    explicit QmlVulkanRenderControl(QWindow* window) : QQuickRenderControl(window), window_(window) {}
    QWindow* renderWindow(QPoint* offset) override;

private:
    QWindow* window_;
};
