#include "ModalWindowController.h"

#include <QQmlEngine>

#include "Utils.h"
#include "log/Logger.h"
#include "render/VulkanContext.h"

ModalWindowController::ModalWindowController()
    : frame(*this)
{
    setColor(Qt::transparent);
    // Qt renders this window itself, on the process's graphics API; on Vulkan it needs the instance.
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::Vulkan) {
        QVulkanInstance* instance = Halvoren::Render::VulkanContext::GetContext(0)->GetInstance();
        if (instance && instance->isValid())
            setVulkanInstance(instance);
    }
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
