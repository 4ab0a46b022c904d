#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsModalController.h"

#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "windows/MainWindow/MainWindow.h"

// The settings are the room's that asked: the window's own room may be another by then.
MainDeviceSettingsModalController* MainDeviceSettingsModalController::OpenModal(const std::shared_ptr<MainWindow>& window,
                                                                                const std::shared_ptr<LiveRoom>& room,
                                                                                QQuickItem* parent)
{
    if (!window || !room || !parent)
        return nullptr;
    std::shared_ptr<MainDeviceSettingsController> settings;
    auto* modal = MainWindow::CreateInScene<MainDeviceSettingsModalController>(
        window, QStringLiteral("components/StreamModals/MainDeviceSettings/MainDeviceSettingsModal.qml"), parent,
        [&](MainDeviceSettingsModalController* created) {
            created->liveRoom = room;
            created->setParent(parent);
            room->CreateMainDeviceSettingsController(true);
            settings = room->GetMainDeviceSettingsController();
            created->setProperty("handler", QVariant::fromValue(settings.get()));
        });
    if (!modal)
        return nullptr;
    modal->setVisible(true);
    // The preview of the settings document.
    if (auto* preview = modal->findChild<VideoFrameController*>(QStringLiteral("capturerController"))) {
        preview->SetScaleMode(kFrameScaleModeFit);
        preview->SetVulkanWindow(window.get(), true);
        settings->SetVideoFrameController(preview);
    }
    settings->UpdateCaptureState(room->GetRoomMode());
    return modal;
}

void MainDeviceSettingsModalController::closeModal()
{
    if (const auto room = liveRoom.lock())
        room->CloseDeviceSettingsModal();
}
