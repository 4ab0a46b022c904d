/*
 * Holds the editable settings of an editor source and reconciles three inputs: what the user
 * picks, what a settings file holds and what the source's metadata reports. Metadata first updates
 * the source values, then fills fields that are unset or marked as following the source, unless
 * settingsOverriddenByUser_ says the present choices stand. Setters signal when a value changes,
 * and the owner restarts its preview on those signals, so needless ones are avoided. Source lists
 * and frame metadata arrive through callbacks that post to this object's thread, where the state
 * is read and changed. Specialization and preview are to be set before Init.
 */
#include "modules/StreamModals/OVL/OVLSettingsController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <QFileDialog>
#include <QMetaObject>

#include "Version.h"
#include "audio/AudioUtils.h"
#include "capture/StreamUtils.h"
#include "capture/editor/OVLUtils.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "log/Logger.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

using namespace Halvoren;

namespace {

constexpr char kCategory[] = "OVLSettingsController";
constexpr uint64_t kNoListener = UINT64_MAX;

// The lists own their items; clearing straight after the delete leaves no dangling pointers for
// the next rebuild or the destructor.
void DeleteAll(auto& list)
{
    qDeleteAll(list);
    list.clear();
}

double ClampFrameRate(double rate)
{
    return rate == 0.0 ? 0.0 : std::clamp(rate, 1.0, 60.0);
}

int ClampBitRate(int kbps)
{
    return std::clamp(kbps, StreamUIUtils::GetDefaultMinBitRate(), StreamUIUtils::GetDefaultMaxBitRate());
}

bool ListHas(const QList<OptionItem*>& list, int value)
{
    return std::any_of(list.begin(), list.end(), [value](const OptionItem* item) { return item->GetValue() == value; });
}

std::shared_ptr<OutgoingStreamManager> Manager()
{
    const auto room = VideoRoom::Instance();
    return room ? room->GetOutgoingStreamManager() : nullptr;
}

// Only the low byte counts, and the caller casts that same byte: 258 is taken as 2. The gaps, such
// as 0, 3 and 13 to 21, are refused.
bool IsPrimaries(int value)
{
    const int v = value & 0xff;
    return v == 1 || v == 2 || (v >= 4 && v <= 12) || v == 22;
}

bool IsTransfer(int value)
{
    const int v = value & 0xff;
    return v == 1 || v == 2 || (v >= 4 && v <= 18) || v == 64;
}

// Compared whole, not by its low byte, because -1 is a valid choice here: "Default for source".
bool IsLayout(int value)
{
    return value == -1 || value == 0 || value == 1 || value == 2 || value == 6 || value == 8;
}

} // namespace

OVLSettingsController::OVLSettingsController(QQuickItem* parent) : QQuickItem(parent)
{
    resolutionList_ = StreamUIUtils::CreateResolutionList(true);
    frameRateList_ = StreamUIUtils::CreateFrameRateList(true);
    pixelFormatList_ = StreamUIUtils::CreatePixelFormatList(true);
    videoRangeList_ = StreamUIUtils::CreateVideoRangeList();
    primariesList_ = StreamUIUtils::CreateColorSpacePrimariesList();
    transferList_ = StreamUIUtils::CreateTransferCharacteristicsList(false);
    // These two lists depend on the source and are rebuilt when its metadata changes; those above
    // stay as they are for the object's life.
    RebuildPresetList();
    RebuildAudioLayoutList();
}

OVLSettingsController::~OVLSettingsController()
{
    // Comes first, so that no further list is requested for an object whose items are about to be
    // deleted.
    StopSourceDiscovery();
    disconnect(this, nullptr, this, nullptr);
    DeleteAll(sources_);
    DeleteAll(resolutionList_);
    DeleteAll(frameRateList_);
    DeleteAll(pixelFormatList_);
    DeleteAll(videoRangeList_);
    DeleteAll(primariesList_);
    DeleteAll(transferList_);
    DeleteAll(presetList_);
    DeleteAll(audioLayoutList_);
}

// Source lists arrive queued, so on a first call the saved settings are loaded before any source
// is known; the saved ID is remembered and UpdateSources picks it later. The signals afterwards
// announce the values even where loading changed nothing.
void OVLSettingsController::Init()
{
    StartSourceDiscovery();
    LoadSavedConfiguration({});
    Q_EMIT ResolutionChanged();
    Q_EMIT FrameRateChanged();
    Q_EMIT PixelFormatChanged();
    Q_EMIT ColorCharacteristicsChanged();
    Q_EMIT AllowApproximateGammaChanged();
    Q_EMIT EnableTessalineScalingChanged();
    Q_EMIT EnableQualityEnhancementChanged();
    Q_EMIT AudioChannelLayoutChanged();
    Q_EMIT BitRateChanged();
}

void OVLSettingsController::SetSourcePreview(SourcePreview* preview)
{
    preview_ = preview;
}

SourcePreview* OVLSettingsController::GetSourcePreview() const
{
    return preview_.data();
}

void OVLSettingsController::StartSourceDiscovery()
{
    // A second call keeps the running listener. Without a room the ID stays at kNoListener, so a
    // later call can still start the discovery.
    if (discoveryListenerId_ == kNoListener) {
        if (const auto manager = Manager()) {
            // Discovery thread: copy, then hand the list to this object's thread. A list still queued
            // when this listener stops is dropped there: it would replace whatever was set since.
            QPointer<OVLSettingsController> self(this);
            // The callback carries the number of its own start. If a start makes it 1 and the stop
            // makes it 2, a list still queued with 1 no longer matches and is ignored.
            const uint64_t generation = ++discoveryGeneration_;
            const auto onList = [self, generation](const std::vector<OVLSourceInfo>& list) {
                QMetaObject::invokeMethod(
                    self.data(), [self, generation, copy = list] {
                        if (self && self->discoveryGeneration_ == generation)
                            self->UpdateSources(copy);
                    },
                    Qt::QueuedConnection);
            };
            discoveryListenerId_ = manager->StartOVLSourceDiscovery(onList);
        }
    }
    Q_EMIT StartStreamEnabledChanged();
}

// The listener ID and the generation are moved on even when the room has already gone, so a later
// start registers afresh.
void OVLSettingsController::StopSourceDiscovery()
{
    if (discoveryListenerId_ == kNoListener)
        return;
    if (const auto manager = Manager())
        manager->StopOVLSourceDiscovery(discoveryListenerId_);
    discoveryListenerId_ = kNoListener;
    ++discoveryGeneration_;
}

// Filters the list by specialization and then settles the selection: a selected source still
// present stays, otherwise the saved one is taken, otherwise the first. With A and B listed,
// nothing selected and B saved, B is chosen; if neither the selected nor the saved one is there, A
// is.
void OVLSettingsController::UpdateSources(const std::vector<OVLSourceInfo>& list)
{
    std::vector<OVLSourceInfo> kept;
    bool selectionKept = false;
    bool savedKept = false;
    const std::string selected = sourceIdSelected_.toStdString();
    const std::string saved = savedSourceId_.toStdString();
    for (const OVLSourceInfo& info : list) {
        if (specialization_ == OVLSpecialization::PremierePro && info.type != kOVLSourcePremierePro)
            continue;
        if (specialization_ == OVLSpecialization::Avid && info.type != kOVLSourceAvid)
            continue;
        selectionKept = selectionKept || info.id == selected;
        // The empty test keeps an unset saved ID from ever counting as found.
        savedKept = savedKept || (!saved.empty() && info.id == saved);
        kept.push_back(info);
    }
    // Replaced before SourceIdChanged goes out, because its listeners look the new source up
    // through GetSourceInfo.
    SetSources(kept);
    // An empty list keeps the selection, so a source that drops out for a moment is still the
    // chosen one when it returns.
    if (selectionKept || kept.empty())
        return;
    const QString next = savedKept ? savedSourceId_ : QString::fromStdString(kept.front().id);
    if (next != sourceIdSelected_) {
        sourceIdSelected_ = next;
        Q_EMIT SourceIdChanged();
    }
}

// Keeps two views of the same list in step: the infos answer lookups by ID, the items feed the
// form.
void OVLSettingsController::SetSources(const std::vector<OVLSourceInfo>& list)
{
    sourceInfos_ = list;
    DeleteAll(sources_);
    for (const OVLSourceInfo& info : list)
        sources_.append(new OVLSourceItem(QString::fromStdString(info.name), QString::fromStdString(info.id), info.type));
    Q_EMIT SourcesListChanged();
}

// Returns a copy, so the result stays valid when the next discovery list replaces the infos.
std::optional<OVLSourceInfo> OVLSettingsController::GetSourceInfo(const QString& id) const
{
    const std::string key = id.toStdString();
    for (const OVLSourceInfo& info : sourceInfos_) {
        if (info.id == key)
            return info;
    }
    return std::nullopt;
}

// The current list is not filtered again; the new value takes effect with the next UpdateSources.
void OVLSettingsController::SetSpecialization(OVLSpecialization specialization)
{
    specialization_ = specialization;
    Q_EMIT SpecializationChanged();
}

// The ID is not checked against the list here; an unknown one shows up later as an empty
// GetSourceInfo.
void OVLSettingsController::SetSourceId(const QString& id)
{
    if (id == sourceIdSelected_)
        return;
    sourceIdSelected_ = id;
    Q_EMIT SourceIdChanged();
}

// Zero stands for the source's resolution and sets the follow flag; another value clears it. The
// default bit rate is worked out after the assignment because it depends on the new resolution.
void OVLSettingsController::ApplyResolution(int value)
{
    resolutionFollowsSource_ = value == 0;
    resolutionSelected_ = static_cast<StreamVideoResolution>(value);
    ApplyDefaultBitRate();
    Q_EMIT ResolutionChanged();
}

void OVLSettingsController::SetResolution(StreamVideoResolution resolution)
{
    if (resolution == resolutionSelected_)
        return;
    const bool follows = resolution == 0;
    // For zero the source's own value is applied, say 1080. ApplyResolution sees a nonzero number
    // and clears the follow flag, so the flag is put back on the next line.
    ApplyResolution(follows ? sourceResolution_ : resolution);
    resolutionFollowsSource_ = follows;
}

// Zero takes the source's rate as reported: with a source at 59.94 the selection becomes 59.94 and
// is marked as following. An explicit 120 is limited to 60.
void OVLSettingsController::ApplyFrameRate(double rate)
{
    frameRateFollowsSource_ = rate == 0.0;
    frameRateSelected_ = rate == 0.0 ? sourceFrameRate_ : ClampFrameRate(rate);
    Q_EMIT FrameRateChanged();
}

void OVLSettingsController::SetFrameRate(double rate)
{
    if (rate == frameRateSelected_)
        return;
    ApplyFrameRate(rate);
}

// Formats the rate with two decimals and in the shortest exact form, then takes the shorter text:
// 24 gives "24" rather than "24.00", while 23.976023976 gives "23.98". std::to_chars writes no
// terminator, hence the strings are built from the returned end pointers.
QString OVLSettingsController::GetFrameRateString() const
{
    char fixed[64];
    char shortest[64];
    const auto f = std::to_chars(fixed, fixed + sizeof fixed, frameRateSelected_, std::chars_format::fixed, 2);
    const auto s = std::to_chars(shortest, shortest + sizeof shortest, frameRateSelected_);
    const std::string a(fixed, f.ptr);
    const std::string b(shortest, s.ptr);
    return QString::fromStdString(a.size() < b.size() ? a : b);
}

// The source's format replaces zero in here, so unlike the resolution the follow flag is right
// after one step. The default bit rate needs the new format and therefore comes after it.
void OVLSettingsController::ApplyPixelFormat(int value)
{
    pixelFormatFollowsSource_ = value == 0;
    pixelFormatSelected_ = static_cast<StreamPixelFormat>(value == 0 ? sourcePixelFormat_ : value);
    ApplyDefaultBitRate();
    Q_EMIT PixelFormatChanged();
}

void OVLSettingsController::SetPixelFormat(StreamPixelFormat format)
{
    if (format == pixelFormatSelected_)
        return;
    ApplyPixelFormat(format);
}

// The form passes plain integers, so the range is checked before the cast to the enum.
void OVLSettingsController::SetPixelFormatInt(int format)
{
    if (format < 0 || format > 6) {
        LOG(Logger::Warning, kCategory, "Tried to set pixel format to nonexistent value: %i", format);
        return;
    }
    SetPixelFormat(static_cast<StreamPixelFormat>(format));
}

bool OVLSettingsController::PresetListed(int preset) const
{
    return ListHas(presetList_, preset);
}

bool OVLSettingsController::AudioLayoutListed(int layout) const
{
    return ListHas(audioLayoutList_, layout);
}

// Gives the colour that is in effect. A listed preset wins over the individual fields, except for
// the video range, which is always the selected one. A preset the source's list no longer offers,
// such as PQ with an HLG source, is passed over in favour of the fields.
VideoColorCharacteristics OVLSettingsController::GetColorCharacteristics() const
{
    if (selectedPreset_ != PredefinedColorCodePoints::Custom && PresetListed(static_cast<int>(selectedPreset_))) {
        VideoColorCharacteristics colour = StreamUIUtils::GetPredefinedColorCharacteristics(selectedPreset_);
        colour.videoRange = selectedColor_.videoRange;
        return colour;
    }
    return selectedColor_;
}

// An unlisted preset is shown as Custom but stays stored, so it counts again once the list offers
// it.
PredefinedColorCodePoints OVLSettingsController::GetPredefinedColorCodePoints() const
{
    return PresetListed(static_cast<int>(selectedPreset_)) ? selectedPreset_ : PredefinedColorCodePoints::Custom;
}

// False for an unlisted source too, so the range cannot be changed until the source is known.
bool OVLSettingsController::CanSelectVideoRange() const
{
    const auto info = GetSourceInfo(sourceIdSelected_);
    return info && info->type != kOVLSourceAvid && info->type != kOVLSourcePremierePro;
}

void OVLSettingsController::AssignColor(VideoColorCharacteristics colour)
{
    if (colour == selectedColor_)
        return;
    if (!CanSelectVideoRange())
        colour.videoRange = selectedColor_.videoRange;
    // Compared again because putting the old range back can make the colours equal; a signal then
    // would restart the preview for nothing.
    if (colour == selectedColor_)
        return;
    selectedColor_ = colour;
    Q_EMIT ColorCharacteristicsChanged();
}

// Switching to Custom starts from the values of the preset just left, so the user edits from
// there. The preset is stored before AssignColor, whose signal makes listeners read the effective
// colour.
void OVLSettingsController::SetPredefinedColorCodePoints(PredefinedColorCodePoints preset)
{
    if (preset == selectedPreset_)
        return;
    VideoColorCharacteristics target = StreamUIUtils::GetPredefinedColorCharacteristics(
        preset == PredefinedColorCodePoints::Custom ? selectedPreset_ : preset);
    target.videoRange = selectedColor_.videoRange;
    selectedPreset_ = preset;
    AssignColor(target);
}

void OVLSettingsController::SetPredefinedColorCodePointsInt(int preset)
{
    if (preset < 0 || preset > 7) {
        LOG(Logger::Warning, kCategory, "Tried to set color code points to nonexistent value: %i", preset);
        return;
    }
    SetPredefinedColorCodePoints(static_cast<PredefinedColorCodePoints>(preset));
}

// The preset is found from primaries and transfer alone, and its setter writes the preset's own
// matrix into the selected colour. AssignColor afterwards puts in the colour as given.
void OVLSettingsController::SetAllColorSettings(const VideoColorCharacteristics& colour)
{
    const PredefinedColorCodePoints preset =
        StreamUIUtils::GetPredefinedColorCodePoints(colour.colorSpacePrimaries, colour.transferCharacteristic);
    if (preset != selectedPreset_)
        SetPredefinedColorCodePoints(preset);
    AssignColor(colour);
}

// Changes the field but not the preset, so it affects the effective colour just while no listed
// preset is selected. The matrix is left as it was.
void OVLSettingsController::SetColorSpacePrimaries(ColorSpacePrimaries primaries)
{
    if (primaries == selectedColor_.colorSpacePrimaries)
        return;
    selectedColor_.colorSpacePrimaries = primaries;
    Q_EMIT ColorCharacteristicsChanged();
}

void OVLSettingsController::SetColorSpacePrimariesInt(int primaries)
{
    if (!IsPrimaries(primaries)) {
        LOG(Logger::Warning, kCategory, "Tried to set color space primaries to nonexistent value: %i", primaries);
        return;
    }
    SetColorSpacePrimaries(static_cast<ColorSpacePrimaries>(primaries & 0xff));
}

void OVLSettingsController::SetTransferCharacteristic(TransferCharacteristic transfer)
{
    if (transfer == selectedColor_.transferCharacteristic)
        return;
    selectedColor_.transferCharacteristic = transfer;
    Q_EMIT ColorCharacteristicsChanged();
}

void OVLSettingsController::SetTransferCharacteristicInt(int transfer)
{
    if (!IsTransfer(transfer)) {
        LOG(Logger::Warning, kCategory, "Tried to set transfer function to nonexistent value: %i", transfer);
        return;
    }
    SetTransferCharacteristic(static_cast<TransferCharacteristic>(transfer & 0xff));
}

// Silently ignored when the source does not let the range be chosen.
void OVLSettingsController::SetVideoRange(VideoRange range)
{
    if (range == selectedColor_.videoRange || !CanSelectVideoRange())
        return;
    selectedColor_.videoRange = range;
    Q_EMIT ColorCharacteristicsChanged();
}

void OVLSettingsController::SetVideoRangeInt(int range)
{
    if ((range & 0xff) > 2) {
        LOG(Logger::Warning, kCategory, "Tried to set video range to nonexistent value: %i", range);
        return;
    }
    SetVideoRange(static_cast<VideoRange>(range & 0xff));
}

void OVLSettingsController::SetApproximateGammaAllowed(bool on)
{
    if (on == allowApproximateGamma_)
        return;
    allowApproximateGamma_ = on;
    Q_EMIT AllowApproximateGammaChanged();
}

void OVLSettingsController::SetTessalineScalingEnabled(bool on)
{
    if (on == enableTessalineScaling_)
        return;
    enableTessalineScaling_ = on;
    Q_EMIT EnableTessalineScalingChanged();
}

// A choice the source cannot supply gives way to the source's layout: with 7.1 selected and a
// stereo source this returns stereo. The choice itself is kept and applies again when it is
// listed.
StreamAudioChannelLayout OVLSettingsController::GetAudioChannelLayout() const
{
    return AudioLayoutListed(audioChannelLayoutSelected_) ? audioChannelLayoutSelected_ : sourceAudioChannelLayout_;
}

// -1 takes the source's layout and marks the field as following; zero is a real choice here,
// meaning no audio.
void OVLSettingsController::ApplyAudioLayout(int value)
{
    audioLayoutFollowsSource_ = value == -1;
    audioChannelLayoutSelected_ = static_cast<StreamAudioChannelLayout>(value == -1 ? sourceAudioChannelLayout_ : value);
    Q_EMIT AudioChannelLayoutChanged();
}

void OVLSettingsController::SetAudioChannelLayout(StreamAudioChannelLayout layout)
{
    if (layout == audioChannelLayoutSelected_)
        return;
    ApplyAudioLayout(layout);
}

void OVLSettingsController::SetAudioChannelLayoutInt(int layout)
{
    if (!IsLayout(layout)) {
        LOG(Logger::Warning, kCategory, "Tried to set audio channel layout to nonexistent value: %i", layout);
        return;
    }
    SetAudioChannelLayout(static_cast<StreamAudioChannelLayout>(layout));
}

// Refused while a loaded bit rate is held. The second comparison catches values that clamp to the
// present one, so they raise no signal.
void OVLSettingsController::SetBitRate(int kbps)
{
    if (kbps == bitRate_ || bitRateHeld_)
        return;
    const int clamped = ClampBitRate(kbps);
    if (clamped == bitRate_)
        return;
    bitRate_ = clamped;
    Q_EMIT BitRateChanged();
}

void OVLSettingsController::SetBitRateByUser(int kbps)
{
    // Set even if the value is then refused or unchanged: from now on a new resolution or format
    // no longer brings its default bit rate.
    bitRateSetByUser_ = true;
    SetBitRate(kbps);
}

void OVLSettingsController::ApplyDefaultBitRate()
{
    if (!bitRateSetByUser_)
        SetBitRate(StreamUtils::GetDefaultBitRateForFormat(pixelFormatSelected_, resolutionSelected_));
}

// Generates setters that signal on a real change, which keeps two-way bindings from looping.
#define HV_FLAG_SETTER(Name, member, Signal) \
    void OVLSettingsController::Name(bool on) \
    { \
        if (on == member) \
            return; \
        member = on; \
        Q_EMIT Signal(); \
    }
HV_FLAG_SETTER(SetOptimizeTransport, optimizeTransport_, OptimizeTransportChanged)
HV_FLAG_SETTER(SetFrameSyncEnabled, enableFrameSync_, EnableFrameSyncChanged)
HV_FLAG_SETTER(SetQualityEnhancementEnabled, enhanceQuality_, EnableQualityEnhancementChanged)
HV_FLAG_SETTER(SetSettingsOverriddenByUser, settingsOverriddenByUser_, SettingsOverriddenByUserChanged)
HV_FLAG_SETTER(SetShowUpdateSettingsMessage, showUpdateSettingsMessage_, ShowUpdateSettingsMessageChanged)
#undef HV_FLAG_SETTER

void OVLSettingsController::RebuildPresetList()
{
    // The offer follows the transfer function the source reports: PQ presets need a PQ source, the
    // HLG preset an HLG one, and an unspecified transfer allows both. A PQ source thus gets five
    // entries, without HLG.
    DeleteAll(presetList_);
    using P = PredefinedColorCodePoints;
    const TransferCharacteristic t = sourceColor_.transferCharacteristic;
    const bool unspecified = t == TransferCharacteristic::Unspecified;
    const bool pq = unspecified || t == TransferCharacteristic::SMPTE_ST2084;
    const bool hlg = unspecified || t == TransferCharacteristic::ARIB_STD_B67;
    std::vector<std::pair<QString, int>> entries{{u"Rec. 709 / Gamma 2.4"_qs, static_cast<int>(P::Rec709Gamma24)}};
    if (pq)
        entries.push_back({u"P3-D65 / PQ (ST 2084)"_qs, static_cast<int>(P::P3D65PQ)});
    entries.push_back({u"Rec. 2020 / Gamma 2.4"_qs, static_cast<int>(P::Rec2020Gamma24)});
    if (pq)
        entries.push_back({u"Rec. 2020 / PQ (ST 2084)"_qs, static_cast<int>(P::Rec2020PQ)});
    if (hlg)
        entries.push_back({u"Rec. 2020 / HLG"_qs, static_cast<int>(P::Rec2020HLG)});
    entries.push_back({u"Custom"_qs, static_cast<int>(P::Custom)});
    presetList_ = StreamUIUtils::CreateOptionList<OptionItem>(entries);
}

void OVLSettingsController::RebuildAudioLayoutList()
{
    DeleteAll(audioLayoutList_);
    // An unset layout counts as 32 channels, so the list offers stereo, 5.1 and 7.1 until the
    // source is known.
    const int n = sourceAudioChannelLayout_ == StreamAudioChannelLayoutUnset
                      ? 32
                      : AudioUtils::GetChannelCountForLayout(sourceAudioChannelLayout_);
    std::vector<std::pair<QString, int>> entries{{u"Default for source"_qs, -1},
        {StreamUIUtils::GetStreamAudioChannelLayoutName(StreamAudioChannelLayoutNone), 0}};
    const auto add = [&entries](StreamAudioChannelLayout layout) {
        entries.push_back({StreamUIUtils::GetStreamAudioChannelLayoutName(layout), layout});
    };
    // Mono is offered for exactly one channel. Six channels give the two fixed entries, stereo and
    // 5.1.
    if (n == 1)
        add(StreamAudioChannelLayoutMono);
    if (n > 1)
        add(StreamAudioChannelLayoutStereo);
    if (n >= 6)
        add(StreamAudioChannelLayout5_1);
    if (n >= 8)
        add(StreamAudioChannelLayout7_1);
    audioLayoutList_ = StreamUIUtils::CreateOptionList<OptionItem>(entries);
}

// Picks the listed value closest to the picture's height. On a tie the earlier entry stays, as the
// comparison is strict: 900 lines are 180 from both 720 and 1080. With an empty list the result is
// 720p.
int OVLSettingsController::GetDefaultResolution(const OVLMetadata& metadata) const
{
    // "Default for source" (0) takes part too: a picture under 240 lines is sent at its own size.
    int best = -1;
    int bestDistance = 0;
    for (const OptionItem* item : resolutionList_) {
        const int distance = std::abs(item->GetValue() - metadata.video.height);
        if (best < 0 || distance < bestDistance) {
            best = item->GetValue();
            bestDistance = distance;
        }
    }
    return best < 0 ? k720p : best;
}

// Decided by the primaries alone: the wide-gamut ones get 10 bits, whatever depth the source's own
// pixel format has.
int OVLSettingsController::GetDefaultPixelFormat(const OVLMetadata& metadata)
{
    switch (metadata.video.colorCharacteristics.colorSpacePrimaries) {
    case ColorSpacePrimaries::BT2020:
    case ColorSpacePrimaries::SMPTE_ST428:
    case ColorSpacePrimaries::SMPTE_RP431:
    case ColorSpacePrimaries::SMPTE_EG432:
        return kStreamPixelFormat10Bit420;
    default:
        return kStreamPixelFormat8Bit420;
    }
}

VideoColorCharacteristics OVLSettingsController::GetDefaultColorCharacteristics(const OVLMetadata& metadata)
{
    const VideoColorCharacteristics& m = metadata.video.colorCharacteristics;
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries =
        m.colorSpacePrimaries == ColorSpacePrimaries::Unspecified ? ColorSpacePrimaries::BT709 : m.colorSpacePrimaries;
    colour.transferCharacteristic = m.transferCharacteristic == TransferCharacteristic::Unspecified
                                        ? TransferCharacteristic::BT709
                                        : m.transferCharacteristic;
    // Uses the primaries already filled in above, so a source that reports nothing gets the matrix
    // that belongs to BT.709.
    colour.lumaChromaMatrix = m.lumaChromaMatrix == LumaChromaMatrix::Unspecified
                                  ? GetLumaChromaMatrixForPrimaries(colour.colorSpacePrimaries)
                                  : m.lumaChromaMatrix;
    colour.videoRange = m.videoRange == VideoRange::Unspecified ? VideoRange::Limited : m.videoRange;
    colour.hdrMetadata.reset();
    return colour;
}

void OVLSettingsController::UpdateSourceColorCharacteristics(const OVLMetadata& metadata)
{
    if (metadata.video.colorCharacteristics == sourceColor_)
        return;
    sourceColor_ = metadata.video.colorCharacteristics;
    sourceDefaultColor_ = GetDefaultColorCharacteristics(metadata);
    // Rebuilt before the colour is assigned, because the effective colour depends on whether the
    // preset is listed.
    RebuildPresetList();
    Q_EMIT PredefinedColorCodePointsListChanged();
    // The user's colour stands, apart from a range that cannot be chosen and so has to follow the
    // source. The signal goes out regardless, as the new preset list alone can change the
    // effective colour.
    if (settingsOverriddenByUser_) {
        if (!CanSelectVideoRange())
            selectedColor_.videoRange = sourceDefaultColor_.videoRange;
        Q_EMIT ColorCharacteristicsChanged();
    } else {
        SetAllColorSettings(sourceDefaultColor_);
    }
}

void OVLSettingsController::UpdateSourceAudioChannelLayout(const OVLMetadata& metadata)
{
    // A source without valid audio counts as having no channels rather than an unknown layout.
    const StreamAudioChannelLayout layout = metadata.audio.valid ? metadata.audio.channelLayout
                                                                 : StreamAudioChannelLayoutNone;
    if (layout == sourceAudioChannelLayout_)
        return;
    sourceAudioChannelLayout_ = layout;
    RebuildAudioLayoutList();
    Q_EMIT AudioChannelLayoutListChanged();
    if ((audioChannelLayoutSelected_ == StreamAudioChannelLayoutUnset || audioLayoutFollowsSource_) &&
        !settingsOverriddenByUser_ && audioChannelLayoutSelected_ != layout) {
        audioLayoutFollowsSource_ = layout == StreamAudioChannelLayoutUnset;
        audioChannelLayoutSelected_ = layout;
    }
    // Sent even if the selection stayed, since GetAudioChannelLayout also depends on the list and
    // the source's layout.
    Q_EMIT AudioChannelLayoutChanged();
}

std::optional<OVLMetadata> OVLSettingsController::CurrentPreviewMetadata() const
{
    return preview_ ? preview_->GetCurrentOVLMetadata() : std::nullopt;
}

// The signal carries no data, so the current metadata is read back from the preview; without a
// preview nothing happens.
void OVLSettingsController::OnMetadataChanged()
{
    if (const auto m = CurrentPreviewMetadata())
        ApplySourceMetadata(*m);
}

void OVLSettingsController::OnContentIDChanged()
{
    if (const auto m = CurrentPreviewMetadata())
        ApplyContentID(*m);
}

// Records what the source delivers, then fills the fields that are unset or following, unless the
// user's settings take precedence. While updatingMetadata_ is set, the owner puts its preview
// restart off; the single SettingsChanged at the end makes up for it.
void OVLSettingsController::ApplySourceMetadata(const OVLMetadata& m)
{
    if (!m.video.valid)
        return;
    updatingMetadata_ = true;
    const bool overridden = settingsOverriddenByUser_;

    sourceResolution_ = GetDefaultResolution(m);
    if ((resolutionSelected_ == 0 || resolutionFollowsSource_) && !overridden && sourceResolution_ != resolutionSelected_)
        ApplyResolution(sourceResolution_);

    sourceFrameRate_ = m.video.frameRate;
    if ((frameRateSelected_ == 0.0 || frameRateFollowsSource_) && !overridden && sourceFrameRate_ != frameRateSelected_) {
        frameRateFollowsSource_ = sourceFrameRate_ == 0.0;
        // Clamped for the selection, while sourceFrameRate_ keeps the reported value: a 120 fps
        // source is recorded as 120 and selected as 60.
        frameRateSelected_ = ClampFrameRate(sourceFrameRate_);
        Q_EMIT FrameRateChanged();
    }

    sourcePixelFormat_ = static_cast<StreamPixelFormat>(GetDefaultPixelFormat(m));
    if ((pixelFormatSelected_ == 0 || pixelFormatFollowsSource_) && !overridden &&
        sourcePixelFormat_ != pixelFormatSelected_)
        ApplyPixelFormat(sourcePixelFormat_);

    UpdateSourceColorCharacteristics(m);
    UpdateSourceAudioChannelLayout(m);

    // Released after the fields above, so that a default bit rate they may have asked for could
    // not replace the loaded one.
    bitRateHeld_ = false;
    updatingMetadata_ = false;
    if (awaitingMetadataUpdate_) {
        // Cleared before the signal, so that a wait requested during the restart is not lost.
        awaitingMetadataUpdate_ = false;
        Q_EMIT SettingsChanged();
    }
}

// New content ends the user's precedence, and the next metadata may fill the fields again. -1
// resets nothing but is remembered, so the sequence 5, -1, 5 resets again at the second 5.
void OVLSettingsController::ApplyContentID(const OVLMetadata& m)
{
    if (!m.video.valid)
        return;
    const int previous = lastContentId_;
    lastContentId_ = m.contentID;
    if (m.contentID == -1 || m.contentID == previous)
        return;
    bitRateSetByUser_ = false;
    bitRateHeld_ = false;
    SetSettingsOverriddenByUser(false);
}

std::function<void(OVLMetadata)> OVLSettingsController::MakeFrameMetadataCallback()
{
    // Capture threads: the check reads and writes this object's state, so it runs on its thread.
    QPointer<OVLSettingsController> self(this);
    return [self](OVLMetadata metadata) {
        QMetaObject::invokeMethod(
            self.data(), [self, metadata] {
                if (self)
                    self->CheckFrameMetadata(metadata);
            },
            Qt::QueuedConnection);
    };
}

// Needs the preview's stream ID, so the preview must have been given one first.
void OVLSettingsController::StartFrameMetadataObserver()
{
    if (!preview_ || preview_->GetStreamID().empty())
        return;
    observedStreamId_ = preview_->GetStreamID();
    if (const auto manager = Manager())
        manager->StartOVLFrameMetadataObserver(observedStreamId_, MakeFrameMetadataCallback());
}

// Stops by the ID the preview holds now; it has to run before that ID is cleared.
void OVLSettingsController::StopFrameMetadataObserver()
{
    if (!preview_ || preview_->GetStreamID().empty())
        return;
    if (const auto manager = Manager())
        manager->StopOVLFrameMetadataObserver(preview_->GetStreamID());
}

// Compares what actually arrives with the settings and withdraws the update message once
// resolution, bit depth, colour and audio agree. It never raises the message; loading and
// resetting do that.
void OVLSettingsController::CheckFrameMetadata(const OVLMetadata& m)
{
    constexpr char kCapture[] = "OVLCapture";
    const int height = StreamUtils::GetResolutionHeight(resolutionSelected_);
    // With optimized transport the height must match exactly; otherwise a larger picture will do.
    // A 1080-line frame against a 720 setting matches just in the second case.
    const bool resolution = optimizeTransport_ ? m.video.height == height : m.video.height >= height;
    if (resolution)
        LOG(Logger::Debug, kCapture, "Stream resolution matches settings");
    const bool format =
        OVLUtils::BitDepthForPixelFormat(m.video.pixelFormat) == StreamUtils::GetPixelFormatBitDepth(pixelFormatSelected_);
    if (format)
        LOG(Logger::Debug, kCapture, "Stream pixel format matches settings");
    // Taken through the getter so that a listed preset counts. Matrix and range are not compared.
    const VideoColorCharacteristics effective = GetColorCharacteristics();
    const bool colour = m.video.colorCharacteristics.colorSpacePrimaries == effective.colorSpacePrimaries &&
                        m.video.colorCharacteristics.transferCharacteristic == effective.transferCharacteristic;
    if (colour)
        LOG(Logger::Debug, kCapture, "Stream color matches settings");
    if (m.audio.valid) {
        const bool audio = m.audio.channelLayout == GetAudioChannelLayout();
        if (audio)
            LOG(Logger::Debug, kCapture, "Stream audio matches settings");
        if (resolution && format && colour && audio)
            SetShowUpdateSettingsMessage(false);
    }
    // Frames repeat the same metadata, so the signal is kept for a real difference.
    if (!(m == lastFrameMetadata_)) {
        lastFrameMetadata_ = m;
        Q_EMIT FrameMetadataChanged();
    }
}

void OVLSettingsController::ResetUserSelectionState()
{
    bitRateSetByUser_ = false;
    bitRateHeld_ = false;
    SetSettingsOverriddenByUser(false);
}

void OVLSettingsController::ResetFieldsToDefault()
{
    // Has to come first: a held or user-set bit rate would block the defaults applied below.
    ResetUserSelectionState();
    // The Apply methods are called directly, so a source value of zero, with nothing reported yet,
    // leaves the field marked as following.
    if (sourceResolution_ != resolutionSelected_)
        ApplyResolution(sourceResolution_);
    if (sourceFrameRate_ != frameRateSelected_)
        ApplyFrameRate(sourceFrameRate_);
    if (sourcePixelFormat_ != pixelFormatSelected_)
        ApplyPixelFormat(sourcePixelFormat_);
    SetAllColorSettings(sourceDefaultColor_);
    SetApproximateGammaAllowed(true);
    SetTessalineScalingEnabled(true);
    if (sourceAudioChannelLayout_ != audioChannelLayoutSelected_) {
        audioLayoutFollowsSource_ = sourceAudioChannelLayout_ == StreamAudioChannelLayoutUnset;
        audioChannelLayoutSelected_ = sourceAudioChannelLayout_;
        Q_EMIT AudioChannelLayoutChanged();
    }
    SetFrameSyncEnabled(false);
    // Needed even after the calls above, which set the default bit rate just when resolution or
    // format changed.
    SetBitRate(StreamUtils::GetDefaultBitRateForFormat(pixelFormatSelected_, resolutionSelected_));
    SetShowUpdateSettingsMessage(true);
}

// Stores the values in effect, not the follow flags, so a resolved resolution comes back as a
// fixed choice. Without a source nothing is written, and loading refuses a file without one.
void OVLSettingsController::SaveConfiguration(const std::string& path)
{
    if (sourceIdSelected_.isEmpty())
        return;
    Configuration::OVLSettingsEntity entity;
    const VideoColorCharacteristics colour = GetColorCharacteristics();
    entity.sourceId = sourceIdSelected_;
    entity.resolution = resolutionSelected_;
    entity.frameRate = frameRateSelected_;
    entity.pixelFormat = pixelFormatSelected_;
    entity.colorSpacePrimaries = colour.colorSpacePrimaries;
    entity.transferCharacteristic = colour.transferCharacteristic;
    entity.lumaChromaMatrix = colour.lumaChromaMatrix;
    entity.videoRange = selectedColor_.videoRange;
    entity.allowApproximateGamma = allowApproximateGamma_;
    entity.tessalineScaling = enableTessalineScaling_;
    entity.audioChannelLayout = GetAudioChannelLayout();
    entity.frameSync = enableFrameSync_;
    entity.bitRate = bitRate_;
    Configuration::WriteToDisk(entity, path);
}

bool OVLSettingsController::LoadSavedConfiguration(const std::string& path)
{
    const auto entity = Configuration::ReadFromDisk<Configuration::OVLSettingsEntity>(path);
    if (!entity || entity->sourceId.isEmpty())
        return false;
    // Marks the loaded values as the user's, so that the source's first metadata does not replace
    // them.
    SetSettingsOverriddenByUser(true);
    SetShowUpdateSettingsMessage(true);
    // Remembered even when the source is not listed yet; UpdateSources selects it when it appears.
    savedSourceId_ = entity->sourceId;
    const bool listed = std::any_of(sources_.begin(), sources_.end(),
                                    [&](const OVLSourceItem* item) { return item->GetValue() == entity->sourceId; });
    if (listed)
        SetSourceId(entity->sourceId);
    // Values the form does not offer are skipped and the present choice stays.
    if (ListHas(resolutionList_, entity->resolution) && entity->resolution != resolutionSelected_)
        SetResolution(entity->resolution);
    if (entity->frameRate != frameRateSelected_)
        ApplyFrameRate(entity->frameRate);
    if (ListHas(pixelFormatList_, entity->pixelFormat))
        SetPixelFormat(entity->pixelFormat);
    // Assigned directly instead of through its setter, so the colour change below is announced
    // once.
    selectedPreset_ =
        StreamUIUtils::GetPredefinedColorCodePoints(entity->colorSpacePrimaries, entity->transferCharacteristic);
    VideoColorCharacteristics target;
    // For a known preset the matrix comes from the preset; the file's matrix counts for Custom
    // alone.
    if (selectedPreset_ != PredefinedColorCodePoints::Custom) {
        target = StreamUIUtils::GetPredefinedColorCharacteristics(selectedPreset_);
    } else {
        target.colorSpacePrimaries = entity->colorSpacePrimaries;
        target.transferCharacteristic = entity->transferCharacteristic;
        target.lumaChromaMatrix = entity->lumaChromaMatrix;
    }
    target.videoRange = entity->videoRange;
    target.hdrMetadata.reset();
    AssignColor(target);
    SetApproximateGammaAllowed(entity->allowApproximateGamma);
    SetTessalineScalingEnabled(entity->tessalineScaling);
    if (entity->audioChannelLayout != audioChannelLayoutSelected_)
        ApplyAudioLayout(entity->audioChannelLayout);
    SetFrameSyncEnabled(entity->frameSync);
    // A value outside 1 to 36000, such as 0 or 50000, is replaced by 3000; SetBitRate then applies
    // its own limits.
    SetBitRate(entity->bitRate >= 1 && entity->bitRate <= 36000 ? entity->bitRate : 3000);
    // Set after SetBitRate, which would refuse the loaded value while the hold is on.
    bitRateHeld_ = true;
    return true;
}

// A cancelled dialog returns an empty path and leaves the settings untouched.
void OVLSettingsController::importSettings()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, tr("Open File"),
        QString::fromStdString(Configuration::GetFileLocation()), tr("*.hvc-ovl"));
    if (!path.isEmpty())
        LoadSavedConfiguration(path.toStdString());
}

void OVLSettingsController::exportSettings()
{
    const QString path = QFileDialog::getSaveFileName(nullptr, tr("Save File"),
        QString::fromStdString(Configuration::GetFileLocation()), tr("*.hvc-ovl"));
    if (!path.isEmpty())
        SaveConfiguration(path.toStdString());
}

QString OVLSettingsController::GetSupportRoot()
{
    return QStringLiteral("https://") + QString::fromUtf8(GUI::kSupportHost);
}
