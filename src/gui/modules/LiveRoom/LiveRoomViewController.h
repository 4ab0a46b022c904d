#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "modules/LiveRoom/LiveRoom.h"
#include "modules/ToastNotifications/ToastNotification.h"

namespace GUI {
class ItemIncubation;
}
class ActiveSpeakerWrapperController;
class ChatSidePanelController;
class ParticipantListController;
class WaitingParticipantListController;
class DrawSidePanelController;
class ThumbnailsController;
class MainWindowServices;
class PlayBarController;
class StreamController;
class StageDrawingsBinder;
class ToolBarController;
class WatermarkOverlayController;

// The live room screen's item: hands its document the room it shows and the way out. The room is
// held by a guarded pointer, so a document outliving the room reads null. The room makes and calls the
// screen; the screen asks the room only through LiveRoomScreenHost and the room model. GUI thread only.
class LiveRoomViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LiveRoom* liveRoom READ GetLiveRoom NOTIFY liveRoomChanged)
    // Given before the document's bindings first run; empty once the room has gone.
    Q_PROPERTY(QString roomName READ GetRoomName NOTIFY liveRoomChanged)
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
    static std::unique_ptr<GUI::ItemIncubation> Prepare(const std::weak_ptr<MainWindowServices>& window,
                                                        const std::shared_ptr<LiveRoom>& room);
    // Shows the screen in the window's scene: the prepared document when there is one that came out
    // whole, else one made now.
    // The document of a room of this mode.
    static QString DocumentFor(RoomMode mode);
    static LiveRoomViewController* Create(const std::weak_ptr<MainWindowServices>& window, const std::shared_ptr<LiveRoom>& room,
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

    // Display sleep stays blocked while the screen exists.
    explicit LiveRoomViewController(QQuickItem* parent = nullptr);
    ~LiveRoomViewController() override;

    // Keeps the stage on the room's primary stream while the stage layout shows one: the stage takes
    // the primary stream's tile and is made an extra render target of its view, the previous tile's
    // extra target cleared. Followed from now on; the screen made for a room does this itself.
    void FollowPrimaryStream(const std::shared_ptr<StreamRoom>& room);
    ActiveSpeakerWrapperController* GetActiveSpeakerWrapper() const;
    ThumbnailsController* GetThumbnailsController() const;

    // The stage's strip hidden (off the stage) or closed (receiving no frames); refused for a grid, which
    // is the stage itself. Shown again, the stage's play bar leaves full screen.
    void SetThumbnailsHidden(bool hidden);
    void SetThumbnailsClosed(bool closed);

    // The stage's play bar full screen, when the screen has one.
    void SetPlayBarFullScreenMode(bool fullScreen);

    QString GetRoomName() const;
    // The room's relays to its stage; each does nothing without the part it needs.
    // The next frame of a tile's stream written to the file.
    void SetExportNextFrame(const std::string& fileName, const std::string& streamId);
    // Called by name on the tool bar's controller, which its document gives these functions.
    void UntoggleDrawToolButton();
    void UntoggleChatsButton();
    void SetShowSidebarNotification(bool show);
    // A layout other than the speaker's takes the tiles back from a window of their own.
    void SetMainViewerLayout(MainViewerLayout layout);
    MainViewerLayout GetMainViewerLayout() const;
    void LockStreamToActiveSpeaker(const std::string& streamId, bool toggle);
    std::string GetActiveSpeakerID() const;
    std::string GetPrimaryStreamID() const;
    void ToggleParticipantList(bool open) { SetParticipantListOpened(open); }
    void ToggleParticipantList() { SetParticipantListOpened(!IsParticipantListOpened()); }
    bool IsParticipantListOpen() const { return IsParticipantListOpened(); }

    // The start layout of a room: a stream-only room shows its stream alone, a recording follows its
    // recording layout (true: the strip starts hidden and closed), every other room the user's last
    // choice. What a room imposes is not stored as the user's choice.
    static bool SeedLayout(MainViewerLayoutController& stage, const RoomOptions& options);
    // The same, and the strip hidden and closed where the recording starts without it.
    void SeedStage(MainViewerLayoutController& stage, const RoomOptions& options);
    // The object names the screen of a room needs and the document lacks (the asset library's panel
    // only where the room has the library): a screen that lacks any stays uninitialised.
    static QStringList FindMissingObjectNames(const QQuickItem& root, RoomMode mode, bool assetLibrary);
    // Binds a whole screen to the room: its parts get the room, the window and each other, the stage
    // layout is seeded, and the screen follows the room's streams and stage from now on. A screen with
    // a part missing is left uninitialised for good and follows nothing. Create does this; true when
    // the screen is initialised.
    bool Wire(const std::weak_ptr<MainWindowServices>& mainWindow, const std::shared_ptr<LiveRoom>& room, bool fromIncubation);
    bool IsInitialised() const { return initialised; }
    // A recording's progress as the main window's notice; the secure-recording warning opens the
    // screen's "recordingWarningPopup" instead.
    struct RecordingNotice {
        bool toast = false;
        Toast::Type type = Toast::Type::Info;
        QString message;
        bool openWarning = false;
    };
    static RecordingNotice ChooseRecordingNotice(int status);
    void ShowRecordingStatus(int status);

    // Back to the dashboard, which ends the session.
    Q_INVOKABLE void leave();

public Q_SLOTS:
    // The entry fade began: the room's sound and pictures go on.
    void OnEnterTransitionStarted();
    // The entry fade is over: the screen is whole, and the participant panel's rows are made.
    void OnEnterTransitionEnded();
    void OnActiveSpeakerChanged(const std::string& activeSpeaker, const std::string& previousActiveSpeaker);

protected:
    // The pointer's moves over the screen reach its hover trackers too, wherever they lie.
    bool event(QEvent* event) override;

Q_SIGNALS:
    // The strip's, relayed.
    void visibleThumbnailsCountChanged(int visibleThumbnails);
    void liveRoomChanged();
    void chatOpenedChanged();
    void unreadChatCountChanged();
    void participantListOpenedChanged();

private:
    // What the document is given before its bindings first run, however it is made.
    void GiveRoom(const std::weak_ptr<MainWindowServices>& mainWindow, LiveRoom* room);
    // A line in the log whenever the number of streams shown changes: what a support request needs.
    void NoteStreamCount();
    void BindChat(const std::shared_ptr<LiveRoom>& room);
    void BindParticipants(const std::shared_ptr<LiveRoom>& room);
    void BindTopMenu(const std::shared_ptr<LiveRoom>& room);
    // The participant panel's rows, put off by BindParticipants until the fade is over (then made in
    // slices) or the panel opens (then made whole, with those underway): a tile each, they would hold
    // up the first pictures, which the fade already shows.
    void MakeParticipantRows(bool inSlices);
    void SetUnreadChatCount(int count);

    void UpdateStage();
    void InvokeOnToolBar(const char* function);
    // The room shown, as its screen's host; null once the room has gone.
    LiveRoomScreenHost* Host() const { return liveRoom.data(); }
    MainViewerLayoutController* Stage() const { return Host()->GetScreenLinks().stageLayout(); }

    std::weak_ptr<MainWindowServices> window;
    std::weak_ptr<StreamRoom> stageRoom;
    QPointer<ActiveSpeakerWrapperController> stage;
    QPointer<ThumbnailsController> thumbnails;
    // The tile whose view draws into the stage too.
    QPointer<StreamController> stagedTile;
    // The play bar of the staged stream: the stage's own, or the stream-only screen's strip.
    QPointer<PlayBarController> stageBar;
    std::vector<QMetaObject::Connection> stageConnections;
    int shownStreams = -1;
    QPointer<LiveRoom> liveRoom;
    QPointer<DrawSidePanelController> drawSidePanel;
    QPointer<ChatSidePanelController> chatSidePanel;
    QPointer<ParticipantListController> participantList;
    QPointer<WaitingParticipantListController> waitingNotifications;
    int unreadChatCount = 0;
    QPointer<ToolBarController> toolBar;
    StageDrawingsBinder* stageDrawings = nullptr;
    bool participantRowsPending = false;
    // Set once Wire found every part the room's screen needs.
    bool initialised = false;
    QPointer<WatermarkOverlayController> stageWatermark;
};
