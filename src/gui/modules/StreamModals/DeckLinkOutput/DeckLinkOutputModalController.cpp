/*
 * Opens the card output dialog for one room stream and, on START, passes the form's choices to the
 * room's own media. Create builds the modal from its document, finds the form inside it and
 * prepares that form before anything is read from it. The room is held weakly, so execute and
 * closeModal do nothing once the host is gone.
 */
#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputModalController.h"

#include "modules/Room/RoomOwnMedia.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "MainWindowServices.h"

DeckLinkOutputModalController::DeckLinkOutputModalController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

DeckLinkOutputModalController* DeckLinkOutputModalController::Create(const std::shared_ptr<MainWindowServices>& mainWindow, const std::shared_ptr<RoomModalHost>& host,
                                                                     QQuickItem* parent, const std::string& streamId)
{
    auto* modal = StreamModals::Create<DeckLinkOutputModalController>(
        mainWindow, host, StreamModals::DocumentUrl(QStringLiteral("DeckLinkOutput/DeckLinkOutputModal.qml")), parent,
        [](DeckLinkOutputModalController* created, const std::shared_ptr<RoomModalHost>& opener) { created->host_ = opener; });
    if (!modal)
        return nullptr;
    // Found by object name, so the name in the document must match this string. Without a match
    // settings_ stays null, START stays disabled and execute returns early.
    modal->settings_ = modal->findChild<DeckLinkOutputSettingsController*>(QStringLiteral("deckLinkOutputSettingsController"));
    if (DeckLinkOutputSettingsController* settings = modal->settings_) {
        // Stream list and ID go in before Init, because Init subscribes to card discovery and a
        // delivered card list makes the form look the stream up.
        settings->SetStreamList(host->GetStreamList());
        settings->SetStreamID(streamId);
        connect(settings, &DeckLinkOutputSettingsController::DeviceIDSelectedChanged, modal,
                &DeckLinkOutputModalController::StartStreamEnabledChanged);
        settings->Init();
    }
    return modal;
}

bool DeckLinkOutputModalController::IsStartStreamEnabled() const
{
    // Only -1 means no card; other negative numbers can be narrowed card IDs.
    return settings_ && settings_->GetDeviceIDSelected() != -1;
}

void DeckLinkOutputModalController::execute()
{
    const auto host = host_.lock();
    const auto media = host ? host->GetOwnMedia() : nullptr;
    if (!media || !settings_)
        return;
    const std::string streamId = settings_->GetStreamID();
    // The form keeps the card's ID narrowed; the card layer's IDs are 64 bits, widened with the sign.
    const auto deviceId = static_cast<unsigned long long>(static_cast<long long>(settings_->GetDeviceIDSelected()));
    media->StartDeckLinkOutput(streamId, deviceId, settings_->GetConnectionTypeSelected(),
                               settings_->GetSDILinkConfigSelected(), settings_->GetDisplayModeSelected(),
                               settings_->GetColorCharacteristicsSelected(), settings_->IsApproximateGammaAllowed(),
                               settings_->IsTessalineScalingEnabled());
}

void DeckLinkOutputModalController::closeModal()
{
    if (const auto room = host_.lock())
        room->AskToClose(RoomModalHost::SourceModal::DeckLinkOutput);
}
