/*
 * Opens the device settings modal in a window's scene, ties it to the host's settings controller
 * and to its preview item, and later asks the host to close it. The host is first asked for the
 * device settings and then hands out their controller, which QML reaches through the handler
 * property. The modal refers to the host weakly, so it does not prolong the host's life.
 */
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsModalController.h"

#include "modules/Room/RoomInformation.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "MainWindowServices.h"
#include "windows/VulkanWindow/VulkanWindow.h"

// The settings are those of the dialogs that asked: the window's own room may be another by then.
MainDeviceSettingsModalController* MainDeviceSettingsModalController::OpenModal(const std::shared_ptr<MainWindowServices>& window,
                                                                                const std::shared_ptr<RoomModalHost>& host,
                                                                                QQuickItem* parent)
{
    const auto information = host ? host->GetInformation() : nullptr;
    if (!window || !information || !parent)
        return nullptr;
    std::shared_ptr<MainDeviceSettingsController> settings;
    auto* modal = GUI::CreateInScene<MainDeviceSettingsModalController>(
        window, QStringLiteral("components/StreamModals/MainDeviceSettings/MainDeviceSettingsModal.qml"), parent,
        [&](MainDeviceSettingsModalController* created) {
            created->host = host;
            created->setParent(parent);
            // The request comes before the getter, so that the controller fetched next is the one
            // this opening asked for. The handler property carries a bare pointer and owns
            // nothing.
            host->AskForDeviceSettings(true);
            settings = host->GetMainDeviceSettingsController();
            created->setProperty("handler", QVariant::fromValue(settings.get()));
        });
    if (!modal)
        return nullptr;
    modal->setVisible(true);
    // The preview of the settings document.
    if (auto* preview = modal->findChild<VideoFrameController*>(QStringLiteral("capturerController"))) {
        preview->SetScaleMode(kFrameScaleModeFit);
        preview->SetVulkanWindow(GUI::WindowOf(window), true);
        settings->SetVideoFrameController(preview);
    }
    settings->UpdateCaptureState(information->GetRoomMode());
    return modal;
}

void MainDeviceSettingsModalController::closeModal()
{
    if (const auto opener = host.lock())
        opener->AskToCloseDeviceSettings();
}
