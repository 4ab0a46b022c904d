/*
 * Fills the option lists of the recording form, keeps the chosen values and packs them into a
 * settings entity when the user confirms. The setters share one helper, so a change signal goes
 * out only when a value really differs. The dialog starts no recording itself: execute and
 * closeModal just emit requests for its opener to act on.
 */
#include "StartRecordingModalController.h"

#include <QDateTime>

#include "backend/RecordingSettingsEntity.h"
#include "MainWindowServices.h"

namespace {

// Stores the value and tells whether it differed. A two-way QML binding that writes the same value
// back gets false here, which ends the round trip without another signal.
template <typename Value>
bool Assign(Value& member, const Value& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

StartRecordingModalController::StartRecordingModalController(QQuickItem* parent)
    : QQuickItem(parent)
    , recordingName_(QDateTime::currentDateTime().toString(QStringLiteral("MM-dd-yy | hh:mm AP")))
{
    using StreamUIUtils::CreateOptionList;
    // The member defaults in the header pair with the numbers given here: resolution 1 is 1080p,
    // frame rate 1 is 30 and audio layout 1 is Stereo, since that list counts from 1 and not from
    // 0.
    recordingLayoutList_ = CreateOptionList<OptionItem>(
        {{QStringLiteral("Active speaker view"), 0}, {QStringLiteral("Grid view"), 1}, {QStringLiteral("Stream only"), 2}});
    resolutionList_ = CreateOptionList<OptionItem>({{QStringLiteral("720p"), 0}, {QStringLiteral("1080p"), 1}});
    resolutionList_.append(new OptionItem(QStringLiteral("4K (coming soon)"), 2, false));
    frameRateList_ =
        CreateOptionList<OptionItem>({{QStringLiteral("24"), 0}, {QStringLiteral("30"), 1}, {QStringLiteral("60"), 2}});
    colorFormatList_ = CreateOptionList<OptionItem>({{QStringLiteral("SDR"), 0}});
    colorFormatList_.append(new OptionItem(QStringLiteral("HDR (coming soon)"), 1, false));
    audioChannelLayoutList_ = CreateOptionList<OptionItem>(
        {{QStringLiteral("Stereo"), 1}, {QStringLiteral("5.1"), 2}, {QStringLiteral("7.1"), 3}});
}

StartRecordingModalController::~StartRecordingModalController()
{
    // A QList of pointers frees only the pointers, not the items behind them. A new option list in
    // this class has to be added here as well.
    for (auto* list : {&recordingLayoutList_, &resolutionList_, &frameRateList_, &colorFormatList_, &audioChannelLayoutList_})
        qDeleteAll(*list);
}

StartRecordingModalController* StartRecordingModalController::CreateV2(const std::shared_ptr<MainWindowServices>& window,
                                                                       QQuickItem* parent)
{
    return Create(window, parent, QString::fromLatin1(kV2Document));
}

StartRecordingModalController* StartRecordingModalController::CreateLegacy(const std::shared_ptr<MainWindowServices>& window,
                                                                           QQuickItem* parent)
{
    return Create(window, parent, QString::fromLatin1(kLegacyDocument));
}

StartRecordingModalController* StartRecordingModalController::Create(const std::shared_ptr<MainWindowServices>& window,
                                                                     QQuickItem* parent, const QString& document)
{
    if (!window || !parent)
        return nullptr;
    // The dialog holds the window weakly, so an open dialog does not keep the window alive.
    StartRecordingModalController* modal = GUI::CreateInScene<StartRecordingModalController>(
        window, document, parent, [&](StartRecordingModalController* created) { created->mainWindow_ = window; });
    // This class has no open of its own; the call goes by name to the one in the QML document.
    if (modal)
        QMetaObject::invokeMethod(modal, "open");
    return modal;
}

void StartRecordingModalController::componentComplete()
{
    QQuickItem::componentComplete();
    // One signal for each value that is picked from an option list. The name and the thumbnail
    // count have no list, so they need no second reading.
    Q_EMIT RecordingLayoutChanged();
    Q_EMIT ResolutionChanged();
    Q_EMIT FrameRateChanged();
    Q_EMIT ColorFormatChanged();
    Q_EMIT AudioChannelLayoutChanged();
}

void StartRecordingModalController::SetRecordingName(const QString& name)
{
    if (!Assign(recordingName_, name))
        return;
    Q_EMIT RecordingNameChanged();
    // The answer depends on the name alone, so it is announced with each new name, even where it
    // stays the same, as from "a" to "ab".
    Q_EMIT StartRecordingEnabledChanged();
}

void StartRecordingModalController::SetResolution(int value)
{
    if (Assign(resolution_, value))
        Q_EMIT ResolutionChanged();
}

void StartRecordingModalController::SetFrameRate(int value)
{
    if (Assign(frameRate_, value))
        Q_EMIT FrameRateChanged();
}

void StartRecordingModalController::SetColorFormat(int value)
{
    if (Assign(colorFormat_, value))
        Q_EMIT ColorFormatChanged();
}

void StartRecordingModalController::SetAudioChannelLayout(int value)
{
    if (Assign(audioChannelLayout_, value))
        Q_EMIT AudioChannelLayoutChanged();
}

void StartRecordingModalController::SetRecordingLayout(int value)
{
    if (Assign(recordingLayout_, value))
        Q_EMIT RecordingLayoutChanged();
}

void StartRecordingModalController::SetMaxThumbnailCount(int value)
{
    if (Assign(maxThumbnailCount_, value))
        Q_EMIT MaxThumbnailCountChanged();
}

void StartRecordingModalController::execute()
{
    // QML can call this whatever its button shows, so the name is tested again: three spaces
    // simplify to an empty string and nothing is emitted.
    if (!IsStartRecordingEnabled())
        return;
    Halvoren::RecordingSettingsEntity settings;
    settings.displayName = recordingName_;
    // The form's plain ints become enumerators by cast, so option numbers and enumeration values
    // must be changed together.
    settings.screenLayout = static_cast<Halvoren::RecordingLayout>(recordingLayout_);
    settings.maxThumbnailCount = maxThumbnailCount_;
    settings.resolution = static_cast<Halvoren::RecordingResolution>(resolution_);
    settings.frameRate = static_cast<Halvoren::RecordingFrameRate>(frameRate_);
    settings.colorFormat = static_cast<Halvoren::RecordingColorFormat>(colorFormat_);
    settings.audioLayout = static_cast<Halvoren::RecordingAudioChannelLayout>(audioChannelLayout_);
    Q_EMIT StartRequested(settings);
}

void StartRecordingModalController::closeModal()
{
    Q_EMIT CloseRequested();
}
