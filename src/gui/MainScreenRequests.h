#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include <QObject>

enum class RoomMode : int32_t;
namespace Halvoren {
struct GenericJanusVideoRoomParameters;
struct LinkUserActivity;
struct PresenterRoomInfo;
} // namespace Halvoren

// A room to access: its hash, or a special invite as (invite code, room id).
using RoomAccessTarget = std::variant<std::string, std::pair<std::string, std::string>>;

// What the screens ask of the main window: another screen, a link followed, the end of the room they
// show, or one of the application's own windows (settings, About, support chat). A screen asks; the main
// window, which made it, decides and follows at once, and so does the application for its windows.
// GUI thread only.
class MainScreenRequests : public QObject {
    Q_OBJECT
public:
    MainScreenRequests();
    ~MainScreenRequests() override;

    void ShowLogin();
    void ShowDashboard();
    void ShowRoomAccess(const RoomAccessTarget& target, RoomMode mode, bool enterDirectly);
    void ShowLobby(const std::string& roomHash, RoomMode mode, bool enterDirectly);
    void ShowLiveRoom();
    void ShowStreamToPresenter(const Halvoren::PresenterRoomInfo& info);
    void ShowGenericJanusVideoRoom(const Halvoren::GenericJanusVideoRoomParameters& parameters);
    // A link the person opened, as the window handles one from outside.
    void FollowLink(const Halvoren::LinkUserActivity& link);
    // The room ended for this client: its connection failed (by the room's type), a moderator removed
    // the person, or the session ended for all.
    void RoomConnectionFailed(int roomType);
    void KickedFromRoom(const std::string& roomName);
    void RoomSessionEnded();
    void ShowSettings();
    void ShowAbout();
    // Of the room (name and hash), or of none.
    void ShowSupportChat(const std::string& roomName, const std::string& roomHash);

Q_SIGNALS:
    void LoginRequested();
    void DashboardRequested();
    void RoomAccessRequested(const RoomAccessTarget& target, RoomMode mode, bool enterDirectly);
    void LobbyRequested(const std::string& roomHash, RoomMode mode, bool enterDirectly);
    void LiveRoomRequested();
    void StreamToPresenterRequested(const Halvoren::PresenterRoomInfo& info);
    void GenericJanusVideoRoomRequested(const Halvoren::GenericJanusVideoRoomParameters& parameters);
    void LinkFollowRequested(const Halvoren::LinkUserActivity& link);
    void RoomConnectionFailedReported(int roomType);
    void KickedFromRoomReported(const std::string& roomName);
    void RoomSessionEndedReported();
    void SettingsRequested();
    void AboutRequested();
    void SupportChatRequested(const std::string& roomName, const std::string& roomHash);
};
