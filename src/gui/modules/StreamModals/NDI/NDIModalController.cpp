/*
 * Lets the user pick an NDI source and its stream settings, shows a live preview, and starts the
 * outgoing stream. Source names come from a discovery listener and are queued to this object,
 * where UpdateSources chooses one; a change of source or of a connected setting goes through
 * OnSettingsChanged and restarts the preview. Metadata from the preview flows back as the source's
 * own frame rate and nearest resolution, which serve as defaults. componentComplete sets this up
 * in a fixed order: signals, preview, discovery, then the saved settings. execute builds the
 * stream from the same fields and stores them for the next opening.
 */
#include "modules/StreamModals/NDI/NDIModalController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QFileDialog>
#include <QLocale>

#include "capture/StreamIdentifier.h"
#include "capture/StreamUtils.h"
#include "capture/ndi/NDICapture.h"
#include "capture/ndi/NDIRuntime.h"
#include "capture/ndi/NDISourceManager.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "log/Logger.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "MainWindowServices.h"

using namespace Halvoren;

namespace {

constexpr char kCategory[] = "NDI";
constexpr int kPreviewHeight = 480;

// One dialog shared by the whole process, empty until SetPathDialog fills it. While it is set,
// AskNetworkSettingsPath calls it instead of the Qt file dialogs; setting an empty one brings
// those back.
NDIModalController::PathDialog& NetworkPathDialogSeam()
{
    static NDIModalController::PathDialog dialog;
    return dialog;
}

QString AskNetworkSettingsPath(bool save, const QString& caption, const QString& folder, const QString& filter)
{
    if (const auto& seam = NetworkPathDialogSeam())
        return seam(save, caption, folder, filter);
    return save ? QFileDialog::getSaveFileName(nullptr, caption, folder, filter)
                : QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
}

// Guards the casts from int to enum: a number from QML or from a settings file is taken only if
// the matching option list offers it.
bool HasOptionValue(const QList<OptionItem*>& list, int value)
{
    return std::any_of(list.begin(), list.end(), [value](const OptionItem* item) { return item->GetValue() == value; });
}

int ClampNetworkBitRate(int kbps)
{
    return std::clamp(kbps, StreamUIUtils::GetDefaultMinBitRate(), StreamUIUtils::GetDefaultMaxBitRate());
}

} // namespace

void NDIModalController::SetPathDialog(PathDialog dialog) { NetworkPathDialogSeam() = std::move(dialog); }

NDIModalController::NDIModalController(QQuickItem* parent)
    : QQuickItem(parent)
{
    bandwidthList_ = StreamUIUtils::CreateOptionList<OptionItem>(
        {{QStringLiteral("Highest"), 0}, {QStringLiteral("Lowest"), 1}, {QStringLiteral("Audio only"), 2}});
    resolutionList_ = StreamUIUtils::CreateResolutionList(false);
    frameRateList_ = StreamUIUtils::CreateFrameRateList(true);
    pixelFormatList_ = StreamUIUtils::CreateOptionList<OptionItem>({{QStringLiteral("8-bit 4:2:0"), 0},
                                                                    {QStringLiteral("8-bit 4:2:2"), 1},
                                                                    {QStringLiteral("8-bit 4:4:4"), 2},
                                                                    {QStringLiteral("10-bit 4:2:0"), 3},
                                                                    {QStringLiteral("10-bit 4:2:2"), 4}});
    // Made once and ours: QML reads the list on every binding evaluation.
    videoRangeList_ = StreamUIUtils::CreateVideoRangeList();
    std::vector<std::pair<QString, int>> layouts;
    for (const auto layout : {StreamAudioChannelLayoutMono, StreamAudioChannelLayoutStereo, StreamAudioChannelLayout5_1,
                              StreamAudioChannelLayout7_1})
        layouts.emplace_back(StreamUIUtils::GetStreamAudioChannelLayoutName(layout), static_cast<int>(layout));
    audioLayoutList_ = StreamUIUtils::CreateOptionList<OptionItem>(layouts);
}

NDIModalController::~NDIModalController()
{
    // A destructor is noexcept by default, so an exception leaving StopPreview would end the
    // process.
    try {
        StopPreview();
    } catch (...) {
    }
    registration_.Remove();
    // The discovery callback captures this, so the listener has to be gone before the members are.
    StopSourceDiscovery();
    for (auto* list : {&sources_, &bandwidthList_, &resolutionList_, &frameRateList_, &pixelFormatList_,
                       &videoRangeList_, &audioLayoutList_})
        qDeleteAll(*list);
}

NDIModalController* NDIModalController::Create(const std::shared_ptr<MainWindowServices>& mainWindow, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent)
{
    return StreamModals::Create<NDIModalController>(
        mainWindow, host, StreamModals::DocumentUrl(QStringLiteral("NDI/NDIModal.qml")), parent,
        [&](NDIModalController* created, const std::shared_ptr<RoomModalHost>& opener) {
            created->mainWindow_ = mainWindow;
            created->host_ = opener;
        });
}

void NDIModalController::SetSourcePreview(SourcePreview* preview)
{
    if (preview_)
        disconnect(preview_, nullptr, this, nullptr);
    preview_ = preview;
    if (!preview_)
        return;
    connect(preview_, &SourcePreview::MetadataChanged, this, &NDIModalController::OnMetadataChanged);
    connect(preview_, &SourcePreview::TaggedColorCharacteristicsChanged, this,
            &NDIModalController::ColorCharacteristicsChanged);
}

bool NDIModalController::IsRuntimeAvailable()
{
    return Halvoren::NDIRuntime::Driver() != nullptr;
}

void NDIModalController::componentComplete()
{
    QQuickItem::componentComplete();
    // These go out before the signals are connected to OnSettingsChanged below, so QML refreshes
    // its bindings without restarting the preview for each one.
    Q_EMIT BandwidthChanged();
    Q_EMIT ResolutionChanged();
    Q_EMIT FrameRateChanged();
    Q_EMIT PixelFormatChanged();
    Q_EMIT ColorCharacteristicsChanged();
    Q_EMIT EnableTessalineScalingChanged();
    Q_EMIT EnableQualityEnhancementChanged();
    Q_EMIT AudioChannelLayoutChanged();
    connect(this, &NDIModalController::SourceChanged, this, &NDIModalController::StartStreamEnabledChanged);
    // Resolution is left out because the preview runs at kPreviewHeight, whatever height is
    // chosen; the bit rate is not among them either, so entering a new one does not restart the
    // capture.
    for (auto signal : {&NDIModalController::SourceChanged, &NDIModalController::BandwidthChanged,
                        &NDIModalController::FrameRateChanged, &NDIModalController::PixelFormatChanged,
                        &NDIModalController::ColorCharacteristicsChanged,
                        &NDIModalController::EnableTessalineScalingChanged,
                        &NDIModalController::AudioChannelLayoutChanged})
        connect(this, signal, this, &NDIModalController::OnSettingsChanged);
    // The preview holds the video range: bound before the saved settings, so a saved range is kept.
    if (!preview_) {
        if (auto* preview = findChild<SourcePreview*>(QStringLiteral("sourcePreview"))) {
            SetSourcePreview(preview);
            preview->Init(mainWindow_.lock());
        }
    }
    // The names arrive through a queued call, so the source list is normally still empty when the
    // saved settings load. LoadSavedConfiguration then only remembers the saved name, and
    // UpdateSources picks it once the list comes in.
    StartSourceDiscovery();
    LoadSavedConfiguration({});
}

// ---- Sources

void NDIModalController::StartSourceDiscovery()
{
    if (listenerId_ != UINT64_MAX)
        return;
    // The names are copied out because the source vector is only borrowed for this call, while the
    // queued call runs later, in the thread this object lives in.
    sourcesCallback_ = [this](const std::vector<NDISource>& sources) {
        QList<QString> names;
        for (const auto& source : sources)
            names.append(QString::fromStdString(source.name));
        QMetaObject::invokeMethod(this, [this, names] { UpdateSources(names); }, Qt::QueuedConnection);
    };
    listenerId_ = VideoRoom::Instance()->GetOutgoingStreamManager()->StartNDISourceDiscovery(sourcesCallback_);
}

void NDIModalController::StopSourceDiscovery()
{
    if (listenerId_ == UINT64_MAX)
        return;
    sourcesCallback_ = nullptr;
    VideoRoom::Instance()->GetOutgoingStreamManager()->StopNDISourceDiscovery(listenerId_);
    listenerId_ = UINT64_MAX;
}

void NDIModalController::SetSources(const QList<QString>& names)
{
    qDeleteAll(sources_);
    sources_.clear();
    for (const QString& name : names)
        sources_.append(new OptionItem(name, -1));
    Q_EMIT SourcesChanged();
}

void NDIModalController::UpdateSources(const QList<QString>& names)
{
    SetSources(names);
    // An empty list leaves the selection alone, so a lone source that drops out and comes back
    // stays chosen. If other names are listed but not the current one, the saved name wins over
    // the first: with B and C listed and C saved, a lost A gives way to C, and without a saved
    // match to B.
    if (names.isEmpty())
        return;
    if (!source_.empty() && names.contains(QString::fromStdString(source_)))
        return;
    SetSourceSelected(names.contains(savedSourceName_) ? savedSourceName_ : names.front());
}

void NDIModalController::SetSourceSelected(const std::string& name)
{
    if (name == source_)
        return;
    source_ = name;
    Q_EMIT SourceChanged();
}

// ---- Settings

void NDIModalController::SetBandwidth(NDIBandwidth bandwidth)
{
    if (bandwidth == bandwidth_)
        return;
    bandwidth_ = bandwidth;
    Q_EMIT BandwidthChanged();
}

void NDIModalController::SetBandwidthInt(int bandwidth)
{
    if (HasOptionValue(bandwidthList_, bandwidth))
        SetBandwidth(static_cast<NDIBandwidth>(bandwidth));
}

void NDIModalController::ApplyDefaultBitRate()
{
    // The rate follows from pixel format and height, so callers store the new value of either
    // first. While bitRateLocked_ holds, a loaded rate is not replaced; LoadSavedConfiguration
    // sets the lock, and resetSettings or the next metadata of the preview releases it.
    const int kbps = StreamUtils::GetDefaultBitRateForFormat(NDIUtils::GetStreamPixelFormat(pixelFormat_), resolution_);
    if (kbps == bitRate_ || bitRateLocked_)
        return;
    bitRate_ = ClampNetworkBitRate(kbps);
    Q_EMIT BitRateChanged();
}

void NDIModalController::SetResolution(int height)
{
    if (height == resolution_)
        return;
    resolution_ = height;
    // A rate the user entered stands until resetSettings clears the flag; otherwise a new height
    // brings its own default rate.
    if (!bitRateByUser_)
        ApplyDefaultBitRate();
    Q_EMIT ResolutionChanged();
}

void NDIModalController::StoreFrameRate(double rate)
{
    // Rates are kept within 1 to 60: 120 becomes 60 and 0.5 becomes 1. Callers compare with the
    // old value themselves, since this emits even without a change.
    frameRate_ = std::clamp(rate, 1.0, 60.0);
    Q_EMIT FrameRateChanged();
}

void NDIModalController::SetFrameRate(double rate)
{
    // NaN equals nothing, itself included, so it passes this test and is turned into 60 below;
    // std::clamp would let it through.
    if (rate == frameRate_)
        return;
    // Not a number (a typed text that is none) counts as the highest rate.
    if (std::isnan(rate))
        rate = 60.0;
    // Zero asks for the source's own rate: with a source at 25, 0 is stored as 25.
    StoreFrameRate(rate == 0.0 ? sourceFrameRate_ : rate);
}

QString NDIModalController::GetFrameRateString() const
{
    // The shorter text wins, and a tie goes to the exact one. 30 gives "30.00" and "30", so "30"
    // is shown; 30000/1001 gives "29.97" and a long row of digits, so "29.97" is shown.
    const QString fixed = QString::number(frameRate_, 'f', 2);
    const QString shortest = QString::number(frameRate_, 'f', QLocale::FloatingPointShortest);
    return fixed.size() < shortest.size() ? fixed : shortest;
}

void NDIModalController::SetPixelFormat(NDIPixelFormat format)
{
    if (format == pixelFormat_)
        return;
    pixelFormat_ = format;
    if (!bitRateByUser_)
        ApplyDefaultBitRate();
    Q_EMIT PixelFormatChanged();
}

void NDIModalController::SetPixelFormatInt(int format)
{
    if (HasOptionValue(pixelFormatList_, format))
        SetPixelFormat(static_cast<NDIPixelFormat>(format));
}

VideoColorCharacteristics NDIModalController::GetColorCharacteristics() const
{
    // The preview item holds the colour state; without one the getter falls back to BT.709 and a
    // value given to SetColorCharacteristics is not kept.
    return preview_ ? preview_->GetTaggedColorCharacteristics() : VideoColorCharacteristics::BT709();
}

void NDIModalController::SetColorCharacteristics(const VideoColorCharacteristics& colour)
{
    if (colour == GetColorCharacteristics())
        return;
    if (preview_)
        preview_->SetTaggedColorCharacteristics(colour);
    Q_EMIT ColorCharacteristicsChanged();
}

void NDIModalController::SetVideoRange(VideoRange range)
{
    VideoColorCharacteristics colour = GetColorCharacteristics();
    if (colour.videoRange == range)
        return;
    colour.videoRange = range;
    SetColorCharacteristics(colour);
}

void NDIModalController::SetVideoRangeInt(int range)
{
    if (HasOptionValue(videoRangeList_, range))
        SetVideoRange(static_cast<VideoRange>(range));
}

void NDIModalController::SetTessalineScalingEnabled(bool enabled)
{
    if (enabled == tessaline_)
        return;
    tessaline_ = enabled;
    Q_EMIT EnableTessalineScalingChanged();
}

void NDIModalController::SetQualityEnhancementEnabled(bool enabled)
{
    if (enabled == enhanceQuality_)
        return;
    enhanceQuality_ = enabled;
    Q_EMIT EnableQualityEnhancementChanged();
}

void NDIModalController::SetAudioChannelLayout(int layout)
{
    static constexpr int kAccepted[] = {-1, 0, 1, 2, 6, 8};
    if (std::find(std::begin(kAccepted), std::end(kAccepted), layout) == std::end(kAccepted)) {
        LOG(Logger::Warning, "NDIModalController", "Tried to set audio channel layout to nonexistent value: %i", layout);
        return;
    }
    // The cast picks the enum overload; a plain int would call this method again without end.
    SetAudioChannelLayout(static_cast<StreamAudioChannelLayout>(layout));
}

void NDIModalController::SetAudioChannelLayout(StreamAudioChannelLayout layout)
{
    if (layout == audioLayout_)
        return;
    audioLayout_ = layout;
    Q_EMIT AudioChannelLayoutChanged();
}

void NDIModalController::SetBitRateByUser(int kbps)
{
    bitRateByUser_ = true;
    SetBitRate(kbps);
}

void NDIModalController::SetBitRate(int kbps)
{
    if (kbps == bitRate_ || bitRateLocked_)
        return;
    bitRate_ = ClampNetworkBitRate(kbps);
    Q_EMIT BitRateChanged();
}

int NDIModalController::GetBitRateLimitMin() { return StreamUIUtils::GetDefaultMinBitRate(); }

int NDIModalController::GetBitRateLimitMax() { return StreamUIUtils::GetDefaultMaxBitRate(); }

// ---- Files

bool NDIModalController::LoadSavedConfiguration(const QString& path)
{
    // Nothing is touched when the entity cannot be read or names no source, and false is returned.
    const auto entity = Configuration::ReadFromDisk<Configuration::NDISettingsEntity>(path.toStdString());
    if (!entity || entity->sourceName.isEmpty())
        return false;
    savedSourceName_ = entity->sourceName;
    if (std::any_of(sources_.begin(), sources_.end(),
                    [&](const OptionItem* item) { return item->GetName() == savedSourceName_; }))
        SetSourceSelected(savedSourceName_);
    SetBandwidthInt(static_cast<int>(entity->bandwidth));
    if (HasOptionValue(resolutionList_, static_cast<int>(entity->resolution)))
        SetResolution(static_cast<int>(entity->resolution));
    if (entity->frameRate != frameRate_)
        StoreFrameRate(entity->frameRate == 0.0 ? sourceFrameRate_ : entity->frameRate);
    SetPixelFormatInt(static_cast<int>(entity->pixelFormat));
    SetVideoRangeInt(static_cast<int>(entity->videoRange));
    SetTessalineScalingEnabled(entity->tessalineScaling);
    if (HasOptionValue(audioLayoutList_, static_cast<int>(entity->audioChannelLayout)))
        SetAudioChannelLayout(entity->audioChannelLayout);
    // The rate comes after resolution and pixel format, whose setters may put a default rate in
    // place. A saved rate below 1 or above the maximum becomes 3000 rather than the nearest limit;
    // then the clamp applies, which lifts a rate under the minimum.
    const int saved = entity->bitRate;
    const int wanted = saved >= 1 && saved <= StreamUIUtils::GetDefaultMaxBitRate() ? saved : 3000;
    if (wanted != bitRate_ && !bitRateLocked_) {
        bitRate_ = ClampNetworkBitRate(wanted);
        Q_EMIT BitRateChanged();
    }
    bitRateLocked_ = true;
    return true;
}

void NDIModalController::SaveConfiguration(const QString& path) const
{
    if (source_.empty())
        return;
    Configuration::NDISettingsEntity entity;
    entity.sourceName = QString::fromStdString(source_);
    entity.bandwidth = bandwidth_;
    entity.resolution = static_cast<StreamVideoResolution>(resolution_);
    entity.frameRate = frameRate_;
    entity.pixelFormat = pixelFormat_;
    entity.videoRange = GetVideoRange();
    entity.tessalineScaling = tessaline_;
    entity.audioChannelLayout = audioLayout_;
    entity.bitRate = bitRate_;
    Configuration::WriteToDisk(entity, path.toStdString());
}

void NDIModalController::exportSettings()
{
    const QString path = AskNetworkSettingsPath(true, tr("Save File"),
                                                QString::fromStdString(Configuration::GetFileLocation()), tr("*.hvc-ndi"));
    // A cancelled dialog gives an empty path. That is the path componentComplete and execute use
    // for the modal's own stored settings, so a cancel must stop here.
    if (!path.isEmpty())
        SaveConfiguration(path);
}

void NDIModalController::importSettings()
{
    const QString path = AskNetworkSettingsPath(false, tr("Open File"),
                                                QString::fromStdString(Configuration::GetFileLocation()), tr("*.hvc-ndi"));
    if (!path.isEmpty())
        LoadSavedConfiguration(path);
}

void NDIModalController::resetSettings()
{
    // Both flags go first: with the lock still on, no default rate would be applied below.
    bitRateLocked_ = false;
    bitRateByUser_ = false;
    SetBandwidth(kNDIBandwidthHighest);
    SetResolution(sourceDefaultResolution_);
    if (frameRate_ != sourceFrameRate_)
        StoreFrameRate(sourceFrameRate_);
    SetPixelFormat(kNDIPixelFormat8Bit420);
    SetVideoRange(VideoRange::Limited);
    SetAudioChannelLayout(StreamAudioChannelLayoutStereo);
    // The setters above return early for an unchanged value, so a rate the user entered would
    // survive if height and format were already at their defaults; this call covers that case.
    ApplyDefaultBitRate();
}

// ---- Preview

void NDIModalController::OnSettingsChanged()
{
    // Changes made while metadata is processed are only noted, and OnMetadataChanged restarts the
    // preview once at its end.
    if (updatingMetadata_)
        reloadPending_ = true;
    else
        ReloadPreview();
}

void NDIModalController::OnMetadataChanged()
{
    if (!preview_)
        return;
    const auto metadata = preview_->GetCurrentNDIMetadata();
    if (!metadata)
        return;
    updatingMetadata_ = true;
    const int height = preview_->GetFrameHeight();
    int nearest = sourceDefaultResolution_;
    int best = -1;
    // The strict comparison lets the earlier option win a tie: if the list offers 720 before 1080,
    // a frame 900 high is 180 from both and gives 720. The result is the default for
    // resetSettings; the chosen resolution is not changed here.
    for (const OptionItem* option : resolutionList_) {
        const int distance = std::abs(option->GetValue() - height);
        if (best < 0 || distance < best) {
            best = distance;
            nearest = option->GetValue();
        }
    }
    sourceDefaultResolution_ = nearest;
    bitRateLocked_ = false;
    sourceFrameRate_ = metadata->frameRate;
    if ((frameRate_ == 0.0 || followSourceFrameRate_) && frameRate_ != sourceFrameRate_)
        StoreFrameRate(sourceFrameRate_);
    updatingMetadata_ = false;
    if (reloadPending_) {
        reloadPending_ = false;
        ReloadPreview();
    }
}

void NDIModalController::StopPreview()
{
    StreamModals::StopSourcePreview(preview_);
}

void NDIModalController::ReloadPreview()
{
    StopPreview();
    if (source_.empty())
        return;
    LOG(Logger::Debug, kCategory, "Reloading source preview");
    VideoViewStartCapture();
}

NDIStreamSettings NDIModalController::MakeStreamSettings(bool preview) const
{
    NDIStreamSettings record;
    record.sourceName = source_;
    record.bandwidth = bandwidth_;
    // Height is the one value in which the preview's record differs from the real stream's.
    record.video.resolution = static_cast<StreamVideoResolution>(preview ? kPreviewHeight : resolution_);
    record.video.frameRate = frameRate_;
    record.video.pixelFormat = NDIUtils::GetStreamPixelFormat(pixelFormat_);
    record.video.colorCharacteristics = GetColorCharacteristics();
    record.video.allowApproximateGamma = false;
    record.video.enableTessaline = tessaline_;
    record.video.enhanceQuality = enhanceQuality_;
    record.audio.channelLayout = audioLayout_;
    // The limits and bitRate_ are in kbps and the record takes a thousand times that: 3000 becomes
    // 3000000.
    record.minBitRate = GetBitRateLimitMin() * 1000;
    record.maxBitRate = bitRate_ * 1000;
    return record;
}

void NDIModalController::VideoViewStartCapture()
{
    const auto host = host_.lock();
    if (!host || source_.empty() || !preview_)
        return;
    // The stream ID is derived from the view's registered index, so registration has to come
    // first; the preview gets the ID before the capture starts under it.
    const int index = registration_.Register(host, preview_);
    if (index < 0) {
        LOG(Logger::Warning, kCategory, "Invalid video view ID requested: %d", index);
        return;
    }
    const std::string streamId = StreamUtils::GetStreamIDForVideoView(index, StreamType::NDI);
    preview_->SetStreamID(streamId);
    // If the capture cannot be started, the preview keeps its ID, but video, audio meter and
    // metadata observer are not switched on.
    if (!VideoRoom::Instance()->GetOutgoingStreamManager()->StartCapture(streamId, MakeStreamSettings(true), false))
        return;
    preview_->SetVideoEnabled(true);
    preview_->SubscribeToAudioMeter();
    preview_->StartNDIMetadataObserver();
}

// ---- Start and close

void NDIModalController::closeModal()
{
    const auto host = host_.lock();
    if (!host)
        return;
    registration_.Remove();
    host->AskToClose(RoomModalHost::SourceModal::NDI);
}

void NDIModalController::execute()
{
    // The preview ends before the checks, so it stays stopped even if the start is refused.
    StopPreview();
    const auto host = host_.lock();
    if (!host)
        return;
    if (!StreamModals::IsStartAllowed(*host, StreamType::NDI, mainWindow_, kCategory))
        return;
    if (source_.empty())
        return;
    VideoRoom::Instance()->StartOutgoingStream(MakeStreamSettings(false), {});
    SaveConfiguration({});
}
