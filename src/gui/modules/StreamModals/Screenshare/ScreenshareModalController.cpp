/*
 * Drives the screen-share dialog. Create builds it with weak references to the window and the host
 * and a shared source model; componentComplete then fills the audio list and restores the saved
 * choices, and a timer reloads the sources while the item lives. Setters store a value and signal
 * it, and those for resolution and colour also put the bit rate back to its default. At the end,
 * execute turns this state into stream settings through BuildSettings, starts the stream and saves
 * the choices, while closing is left to the host.
 */
#include "modules/StreamModals/Screenshare/ScreenshareModalController.h"

#include <algorithm>
#include <cmath>

#include <QTimerEvent>

#include "capture/StreamSettings.h"
#include "capture/StreamUtils.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/PersistenceEntity.h"
#include "log/Logger.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/StreamModals/MainDeviceSettings/DeviceChangeWatcher.h"
#include "modules/StreamModals/Screenshare/ScreensharePreviewListModel.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "platform/Platform.h"
#include "room/VideoRoom.h"
#include "room/stream/StreamSourceUtils.h"
#include "MainWindowServices.h"

using namespace Halvoren;

namespace {

constexpr char kCategory[] = "Screenshare";
constexpr int kRefreshIntervalMs = 5000;

// True when some entry of the list carries this value; an empty list gives false.
bool Listed(const QList<OptionItem*>& list, int value)
{
    return std::any_of(list.begin(), list.end(), [value](const OptionItem* item) { return item->GetValue() == value; });
}

} // namespace

ScreenshareModalController::ScreenshareModalController(QQuickItem* parent) : QQuickItem(parent)
{
    resolutionsList_ = StreamUIUtils::CreateResolutionList(false);
    frameRatesList_ = StreamUIUtils::CreateFrameRateList(false);
    audioChannelLayoutList_ = StreamUIUtils::CreateOptionList<OptionItem>(
        {{QStringLiteral("Default"), StreamAudioChannelLayoutUnset},
         {QStringLiteral("Mono"), StreamAudioChannelLayoutMono},
         {QStringLiteral("Stereo"), StreamAudioChannelLayoutStereo},
         {QStringLiteral("5.1"), StreamAudioChannelLayout5_1},
         {QStringLiteral("7.1"), StreamAudioChannelLayout7_1}});
    // Runs from construction, before Create has set the model, which is why timerEvent tests
    // model_. A coarse timer may be off by about 5 percent, here some 250 ms, which does not
    // matter for a list refresh.
    refreshTimer_ = startTimer(kRefreshIntervalMs, Qt::CoarseTimer);
    // Owned through the QObject parent, so the destructor leaves it alone.
    devices_ = new DeviceChangeWatcher(this);
}

ScreenshareModalController::~ScreenshareModalController()
{
    if (refreshTimer_ != -1) {
        killTimer(refreshTimer_);
        refreshTimer_ = -1;
    }
    // The tiles are children of the grid, which goes with this item; the model lets go of them first.
    model_.reset();
    // The option items are plain pointers owned by these lists. Each list is emptied before its
    // items are deleted, so a getter called meanwhile returns no dangling pointer.
    for (auto* list : {&resolutionsList_, &frameRatesList_, &audioSources_, &audioChannelLayoutList_})
        qDeleteAll(std::exchange(*list, {}));
}

ScreenshareModalController* ScreenshareModalController::Create(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host,
                                                               QQuickItem* parent)
{
    // The callback has to set the model before componentComplete runs, because that connects the
    // model's signals and loads the first list only when model_ is set.
    auto* modal = StreamModals::Create<ScreenshareModalController>(
        window, host, StreamModals::DocumentUrl(QStringLiteral("Screenshare/ScreenshareModal.qml")), parent,
        [&](ScreenshareModalController* created, const std::shared_ptr<RoomModalHost>& opener) {
            created->mainWindow_ = window;
            created->host_ = opener;
            created->model_ = std::make_shared<ScreensharePreviewListModel>(window);
            created->model_->SetHost(opener);
        });
    // The dialog's body may be made only as it opens; the first list is applied later on this thread,
    // so its tiles go into the grid all the same.
    if (modal)
        modal->AttachGrid();
    return modal;
}

void ScreenshareModalController::AttachGrid()
{
    // Called from both componentComplete and Create, as the grid may not exist yet at the first
    // call. Once it is found, further calls do nothing; until then they simply search again.
    if (model_ && !grid_) {
        grid_ = findChild<QQuickItem*>(QStringLiteral("gridLayout"));
        if (grid_)
            model_->SetListParentItem(grid_);
    }
}

void ScreenshareModalController::componentComplete()
{
    QQuickItem::componentComplete();
    connect(devices_, &DeviceChangeWatcher::AudioInputsChanged, this, &ScreenshareModalController::updateAudioSources);
    // Must come before the saved choices are read: the saved audio source is checked against the
    // list filled here.
    updateAudioSources();
    if (model_) {
        connect(model_.get(), &ScreensharePreviewListModel::PreviewsChanged, this,
                &ScreenshareModalController::PreviewsChanged);
        connect(model_.get(), &ScreensharePreviewListModel::SelectedItemChanged, this,
                &ScreenshareModalController::StartStreamEnabledChanged);
        AttachGrid();
        model_->LoadSources();
    }

    int bitRate = 0;
    if (const auto saved = Configuration::ReadFromDisk<Configuration::ScreenshareSettingsEntity>({})) {
        // Written to the field rather than through SetResolution, which would replace the bit rate
        // with the default. The saved bit rate is applied further down.
        if (saved->resolution != resolution_) {
            resolution_ = saved->resolution;
            Q_EMIT ResolutionChanged();
        }
        // A saved rate outside the range is pulled in as a typed one is; 144 becomes 60.
        frameRate_ = ClampFrameRate(saved->frameRate);
        if (saved->tessalineScaling != tessaline_) {
            tessaline_ = saved->tessalineScaling;
            Q_EMIT EnableTessalineChanged();
        }
        // An index the devices have no more (or desktop audio where it cannot be had) would reach the
        // capture as a source that does not exist.
        int audio = saved->audioSource;
        // With None (-1) and devices 0 and 1 listed, a saved 3 falls back to -1, while a saved -1
        // always passes because None is always in the list.
        if (!Listed(audioSources_, audio)) {
            LOG(Logger::Info, kCategory, "The saved audio source %d is not available; none is taken", audio);
            audio = kNoAudio;
        }
        if (audio != selectedAudioSource_) {
            selectedAudioSource_ = audio;
            Q_EMIT SelectedAudioSourceIndexChanged();
        }
        if (saved->audioChannelLayout != audioChannelLayout_) {
            audioChannelLayout_ = saved->audioChannelLayout;
            Q_EMIT AudioChannelLayoutChanged();
        }
        bitRate = saved->maxBitRate;
    } else {
        // Nothing was saved, so the bit rate comes from the current pixel format and the height of
        // the current resolution.
        bitRate = StreamUtils::GetDefaultBitRateForFormat(GetPixelFormat(), StreamUtils::GetResolutionHeight(
                                                                                static_cast<StreamVideoResolution>(resolution_)));
    }
    bitRate_ = ClampBitRate(bitRate);
    // The frame rate and bit rate were assigned above without a signal, so these emits are what
    // makes bindings read the restored values.
    Q_EMIT BitRateChanged();
    Q_EMIT ResolutionChanged();
    Q_EMIT FrameRateChanged();
    Q_EMIT AudioChannelLayoutChanged();
    Q_EMIT EnableQualityEnhancementChanged();

    // A warning and no more: the dialog stays open without the permission, and if the window is
    // gone the notice is dropped.
    if (!IsScreenRecordingAllowed()) {
        if (const auto window = mainWindow_.lock())
            window->ShowToast({Toast::Type::Warning, {},
                               QStringLiteral("Screen recording permissions are required for screen sharing"), false},
                              false);
    }
}

void ScreenshareModalController::timerEvent(QTimerEvent* event)
{
    // Timers started by the base class or others on this item arrive here too and must be passed
    // on.
    if (event->timerId() != refreshTimer_) {
        QQuickItem::timerEvent(event);
        return;
    }
    if (model_)
        model_->LoadSources();
}

QList<ScreensharePreviewItemController*> ScreenshareModalController::GetPreviews() const
{
    return model_ ? model_->GetPreviews() : QList<ScreensharePreviewItemController*>();
}

int ScreenshareModalController::ClampBitRate(int kbps)
{
    return std::clamp(kbps, GetBitRateLimitMin(), GetBitRateLimitMax());
}

double ScreenshareModalController::ClampFrameRate(double rate)
{
    // Not a number is no rate at all: the highest, as a text that is not one gives.
    if (std::isnan(rate))
        return 60.0;
    // For example 0.5 gives 1 and 120 gives 60. NaN has to be caught before this, since its
    // comparisons are all false and std::clamp would hand it back unchanged.
    return std::clamp(rate, 1.0, 60.0);
}

void ScreenshareModalController::SetResolution(int resolution)
{
    // Setting the same resolution again must not reach the default below, or it would wipe a bit
    // rate the person typed.
    if (resolution == resolution_)
        return;
    resolution_ = resolution;
    Q_EMIT ResolutionChanged();
    ApplyDefaultBitRate();
}

void ScreenshareModalController::SetFrameRate(double rate)
{
    frameRate_ = ClampFrameRate(rate);
    // Signalled even when the stored value stays the same: typing 120 while the rate is 60 clamps
    // to 60, and the view needs the signal to show 60 again.
    Q_EMIT FrameRateChanged();
}

bool ScreenshareModalController::IsWideColorAvailable() { return AllowsWCGDesktopCapture(); }
bool ScreenshareModalController::IsHDRAvailable() { return AllowsHDRDesktopCapture(); }

void ScreenshareModalController::SetWideColorEnabled(bool on)
{
    if (on == wideColor_)
        return;
    wideColor_ = on;
    Q_EMIT EnableWideColorChanged();
    ApplyDefaultBitRate();
}

void ScreenshareModalController::SetHDREnabled(bool on)
{
    if (on == hdr_)
        return;
    hdr_ = on;
    Q_EMIT EnableHDRChanged();
    // Recomputed even if wide colour was already on and the pixel format therefore stays 10 bit,
    // so a typed bit rate is replaced here as well.
    ApplyDefaultBitRate();
}

void ScreenshareModalController::SetTessalineEnabled(bool on)
{
    if (on == tessaline_)
        return;
    tessaline_ = on;
    Q_EMIT EnableTessalineChanged();
}

void ScreenshareModalController::SetQualityEnhancementEnabled(bool on)
{
    if (on == enhanceQuality_)
        return;
    enhanceQuality_ = on;
    Q_EMIT EnableQualityEnhancementChanged();
}

void ScreenshareModalController::SetSelectedAudioSourceIndex(int value)
{
    if (value == selectedAudioSource_)
        return;
    selectedAudioSource_ = value;
    Q_EMIT SelectedAudioSourceIndexChanged();
}

void ScreenshareModalController::SetAudioChannelLayout(int layout)
{
    if (layout == audioChannelLayout_)
        return;
    audioChannelLayout_ = layout;
    Q_EMIT AudioChannelLayoutChanged();
}

void ScreenshareModalController::SetBitRate(int kbps)
{
    // In kbps. As with the frame rate, the signal follows unconditionally so that a field holding
    // an out-of-range number returns to the clamped one.
    bitRate_ = ClampBitRate(kbps);
    Q_EMIT BitRateChanged();
}

bool ScreenshareModalController::IsStartStreamEnabled() const
{
    return model_ && model_->GetSelectedItem().has_value();
}

StreamPixelFormat ScreenshareModalController::GetPixelFormat() const
{
    // Either switch is enough for 10 bit; both off gives 8 bit.
    return wideColor_ || hdr_ ? kStreamPixelFormat10Bit420 : kStreamPixelFormat8Bit420;
}

VideoColorCharacteristics ScreenshareModalController::GetVideoColorCharacteristics() const
{
    VideoColorCharacteristics colour; // BT.709 throughout, limited range
    // Wide colour alone changes the primaries and matrix but keeps the default transfer; HDR takes
    // the same BT.2020 pair and adds the ST 2084 curve below, whether or not wide colour is on.
    if (wideColor_ || hdr_) {
        colour.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
        colour.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    }
    if (hdr_)
        colour.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    return colour;
}

void ScreenshareModalController::ApplyDefaultBitRate()
{
    // Goes through SetBitRate so that the default is also held within the limits and announced.
    SetBitRate(StreamUtils::GetDefaultBitRateForFormat(
        GetPixelFormat(), StreamUtils::GetResolutionHeight(static_cast<StreamVideoResolution>(resolution_))));
}

void ScreenshareModalController::updateAudioSources()
{
    QString chosenName;
    // The name is copied out first because the items are deleted below, and the index alone cannot
    // identify the device afterwards.
    for (const OptionItem* item : audioSources_) {
        if (item->GetValue() == selectedAudioSource_) {
            chosenName = item->GetName();
            break;
        }
    }
    qDeleteAll(std::exchange(audioSources_, {}));
    audioSources_.append(new OptionItem(QStringLiteral("None"), kNoAudio));
    const bool desktopAudio = AllowsDesktopAudioCapture();
    if (desktopAudio)
        audioSources_.append(new OptionItem(QStringLiteral("Desktop Audio"), kDesktopAudio));
    // The desktop's sound is no device: a change of the devices leaves it chosen.
    if (!(desktopAudio && selectedAudioSource_ == kDesktopAudio))
        selectedAudioSource_ = kNoAudio;
    // Device indices can shift when one is unplugged, so the choice is found again by name: a
    // microphone chosen at index 2 that is now listed at 1 selects 1. If its name is gone, the
    // choice stays None. Among devices with the same name the last one wins.
    for (const DeviceCaptureSource& device : StreamSourceUtils::GetAudioCaptureDevices()) {
        const QString name = QString::fromStdString(device.name);
        audioSources_.append(new OptionItem(name, device.index));
        if (!chosenName.isEmpty() && name == chosenName && selectedAudioSource_ != kDesktopAudio)
            selectedAudioSource_ = device.index;
    }
    // The list is announced before the selection, so a view looks the selected value up in the new
    // entries.
    Q_EMIT AudioSourcesChanged();
    Q_EMIT SelectedAudioSourceIndexChanged();
}

bool ScreenshareModalController::BuildSettings(ScreenshareSettings& settings) const
{
    const auto item = model_ ? model_->GetSelectedItem() : std::nullopt;
    // Without a selected source the caller's settings are left untouched.
    if (!item)
        return false;
    ScreenshareParameters& p = settings.params;
    p.sourceType = item->isWindow ? 1 : 0;
    p.focusOnSelectedSource = true;
    p.hideCursor = false;
    p.enableWideColor = wideColor_;
    p.enableHDR = hdr_;
    // Desktop audio is requested by this flag; the audio source ID below then carries the same -2
    // rather than a device index.
    p.captureDesktopAudio = selectedAudioSource_ == kDesktopAudio;
    p.video.sourceID = item->sourceID;
    p.video.resolution = static_cast<StreamVideoResolution>(resolution_);
    p.video.frameRate = frameRate_;
    p.video.pixelFormat = GetPixelFormat();
    p.video.colorCharacteristics = GetVideoColorCharacteristics();
    p.video.allowApproximateGamma = false;
    p.video.enableTessaline = tessaline_;
    p.video.enhanceQuality = enhanceQuality_;
    p.video.backgroundBlur = 0;
    p.video.codec = VideoCodec::None;
    p.audio = {};
    p.audio.sourceID = selectedAudioSource_;
    p.audio.channelLayout = static_cast<StreamAudioChannelLayout>(audioChannelLayout_);
    p.audio.enableEchoCancellation = false;
    // The dialog works in kbps and the settings take a thousand times that, so 6000 becomes
    // 6000000. Minimum and maximum are equal, which pins the stream to the chosen rate.
    p.minBitRate = bitRate_ * 1000;
    p.maxBitRate = bitRate_ * 1000;
    return true;
}

void ScreenshareModalController::execute()
{
    ScreenshareSettings settings;
    // With no source selected nothing is started and nothing is saved, so the earlier saved
    // choices remain.
    if (!BuildSettings(settings))
        return;
    // No check of the room's right to parallel streams: a share starts beside one already running.
    VideoRoom::Instance()->StartOutgoingStream(settings, {});

    Configuration::ScreenshareSettingsEntity entity;
    entity.resolution = static_cast<StreamVideoResolution>(resolution_);
    entity.frameRate = frameRate_;
    entity.tessalineScaling = tessaline_;
    entity.audioSource = selectedAudioSource_;
    entity.audioChannelLayout = static_cast<StreamAudioChannelLayout>(audioChannelLayout_);
    // Saved in kbps, the unit componentComplete passes to ClampBitRate, not the multiplied value
    // from BuildSettings.
    entity.maxBitRate = bitRate_;
    Configuration::WriteToDisk(entity, {});
}

void ScreenshareModalController::resetSettings()
{
    // Clears the chosen source, so IsStartStreamEnabled is false until another is picked.
    if (model_)
        model_->SetSelectedItem(std::nullopt);
    if (resolution_ != k1080p) {
        resolution_ = k1080p;
        Q_EMIT ResolutionChanged();
        ApplyDefaultBitRate();
    }
    frameRate_ = 60.0;
    Q_EMIT FrameRateChanged();
    SetSelectedAudioSourceIndex(kNoAudio);
    SetAudioChannelLayout(StreamAudioChannelLayoutUnset);
    // Needed even when the resolution was already 1080p, to discard a typed bit rate. The colour
    // switches keep their state, so with HDR on this is the 10 bit default.
    ApplyDefaultBitRate();
}

void ScreenshareModalController::closeModal()
{
    // Only asks: the host's listeners do the closing. The lock keeps the host alive during the
    // call, and if it is already gone nothing happens.
    if (const auto room = host_.lock())
        room->AskToClose(RoomModalHost::SourceModal::Screenshare);
}
