#pragma once

#include <array>
#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "AppIntegrationsProcessMonitor.h"
#include "capture/StreamIdentifier.h"
#include "modules/Room/HeldRoomAccess.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/RoomParts.h"
#include "modules/Room/StreamItem.h"

class LiveSession;
class RoomDialogs;
class MainDeviceStateController;
class MainWindowServices;
class RoomAccess;

// The live room tool bar's view of the room: the user's rights, mode, lock and waiting participants,
// which sources this client is streaming, the stage's layout and the window's full screen, and what
// its buttons do (leave, mute everyone, lock, end the session). Until a room is bound there are no
// rights, so every rights-bound button is off; a room gone leaves the defaults. The bar's document
// declares the instance and the live room screen binds it. While an editing application's window is
// known to the process monitor, the room shows its integration window over it. GUI thread only.
class ToolBarController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RoomAccess* roomAccess READ GetRoomAccess NOTIFY RoomAccessChanged)
    Q_PROPERTY(bool isAdminMenuAvailable READ IsAdminMenuAvailable NOTIFY RoomAccessChanged)
    Q_PROPERTY(int roomMode READ GetRoomMode NOTIFY RoomModeChanged)
    Q_PROPERTY(bool isRoomLocked READ IsRoomLocked WRITE SetRoomLocked NOTIFY IsRoomLockedChanged)
    Q_PROPERTY(int participantsWaitingCount READ GetParticipantsWaitingCount NOTIFY WaitingParticipantListChanged)
    Q_PROPERTY(MainDeviceStateController* mainDeviceStateController READ GetMainDeviceStateController NOTIFY
                   MainDeviceStateControllerChanged)
    Q_PROPERTY(int unreadChatMessages READ GetUnreadChatMessages WRITE SetUnreadChatMessages NOTIFY
                   UnreadChatMessagesChanged)
    Q_PROPERTY(MainViewerLayoutEnum::MainViewerLayout selectedLayout READ GetSelectedLayout WRITE SetSelectedLayout
                   NOTIFY SelectedLayoutChanged)
    Q_PROPERTY(int maxThumbnailsCount READ GetMaxThumbnailsCount WRITE SetMaxThumbnailsCount NOTIFY
                   maxThumbnailsCountChanged)
    Q_PROPERTY(bool isFullScreen READ IsFullScreen WRITE SetFullScreen NOTIFY FullScreenChanged)
    Q_PROPERTY(bool isActiveSpeakerLayout READ IsActiveSpeakerLayout NOTIFY IsActiveSpeakerLayoutChanged)
    Q_PROPERTY(StreamItem* stream READ GetStreamItem NOTIFY StreamChanged)
    Q_PROPERTY(bool isThumbnailsClosed READ IsThumbnailsClosed WRITE SetIsThumbnailsClosed NOTIFY
                   IsThumbnailsClosedChanged)
    Q_PROPERTY(bool isThumbnailsHidden READ IsThumbnailsHidden WRITE SetIsThumbnailsHidden NOTIFY
                   IsThumbnailsHiddenChanged)
    Q_PROPERTY(bool isCapturingStream READ IsCapturingStream NOTIFY IsCapturingStreamChanged)
    Q_PROPERTY(bool isCapturingScreenShare READ IsCapturingScreenShare NOTIFY IsCapturingScreenShareChanged)
    Q_PROPERTY(bool isCapturingDevice READ IsCapturingDevice NOTIFY IsCapturingDeviceChanged)
    Q_PROPERTY(bool isCapturingFile READ IsCapturingFile NOTIFY IsCapturingFileChanged)
    Q_PROPERTY(bool isCapturingNDI READ IsCapturingNDI NOTIFY IsCapturingNDIChanged)
    Q_PROPERTY(bool isCapturingDeckLink READ IsCapturingDeckLink NOTIFY IsCapturingDeckLinkChanged)
    Q_PROPERTY(bool isCapturingURL READ IsCapturingURL NOTIFY IsCapturingURLChanged)
    Q_PROPERTY(bool isCapturingElgato READ IsCapturingElgato NOTIFY IsCapturingElgatoChanged)
    Q_PROPERTY(bool isCapturingOVL READ IsCapturingOVL NOTIFY IsCapturingOVLChanged)
    Q_PROPERTY(bool isCapturingBox READ IsCapturingBox NOTIFY IsCapturingBoxChanged)
    Q_PROPERTY(bool isCapturingFrameIO READ IsCapturingFrameIO NOTIFY IsCapturingFrameIOChanged)
    Q_PROPERTY(bool canStartRemoteApp READ CanStartRemoteApp NOTIFY CanStartRemoteAppChanged)
    Q_PROPERTY(bool ovlEnabled READ IsOVLEnabled CONSTANT)
    Q_PROPERTY(bool elgatoEnabled READ IsElgatoEnabled CONSTANT)
    Q_PROPERTY(bool isFrameFeatureEnabled READ IsFrameFeatureEnabled CONSTANT)
    Q_PROPERTY(bool daVinciResolveEnabled READ IsDaVinciResolveEnabled NOTIFY IsDaVinciResolveEnabledChanged)
    Q_PROPERTY(bool autodeskFlameEnabled READ IsAutodeskFlameEnabled NOTIFY IsAutodeskFlameEnabledChanged)
public:
    // The source kinds whose capture the bar shows, in the order they are polled.
    enum class Capture { ScreenShare, Device, File, NDI, DeckLink, URL, Elgato, OVL, Box, FrameIO, Count };

    explicit ToolBarController(QQuickItem* parent = nullptr);
    ~ToolBarController() override;

    // Wiring by the live room screen, in this order.
    void SetMainWindow(const std::weak_ptr<MainWindowServices>& window);
    void SetLiveRoom(const std::weak_ptr<LiveSession>& room);
    // The room's dialogs the buttons open, the own devices' state and the integration windows.
    void SetDialogs(const std::weak_ptr<RoomDialogs>& dialogs);
    void SetMainViewerLayoutController(MainViewerLayoutController* layout);
    // The room model's parts alone (what SetLiveRoom binds of it), for rooms that are not a live room.
    void SetRoomParts(const RoomParts& room);

    // Null while no room is bound or the room has gone.
    RoomAccess* GetRoomAccess() const;
    bool IsAdminMenuAvailable() const;
    int GetRoomMode() const;
    bool IsRoomLocked() const;
    // Asks the room to switch its lock; the value follows when the room reports it.
    void SetRoomLocked(bool locked);
    int GetParticipantsWaitingCount() const;
    MainDeviceStateController* GetMainDeviceStateController() const;
    int GetUnreadChatMessages() const { return unreadChatMessages_; }
    // 0 resets the count, any other number is added to it; announced every time.
    void SetUnreadChatMessages(int count);
    MainViewerLayout GetSelectedLayout() const;
    void SetSelectedLayout(MainViewerLayout layout);
    int GetMaxThumbnailsCount() const;
    void SetMaxThumbnailsCount(int count);
    bool IsFullScreen() const;
    void SetFullScreen(bool on);
    // Read from the layout controller when asked; the bar's document follows the layout's own signal.
    bool IsActiveSpeakerLayout() const;
    // The stream the bar belongs to (a stream-only room's own stream); none in a conference.
    void SetStream(std::shared_ptr<StreamItem> stream);
    const std::shared_ptr<StreamItem>& GetStream() const { return stream_; }
    StreamItem* GetStreamItem() const { return stream_.get(); }
    bool IsThumbnailsClosed() const { return thumbnailsClosed_; }
    void SetIsThumbnailsClosed(bool closed);
    bool IsThumbnailsHidden() const { return thumbnailsHidden_; }
    void SetIsThumbnailsHidden(bool hidden);

    bool IsCapturing(Capture kind) const { return capturing_[static_cast<size_t>(kind)]; }
    bool IsCapturingStream() const { return capturingStream_; }
    bool IsCapturingScreenShare() const { return IsCapturing(Capture::ScreenShare); }
    bool IsCapturingDevice() const { return IsCapturing(Capture::Device); }
    bool IsCapturingFile() const { return IsCapturing(Capture::File); }
    bool IsCapturingNDI() const { return IsCapturing(Capture::NDI); }
    bool IsCapturingDeckLink() const { return IsCapturing(Capture::DeckLink); }
    bool IsCapturingURL() const { return IsCapturing(Capture::URL); }
    bool IsCapturingElgato() const { return IsCapturing(Capture::Elgato); }
    bool IsCapturingOVL() const { return IsCapturing(Capture::OVL); }
    bool IsCapturingBox() const { return IsCapturing(Capture::Box); }
    bool IsCapturingFrameIO() const { return IsCapturing(Capture::FrameIO); }
    bool CanStartRemoteApp() const { return !startingRemoteApp_; }
    bool IsOVLEnabled() const;
    bool IsElgatoEnabled() const { return false; }
    bool IsFrameFeatureEnabled() const { return false; }

    // One look at the room's streams, as the 30 ms timer takes it; tests call it in place of waiting.
    void PollCaptures();

    // Releases the draw button and closes the draw panel, through the function of that name the
    // bar's document declares on this instance; nothing when it declares none.
    void hideDrawTool();
    // The chat or participant panel opened or closed other than by its button (the panel's own close,
    // an access-request card): the button follows, through the functions "setChatButtonDown" and
    // "setPeopleButtonDown" the bar's document declares on this instance; nothing without them.
    void ShowChatOpened(bool opened);
    void ShowParticipantListOpened(bool opened);

    // Back to the dashboard, which ends this client's session; the room's stored keys go first.
    Q_INVOKABLE void exitRoom();
    // Only with the right to remove participants; a refusal is logged.
    Q_INVOKABLE void endSession();
    // Only with the right to mute everyone: then says "Room muted"; a refusal is logged.
    Q_INVOKABLE void muteAll();
    Q_INVOKABLE void showParticipantList(bool show);
    Q_INVOKABLE void hideThumbnails(bool hide);
    Q_INVOKABLE void showRoomAccess();
    Q_INVOKABLE void showRoomSettings();
    // The thumbnails into a window of their own as a strip, or back onto the stage.
    Q_INVOKABLE void detachThumbnails();
    Q_INVOKABLE void attachThumbnails();

    // The source modals, each through the live room, which keeps one of each kind.
    Q_INVOKABLE void showKltStreamSettingsModal();
    Q_INVOKABLE void showScreenShareModal();
    Q_INVOKABLE void showDeviceStreamModal();
    Q_INVOKABLE void showElgatoStreamModal();
    Q_INVOKABLE void showFileStreamModal();
    Q_INVOKABLE void showURLStreamModal();
    Q_INVOKABLE void showDeckLinkStreamModal();
    Q_INVOKABLE void showNDIStreamModal();
    Q_INVOKABLE void showOVLStreamModal(int specialization);
    // Each stops every stream of that kind this client sends.
    Q_INVOKABLE void stopScreenShare();
    Q_INVOKABLE void stopDeviceStream();
    Q_INVOKABLE void stopElgatoStream();
    Q_INVOKABLE void stopFileStream();
    Q_INVOKABLE void stopURLStream();
    Q_INVOKABLE void stopKltStream();
    Q_INVOKABLE void stopDeckLinkStream();
    Q_INVOKABLE void stopNDIStream();
    Q_INVOKABLE void stopDAMStream();
    // An asset-library file by its link, streamed through the room's playback sidecar for everybody
    // to steer; it stops no other stream.
    Q_INVOKABLE void startDAMStream(const QString& streamID);

    // A web application in a remote browser of the room, published as a stream: unless a start runs,
    // the room's limit is asked first, then the browser started; each failure is said in a toast.
    Q_INVOKABLE void startRemoteWebApp(const QString& title, const QString& url);
    // Stops every sidecar of the room.
    Q_INVOKABLE void stopSidecars();
    // Prefix tests against the hosts of the settings; letter case counts, dots are dots.
    Q_INVOKABLE bool isFrameIOReviewLinkValid(const QString& url) const;
    Q_INVOKABLE bool isBoxHubsLinkValid(const QString& url) const;
    // The start address of an app the menu starts directly, from the settings.
    Q_INVOKABLE QString remoteAppAddress(const QString& title) const;
    // The second half of the start, after the limit check.
    void StartRemoteBrowser(const std::string& title, const std::string& url);

    // Whether the process monitor knows a window of that editing application (read at the poll).
    bool IsDaVinciResolveEnabled() const { return integrationEnabled_[0]; }
    bool IsAutodeskFlameEnabled() const { return integrationEnabled_[1]; }
    // What the process monitor tells this bar.
    const std::shared_ptr<AppIntegrationsProcessMonitorListener>& GetIntegrationsListener() const
    {
        return integrations_;
    }

public Q_SLOTS:
    // Opens the application's integration window in the room (a new one, also over a kept one) or
    // closes the kept one when the application went; nothing without a live room.
    void OnIsIntegrationEnabledChanged(AppIntegrationType type);

Q_SIGNALS:
    void RoomAccessChanged();
    void IsRoomLockedChanged();
    // Declared for the bar's document; the recording state comes from the top bar.
    void IsRecordingChanged();
    void UnreadChatMessagesChanged();
    void StreamChanged();
    void IsCapturingStreamChanged();
    void IsCapturingScreenShareChanged();
    void IsCapturingDeviceChanged();
    void IsCapturingFileChanged();
    void IsCapturingNDIChanged();
    void IsCapturingDeckLinkChanged();
    void IsCapturingURLChanged();
    void IsCapturingElgatoChanged();
    void IsCapturingBoxChanged();
    void IsCapturingFrameIOChanged();
    void IsCapturingOVLChanged();
    void CanStartRemoteAppChanged();
    void IsThumbnailsClosedChanged();
    void IsThumbnailsHiddenChanged();
    void FullScreenChanged();
    void IsActiveSpeakerLayoutChanged();
    void SelectedLayoutChanged(MainViewerLayoutEnum::MainViewerLayout layout);
    void maxThumbnailsCountChanged(int maxThumbnailsCount);
    void WaitingParticipantListChanged();
    void RoomModeChanged();
    void MainDeviceStateControllerChanged();
    void IsDaVinciResolveEnabledChanged();
    void IsAutodeskFlameEnabledChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void ShowSuccessToast(const QString& message);
    void ShowErrorToast(const QString& message);
    void SetStartingRemoteApp(bool starting);
    void StopCaptures(Halvoren::StreamType type);
    void PollIntegrations();

    std::weak_ptr<MainWindowServices> window_;
    QMetaObject::Connection fullScreenFollower_;
    WeakRoomParts room_;
    std::weak_ptr<LiveSession> liveRoom_;
    std::weak_ptr<RoomDialogs> dialogs_;
    QPointer<MainViewerLayoutController> layout_;
    HeldRoomAccess access_;
    std::array<bool, static_cast<size_t>(Capture::Count)> capturing_{};
    bool capturingStream_ = false;
    bool startingRemoteApp_ = false;
    bool thumbnailsClosed_ = false;
    bool thumbnailsHidden_ = false;
    int unreadChatMessages_ = 0;
    std::shared_ptr<StreamItem> stream_;
    int pollTimer_ = -1;
    std::shared_ptr<AppIntegrationsProcessMonitorListener> integrations_;
    std::array<bool, 2> integrationEnabled_{};
};
