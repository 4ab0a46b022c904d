/*
 * Turns the sidecar's WebSocket text into local control state and the local user's actions into
 * protocol messages. Outgoing calls end in SendMessage, which hands one JSON text to the sidecar;
 * incoming text reaches MessageReceived through the signal connected in the constructor.
 * Permissions from either direction pass through ApplyPermissions, so the rule that withdrawn
 * permission ends a non-owner's control lives in one place. The user's own control flag is kept
 * apart from the controllers list that the sidecar reports.
 */
#include "backend/RemoteApp.h"

#include <nlohmann/json.hpp>

#include "backend/RemoteAppService.h"
#include "backend/Sidecar.h"
#include "config/UntrustedJson.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

using json = nlohmann::json;

namespace {

const std::string kCategory = "RemoteApp";

// The indent of -1 gives one line without whitespace. Invalid UTF-8 in a string is replaced
// instead of making dump throw.
std::string Compact(const json& message)
{
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

void to_json(json& object, const RemoteApp::Permissions& permissions)
{
    object = {{"allowNonOwnerControl", permissions.allowNonOwnerControl}};
}

void from_json(const json& object, RemoteApp::Permissions& permissions)
{
    // A missing key or a value that is not a boolean throws json::exception, which MessageReceived
    // catches and logs.
    permissions.allowNonOwnerControl = object.at("allowNonOwnerControl").get<bool>();
}

// An unset field is left out rather than written as null, so an update with nothing set becomes an
// empty object.
void to_json(json& object, const RemoteApp::PermissionsUpdate& update)
{
    object = json::object();
    if (update.allowNonOwnerControl)
        object["allowNonOwnerControl"] = *update.allowNonOwnerControl;
}

void from_json(const json& object, RemoteApp::RemoteControlState& state)
{
    state.controllers = object.at("controllers").get<std::vector<std::string>>();
}

void from_json(const json& object, RemoteApp::StateMessage& message)
{
    message.permissions = object.at("permissions").get<RemoteApp::Permissions>();
    message.remoteControl = object.at("remoteControl").get<RemoteApp::RemoteControlState>();
}

void from_json(const json& object, RemoteApp::ErrorMessage& message)
{
    message.code = object.at("code").get<std::string>();
    message.message = object.at("message").get<std::string>();
}

RemoteApp::RemoteApp(std::string id, std::shared_ptr<Sidecar> sidecar, std::string applicationKind)
    : id(std::move(id))
    , sidecar(std::move(sidecar))
    , applicationKind(std::move(applicationKind))
{
    // The member is named through this because the parameter of the same name has already been
    // moved from. With this object as receiver, Qt drops both connections when it is destroyed.
    connect(this->sidecar.get(), &Sidecar::MessageReceived, this, &RemoteApp::MessageReceived);
    // A state request sent while the socket was still opening is lost: ask again once it is open.
    connect(this->sidecar.get(), &Sidecar::WebSocketOpened, this, [this] { UpdateState(); });
}

RemoteApp::~RemoteApp() = default;

qint64 RemoteApp::SendMessage(const std::string& message)
{
    LOG(Logger::Debug, kCategory, "Sending WebSocket message: %s", message.c_str());
    return sidecar->SendMessage(message);
}

qint64 RemoteApp::UpdateState()
{
    return SendRequestStateMessage();
}

qint64 RemoteApp::SendRequestStateMessage()
{
    return SendMessage(Compact({{"type", "remote-app-request-state"}}));
}

qint64 RemoteApp::SendTakeControlMessage()
{
    return SendMessage(Compact({{"type", "remote-app-take-control"}}));
}

qint64 RemoteApp::SendRelinquishControlMessage()
{
    return SendMessage(Compact({{"type", "remote-app-relinquish-control"}}));
}

// An update that sets nothing is sent as "permissions":null, not as the empty object to_json would
// give; one that sets true is sent as "permissions":{"allowNonOwnerControl":true}.
qint64 RemoteApp::SendSetPermissionsMessage(const PermissionsUpdate& update)
{
    json permissionsValue = nullptr;
    if (update.allowNonOwnerControl)
        permissionsValue = update;
    return SendMessage(Compact({{"permissions", permissionsValue}, {"type", "remote-app-set-permissions"}}));
}

// The local flag changes, and listeners hear of it, before the message goes out. The return value
// is that of the send, not an answer from the sidecar.
qint64 RemoteApp::TakeControl()
{
    SetHasControl(true);
    return SendTakeControlMessage();
}

qint64 RemoteApp::RelinquishControl()
{
    SetHasControl(false);
    return SendRelinquishControlMessage();
}

qint64 RemoteApp::SetAllowNonOwnerControl(bool allow)
{
    ApplyPermissions(allow);
    return SendSetPermissionsMessage(PermissionsUpdate{allow});
}

void RemoteApp::SetPermissions(Permissions next)
{
    ApplyPermissions(next.allowNonOwnerControl);
}

// Setting the value already held emits nothing, so repeated calls do not disturb listeners.
void RemoteApp::SetHasControl(bool value)
{
    if (hasControl == value)
        return;
    hasControl = value;
    Q_EMIT RemoteControlStateChanged();
}

// The new permission is stored before either signal, so slots already see it. When control is
// lost, RemoteControlStateChanged comes before PermissionsChanged, and the latter is emitted even
// if the value did not change.
void RemoteApp::ApplyPermissions(bool allowNonOwnerControl)
{
    permissions.allowNonOwnerControl = allowNonOwnerControl;
    // A non-owner loses control the moment the owner withdraws it.
    if (!allowNonOwnerControl && !IsOwner() && hasControl)
        SetHasControl(false);
    Q_EMIT PermissionsChanged();
}

bool RemoteApp::IsOwner() const
{
    // An application whose sidecar is not known yet has no owner here.
    return sidecar && RemoteAppService::Instance()->GetLocalUserID() == sidecar->ownerId;
}

bool RemoteApp::MayControl() const
{
    return IsOwner() || permissions.allowNonOwnerControl;
}

void RemoteApp::MessageReceived(std::string message)
{
    LOG(Logger::Debug, kCategory, "Received WebSocket message: %s", UntrustedJson::Excerpt(message, 1024).c_str());
    auto read = UntrustedJson::Parse(message, UntrustedJson::kServiceSocket, kCategory, "WebSocket message");
    if (read.verdict == UntrustedJson::Verdict::Malformed) {
        LOG(Logger::Error, kCategory, "Failed to parse WebSocket message: not JSON (%zu bytes)", message.size());
        return;
    }
    if (!read)
        return;
    const json parsed = std::move(read.value);
    try {
        const json& type = parsed.at("type"); // throws for a message that is not an object
        const std::string typeText = type.get<std::string>(); // null or a number cannot be read
        if (typeText == "error") {
            const auto error = parsed.get<ErrorMessage>();
            LOG(Logger::Error, kCategory, "Received WebSocket error message: code=%s, %s", error.code.c_str(),
                error.message.c_str());
        } else if (typeText == "remote-app-state") {
            // The whole message is converted before anything is applied: a bad remoteControl
            // throws here and leaves the permissions as they were.
            const auto state = parsed.get<StateMessage>();
            // A state message touches hasControl only here, by withdrawal; the controllers list
            // does not set it.
            ApplyPermissions(state.permissions.allowNonOwnerControl);
            remoteControlState = state.remoteControl;
            Q_EMIT RemoteControlStateChanged();
        } else {
            LOG(Logger::Warning, kCategory, "Unrecognized WebSocket message type received: %s", typeText.c_str());
        }
    } catch (const json::exception& error) {
        LOG(Logger::Error, kCategory, "Failed to parse WebSocket message: %s", error.what());
    }
}

} // namespace Halvoren::Backend
