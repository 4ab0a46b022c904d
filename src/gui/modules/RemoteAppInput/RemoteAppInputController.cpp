/*
 * Turns mouse, scroll and key events over a stream view into data channel messages for a remote
 * application, and tells QML who may control it and who does. Setting a view links its signals
 * and, once the application is registered, those of the application; both are passed on as
 * property signals. Permission and control are asked of the application each time, not cached
 * here. An input event passes a control check, then SendInputEvent, which tests permission too and
 * adds time, user and input ID, and then Send, which picks the route.
 */
#include "modules/RemoteAppInput/RemoteAppInputController.h"

#include <QKeyEvent>
#include <nlohmann/json.hpp>

#include "Utils.h"
#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "log/Logger.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomDataChannel.h"
#include "modules/Stream/StreamController.h"
#include "room/VideoRoom.h"
#include "room/input/RemoteInputHandler.h"
#include "MainWindowServices.h"

using json = nlohmann::json;
using Halvoren::Logger;
using Halvoren::StreamType;
using namespace RemoteAppInputMessages;

namespace {

const std::string kCategory = "RemoteApp";

// Qt numbers Shift, Control, Meta and Alt one after another, so the range covers these four; AltGr
// lies far outside it and is tested on its own.
bool IsModifierKey(int key)
{
    return (key >= Qt::Key_Shift && key <= Qt::Key_Alt) || key == Qt::Key_AltGr;
}

} // namespace

RemoteAppInputController::RemoteAppInputController(QQuickItem* parent) : QQuickItem(parent)
{
    // GetFrameSize fits the picture into this item's width and height, so resizing the item
    // changes the result; moving it emits the signal too.
    for (auto changed : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                         &QQuickItem::heightChanged}) {
        connect(this, changed, this, &RemoteAppInputController::FrameSizeChanged);
    }
    // The handler is a single shared instance that does not depend on the view, so this link is
    // made once and DisconnectStream leaves it in place.
    connect(Halvoren::RemoteInputHandler::Instance().get(), &Halvoren::RemoteInputHandler::UsersAllowedControlChanged,
            this, &RemoteAppInputController::HasRemoteControllersChanged);
}

RemoteAppInputController::~RemoteAppInputController() = default;

// Drops the links to the old view and its application. A pending wait for a registration is left
// alone: its slot looks at whichever view is current when it fires, so it serves the next view as
// well.
void RemoteAppInputController::DisconnectStream()
{
    for (const auto& connection : streamConnections_) {
        disconnect(connection);
    }
    for (const auto& connection : appConnections_) {
        disconnect(connection);
    }
    streamConnections_.clear();
    appConnections_.clear();
}

void RemoteAppInputController::SetStreamController(StreamController* controller)
{
    // A null write while the old view is already gone is no change either.
    if (controller == streamController_.data()) {
        return;
    }
    DisconnectStream();
    streamController_ = controller;
    Q_EMIT StreamControllerChanged();
    Q_EMIT FrameSizeChanged();
    if (controller) {
        // The stream's type can change while the view stays the same. Whatever rests on the type
        // is then announced again, and the subscription is retried, so a view that turns into a
        // remote application still gets its application's signals.
        streamConnections_ = {
            connect(controller, &VideoFrameController::SourceWidthChanged, this,
                    &RemoteAppInputController::FrameSizeChanged),
            connect(controller, &VideoFrameController::SourceHeightChanged, this,
                    &RemoteAppInputController::FrameSizeChanged),
            connect(controller, &StreamController::StreamTypeChanged, this, &RemoteAppInputController::CanControlChanged),
            connect(controller, &StreamController::StreamTypeChanged, this, &RemoteAppInputController::MayControlChanged),
            connect(controller, &StreamController::StreamTypeChanged, this,
                    &RemoteAppInputController::CanRequestControlChanged),
            connect(controller, &StreamController::StreamTypeChanged, this,
                    &RemoteAppInputController::SubscribeToRemoteAppStateChange),
        };
        // GetFrameSize measures the stream item and not the view, so the item's own signal is
        // needed beside those of the view.
        if (const auto item = controller->GetStream()) {
            streamConnections_.push_back(connect(item.get(), &StreamItem::SourceWidthChanged, this,
                                                 &RemoteAppInputController::FrameSizeChanged));
        }
    }
    // These go out for a null controller too: the getters then all answer false, and QML has to
    // learn that.
    Q_EMIT CanControlChanged();
    Q_EMIT MayControlChanged();
    Q_EMIT HasControlChanged();
    Q_EMIT CanRequestControlChanged();
    Q_EMIT CanSetPermissionsChanged();
    Q_EMIT AllowNonOwnerControlChanged();
    SubscribeToRemoteAppStateChange();
}

// Runs when a view is set, when its type changes and at registrations while waiting, so it must
// bear repeated calls: old application links are dropped before new ones are made, or each signal
// would be passed on several times.
void RemoteAppInputController::SubscribeToRemoteAppStateChange()
{
    if (!IsStreamType(static_cast<int>(StreamType::RemoteApp))) {
        return;
    }
    LOG(Logger::Debug, kCategory, "Connecting to remote app signals");
    const auto service = Halvoren::Backend::RemoteAppService::Instance();
    const auto app = GetRemoteApp();
    if (!app) {
        // The application registers when its sidecar answers; try again at each registration.
        LOG(Logger::Debug, kCategory, "Waiting for instance to become available for signal connection");
        // The guard keeps calls from piling up connections: three calls without an application
        // leave one wait. If some other application registers, app is still null on the next run
        // and the wait stays.
        if (!waitForAppConnection_) {
            waitForAppConnection_ = connect(service.get(), &Halvoren::Backend::RemoteAppService::RemoteAppConnected,
                                            this, &RemoteAppInputController::SubscribeToRemoteAppStateChange);
        }
        return;
    }
    // Clearing the handle lets a later view start a new wait. If there was no wait, the handle is
    // empty and disconnect merely returns false.
    disconnect(waitForAppConnection_);
    waitForAppConnection_ = {};
    for (const auto& connection : appConnections_) {
        disconnect(connection);
    }
    using Halvoren::Backend::RemoteApp;
    appConnections_ = {
        connect(app.get(), &RemoteApp::PermissionsChanged, this, &RemoteAppInputController::MayControlChanged),
        connect(app.get(), &RemoteApp::PermissionsChanged, this,
                &RemoteAppInputController::AllowNonOwnerControlChanged),
        connect(app.get(), &RemoteApp::RemoteControlStateChanged, this, &RemoteAppInputController::HasControlChanged),
        connect(app.get(), &RemoteApp::RemoteControlStateChanged, this,
                &RemoteAppInputController::NoticeControlStarted),
        connect(app.get(), &RemoteApp::CanSetPermissionsChanged, this,
                &RemoteAppInputController::CanSetPermissionsChanged),
    };
    // The application may have changed state before the links above existed, so QML is told to
    // read everything once more.
    Q_EMIT MayControlChanged();
    Q_EMIT HasControlChanged();
    Q_EMIT CanSetPermissionsChanged();
    Q_EMIT AllowNonOwnerControlChanged();
}

// Called at each change of the control state, but only a change that leaves this user in control
// is announced; losing control ends at the check.
void RemoteAppInputController::NoticeControlStarted()
{
    const auto item = streamController_ ? streamController_->GetStream() : nullptr;
    if (!item || !HasControl()) {
        return;
    }
    if (const auto channel = item->GetRoomDataChannel()) {
        channel->AnnounceRemoteAppControlStarted();
    }
}

// Without a stream the frame counts as filling the whole item. With one, the source size is scaled
// into the item's rectangle, which can start at 0,0 because only the size is returned.
QSizeF RemoteAppInputController::GetFrameSize() const
{
    const QRectF own(0, 0, width(), height());
    const auto item = streamController_ ? streamController_->GetStream() : nullptr;
    if (!item) {
        return own.size();
    }
    return Utils::ScaleFrameIntoRect(QSizeF(item->GetSourceSize()), own, kFrameScaleModeFit).size();
}

// False without a view or a stream, so a caller that got true may use streamController_ without a
// null check, as CanRequestControl does.
bool RemoteAppInputController::IsStreamType(int type) const
{
    const auto item = streamController_ ? streamController_->GetStream() : nullptr;
    return item && static_cast<int>(item->GetStreamType()) == type;
}

std::shared_ptr<Halvoren::Backend::RemoteApp> RemoteAppInputController::GetRemoteApp() const
{
    return streamController_ ? streamController_->GetRemoteApp() : nullptr;
}

bool RemoteAppInputController::CanControl() const { return IsStreamType(static_cast<int>(StreamType::RemoteApp)); }

bool RemoteAppInputController::MayControl() const
{
    const auto app = CanControl() ? GetRemoteApp() : nullptr;
    return app && app->MayControl();
}

bool RemoteAppInputController::HasControl() const
{
    const auto app = CanControl() ? GetRemoteApp() : nullptr;
    return app && app->HasControl();
}

void RemoteAppInputController::SetHasControl(bool control)
{
    // The property follows the application's own report, not this write.
    if (!MayControl()) {
        return;
    }
    // MayControl is true only if there is an application, which is why app is used without a
    // check.
    const auto app = GetRemoteApp();
    if (control) {
        app->TakeControl();
    } else {
        app->RelinquishControl();
    }
}

bool RemoteAppInputController::CanRequestControl() const
{
    return IsStreamType(static_cast<int>(StreamType::Screenshare))
           && streamController_->GetStreamDirection() == Halvoren::StreamDirection::Incoming;
}

bool RemoteAppInputController::CanSetPermissions() const
{
    const auto app = GetRemoteApp();
    return app && app->CanSetPermissions();
}

bool RemoteAppInputController::AllowNonOwnerControl() const
{
    const auto app = GetRemoteApp();
    return app && app->permissions.allowNonOwnerControl;
}

void RemoteAppInputController::SetAllowNonOwnerControl(bool allow)
{
    if (const auto app = GetRemoteApp()) {
        app->SetAllowNonOwnerControl(allow);
    }
}

bool RemoteAppInputController::HasRemoteControllers() const
{
    return !Halvoren::RemoteInputHandler::Instance()->UsersAllowedControl().empty();
}

void RemoteAppInputController::SetClockForTesting(std::function<std::chrono::nanoseconds()> clock)
{
    clockForTesting_ = std::move(clock);
}

// The steady clock does not jump when the system time is set, so the spacing of mouse moves holds.
// It counts from a start of its own, so the value is no time of day.
std::chrono::nanoseconds RemoteAppInputController::Now() const
{
    return clockForTesting_ ? clockForTesting_() : std::chrono::steady_clock::now().time_since_epoch();
}

std::string RemoteAppInputController::GetInputID() const
{
    // The temporary shared pointer lives until the whole statement ends, so the raw pointer stays
    // valid while InputID uses it.
    return InputID(streamController_ ? streamController_->GetStream().get() : nullptr);
}

std::shared_ptr<RoomDataChannel> RemoteAppInputController::DataChannel() const
{
    const auto item = streamController_ ? streamController_->GetStream() : nullptr;
    return item ? item->GetRoomDataChannel() : nullptr;
}

// Falls back to the core room under the same condition as Send, so the user ID and the route of a
// message come from the same place.
std::string RemoteAppInputController::LocalUserID() const
{
    const auto channel = DataChannel();
    return channel ? channel->GetConnectionUserID() : Halvoren::VideoRoom::Instance()->GetUserID();
}

bool RemoteAppInputController::Send(const std::string& text, bool verbose)
{
    // The text carries what the user types and clicks in the remote application: it stays out of the log.
    LOG(verbose ? Logger::Verbose : Logger::Debug, kCategory, "Sending data channel message (%zu bytes)", text.size());
    const auto channel = DataChannel();
    const bool sent = channel ? channel->SendDataChannelMessage(text)
                           : Halvoren::VideoRoom::Instance()->SendDataChannelMessage(text);
    // The callers here ignore the result, so this log line is the trace that a lost message
    // leaves.
    if (!sent) {
        LOG(Logger::Error, kCategory, "Failed to send data channel message");
    }
    return sent;
}

void RemoteAppInputController::SendInputEvent(InputEvent event, const json& payload)
{
    // Only a user the application lets in, and who holds control now, drives it.
    if (!MayControl() || !HasControl()) {
        return;
    }
    // The cast cuts and does not round: 1,999,999 ns becomes 1 ms.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Now()).count();
    Send(InputEventText(event, payload, ms, LocalUserID(), GetInputID()), true);
}

// Goes straight to Send, because SendInputEvent would drop it: whoever asks for control does not
// hold it yet.
void RemoteAppInputController::requestControl()
{
    Send(PermissionRequestText(LocalUserID(), GetInputID()), false);
}

// Works on the shared handler's whole list, whichever stream this view shows.
void RemoteAppInputController::revokeControl()
{
    const auto handler = Halvoren::RemoteInputHandler::Instance();
    for (const auto& user : handler->UsersAllowedControl()) {
        handler->RevokeControlPermission(user);
    }
}

void RemoteAppInputController::mouseMoved(qreal normX, qreal normY, int flags, int buttons, int modifiers)
{
    // Counted before any check, so the moves dropped below are included.
    ++movesReceived_;
    if (!HasControl()) {
        return;
    }
    // A move that comes too early is dropped, not queued, since the next one carries a newer
    // position. One arriving exactly at the end of the interval is sent; one a nanosecond sooner
    // is not.
    if (Now() < lastMouseMove_ + kMouseMoveInterval) {
        return;
    }
    SendInputEvent(InputEvent::MouseMove, {{"x", normX}, {"y", normY}, {"f", flags}, {"s", buttons}, {"m", modifiers}});
    lastMouseMove_ = Now();
}

void RemoteAppInputController::mousePressed(int button, qreal normX, qreal normY, int flags, int buttons,
                                            int modifiers)
{
    if (!HasControl()) {
        return;
    }
    LOG(Logger::Debug, kCategory, "Mouse pressed");
    const auto number = ButtonNumber(button);
    // A button without a number in the protocol is neither sent nor allowed to take the focus.
    if (!number) {
        LOG(Logger::Error, kCategory, "Unexpected mouse button value");
        return;
    }
    SendInputEvent(InputEvent::MouseDown, {{"b", *number}, {"x", normX}, {"y", normY}, {"f", flags},
                                           {"s", buttons}, {"m", modifiers}});
    // From the first click on, the keyboard goes to the application too.
    if (!hasActiveFocus()) {
        LOG(Logger::Debug, kCategory, "Taking focus");
        // setFocus alone counts only within the enclosing focus scope; forceActiveFocus also gives
        // focus to the scopes around it, without which key events could still go elsewhere.
        setFocus(true);
        forceActiveFocus();
    }
}

void RemoteAppInputController::mouseReleased(int button, qreal normX, qreal normY, int flags, int buttons,
                                             int modifiers, bool wasHeld)
{
    if (!HasControl()) {
        return;
    }
    LOG(Logger::Debug, kCategory, "Mouse released");
    const auto number = ButtonNumber(button);
    if (!number) {
        LOG(Logger::Error, kCategory, "Unexpected mouse button value");
        return;
    }
    // Carries one field more than the press, h, and leaves the focus as it is.
    SendInputEvent(InputEvent::MouseUp, {{"b", *number}, {"x", normX}, {"y", normY}, {"f", flags}, {"s", buttons},
                                         {"m", modifiers}, {"h", wasHeld}});
}

void RemoteAppInputController::scroll(QPointF angleDelta, QPointF pixelDelta, bool inverted, qreal normX,
                                      qreal normY, int buttons, int modifiers)
{
    if (!HasControl()) {
        return;
    }
    LOG(Logger::Debug, kCategory, "Scroll");
    // Both deltas and the inversion are folded into the single field d. Unlike moves, scroll
    // events are not thinned out: each carries an amount of its own that would be lost.
    SendInputEvent(InputEvent::Scroll, {{"d", ScrollDelta(angleDelta, pixelDelta, inverted)},
                                        {"x", normX},
                                        {"y", normY},
                                        {"s", buttons},
                                        {"m", modifiers}});
}

void RemoteAppInputController::keyPressEvent(QKeyEvent* event)
{
    // Without control the base class ignores the event, so it travels on to the parent item. With
    // control it stays accepted and goes no further.
    if (!HasControl()) {
        QQuickItem::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const int modifiers = static_cast<int>(event->modifiers());
    // Keys are what the user types (passwords too): only the kind of event is logged.
    LOG(Logger::Debug, kCategory, "Key pressed");
    // On macOS Qt reports Command as Control by default, hence this modifier. The keys noted here
    // are let go in keyReleaseEvent when Control comes up; modifier keys are not noted.
    if ((modifiers & Qt::ControlModifier) && !IsModifierKey(key)) {
        keysHeldWithCommand_.insert(key);
    }
    SendInputEvent(InputEvent::KeyDown, {{"k", key}, {"m", modifiers}});
}

void RemoteAppInputController::keyReleaseEvent(QKeyEvent* event)
{
    if (!HasControl()) {
        QQuickItem::keyReleaseEvent(event);
        return;
    }
    const int key = event->key();
    const int modifiers = static_cast<int>(event->modifiers());
    LOG(Logger::Debug, kCategory, "Key released");
    if (key == Qt::Key_Control) {
        // Where the system swallows the key-up of a key pressed with Command, the application would see
        // it held for ever: each such key is let go here, before Command itself.
        const auto held = keysHeldWithCommand_;
        // Walks a copy, because erasing from the original while iterating over it would invalidate
        // the iterator.
        for (const int heldKey : held) {
            // Control is added by hand, as its own key-up may no longer list it among the
            // modifiers. Control down, C down, Control up thus sends a key-up of C with Control,
            // then the key-up of Control below.
            const int heldModifiers = modifiers | Qt::ControlModifier;
            LOG(Logger::Debug, kCategory, "Key released (false event)");
            SendInputEvent(InputEvent::KeyUp, {{"k", heldKey}, {"m", heldModifiers}});
            keysHeldWithCommand_.erase(heldKey);
        }
    }
    SendInputEvent(InputEvent::KeyUp, {{"k", key}, {"m", modifiers}});
}
