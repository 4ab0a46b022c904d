#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "AppIntegrationsProcessMonitor.h"
#include "capture/StreamSettings.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "windows/AppIntegrationsModal/AppIntegrationsStreams.h"

class RoomModalHost;

// The root item of the integration window's document: streams the editing application's window into
// the room, alone or with a video card's input or a network source, and stops them again. A stream
// starts only when the room allows it; when the card stream that goes with a window share is refused,
// the share just started stops too, so the button never reads "Stop stream" over half a start.
// Polls the room's capture state every 30 ms. GUI thread only.
class AppIntegrationsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedStreamType READ GetSelectedStreamTypeValue WRITE SetSelectedStreamTypeValue NOTIFY
                   SelectedStreamTypeChanged)
    Q_PROPERTY(bool isCapturingScreenShare READ IsCapturingScreenShare NOTIFY IsCapturingScreenShareChanged)
    Q_PROPERTY(bool isCapturingDeckLink READ IsCapturingDeckLink NOTIFY IsCapturingDeckLinkChanged)
    Q_PROPERTY(bool isCapturingNDI READ IsCapturingNDI NOTIFY IsCapturingNDIChanged)
    Q_PROPERTY(QString roomName READ GetRoomName NOTIFY RoomNameChanged)
    Q_PROPERTY(bool isDeckLinkAvailable READ IsDeckLinkAvailable NOTIFY IsDeckLinkAvailableChanged)
    Q_PROPERTY(int integrationType READ GetIntegrationTypeValue NOTIFY IntegrationTypeChanged)
public:
    explicit AppIntegrationsController(QQuickItem* parent = nullptr);
    ~AppIntegrationsController() override;

    // Once, by the window, when the document exists. streams defaults to the room's own.
    void Init(std::weak_ptr<RoomModalHost> room, int windowNumber, AppIntegrationType type,
              std::unique_ptr<AppIntegrationsStreams> streams = nullptr);

    Halvoren::StreamType GetSelectedStreamType() const { return selectedType_; }
    void SetSelectedStreamType(Halvoren::StreamType type);
    int GetSelectedStreamTypeValue() const { return static_cast<int>(selectedType_); }
    void SetSelectedStreamTypeValue(int type) { SetSelectedStreamType(static_cast<Halvoren::StreamType>(type)); }
    bool IsCapturingScreenShare() const { return capturingScreenShare_; }
    // The chosen card captures, and not for a source modal's preview of it: read anew each time.
    bool IsCapturingDeckLink() const;
    bool IsCapturingNDI() const { return capturingNDI_; }
    QString GetRoomName() const;
    bool IsDeckLinkAvailable() const;
    AppIntegrationType GetIntegrationType() const { return type_; }
    int GetIntegrationTypeValue() const { return static_cast<int>(type_); }
    bool IsManuallyMinimized() const { return manuallyMinimized_; }
    void SetIsManuallyMinimized(bool minimized) { manuallyMinimized_ = minimized; }
    DeckLinkSettingsController* GetSettingsController() const { return settings_; }

    // The window share's settings: the application's window at 1080 lines, 30 frames a second.
    static Halvoren::ScreenshareSettings WindowShareSettings(int windowNumber);

    Q_INVOKABLE void openArticlePage();
    Q_INVOKABLE void startStream();
    Q_INVOKABLE void minimizeWindow() { Q_EMIT MinimizeWindow(); }
    Q_INVOKABLE void stopStream();

    // Reads the capture state now (the timer does so every 30 ms).
    void PollCaptureState();

public Q_SLOTS:
    void OnDeckLinkDeviceListChanged();
    void OnDeviceIdSelectedChanged();
    void OnIntegrationVideoViewStarted();

Q_SIGNALS:
    void SelectedStreamTypeChanged();
    void IsCapturingScreenShareChanged();
    void IsCapturingDeckLinkChanged();
    void IsCapturingNDIChanged();
    void MinimizeWindow();
    void RoomNameChanged();
    void IsDeckLinkAvailableChanged();
    void IntegrationTypeChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool StartDeckLinkStream();
    // The chosen card's input status changes reach IsCapturingDeckLinkChanged; only the notification
    // follows the choice, nothing is done to the card.
    void ReconnectDevice();

    std::weak_ptr<RoomModalHost> room_;
    std::unique_ptr<AppIntegrationsStreams> streams_;
    QPointer<DeckLinkSettingsController> settings_;
    Halvoren::StreamType selectedType_ = Halvoren::StreamType::Screenshare;
    AppIntegrationType type_ = AppIntegrationType::DavinciResolve;
    int windowNumber_ = 0;
    int stateTimerId_ = 0;
    int connectedDeviceId_ = -1;
    QMetaObject::Connection deviceConnection_;
    bool capturingScreenShare_ = false;
    bool capturingDeckLink_ = false;
    bool capturingNDI_ = false;
    bool manuallyMinimized_ = false;
};
