#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json_fwd.hpp>

#include "room/input/InputDeviceControl.h"
#include "room/input/KeyAllowList.h"

namespace Halvoren {

struct DataChannelMessage;

struct RemoteInputOptions {
    // Control events must come from a user granted control.
    bool requireAllowedUser = false;
    // Let only the keys and buttons of the allow-list through (KeyAllowList).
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
// {"b", "x", "y"} and scroll {"d": {"x", "y", "u"}, "x", "y"}; positions are fractions of the
// share (clamped to it). Sent: "app-ctrl-permission-grant" and "app-ctrl-permission-revoke"
// {"a": input ID, "u": user}.
//
// Who sent a message is what the media server vouches for: the participant of the subscription it
// arrived on, and the user the room's roster gives that participant (the directory); never the
// stream ID, the channel's label or the "u" the sender wrote, which must only agree with it. A
// request is prompted only while a share runs and is bound to its participant until it is
// answered; the grant goes to that participant alone and ends with the share.
//
// Threads: messages, grants and revokes come on the main thread; SetInputID and ClearInputID from
// the thread that starts or ends a capture. mutex_ guards every member below it; the delegate, the
// directory, the input device and the sender are called without it.
class RemoteInputHandler : public QObject {
    Q_OBJECT

public:
    using Sender = std::function<bool(const std::string& text)>;
    // The user the room's roster gives a participant of the media server; empty when it gives none.
    using Directory = std::function<std::string(const std::string& participantId)>;

    static std::shared_ptr<RemoteInputHandler> Instance();

    RemoteInputHandler();
    ~RemoteInputHandler() override;

    void Init(const RemoteInputOptions& options);
    // A share started: control events must address it and land inside what it shows.
    void SetInputID(const std::string& inputId, const InputTarget& target = {});
    // The share of that input ID ended (or, with an empty ID, the room was left): forget the input ID
    // and every grant, so a later share starts with nobody allowed.
    void ClearInputID(const std::string& inputId);
    std::string GetInputID() const;
    void SetDelegate(std::weak_ptr<RemoteInputDelegate> delegate);
    std::unordered_set<std::string> UsersAllowedControl() const;

    void GrantControlPermission(const std::string& userId);
    void RevokeControlPermission(const std::string& userId);
    void HandleMessage(const DataChannelMessage& message);

    // Releases every key and button a controller pressed through the shortcut filter and has not
    // released: called where control ends, since the controller's own releases are no longer obeyed.
    void ReleaseHeldInput();

    bool ShouldIgnoreKey(int key) const;
    bool ShouldIgnoreMouseButton(int button) const;

    // Where events go, how grants are sent and who a participant is: the XTest device and the room
    // by default.
    void SetInputDeviceControl(std::shared_ptr<InputDeviceControl> control);
    void SetSender(Sender sender);
    void SetDirectory(Directory directory);

Q_SIGNALS:
    void UsersAllowedControlChanged();

private:
    void HandleControlEvent(const nlohmann::json& message, const DataChannelMessage& source);
    void HandlePermissionRequest(const nlohmann::json& message, const DataChannelMessage& source);
    bool IsAddressedHere(const nlohmann::json& message) const;
    // The user the message's "u" names when the roster gives its participant that user; else empty.
    std::string VouchedSender(const nlohmann::json& message, const DataChannelMessage& source) const;
    // The modifiers the shortcut filter judges a press with; none while the filter is off.
    std::optional<HeldModifiers> ModifiersForFilter() const;
    // Whether a key (or button) press or release gets through the shortcut filter to the device.
    bool PassesFilter(bool press, bool isKey, int code);
    void Send(const char* type, const std::string& userId);

    mutable std::mutex mutex_;
    RemoteInputOptions options_;
    std::string inputId_;
    InputTarget target_;
    std::weak_ptr<RemoteInputDelegate> delegate_;
    // Granted user → the participant whose request was granted.
    std::unordered_map<std::string, std::string> allowedUsers_;
    // User → the participant of that user's request the local user has not answered yet.
    std::unordered_map<std::string, std::string> requests_;
    // The keys and buttons pressed through the shortcut filter, refused or let through.
    KeyAllowList allowList_;
    std::shared_ptr<InputDeviceControl> inputDeviceControl_;
    Sender sender_;
    Directory directory_;
};

} // namespace Halvoren
