import QtQuick
import gui

// The lobby: its top bar and exactly one of its screens, chosen by the controller's view state.
LobbyController {
    id: lobbyController
    objectName: "lobbyController"
    width: 1200
    height: 800
    anchors.fill: parent

    enum ViewState {
        Lobby,
        AccessDenied,
        LoadingRoom
    }

    LobbyTopBar {
        id: topBar
        y: 0
        width: parent.width
        visible: lobbyController.viewState !== LobbyView.ViewState.LoadingRoom
    }

    Lobby {
        objectName: "lobbyScreen"
        controller: lobbyController
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: lobbyController.viewState === LobbyView.ViewState.Lobby
    }

    LobbyAccessDenied {
        objectName: "accessDeniedScreen"
        controller: lobbyController
        anchors.fill: parent
        visible: lobbyController.viewState === LobbyView.ViewState.AccessDenied
    }

    LoadingRoom {
        objectName: "loadingRoomScreen"
        controller: lobbyController
        anchors.fill: parent
        visible: lobbyController.viewState === LobbyView.ViewState.LoadingRoom
    }
}
