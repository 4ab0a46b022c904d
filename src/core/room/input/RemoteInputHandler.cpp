/*
 * Turns data channel messages from remote participants into key, mouse and scroll events on the
 * local InputDeviceControl, and keeps track of who may send them. A permission request is checked
 * against the service's list, stored and put to the delegate; GrantControlPermission() turns the
 * stored request into a grant. A control event must address the running share and, with
 * requireAllowedUser set, match a grant; its keys and buttons then go through the KeyAllowList.
 * The state is shared under mutex_: methods copy what they need, unlock, and only then run
 * callbacks, touch the device or emit signals, so that these can call back in here.
 */
#include "room/input/RemoteInputHandler.h"

#include "log/Logger.h"
#include "room/DataChannelMessage.h"
#include "room/DataChannelMessageType.h"
#include "room/VideoRoom.h"
#include "room/input/InputDeviceControl.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace Halvoren {

namespace {

constexpr const char* kCategory = "RemoteInput";
using json = nlohmann::json;

// "Ctrl+Alt+Shift+" and so on: the modifiers a refused press was judged with.
std::string ModifierText(const HeldModifiers& held)
{
    std::string text;
    if (held.control)
        text += "Ctrl+";
    if (held.alt)
        text += "Alt+";
    if (held.shift)
        text += "Shift+";
    if (held.other)
        text += "Other+";
    return text;
}

// Thrown for a missing key and caught in HandleMessage() apart from json::exception, which covers
// text that does not parse and values of the wrong type.
struct Malformed {};

// A required key; a missing one makes the message malformed.
const json& Require(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw Malformed{};
    // The reference points into the caller's object, so that object has to outlive it; a temporary
    // would leave it dangling.
    return *it;
}

} // namespace

std::shared_ptr<RemoteInputHandler> RemoteInputHandler::Instance()
{
    // Built on the first call; the language makes that first call thread-safe. Callers share
    // ownership with this static pointer.
    static const std::shared_ptr<RemoteInputHandler> instance = std::make_shared<RemoteInputHandler>();
    return instance;
}

// The default sender and directory look VideoRoom up each time they run, so constructing the
// handler does not need the room. SetSender() and SetDirectory() replace them.
RemoteInputHandler::RemoteInputHandler()
    : inputDeviceControl_(InputDeviceControl::Create()),
      sender_([](const std::string& text) { return VideoRoom::Instance()->SendDataChannelMessage(text); }),
      directory_([](const std::string& participantId) { return VideoRoom::Instance()->GetParticipantAppearance(participantId); })
{
}

RemoteInputHandler::~RemoteInputHandler() = default;

void RemoteInputHandler::Init(const RemoteInputOptions& options)
{
    std::shared_ptr<InputDeviceControl> control;
    {
        std::lock_guard lock(mutex_);
        options_ = options;
        control = inputDeviceControl_;
    }
    if (control)
        control->Init();
}

void RemoteInputHandler::SetInputID(const std::string& inputId, const InputTarget& target)
{
    std::shared_ptr<InputDeviceControl> control;
    bool grantsEnded = false;
    {
        // One lock covers ending the grants and changing the share, so no event is judged by an
        // old grant against the new share. Setting the same ID with another target keeps the
        // grants.
        std::lock_guard lock(mutex_);
        // A grant was given for what the user saw shared then: another share is not that.
        if (inputId != inputId_)
            grantsEnded = EndGrantsLocked([](const Holder&) { return true; });
        inputId_ = inputId;
        target_ = target;
        control = inputDeviceControl_;
    }
    if (control)
        control->SetTarget(target);
    if (grantsEnded) {
        // Nothing the ended controller held stays held on this computer.
        ReleaseHeldInput();
        Q_EMIT UsersAllowedControlChanged();
    }
}

void RemoteInputHandler::ClearInputID(const std::string& inputId)
{
    // An empty ID means all shares: every grant and request ends. Otherwise those bound to that
    // share end, and the current share is cleared only if it is the one named.
    bool grantsEnded = false;
    {
        std::lock_guard lock(mutex_);
        grantsEnded = EndGrantsLocked(
            [&inputId](const Holder& holder) { return inputId.empty() || holder.inputId == inputId; });
        if (inputId.empty() || inputId == inputId_)
            inputId_.clear();
        // The service's list was of the room left.
        if (inputId.empty())
            vouched_.clear();
    }
    // Runs whether or not a grant ended: with requireAllowedUser off, input can be held without
    // any grant.
    ReleaseHeldInput();
    if (grantsEnded)
        Q_EMIT UsersAllowedControlChanged();
}

// The caller holds mutex_, and the predicate runs under it, so it must not call methods that lock.
// Requests are dropped by the same rule but do not count in the result: if one request and no
// grant matches, the answer is false, as UsersAllowedControl() has not changed.
bool RemoteInputHandler::EndGrantsLocked(const std::function<bool(const Holder&)>& ends)
{
    const size_t granted = allowedUsers_.size();
    std::erase_if(allowedUsers_, [&ends](const auto& grant) { return ends(grant.second); });
    std::erase_if(requests_, [&ends](const auto& request) { return ends(request.second); });
    return allowedUsers_.size() != granted;
}

void RemoteInputHandler::ForgetParticipant(const std::string& participantId, uint64_t leftAppearance)
{
    if (participantId.empty())
        return;
    bool grantsEnded = false;
    {
        std::lock_guard lock(mutex_);
        grantsEnded = EndGrantsLocked(
            [&participantId](const Holder& holder) { return holder.participantId == participantId; });
        // Marks the service's word as used up by the appearance that left. If appearance 7 leaves
        // and 8 joins under the same ID while the list still carries the same claim, Vouch()
        // refuses 8 until a list with another claim arrives. Zero stands for no known appearance
        // and marks nothing.
        if (const auto vouched = vouched_.find(participantId); leftAppearance != 0 && vouched != vouched_.end())
            claimsTaken_[participantId] = {leftAppearance, vouched->second.claim};
    }
    if (grantsEnded) {
        LOG(Logger::Debug, kCategory, "Control granted to participant %s ended: it is gone", participantId.c_str());
        ReleaseHeldInput();
        Q_EMIT UsersAllowedControlChanged();
    }
}

void RemoteInputHandler::SetVouchedParticipants(const std::vector<VouchedParticipant>& participants)
{
    // The new list replaces the old one whole. Entries without a participant ID or user are left
    // out, and of two entries for one participant the later wins. Grants are not ended here;
    // HandleControlEvent() checks them against the new list at the next event.
    std::unordered_map<std::string, VouchedParticipant> vouched;
    for (const VouchedParticipant& participant : participants)
        if (!participant.participantId.empty() && !participant.user.empty())
            vouched[participant.participantId] = participant;
    std::lock_guard lock(mutex_);
    vouched_ = std::move(vouched);
}

std::string RemoteInputHandler::RequesterName(const std::string& userId) const
{
    std::lock_guard lock(mutex_);
    const auto request = requests_.find(userId);
    if (request == requests_.end())
        return {};
    const auto vouched = vouched_.find(request->second.participantId);
    // The name is given only while the list still ties the requesting participant to this user. An
    // empty string therefore covers three cases: no pending request, no entry for the participant,
    // or an entry for another user.
    return vouched == vouched_.end() || vouched->second.user != userId ? std::string() : vouched->second.name;
}

std::string RemoteInputHandler::GetInputID() const
{
    std::lock_guard lock(mutex_);
    return inputId_;
}

void RemoteInputHandler::SetDelegate(std::weak_ptr<RemoteInputDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::unordered_set<std::string> RemoteInputHandler::UsersAllowedControl() const
{
    std::lock_guard lock(mutex_);
    std::unordered_set<std::string> users;
    // Also lists users granted without a matching request, though no participant's events pass
    // under such a grant.
    for (const auto& [user, holder] : allowedUsers_)
        users.insert(user);
    return users;
}

void RemoteInputHandler::SetInputDeviceControl(std::shared_ptr<InputDeviceControl> control)
{
    InputTarget target;
    {
        std::lock_guard lock(mutex_);
        // May be null: control events are then dropped and ReleaseHeldInput() only forgets what
        // was held.
        inputDeviceControl_ = control;
        target = target_;
    }
    if (control)
        control->SetTarget(target);
}

// With an empty directory Vouch() finds no appearance for anyone, so requests are refused and,
// with requireAllowedUser set, events too.
void RemoteInputHandler::SetDirectory(Directory directory)
{
    std::lock_guard lock(mutex_);
    directory_ = std::move(directory);
}

void RemoteInputHandler::SetSender(Sender sender)
{
    std::lock_guard lock(mutex_);
    sender_ = std::move(sender);
}

void RemoteInputHandler::GrantControlPermission(const std::string& userId)
{
    LOG(Logger::Debug, kCategory, "Granting control permission to user %s", userId.c_str());
    {
        std::lock_guard lock(mutex_);
        // Bound to the participant whose request was put to the user, on the share it asked for; a
        // grant nobody asked for, or asked for on a share that has gone since, lets no participant in.
        const auto request = requests_.find(userId);
        const bool asked = request != requests_.end() && request->second.inputId == inputId_;
        // Holder{} has an empty participantId, which HandleControlEvent() turns away before
        // comparing it with the sender.
        allowedUsers_[userId] = asked ? request->second : Holder{};
        if (request != requests_.end())
            requests_.erase(request);
    }
    Q_EMIT UsersAllowedControlChanged();
    Send(DataChannelMessageType::kRemoteControlPermissionGrant, userId);
}

void RemoteInputHandler::RevokeControlPermission(const std::string& userId)
{
    LOG(Logger::Debug, kCategory, "Revoking control permission for user %s", userId.c_str());
    {
        std::lock_guard lock(mutex_);
        // The grant goes before the held input is released: with requireAllowedUser set, an event
        // checked from here on finds no grant and cannot press anything anew. A request still
        // waiting is dropped too, so a later grant needs a new one.
        allowedUsers_.erase(userId);
        requests_.erase(userId);
    }
    ReleaseHeldInput();
    Q_EMIT UsersAllowedControlChanged();
    Send(DataChannelMessageType::kRemoteControlPermissionRevoke, userId);
}

void RemoteInputHandler::Send(const char* type, const std::string& userId)
{
    Sender sender;
    json message;
    {
        std::lock_guard lock(mutex_);
        sender = sender_;
        message = {{"type", type}, {"a", inputId_}, {"u", userId}};
    }
    // Compact output, with non-ASCII text kept as it is. The replace handler puts U+FFFD in place
    // of invalid UTF-8; the default handler would throw out of Send(), which has no catch.
    const std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    LOG(Logger::Debug, kCategory, "Sending data channel message: %s", text.c_str());
    if (!sender || !sender(text))
        LOG(Logger::Error, kCategory, "Failed to send data channel message");
}

void RemoteInputHandler::SetVouchRefresh(VouchRefresh refresh)
{
    std::lock_guard lock(mutex_);
    vouchRefresh_ = std::move(refresh);
}

void RemoteInputHandler::HandleMessage(const DataChannelMessage& message)
{
    // Messages from outside start with asked false; only the callback of a list refresh passes
    // true, so one message causes at most one refresh.
    HandleMessage(message, false);
}

void RemoteInputHandler::HandleMessage(const DataChannelMessage& message, bool asked)
{
    try {
        const json value = json::parse(message.message);
        if (!value.is_object() || !value.contains("type")) {
            LOG(Logger::Debug, kCategory, "Malformed message");
            return;
        }
        // A type that is not a string throws and ends in the json::exception branch below. A
        // string that matches neither kind is dropped without a log line.
        const std::string type = value.at("type").get<std::string>();
        // What a controller types is nobody else's business: the log keeps only who sent what kind.
        if (type == DataChannelMessageType::kRemoteControlEvent) {
            LOG(Logger::Verbose, kCategory, "Received input control event from participant %s",
                message.participantId.c_str());
            HandleControlEvent(value, message);
        } else if (type == DataChannelMessageType::kRemoteControlPermissionRequest) {
            LOG(Logger::Debug, kCategory, "Received input control permission request from participant %s",
                message.participantId.c_str());
            HandlePermissionRequest(value, message, asked);
        }
    } catch (const Malformed&) {
        LOG(Logger::Error, kCategory, "Malformed message");
    } catch (const json::exception&) {
        // Any participant's text: its size and sender, never the text.
        LOG(Logger::Warning, kCategory, "Received unexpected data channel message: %zu bytes on stream %s (participant %s)",
            message.message.size(), message.streamId.c_str(), message.participantId.c_str());
    }
}

// Only a running share can be controlled: with none, nothing is addressed here.
bool RemoteInputHandler::IsAddressedHere(const json& message) const
{
    std::lock_guard lock(mutex_);
    // Without this check a message with an empty "a" would match the empty ID that stands for no
    // share.
    if (inputId_.empty())
        return false;
    const auto it = message.find("a");
    return it != message.end() && it->is_string() && it->get<std::string>() == inputId_;
}

RemoteInputHandler::Vouched RemoteInputHandler::Vouch(const std::string& participantId)
{
    Directory directory;
    {
        std::lock_guard lock(mutex_);
        directory = directory_;
    }
    // The directory runs without mutex_, as the default one calls into VideoRoom. Zero means the
    // participant is not in the room, and then the service's list is not consulted.
    const uint64_t appearance = directory ? directory(participantId) : 0;
    if (appearance == 0)
        return {};
    std::lock_guard lock(mutex_);
    const auto vouched = vouched_.find(participantId);
    if (vouched == vouched_.end())
        return {};
    const VouchedParticipant& word = vouched->second;
    const auto taken = claimsTaken_.find(participantId);
    // One claim serves one appearance. With {7, c} taken, appearance 7 passes again with c,
    // appearance 8 with c is refused, and 8 with a new claim d passes and is stored as {8, d}.
    if (taken != claimsTaken_.end() && taken->second.first != appearance && taken->second.second == word.claim) {
        LOG(Logger::Debug, kCategory, "The service's word for participant %s was for an earlier participant under its ID",
            participantId.c_str());
        return {};
    }
    claimsTaken_[participantId] = {appearance, word.claim};
    return {word.user, word.name, appearance};
}

RemoteInputHandler::Vouched RemoteInputHandler::VouchedSender(const json& message, const DataChannelMessage& source)
{
    // Read before the participant check, so a message without "u" counts as malformed whoever sent
    // it.
    const std::string claimed = Require(message, "u").get<std::string>();
    if (source.participantId.empty())
        return {};
    Vouched sender = Vouch(source.participantId);
    // An unknown sender and one using another user's name give the same empty result. The caller
    // need only test sender.user, and either case can lead to a refresh, since the list may be out
    // of date.
    if (sender.user.empty() || sender.user != claimed) {
        LOG(Logger::Debug, kCategory, "Message in the name of %s dropped: participant %s is %s", claimed.c_str(),
            source.participantId.c_str(), sender.user.empty() ? "nobody the service vouches for" : sender.user.c_str());
        return {};
    }
    return sender;
}

void RemoteInputHandler::HandlePermissionRequest(const json& message, const DataChannelMessage& source, bool asked)
{
    if (!IsAddressedHere(message))
        return;
    const Vouched sender = VouchedSender(message, source);
    VouchRefresh refresh;
    // The asked flag stops the loop: if the second pass still finds nobody, the request is refused
    // below. A request that arrives while another's refresh is running gets none of its own and is
    // refused too.
    if (sender.user.empty() && !asked && !source.participantId.empty()) {
        std::lock_guard lock(mutex_);
        // One reading at a time: a participant's flood of requests is not one to the service each.
        if (!refreshing_ && vouchRefresh_) {
            refresh = vouchRefresh_;
            refreshing_ = true;
        }
    }
    // A participant that joined a moment ago may be on the service's list only since the last time
    // it was read: read once more, and judge the request again then.
    if (refresh) {
        LOG(Logger::Debug, kCategory, "Asking the service who participant %s is", source.participantId.c_str());
        // The callback has to run when the reading ends, even a failed one: refreshing_ stays set
        // until then and blocks further refreshes. It copies the message, as the caller's
        // reference may be gone by then, and does nothing if the handler was destroyed meanwhile.
        refresh([self = QPointer(this), source] {
            if (!self)
                return;
            {
                std::lock_guard lock(self->mutex_);
                self->refreshing_ = false;
            }
            self->HandleMessage(source, true);
        });
        return;
    }
    if (sender.user.empty()) {
        LOG(Logger::Warning, kCategory, "Control request from participant %s refused: not verified by the service",
            source.participantId.c_str());
        return;
    }
    const std::string& user = sender.user;
    std::shared_ptr<RemoteInputDelegate> delegate;
    std::string inputId;
    {
        std::lock_guard lock(mutex_);
        // The request put to the user stays that participant's until it is answered.
        const auto pending = requests_.find(user);
        // With a request of user u pending from participant P at appearance 4, one from another
        // participant as u is dropped, and so is one from P at appearance 5. P at appearance 4 may
        // ask again; that replaces the entry and calls the delegate once more.
        if (pending != requests_.end() && (pending->second.participantId != source.participantId ||
                                           pending->second.appearance != sender.appearance)) {
            LOG(Logger::Debug, kCategory, "Control request of user %s from participant %s dropped: participant %s asked first",
                user.c_str(), source.participantId.c_str(), pending->second.participantId.c_str());
            return;
        }
        // Stored before the delegate is called, so a delegate that answers at once with
        // GrantControlPermission() finds the request.
        requests_[user] = Holder{source.participantId, sender.appearance, inputId_};
        delegate = delegate_.lock();
        inputId = inputId_;
    }
    if (delegate)
        delegate->RequestControlPermission(inputId, user);
}

void RemoteInputHandler::HandleControlEvent(const json& message, const DataChannelMessage& source)
{
    if (!IsAddressedHere(message))
        return;
    bool requireAllowedUser;
    {
        std::lock_guard lock(mutex_);
        requireAllowedUser = options_.requireAllowedUser;
    }
    if (requireAllowedUser) {
        // The grant was made to one appearance of a participant the service vouched for, on one
        // share; its events are obeyed while they come from that participant, still in the room as
        // the same account, and address that share.
        const std::string user = Require(message, "u").get<std::string>();
        Holder granted;
        {
            std::lock_guard lock(mutex_);
            const auto allowed = allowedUsers_.find(user);
            // These comparisons need only the maps, so events from participants without a grant
            // are dropped silently before the directory is asked.
            if (allowed == allowedUsers_.end() || allowed->second.participantId.empty() ||
                allowed->second.participantId != source.participantId || allowed->second.inputId != inputId_)
                return;
            granted = allowed->second;
        }
        // Looked up anew for each event, as the grant alone does not show a change in the room or
        // the list. A grant made to appearance 3 does not serve the same ID once it is back as
        // appearance 4.
        const Vouched sender = Vouch(source.participantId);
        if (sender.user != user || sender.appearance != granted.appearance) {
            LOG(Logger::Debug, kCategory, "Control granted to participant %s ended: it is no longer the one granted",
                source.participantId.c_str());
            {
                std::lock_guard lock(mutex_);
                allowedUsers_.erase(user);
            }
            Q_EMIT UsersAllowedControlChanged();
            return;
        }
    }
    // Only checks that "t" is there and is a number; the value is not used.
    Require(message, "t").get<int64_t>();
    const std::string event = Require(message, "e").get<std::string>();
    const json& payload = Require(message, "p");
    if (!payload.is_object())
        throw json::type_error::create(302, "payload is not an object", nullptr);

    std::shared_ptr<InputDeviceControl> control;
    {
        std::lock_guard lock(mutex_);
        control = inputDeviceControl_;
    }
    // Comes before PassesFilter(), so that no press is recorded as held without a device that
    // received it.
    if (!control)
        return;
    // Positions never leave the share.
    const auto number = [&payload](const char* key) { return std::clamp(Require(payload, key).get<double>(), 0.0, 1.0); };

    if (event == "key-down" || event == "key-up") {
        const int key = Require(payload, "k").get<int>();
        const bool down = event == "key-down";
        // The filter records the canonical code while the device gets the code as sent: 'a' (97)
        // goes to the device as 97 and is recorded as 65.
        if (!PassesFilter(down, true, key))
            return;
        if (down)
            control->GenerateKeyDownEvent(key);
        else
            control->GenerateKeyUpEvent(key);
    } else if (event == "mouse-move") {
        // Clamped by number(): 1.25 becomes 1.0 and -0.1 becomes 0.0.
        const double x = number("x");
        const double y = number("y");
        const auto held = payload.find("s");
        // "s" may be left out and then means no buttons; if present it must be a number, or the
        // event is dropped.
        const int buttons = held == payload.end() ? 0 : held->get<int>();
        control->GenerateMouseMoveEvent(x, y, buttons);
    } else if (event == "mouse-down" || event == "mouse-up") {
        const int button = Require(payload, "b").get<int>();
        const bool down = event == "mouse-down";
        // Both positions are read before PassesFilter(), which records the press. Were they read
        // after it, a missing "x" would throw and leave a press recorded that the device never
        // got.
        const double x = number("x");
        const double y = number("y");
        if (!PassesFilter(down, false, button))
            return;
        if (down)
            control->GenerateMouseDownEvent(button, x, y);
        else
            control->GenerateMouseUpEvent(button, x, y);
    } else if (event == "scroll") {
        const json& delta = Require(payload, "d");
        if (!delta.is_object())
            throw json::type_error::create(302, "scroll delta is not an object", nullptr);
        const double deltaX = Require(delta, "x").get<double>();
        const double deltaY = Require(delta, "y").get<double>();
        // The unit is optional and its value goes unused, but one that is not a string throws and
        // drops the whole event.
        if (const auto unit = delta.find("u"); unit != delta.end())
            unit->get<std::string>();
        const double x = number("x");
        const double y = number("y");
        control->GenerateScrollEvent(deltaX, deltaY, x, y);
    }
}

void RemoteInputHandler::ReleaseHeldInput()
{
    KeyAllowList::Held held;
    std::shared_ptr<InputDeviceControl> control;
    {
        std::lock_guard lock(mutex_);
        // Taking empties the list, so a second call, even from another thread, does not release
        // the same presses twice. It is emptied even without a device.
        held = allowList_.TakeHeld();
        control = inputDeviceControl_;
    }
    if (!control)
        return;
    for (const int key : held.keys)
        control->GenerateKeyUpEvent(key);
    // No position: the pointer stays where the controller left it.
    const double nowhere = std::numeric_limits<double>::quiet_NaN();
    // NaN cannot be mistaken for a position from a message, as JSON has no such number.
    for (const int button : held.buttons)
        control->GenerateMouseUpEvent(button, nowhere, nowhere);
}

bool RemoteInputHandler::ShouldIgnoreKey(int key) const
{
    const std::optional<HeldModifiers> held = ModifiersForFilter();
    // Judges the key by the modifiers alone and records nothing. PassesFilter() can be stricter,
    // as it also refuses presses while a refused modifier is down.
    return held && !KeyAllowList::AllowsKey(key, *held);
}

bool RemoteInputHandler::ShouldIgnoreMouseButton(int button) const
{
    const std::optional<HeldModifiers> held = ModifiersForFilter();
    return held && !KeyAllowList::AllowsButton(button, *held);
}

std::optional<HeldModifiers> RemoteInputHandler::ModifiersForFilter() const
{
    std::shared_ptr<InputDeviceControl> control;
    {
        std::lock_guard lock(mutex_);
        // No value here means filtering is off and everything passes. No value from the device is
        // another matter: it cannot tell, and allowList_.Modifiers() falls back on the modifiers
        // let through.
        if (!options_.filterSystemShortcuts)
            return std::nullopt;
        control = inputDeviceControl_;
    }
    // What the device holds, not what the sender says it pressed: a modifier held on the local
    // keyboard counts, and one the sender "released" under another key's name is still held.
    const std::optional<HeldModifiers> device = control ? control->Modifiers() : std::nullopt;
    std::lock_guard lock(mutex_);
    return allowList_.Modifiers(device);
}

bool RemoteInputHandler::PassesFilter(bool press, bool isKey, int code)
{
    // Releases are not judged by modifiers, as these may have changed since the press; the list
    // decides by what became of the press.
    if (!press) {
        std::lock_guard lock(mutex_);
        if (!options_.filterSystemShortcuts)
            return true;
        return isKey ? allowList_.ReleaseKey(code) : allowList_.ReleaseButton(code);
    }
    const std::optional<HeldModifiers> held = ModifiersForFilter();
    if (!held)
        return true;
    std::lock_guard lock(mutex_);
    // Records the press as held or refused. For Ctrl, Alt, Delete in turn: Ctrl is held, Alt is
    // refused because Ctrl is down, and Delete, which Ctrl alone would allow, is refused because
    // Alt's release is still to come.
    if (isKey ? allowList_.PressKey(code, *held) : allowList_.PressButton(code, *held))
        return true;
    // Gives the canonical code as a number: 'w' (119) pressed with Ctrl held is logged as
    // "Ctrl+87".
    const std::string text = ModifierText(*held) + std::to_string(isKey ? KeyAllowList::CanonicalKey(code) : code);
    if (isKey)
        LOG(Logger::Debug, kCategory, "Ignoring key: %s", text.c_str());
    else
        LOG(Logger::Debug, kCategory, "Ignoring mouse button: %s", text.c_str());
    return false;
}

} // namespace Halvoren
