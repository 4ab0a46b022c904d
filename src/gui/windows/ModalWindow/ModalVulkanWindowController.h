#pragma once

#include "windows/ModalWindow/ModalFrame.h"
#include "windows/VulkanWindow/VulkanWindow.h"

// A top-level modal window that shows video: the frame document as the window's offscreen QML scene,
// sized to follow its content like the plain modal window. Subclasses create their content with
// GetQmlEngine() in their OnQmlReady, hand it to SetContentItem, then call this OnQmlReady. A lost device
// closes it. GUI thread only.
class ModalVulkanWindowController : public VulkanWindow {
    Q_OBJECT
public:
    ModalVulkanWindowController();
    ~ModalVulkanWindowController() override;

    void SetContentItem(QQuickItem* item) { frame.SetContentItem(item); }
    QQuickItem* GetContentItem() const { return frame.GetContentItem(); }
    ModalWindowContainer* GetContainer() const { return frame.GetContainer(); }
    bool wasDragged() const { return frame.WasDragged(); }

    void InvalidateQml() override;

public Q_SLOTS:
    void OnQmlReady() override;
    void OnDeviceReset() override;

private:
    ModalFrame frame;
};
