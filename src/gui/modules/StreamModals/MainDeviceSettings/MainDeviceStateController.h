#pragma once

#include <memory>

#include <QObject>
#include <QtQml/qqmlregistration.h>

class RoomModalHost;
class StreamItem;

// The user's own microphone, camera and speaker as the tool bar, the full-screen stage and the
// pop-out windows show them: the state of the room's participant stream, asked afresh on each read.
// Without that stream every device reads "none" and off, and the buttons open the device settings
// instead; a camera switched off before joining reads off, and turning it on opens it. Writes go to
// the stream; its own change signals, relayed here, tell QML. GUI thread only.
class MainDeviceStateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isViewOnlyMode READ IsViewOnlyMode NOTIFY IsViewOnlyModeChanged)
    Q_PROPERTY(bool isDeviceSettingsOpened READ IsDeviceSettingsOpened NOTIFY IsDeviceSettingsOpenedChanged)
    Q_PROPERTY(bool isMicNone READ IsMicNone NOTIFY IsMicNoneChanged)
    Q_PROPERTY(bool isMicEnabled READ IsMicEnabled WRITE SetMicEnabled NOTIFY IsMicEnabledChanged)
    Q_PROPERTY(bool isCamNone READ IsCamNone NOTIFY IsCamNoneChanged)
    Q_PROPERTY(bool isCamEnabled READ IsCamEnabled WRITE SetCamEnabled NOTIFY IsCamEnabledChanged)
    Q_PROPERTY(bool isSpeakerNone READ IsSpeakerNone NOTIFY IsSpeakerNoneChanged)
    Q_PROPERTY(bool isSpeakerEnabled READ IsSpeakerEnabled WRITE SetSpeakerEnabled NOTIFY IsSpeakerEnabledChanged)
public:
    explicit MainDeviceStateController(QObject* parent = nullptr);
    ~MainDeviceStateController() override;

    // The room's device settings opening and closing are relayed from here on.
    void SetHost(std::weak_ptr<RoomModalHost> host);
    // The same stream again changes nothing; another one is announced as a change of every device.
    void SetStream(std::shared_ptr<StreamItem> stream);
    StreamItem* GetStream() const { return stream_.get(); }

    bool IsViewOnlyMode() const;
    bool IsDeviceSettingsOpened() const;
    bool IsMicNone() const;
    bool IsMicEnabled() const;
    void SetMicEnabled(bool on);
    bool IsCamNone() const;
    bool IsCamEnabled() const;
    void SetCamEnabled(bool on);
    bool IsSpeakerNone() const;
    bool IsSpeakerEnabled() const;
    void SetSpeakerEnabled(bool on);

    Q_INVOKABLE void showDeviceSettingsModal();

Q_SIGNALS:
    // The room's mode is chosen in the lobby, before this controller exists: never emitted.
    void IsViewOnlyModeChanged();
    void IsDeviceSettingsOpenedChanged();
    void IsMicNoneChanged();
    void IsMicEnabledChanged();
    void IsCamNoneChanged();
    void IsCamEnabledChanged();
    void IsSpeakerNoneChanged();
    void IsSpeakerEnabledChanged();

private:
    // The running participant stream takes the stored camera as its source.
    void OpenStoredCamera();

    std::weak_ptr<RoomModalHost> host_;
    std::shared_ptr<StreamItem> stream_;
};
