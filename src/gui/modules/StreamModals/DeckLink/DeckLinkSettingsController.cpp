/*
 * Holds the settings of one card input, fills them from what the card reports or from a saved
 * file, and turns them into the record a capture starts with. Card changes and newly delivered
 * card lists lead to ReloadFieldsConfig, which writes through the same setters as the user
 * interface, so changes are signalled in one way. The colour is not stored here but in the source
 * preview, which therefore has to be set before Init. The code can also run a second, separate
 * capture for the integration view, with its own preview item, room index and stream ID. A card ID
 * of -1 means that no card is chosen, and most work on the card stops there.
 */
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"

#include <algorithm>
#include <optional>

#include <QFileDialog>

#include "capture/StreamIdentifier.h"
#include "capture/StreamSettings.h"
#include "capture/StreamUtils.h"
#include "capture/decklink/DeckLinkManager.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "log/Logger.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

using namespace Halvoren;

namespace {

constexpr char kCategory[] = "DeckLink";

// One replacement dialog shared by all controllers, held in a function-local static. Until
// SetPathDialog installs one it tests as false and AskCardSettingsPath falls through to
// QFileDialog.
DeckLinkSettingsController::PathDialog& CardPathDialogSeam()
{
    static DeckLinkSettingsController::PathDialog dialog;
    return dialog;
}

// An empty result means the user cancelled; both callers test for it before touching a file.
QString AskCardSettingsPath(bool save, const QString& caption, const QString& folder, const QString& filter)
{
    if (const auto& seam = CardPathDialogSeam())
        return seam(save, caption, folder, filter);
    return save ? QFileDialog::getSaveFileName(nullptr, caption, folder, filter)
                : QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
}

int ClampCardBitRate(int kbps)
{
    return std::clamp(kbps, StreamUIUtils::GetDefaultMinBitRate(), StreamUIUtils::GetDefaultMaxBitRate());
}

// Accepts more than the list offers: -1 and 0 pass as well as 1, 2, 6 and 8, while 3 is refused.
// The int setter needs this check because it casts the number straight to the enum.
bool IsCardChannelLayout(int value)
{
    return value == -1 || value == 0 || value == 1 || value == 2 || value == 6 || value == 8;
}

} // namespace

void DeckLinkSettingsController::SetPathDialog(PathDialog dialog) { CardPathDialogSeam() = std::move(dialog); }

DeckLinkSettingsController::DeckLinkSettingsController(QQuickItem* parent)
    : QQuickItem(parent)
    , DeckLinkCardForm(DeckLinkDeviceMode::Input, DeckLinkConnectionType::HDMI, static_cast<DeckLinkDisplayMode>(5))
{
    pixelFormatList_ = StreamUIUtils::CreatePixelFormatList(false);
}

DeckLinkSettingsController::~DeckLinkSettingsController()
{
    UnsubscribeDeviceDiscovery();
    // A capture still running is its owner's to stop; the registration and the item go with us.
    FreeIntegrationPreview();
    // The getters hand out these raw item pointers while this object keeps ownership, so callers
    // must not delete them.
    qDeleteAll(pixelFormatList_);
    qDeleteAll(audioLayoutList_);
    disconnect(this, nullptr, this, nullptr);
}

void DeckLinkSettingsController::SetSourcePreview(SourcePreview* preview) { preview_ = preview; }

void DeckLinkSettingsController::Init()
{
    connect(this, &DeckLinkSettingsController::DeviceIDSelectedChanged, this,
            &DeckLinkSettingsController::ReloadFieldsConfig);
    for (auto signal : {&DeckLinkSettingsController::DeviceIDSelectedChanged,
                        &DeckLinkSettingsController::DisplayModeSelectedChanged,
                        &DeckLinkSettingsController::ColorCharacteristicsSelectedChanged,
                        &DeckLinkSettingsController::PixelFormatSelectedChanged})
        connect(this, signal, this, &DeckLinkSettingsController::SettingLabelsChanged);
    connect(this, &DeckLinkSettingsController::DeviceListChanged, this, [this] { OnDeviceListUpdated(); });
    // The colour lives in the preview, so a change made there is passed on as this form's own
    // signal and the views and labels follow it.
    if (preview_)
        connect(preview_, &SourcePreview::TaggedColorCharacteristicsChanged, this,
                &DeckLinkSettingsController::ColorCharacteristicsSelectedChanged);
    SetPredefinedColorCodePointsList(StreamUIUtils::CreatePredefinedColorCodePointsList());
    // Subscribed after the connections above, so that the first delivered list already finds
    // OnDeviceListUpdated and ReloadFieldsConfig connected.
    SubscribeToDeviceDiscovery();
    // Nothing has changed yet; these signals make listeners connected before Init read the
    // starting values.
    Q_EMIT PixelFormatSelectedChanged();
    Q_EMIT ColorCharacteristicsSelectedChanged();
    Q_EMIT AllowApproximateGammaChanged();
    Q_EMIT EnableTessalineScalingChanged();
    Q_EMIT EnableQualityEnhancementChanged();
    Q_EMIT AudioChannelLayoutSelectedChanged();
    Q_EMIT BitRateChanged();
}

void DeckLinkSettingsController::OnDevicesDelivered(const DeviceInfoList& devices)
{
    UpdateDevices(devices);
    // After LoadSavedConfiguration the flag is true and a new card list no longer overwrites the
    // loaded values; ResetFieldsToDefault lifts this. Choosing another card still reloads the
    // fields, through DeviceIDSelectedChanged.
    if (!overriddenByUser_)
        ReloadFieldsConfig();
}

QList<OptionItem*> DeckLinkSettingsController::GetAudioChannelLayoutList()
{
    // Built on the first call and kept, so repeated reads return the same items. The values are
    // channel counts: 5.1 is 5 + 1 = 6 and 7.1 is 7 + 1 = 8.
    if (audioLayoutList_.isEmpty()) {
        audioLayoutList_ = StreamUIUtils::CreateOptionList<OptionItem>(
            {{QStringLiteral("Mono"), 1}, {QStringLiteral("Stereo"), 2}, {QStringLiteral("5.1"), 6}, {QStringLiteral("7.1"), 8}});
    }
    return audioLayoutList_;
}

// The parameters go in as fallbacks and come out changed only where the card reported something,
// so callers must fill them first. Both callers also make sure a card is chosen, since deviceId_
// is cast to an unsigned ID here and -1 would become a huge number.
void DeckLinkSettingsController::ReadInputConfiguration(DeckLinkConnectionType& connection, DeckLinkDisplayMode& mode,
                                                        StreamPixelFormat& format, VideoColorCharacteristics& colour)
{
    std::optional<DeckLinkConnectionType> reportedConnection;
    std::optional<DeckLinkSDILinkConfig> reportedLink;
    std::optional<DeckLinkDisplayMode> reportedMode;
    std::optional<StreamPixelFormat> reportedFormat;
    std::optional<VideoColorCharacteristics> reportedColour;
    DeckLinkManager::Instance()->GetInputDeviceConfiguration(static_cast<uint64_t>(deviceId_), &reportedConnection,
                                                             &reportedLink, &reportedMode, &reportedFormat,
                                                             &reportedColour);
    if (reportedConnection)
        connection = *reportedConnection;
    if (reportedMode)
        mode = *reportedMode;
    if (reportedFormat)
        format = *reportedFormat;
    // Colour is merged field by field: if the card reports primaries but an Unspecified transfer,
    // the primaries are taken and the caller's transfer stays.
    if (reportedColour) {
        if (reportedColour->colorSpacePrimaries != ColorSpacePrimaries::Unspecified)
            colour.colorSpacePrimaries = reportedColour->colorSpacePrimaries;
        if (reportedColour->transferCharacteristic != TransferCharacteristic::Unspecified)
            colour.transferCharacteristic = reportedColour->transferCharacteristic;
        if (reportedColour->lumaChromaMatrix != LumaChromaMatrix::Unspecified)
            colour.lumaChromaMatrix = reportedColour->lumaChromaMatrix;
        if (reportedColour->videoRange != VideoRange::Unspecified)
            colour.videoRange = reportedColour->videoRange;
    }
}

void DeckLinkSettingsController::ReloadFieldsConfig()
{
    if (deviceId_ == -1)
        return;
    // Up while the setters below emit, so a listener can tell these changes from single edits and
    // put off its reaction until the whole set is written.
    updatingMetadata_ = true;
    const auto manager = DeckLinkManager::Instance();
    const auto card = static_cast<uint64_t>(deviceId_);
    std::vector<DeckLinkConnectionType> connections;
    manager->GetDeviceSupportedConnectionTypes(card, DeckLinkDeviceMode::Input, connections);
    SetConnectionTypeList(connections);
    std::vector<DeckLinkDisplayMode> modes;
    manager->GetDeviceSupportedDisplayModes(card, DeckLinkDeviceMode::Input, modes);
    SetDisplayModeList(modes);

    // The current values are the fallbacks here, unlike in ResetFieldsToDefault, so whatever the
    // card does not report keeps the user's choice.
    DeckLinkConnectionType connection = connectionType_;
    DeckLinkDisplayMode mode = displayMode_;
    StreamPixelFormat format = pixelFormat_;
    VideoColorCharacteristics colour = GetColorCharacteristicsSelected();
    ReadInputConfiguration(connection, mode, format, colour);
    // Values still undecided after the card was asked are settled here: the connection becomes the
    // first supported one, the mode the same value 5 the constructor starts with. With empty lists
    // they stay undecided.
    if (connection == DeckLinkConnectionType::Unspecified && !connections.empty())
        connection = connections.front();
    if (mode == DeckLinkDisplayMode::Unknown && !modes.empty())
        mode = static_cast<DeckLinkDisplayMode>(5);
    SetConnectionTypeSelected(connection);
    // The mode is written before the pixel format, because a format change works out the bit rate
    // from the height of the mode stored at that moment.
    SetDisplayModeSelected(mode);
    SetPixelFormatSelected(format);
    ApplyColour(colour);
    // The card is not asked about audio, so each reload puts the layout back to stereo.
    SetAudioChannelLayoutSelected(StreamAudioChannelLayoutStereo);
    updatingMetadata_ = false;
    if (settingsChangeAwaited_) {
        // Cleared before the signal, so that a wait requested by a listener during the emit is not
        // wiped out afterwards.
        settingsChangeAwaited_ = false;
        Q_EMIT SettingsChanged();
    }
}

void DeckLinkSettingsController::ResetFieldsToDefault()
{
    // From here on a newly delivered card list may fill the fields again.
    overriddenByUser_ = false;
    DeckLinkConnectionType connection = DeckLinkConnectionType::HDMI;
    DeckLinkDisplayMode mode = static_cast<DeckLinkDisplayMode>(5);
    StreamPixelFormat format = kStreamPixelFormat8Bit420;
    VideoColorCharacteristics colour = VideoColorCharacteristics::BT709();
    // With a card chosen, its reported values win over the defaults above. For example, a reported
    // mode replaces 5, while a format it leaves out stays 8-bit 4:2:0.
    if (deviceId_ != -1)
        ReadInputConfiguration(connection, mode, format, colour);
    SetConnectionTypeSelected(connection);
    SetDisplayModeSelected(mode);
    SetPixelFormatSelected(format);
    ApplyColour(colour);
    SetApproximateGammaAllowed(true);
    SetTessalineScalingEnabled(true);
    SetAudioChannelLayoutSelected(StreamAudioChannelLayoutStereo);
}

// Applies a saved configuration to the card already chosen and returns whether it did. The saved
// card ID only has to be set; it is not compared with the chosen card and does not select one. On
// false no field has been touched.
bool DeckLinkSettingsController::LoadSavedConfiguration(const QString& path)
{
    if (deviceId_ == -1)
        return false;
    const auto entity = Configuration::ReadFromDisk<Configuration::DeckLinkSettingsEntity>(path.toStdString());
    if (!entity || entity->deviceId == -1)
        return false;
    overriddenByUser_ = true;
    SetConnectionTypeSelected(entity->connectionType);
    SetDisplayModeSelected(entity->displayMode);
    SetPixelFormatSelected(entity->pixelFormat);
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = entity->colorSpacePrimaries;
    colour.transferCharacteristic = entity->transferCharacteristic;
    colour.lumaChromaMatrix = entity->lumaChromaMatrix;
    colour.videoRange = entity->videoRange;
    ApplyColour(colour);
    SetApproximateGammaAllowed(entity->allowApproximateGamma);
    SetTessalineScalingEnabled(entity->tessalineScaling);
    SetAudioChannelLayoutSelected(entity->audioChannelLayout);
    // The bit rate has to come after the pixel format: a changed format replaces bitRate_ with
    // that format's default, which would overwrite the saved rate if the order were turned round.
    SetBitRate(entity->bitRate);
    return true;
}

void DeckLinkSettingsController::SaveConfiguration(const QString& path)
{
    // Without a card nothing is written, so an existing file is never replaced by an entry whose
    // ID is -1, which LoadSavedConfiguration would reject.
    if (deviceId_ == -1)
        return;
    Configuration::DeckLinkSettingsEntity entity;
    entity.deviceId = deviceId_;
    entity.connectionType = connectionType_;
    entity.displayMode = displayMode_;
    entity.pixelFormat = pixelFormat_;
    entity.audioChannelLayout = audioLayout_;
    const VideoColorCharacteristics colour = GetColorCharacteristicsSelected();
    entity.colorSpacePrimaries = colour.colorSpacePrimaries;
    entity.lumaChromaMatrix = colour.lumaChromaMatrix;
    entity.videoRange = colour.videoRange;
    entity.transferCharacteristic = colour.transferCharacteristic;
    entity.allowApproximateGamma = approximateGamma_;
    entity.tessalineScaling = tessaline_;
    entity.bitRate = bitRate_;
    Configuration::WriteToDisk(entity, path.toStdString());
}

void DeckLinkSettingsController::exportSettings()
{
    const QString path = AskCardSettingsPath(true, tr("Save File"), QString::fromStdString(Configuration::GetFileLocation()),
                                    tr("*.hvc-decklink"));
    if (!path.isEmpty())
        SaveConfiguration(path);
}

void DeckLinkSettingsController::importSettings()
{
    const QString path = AskCardSettingsPath(false, tr("Open File"), QString::fromStdString(Configuration::GetFileLocation()),
                                    tr("*.hvc-decklink"));
    // Loading needs a chosen card, so without one the picked file changes nothing.
    if (!path.isEmpty())
        LoadSavedConfiguration(path);
}

void DeckLinkSettingsController::SetPixelFormatSelected(int format)
{
    // Numbers outside 0 to 6 are dropped without a signal: 7 leaves the format as it is.
    if (format >= 0 && format <= 6)
        SetPixelFormatSelected(static_cast<StreamPixelFormat>(format));
}

void DeckLinkSettingsController::SetPixelFormatSelected(StreamPixelFormat format)
{
    if (!StoreChanged(pixelFormat_, format))
        return;
    // The rate is updated before the format is announced, so a listener to
    // PixelFormatSelectedChanged already reads the matching bit rate.
    ApplyBitRateForQuality();
    Q_EMIT PixelFormatSelectedChanged();
}

// Replaces the bit rate with the default for the current format and picture height; the width is
// fetched but does not count. Without a card, or when the mode's resolution cannot be found, the
// present rate stays.
void DeckLinkSettingsController::ApplyBitRateForQuality()
{
    if (deviceId_ == -1)
        return;
    int width = 0;
    int height = 0;
    if (!DeckLinkUtils::GetDisplayModeResolution(DeckLinkManager::Instance(), static_cast<uint64_t>(deviceId_),
                                                 DeckLinkDeviceMode::Input, displayMode_, width, height))
        return;
    const int kbps = StreamUtils::GetDefaultBitRateForFormat(pixelFormat_, height);
    if (kbps != bitRate_)
        StoreBitRate(kbps);
}

VideoColorCharacteristics DeckLinkSettingsController::GetColorCharacteristicsSelected() const
{
    // Without a preview the colour reads as BT.709 whatever was written, because there is no other
    // place that keeps it.
    return preview_ ? preview_->GetTaggedColorCharacteristics() : VideoColorCharacteristics::BT709();
}

void DeckLinkSettingsController::SetColorCharacteristicsSelected(const VideoColorCharacteristics& colour)
{
    // Comparing first stops the loop that could arise when the preview's colour signal, passed on
    // by this form, leads a listener to write the same colour back.
    if (colour == GetColorCharacteristicsSelected())
        return;
    if (preview_)
        preview_->SetTaggedColorCharacteristics(colour);
    Q_EMIT ColorCharacteristicsSelectedChanged();
}

void DeckLinkSettingsController::ApplyColour(const VideoColorCharacteristics& colour)
{
    // The preset is found from primaries and transfer alone; matrix and range play no part in it.
    const PredefinedColorCodePoints preset =
        StreamUIUtils::GetPredefinedColorCodePoints(colour.colorSpacePrimaries, colour.transferCharacteristic);
    if (preset != preset_)
        SetPredefinedColorCodePointsSelected(preset);
    // The full colour is written last, so all four fields end up as given, whatever choosing the
    // preset did to them.
    SetColorCharacteristicsSelected(colour);
}

void DeckLinkSettingsController::SetQualityEnhancementEnabled(bool enabled)
{
    if (StoreChanged(enhanceQuality_, enabled))
        Q_EMIT EnableQualityEnhancementChanged();
}

void DeckLinkSettingsController::SetAudioChannelLayoutSelected(int layout)
{
    // A layout outside the accepted set, such as 3, is ignored and the present one stays.
    if (IsCardChannelLayout(layout))
        SetAudioChannelLayoutSelected(static_cast<StreamAudioChannelLayout>(layout));
}

void DeckLinkSettingsController::SetAudioChannelLayoutSelected(StreamAudioChannelLayout layout)
{
    if (StoreChanged(audioLayout_, layout))
        Q_EMIT AudioChannelLayoutSelectedChanged();
}

int DeckLinkSettingsController::GetBitRateLimitMin() { return StreamUIUtils::GetDefaultMinBitRate(); }

int DeckLinkSettingsController::GetBitRateLimitMax() { return StreamUIUtils::GetDefaultMaxBitRate(); }

void DeckLinkSettingsController::SetBitRate(int kbps)
{
    // The comparison uses the value before clamping. With the rate at the maximum M, asking for M
    // + 1 stores M again but still signals, so a control showing the refused number can read back
    // the one in force.
    if (kbps != bitRate_)
        StoreBitRate(kbps);
}

// SetBitRate and ApplyBitRateForQuality both end here, so user input, saved files and computed
// defaults all pass the same limits.
void DeckLinkSettingsController::StoreBitRate(int kbps)
{
    bitRate_ = ClampCardBitRate(kbps);
    Q_EMIT BitRateChanged();
}

QString DeckLinkSettingsController::GetDeviceLabel() const
{
    for (const OptionItem* item : deviceList_) {
        if (item->GetValue() == deviceId_)
            return item->GetName();
    }
    // Empty when no card is chosen or the chosen one is no longer in the delivered list.
    return {};
}

QString DeckLinkSettingsController::GetDisplayModeLabel() const
{
    return QString::fromStdString(DeckLinkUtils::GetDisplayModeName(displayMode_));
}

QString DeckLinkSettingsController::GetLumaChromaMatrixLabel() const
{
    return QString::fromStdString(GetLumaChromaMatrixName(GetColorCharacteristicsSelected().lumaChromaMatrix));
}

QString DeckLinkSettingsController::GetResolutionLabel() const
{
    int width = 0;
    int height = 0;
    // A size counts only when the lookup succeeds and both sides are non-zero; otherwise the label
    // is two dashes.
    if (deviceId_ != -1 &&
        DeckLinkUtils::GetDisplayModeResolution(DeckLinkManager::Instance(), static_cast<uint64_t>(deviceId_),
                                                DeckLinkDeviceMode::Input, displayMode_, width, height) &&
        width != 0 && height != 0)
        return QStringLiteral("%1 \u00d7 %2").arg(width).arg(height);
    return QStringLiteral("--");
}

QString DeckLinkSettingsController::GetFrameRateLabel() const
{
    // Stays in use only when no card is chosen, giving "30.00 fps". With a card, a failed lookup
    // or a rate of 0 gives dashes, and 30000/1001 shows as "29.97 fps".
    double rate = 30;
    if (deviceId_ != -1 &&
        (!DeckLinkUtils::GetInputDisplayModeFrameRate(DeckLinkManager::Instance(), static_cast<uint64_t>(deviceId_),
                                                      displayMode_, rate) ||
         rate == 0))
        return QStringLiteral("--");
    return QStringLiteral("%1 fps").arg(rate, 0, 'f', 2);
}

QString DeckLinkSettingsController::GetPixelFormatLabel() const
{
    return QString::fromStdString(StreamUtils::GetStreamPixelFormatName(pixelFormat_));
}

DeckLinkStreamSettings DeckLinkSettingsController::MakeStreamSettings() const
{
    DeckLinkStreamSettings record;
    // Card IDs are held as int; the record's is 64 bits, sign-extended.
    record.deviceID = static_cast<uint64_t>(static_cast<int64_t>(deviceId_));
    record.connectionType = connectionType_;
    record.displayMode = displayMode_;
    record.video.pixelFormat = pixelFormat_;
    record.video.colorCharacteristics = GetColorCharacteristicsSelected();
    record.video.allowApproximateGamma = approximateGamma_;
    record.video.enableTessaline = tessaline_;
    record.video.enhanceQuality = enhanceQuality_;
    record.audio.channelLayout = audioLayout_;
    // Rates are held in kbit/s and the record takes them times 1000: 6000 becomes 6000000. The
    // minimum is the general lower limit rather than a user's choice.
    record.minBitRate = GetBitRateLimitMin() * 1000;
    record.maxBitRate = bitRate_ * 1000;
    return record;
}

void DeckLinkSettingsController::StartVideoViewIntegrationCapture()
{
    const auto host = host_.lock();
    if (deviceId_ == -1 || !host)
        return;
    // A restart replaces the running one; its item and registration go first.
    StopVideoViewIntegrationCapture();
    FreeIntegrationPreview();
    // The item has no QML parent; the unique_ptr owns it while the host is given only the raw
    // pointer. The registration therefore has to end before the item does.
    integrationPreview_ = std::make_unique<SourcePreview>();
    integrationIndex_ = host->AddSourcePreview(integrationPreview_.get());
    if (integrationIndex_ < 0) {
        LOG(Logger::Warning, kCategory, "Invalid video view ID requested: %d", integrationIndex_);
        FreeIntegrationPreview();
        return;
    }
    // The ID depends only on the index and the stream type, so StopVideoViewIntegrationCapture can
    // rebuild it from integrationIndex_ without storing it.
    const std::string streamId = StreamUtils::GetStreamIDForVideoView(integrationIndex_, StreamType::DeckLink);
    integrationPreview_->SetStreamID(streamId);
    DeckLinkStreamSettings settings = MakeStreamSettings();
    // Minimum and maximum are made equal, which pins the rate: at 6000 kbit/s both are 6000000.
    // Only this local copy changes, so the main preview and the published stream keep their range.
    settings.minBitRate = settings.maxBitRate;
    if (!VideoRoom::Instance()->GetOutgoingStreamManager()->StartCapture(streamId, settings, false)) {
        LOG(Logger::Warning, kCategory, "The integration capture of card %d did not start", deviceId_);
        // The failed start is ended too while the ID is still registered; only then are the index
        // and the item released.
        VideoRoom::Instance()->GetOutgoingStreamManager()->EndCapture(streamId, true);
        FreeIntegrationPreview();
        // Torn down again: the window must not take a capture that is not there for a running one.
        Q_EMIT SettingLabelsChanged();
        return;
    }
    Q_EMIT SettingLabelsChanged();
    Q_EMIT IntegrationVideoViewStarted();
}

// Does nothing when no integration view is registered, so it may be called repeatedly. With the
// host gone it leaves the item in place, and the next start that has a host or the destructor
// frees it.
void DeckLinkSettingsController::StopVideoViewIntegrationCapture()
{
    if (integrationIndex_ < 0 || host_.expired())
        return;
    // The capture ends first because its ID is built from the index, which FreeIntegrationPreview
    // sets back to -1.
    VideoRoom::Instance()->GetOutgoingStreamManager()->EndCapture(
        StreamUtils::GetStreamIDForVideoView(integrationIndex_, StreamType::DeckLink), true);
    FreeIntegrationPreview();
}

// Releases the registration and the item but does not end a capture; callers that started one do
// that beforehand. It can be called at any time, since an index of -1 skips the room and resetting
// an empty pointer has no effect.
void DeckLinkSettingsController::FreeIntegrationPreview()
{
    if (integrationIndex_ >= 0) {
        // The host drops its entry before the item is destroyed below, so it is not left with a
        // pointer to a deleted preview. If the host is already gone, only the item remains to be
        // freed.
        if (const auto room = host_.lock())
            room->DeleteSourcePreview(integrationIndex_);
    }
    integrationIndex_ = -1;
    integrationPreview_.reset();
}
