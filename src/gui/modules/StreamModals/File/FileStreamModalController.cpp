/*
 * Runs the dialog that streams a video file or a URL into a room: it holds the chosen settings,
 * checks the source and starts the stream. Create() hands over the location, componentComplete()
 * either restores saved settings or adopts the source's own, and readVideoFileMetadata() probes
 * the source on a pool thread. The result comes back through OnProbed() to UpdateSettings(), which
 * refreshes the preview and the option lists and, if asked, the selections. The worker reaches the
 * controller only through the shared probeGuard_, since it can outlive it. Two flags,
 * bitRateSetByUser_ and savedBitRatePending_, decide whether a computed default may replace the
 * bit rate. execute() turns the fields into stream parameters and saves them.
 */
#include "modules/StreamModals/File/FileStreamModalController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <QLocale>
#include <QThreadPool>
#include <QUrl>

#include "capture/StreamSettings.h"
#include "capture/StreamUtils.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "Version.h"
#include "log/Logger.h"
#include "modules/Room/RoomInformation.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "room/VideoRoom.h"
#include "MainWindowServices.h"

using namespace Halvoren;

namespace {

constexpr char kCategory[] = "FileStream";
const QString kDefaultForSource = QStringLiteral("Default for source");

// One dialog is shared by all controllers. It is returned by reference so that SetPathDialog() can
// assign a replacement, and it is built on first use rather than at program start.
FileStreamModalController::PathDialog& FilePathDialog()
{
    static FileStreamModalController::PathDialog dialog;
    return dialog;
}

// Six significant digits with trailing zeros dropped: 30.0 gives "30" and 29.97003 gives "29.97".
QString Shortest(double value) { return QString::number(value, 'g', 6); }

// The saved members of either mode's entity.
template <typename Entity>
void Fill(Entity& entity, int resolution, double frameRate, int bitRate, StreamPixelFormat pixelFormat, bool tessaline,
          int sampleRate, int layout, int privileges)
{
    // The URL and file entities are separate types that share these member names, hence the
    // template. Resolution, bit rate, sample rate, layout and privileges all arrive as plain ints,
    // so two swapped arguments would still compile; keep the order in step with both calls in
    // SaveConfiguration().
    entity.resolution = static_cast<StreamVideoResolution>(resolution);
    entity.frameRate = frameRate;
    entity.bitRate = bitRate;
    entity.pixelFormat = pixelFormat;
    entity.tessalineScaling = tessaline;
    entity.audioSampleRate = static_cast<StreamAudioSampleRate>(sampleRate);
    entity.audioChannelLayout = static_cast<StreamAudioChannelLayout>(layout);
    entity.playbackControlPrivileges = static_cast<PlaybackControlPrivileges>(privileges);
}

} // namespace

// Builds the option lists before any source is known. ReplaceFirst() later swaps out the entry at
// index 0 of four of them, so the "Default for source" entry has to stay first. The lists hold raw
// pointers that the destructor deletes.
FileStreamModalController::FileStreamModalController(QQuickItem* parent)
    : QQuickItem(parent), probeGuard_(std::make_shared<ProbeGuard>())
{
    probeGuard_->controller = this;
    resolutionList_ = StreamUIUtils::CreateResolutionList(true);
    frameRateList_ = StreamUIUtils::CreateFrameRateList(true);
    pixelFormatList_ = StreamUIUtils::CreatePixelFormatList(true);
    audioChannelLayoutList_ = StreamUIUtils::CreateOptionList<OptionItem>({{kDefaultForSource, 0}});
    for (const auto layout : {StreamAudioChannelLayoutMono, StreamAudioChannelLayoutStereo, StreamAudioChannelLayout5_1,
                              StreamAudioChannelLayout7_1})
        audioChannelLayoutList_.append(new OptionItem(StreamUIUtils::GetStreamAudioChannelLayoutName(layout), layout));
    audioSampleRateList_ = StreamUIUtils::CreateOptionList<OptionItem>({{kDefaultForSource, 0}});
    for (const auto rate : {StreamAudioSampleRate44100, StreamAudioSampleRate48000})
        audioSampleRateList_.append(new OptionItem(StreamUIUtils::GetStreamAudioSampleRateName(rate), rate));
    playbackPrivilegesList_ = StreamUIUtils::CreateOptionList<OptionItem>(
        {{QStringLiteral("All participants"), 1}, {QStringLiteral("You only"), 0}});
}

FileStreamModalController::~FileStreamModalController()
{
    {
        // A worker holds this mutex while it checks the pointer and posts its result, so after
        // this block no probe can post to the dying object. The guard itself lives on as long as a
        // running probe keeps its shared pointer.
        std::lock_guard lock(probeGuard_->mutex);
        probeGuard_->controller = nullptr;
    }
    for (auto* list : {&resolutionList_, &frameRateList_, &pixelFormatList_, &audioChannelLayoutList_,
                       &audioSampleRateList_, &playbackPrivilegesList_})
        qDeleteAll(*list);
}

FileStreamModalController* FileStreamModalController::Create(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host,
                                                             QQuickItem* parent, bool isURL, bool displayFileName,
                                                             const std::string& location,
                                                             const std::string& displayName)
{
    auto* modal = StreamModals::Create<FileStreamModalController>(
        window, host, StreamModals::DocumentUrl(QStringLiteral("File/FileStreamModal.qml")), parent,
        [&](FileStreamModalController* created, const std::shared_ptr<RoomModalHost>& opener) {
            // componentComplete() reads the window, the mode and the display name, so these fields
            // must be filled before the item completes.
            created->mainWindow_ = window;
            created->host_ = opener;
            created->isURL_ = isURL;
            created->displayFileName_ = displayFileName;
            created->location_ = FileLocation{location, {}};
            created->displayName_ = displayName;
        });
    // The dialog's body may be made only as it opens.
    if (modal && !modal->sourcePreview_) {
        modal->sourcePreview_ = modal->findChild<SourcePreview*>(QStringLiteral("sourcePreview"));
        if (modal->sourcePreview_) {
            modal->sourcePreview_->Init(window);
            modal->UpdateSettings(modal->lastMetadata_, false);
        }
    }
    return modal;
}

// Picks one of two starts. With a display name to show, the source's detected values become the
// selections; otherwise the saved settings are loaded first and the probe runs with false, so that
// it refreshes the lists and preview without overwriting what was restored.
void FileStreamModalController::componentComplete()
{
    QQuickItem::componentComplete();
    sourcePreview_ = findChild<SourcePreview*>(QStringLiteral("sourcePreview"));
    if (sourcePreview_)
        sourcePreview_->Init(mainWindow_.lock());
    if (displayFileName_) {
        if (auto* input = findChild<QObject*>(QStringLiteral("urlFileInput")))
            input->setProperty("text", QString::fromStdString(displayName_));
        readVideoFileMetadata(true);
    } else {
        LoadSavedConfiguration({});
        readVideoFileMetadata(false);
    }
    // The fields were set without signals in Create() and perhaps left unchanged by the loading
    // above, so bindings are told to read them all once.
    Q_EMIT FileLocationChanged();
    Q_EMIT StartStreamEnabledChanged();
    Q_EMIT ResolutionChanged();
    Q_EMIT FrameRateChanged();
    Q_EMIT PixelFormatChanged();
    Q_EMIT EnableTessalineScalingChanged();
    Q_EMIT BitRateChanged();
    Q_EMIT AudioChannelLayoutSelectedChanged();
    Q_EMIT AudioSampleRateSelectedChanged();
    Q_EMIT PlaybackPrivilegesSelectedChanged();
}

// A missing host or missing room information counts as not stream-only, so the playback privileges
// then stay changeable.
bool FileStreamModalController::IsStreamOnlyMode() const
{
    const auto host = Host();
    const auto information = host ? host->GetInformation() : nullptr;
    return information && information->GetRoomMode() == RoomMode::StreamOnly;
}

QString FileStreamModalController::GetHelpLink()
{
    return QStringLiteral("https://%1/hc/articles/streaming-a-url").arg(QString::fromUtf8(GUI::kSupportHost));
}

void FileStreamModalController::SetFileLocation(const QString& path) { SetFileLocation(path.toStdString(), {}); }

// Stores the location but starts no probe; the caller has to run readVideoFileMetadata() for the
// new source. Only files are bookmarked, as a URL has no local file to keep access to.
void FileStreamModalController::SetFileLocation(const std::string& path, const std::string& bookmark)
{
    if (path == location_.path)
        return;
    location_ = FileLocation{path, bookmark};
    if (!isURL_)
        location_.Bookmark();
    Q_EMIT FileLocationChanged();
}

void FileStreamModalController::SetResolution(int resolution)
{
    if (resolution == resolution_)
        return;
    resolution_ = resolution;
    // The default bit rate depends on resolution and pixel format, so it is computed again when
    // either changes, unless the user has typed a rate.
    if (!bitRateSetByUser_)
        ApplyDefaultBitRate();
    Q_EMIT ResolutionChanged();
}

void FileStreamModalController::SetPixelFormat(StreamPixelFormat format)
{
    if (format == pixelFormat_)
        return;
    pixelFormat_ = format;
    if (!bitRateSetByUser_)
        ApplyDefaultBitRate();
    Q_EMIT PixelFormatChanged();
}

void FileStreamModalController::SetFrameRate(double rate)
{
    if (rate == frameRate_)
        return;
    // Zero is a valid choice and stands for the source's own rate. NaN is caught first because
    // std::clamp cannot order it: NaN becomes 60, 75 becomes 60 and -5 becomes 0.
    frameRate_ = std::isnan(rate) ? 60.0 : std::clamp(rate, 0.0, 60.0);
    Q_EMIT FrameRateChanged();
}

QString FileStreamModalController::GetFrameRateString() const
{
    // A held 0 is shown as the source's rate: with 0 chosen and a 25 fps source the text is made
    // from 25.
    return SourcePreview::FrameRateText(frameRate_ == 0 ? sourceFrameRate_ : frameRate_);
}

void FileStreamModalController::SetTessalineScalingEnabled(bool on)
{
    if (on == tessalineScaling_)
        return;
    tessalineScaling_ = on;
    Q_EMIT EnableTessalineScalingChanged();
}

void FileStreamModalController::SetAudioSampleRateSelected(int rate)
{
    if (rate == audioSampleRate_)
        return;
    audioSampleRate_ = rate;
    Q_EMIT AudioSampleRateSelectedChanged();
}

void FileStreamModalController::SetAudioChannelLayoutSelected(int layout)
{
    // Values outside this set are ignored. -1 asks for the detected layout and is translated
    // before it is stored, so with a detected 2 the field receives 2.
    static constexpr int kAccepted[] = {-1, 0, 1, 2, 6, 8};
    if (std::find(std::begin(kAccepted), std::end(kAccepted), layout) == std::end(kAccepted) ||
        layout == audioChannelLayout_)
        return;
    const int value = layout == -1 ? detectedAudioChannelLayout_ : layout;
    if (value == audioChannelLayout_)
        return;
    audioChannelLayout_ = value;
    Q_EMIT AudioChannelLayoutSelectedChanged();
}

void FileStreamModalController::SetBitRateByUser(int kbps)
{
    // Set before the equality check, so confirming the number already shown also counts as the
    // user's choice and stops later defaults from replacing it.
    bitRateSetByUser_ = true;
    if (kbps == bitRate_)
        return;
    const int clamped = StreamUIUtils::ClampBitRate(kbps);
    if (clamped == bitRate_) {
        // The field showed the refused number: it reads the held value again.
        Q_EMIT BitRateChanged();
        return;
    }
    bitRate_ = clamped;
    Q_EMIT BitRateChanged();
}

void FileStreamModalController::SetPlaybackPrivilegesSelected(int privileges)
{
    // Only the two values offered by playbackPrivilegesList_ pass, which also keeps odd numbers
    // from a saved file out.
    if ((privileges != 0 && privileges != 1) || privileges == playbackPrivileges_)
        return;
    playbackPrivileges_ = privileges;
    Q_EMIT PlaybackPrivilegesSelectedChanged();
}

// The path for computed and loaded rates, as opposed to SetBitRateByUser(). While a loaded rate
// waits for its first successful probe it refuses changes, so the default for the newly detected
// source cannot wipe the saved number.
void FileStreamModalController::SetBitRate(int kbps)
{
    if (kbps == bitRate_ || (savedBitRatePending_ && !bitRateSetByUser_))
        return;
    const int clamped = StreamUIUtils::ClampBitRate(kbps);
    if (clamped == bitRate_)
        return;
    bitRate_ = clamped;
    Q_EMIT BitRateChanged();
}

void FileStreamModalController::ApplyDefaultBitRate()
{
    SetBitRate(StreamUtils::GetDefaultBitRateForFormat(pixelFormat_, resolution_));
}

// Swaps the leading default entry for one that names the detected value, such as "Default for
// source (29.97)". The caller must emit the matching list signal afterwards, or QML would keep
// using an entry that is about to be deleted.
void FileStreamModalController::ReplaceFirst(QList<OptionItem*>& list, const QString& detectedName, int value)
{
    auto* replaced = list.isEmpty() ? nullptr : list.takeFirst();
    list.prepend(new OptionItem(QStringLiteral("%1 (%2)").arg(kDefaultForSource, detectedName), value));
    // QML reads the new list on the change signal; the old entry goes after that.
    if (replaced)
        replaced->deleteLater();
}

void FileStreamModalController::SetLocationProblem(const QString& problem)
{
    if (problem == locationProblem_)
        return;
    locationProblem_ = problem;
    Q_EMIT LocationProblemChanged();
}

// Checks the location, then reads its metadata off the GUI thread. With setValues the detected
// values become the selections; without it they only refresh the lists, the preview and the
// detected defaults.
void FileStreamModalController::readVideoFileMetadata(bool setValues)
{
    // Cleared first so that a message about an earlier location does not stay beside a new one.
    SetLocationProblem({});
    if (location_.path.empty()) {
        UpdateSettings(std::nullopt, setValues);
        return;
    }
    // Words that are no address are told at once, not probed.
    if (isURL_) {
        // QUrl also accepts relative references: "movie.mp4" is valid but has neither scheme nor
        // host. That is why all three checks are needed. Any scheme passes as long as a host
        // follows, not just the one named in the message.
        const QUrl url(QString::fromStdString(location_.path), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
            SetLocationProblem(QStringLiteral("This is not a URL. Paste a link that starts with https://"));
            if (startStreamEnabled_) {
                startStreamEnabled_ = false;
                Q_EMIT StartStreamEnabledChanged();
            }
            UpdateSettings(std::nullopt, setValues);
            return;
        }
    }
    LOG(Logger::Debug, kCategory, "Reading metadata for file at %s", location_.path.c_str());
    ++probesInFlight_;
    // The task owns copies of the location and the guard, so it touches no controller field while
    // the user goes on editing.
    QThreadPool::globalInstance()->start([guard = probeGuard_, location = location_, setValues] {
        // The slow read happens before the lock is taken; otherwise closing the dialog would block
        // in the destructor until the read ended.
        const std::optional<VideoFileMetadata> metadata = VideoFileMetadata::Read(location, true, std::nullopt);
        std::lock_guard lock(guard->mutex);
        // A null pointer means the controller is gone and the result is dropped. Otherwise the
        // call is queued to the controller's own thread, and Qt discards it if the object is
        // destroyed before it is delivered.
        if (FileStreamModalController* controller = guard->controller)
            QMetaObject::invokeMethod(
                controller,
                [controller, path = location.path, metadata, setValues] { controller->OnProbed(path, metadata, setValues); },
                Qt::QueuedConnection);
    });
}

void FileStreamModalController::OnProbed(const std::string& path, const std::optional<VideoFileMetadata>& metadata,
                                         bool setValues)
{
    // Counted down before the stale check, so dropped results are counted too.
    --probesInFlight_;
    // A slow probe of a location typed earlier ends after the probe of the current one.
    if (path != location_.path) {
        LOG(Logger::Debug, kCategory, "Dropped the probe of a location no longer chosen: %s", path.c_str());
        return;
    }
    if (startStreamEnabled_ != metadata.has_value())
        startStreamEnabled_ = metadata.has_value();
    Q_EMIT StartStreamEnabledChanged();
    if (!metadata) {
        if (isURL_)
            SetLocationProblem(QStringLiteral("Nothing can be played from this URL: it cannot be reached, or it "
                                              "leads to no video. Check the link and try again."));
        if (const auto window = mainWindow_.lock())
            window->ShowToast({Toast::Type::Error, {},
                               QStringLiteral("It looks like there's something wrong with the selected media. "
                                              "Please check and try again.")},
                              false);
    }
    UpdateSettings(metadata, setValues);
}

// Applies a probe result. In each group below the detected value and list entry are updated and
// announced before the selection, so that QML already has the entry that the new selection refers
// to.
void FileStreamModalController::UpdateSettings(const std::optional<VideoFileMetadata>& metadata, bool setValues)
{
    lastMetadata_ = metadata;
    // Without metadata only the preview is blanked. Lists, selections and detected values keep
    // their last state, and savedBitRatePending_ stays set, so a loaded bit rate is still
    // protected when a later probe succeeds.
    if (!metadata) {
        if (sourcePreview_) {
            sourcePreview_->SetResolution(0, 0);
            sourcePreview_->SetFrameRate(0);
            sourcePreview_->SetPixelFormatName(QStringLiteral("\u2013"));
            sourcePreview_->SetDetectedColorCharacteristics(UnspecifiedColorCharacteristics());
            sourcePreview_->SetAudioSampleRate(0);
            sourcePreview_->SetAudioChannelLayout(StreamAudioChannelLayoutNone);
        }
        return;
    }
    const VideoFileMetadata& m = *metadata;
    if (sourcePreview_) {
        sourcePreview_->SetResolution(m.width, m.height);
        sourcePreview_->SetFrameRate(m.frameRate);
        sourcePreview_->SetPixelFormatName(QString::fromStdString(StreamUtils::GetStreamPixelFormatName(m.pixelFormat)));
        sourcePreview_->SetDetectedColorCharacteristics(m.colorCharacteristics);
        sourcePreview_->SetAudioSampleRate(m.audioSampleRate);
        sourcePreview_->SetAudioChannelLayout(m.audioChannelLayout);
    }

    sourceFrameRate_ = m.frameRate;
    // The entry shows the detected rate but keeps the value 0, which GetFrameRateString() resolves
    // to sourceFrameRate_. The other lists put the detected value itself into their first entry.
    ReplaceFirst(frameRateList_, Shortest(sourceFrameRate_), 0);
    Q_EMIT FrameRateListChanged();
    Q_EMIT FrameRateChanged();
    if (setValues)
        SetFrameRate(sourceFrameRate_);

    // Finds the listed resolution whose area, after fitting the source into its box, is closest to
    // the source's area. For a 1920x1080 source, a 1280x720 box differs by 2,073,600 - 921,600 =
    // 1,152,000 pixels, while a 1920x1080 box differs by 0 and wins. On a tie the earlier entry
    // stays.
    int best = 720;
    long long bestScore = std::numeric_limits<long long>::max();
    for (const OptionItem* item : std::as_const(resolutionList_)) {
        int boxWidth = 0, boxHeight = 0;
        StreamUtils::GetDimensionsForResolution(static_cast<StreamVideoResolution>(item->GetValue()), boxWidth, boxHeight);
        int width = 0, height = 0;
        // An entry without a box keeps 0x0, so its score is the whole source area.
        if (boxWidth > 0 && boxHeight > 0)
            StreamUtils::ScaleResolutionProportionally(m.width, m.height, boxWidth, boxHeight, width, height);
        // Widened before multiplying, so large frame sizes cannot overflow int.
        const long long score = std::llabs(static_cast<long long>(m.width) * m.height - static_cast<long long>(width) * height);
        if (score < bestScore) {
            bestScore = score;
            best = item->GetValue();
        }
    }
    detectedResolution_ = best;
    ReplaceFirst(resolutionList_,
                 QString::fromStdString(StreamUtils::VideoResolutionToString(static_cast<StreamVideoResolution>(best))),
                 best);
    Q_EMIT ResolutionListChanged();
    Q_EMIT ResolutionChanged();
    if (setValues)
        SetResolution(detectedResolution_);

    // Only bit depth is carried over: 10-bit 4:2:2 and 4:4:4 sources are offered as 10-bit 4:2:0,
    // and the remaining formats as 8-bit 4:2:0.
    const bool tenBit = m.pixelFormat == kStreamPixelFormat10Bit420 || m.pixelFormat == kStreamPixelFormat10Bit422 ||
                        m.pixelFormat == kStreamPixelFormat10Bit444;
    detectedPixelFormat_ = tenBit ? kStreamPixelFormat10Bit420 : kStreamPixelFormat8Bit420;
    ReplaceFirst(pixelFormatList_, QString::fromStdString(StreamUtils::GetStreamPixelFormatName(detectedPixelFormat_)),
                 detectedPixelFormat_);
    Q_EMIT PixelFormatListChanged();
    Q_EMIT PixelFormatChanged();
    if (setValues)
        SetPixelFormat(detectedPixelFormat_);

    if (setValues)
        SetTessalineScalingEnabled(m.hardwareAccelerationAvailable);
    // Taken from the source whatever setValues says, because the user has no selection for it;
    // execute() passes it on with the video parameters.
    if (colorCharacteristics_ != m.colorCharacteristics)
        colorCharacteristics_ = m.colorCharacteristics;

    detectedAudioSampleRate_ = m.audioSampleRate;
    ReplaceFirst(audioSampleRateList_, StreamUIUtils::GetStreamAudioSampleRateName(m.audioSampleRate),
                 detectedAudioSampleRate_);
    Q_EMIT AudioSampleRateListChanged();
    Q_EMIT AudioSampleRateSelectedChanged();
    if (setValues && audioSampleRate_ != detectedAudioSampleRate_) {
        audioSampleRate_ = detectedAudioSampleRate_;
        Q_EMIT AudioSampleRateSelectedChanged();
    }

    detectedAudioChannelLayout_ = m.audioChannelLayout;
    ReplaceFirst(audioChannelLayoutList_, StreamUIUtils::GetStreamAudioChannelLayoutName(m.audioChannelLayout),
                 detectedAudioChannelLayout_);
    Q_EMIT AudioChannelLayoutListChanged();
    Q_EMIT AudioChannelLayoutSelectedChanged();
    // Assigned directly because SetAudioChannelLayoutSelected() would drop a detected layout
    // outside its accepted set.
    if (setValues && audioChannelLayout_ != detectedAudioChannelLayout_) {
        audioChannelLayout_ = detectedAudioChannelLayout_;
        Q_EMIT AudioChannelLayoutSelectedChanged();
    }

    // The order matters: savedBitRatePending_ is still set during this call, so a loaded rate
    // survives the probe that follows loading. Once it is cleared, later resolution or format
    // changes compute a default again.
    if (!bitRateSetByUser_)
        ApplyDefaultBitRate();
    savedBitRatePending_ = false;
    if (setValues)
        bitRateSetByUser_ = false;
}

// Returns to the values detected by the last successful probe, without probing again.
void FileStreamModalController::resetSettings()
{
    // Both flags are cleared first, since either one would keep the default bit rate from being
    // applied below.
    savedBitRatePending_ = false;
    bitRateSetByUser_ = false;
    SetFrameRate(std::clamp(sourceFrameRate_, 0.0, 60.0));
    SetResolution(detectedResolution_);
    SetPixelFormat(detectedPixelFormat_);
    if (audioSampleRate_ != detectedAudioSampleRate_) {
        audioSampleRate_ = detectedAudioSampleRate_;
        Q_EMIT AudioSampleRateSelectedChanged();
    }
    if (audioChannelLayout_ != detectedAudioChannelLayout_) {
        audioChannelLayout_ = detectedAudioChannelLayout_;
        Q_EMIT AudioChannelLayoutSelectedChanged();
    }
    if (!IsStreamOnlyMode())
        SetPlaybackPrivilegesSelected(1);
    // The setters apply a default only when their value changes; this call covers a reset in which
    // nothing but the bit rate was different.
    ApplyDefaultBitRate();
}

// The pattern separates the two kinds of settings file, because loading picks the entity type from
// isURL_ and not from the file.
QString FileStreamModalController::Filter() const { return isURL_ ? tr("*.hvc-url") : tr("*.hvc-file"); }

// Writes nothing while no source is chosen, so a stored configuration is not replaced by one
// without a location.
void FileStreamModalController::SaveConfiguration(const std::string& path)
{
    if (location_.path.empty())
        return;
    if (isURL_) {
        Configuration::URLSettingsEntity entity;
        entity.url = QString::fromStdString(location_.path);
        Fill(entity, resolution_, frameRate_, bitRate_, pixelFormat_, tessalineScaling_, audioSampleRate_,
             audioChannelLayout_, playbackPrivileges_);
        Configuration::WriteToDisk(entity, path);
    } else {
        Configuration::FileSettingsEntity entity;
        entity.path = QString::fromStdString(location_.path);
        entity.bookmark = QString::fromStdString(location_.bookmark);
        Fill(entity, resolution_, frameRate_, bitRate_, pixelFormat_, tessalineScaling_, audioSampleRate_,
             audioChannelLayout_, playbackPrivileges_);
        Configuration::WriteToDisk(entity, path);
    }
}

bool FileStreamModalController::LoadSavedConfiguration(const std::string& path)
{
    // Common shape for both entity types, so that the checks below are written once.
    struct Loaded {
        std::string location, bookmark;
        int resolution, bitRate, sampleRate, layout, privileges;
        double frameRate;
        StreamPixelFormat pixelFormat;
        bool tessaline;
    };
    std::optional<Loaded> loaded;
    const auto take = [](const auto& e, std::string location, std::string bookmark) {
        return Loaded{std::move(location),
                      std::move(bookmark),
                      static_cast<int>(e.resolution),
                      e.bitRate,
                      static_cast<int>(e.audioSampleRate),
                      static_cast<int>(e.audioChannelLayout),
                      static_cast<int>(e.playbackControlPrivileges),
                      e.frameRate,
                      e.pixelFormat,
                      e.tessalineScaling};
    };
    if (isURL_) {
        if (const auto entity = Configuration::ReadFromDisk<Configuration::URLSettingsEntity>(path))
            loaded = take(*entity, entity->url.toStdString(), entity->bookmark.toStdString());
    } else if (const auto entity = Configuration::ReadFromDisk<Configuration::FileSettingsEntity>(path)) {
        loaded = take(*entity, entity->path.toStdString(), entity->bookmark.toStdString());
    }
    if (!loaded)
        return true;
    // The stream settings belong to a source, so they are restored only along with a location. The
    // playback privileges further down are restored either way.
    if (!loaded->location.empty()) {
        SetFileLocation(loaded->location, loaded->bookmark);
        if (isURL_)
            if (auto* input = findChild<QObject*>(QStringLiteral("urlFileInput")))
                input->setProperty("text", QString::fromStdString(loaded->location));
        // A saved value missing from the list would leave the selector with nothing to show, so
        // the current selection is kept. Resolution and pixel format come before the bit rate
        // because changing them can apply a default rate, which the saved one must then replace.
        if (StreamUIUtils::IsListed(resolutionList_, loaded->resolution) && loaded->resolution != resolution_)
            SetResolution(loaded->resolution);
        SetFrameRate(std::clamp(loaded->frameRate, 0.0, 60.0));
        if (StreamUIUtils::IsListed(pixelFormatList_, loaded->pixelFormat) && loaded->pixelFormat != pixelFormat_)
            SetPixelFormat(loaded->pixelFormat);
        // Saved rates are in kbps: 8000 is kept, while 0 or 50000 falls back to 3000.
        const int kbps = loaded->bitRate >= 1 && loaded->bitRate <= 36000 ? loaded->bitRate : 3000;
        SetBitRate(kbps);
        SetTessalineScalingEnabled(loaded->tessaline);
        // Saved values outside the list are files' faults: the selection stays.
        SetAudioSampleRateSelected(loaded->sampleRate);
        SetAudioChannelLayoutSelected(loaded->layout);
    }
    if (!IsStreamOnlyMode())
        SetPlaybackPrivilegesSelected(loaded->privileges);
    // Set last: while it is true and the user has typed no rate, SetBitRate() refuses changes,
    // which would include the saved rate applied above.
    savedBitRatePending_ = true;
    return true;
}

void FileStreamModalController::exportSettings()
{
    const QString path = StreamUIUtils::AskForPath(FilePathDialog(), true, tr("Save File"),
                                                   QString::fromStdString(Configuration::GetFileLocation()), Filter());
    if (!path.isEmpty())
        SaveConfiguration(path.toStdString());
}

void FileStreamModalController::importSettings()
{
    const QString path = StreamUIUtils::AskForPath(FilePathDialog(), false, tr("Open File"),
                                                   QString::fromStdString(Configuration::GetFileLocation()), Filter());
    if (path.isEmpty())
        return;
    LoadSavedConfiguration(path.toStdString());
    // The imported location needs its own probe, and false keeps the imported selections from
    // being replaced by the source's values.
    readVideoFileMetadata(false);
}

void FileStreamModalController::SetPathDialog(PathDialog dialog) { FilePathDialog() = std::move(dialog); }

void FileStreamModalController::closeModal()
{
    if (const auto room = Host())
        room->AskToCloseFileStream();
}

// Returns true when the start is refused, with the reason shown beside the location. execute()
// makes the same check but returns without a message.
bool FileStreamModalController::refuseStart()
{
    // Clear keeps START enabled; pressed then, it must not close the modal as if a stream began.
    if (!location_.path.empty())
        return false;
    SetLocationProblem(isURL_ ? QStringLiteral("Paste a URL to stream.") : QStringLiteral("Choose a video file to stream."));
    return true;
}

// Checks the room's rule and the location, copies the fields into the stream parameters, starts
// the stream and then stores the settings.
void FileStreamModalController::execute()
{
    const auto host = Host();
    if (!host)
        return;
    // A URL stream counts as a file stream for the room's rule.
    if (!StreamModals::IsStartAllowed(*host, StreamType::File, mainWindow_, kCategory))
        return;
    if (location_.path.empty())
        return;
    FileStreamSettings settings;
    FileStreamParameters& p = settings.parameters;
    p.locationKind = isURL_ ? 1 : 0;
    p.location = location_;
    p.displayName = displayName_;
    p.fastSeek = false;
    // The scaling switch also decides hardware acceleration; UpdateSettings() turns it on by
    // default only when the probe reports acceleration as available.
    p.useHardwareAcceleration = tessalineScaling_;
    p.playbackControlPrivileges = static_cast<PlaybackControlPrivileges>(playbackPrivileges_);
    p.video.resolution = static_cast<StreamVideoResolution>(resolution_);
    p.video.frameRate = frameRate_;
    p.video.pixelFormat = pixelFormat_;
    p.video.colorCharacteristics = colorCharacteristics_;
    p.audio.sampleRate = static_cast<StreamAudioSampleRate>(audioSampleRate_);
    p.audio.channelLayout = static_cast<StreamAudioChannelLayout>(audioChannelLayout_);
    // Stream parameters take bits per second while bitRate_ is in kbps, so a chosen 3000 becomes
    // 3,000,000.
    p.minBitRate = 1000 * 1000;
    p.maxBitRate = bitRate_ * 1000;
    VideoRoom::Instance()->StartOutgoingStream(settings, {});
    // Uses the same argument as the load in componentComplete(), so these choices are what that
    // load looks for when the dialog next opens.
    SaveConfiguration({});
}
