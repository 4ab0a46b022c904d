/*
 * Keeps a live capture of the chosen card running while its settings are edited, and starts the
 * room stream from those same settings. Create wires the preview and settings items together
 * before it runs the settings' Init. From then on a change in the settings ends in ReloadPreview,
 * while metadata from the preview goes the other way and makes the settings read the card again. A
 * one-shot flag on the preview decides whether that metadata may replace the fields. Both children
 * are held by QPointer, so methods test them before use.
 */
#include "modules/StreamModals/DeckLink/DeckLinkModalController.h"

#include "capture/StreamIdentifier.h"
#include "log/Logger.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "MainWindowServices.h"

using namespace Halvoren;

namespace {
constexpr char kCategory[] = "DeckLink";
}

DeckLinkModalController::DeckLinkModalController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

DeckLinkModalController::~DeckLinkModalController()
{
    // The preview's stream ID is built from the registered index, so the preview stops before the
    // index is given up.
    StopPreview();
    registration_.Remove();
}

DeckLinkModalController* DeckLinkModalController::Create(const std::shared_ptr<MainWindowServices>& mainWindow, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent)
{
    auto* modal = StreamModals::Create<DeckLinkModalController>(
        mainWindow, host, StreamModals::DocumentUrl(QStringLiteral("DeckLink/DeckLinkModal.qml")), parent,
        [](DeckLinkModalController* created, const std::shared_ptr<RoomModalHost>& opener) { created->host_ = opener; });
    if (!modal)
        return nullptr;
    modal->preview_ = modal->findChild<SourcePreview*>(QStringLiteral("sourcePreview"));
    if (modal->preview_) {
        connect(modal->preview_, &SourcePreview::MetadataChanged, modal, &DeckLinkModalController::OnMetadataChanged);
        modal->preview_->Init(mainWindow);
    }
    modal->settings_ = modal->findChild<DeckLinkSettingsController*>(QStringLiteral("deckLinkSettingsController"));
    // A document without the settings item still yields a modal; its start stays disabled because
    // IsStartStreamEnabled needs settings_.
    if (!modal->settings_)
        return modal;
    DeckLinkSettingsController* settings = modal->settings_;
    // The preview must be handed over before Init, which connects to its colour signal only if it
    // is already set.
    if (modal->preview_)
        settings->SetSourcePreview(modal->preview_);
    settings->SetHost(modal->host_);
    connect(settings, &DeckLinkSettingsController::DeviceIDSelectedChanged, modal,
            &DeckLinkModalController::StartStreamEnabledChanged);
    connect(settings, &DeckLinkSettingsController::DevicesReady, modal, &DeckLinkModalController::OnDeviceListChanged);
    connect(settings, &DeckLinkSettingsController::SettingsChanged, modal, &DeckLinkModalController::ReloadPreview);
    for (auto signal : {&DeckLinkSettingsController::DeviceIDSelectedChanged,
                        &DeckLinkSettingsController::ConnectionTypeSelectedChanged,
                        &DeckLinkSettingsController::DisplayModeSelectedChanged,
                        &DeckLinkSettingsController::PixelFormatSelectedChanged,
                        &DeckLinkSettingsController::ColorCharacteristicsSelectedChanged,
                        &DeckLinkSettingsController::AllowApproximateGammaChanged,
                        &DeckLinkSettingsController::EnableTessalineScalingChanged,
                        &DeckLinkSettingsController::AudioChannelLayoutSelectedChanged})
        connect(settings, signal, modal, &DeckLinkModalController::OnSettingsChanged);
    // Init comes last so that the values it announces reach the connections above. Slots run in
    // connection order, so a card change reaches OnSettingsChanged before the ReloadFieldsConfig
    // that Init connects.
    settings->Init();
    return modal;
}

bool DeckLinkModalController::IsStartStreamEnabled() const
{
    return settings_ && settings_->GetDeviceIDSelected() != -1;
}

DeckLinkStreamSettings DeckLinkModalController::MakeStreamSettings() const
{
    return settings_ ? settings_->MakeStreamSettings() : DeckLinkStreamSettings();
}

void DeckLinkModalController::VideoViewStartDeckLinkCapture()
{
    const auto host = host_.lock();
    if (!host || !settings_ || settings_->GetDeviceIDSelected() == -1 || !preview_)
        return;
    const int index = registration_.Register(host, preview_);
    if (index < 0) {
        LOG(Logger::Warning, kCategory, "Invalid video view ID requested: %d", index);
        return;
    }
    // Preview and capture meet through this ID, so the preview gets it before StartCapture is
    // called with it.
    const std::string streamId = StreamUtils::GetStreamIDForVideoView(index, StreamType::DeckLink);
    preview_->SetStreamID(streamId);
    preview_->SetDeviceID(settings_->GetDeviceIDSelected());
    if (VideoRoom::Instance()->GetOutgoingStreamManager()->StartCapture(streamId, MakeStreamSettings(), false)) {
        preview_->SubscribeToAudioMeter();
        preview_->StartDeckLinkMetadataObserver();
    }
}

void DeckLinkModalController::StopPreview()
{
    StreamModals::StopSourcePreview(preview_);
}

void DeckLinkModalController::ReloadPreview()
{
    // Stopping comes before the card check, so going back to no card (-1) also ends the running
    // preview.
    StopPreview();
    if (!settings_ || settings_->GetDeviceIDSelected() == -1)
        return;
    LOG(Logger::Debug, kCategory, "Reloading source preview");
    VideoViewStartDeckLinkCapture();
}

void DeckLinkModalController::OnSettingsChanged()
{
    // ReloadFieldsConfig may change connection, mode and format in one pass; restarting for each
    // would open the card three times, so the restart waits for its closing SettingsChanged.
    if (settings_ && settings_->IsUpdatingMetadata())
        settings_->AwaitMetadataUpdate();
    else
        ReloadPreview();
}

void DeckLinkModalController::OnDeviceListChanged()
{
    if (!preview_)
        return;
    const bool applied = settings_ && settings_->LoadSavedConfiguration({});
    // With a saved configuration applied the flag is false and later metadata leaves the fields
    // alone; otherwise the first metadata may fill them.
    preview_->SetResetOnNextMetadataChange(!applied);
    ReloadPreview();
}

void DeckLinkModalController::OnMetadataChanged()
{
    if (preview_) {
        if (!preview_->GetResetOnNextMetadataChange())
            return;
        // Cleared before the fields reload, because that reload can restart the preview, whose new
        // metadata would otherwise start another round.
        preview_->SetResetOnNextMetadataChange(false);
        preview_->SetVideoEnabled(true);
    }
    if (settings_)
        settings_->ReloadFieldsConfig();
}

void DeckLinkModalController::resetSettings()
{
    if (settings_)
        settings_->ResetFieldsToDefault();
}

void DeckLinkModalController::closeModal()
{
    const auto host = host_.lock();
    if (!host)
        return;
    registration_.Remove();
    host->AskToClose(RoomModalHost::SourceModal::DeckLink);
}

void DeckLinkModalController::execute()
{
    // The preview ends before the room stream starts on the same card. It also stays ended when
    // the host is gone or refuses the stream.
    StopPreview();
    const auto host = host_.lock();
    if (!host)
        return;
    if (!host->IsStreamStartAllowed(StreamType::DeckLink)) {
        LOG(Logger::Error, kCategory, "Attempt to start stream disallowed");
        return;
    }
    VideoRoom::Instance()->StartOutgoingStream(MakeStreamSettings(), {});
    // Reached only past the permission check, so a refused start leaves the stored settings as
    // they were.
    if (settings_)
        settings_->SaveConfiguration({});
}
