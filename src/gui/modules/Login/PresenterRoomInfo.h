#pragma once

#include <optional>
#include <string>

#include <QObject>

class QJsonObject;

namespace Halvoren {

// A companion presenter application's media-server room, as its shared record gives it.
struct PresenterRoomInfo {
    int schema = 0; // carried along, not checked
    std::string janusWsUrl;
    std::string janusToken;
    std::string roomId;
    std::string roomPIN; // may be empty

    // Empty unless the WebSocket address, the token and the room are all given.
    static std::optional<PresenterRoomInfo> FromJson(const QJsonObject& object);
};

// The room record a companion presenter application leaves in storage shared with it: the shared user
// defaults first, the shared keychain group otherwise. GUI thread; every call reads or erases afresh.
class PresenterRoomMonitor : public QObject {
    Q_OBJECT
public:
    // The names the companion application writes under.
    static constexpr const char* kStorageKey = "studio.halvoren.HalvorenStudio.presenter";
    static constexpr const char* kAppGroupName = "group.studio.halvoren";
    static constexpr const char* kKeychainAccessGroupName = "H4LV0R3N.studio.halvoren.shared";

    static std::optional<PresenterRoomInfo> ReadRoomInfo();
    // Erases the record from both stores; an absent record is no error.
    static void ClearRoomInfo();
};

} // namespace Halvoren
