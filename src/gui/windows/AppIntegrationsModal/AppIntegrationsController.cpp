/*
 * Starts and stops sharing one application window into a room, together with a DeckLink stream or
 * the NDI dialog when that type is selected. Init must run first: it stores the room and window
 * number, binds the DeckLink settings item and starts the timer. The selected type follows the
 * card list, and the capture flags are compared at each tick and after a start or stop. The room
 * is held weakly, so starting and polling do nothing once it is gone.
 */
#include "AppIntegrationsController.h"

#include <QTimerEvent>
#include <QUrl>

#include "DesktopServices.h"
#include "capture/StreamUtils.h"
#include "capture/decklink/DeckLinkManager.h"
#include "log/Logger.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "modules/Room/RoomInformation.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "windows/AppIntegrationsModal/AppIntegrationsStreams.h"

using Halvoren::StreamType;

namespace {

constexpr char kCategory[] = "AppIntegrations";
constexpr char kArticle[] = "https://support.halvoren.studio/hc/en-us/articles/6814442102419";

} // namespace

AppIntegrationsController::AppIntegrationsController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

AppIntegrationsController::~AppIntegrationsController()
{
    // Zero is what startTimer returns when it fails, so there is then no timer to kill.
    if (stateTimerId_)
        killTimer(stateTimerId_);
    // Ends the capture that the device handlers may have started through the settings item.
    if (settings_)
        settings_->StopVideoViewIntegrationCapture();
}

void AppIntegrationsController::Init(std::weak_ptr<RoomModalHost> room, int windowNumber, AppIntegrationType type,
                                     std::unique_ptr<AppIntegrationsStreams> streams)
{
    // The timer serves only PollCaptureState, where a tick some milliseconds early or late does no
    // harm, so coarse accuracy is enough.
    stateTimerId_ = startTimer(30, Qt::CoarseTimer);
    room_ = std::move(room);
    windowNumber_ = windowNumber;
    type_ = type;
    // The caller may bring its own streams; otherwise they are made from room_, which must
    // therefore be assigned before this line.
    streams_ = streams ? std::move(streams) : MakeRoomStreams(room_);
    if (const auto host = room_.lock(); const auto information = host ? host->GetInformation() : nullptr)
        connect(information.get(), &RoomInformation::RoomNameChanged, this, &AppIntegrationsController::RoomNameChanged);
    // The search starts at the parent because the settings item may be a sibling. If none is
    // found, DeckLink counts as unavailable and the rest still works.
    QObject* area = parent() ? parent() : this;
    settings_ = area->findChild<DeckLinkSettingsController*>(QStringLiteral("deckLinkSettingsController"));
    if (settings_) {
        settings_->SetHost(room_);
        settings_->Init();
        // The links are made after the settings item's Init, so whatever it emits during Init is
        // not heard here; the call at the end of this method reads the list instead. Being direct,
        // the slots run inside the emit, on the emitting thread.
        connect(settings_, &DeckLinkSettingsController::DeviceListChanged, this,
                &AppIntegrationsController::OnDeckLinkDeviceListChanged, Qt::DirectConnection);
        connect(settings_, &DeckLinkSettingsController::DeviceIDSelectedChanged, this,
                &AppIntegrationsController::OnDeviceIdSelectedChanged, Qt::DirectConnection);
        connect(settings_, &DeckLinkSettingsController::IntegrationVideoViewStarted, this,
                &AppIntegrationsController::OnIntegrationVideoViewStarted, Qt::DirectConnection);
    }
    Q_EMIT SelectedStreamTypeChanged();
    Q_EMIT IntegrationTypeChanged();
    Q_EMIT RoomNameChanged();
    // Cards already present cause no further signal, so the first choice of type is made by hand.
    OnDeckLinkDeviceListChanged();
}

void AppIntegrationsController::SetSelectedStreamType(StreamType type)
{
    if (type == selectedType_)
        return;
    selectedType_ = type;
    Q_EMIT SelectedStreamTypeChanged();
}

QString AppIntegrationsController::GetRoomName() const
{
    const auto host = room_.lock();
    const auto information = host ? host->GetInformation() : nullptr;
    return information ? QString::fromStdString(information->GetRoomName()) : QString();
}

bool AppIntegrationsController::IsCapturingDeckLink() const
{
    if (room_.expired() || !streams_ || !settings_)
        return false;
    const int deviceId = settings_->GetDeviceIDSelected();
    // The -1 means no card is selected and must be caught before the cast below, which would turn
    // it into the largest uint64_t.
    if (deviceId == -1)
        return false;
    const auto device = Halvoren::DeckLinkManager::Instance()->GetDeviceFromId(uint64_t(deviceId));
    // A card that is captured for a source preview does not count as streaming.
    return device && device->GetInputStatus() == Halvoren::DeckLinkInputDeviceStatusCapturing
           && !streams_->HasSourcePreviewForDevice(deviceId);
}

void AppIntegrationsController::ReconnectDevice()
{
    if (!settings_)
        return;
    // Only the selected card is followed. The old link is cut before the check for -1, so clearing
    // the selection also ends the following.
    disconnect(deviceConnection_);
    connectedDeviceId_ = settings_->GetDeviceIDSelected();
    if (connectedDeviceId_ == -1)
        return;
    if (const auto device = Halvoren::DeckLinkManager::Instance()->GetDeviceFromId(uint64_t(connectedDeviceId_))) {
        // The card changes its status on the driver's thread: the notification is queued to ours.
        deviceConnection_ = connect(device.get(), &Halvoren::DeckLinkDevice::InputStatusChanged, this,
                                    &AppIntegrationsController::IsCapturingDeckLinkChanged);
    }
}

bool AppIntegrationsController::IsDeckLinkAvailable() const
{
    return settings_ && !settings_->GetDeviceList().empty();
}

Halvoren::ScreenshareSettings AppIntegrationsController::WindowShareSettings(int windowNumber)
{
    Halvoren::ScreenshareSettings settings;
    settings.params.sourceType = 1;
    settings.params.focusOnSelectedSource = true;
    settings.params.video.sourceID = windowNumber;
    settings.params.video.resolution = Halvoren::k1080p;
    settings.params.video.frameRate = 30.0;
    settings.params.video.pixelFormat = Halvoren::kStreamPixelFormat8Bit420;
    settings.params.video.colorCharacteristics = Halvoren::VideoColorCharacteristics::BT709();
    settings.params.video.enhanceQuality = true;
    settings.params.audio.sourceID = -1;
    settings.params.audio.channelLayout = Halvoren::StreamAudioChannelLayoutStereo;
    settings.params.minBitRate = 1000000;
    // The upper limit is looked up for the same resolution as set above, so the two have to change
    // together.
    settings.params.maxBitRate = Halvoren::StreamUtils::GetDefaultBitRateForResolution(Halvoren::k1080p);
    return settings;
}

void AppIntegrationsController::openArticlePage()
{
    DesktopServices::OpenURL(QUrl(QString::fromLatin1(kArticle)));
}

void AppIntegrationsController::startStream()
{
    if (room_.expired() || !streams_)
        return;
    // The share is a stream of the room like any other: the room decides first.
    if (!streams_->IsStreamStartAllowed(StreamType::Screenshare)) {
        LOG(Halvoren::Logger::Error, kCategory, "Attempt to start window share disallowed");
        return;
    }
    // The choice is read once, so that the steps below agree even if a device signal changes
    // selectedType_ during one of the calls.
    const StreamType selected = selectedType_;
    if (selected == StreamType::DeckLink && settings_)
        settings_->StopVideoViewIntegrationCapture();
    // The id is kept so that this share alone can be taken back if the card's stream fails; an
    // empty id means that nothing started.
    const std::string share = streams_->StartOutgoingStream(WindowShareSettings(windowNumber_));
    if (share.empty()) {
        LOG(Halvoren::Logger::Error, kCategory, "The window share did not start");
        return;
    }
    if (selected == StreamType::DeckLink) {
        // Half a start is no start: without the card the share goes again.
        if (!StartDeckLinkStream())
            streams_->StopOutgoingStream(share);
    } else if (selected == StreamType::NDI) {
        // For NDI only the dialog is opened here; the window share has been started by then.
        streams_->ShowNDIModal();
    }
    // Polling at once updates the flags without waiting for the next tick.
    PollCaptureState();
}

// Returns false alike for a missing settings item, a refusal by the room and an empty stream id;
// startStream answers each by stopping the window share.
bool AppIntegrationsController::StartDeckLinkStream()
{
    if (room_.expired() || !streams_ || !settings_)
        return false;
    // Permission is asked for each stream type, so the earlier consent to the window share does
    // not cover the card.
    if (!streams_->IsStreamStartAllowed(StreamType::DeckLink)) {
        LOG(Halvoren::Logger::Error, "DeckLink", "Attempt to start stream disallowed");
        return false;
    }
    return !streams_->StartOutgoingStream(settings_->MakeStreamSettings()).empty();
}

void AppIntegrationsController::stopStream()
{
    if (!streams_)
        return;
    // No stream id is kept from startStream, so stopping goes by type.
    streams_->StopAllStreamsOfType(StreamType::Screenshare);
    if (selectedType_ == StreamType::DeckLink)
        streams_->StopAllStreamsOfType(StreamType::DeckLink);
    else if (selectedType_ == StreamType::NDI)
        streams_->StopAllStreamsOfType(StreamType::NDI);
    PollCaptureState();
}

void AppIntegrationsController::PollCaptureState()
{
    if (room_.expired() || !streams_)
        return;
    // Stores the new value before emitting, so a slot that runs at once finds the flag up to date.
    // A tick with an unchanged value is silent: false, true, true emits once.
    const auto follow = [](bool& flag, bool now, auto& controller, void (AppIntegrationsController::*changed)()) {
        if (flag == now)
            return;
        flag = now;
        Q_EMIT(controller.*changed)();
    };
    follow(capturingScreenShare_, streams_->IsStreamTypeBeingCaptured(StreamType::Screenshare), *this,
           &AppIntegrationsController::IsCapturingScreenShareChanged);
    // The card's own status change tells of its capture; a source modal's preview of the card
    // opening or closing only shows here.
    follow(capturingDeckLink_, IsCapturingDeckLink(), *this, &AppIntegrationsController::IsCapturingDeckLinkChanged);
    follow(capturingNDI_, streams_->IsStreamTypeBeingCaptured(StreamType::NDI), *this,
           &AppIntegrationsController::IsCapturingNDIChanged);
}

void AppIntegrationsController::timerEvent(QTimerEvent* event)
{
    // Ticks of other timers go on to the base class.
    if (event->timerId() == stateTimerId_) {
        PollCaptureState();
        return;
    }
    QQuickItem::timerEvent(event);
}

// Selects a type to suit the cards present. With a first card, Screenshare or NDI gives way to
// DeckLink; a second card then changes nothing but still emits the signal. When the last card
// goes, DeckLink falls back to Screenshare, while a selected NDI stays.
void AppIntegrationsController::OnDeckLinkDeviceListChanged()
{
    if (IsDeckLinkAvailable()) {
        // A card present is the default choice.
        if (selectedType_ != StreamType::DeckLink) {
            // The type is set before the capture starts, because OnDeviceIdSelectedChanged ignores
            // a device change while another type is selected.
            SetSelectedStreamType(StreamType::DeckLink);
            settings_->StartVideoViewIntegrationCapture();
            ReconnectDevice();
        }
    } else if (selectedType_ == StreamType::DeckLink) {
        SetSelectedStreamType(StreamType::Screenshare);
    }
    Q_EMIT IsDeckLinkAvailableChanged();
}

void AppIntegrationsController::OnDeviceIdSelectedChanged()
{
    if (!settings_ || settings_->GetDeviceIDSelected() == -1 || selectedType_ != StreamType::DeckLink)
        return;
    // The running capture is stopped and started again to move it to the newly selected card;
    // ReconnectDevice then follows that card's status.
    settings_->StopVideoViewIntegrationCapture();
    settings_->StartVideoViewIntegrationCapture();
    ReconnectDevice();
}

// Ends the settings item's capture as soon as its video view reports a start. The link is direct,
// so the stop runs within the settings item's own emit.
void AppIntegrationsController::OnIntegrationVideoViewStarted()
{
    if (settings_)
        settings_->StopVideoViewIntegrationCapture();
}
