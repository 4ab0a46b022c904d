#include "ModalWindowController.h"

#include <QQmlEngine>

#include "NativeWindowUtils.h"
#include "Utils.h"
#include "log/Logger.h"
#include "render/VulkanContext.h"

ModalWindowController::ModalWindowController()
    : frame(*this)
{
    setColor(Qt::transparent);
    // Without a compositing manager nothing shows a window's alpha, and a Vulkan surface on a visual
    // with alpha then reaches the X server as nothing at all: the window is made opaque instead (its
    // rounded corners dark).
    if (!NativeWindowUtils::IsCompositingActive()) {
        QSurfaceFormat opaque = format();
        opaque.setAlphaBufferSize(0);
        setFormat(opaque);
    }
    // Qt renders this window itself, on the process's graphics API; on Vulkan it needs the instance.
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::Vulkan) {
        QVulkanInstance* instance = Halvoren::Render::VulkanContext::GetContext(0)->GetInstance();
        if (instance && instance->isValid())
            setVulkanInstance(instance);
    }
    // The window's size is the frame's to set (from its content); the frame document only fills it. A
    // view that took its size from the document would ask the window system for the document's size
    // before the window had laid the document out, 0 x 0 on a real screen, and draw nothing.
    setResizeMode(QQuickView::SizeRootObjectToView);
    GUI::PrepareQmlEngine(*engine());
    setSource(QUrl(QStringLiteral("qrc:/halvoren/gui/windows/ModalWindow/ModalWindow.qml")));
    if (status() == QQuickView::Error) {
        QStringList messages;
        for (const QQmlError& error : errors())
            messages << error.toString();
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s", messages.join(u'\n').toUtf8().constData());
    }
    frame.AttachFrame(rootObject());
}

// The content belongs to the frame's scene, which the view deletes with itself.
ModalWindowController::~ModalWindowController() = default;
