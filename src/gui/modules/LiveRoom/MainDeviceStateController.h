#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QtQml/qqmlregistration.h>

class LiveRoom;
class StreamItem;

// The local camera, microphone and speaker switches as the tool bar, the stage and the tiles show them:
// each follows the local participant's stream item, and writing one turns that capture or playback on
// or off through the room. Without the stream item every device reads as none and off; a view-only
// room has none to switch. Owned by the live room; GUI thread only.
class MainDeviceStateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isViewOnlyMode READ IsViewOnlyMode NOTIFY IsViewOnlyModeChanged)
    Q_PROPERTY(bool isMicNone READ IsMicNone NOTIFY IsMicNoneChanged)
    Q_PROPERTY(bool isMicEnabled READ IsMicEnabled WRITE SetMicEnabled NOTIFY IsMicEnabledChanged)
    Q_PROPERTY(bool isCamNone READ IsCamNone NOTIFY IsCamNoneChanged)
    Q_PROPERTY(bool isCamEnabled READ IsCamEnabled WRITE SetCamEnabled NOTIFY IsCamEnabledChanged)
    Q_PROPERTY(bool isSpeakerNone READ IsSpeakerNone NOTIFY IsSpeakerNoneChanged)
    Q_PROPERTY(bool isSpeakerEnabled READ IsSpeakerEnabled WRITE SetSpeakerEnabled NOTIFY IsSpeakerEnabledChanged)
public:
    explicit MainDeviceStateController(QObject* parent = nullptr);
    ~MainDeviceStateController() override;

    void SetLiveRoom(std::weak_ptr<LiveRoom> room);
    // The local participant's stream item; empty unbinds.
    void SetStream(std::shared_ptr<StreamItem> stream);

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

Q_SIGNALS:
    void IsViewOnlyModeChanged();
    void IsMicNoneChanged();
    void IsMicEnabledChanged();
    void IsCamNoneChanged();
    void IsCamEnabledChanged();
    void IsSpeakerNoneChanged();
    void IsSpeakerEnabledChanged();

private:
    void AnnounceAll();

    std::weak_ptr<LiveRoom> room_;
    std::shared_ptr<StreamItem> stream_;
    std::vector<QMetaObject::Connection> connections_;
};
