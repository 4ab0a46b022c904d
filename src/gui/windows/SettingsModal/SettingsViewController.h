#pragma once

#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"

// The settings window's content: the codecs used for publishing, stored in the configuration where the
// capture reads them when a stream starts, and two switches. The codecs are read once, at creation; a
// stored value outside its list is kept until the user picks another. GUI thread only.
class AppServices;

class SettingsViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<OptionItem*> userCameraVideoCodecs READ GetUserCameraVideoCodecs CONSTANT)
    Q_PROPERTY(QList<OptionItem*> contentStreamVideoCodecs READ GetContentStreamVideoCodecs CONSTANT)
    Q_PROPERTY(QList<OptionItem*> contentStreamAudioCodecs READ GetContentStreamAudioCodecs CONSTANT)
    Q_PROPERTY(int userCameraVideoCodec READ GetUserCameraVideoCodec WRITE SetUserCameraVideoCodec NOTIFY
                   UserCameraVideoCodecChanged)
    Q_PROPERTY(int contentStreamVideoCodec READ GetContentStreamVideoCodec WRITE SetContentStreamVideoCodec NOTIFY
                   ContentStreamVideoCodecChanged)
    Q_PROPERTY(int contentStreamAudioCodec READ GetContentStreamAudioCodec WRITE SetContentStreamAudioCodec NOTIFY
                   ContentStreamAudioCodecChanged)
    Q_PROPERTY(bool enableDebugInfo READ IsDebugInfoEnabled WRITE SetDebugInfoEnabled NOTIFY DebugInfoStateChanged)
    Q_PROPERTY(bool enableRecordingAgentTesting READ IsRecordingAgentTestingEnabled WRITE
                   SetRecordingAgentTestingEnabled NOTIFY RecordingAgentTestingStateChanged)
public:
    explicit SettingsViewController(QQuickItem* parent = nullptr);
    ~SettingsViewController() override;

    QList<OptionItem*> GetUserCameraVideoCodecs() const { return cameraVideoCodecs_; }
    QList<OptionItem*> GetContentStreamVideoCodecs() const { return contentVideoCodecs_; }
    QList<OptionItem*> GetContentStreamAudioCodecs() const { return contentAudioCodecs_; }

    int GetUserCameraVideoCodec() const { return cameraVideoCodec_; }
    int GetContentStreamVideoCodec() const { return contentVideoCodec_; }
    int GetContentStreamAudioCodec() const { return contentAudioCodec_; }
    void SetUserCameraVideoCodec(int codec);
    void SetContentStreamVideoCodec(int codec);
    void SetContentStreamAudioCodec(int codec);

    // The application's debug mode, which this build keeps off.
    bool IsDebugInfoEnabled() const;
    void SetDebugInfoEnabled(bool enabled);
    // Read from the configuration on every call.
    bool IsRecordingAgentTestingEnabled() const;
    void SetRecordingAgentTestingEnabled(bool enabled);

    // The application whose debug switch this is; none for a window made on its own.
    void SetApplication(AppServices* app);

Q_SIGNALS:
    void UserCameraVideoCodecChanged();
    void ContentStreamVideoCodecChanged();
    void ContentStreamAudioCodecChanged();
    void DebugInfoStateChanged();
    void RecordingAgentTestingStateChanged();

protected:
    // Bindings made while the document was created read the final values.
    void componentComplete() override;

private:
    using ChangeSignal = void (SettingsViewController::*)();
    void StoreCodec(int& stored, int codec, const char* key, ChangeSignal changed);

    QList<OptionItem*> cameraVideoCodecs_;
    QList<OptionItem*> contentVideoCodecs_;
    QList<OptionItem*> contentAudioCodecs_;
    int cameraVideoCodec_;
    int contentVideoCodec_;
    int contentAudioCodec_;
    AppServices* app_ = nullptr;
};
