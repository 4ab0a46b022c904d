/*
 * Runs the dialog that picks a camera or capture device, previews it and publishes it as a room
 * stream. Choices collect in one settings record, except the colour, which the preview item holds
 * and which is merged in when a capture or stream starts. Setters store a value and emit a signal;
 * five of those signals are wired to restart the preview. The source lists must be built before
 * saved settings are applied, because devices are saved by name and looked up there. Bit rates
 * stay in thousands in the record and are multiplied by 1000 only in the copies handed to the
 * stream manager.
 */
#include "modules/StreamModals/Device/DeviceStreamModalController.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include <QLocale>
#include <QRegularExpression>

#include "Version.h"
#include "capture/StreamIdentifier.h"
#include "capture/StreamUtils.h"
#include "capture/device/DeviceCapture.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "log/Logger.h"
#include "modules/Room/RoomInformation.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/StreamModals/MainDeviceSettings/DeviceChangeWatcher.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/stream/StreamSourceUtils.h"
#include "MainWindowServices.h"

using namespace Halvoren;

namespace {

constexpr char kCategory[] = "DeviceStream";
constexpr double kDefaultFrameRate = 30.0;
constexpr int kDefaultResolution = k720p;
constexpr StreamPixelFormat kDefaultPixelFormat = kStreamPixelFormat8Bit420;
constexpr int kDefaultAudioChannelLayout = StreamAudioChannelLayoutStereo;
// In thousands, like the minimum below and both rates in settings_. VideoViewStartCapture and
// execute multiply by 1000 on their own copies, so 3000 leaves here as 3000000.
constexpr int kDefaultBitRate = 3000;
constexpr int kMinimumBitRate = 1000;

// A function-local static is built on first use, so SetPathDialog may be called at any time. The
// reference is shared: a dialog put in here serves every instance of the controller.
DeviceStreamModalController::PathDialog& DevicePathDialog()
{
    static DeviceStreamModalController::PathDialog dialog;
    return dialog;
}

// The entry of that name (case folded), -1 without one.
int ValueNamed(const QList<OptionItem*>& list, const QString& name)
{
    // The callers turn a capture without a device name into an empty string, which must not match
    // an entry that has an empty name.
    if (name.isEmpty())
        return -1;
    // The first match wins, so two devices with the same name both resolve to the earlier entry.
    // The "None" entry has the value -1 and is skipped; a saved "None" therefore normally runs
    // through to the -1 at the end, which selects that same entry.
    for (const OptionItem* item : list)
        if (item->GetValue() != -1 && item->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return item->GetValue();
    return -1;
}

// For -1 this gives "None" once the source lists are built, not an empty string.
// LoadSavedConfiguration depends on that, since it ignores a record whose video name is empty.
QString NameOf(const QList<OptionItem*>& list, int value)
{
    for (const OptionItem* item : list)
        if (item->GetValue() == value)
            return item->GetName();
    return {};
}

// These four checks run on values already cut to one byte, before the cast to the enum. The gaps
// count: 3 and 13 to 21 are refused as primaries, while 22 passes.
bool KnownPrimaries(int v) { return v == 1 || v == 2 || (v >= 4 && v <= 12) || v == 22; }
bool KnownTransfer(int v) { return v == 1 || v == 2 || (v >= 4 && v <= 18) || v == 64; }
bool KnownRange(int v) { return v >= 0 && v <= 2; }
bool KnownPreset(int v) { return v >= 0 && v <= 7; }

// The ID of the capture that feeds the preview registered under that handle; never published.
std::string PreviewStreamID(int handle)
{
    return StreamIdentifier(StreamType::Device, "DevicePreview" + std::to_string(handle), "Preview", {}).ToString(true);
}

// Null when there is no room or the room has no manager; callers test the result before using it.
std::shared_ptr<OutgoingStreamManager> Outgoing()
{
    const auto room = VideoRoom::Instance();
    return room ? room->GetOutgoingStreamManager() : nullptr;
}

} // namespace

DeviceStreamModalController::DeviceStreamModalController(QQuickItem* parent) : QQuickItem(parent)
{
    // These lists hold entries made without a parent, so the destructor deletes them. The two
    // source lists stay empty until componentComplete.
    resolutionList_ = StreamUIUtils::CreateResolutionList(false);
    frameRateList_ = StreamUIUtils::CreateFrameRateList(false);
    pixelFormatList_ = StreamUIUtils::CreatePixelFormatList(true);
    presetList_ = StreamUIUtils::CreatePredefinedColorCodePointsList();
    primariesList_ = StreamUIUtils::CreateColorSpacePrimariesList();
    transferList_ = StreamUIUtils::CreateTransferCharacteristicsList(true);
    videoRangeList_ = StreamUIUtils::CreateVideoRangeList();
    audioChannelLayoutList_ = StreamUIUtils::CreateOptionList<OptionItem>({{QStringLiteral("Default for source"), 0}});
    for (const auto layout : {StreamAudioChannelLayoutMono, StreamAudioChannelLayoutStereo, StreamAudioChannelLayout5_1,
                              StreamAudioChannelLayout7_1})
        audioChannelLayoutList_.append(new OptionItem(StreamUIUtils::GetStreamAudioChannelLayoutName(layout), layout));

    // Written directly, without signals. componentComplete announces the values once the preview
    // item is bound and saved settings are in.
    settings_.video.resolution = static_cast<StreamVideoResolution>(kDefaultResolution);
    settings_.video.frameRate = kDefaultFrameRate;
    settings_.video.pixelFormat = kDefaultPixelFormat;
    settings_.video.colorCharacteristics = VideoColorCharacteristics::BT709();
    settings_.audio.channelLayout = static_cast<StreamAudioChannelLayout>(kDefaultAudioChannelLayout);
    settings_.minBitRate = kMinimumBitRate;
    settings_.maxBitRate = kDefaultBitRate;

    // Owned through the QObject parent, so the destructor leaves it alone.
    deviceWatcher_ = new DeviceChangeWatcher(this);
    connect(deviceWatcher_, &DeviceChangeWatcher::VideoInputsChanged, this, &DeviceStreamModalController::OnVideoInputsChanged);
    connect(deviceWatcher_, &DeviceChangeWatcher::AudioInputsChanged, this, &DeviceStreamModalController::OnAudioInputsChanged);
}

DeviceStreamModalController::~DeviceStreamModalController()
{
    // Has to come before the preview pointer is cleared: StopPreview returns at once without it,
    // and the capture would not be ended here.
    StopPreview();
    registration_.Remove();
    sourcePreview_.clear();
    for (auto* list : {&videoSources_, &audioSources_, &resolutionList_, &frameRateList_, &pixelFormatList_, &presetList_,
                       &primariesList_, &transferList_, &videoRangeList_, &audioChannelLayoutList_})
        qDeleteAll(*list);
}

DeviceStreamModalController* DeviceStreamModalController::Create(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host,
                                                                 QQuickItem* parent,
                                                                 DeviceStreamSpecialization specialization)
{
    // The specialization must be set before componentComplete runs, because it filters the camera
    // list and selects which saved settings are read. Window and host are kept as weak pointers,
    // so the dialog does not keep either alive.
    return StreamModals::Create<DeviceStreamModalController>(
        window, host, StreamModals::DocumentUrl(QStringLiteral("Device/DeviceStreamModal.qml")), parent,
        [&](DeviceStreamModalController* created, const std::shared_ptr<RoomModalHost>& opener) {
            created->mainWindow_ = window;
            created->host_ = opener;
            created->specialization_ = specialization;
        });
}

bool DeviceStreamModalController::MatchesElgatoName(const QString& name)
{
    // Compiled once and reused for each device. The words may stand inside a longer one, so
    // "Gamepad Cam" passes through "game", whereas "El  Gato" with two spaces does not match.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(".*(el\\s?gato|game).*")),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

QString DeviceStreamModalController::GetColorFormatsHelpLink()
{
    return QStringLiteral("https://%1/hc/articles/capture-device-color-formats").arg(QString::fromUtf8(GUI::kSupportHost));
}

void DeviceStreamModalController::componentComplete()
{
    QQuickItem::componentComplete();
    // A change of source, resolution, frame rate or colour restarts the preview; pixel format,
    // audio layout and bit rate are not wired to it. While reloadPreview_ is still false,
    // ReloadPreview returns at once, so these connections have no effect during the loading below.
    for (auto signal : {&DeviceStreamModalController::VideoSourceSelectedChanged,
                        &DeviceStreamModalController::AudioSourceSelectedChanged,
                        &DeviceStreamModalController::ResolutionChanged, &DeviceStreamModalController::FrameRateChanged,
                        &DeviceStreamModalController::ColorCharacteristicsSelectedChanged})
        connect(this, signal, this, &DeviceStreamModalController::ReloadPreview);
    // Both lists must exist before LoadSavedConfiguration, which turns saved device names into
    // list values.
    UpdateVideoSources();
    UpdateAudioSources();
    // The preview holds the colour: bound first, so a saved colour is kept rather than lost.
    sourcePreview_ = findChild<SourcePreview*>(QStringLiteral("sourcePreview"));
    if (sourcePreview_)
        sourcePreview_->Init(mainWindow_.lock());
    LoadSavedConfiguration({});
    // Holds back the restarts that the next signals would trigger. Those signals make QML read
    // everything again, including values the constructor set silently; afterwards the preview is
    // started once, by the direct call at the end.
    reloadPreview_ = false;
    Q_EMIT StartStreamEnabledChanged();
    Q_EMIT VideoSourceSelectedChanged();
    Q_EMIT AudioSourceSelectedChanged();
    Q_EMIT FrameRateChanged();
    Q_EMIT ResolutionChanged();
    Q_EMIT PixelFormatChanged();
    Q_EMIT ColorCharacteristicsSelectedChanged();
    Q_EMIT PredefinedColorCodePointsSelectedChanged();
    Q_EMIT AudioChannelLayoutSelectedChanged();
    Q_EMIT BitRateChanged();
    reloadPreview_ = true;
    StopPreview();
    LOG(Logger::Debug, kCategory, "Reloading source preview");
    VideoViewStartCapture();
}

// ---- Sources

void DeviceStreamModalController::RebuildSources(QList<OptionItem*>& list, bool video)
{
    // The old entries are set aside rather than deleted, and the list starts again empty. The
    // change signal goes out only when the new list is complete, so readers don't see it half
    // filled.
    const QList<OptionItem*> old = std::exchange(list, {});
    // Always first, so resetting to the first entry in LoadSavedConfiguration means no device.
    list.append(new OptionItem(QStringLiteral("None"), -1));
    const auto devices = video ? StreamSourceUtils::GetVideoCaptureDevices() : StreamSourceUtils::GetAudioCaptureDevices();
    for (const DeviceCaptureSource& device : devices) {
        const QString name = QString::fromStdString(device.name);
        // Only cameras are filtered, and the entries left keep their device index. With device 0
        // "Webcam" and device 1 "Game Capture", the filtered list holds -1 and 1, so a value here
        // is not a position in the list.
        if (video && specialization_ == Elgato && !MatchesElgatoName(name))
            continue;
        list.append(new OptionItem(name, device.index));
    }
    if (video)
        Q_EMIT VideoSourcesChanged();
    else
        Q_EMIT AudioSourcesChanged();
    // QML may still hold the old entries until it has read the new list.
    for (OptionItem* item : old)
        item->deleteLater();
}

void DeviceStreamModalController::UpdateVideoSources() { RebuildSources(videoSources_, true); }

void DeviceStreamModalController::UpdateAudioSources() { RebuildSources(audioSources_, false); }

// Finds the selection again after the device list has changed. Indexes can shift when a device
// goes away, so the running preview capture is asked for its device name and that name is looked
// up in the new list: a camera that was 1 and is now 0 yields 0.
int DeviceStreamModalController::GetUpdatedVideoDeviceIndex() const
{
    const auto outgoing = Outgoing();
    const auto stream = outgoing && !previewStreamId_.empty() ? outgoing->GetStream(previewStreamId_) : nullptr;
    // The cast gives null for a capture that is not a device capture, which ends in -1 just like a
    // missing stream.
    const auto* capture = stream ? dynamic_cast<const Stream::DeviceCaptureInterface*>(stream->capture.get()) : nullptr;
    if (!capture)
        return -1;
    return ValueNamed(videoSources_, QString::fromStdString(capture->GetVideoDeviceName().value_or("")));
}

int DeviceStreamModalController::GetUpdatedAudioDeviceIndex() const
{
    const auto outgoing = Outgoing();
    const auto stream = outgoing && !previewStreamId_.empty() ? outgoing->GetStream(previewStreamId_) : nullptr;
    const auto* capture = stream ? dynamic_cast<const Stream::DeviceCaptureInterface*>(stream->capture.get()) : nullptr;
    if (!capture)
        return -1;
    return ValueNamed(audioSources_, QString::fromStdString(capture->GetAudioDeviceName().value_or("")));
}

void DeviceStreamModalController::OnVideoInputsChanged()
{
    // The list is rebuilt first, since the lookup on the next line searches it.
    UpdateVideoSources();
    settings_.video.sourceID = GetUpdatedVideoDeviceIndex();
    // Emitted even if the index came out the same, because the entries behind it are new objects.
    // The signal also runs ReloadPreview, so the preview restarts on whatever is selected now.
    Q_EMIT VideoSourceSelectedChanged();
    Q_EMIT StartStreamEnabledChanged();
}

void DeviceStreamModalController::OnAudioInputsChanged()
{
    UpdateAudioSources();
    settings_.audio.sourceID = GetUpdatedAudioDeviceIndex();
    Q_EMIT AudioSourceSelectedChanged();
    Q_EMIT StartStreamEnabledChanged();
}

void DeviceStreamModalController::SetVideoSourceSelectedByUser(int index)
{
    if (!StreamUIUtils::IsListed(videoSources_, index)) {
        LOG(Logger::Warning, kCategory, "Refused video source %d: not listed", index);
        // The selection has not changed, but the control may already show the refused entry; the
        // signal makes it read the held value again.
        Q_EMIT VideoSourceSelectedChanged();
        return;
    }
    SetVideoSourceSelected(index, false);
}

void DeviceStreamModalController::SetAudioSourceSelectedByUser(int index)
{
    if (!StreamUIUtils::IsListed(audioSources_, index)) {
        LOG(Logger::Warning, kCategory, "Refused audio source %d: not listed", index);
        Q_EMIT AudioSourceSelectedChanged();
        return;
    }
    SetAudioSourceSelected(index, false);
}

void DeviceStreamModalController::SetVideoSourceSelected(int index, bool force)
{
    // With force set, an unchanged index is stored and announced too. The signal matters beyond
    // QML, as it restarts the preview.
    if (!force && index == settings_.video.sourceID)
        return;
    settings_.video.sourceID = index;
    Q_EMIT VideoSourceSelectedChanged();
    Q_EMIT StartStreamEnabledChanged();
}

void DeviceStreamModalController::SetAudioSourceSelected(int index, bool force)
{
    if (!force && index == settings_.audio.sourceID)
        return;
    settings_.audio.sourceID = index;
    Q_EMIT AudioSourceSelectedChanged();
    Q_EMIT StartStreamEnabledChanged();
}

QString DeviceStreamModalController::GetVideoSourceName() const { return NameOf(videoSources_, settings_.video.sourceID); }

QString DeviceStreamModalController::GetAudioSourceName() const { return NameOf(audioSources_, settings_.audio.sourceID); }

// ---- Format and bit rate

void DeviceStreamModalController::SetResolution(int resolution)
{
    if (resolution == settings_.video.resolution)
        return;
    settings_.video.resolution = static_cast<StreamVideoResolution>(resolution);
    // Done before ResolutionChanged, because that signal restarts the preview, which reads the bit
    // rate. Once the person has set a bit rate, a new resolution no longer proposes one.
    if (!bitRateByUser_)
        ApplyDefaultBitRate();
    Q_EMIT ResolutionChanged();
}

void DeviceStreamModalController::SetPixelFormat(StreamPixelFormat format)
{
    if (format == settings_.video.pixelFormat)
        return;
    settings_.video.pixelFormat = format;
    if (!bitRateByUser_)
        ApplyDefaultBitRate();
    Q_EMIT PixelFormatChanged();
}

void DeviceStreamModalController::SetFrameRate(double rate)
{
    const double current = settings_.video.frameRate;
    // The incoming rate is compared before it is clamped. With 60 held, 75 counts as a change, is
    // stored as 60 and announced, so an input field showing 75 falls back to 60.
    if (rate == current && !std::isnan(rate) && !std::isnan(current))
        return;
    // NaN is replaced first because std::clamp would hand it through: its comparisons with the
    // bounds are both false. Other values are held within 0 to 60, so -5 becomes 0.
    settings_.video.frameRate = std::isnan(rate) ? 60.0 : std::clamp(rate, 0.0, 60.0);
    Q_EMIT FrameRateChanged();
}

QString DeviceStreamModalController::GetFrameRateString() const
{
    const double rate = settings_.video.frameRate;
    const QString fixed = QString::number(rate, 'f', 2);
    const QString shortest = QString::number(rate, 'f', QLocale::FloatingPointShortest);
    // Two decimals at most, without padding: 30 gives "30.00" and "30", so "30" is used; 23.976
    // gives "23.98" and "23.976", so "23.98" is used. At equal length, as for 29.97, both read the
    // same.
    return fixed.size() < shortest.size() ? fixed : shortest;
}

void DeviceStreamModalController::SetAudioChannelLayoutSelected(int layout)
{
    static constexpr int kAccepted[] = {-1, 0, 1, 2, 6, 8};
    if (std::find(std::begin(kAccepted), std::end(kAccepted), layout) == std::end(kAccepted))
        return;
    // The cast selects the enum overload. Passing the plain int would call this method again
    // without end.
    SetAudioChannelLayoutSelected(static_cast<StreamAudioChannelLayout>(layout));
}

void DeviceStreamModalController::SetAudioChannelLayoutSelected(StreamAudioChannelLayout layout)
{
    if (layout == settings_.audio.channelLayout)
        return;
    settings_.audio.channelLayout = layout;
    Q_EMIT AudioChannelLayoutSelectedChanged();
}

void DeviceStreamModalController::SetBitRateByUser(int kbps)
{
    // Set even if the number equals the held one, so confirming the current value also counts as a
    // choice. From then on SetResolution and SetPixelFormat leave the bit rate alone until
    // resetSettings clears the flag.
    bitRateByUser_ = true;
    if (kbps == settings_.maxBitRate)
        return;
    const int clamped = StreamUIUtils::ClampBitRate(kbps);
    // A refused number in the field reads the held value again.
    settings_.maxBitRate = clamped;
    Q_EMIT BitRateChanged();
}

void DeviceStreamModalController::SetBitRate(int kbps)
{
    // Once saved settings are applied, proposals are turned away as long as the person has not set
    // a rate. With 6000 loaded, a new resolution still reaches this point through
    // ApplyDefaultBitRate, but 6000 stays.
    if (kbps == settings_.maxBitRate || (bitRateLoaded_ && !bitRateByUser_))
        return;
    settings_.maxBitRate = StreamUIUtils::ClampBitRate(kbps);
    Q_EMIT BitRateChanged();
}

void DeviceStreamModalController::ApplyDefaultBitRate()
{
    SetBitRate(StreamUtils::GetDefaultBitRateForFormat(settings_.video.pixelFormat, settings_.video.resolution));
}

// ---- Colour

VideoColorCharacteristics DeviceStreamModalController::GetColorCharacteristicsSelected() const
{
    // The pointer is a QPointer and turns null when the preview item is destroyed, so this stays
    // callable while the QML tree is being torn down.
    return sourcePreview_ ? sourcePreview_->GetTaggedColorCharacteristics() : VideoColorCharacteristics::BT709();
}

// Works on a copy; the preview's own colour keeps its unspecified parts. Each of the four parts is
// filled separately: if only the video range was picked, the range stays and primaries, transfer
// and matrix come from the preset.
VideoColorCharacteristics DeviceStreamModalController::GetColorCharacteristicsSelectedOrDefault() const
{
    VideoColorCharacteristics colour = GetColorCharacteristicsSelected();
    const VideoColorCharacteristics fill = preset_ == PredefinedColorCodePoints::Custom
                                               ? VideoColorCharacteristics::BT709()
                                               : StreamUIUtils::GetPredefinedColorCharacteristics(preset_);
    if (colour.colorSpacePrimaries == ColorSpacePrimaries::Unspecified)
        colour.colorSpacePrimaries = fill.colorSpacePrimaries;
    if (colour.transferCharacteristic == TransferCharacteristic::Unspecified)
        colour.transferCharacteristic = fill.transferCharacteristic;
    if (colour.lumaChromaMatrix == LumaChromaMatrix::Unspecified)
        colour.lumaChromaMatrix = fill.lumaChromaMatrix;
    if (colour.videoRange == VideoRange::Unspecified)
        colour.videoRange = fill.videoRange;
    return colour;
}

int DeviceStreamModalController::GetColorSpacePrimariesSelectedInt() const
{
    return static_cast<int>(GetColorCharacteristicsSelected().colorSpacePrimaries);
}

int DeviceStreamModalController::GetTransferCharacteristicSelectedInt() const
{
    return static_cast<int>(GetColorCharacteristicsSelected().transferCharacteristic);
}

int DeviceStreamModalController::GetVideoRangeSelectedInt() const
{
    return static_cast<int>(GetColorCharacteristicsSelected().videoRange);
}

// The one place where a colour is written to the preview. An equal colour returns early, which
// spares a restart, since the signal is wired to ReloadPreview. Without a preview there is nowhere
// to keep the value, and readers go on getting BT.709.
void DeviceStreamModalController::StoreColour(const VideoColorCharacteristics& colour)
{
    if (colour == GetColorCharacteristicsSelected())
        return;
    if (sourcePreview_)
        sourcePreview_->SetTaggedColorCharacteristics(colour);
    Q_EMIT ColorCharacteristicsSelectedChanged();
}

void DeviceStreamModalController::StorePreset(PredefinedColorCodePoints preset)
{
    if (preset == preset_)
        return;
    preset_ = preset;
    Q_EMIT PredefinedColorCodePointsSelectedChanged();
}

void DeviceStreamModalController::SetPredefinedColorCodePointsSelectedInt(int value)
{
    // Only the low byte counts: 257 becomes 1 and is accepted, while -1 becomes 255 and is dropped
    // without a signal. The three setters below work the same way.
    value &= 0xff;
    if (KnownPreset(value))
        SetPredefinedColorCodePointsSelected(static_cast<PredefinedColorCodePoints>(value));
}

void DeviceStreamModalController::SetColorSpacePrimariesSelectedInt(int value)
{
    value &= 0xff;
    if (KnownPrimaries(value))
        SetColorSpacePrimariesSelected(static_cast<ColorSpacePrimaries>(value));
}

void DeviceStreamModalController::SetTransferCharacteristicSelectedInt(int value)
{
    value &= 0xff;
    if (KnownTransfer(value))
        SetTransferCharacteristicSelected(static_cast<TransferCharacteristic>(value));
}

void DeviceStreamModalController::SetVideoRangeSelectedInt(int value)
{
    value &= 0xff;
    if (KnownRange(value))
        SetVideoRangeSelected(static_cast<VideoRange>(value));
}

void DeviceStreamModalController::SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints preset)
{
    if (preset == preset_)
        return;
    // Must be read before StorePreset, because unspecified parts are filled from preset_. Read
    // afterwards, they would come from the new preset instead of the one shown until now.
    VideoColorCharacteristics colour = GetColorCharacteristicsSelectedOrDefault();
    StorePreset(preset);
    // A preset replaces primaries, transfer and matrix but leaves the video range as it was.
    // Custom replaces nothing and keeps the filled colour, so switching to it starts from what was
    // in effect.
    if (preset != PredefinedColorCodePoints::Custom) {
        const VideoColorCharacteristics chosen = StreamUIUtils::GetPredefinedColorCharacteristics(preset);
        colour.colorSpacePrimaries = chosen.colorSpacePrimaries;
        colour.transferCharacteristic = chosen.transferCharacteristic;
        colour.lumaChromaMatrix = chosen.lumaChromaMatrix;
    }
    StoreColour(colour);
}

void DeviceStreamModalController::SetColorSpacePrimariesSelected(ColorSpacePrimaries primaries)
{
    // Starts from the selection as it is, not the filled one, so parts that are unspecified stay
    // so. This setter and the two below change one part only and leave the preset untouched.
    VideoColorCharacteristics colour = GetColorCharacteristicsSelected();
    if (colour.colorSpacePrimaries == primaries)
        return;
    colour.colorSpacePrimaries = primaries;
    StoreColour(colour);
}

void DeviceStreamModalController::SetTransferCharacteristicSelected(TransferCharacteristic transfer)
{
    VideoColorCharacteristics colour = GetColorCharacteristicsSelected();
    if (colour.transferCharacteristic == transfer)
        return;
    colour.transferCharacteristic = transfer;
    StoreColour(colour);
}

void DeviceStreamModalController::SetVideoRangeSelected(VideoRange range)
{
    VideoColorCharacteristics colour = GetColorCharacteristicsSelected();
    if (colour.videoRange == range)
        return;
    colour.videoRange = range;
    StoreColour(colour);
}

void DeviceStreamModalController::SetColorCharacteristicsSelected(const VideoColorCharacteristics& colour)
{
    StoreColour(colour);
}

void DeviceStreamModalController::SetAllColorSettings(const VideoColorCharacteristics& colour)
{
    // StorePreset only records the preset, whereas SetPredefinedColorCodePointsSelected would also
    // overwrite parts of the colour. It comes first because StoreColour's signal can restart the
    // preview, which fills unspecified parts from preset_.
    StorePreset(StreamUIUtils::GetPredefinedColorCodePoints(colour.colorSpacePrimaries, colour.transferCharacteristic));
    StoreColour(colour);
}

// ---- Preview

void DeviceStreamModalController::StopPreview()
{
    if (!sourcePreview_)
        return;
    sourcePreview_->SetVideoEnabled(false);
    // Empty until VideoViewStartCapture has first obtained a handle; before that there is no
    // capture to end. The ID is kept afterwards, so a later call, such as the destructor's after
    // execute, goes through the same steps with it again.
    if (!previewStreamId_.empty()) {
        sourcePreview_->UnsubscribeFromAudioMeter();
        sourcePreview_->StopStreamMetadataObserver();
        if (const auto outgoing = Outgoing())
            outgoing->EndCapture(previewStreamId_, true);
    }
    sourcePreview_->SetStreamID({});
}

void DeviceStreamModalController::ReloadPreview()
{
    if (!reloadPreview_)
        return;
    // The old capture is ended first because VideoViewStartCapture may replace previewStreamId_,
    // and the old ID would then be lost.
    StopPreview();
    LOG(Logger::Debug, kCategory, "Reloading source preview");
    VideoViewStartCapture();
}

void DeviceStreamModalController::VideoViewStartCapture()
{
    const auto host = Host();
    const auto information = host ? host->GetInformation() : nullptr;
    if (!information || !sourcePreview_)
        return;
    // A negative handle means no registration. No ID is built from it, and the preview stays
    // without a stream.
    const int handle = registration_.Register(host, sourcePreview_);
    if (handle < 0) {
        LOG(Logger::Warning, kCategory, "Invalid video view ID requested: %d", handle);
        return;
    }
    previewStreamId_ = PreviewStreamID(handle);
    sourcePreview_->SetStreamID(previewStreamId_);
    sourcePreview_->SetDeviceID(settings_.video.sourceID);
    const auto outgoing = Outgoing();
    if (!outgoing)
        return;
    // A copy, so the borrowed format and the multiplied bit rates below do not reach settings_,
    // which is what the dialog shows and saves.
    DeviceStreamSettings preview = settings_;
    // A camera the participant already sends runs at that stream's format; opening it twice differently
    // is not offered by every device.
    if (const auto* own =
            dynamic_cast<const DeviceStreamSettings*>(outgoing->GetStreamSettings(information->GetLocalParticipantStreamID()));
        own && own->video.sourceID == settings_.video.sourceID) {
        preview.video.resolution = own->video.resolution;
        preview.video.frameRate = own->video.frameRate;
    }
    preview.video.colorCharacteristics = GetColorCharacteristicsSelectedOrDefault();
    preview.minBitRate = kMinimumBitRate * 1000;
    preview.maxBitRate = settings_.maxBitRate * 1000;
    // If the capture does not start, the preview keeps its stream ID but video stays off and the
    // audio meter is not subscribed.
    if (!outgoing->StartCapture(previewStreamId_, preview, false))
        return;
    sourcePreview_->SetVideoEnabled(true);
    sourcePreview_->SubscribeToAudioMeter();
    int width = 0, height = 0;
    StreamUtils::GetDimensionsForResolution(settings_.video.resolution, width, height);
    sourcePreview_->SetResolution(width, height);
}

// ---- Saved settings

QString DeviceStreamModalController::Filter() const
{
    return specialization_ == Elgato ? tr("*.hvc-elgato") : tr("*.hvc-device");
}

void DeviceStreamModalController::LoadSavedConfiguration(const std::string& path)
{
    using Loaded = std::variant<std::optional<Configuration::DeviceSettingsEntity>,
                                std::optional<Configuration::ElgatoSettingsEntity>>;
    // Read before anything is reset. The variant records which kind was asked for, and the
    // optional inside it is empty when there is nothing to apply; the defaults set below then
    // stand.
    const Loaded loaded = specialization_ == Elgato
                              ? Loaded(Configuration::ReadFromDisk<Configuration::ElgatoSettingsEntity>(path))
                              : Loaded(Configuration::ReadFromDisk<Configuration::DeviceSettingsEntity>(path));

    // Back to the start, each change announced.
    settings_.deviceKind = specialization_ == Elgato ? 2 : 0;
    SetVideoSourceSelected(videoSources_.isEmpty() ? -1 : videoSources_.first()->GetValue(), false);
    SetAudioSourceSelected(audioSources_.isEmpty() ? -1 : audioSources_.first()->GetValue(), false);
    // Written directly instead of through SetResolution, which would also propose a bit rate.
    // Frame rate and pixel format follow the same pattern: compare, store, announce.
    if (settings_.video.resolution != kDefaultResolution) {
        settings_.video.resolution = static_cast<StreamVideoResolution>(kDefaultResolution);
        Q_EMIT ResolutionChanged();
    }
    if (settings_.video.frameRate != kDefaultFrameRate) {
        settings_.video.frameRate = kDefaultFrameRate;
        Q_EMIT FrameRateChanged();
    }
    if (settings_.video.pixelFormat != kDefaultPixelFormat) {
        settings_.video.pixelFormat = kDefaultPixelFormat;
        Q_EMIT PixelFormatChanged();
    }
    // This copy is what execute sends if the preview item is gone; otherwise the preview's colour
    // replaces it there.
    settings_.video.colorCharacteristics = VideoColorCharacteristics::BT709();
    // The preview's colour starts unspecified, which no list shows: the default colour, as the record.
    if (sourcePreview_ && sourcePreview_->GetTaggedColorCharacteristics() != VideoColorCharacteristics::BT709())
        SetAllColorSettings(VideoColorCharacteristics::BT709());
    SetAudioChannelLayoutSelected(static_cast<StreamAudioChannelLayout>(kDefaultAudioChannelLayout));
    settings_.minBitRate = kMinimumBitRate;
    if (settings_.maxBitRate != kDefaultBitRate) {
        settings_.maxBitRate = kDefaultBitRate;
        Q_EMIT BitRateChanged();
    }

    // One generic lambda serves both record types, which share these field names. The colour is
    // passed separately because only one of them stores it.
    const auto apply = [this](const auto& entity, const std::optional<VideoColorCharacteristics>& colour) {
        // An empty camera name discards the whole record. A record saved with no camera still
        // counts, as its name is then "None".
        if (entity.videoSourceName.isEmpty())
            return;
        // Names are looked up in the lists shown: a saved camera this kind does not offer is not chosen.
        SetVideoSourceSelected(ValueNamed(videoSources_, entity.videoSourceName), false);
        SetAudioSourceSelected(ValueNamed(audioSources_, entity.audioSourceName), false);
        // A resolution the dialog does not offer is ignored, leaving the default set above.
        if (StreamUIUtils::IsListed(resolutionList_, entity.resolution))
            SetResolution(entity.resolution);
        if (colour) {
            // The colour goes in before the preset, because the preset setter starts from the
            // stored colour. In this order the saved video range survives, as the preset does not
            // touch it.
            StoreColour(*colour);
            SetPredefinedColorCodePointsSelected(
                StreamUIUtils::GetPredefinedColorCodePoints(colour->colorSpacePrimaries, colour->transferCharacteristic));
        }
        SetFrameRate(entity.frameRate);
        SetBitRate(entity.bitRate >= 1 && entity.bitRate <= 36000 ? entity.bitRate : kDefaultBitRate);
        bitRateLoaded_ = true;
    };
    // Two tests in one: the first asks whether this is the record type that was read, the second
    // whether a record was found.
    if (const auto* device = std::get_if<0>(&loaded); device && *device) {
        apply(**device, std::nullopt);
    } else if (const auto* elgato = std::get_if<1>(&loaded); elgato && *elgato) {
        const auto& e = **elgato;
        VideoColorCharacteristics colour;
        colour.colorSpacePrimaries = e.colorSpacePrimaries;
        colour.transferCharacteristic = e.transferCharacteristic;
        // The matrix is not among the saved fields, so it is derived from the primaries.
        colour.lumaChromaMatrix = GetLumaChromaMatrixForPrimaries(e.colorSpacePrimaries);
        colour.videoRange = e.videoRange;
        colour.hdrMetadata.reset();
        apply(e, colour);
    }
}

void DeviceStreamModalController::SaveConfiguration(const std::string& path) const
{
    // The selection as it stands, not the filled one: an unspecified part is written as
    // unspecified.
    const VideoColorCharacteristics colour = GetColorCharacteristicsSelected();
    const auto fill = [&](auto& entity) {
        // Names are saved instead of indexes, since an index may belong to another device next
        // time. Pixel format and audio layout are not written; loading puts them back to their
        // defaults.
        entity.videoSourceName = GetVideoSourceName();
        entity.audioSourceName = GetAudioSourceName();
        entity.resolution = settings_.video.resolution;
        entity.frameRate = settings_.video.frameRate;
        entity.bitRate = settings_.maxBitRate;
    };
    if (specialization_ == Elgato) {
        Configuration::ElgatoSettingsEntity entity;
        fill(entity);
        entity.colorSpacePrimaries = colour.colorSpacePrimaries;
        entity.transferCharacteristic = colour.transferCharacteristic;
        entity.videoRange = colour.videoRange;
        Configuration::WriteToDisk(entity, path);
    } else {
        Configuration::DeviceSettingsEntity entity;
        fill(entity);
        Configuration::WriteToDisk(entity, path);
    }
}

void DeviceStreamModalController::exportSettings()
{
    const QString path = StreamUIUtils::AskForPath(DevicePathDialog(), true, tr("Save File"),
                                                   QString::fromStdString(Configuration::GetFileLocation()), Filter());
    // An empty path must stop here. Passed on, it would mean the default file, and a dialog left
    // without an answer would overwrite the settings kept for the next opening.
    if (!path.isEmpty())
        SaveConfiguration(path.toStdString());
}

void DeviceStreamModalController::importSettings()
{
    const QString path = StreamUIUtils::AskForPath(DevicePathDialog(), false, tr("Open File"),
                                                   QString::fromStdString(Configuration::GetFileLocation()), Filter());
    // An empty path would load the default file in place of the current choices, so it ends here.
    if (!path.isEmpty())
        LoadSavedConfiguration(path.toStdString());
}

void DeviceStreamModalController::SetPathDialog(PathDialog dialog) { DevicePathDialog() = std::move(dialog); }

void DeviceStreamModalController::resetSettings()
{
    // Both flags are cleared before the setters run, otherwise the default bit rate would not be
    // taken. The chosen devices are not reset.
    bitRateLoaded_ = false;
    bitRateByUser_ = false;
    SetFrameRate(kDefaultFrameRate);
    SetResolution(kDefaultResolution);
    SetPixelFormat(kDefaultPixelFormat);
    SetAudioChannelLayoutSelected(static_cast<StreamAudioChannelLayout>(kDefaultAudioChannelLayout));
    SetAllColorSettings(VideoColorCharacteristics::BT709());
    // Needed although the setters above propose a bit rate too: they return early when resolution
    // and pixel format already have their defaults. If only the bit rate was changed, this line is
    // what restores it.
    ApplyDefaultBitRate();
}

// ---- Start and close

void DeviceStreamModalController::closeModal()
{
    const auto host = Host();
    if (!host)
        return;
    registration_.Remove();
    host->AskToClose(RoomModalHost::SourceModal::DeviceStream);
}

void DeviceStreamModalController::execute()
{
    // The preview capture is ended first, so the device is not still held by it when the stream
    // opens it.
    StopPreview();
    const auto host = Host();
    if (!host)
        return;
    if (!StreamModals::IsStartAllowed(*host, StreamType::Device, mainWindow_, kCategory))
        return;
    // The rates are multiplied in this copy only. Done in settings_, a second start would multiply
    // them again, and the saved file would hold 3000000 instead of 3000.
    DeviceStreamSettings stream = settings_;
    if (sourcePreview_)
        stream.video.colorCharacteristics = GetColorCharacteristicsSelectedOrDefault();
    stream.minBitRate = kMinimumBitRate * 1000;
    stream.maxBitRate = settings_.maxBitRate * 1000;
    VideoRoom::Instance()->StartOutgoingStream(stream, {});
    // The empty path selects the default file, the one componentComplete reads at the next
    // opening. It is reached only when the start was allowed.
    SaveConfiguration({});
}
