#pragma once

#include <memory>

#include <QObject>
#include <QtQml/qqmlregistration.h>

class StreamItem;
class StreamRoom;

// The on/off state of this participant's microphone, camera and sound in the room, as the tool bar's
// switches show and change it. Microphone and camera follow the local participant's stream, sound the
// room's playback mute; each change, whoever makes it (a switch, moderation muting the user), is
// announced. Without a room or stream everything reads off and "none". GUI thread only.
class MainDeviceStateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the live room makes it")
    Q_PROPERTY(bool isViewOnlyMode READ IsViewOnlyMode NOTIFY IsViewOnlyModeChanged)
    Q_PROPERTY(bool isMicNone READ IsMicNone NOTIFY IsMicNoneChanged)
    Q_PROPERTY(bool isMicEnabled READ IsMicEnabled WRITE SetMicEnabled NOTIFY IsMicEnabledChanged)
    Q_PROPERTY(bool isCamNone READ IsCamNone NOTIFY IsCamNoneChanged)
    Q_PROPERTY(bool isCamEnabled READ IsCamEnabled WRITE SetCamEnabled NOTIFY IsCamEnabledChanged)
    Q_PROPERTY(bool isSpeakerNone READ IsSpeakerNone NOTIFY IsSpeakerNoneChanged)
    Q_PROPERTY(bool isSpeakerEnabled READ IsSpeakerEnabled WRITE SetSpeakerEnabled NOTIFY IsSpeakerEnabledChanged)
    Q_PROPERTY(bool isDeviceSettingsOpened READ IsDeviceSettingsOpened NOTIFY IsDeviceSettingsOpenedChanged)
public:
    MainDeviceStateController() = default;
    ~MainDeviceStateController() override;

    void SetRoom(const std::weak_ptr<StreamRoom>& room);
    // The local participant's stream; empty when it goes.
    void SetStream(const std::shared_ptr<StreamItem>& stream);

    bool IsViewOnlyMode() const;
    bool IsMicNone() const;
    bool IsMicEnabled() const;
    void SetMicEnabled(bool on);
    bool IsCamNone() const;
    bool IsCamEnabled() const;
    void SetCamEnabled(bool on);
    bool IsSpeakerNone() const;
    bool IsSpeakerEnabled() const;
    void SetSpeakerEnabled(bool on);
    // The device settings come with a modal of their own; until then they are never open.
    bool IsDeviceSettingsOpened() const { return false; }

    Q_INVOKABLE void showDeviceSettingsModal();

Q_SIGNALS:
    void IsViewOnlyModeChanged();
    void IsMicNoneChanged();
    void IsMicEnabledChanged();
    void IsCamNoneChanged();
    void IsCamEnabledChanged();
    void IsSpeakerNoneChanged();
    void IsSpeakerEnabledChanged();
    void IsDeviceSettingsOpenedChanged();

private:
    void AnnounceStream();
    void AnnounceRoom();

    std::weak_ptr<StreamRoom> room_;
    std::shared_ptr<StreamItem> stream_;
};
