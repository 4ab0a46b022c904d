/*
 * Drives a live preview capture and the publication of an editor source from one settings form.
 * Wire finds the form and the preview in the loaded document and connects them; from then on a
 * changed setting reaches OnSettingsChanged, which restarts the preview now or leaves that to the
 * end of a metadata update. ReloadPreview is StopPreview followed by VideoViewStartOVLCapture, and
 * previewStreamId_ is what ties the two together: it is set on the way up and empty when nothing
 * needs ending. BuildSettings fills the record for the preview and for execute, which ends the
 * preview before it publishes.
 */
#include "modules/StreamModals/OVL/OVLModalController.h"

#include "capture/StreamIdentifier.h"
#include "capture/StreamSettings.h"
#include "capture/StreamUtils.h"
#include "log/Logger.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "video/StreamPixelFormat.h"
#include "MainWindowServices.h"

using namespace Halvoren;

namespace {

constexpr char kCategory[] = "OVL";

// Null while there is no room, so callers test the result before they use it.
std::shared_ptr<OutgoingStreamManager> Manager()
{
    const auto room = VideoRoom::Instance();
    return room ? room->GetOutgoingStreamManager() : nullptr;
}

void LogStart(const char* what, const OVLStreamSettings& s, int kbps)
{
    const VideoColorCharacteristics& c = s.video.colorCharacteristics;
    LOG(Logger::Debug, kCategory, "%s: %s (%soptimizing transport) %dkbps, video %dp %ffps %s %s %s %s %s, audio %dch",
        what, s.sourceID.c_str(), s.optimizeTransport ? "" : "not ", kbps,
        StreamUtils::GetResolutionHeight(s.resolution), s.video.frameRate,
        StreamUtils::GetStreamPixelFormatName(s.video.pixelFormat).c_str(),
        GetColorSpacePrimariesName(c.colorSpacePrimaries).c_str(),
        GetTransferCharacteristicName(c.transferCharacteristic).c_str(),
        GetLumaChromaMatrixName(c.lumaChromaMatrix).c_str(), GetVideoRangeName(c.videoRange).c_str(),
        static_cast<int>(s.audio.channelLayout));
}

} // namespace

OVLModalController::OVLModalController(QQuickItem* parent) : QQuickItem(parent) {}

// The capture has to end while the settings and the preview can still be reached, since
// StopPreview does nothing without both; if either has already gone, its QPointer reads null.
OVLModalController::~OVLModalController()
{
    StopPreview();
    if (settings_)
        settings_->SetSourcePreview(nullptr);
}

OVLModalController* OVLModalController::Create(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent,
                                               OVLSpecialization specialization)
{
    auto* modal = StreamModals::Create<OVLModalController>(
        window, host, StreamModals::DocumentUrl(QStringLiteral("OVL/OVLModal.qml")), parent,
        [&](OVLModalController* created, const std::shared_ptr<RoomModalHost>& opener) {
            // Before completion: the title binds to it.
            created->specialization_ = specialization;
            created->mainWindow_ = window;
            created->host_ = opener;
        });
    // Wire looks children up by object name, so it has to wait until the document has been built.
    if (modal)
        modal->Wire();
    return modal;
}

void OVLModalController::Wire()
{
    settings_ = findChild<OVLSettingsController*>(QStringLiteral("ovlSettingsController"));
    if (!settings_)
        return;
    // Set before Init starts the discovery, because UpdateSources filters the incoming list by it.
    settings_->SetSpecialization(specialization_);
    preview_ = findChild<SourcePreview*>(QStringLiteral("sourcePreview"));
    if (preview_) {
        settings_->SetSourcePreview(preview_);
        // The preview's observer tells a new content ID on the capture's thread: queued to the settings.
        connect(preview_, &SourcePreview::MetadataChanged, settings_, &OVLSettingsController::OnMetadataChanged);
        connect(preview_, &SourcePreview::ContentIDChanged, settings_, &OVLSettingsController::OnContentIDChanged);
        preview_->Init(mainWindow_.lock());
    }
    // Connected before Init, which emits StartStreamEnabledChanged when it starts the discovery.
    connect(settings_, &OVLSettingsController::SourceIdChanged, this, &OVLModalController::StartStreamEnabledChanged);
    connect(settings_, &OVLSettingsController::StartStreamEnabledChanged, this,
            &OVLModalController::StartStreamEnabledChanged);
    // After Init, so that the values it announces restart nothing.
    settings_->Init();
    connect(settings_, &OVLSettingsController::SettingsChanged, this, &OVLModalController::ReloadPreview);
    // The first preview also starts from here: source lists arrive queued, after Init, and the
    // first one with a usable source raises SourceIdChanged. A frame rate change would restart the
    // capture for nothing, as the preview is built with rate 0.0.
    for (const auto signal : {&OVLSettingsController::SourceIdChanged, &OVLSettingsController::OptimizeTransportChanged,
             &OVLSettingsController::ResolutionChanged, &OVLSettingsController::PixelFormatChanged,
             &OVLSettingsController::ColorCharacteristicsChanged, &OVLSettingsController::AllowApproximateGammaChanged,
             &OVLSettingsController::EnableTessalineScalingChanged, &OVLSettingsController::AudioChannelLayoutChanged,
             &OVLSettingsController::BitRateChanged})
        connect(settings_, signal, this, &OVLModalController::OnSettingsChanged);
}

bool OVLModalController::IsStartStreamEnabled() const
{
    return settings_ && !settings_->GetSourceId().isEmpty();
}

bool OVLModalController::BuildSettings(OVLStreamSettings& s, bool publication) const
{
    if (!settings_)
        return false;
    // A selected ID is not enough: an empty discovery list clears the source infos but keeps the
    // selection, and then this returns false.
    const auto info = settings_->GetSourceInfo(settings_->GetSourceId());
    if (!info)
        return false;
    s.sourceID = info->id;
    s.sourceType = info->type;
    s.optimizeTransport = settings_->ShouldOptimizeTransport();
    s.resolution = settings_->GetResolution();
    s.frameSync = settings_->IsFrameSyncEnabled();
    s.video.sourceID = -1;
    // The preview is encoded at 480p while s.resolution above keeps the chosen size, so the form's
    // resolution still shapes what the source is asked for.
    s.video.resolution = publication ? settings_->GetResolution() : k480p;
    s.video.frameRate = publication ? settings_->GetFrameRate() : 0.0;
    s.video.pixelFormat = settings_->GetPixelFormat();
    s.video.colorCharacteristics = settings_->GetColorCharacteristics();
    s.video.allowApproximateGamma = settings_->IsApproximateGammaAllowed();
    s.video.enableTessaline = settings_->IsTessalineScalingEnabled();
    s.video.enhanceQuality = settings_->IsQualityEnhancementEnabled();
    s.audio.channelLayout = settings_->GetAudioChannelLayout();
    // The form counts in kbps, the record in bits per second: 5000 becomes 5000000. The preview
    // gets the same value as minimum and maximum, a publication may drop to the lower limit.
    s.minBitRate = (publication ? settings_->GetBitRateLimitMin() : settings_->GetBitRate()) * 1000;
    s.maxBitRate = settings_->GetBitRate() * 1000;
    return true;
}

// One metadata update can change resolution, format, colour and audio in a row; waiting for
// SettingsChanged at its end gives one restart instead of several.
void OVLModalController::OnSettingsChanged()
{
    if (settings_ && settings_->IsUpdatingMetadata())
        settings_->AwaitMetadataUpdate();
    else
        ReloadPreview();
}

void OVLModalController::ReloadPreview()
{
    StopPreview();
    if (!settings_ || settings_->GetSourceId().isEmpty())
        return;
    LOG(Logger::Debug, kCategory, "Reloading source preview");
    VideoViewStartOVLCapture();
}

void OVLModalController::VideoViewStartOVLCapture()
{
    const auto host = host_.lock();
    if (!host || !settings_ || settings_->GetSourceId().isEmpty() || !preview_)
        return;
    const int index = registration_.Register(host, preview_);
    if (index < 0) {
        LOG(Logger::Warning, kCategory, "Invalid video view ID requested: %d", index);
        return;
    }
    // From here on the ID is set even when a later check returns early, so the next StopPreview
    // goes through its full teardown.
    previewStreamId_ = StreamUtils::GetStreamIDForVideoView(index, StreamType::OVL);
    // The settings' frame observer takes its stream ID from the preview, so this comes before
    // StartFrameMetadataObserver.
    preview_->SetStreamID(previewStreamId_);
    const auto manager = Manager();
    if (!manager || !manager->GetOVLSourceWithID(settings_->GetSourceId().toStdString()))
        return;
    OVLStreamSettings settings;
    if (!BuildSettings(settings, false))
        return;
    LogStart("Starting preview", settings, settings_->GetBitRate());
    if (!manager->StartCapture(previewStreamId_, settings, false))
        return;
    preview_->SetVideoEnabled(true);
    preview_->SubscribeToAudioMeter();
    preview_->StartOVLMetadataObserver();
    settings_->StartFrameMetadataObserver();
}

// Undoes VideoViewStartOVLCapture and can be called repeatedly: with an empty stream ID the
// teardown in the middle is skipped.
void OVLModalController::StopPreview()
{
    if (!settings_ || !preview_)
        return;
    preview_->SetVideoEnabled(false);
    if (!previewStreamId_.empty()) {
        preview_->UnsubscribeFromAudioMeter();
        preview_->StopStreamMetadataObserver();
        settings_->StopFrameMetadataObserver();
        if (const auto manager = Manager())
            manager->EndCapture(previewStreamId_, true);
    }
    previewStreamId_.clear();
    // Comes last, because StopFrameMetadataObserver reads the ID from the preview and returns
    // early once it is empty.
    preview_->SetStreamID({});
}

// Publishes with a freshly built record; an early return publishes and saves nothing, and the
// preview stays ended until something reloads it.
void OVLModalController::execute()
{
    // The preview is itself an editor capture: ended first, it does not count against the room's rule.
    StopPreview();
    const auto host = host_.lock();
    if (!host || !settings_)
        return;
    if (!StreamModals::IsStartAllowed(*host, StreamType::OVL, mainWindow_, kCategory))
        return;
    const auto manager = Manager();
    if (!manager || !manager->GetOVLSourceWithID(settings_->GetSourceId().toStdString()))
        return;
    OVLStreamSettings settings;
    if (!BuildSettings(settings, true))
        return;
    LogStart("Starting capture", settings, settings_->GetBitRate());
    if (const auto videoRoom = VideoRoom::Instance())
        videoRoom->StartOutgoingStream(settings, {});
    // Written to the same path argument that Init loads from, so these choices are the next
    // dialog's starting values.
    settings_->SaveConfiguration({});
}

// No metadata update is running here as a rule, so several changed fields can restart the preview
// several times.
void OVLModalController::resetSettings()
{
    if (settings_)
        settings_->ResetFieldsToDefault();
}

// Drops the preview's registration while the host can still be asked; the capture itself is ended
// by StopPreview in the destructor.
void OVLModalController::closeModal()
{
    registration_.Remove();
    if (const auto room = host_.lock())
        room->AskToClose(RoomModalHost::SourceModal::OVL);
}
