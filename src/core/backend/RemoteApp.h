#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <nlohmann/json_fwd.hpp>

namespace Halvoren::Backend {

class Sidecar;

// One remote application streamed into the room from a cloud sidecar: its control state as the
// sidecar reports it, the local user's own control flag, and the sidecar's control protocol (JSON
// text frames over the sidecar's WebSocket). Lives on the main thread with its sidecar.
class RemoteApp : public QObject {
    Q_OBJECT
public:
    struct Permissions {
        bool allowNonOwnerControl = false;
        bool operator==(const Permissions&) const = default;
    };
    struct PermissionsUpdate {
        std::optional<bool> allowNonOwnerControl;
    };
    struct RemoteControlState {
        std::vector<std::string> controllers; // user IDs
        bool operator==(const RemoteControlState&) const = default;
    };
    struct StateMessage {
        Permissions permissions;
        RemoteControlState remoteControl;
    };
    struct ErrorMessage {
        std::string code;
        std::string message;
    };
    enum class IncomingMessageType {
        Unknown = 0,
        Error = 1,
        State = 2,
    };

    RemoteApp(std::string id, std::shared_ptr<Sidecar> sidecar, std::string applicationKind);
    ~RemoteApp() override;

    qint64 UpdateState();
    qint64 SendRequestStateMessage();
    qint64 TakeControl();
    qint64 SendTakeControlMessage();
    qint64 RelinquishControl();
    qint64 SendRelinquishControlMessage();
    qint64 SetAllowNonOwnerControl(bool allow);
    qint64 SendSetPermissionsMessage(const PermissionsUpdate& update);
    // Local only; nothing is sent.
    void SetPermissions(Permissions next);
    void SetHasControl(bool value);
    qint64 SendMessage(const std::string& message);

    bool IsOwner() const;
    bool MayControl() const;
    bool CanSetPermissions() const { return IsOwner(); }
    bool HasControl() const { return hasControl; }

    const std::string id;
    const std::shared_ptr<Sidecar> sidecar;
    const std::string applicationKind; // empty for an application registered from its stream
    bool connected = false;
    Permissions permissions;
    RemoteControlState remoteControlState;

Q_SIGNALS:
    void CanSetPermissionsChanged();
    void PermissionsChanged();
    void RemoteControlStateChanged();

public Q_SLOTS:
    void MessageReceived(std::string message);

private:
    void ApplyPermissions(bool allowNonOwnerControl);

    bool hasControl = false;
};

void to_json(nlohmann::json& json, const RemoteApp::Permissions& permissions);
void from_json(const nlohmann::json& json, RemoteApp::Permissions& permissions);
void to_json(nlohmann::json& json, const RemoteApp::PermissionsUpdate& update);
void from_json(const nlohmann::json& json, RemoteApp::RemoteControlState& state);
void from_json(const nlohmann::json& json, RemoteApp::StateMessage& message);
void from_json(const nlohmann::json& json, RemoteApp::ErrorMessage& message);

} // namespace Halvoren::Backend
