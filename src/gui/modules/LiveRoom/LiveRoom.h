#pragma once

#include <array>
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
#include "modules/Room/CapturePreviewTarget.h"
#include "modules/Room/LiveSession.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/ThumbnailsLayout.h"

namespace Halvoren {
enum class DAMIntegrationType : int32_t;
enum class RecordingStatus : int;
struct RecordingSettingsEntity;
class ScreenCapturePreview;
class ScreenshareSettings;
struct RecordingSettingsEntity;
struct StreamComponentConfiguration;
} // namespace Halvoren
enum class AppIntegrationType : std::int32_t;
class AppIntegrationsModal;
class KLTModalController;
class StartRecordingModalController;
class FileStreamModalController;
class LiveRoomViewController;
class QQuickItem;
class RoomAccess;
class LobbyController;
class SourcePreview;
class SourcePreviewRegistry;
class DeviceSettingsPreviewRoute;
class MainDeviceSettingsController;
class MainDeviceSettingsModalController;
class MainDeviceStateController;
class MainWindowServices;
class ScreenshareOverlayView;
class StreamWindow;
class ThumbnailsWindow;

// The room model of a live session in the main window: the only kind of StreamRoom made. This form
// owns the previews the room gives frames to before its items, keeps the stage's layout controller
// (active speaker, primary stream, lock) running once connected and relays its choices to the room's
// signals and the viewer order, shows the lobby and the live room screen in the main window and calls
// the window back when the connection completes, the room is missing or the user is kicked.
class LiveRoom : public LiveSession, public CapturePreviewTarget {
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

    LiveRoom();
    ~LiveRoom() override;

    // The screens, made in the window's scene; the room keeps the window weakly to call it back. With
    // enterWhenReady the lobby asks to enter by itself: at once when the room is ready, else on the
    // first InitCompleted, showing the loading screen meanwhile.
    void CreateLobbyView(const std::weak_ptr<MainWindowServices>& window, bool enterWhenReady,
                         const std::optional<Halvoren::AudioPlaybackSettings>& playback);
    void InitLobbyView(LobbyController* lobby, bool enterWhenReady);
    void DeleteLobbyView() override;
    void CreateLiveRoomView(const std::weak_ptr<MainWindowServices>& window);
    // The screen made ahead is of the window's scene: it goes before the scene does.
    void DropPreparedLiveRoomView();
    // Whether a live room screen made ahead is whole and waiting to be shown.
    bool IsLiveRoomViewMadeAhead() const;
    // The session start the lobby follows (its failure is shown there).
    void FollowStart(const QFuture<void>& start);
    LobbyController* GetLobbyView() const override;
    // The support chat for this room.
    void ShowSupportModal() override;
    // The device settings of the lobby or of the in-room modal (modalLayout), one at a time: a new one
    // replaces the last. Empty before the lobby.
    void CreateMainDeviceSettingsController(bool modalLayout,
                                            const std::optional<Halvoren::AudioPlaybackSettings>& playback = {}) override;
    std::shared_ptr<MainDeviceSettingsController> GetMainDeviceSettingsController() const override { return deviceSettings_; }
    // The device-settings modal over the room: a second request replaces the open one.
    void ShowDeviceSettingsModal() override;
    void CloseDeviceSettingsModal() override;
    // The room's dialogs over its screen, one of each kind: a new one replaces the open one. None
    // without the main window or the room's screen.
    void ShowStartRecordingModal() override;
    void CloseStartRecordingModal() override;
    // Hands the choice to the room's recording manager; nothing in a room that does not record.
    void StartRecordingRequest(const Halvoren::RecordingSettingsEntity& settings) override;
    void ShowKLTModal() override;
    void CloseKLTModal() override;
    // The set-top device dialogs share one place: attaching one by its code, and a device's request
    // to join. A dialog's own close names its kind; a forced close takes whichever is open.
    void ShowAppleTVAttachModal() override;
    void ShowAppleTVApproveModal(const std::string& deviceCodeId, const std::string& deviceName);
    void CloseAppleTVModal(AppleTVModal kind, bool force) override;
    // The admin's answer to the user's own device.
    void ShowAppleTVStatusModal(const std::string& deviceName, bool approved);
    StartRecordingModalController* GetStartRecordingModal() const;
    KLTModalController* GetKLTModal() const;
    QQuickItem* GetAppleTVModal() const { return appleTVModal_.data(); }

    // The media-file (File) or URL (URL) modal over the room: a second request replaces the open one.
    void ShowFileStreamModal(Halvoren::StreamType type, bool displayFileName, const std::string& location,
                             const std::string& displayName) override;
    void CloseFileStreamModal() override;
    FileStreamModalController* GetFileStreamModal() const;
    // Any thread: the settings now shown, whose preview the next capture's frames are for.
    std::shared_ptr<MainDeviceSettingsController> GetPreviewTarget() const override;
    // The user's own devices as the tool bar and the stream windows show them.
    std::shared_ptr<MainDeviceStateController> GetMainDeviceStateController() override;
    LiveRoomViewController* GetLiveRoomView() const;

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
    MainViewerLayoutController* GetStageLayout() { return viewStageLayout_ ? viewStageLayout_.data() : &stageLayout_; }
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

    // The room's requests from its tool bar, top menu and stream modals (LiveRoomRequests.cpp).
    // Whether this client streams a source of that type into the room: an outgoing stream of it, or
    // for the asset library, an asset stream of that integration this user started.
    using LiveSession::IsStreamTypeBeingCaptured;
    bool IsStreamTypeBeingCaptured(Halvoren::StreamType type, Halvoren::DAMIntegrationType integration) override;
    // One own stream per type, unless the room allows parallel streams.
    bool IsStreamStartAllowed(Halvoren::StreamType type) override;
    // Every stream of that type this client sends.
    void StopCapturesOfType(Halvoren::StreamType type) override;
    // Through the room's recorder; nothing without one.
    void StopRecordingRequest() override;
    // 0 without a recorder.
    Halvoren::RecordingStatus GetRecordingStatus() const;
    // Whether the room screen shows a recording status: a start only where the new recordings run.
    static bool IsRecordingStatusShown(Halvoren::RecordingStatus status, const RoomAccess* access);
    // One popup each: a second request while it is open does nothing.
    void ShowRoomAccessPopup() override;
    void CloseRoomAccessPopup();
    void ShowRoomSettingsPopup() override;
    void CloseRoomSettingsPopup();
    QQuickItem* GetRoomAccessPopup() const { return roomAccessPopup_; }
    QQuickItem* GetRoomSettingsPopup() const { return roomSettingsPopup_; }

    // The stream-source modals, one of each kind: opening one closes the one of its kind that is
    // open, the stream-keys modal too (an earlier one would stay on screen for good). Each closes
    // through its own closing operation. The screen-share modal comes with an empty capture preview
    // for its thumbnails, dropped again by its close, also when no modal is open.
    void ShowDeckLinkModal() override;
    void ShowDeckLinkOutputModal(const std::string& streamId) override;
    void ShowNDIModal() override;
    void ShowDeviceStreamModal(int specialization) override;
    void ShowOVLModal(int specialization) override;
    void ShowScreenshareModal() override;
    void CloseSourceModal(SourceModal kind) override;
    QQuickItem* GetSourceModal(SourceModal kind) const;

    // The integration window over each editing application, one per application: a new one closes
    // the one it replaces (nothing else could close it any more). Null when gone; other types are
    // ignored. Terminate closes both.
    AppIntegrationsModal* GetIntegrationsModal(AppIntegrationType type) const override;
    void SetIntegrationsModal(AppIntegrationsModal* modal, AppIntegrationType type) override;
    void CloseIntegrationsModals();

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
    void SetFullScreenPlaybackMode(const std::string& streamId, bool fullScreen) override;

    // The window of a popped-out stream; empty when the stream is on the stage.
    std::shared_ptr<StreamWindow> GetStreamWindow(const std::string& streamId) const;
    // The thumbnails in a window of their own, centred on the main window's screen at the size they
    // had attached; an earlier detached window goes first.
    void ShowDetachedThumbnailsView(ThumbnailsLayout layout, QSize attachedSize) override;
    // Where a detached strip of that size goes on a screen's available area: centred, rounded toward
    // zero (a strip larger than the screen overhangs both sides alike).
    static QPoint DetachedThumbnailsOrigin(const QRect& available, QSize strip);
    // The main window's tool bar on the screen: the detached window keeps clear of its buttons.
    static QRect MainWindowToolBarArea(const QWindow& window);
    // From the strip's own header: the stage shows the active speaker, its strip hidden, and the tiles go
    // into a window of their own in that layout, centred on the screen at the strip's size.
    void ShowDetachedThumbnailsView(ThumbnailsLayout layout) override;
    // The detached window, if any, goes; the stage's strip comes back.
    void AttachThumbnailsView() override;
    // The detached window, if any, goes; nothing else changes.
    void QuitDetachedThumbnailsView() override;
    // The stage's strip hidden (closed: no longer receiving frames either, and a detached window goes);
    // a grid is never hidden.
    void SetThumbnailsHidden(bool hidden, bool closed) override;
    void ToggleParticipantList() override;
    // Opens or closes the people panel (nothing when it is so already).
    void ToggleParticipantList(bool open) override;
    std::shared_ptr<ThumbnailsWindow> GetThumbnailsWindow() const { return thumbnailsWindow_; }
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
    // Relays the controller's announcements as the room's, keeping the copies of the IDs.
    void FollowStageLayout(MainViewerLayoutController* layout);
    // Gives the controller the room and the streams, takes the lock (when any) and lets it choose.
    void StartStageLayout(MainViewerLayoutController& stage, const std::string& locked);

    MainViewerLayoutController stageLayout_;
    QPointer<MainViewerLayoutController> viewStageLayout_;
    // The connection completed: the stage's controller has the room.
    bool stageStarted_ = false;
    // Copies of the controller's IDs, for readers on other threads (the screen's controller goes with it).
    mutable std::mutex stageIdsMutex_;
    std::string activeSpeakerId_;
    std::string primaryStreamId_;
    std::weak_ptr<MainWindowServices> mainWindow_;
    QPointer<LobbyController> lobbyView_;
    QMetaObject::Connection enterWhenReady_;
    // Written on the GUI thread only; the preview's frames read it on the capture's thread.
    mutable std::mutex deviceSettingsMutex_;
    std::shared_ptr<MainDeviceSettingsController> deviceSettings_;
    QPointer<MainDeviceSettingsModalController> deviceSettingsModal_;
    QPointer<FileStreamModalController> fileStreamModal_;
    std::shared_ptr<MainDeviceStateController> deviceState_;
    QPointer<LiveRoomViewController> liveRoomView_;
    QPointer<StartRecordingModalController> startRecordingModal_;
    QPointer<KLTModalController> kltModal_;
    QPointer<QQuickItem> appleTVModal_;
    AppleTVModal appleTVModalKind_ = AppleTVModal::Attach;
    // The live room screen, made while the lobby shows and the room connects; taken when it is shown.
    std::unique_ptr<GUI::ItemIncubation> preparedLiveRoomView_;
    std::map<std::string, std::shared_ptr<StreamWindow>> streamWindows_;
    std::map<std::string, std::shared_ptr<ScreenshareOverlayView>> screenshareOverlays_;
    std::shared_ptr<ThumbnailsWindow> thumbnailsWindow_;
    bool detachedThumbnailsHeldBack_ = false;
    bool mainStreamCameraEnabled_ = true;
    bool mainStreamMicEnabled_ = true;
    bool mainStreamSpeakerEnabled_ = true;

    // The routes the room asks before its items; the room holds itself while a frame passes them.
    const std::unique_ptr<SourcePreviewRegistry> sourcePreviews_;
    const std::unique_ptr<DeviceSettingsPreviewRoute> deviceSettingsRoute_;
    QPointer<QQuickItem> roomAccessPopup_;
    QPointer<QQuickItem> roomSettingsPopup_;
    std::array<QPointer<QQuickItem>, static_cast<size_t>(SourceModal::Count)> sourceModals_;
    std::array<QPointer<AppIntegrationsModal>, 2> integrationsModals_;
};
