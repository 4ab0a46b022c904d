#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json_fwd.hpp>

namespace Halvoren {

class InputDeviceControl;
struct DataChannelMessage;

struct RemoteInputOptions {
    // Control events must come from a user granted control.
    bool requireAllowedUser = false;
    // Ignore the system shortcut keys and left clicks made with a modifier held.
    bool filterSystemShortcuts = false;
};

// The room's user interface model: asked when a participant wants control of the local share.
class RemoteInputDelegate {
public:
    virtual ~RemoteInputDelegate() = default;
    virtual void RequestControlPermission(const std::string& inputId, const std::string& userId) = 0;
};

// Remote control of the local screen share over the room's data channel.
//
// Received: "app-ctrl-permission-request" {"a": input ID asked for, "u": requester} and "app-ctrl"
// {"a": input ID, "u": sender, "t": sender's time, "e": event, "p": payload} with the events
// key-down/key-up {"k": Qt key}, mouse-move {"x", "y", "s": held buttons}, mouse-down/mouse-up
// {"b", "x", "y"} and scroll {"d": {"x", "y", "u"}, "x", "y"}; positions are fractions of the main
// display. Sent: "app-ctrl-permission-grant" and "app-ctrl-permission-revoke" {"a": input ID,
// "u": user}.
//
// A user's "u" must be the owner of the stream the message came in on; and since any publisher can
// give its stream any ID, a grant is bound to the media server's participant the request came from:
// control events are obeyed only when they arrive from that same participant.
//
// Threads: messages, grants and revokes come on the main thread; SetInputID and ClearInputID from
// the thread that starts or ends a capture. mutex_ guards every member below it; the delegate, the
// input device and the sender are called without it.
class RemoteInputHandler : public QObject {
    Q_OBJECT

public:
    using Sender = std::function<bool(const std::string& text)>;

    static std::shared_ptr<RemoteInputHandler> Instance();

    RemoteInputHandler();
    ~RemoteInputHandler() override;

    void Init(const RemoteInputOptions& options);
    void SetInputID(const std::string& inputId);
    // The share of that input ID ended (or, with an empty ID, the room was left): forget the input ID
    // and every grant, so a later share starts with nobody allowed.
    void ClearInputID(const std::string& inputId);
    std::string GetInputID() const;
    void SetDelegate(std::weak_ptr<RemoteInputDelegate> delegate);
    std::unordered_set<std::string> UsersAllowedControl() const;

    void GrantControlPermission(const std::string& userId);
    void RevokeControlPermission(const std::string& userId);
    void HandleMessage(const DataChannelMessage& message);

    bool ShouldIgnoreKey(int key) const;
    bool ShouldIgnoreMouseButton(int button) const;

    // Where events go and how grants are sent: the XTest device and the room by default.
    void SetInputDeviceControl(std::shared_ptr<InputDeviceControl> control);
    void SetSender(Sender sender);

Q_SIGNALS:
    void UsersAllowedControlChanged();

private:
    void HandleControlEvent(const nlohmann::json& message, const DataChannelMessage& source);
    void HandlePermissionRequest(const nlohmann::json& message, const DataChannelMessage& source);
    bool IsAddressedHere(const nlohmann::json& message) const;
    bool ShouldIgnoreKeyLocked(int key) const;
    bool ShouldIgnoreMouseButtonLocked(int button) const;
    std::string ModifierTextLocked() const;
    void Send(const char* type, const std::string& userId);

    mutable std::mutex mutex_;
    RemoteInputOptions options_;
    std::string inputId_;
    std::weak_ptr<RemoteInputDelegate> delegate_;
    // Granted user → the participant whose request was granted.
    std::unordered_map<std::string, std::string> allowedUsers_;
    // User → the participant of that user's latest request.
    std::unordered_map<std::string, std::string> requests_;
    bool shiftHeld_ = false;
    bool controlHeld_ = false;
    bool altHeld_ = false;
    std::unordered_set<int> ignoredKeys_;
    std::unordered_set<int> ignoredButtons_;
    std::shared_ptr<InputDeviceControl> inputDeviceControl_;
    Sender sender_;
};

} // namespace Halvoren
