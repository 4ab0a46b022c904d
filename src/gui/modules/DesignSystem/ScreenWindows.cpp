#include "modules/DesignSystem/ScreenWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <QVulkanInstance>

#include "NativeWindowUtils.h"
#include "render/VulkanContext.h"

bool ScreenWindows::hasPointer() const
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

QPointF ScreenWindows::pointerPosition() const
{
    return QCursor::pos();
}

QWindow* ScreenWindows::windowOnScreen(QQuickItem* item) const
{
    QQuickWindow* scene = item ? item->window() : nullptr;
    if (!scene)
        return nullptr;
    QWindow* shown = QQuickRenderControl::renderWindowFor(scene);
    if (!shown)
        shown = scene;
    // Embedded in the shell's window, it is no top-level window, which is all a transient parent may be;
    // the shell's own top-level belongs to the native side.
    while (shown->parent() && shown->parent()->type() != Qt::ForeignWindow)
        shown = shown->parent();
    if (!shown->isTopLevel())
        return nullptr;
    // Handed to a document, a parentless object would become the script engine's to delete.
    QQmlEngine::setObjectOwnership(shown, QQmlEngine::CppOwnership);
    return shown;
}

bool ScreenWindows::prepareToDraw(QWindow* window) const
{
    if (window)
        PrepareToDraw(*window);
    return window != nullptr;
}

void ScreenWindows::place(QWindow* window, const QRectF& geometry) const
{
    if (!window)
        return;
    const QRect target = geometry.toRect();
    const QSize size = target.size().expandedTo(QSize(1, 1));
    // The size limits are loosened first, so that neither they nor the window manager, which keeps a
    // request within them, change the one request; tightened after, they find the size already set.
    window->setMinimumSize(window->minimumSize().boundedTo(size));
    window->setMaximumSize(window->maximumSize().expandedTo(size));
    window->setGeometry(QRect(target.topLeft(), size));
    window->setMinimumSize(size);
    window->setMaximumSize(size);
}

void ScreenWindows::PrepareToDraw(QWindow& window)
{
    if (!NativeWindowUtils::IsCompositingActive()) {
        QSurfaceFormat opaque = window.format();
        opaque.setAlphaBufferSize(0);
        window.setFormat(opaque);
    }
    if (!window.vulkanInstance() && QQuickWindow::graphicsApi() == QSGRendererInterface::Vulkan) {
        const auto context = Halvoren::Render::VulkanContext::GetContext(0);
        QVulkanInstance* instance = context ? context->GetInstance() : nullptr;
        if (instance && instance->isValid())
            window.setVulkanInstance(instance);
    }
}
