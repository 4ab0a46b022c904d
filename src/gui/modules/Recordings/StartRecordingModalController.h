#pragma once

#include <memory>

#include <QList>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"
#include "backend/RecordingSettingsEntity.h"

class MainWindowServices;

// The start-recording dialog of the live room: the root of both of its documents (the full form of the
// newer recordings and the name-only legacy form). It holds every value of the form with the option
// lists and their defaults, says whether the recording may start, and asks for the recording chosen.
// Made open by the room's dialogs, which hand the request to the room's recording manager and close
// and delete it. GUI thread only.
class StartRecordingModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<OptionItem*> recordingLayoutList READ GetRecordingLayoutList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> resolutionList READ GetResolutionList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> frameRateList READ GetFrameRateList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> colorFormatList READ GetColorFormatList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> audioChannelLayoutList READ GetAudioChannelLayoutList CONSTANT)
    Q_PROPERTY(QString recordingName READ GetRecordingName WRITE SetRecordingName NOTIFY RecordingNameChanged)
    Q_PROPERTY(int resolution READ GetResolution WRITE SetResolution NOTIFY ResolutionChanged)
    Q_PROPERTY(int frameRate READ GetFrameRate WRITE SetFrameRate NOTIFY FrameRateChanged)
    Q_PROPERTY(int colorFormat READ GetColorFormat WRITE SetColorFormat NOTIFY ColorFormatChanged)
    Q_PROPERTY(int audioChannelLayout READ GetAudioChannelLayout WRITE SetAudioChannelLayout NOTIFY
                   AudioChannelLayoutChanged)
    Q_PROPERTY(int recordingLayout READ GetRecordingLayout WRITE SetRecordingLayout NOTIFY RecordingLayoutChanged)
    Q_PROPERTY(int maxThumbnailCount READ GetMaxThumbnailCount WRITE SetMaxThumbnailCount NOTIFY
                   MaxThumbnailCountChanged)
    Q_PROPERTY(bool startRecordingEnabled READ IsStartRecordingEnabled NOTIFY StartRecordingEnabledChanged)
public:
    static constexpr const char* kV2Document = "components/Recordings/StartRecordingModal.qml";
    static constexpr const char* kLegacyDocument = "components/Recordings/StartLegacyRecordingModal.qml";

    explicit StartRecordingModalController(QQuickItem* parent = nullptr);
    ~StartRecordingModalController() override;

    // Null when the window, its scene or the parent is missing, or the document does not load;
    // otherwise the dialog, open. The one that opens it follows its requests.
    static StartRecordingModalController* CreateV2(const std::shared_ptr<MainWindowServices>& window, QQuickItem* parent);
    static StartRecordingModalController* CreateLegacy(const std::shared_ptr<MainWindowServices>& window,
                                                       QQuickItem* parent);
    static StartRecordingModalController* Create(const std::shared_ptr<MainWindowServices>& window, QQuickItem* parent,
                                                 const QString& document);

    QList<OptionItem*> GetRecordingLayoutList() const { return recordingLayoutList_; }
    QList<OptionItem*> GetResolutionList() const { return resolutionList_; }
    QList<OptionItem*> GetFrameRateList() const { return frameRateList_; }
    QList<OptionItem*> GetColorFormatList() const { return colorFormatList_; }
    QList<OptionItem*> GetAudioChannelLayoutList() const { return audioChannelLayoutList_; }

    QString GetRecordingName() const { return recordingName_; }
    void SetRecordingName(const QString& name);
    int GetResolution() const { return resolution_; }
    void SetResolution(int value);
    int GetFrameRate() const { return frameRate_; }
    void SetFrameRate(int value);
    int GetColorFormat() const { return colorFormat_; }
    void SetColorFormat(int value);
    int GetAudioChannelLayout() const { return audioChannelLayout_; }
    void SetAudioChannelLayout(int value);
    int GetRecordingLayout() const { return recordingLayout_; }
    void SetRecordingLayout(int value);
    int GetMaxThumbnailCount() const { return maxThumbnailCount_; }
    void SetMaxThumbnailCount(int value);
    // A name of white space only is no name.
    bool IsStartRecordingEnabled() const { return !recordingName_.simplified().isEmpty(); }

    // Asks for the recording the form describes (the name as typed); nothing without a name.
    Q_INVOKABLE void execute();
    Q_INVOKABLE void closeModal();

Q_SIGNALS:
    void RecordingNameChanged();
    void ResolutionChanged();
    void FrameRateChanged();
    void ColorFormatChanged();
    void AudioChannelLayoutChanged();
    void RecordingLayoutChanged();
    void MaxThumbnailCountChanged();
    void StartRecordingEnabledChanged();
    // What the dialog asks of the one that opened it.
    void StartRequested(const Halvoren::RecordingSettingsEntity& settings);
    void CloseRequested();

protected Q_SLOTS:
    // Announces the choices again, so the boxes bound before their lists were there pick them up.
    void componentComplete() override;

private:
    std::weak_ptr<MainWindowServices> mainWindow_;
    QString recordingName_;
    int recordingLayout_ = 0;
    int resolution_ = 1;
    int frameRate_ = 1;
    int colorFormat_ = 0;
    int audioChannelLayout_ = 1;
    int maxThumbnailCount_ = 25;
    QList<OptionItem*> recordingLayoutList_;
    QList<OptionItem*> resolutionList_;
    QList<OptionItem*> frameRateList_;
    QList<OptionItem*> colorFormatList_;
    QList<OptionItem*> audioChannelLayoutList_;
};
