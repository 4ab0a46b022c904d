#include "ModalVulkanWindowController.h"

#include <QQuickItem>

ModalVulkanWindowController::ModalVulkanWindowController()
    : VulkanWindow(QUrl(QStringLiteral("qrc:/halvoren/gui/windows/ModalWindow/ModalWindow.qml")))
    , frame(*this)
{
}

ModalVulkanWindowController::~ModalVulkanWindowController()
{
    ModalVulkanWindowController::InvalidateQml();
}

void ModalVulkanWindowController::OnQmlReady()
{
    const std::shared_ptr<QQuickItem> root = GetRootItem().lock();
    if (!root)
        return;
    frame.AttachFrame(root.get());
    VulkanWindow::OnQmlReady();
}

void ModalVulkanWindowController::InvalidateQml()
{
    // The content and the frame go with the scene.
    frame.SetContentItem(nullptr);
    frame.AttachFrame(nullptr);
    VulkanWindow::InvalidateQml();
}

// A Vulkan modal does not outlive a lost device.
void ModalVulkanWindowController::OnDeviceReset()
{
    InvalidateQml();
    close();
}
