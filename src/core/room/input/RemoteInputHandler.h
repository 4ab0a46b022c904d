#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "room/input/InputDeviceControl.h"
#include "room/input/KeyAllowList.h"

namespace Halvoren {

struct DataChannelMessage;

// Checked by default: a room that never sets them (a presenter room sharing a screen) still obeys
// only granted users and only the allow-list.
struct RemoteInputOptions {
    // Control events must come from a user granted control.
    bool requireAllowedUser = true;
    // Let only the keys and buttons of the allow-list through (KeyAllowList).
    bool filterSystemShortcuts = true;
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
// Who sent a message is the account the service vouches for: the participant of the subscription
// it arrived on (the media server's word), and the account the service's list of media participants
// names for that participant (SetVouchedParticipants); never the stream ID, the channel's label or the
// "u" the sender wrote, which must only agree with it. A participant the service names nobody for is
// refused. One appearance of a participant ID in the room is one participant: the service's word for
// an earlier appearance does not carry over to a later one under the same ID, nor does a grant.
//
// A request is prompted only while a share runs and is bound to its participant until it is
// answered. A grant names the share and the participant it was made for: a new share, a switch of
// share or the end of that share ends it, and so do the participant's leave, unpublish or the end of
// its subscription (ForgetParticipant), whichever comes first; every event is checked against the
// room again.
//
// Threads: messages, grants, revokes and the room's participant changes come on the main thread;
// SetInputID and ClearInputID from the thread that starts or ends a capture. mutex_ guards every
// member below it; the delegate, the directory, the input device and the sender are called without it.
class RemoteInputHandler : public QObject {
    Q_OBJECT

public:
    using Sender = std::function<bool(const std::string& text)>;
    // Which appearance of a participant ID of the media server is in the room now: a number the room
    // never gives to another, 0 while none is.
    using Directory = std::function<uint64_t(const std::string& participantId)>;
    // A media participant as the service vouches for it: the account that publishes it, the account's
    // name, and the claim that told (each publication of the account a new one).
    struct VouchedParticipant {
        std::string participantId;
        std::string user;
        std::string name;
        std::string claim;
    };
    // Asks the service for its list of media participants again and calls back on the main thread
    // once the answer is set, or has failed.
    using VouchRefresh = std::function<void(std::function<void()> done)>;

    static std::shared_ptr<RemoteInputHandler> Instance();

    RemoteInputHandler();
    ~RemoteInputHandler() override;

    void Init(const RemoteInputOptions& options);
    // A share started: control events must address it and land inside what it shows.
    void SetInputID(const std::string& inputId, const InputTarget& target = {});
    // The share of that input ID ended: its grants end, and the input ID when it is the current one.
    // With an empty ID the room was left: every grant and the service's list go too.
    void ClearInputID(const std::string& inputId);
    std::string GetInputID() const;
    void SetDelegate(std::weak_ptr<RemoteInputDelegate> delegate);
    std::unordered_set<std::string> UsersAllowedControl() const;
    // The service's list of the room's media participants, replacing the one before.
    void SetVouchedParticipants(const std::vector<VouchedParticipant>& participants);
    // A participant left or stopped publishing (as the appearance given), or its subscription ended
    // (no appearance): its grant and request end. The service's word for one that left was for it
    // alone, not for whoever comes under its ID later.
    void ForgetParticipant(const std::string& participantId, uint64_t leftAppearance = 0);
    // The service's name for the account whose request waits for the user's answer; empty when none.
    std::string RequesterName(const std::string& userId) const;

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
    void SetVouchRefresh(VouchRefresh refresh);

Q_SIGNALS:
    void UsersAllowedControlChanged();

private:
    void HandleControlEvent(const nlohmann::json& message, const DataChannelMessage& source);
    // asked: the service was asked again for this message already.
    void HandleMessage(const DataChannelMessage& message, bool asked);
    void HandlePermissionRequest(const nlohmann::json& message, const DataChannelMessage& source, bool asked);
    // Who is granted or asking: the participant and which appearance of it, and the share.
    struct Holder {
        std::string participantId;
        uint64_t appearance = 0;
        std::string inputId;
    };
    struct Vouched {
        std::string user;
        std::string name;
        uint64_t appearance = 0;
    };
    bool IsAddressedHere(const nlohmann::json& message) const;
    // The participant that carried the message as the service vouches for it, when the message's "u"
    // names that account; else empty.
    Vouched VouchedSender(const nlohmann::json& message, const DataChannelMessage& source);
    // The service's word for this appearance of the participant; empty when it gives none.
    Vouched Vouch(const std::string& participantId);
    // Ends the grants and requests that match; true when a grant went.
    bool EndGrantsLocked(const std::function<bool(const Holder&)>& ends);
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
    // Granted user → the participant whose request was granted, on the share it was granted for.
    std::unordered_map<std::string, Holder> allowedUsers_;
    // User → the participant of that user's request the local user has not answered yet.
    std::unordered_map<std::string, Holder> requests_;
    // Participant ID → the service's word for it.
    std::unordered_map<std::string, VouchedParticipant> vouched_;
    // Participant ID → the appearance the service's claim was taken for, and that claim: a later
    // appearance under the same ID needs a claim of its own.
    std::unordered_map<std::string, std::pair<uint64_t, std::string>> claimsTaken_;
    // The keys and buttons pressed through the shortcut filter, refused or let through.
    KeyAllowList allowList_;
    std::shared_ptr<InputDeviceControl> inputDeviceControl_;
    Sender sender_;
    Directory directory_;
    VouchRefresh vouchRefresh_;
    // The service's list is being read again for a request.
    bool refreshing_ = false;
};

} // namespace Halvoren
