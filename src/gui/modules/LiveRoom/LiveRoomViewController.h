#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "modules/LiveRoom/LiveRoom.h"

namespace GUI {
class ItemIncubation;
}
class ChatSidePanelController;
class ParticipantListController;
class WaitingParticipantListController;
class DrawSidePanelController;
class MainWindow;
class StageDrawingsBinder;
class ToolBarController;

// The live room screen's item: hands its document the room it shows and the way out. The room is
// held by a guarded pointer, so a document outliving the room reads null. GUI thread only.
class LiveRoomViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LiveRoom* liveRoom READ GetLiveRoom NOTIFY liveRoomChanged)
    // The chat panel's open flag, for the tool bar's chat button; false without a panel.
    Q_PROPERTY(bool chatOpened READ IsChatOpened WRITE SetChatOpened NOTIFY chatOpenedChanged)
    // The participant panel's open flag, for the tool bar's people button; false without a panel.
    Q_PROPERTY(bool participantListOpened READ IsParticipantListOpened WRITE SetParticipantListOpened NOTIFY
                   participantListOpenedChanged)
    // Messages that arrived while the chat panel was closed; 0 again once it opens.
    Q_PROPERTY(int unreadChatCount READ GetUnreadChatCount NOTIFY unreadChatCountChanged)
public:
    // The screen's document, made in slices while the room connects and kept out of the scene, so that
    // showing the room does not wait for it; once whole, its grid makes the tiles of the room's streams
    // in slices too. Null without the window's scene.
    static std::unique_ptr<GUI::ItemIncubation> Prepare(const std::weak_ptr<MainWindow>& window,
                                                        const std::shared_ptr<LiveRoom>& room);
    // Shows the screen in the window's scene: the prepared document when there is one that came out
    // whole, else one made now.
    static LiveRoomViewController* Create(const std::weak_ptr<MainWindow>& window, const std::shared_ptr<LiveRoom>& room,
                                          std::unique_ptr<GUI::ItemIncubation> prepared = nullptr);

    LiveRoom* GetLiveRoom() const { return liveRoom; }
    // The screen's draw panel, given the room when the screen is made; null once the document has gone.
    DrawSidePanelController* GetDrawSidePanel() const;
    // The screen's chat panel, given the room when the screen is made; null once the document has gone.
    ChatSidePanelController* GetChatSidePanel() const;
    bool IsChatOpened() const;
    void SetChatOpened(bool opened);
    int GetUnreadChatCount() const { return unreadChatCount; }
    // The screen's participant panel and access-request cards, given the room when the screen is made.
    ParticipantListController* GetParticipantList() const;
    WaitingParticipantListController* GetWaitingNotifications() const;
    bool IsParticipantListOpened() const;
    void SetParticipantListOpened(bool opened);
    // The tool bar's controller, given the room when the screen is made; null without a tool bar.
    ToolBarController* GetToolBar() const;
    // What keeps the stage's drawing canvas on the staged stream; null while the screen has no stage.
    StageDrawingsBinder* GetStageDrawings() const { return stageDrawings; }

    // Back to the dashboard, which ends the session.
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void liveRoomChanged();
    void chatOpenedChanged();
    void unreadChatCountChanged();
    void participantListOpenedChanged();

private:
    // What the document is given before its bindings first run, however it is made.
    void GiveRoom(const std::weak_ptr<MainWindow>& mainWindow, LiveRoom* room);
    // A line in the log whenever the number of streams shown changes: what a support request needs.
    void NoteStreamCount();
    void BindChat(const std::shared_ptr<LiveRoom>& room);
    void BindParticipants(const std::shared_ptr<LiveRoom>& room);
    void SetUnreadChatCount(int count);

    std::weak_ptr<MainWindow> window;
    int shownStreams = -1;
    QPointer<LiveRoom> liveRoom;
    QPointer<DrawSidePanelController> drawSidePanel;
    QPointer<ChatSidePanelController> chatSidePanel;
    QPointer<ParticipantListController> participantList;
    QPointer<WaitingParticipantListController> waitingNotifications;
    int unreadChatCount = 0;
    QPointer<ToolBarController> toolBar;
    StageDrawingsBinder* stageDrawings = nullptr;
};
