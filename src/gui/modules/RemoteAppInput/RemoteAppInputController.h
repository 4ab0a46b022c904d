#pragma once

#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "modules/RemoteAppInput/RemoteAppInputMessages.h"

class StreamController;
class RoomDataChannel;
Q_MOC_INCLUDE("modules/Stream/StreamController.h")

namespace Halvoren {
struct DataChannelMessage;
namespace Backend {
class RemoteApp;
}
} // namespace Halvoren

// The remote-control layer over one stream view. For a remote application (a sidecar's program
// published into the room) it takes and releases control through the application's RemoteApp and,
// while the user holds control, turns keys, pointer moves, clicks and wheel turns over the picture
// into "app-ctrl" events for every participant of the room (RemoteAppInputMessages.h has the wire
// form). For an incoming shared screen it asks the sharer for control. It also tells its view whether
// anybody may control this computer, and withdraws that from everybody on request.
// Pointer moves are thinned to one each 50 ms by dropping; nothing is queued or retried.
// Threads: the GUI thread only (QML, key events, the room's and the application's signals).
class RemoteAppInputController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF frameSize READ GetFrameSize NOTIFY FrameSizeChanged)
    Q_PROPERTY(StreamController* streamController READ GetStreamController WRITE SetStreamController NOTIFY
                   StreamControllerChanged)
    Q_PROPERTY(bool canControl READ CanControl NOTIFY CanControlChanged)
    Q_PROPERTY(bool mayControl READ MayControl NOTIFY MayControlChanged)
    Q_PROPERTY(bool hasControl READ HasControl WRITE SetHasControl NOTIFY HasControlChanged)
    Q_PROPERTY(bool canRequestControl READ CanRequestControl NOTIFY CanRequestControlChanged)
    Q_PROPERTY(bool canSetPermissions READ CanSetPermissions NOTIFY CanSetPermissionsChanged)
    Q_PROPERTY(bool allowNonOwnerControl READ AllowNonOwnerControl WRITE SetAllowNonOwnerControl NOTIFY
                   AllowNonOwnerControlChanged)
    Q_PROPERTY(bool hasRemoteControllers READ HasRemoteControllers NOTIFY HasRemoteControllersChanged)

public:
    using InputEvent = RemoteAppInputMessages::InputEvent;
    static constexpr std::chrono::milliseconds kMouseMoveInterval{50};

    explicit RemoteAppInputController(QQuickItem* parent = nullptr);
    ~RemoteAppInputController() override;

    QSizeF GetFrameSize() const;
    StreamController* GetStreamController() const { return streamController_; }
    void SetStreamController(StreamController* controller);
    bool CanControl() const;
    bool MayControl() const;
    bool HasControl() const;
    void SetHasControl(bool control);
    bool CanRequestControl() const;
    bool CanSetPermissions() const;
    bool AllowNonOwnerControl() const;
    void SetAllowNonOwnerControl(bool allow);
    bool HasRemoteControllers() const;

    // Pointer moves the surface handed over, sent or not.
    int MovesReceived() const { return movesReceived_; }
    // Tests: the monotonic clock the move thinning and the "t" stamps read; empty for the steady clock.
    void SetClockForTesting(std::function<std::chrono::nanoseconds()> clock);

    Q_INVOKABLE void requestControl();
    Q_INVOKABLE void revokeControl();
    Q_INVOKABLE void mouseMoved(qreal normX, qreal normY, int flags, int buttons, int modifiers);
    Q_INVOKABLE void mousePressed(int button, qreal normX, qreal normY, int flags, int buttons, int modifiers);
    Q_INVOKABLE void mouseReleased(int button, qreal normX, qreal normY, int flags, int buttons, int modifiers,
                                   bool wasHeld);
    Q_INVOKABLE void scroll(QPointF angleDelta, QPointF pixelDelta, bool inverted, qreal normX, qreal normY,
                            int buttons, int modifiers);

Q_SIGNALS:
    void FrameSizeChanged();
    void StreamControllerChanged();
    void CanControlChanged();
    void MayControlChanged();
    void HasControlChanged();
    void CanRequestControlChanged();
    void CanSetPermissionsChanged();
    void AllowNonOwnerControlChanged();
    void HasRemoteControllersChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private Q_SLOTS:
    void SubscribeToRemoteAppStateChange();

private:
    std::shared_ptr<Halvoren::Backend::RemoteApp> GetRemoteApp() const;
    bool IsStreamType(int type) const;
    std::string GetInputID() const;
    void SendInputEvent(InputEvent event, const nlohmann::json& payload);
    bool Send(const std::string& text, bool verbose);
    std::string LocalUserID() const;
    // The data channel of the stream's room; null without a stream or a room.
    std::shared_ptr<RoomDataChannel> DataChannel() const;
    std::chrono::nanoseconds Now() const;
    void NoticeControlStarted();
    void DisconnectStream();

    QPointer<StreamController> streamController_;
    std::vector<QMetaObject::Connection> streamConnections_;
    std::vector<QMetaObject::Connection> appConnections_;
    QMetaObject::Connection waitForAppConnection_;
    std::chrono::nanoseconds lastMouseMove_{0};
    // Keys pressed with Control held: the key-up of some never arrives once Control is let go first.
    std::set<int> keysHeldWithCommand_;
    std::function<std::chrono::nanoseconds()> clockForTesting_;
    int movesReceived_ = 0;
};
