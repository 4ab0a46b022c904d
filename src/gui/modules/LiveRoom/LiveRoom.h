#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "ItemIncubation.h"
#include "audio/AudioPlaybackDeviceManager.h"
#include "modules/LiveRoom/LiveRoomScreenHost.h"
#include "modules/Room/CapturePreviewTarget.h"
#include "modules/Room/LiveSession.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/StreamRoom.h"
#include "modules/Room/ThumbnailsLayout.h"

namespace Halvoren {
enum class RecordingStatus : int;
class ScreenCapturePreview;
class ScreenshareSettings;
struct StreamComponentConfiguration;
} // namespace Halvoren
class LiveRoomScreens;
class LiveRoomStage;
class LiveRoomStreams;
class LiveRoomViewController;
class LiveRoomWindows;
class QQuickItem;
class RoomAccess;
class RoomDialogs;
class LobbyController;
class SourcePreview;
class SourcePreviewRegistry;
class DeviceSettingsPreviewRoute;
class MainDeviceSettingsController;
class MainDeviceStateController;
class MainWindowServices;
class ScreenshareOverlayView;
class StreamWindow;
class ThumbnailsWindow;

// The room model of a live session in the main window: the only kind of StreamRoom made. This form
// owns the previews the room gives frames to before its items, keeps the stage's layout controller
// (active speaker, primary stream, lock) running once connected and relays its choices to the room's
// signals and the viewer order, shows the lobby and the live room screen in the main window and calls
// the window back when the connection completes, the room is missing or the user is kicked. Its dialogs
// have an owner of their own (RoomDialogs), which it makes and hands to its screen's tool bar and top
// menu. Its parts are classes of their own, which it owns and calls: the stage (LiveRoomStage), the
// screens (LiveRoomScreens), the stream switches (LiveRoomStreams) and the windows (LiveRoomWindows);
// the live room screen reaches back only through LiveRoomScreenHost. As the live session (LiveSession)
// it hands the panels and windows the room model's parts rather than itself. GUI thread, but where a
// member says otherwise.
class LiveRoom : public StreamRoom, public LiveSession, public CapturePreviewTarget, public LiveRoomScreenHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the main window makes the live room")
    // What the least live-room screen shows: the room's name and a line per stream, "name — owner",
    // in the viewer order.
    Q_PROPERTY(QString roomName READ GetRoomNameText NOTIFY ScreenChanged)
    Q_PROPERTY(QStringList streamLines READ GetStreamLines NOTIFY ScreenChanged)
    Q_PROPERTY(MainViewerLayoutController* stageLayout READ GetStageLayout NOTIFY StageLayoutChanged)
public:
    // Frame callbacks lock the room on media threads, so the last reference may go there.
    static std::shared_ptr<LiveRoom> Create();

    // Made by Create, or by a subclass: such a room's dialogs are bound to it once it is held.
    LiveRoom();
    ~LiveRoom() override;

    // The screens, made in the window's scene; the room keeps the window weakly to call it back. With
    // enterWhenReady the lobby asks to enter by itself: at once when the room is ready, else on the
    // first InitCompleted, showing the loading screen meanwhile.
    void CreateLobbyView(const std::weak_ptr<MainWindowServices>& window, bool enterWhenReady,
                         const std::optional<Halvoren::AudioPlaybackSettings>& playback);
    void InitLobbyView(LobbyController* lobby, bool enterWhenReady);
    void DeleteLobbyView();
    void CreateLiveRoomView(const std::weak_ptr<MainWindowServices>& window);
    // The screen made ahead is of the window's scene: it goes before the scene does.
    void DropPreparedLiveRoomView();
    // Whether a live room screen made ahead is whole and waiting to be shown.
    bool IsLiveRoomViewMadeAhead() const;
    // The session start the lobby follows (its failure is shown there).
    void FollowStart(const QFuture<void>& start);
    LobbyController* GetLobbyView() const;
    // The room's dialogs, the same for the room's life.
    std::shared_ptr<RoomDialogs> GetRoomDialogs();
    // Any thread: the settings now shown, whose preview the next capture's frames are for.
    std::shared_ptr<MainDeviceSettingsController> GetPreviewTarget() const override;
    LiveRoomViewController* GetLiveRoomView() const;

    RoomParts GetRoomParts() override { return GetParts(); }
    void ShowErrorToast(const QString& message) override;
    // Ends the session's screens, windows and previews; a second call finds nothing left of its own.
    void Terminate() override;
    void CompleteInit() override;
    void RoomConnectionComplete() override;
    void AddStream(std::shared_ptr<StreamItem> item) override;
    void RemoveStream(const std::string& streamId) override;

    // The user's lock (a tile's click) takes the stage at once.
    void LockStreamToActiveSpeaker(const std::string& streamId, bool toggle) override
    {
        GetStageLayout()->LockStreamToActiveSpeaker(streamId, toggle, true);
    }
    // Any thread: the IDs the stage's controller last announced.
    std::string GetActiveSpeakerID() const override;
    std::string GetPrimaryStreamID() const override;
    // The stage's controller: the live-room screen's own once the screen took it over, until then the
    // one the session starts with (what decides while no screen is shown).
    MainViewerLayoutController* GetStageLayout();
    // The screen's controller takes over the stage: the layout, count and lock so far, and, once the
    // connection completed, the room, the streams and a first choice, so nothing is left empty.
    void AdoptStageLayout(MainViewerLayoutController* layout);

    void RoomDoesNotExist() override;
    QString GetRoomNameText() const { return QString::fromStdString(GetRoomName()); }
    QStringList GetStreamLines();
    // Trouble on a stream restarts its connection: the local camera's by renegotiating, any other's by
    // subscribing again with the switches it has.
    void OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues) override;
    void OnKickedFromRoom() override;
    void OnMuted() override;
    void RequestControlPermission(const std::string& inputId, const std::string& userId) override;

    // 0 without a recorder.
    Halvoren::RecordingStatus GetRecordingStatus() const;
    // Whether the room screen shows a recording status: a start only where the new recordings run.
    static bool IsRecordingStatusShown(Halvoren::RecordingStatus status, const RoomAccess* access);
    // The local camera, microphone and speaker: switched on the local stream when there is one, else
    // kept for it until it is added.
    void SetMainStreamCameraEnabled(bool on);
    void SetMainStreamMicEnabled(bool on);
    void SetMainStreamSpeakerEnabled(bool on);
    bool IsMainStreamCameraEnabled(bool ownOnly);
    bool IsMainStreamMicEnabled(bool ownOnly);
    bool IsMainStreamSpeakerEnabled(bool ownOnly);

    // Source previews of the source modals and the screen-share modal's capture preview, kept by the
    // registry the room asks first for a stream's frames (SourcePreviewRegistry.h has their threads).
    SourcePreviewRegistry& GetSourcePreviews() const { return *sourcePreviews_; }
    int AddSourcePreview(SourcePreview* preview) override;
    void DeleteSourcePreview(int handle) override;
    bool HasSourcePreviewForDevice(int deviceId) override;
    void SourcePreviewQuitAll();
    void SetScreenCapturePreview(std::shared_ptr<Halvoren::ScreenCapturePreview> preview);
    std::shared_ptr<Halvoren::ScreenCapturePreview> GetScreenCapturePreview() const override;
    // The overlay over each own screen share: made when its stream is added (a second one for the same
    // stream replaces the first), closed before the stream goes. Close runs on the room's thread.
    void CreateScreenshareOverlay(const std::string& streamId, const Halvoren::ScreenshareSettings& settings);
    void CloseScreenshareOverlay(const std::string& streamId) override;
    void CloseAllScreenshareOverlays();
    std::shared_ptr<ScreenshareOverlayView> GetScreenshareOverlay(const std::string& streamId) const;

    // A stream's play bar going full screen: in a grid the stream takes the stage first; the window
    // follows in any case.
    void SetFullScreenPlaybackMode(const std::string& streamId, bool fullScreen);

    // The window of a popped-out stream; empty when the stream is on the stage.
    std::shared_ptr<StreamWindow> GetStreamWindow(const std::string& streamId) const;
    // The thumbnails in a window of their own, centred on the main window's screen at the size they
    // had attached; an earlier detached window goes first.
    void ShowDetachedThumbnailsView(ThumbnailsLayout layout, QSize attachedSize);
    // Where a detached strip of that size goes on a screen's available area: centred, rounded toward
    // zero (a strip larger than the screen overhangs both sides alike).
    static QPoint DetachedThumbnailsOrigin(const QRect& available, QSize strip);
    // The main window's tool bar on the screen: the detached window keeps clear of its buttons.
    static QRect MainWindowToolBarArea(const QWindow& window);
    // From the strip's own header: the stage shows the active speaker, its strip hidden, and the tiles go
    // into a window of their own in that layout, centred on the screen at the strip's size.
    void ShowDetachedThumbnailsView(ThumbnailsLayout layout);
    // The detached window, if any, goes; the stage's strip comes back.
    void AttachThumbnailsView();
    // The detached window, if any, goes; nothing else changes.
    void QuitDetachedThumbnailsView();
    // The stage's strip hidden (closed: no longer receiving frames either, and a detached window goes);
    // a grid is never hidden.
    void SetThumbnailsHidden(bool hidden, bool closed);
    void ToggleParticipantList();
    // Opens or closes the people panel (nothing when it is so already).
    void ToggleParticipantList(bool open);
    std::shared_ptr<ThumbnailsWindow> GetThumbnailsWindow() const;
    // A modal of the main window (the layout options) must not lie under the detached window, which
    // stays on top: held back, the window hides, and shows again once released.
    Q_INVOKABLE void holdBackDetachedThumbnails(bool heldBack);
    // Always queued, also on the room's thread: it may be asked from inside the window's own close.
    void RemoveStreamPopout(std::string streamId);

Q_SIGNALS:
    void ScreenChanged();
    void StageLayoutChanged();
    // Queued to the owner, so that the core's callback returns before the room is torn down.
    void RoomConnected();
    void KickedFromRoom();
    void RoomMissing();

protected:
    int StartConnection(const Halvoren::ServerConnectionParameters& server,
                        const Halvoren::TokenConnectionParameters& parameters, bool publishPrimaryStream,
                        const Halvoren::SubscriptionOptions& options) override;
    void OnStreamVideoEnabledChanged(const std::string& streamId) override;
    void OnStreamMicEnabledChanged(const std::string& streamId) override;
    void BeforeStreamRemoved(const std::string& streamId) override;
    void OnStreamIsPublisherChanged(const std::string& streamId) override;
    // The core room and the window, reached through these so that a test room can record them.
    virtual void RestartInboundPeerConnection(const std::string& streamId,
                                              const Halvoren::StreamComponentConfiguration& configuration);
    virtual void RenegotiateOutboundPeerConnection(const std::string& streamId);
    virtual void SetWindowFullScreen(bool fullScreen);

    // A popped-out stream gets a window of its own; back on the stage, the window goes.
    void OnStreamIsPoppedOutChanged(const std::string& streamId) override;
    void OnStreamAdded(const std::shared_ptr<StreamItem>& item) override;
    void OnStreamRemoved(const std::string& streamId) override;

private:
    explicit LiveRoom(const std::shared_ptr<RoomDialogs>& dialogs);
    // The panels' requests of the screen are followed here.
    void FollowScreenRequests();
    // The dialogs are of this session, once it is held (it is not known to itself while it is made).
    void BindDialogs();
    // What the room's screen and stage reach it by.
    void LinkScreen();

    // First made, last gone: the stage's controller outlives the screens and windows that follow it.
    const std::unique_ptr<LiveRoomStage> stage_;
    std::weak_ptr<MainWindowServices> mainWindow_;
    // Made with the room, never replaced: the capture thread reads the preview target through it.
    const std::shared_ptr<RoomDialogs> dialogs_;
    const std::unique_ptr<LiveRoomScreens> screens_;
    const std::unique_ptr<LiveRoomWindows> windows_;
    const std::unique_ptr<LiveRoomStreams> streams_;

    // The routes the room asks before its items; the room holds itself while a frame passes them.
    const std::unique_ptr<SourcePreviewRegistry> sourcePreviews_;
    const std::unique_ptr<DeviceSettingsPreviewRoute> deviceSettingsRoute_;
};
