/*
 * Turns calls from the main window's screens into Qt signals, so that a screen can ask for another
 * one without knowing who shows it. Each method emits one signal with its arguments unchanged and
 * keeps no state; with nothing connected, the request is simply lost.
 */
#include "MainScreenRequests.h"

MainScreenRequests::MainScreenRequests() = default;

MainScreenRequests::~MainScreenRequests() = default;

void MainScreenRequests::ShowLogin()
{
    Q_EMIT LoginRequested();
}

void MainScreenRequests::ShowDashboard()
{
    Q_EMIT DashboardRequested();
}

void MainScreenRequests::ShowRoomAccess(const RoomAccessTarget& target, RoomMode mode, bool enterDirectly)
{
    Q_EMIT RoomAccessRequested(target, mode, enterDirectly);
}

void MainScreenRequests::ShowLobby(const std::string& roomHash, RoomMode mode, bool enterDirectly)
{
    Q_EMIT LobbyRequested(roomHash, mode, enterDirectly);
}

void MainScreenRequests::ShowLiveRoom()
{
    Q_EMIT LiveRoomRequested();
}

void MainScreenRequests::ShowStreamToPresenter(const Halvoren::PresenterRoomInfo& info)
{
    Q_EMIT StreamToPresenterRequested(info);
}

void MainScreenRequests::ShowGenericJanusVideoRoom(const Halvoren::GenericJanusVideoRoomParameters& parameters)
{
    Q_EMIT GenericJanusVideoRoomRequested(parameters);
}

void MainScreenRequests::FollowLink(const Halvoren::LinkUserActivity& link)
{
    Q_EMIT LinkFollowRequested(link);
}

// Tells what has happened rather than naming a screen to show; what follows is up to whoever is
// connected.
void MainScreenRequests::RoomConnectionFailed(int roomType)
{
    Q_EMIT RoomConnectionFailedReported(roomType);
}

void MainScreenRequests::KickedFromRoom(const std::string& roomName)
{
    Q_EMIT KickedFromRoomReported(roomName);
}

void MainScreenRequests::RoomSessionEnded()
{
    Q_EMIT RoomSessionEndedReported();
}

// HalvorenApp connects this signal to ShowSettingsModal; emitted on the GUI thread, it runs that
// slot before returning.
void MainScreenRequests::ShowSettings()
{
    Q_EMIT SettingsRequested();
}

void MainScreenRequests::ShowAbout()
{
    Q_EMIT AboutRequested();
}

void MainScreenRequests::ShowSupportChat(const std::string& roomName, const std::string& roomHash)
{
    Q_EMIT SupportChatRequested(roomName, roomHash);
}
