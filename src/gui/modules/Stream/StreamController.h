#pragma once

#include "modules/DAMStreamMetadata/DAMStreamMetadataController.h"
#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/StreamDirection.h"
#include "capture/StreamIdentifier.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Room/RoomParts.h"
#include "modules/Room/RoomTypes.h"

namespace GUI {
class ItemIncubation;
}
class ConnectivityPanelController;
class QQmlEngine;
class RoomAccess;
class StreamInfoPanelController;
class WatermarkOverlayController;
class PlayBarController;
Q_MOC_INCLUDE("modules/ConnectivityPanel/ConnectivityPanelController.h")
Q_MOC_INCLUDE("modules/StreamInfoPanel/StreamInfoPanelController.h")
class StreamItem;
class LiveSession;

namespace Halvoren {
class VideoFrameMetadataHandler;
struct VideoPresentationMetadata;
}

namespace Halvoren::Backend {
class RemoteApp;
}

// The controller of one stream tile, root of components/Stream/Stream.qml: binds one StreamItem, feeds
// its frames into the view it is, re-publishes the item's state for QML and carries out the tile's
// actions. Threads: the GUI thread calls everything; the item's frames come from media threads, and
// its notice of each is queued to the GUI thread (the item lives there, so the automatic connection
// queues), where TakeLatestPicture hands the view the item's latest.
class StreamController : public VideoFrameController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString streamId READ GetStreamIdAsQString NOTIFY StreamIdChanged)
    Q_PROPERTY(int streamType READ GetStreamTypeValue NOTIFY StreamTypeChanged)
    Q_PROPERTY(int streamDirection READ GetStreamDirectionValue NOTIFY StreamDirectionChanged)
    Q_PROPERTY(QString name READ GetName NOTIFY NameChanged)
    Q_PROPERTY(bool isPublisher READ IsPublisher NOTIFY IsPublisherChanged)
    Q_PROPERTY(bool isLocalParticipant READ IsLocalParticipant NOTIFY IsLocalParticipantChanged)
    Q_PROPERTY(bool isActiveSpeaker READ IsActiveSpeaker NOTIFY IsActiveSpeakerChanged)
    Q_PROPERTY(bool hasConnectionIssues READ HasConnectionIssues NOTIFY HasConnectionIssuesChanged)
    Q_PROPERTY(bool hasVideoSource READ HasVideoSource NOTIFY HasVideoSourceChanged)
    Q_PROPERTY(bool videoCaptureEnabled READ IsVideoCaptureEnabled NOTIFY IsVideoCaptureEnabledChanged)
    Q_PROPERTY(bool videoRenderEnabled READ IsVideoRenderEnabled NOTIFY IsVideoRenderEnabledChanged)
    Q_PROPERTY(bool videoDisplayEnabled READ IsVideoDisplayEnabled WRITE SetVideoDisplayEnabled NOTIFY
                   IsVideoDisplayEnabledChanged)
    Q_PROPERTY(bool hasAudioSource READ HasAudioSource NOTIFY HasAudioSourceChanged)
    Q_PROPERTY(bool audioCaptureEnabled READ IsAudioCaptureEnabled NOTIFY IsAudioCaptureEnabledChanged)
    Q_PROPERTY(bool hasAudioPlaybackDevice READ HasAudioPlaybackDevice NOTIFY HasAudioPlaybackDeviceChanged)
    Q_PROPERTY(bool audioPlaybackEnabled READ IsAudioPlaybackEnabled WRITE SetAudioPlaybackEnabled NOTIFY
                   IsAudioPlaybackEnabledChanged)
    Q_PROPERTY(bool localSoundMixed READ IsLocalSoundMixed NOTIFY PlaybackVolumeChanged)
    Q_PROPERTY(float playbackVolume READ GetPlaybackVolume WRITE SetPlaybackVolume NOTIFY PlaybackVolumeChanged)
    Q_PROPERTY(float maxAudioPlaybackVolume READ GetMaxAudioPlaybackVolume NOTIFY MaxAudioPlaybackVolumeChanged)
    Q_PROPERTY(bool isVideoVisible READ IsVideoVisible WRITE SetVideoVisible NOTIFY IsVideoVisibleChanged)
    Q_PROPERTY(bool isStreamOwned READ IsStreamOwned NOTIFY IsStreamOwnedChanged)
    Q_PROPERTY(bool canStopStream READ CanStopStream NOTIFY CanStopStreamChanged)
    Q_PROPERTY(bool canControlStreamPlayback READ CanControlStreamPlayback NOTIFY CanControlStreamPlaybackChanged)
    Q_PROPERTY(bool mouseOverStreams READ IsMouseOverStreams WRITE SetMouseOverStreams NOTIFY MouseOverStreamsChanged)
    Q_PROPERTY(bool isRemoteApp READ IsRemoteApp NOTIFY IsRemoteAppChanged)
    Q_PROPERTY(QStringList remoteControllers READ GetRemoteControllers NOTIFY RemoteControllersChanged)
    Q_PROPERTY(bool isDeckLinkOutputActive READ IsDeckLinkOutputActive NOTIFY IsDeckLinkOutputActiveChanged)
    Q_PROPERTY(QString userId READ GetUserId NOTIFY UserIdChanged)
    Q_PROPERTY(QString userNameInitials READ GetUserNameInitials NOTIFY UserNameInitialsChanged)
    Q_PROPERTY(QString roomId READ GetRoomId NOTIFY RoomIdChanged)
    Q_PROPERTY(int roomMode READ GetRoomModeValue CONSTANT)
    Q_PROPERTY(RoomAccess* roomAccess READ GetRoomAccess NOTIFY RoomAccessChanged)
    Q_PROPERTY(QQuickItem* parentWindow READ GetParentWindow NOTIFY ParentWindowChanged)
    Q_PROPERTY(int dragAxis READ GetDragAxis WRITE SetDragAxis NOTIFY DragAxisChanged)
    Q_PROPERTY(bool isDragEnabled READ IsDragEnabled WRITE SetDragEnabled NOTIFY IsDragEnabledChanged)
    Q_PROPERTY(bool isDragging READ IsDragging WRITE SetDragging NOTIFY IsDraggingChanged)
    Q_PROPERTY(QColor backgroundColor READ GetBackgroundColor WRITE SetBackgroundColor NOTIFY BackgroundColorChanged)
    Q_PROPERTY(int borderWidth READ GetBorderWidth WRITE SetBorderWidth NOTIFY BorderWidthChanged)
    Q_PROPERTY(bool isDetached READ IsDetached WRITE SetDetached NOTIFY IsDetachedStateChanged)
    Q_PROPERTY(bool isPinned READ IsPinned WRITE SetPinned NOTIFY IsPinnedChanged)
    Q_PROPERTY(bool isPoppedOut READ IsPoppedOut WRITE SetPoppedOut NOTIFY IsPoppedOutChanged)
    Q_PROPERTY(bool enableDrawing READ IsDrawingEnabled WRITE SetDrawingEnabled NOTIFY IsDrawingEnabledChanged)

public:
    // The Qt Quick drag axes.
    enum ThumbnailDragAxis { XAxis = 1, YAxis = 2, XAndYAxis = 3 };
    Q_ENUM(ThumbnailDragAxis)

    static constexpr const char* kDocument = "qrc:/halvoren/gui/components/Stream/Stream.qml";

    // The only way tiles are made. Null when the engine is gone or the document does not load.
    static StreamController* Create(std::weak_ptr<QQmlEngine> engine, std::shared_ptr<StreamItem> item,
                                    QObject* parent, QQuickItem* parentItem, bool detached);
    // Plain-engine form for owners that hold the engine themselves.
    static StreamController* Create(QQmlEngine* engine, std::shared_ptr<StreamItem> item, QObject* parent,
                                    QQuickItem* parentItem, bool detached);
    // The same tile made in slices by the engine's incubation controller, for a screen prepared ahead:
    // the incubation's Take() hands it over (finished at once if still underway) hidden; whoever shows it
    // makes it visible. ready runs once the tile is finished or failed. Null without an engine.
    static std::unique_ptr<GUI::ItemIncubation> Incubate(QQmlEngine* engine, std::shared_ptr<StreamItem> item,
                                                         QObject* parent, QQuickItem* parentItem,
                                                         std::function<void(QQuickItem*)> ready = {});
    // Starts loading the tile document on the engine's loader thread, once per engine, so that the
    // first tile made later finds it compiled with its imports resolved. The loaded document stays
    // with the engine.
    static void PreloadDocument(QQmlEngine* engine);

    explicit StreamController(QQuickItem* parent = nullptr);
    ~StreamController() override;

    // Playback of these stream types can be driven from the tile (asset, file, URL).
    static bool IsControllableStreamType(Halvoren::StreamType type);

    // Tests: where stopping a non-application stream goes (the room core by default).
    static void SetStopOutgoingStreamForTesting(std::function<void(const std::string&)> stop);

    void SetVulkanWindow(VulkanRenderHost* window, bool isRenderSettingsController) override;
    void SetScaleMode(FrameScaleMode mode) override;
    bool IsRenderSettingsController() const override;
    VideoFrameRenderTarget GetRenderTarget() override;

    std::shared_ptr<StreamItem> GetStream() const { return item_; }
    // The one way a picture reaches the tile's view: its stream's latest (none: the view empties).
    // Called for the item's queued notice of each new frame, and by whoever wants the picture before
    // that notice comes (a tile just made, a screen's first frame, a stream's window).
    void TakeLatestPicture();
    std::optional<Halvoren::StreamIdentifier> GetStreamID() const;
    QString GetStreamIdAsQString() const;
    std::shared_ptr<Halvoren::Backend::RemoteApp> GetRemoteApp() const;
    WatermarkOverlayController* GetWatermarkOverlayController();
    // The tile's play bar; none for a stream whose playback or application cannot be driven.
    PlayBarController* GetPlayBarController();
    // The stream as delivered beside the view as presented, for the info panel.
    Halvoren::VideoPresentationMetadata GetVideoPresentationMetadata() const;
    // How fast the stream's frames arrive; zero without a stream.
    Halvoren::FrameRateMeasurement GetVideoFrameRate() const;
    std::shared_ptr<Halvoren::VideoFrameMetadataHandler> GetVideoFrameMetadataHandler() const { return metadata_; }

    Halvoren::StreamType GetStreamType() const;
    Halvoren::StreamDirection GetStreamDirection() const;
    QString GetName() const;
    bool IsPublisher() const;
    bool IsLocalParticipant() const;
    bool IsActiveSpeaker() const;
    bool HasConnectionIssues() const;
    bool HasVideoSource() const;
    bool IsVideoCaptureEnabled() const;
    bool IsVideoRenderEnabled() const;
    bool IsVideoDisplayEnabled() const;
    void SetVideoDisplayEnabled(bool on);
    bool HasAudioSource() const;
    bool IsAudioCaptureEnabled() const;
    bool HasAudioPlaybackDevice() const;
    bool IsAudioPlaybackEnabled() const;
    void SetAudioPlaybackEnabled(bool on);
    bool IsLocalSoundMixed() const;
    float GetPlaybackVolume() const;
    void SetPlaybackVolume(float volume);
    float GetMaxAudioPlaybackVolume() const;
    bool IsVideoVisible() const;
    void SetVideoVisible(bool visible);
    bool IsStreamOwned() const;
    bool CanStopStream() const;
    bool CanControlStreamPlayback() const;
    bool IsMouseOverStreams() const;
    void SetMouseOverStreams(bool over);
    bool IsRemoteApp() const;
    QStringList GetRemoteControllers() const;
    bool IsDeckLinkOutputActive() const;
    QString GetUserId() const;
    QString GetUserNameInitials() const;
    QString GetRoomId() const;
    RoomMode GetRoomMode() const;
    RoomAccess* GetRoomAccess() const;
    QQuickItem* GetParentWindow() const { return parentWindow_; }
    int GetDragAxis() const { return dragAxis_; }
    void SetDragAxis(int axis);
    bool IsDragEnabled() const { return dragEnabled_; }
    void SetDragEnabled(bool enabled);
    bool IsDragging() const { return dragging_; }
    void SetDragging(bool dragging);
    QColor GetBackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(const QColor& color);
    int GetBorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int width);
    bool IsDetached() const { return detached_; }
    void SetDetached(bool detached);
    bool IsPinned() const;
    void SetPinned(bool pinned);
    bool IsPoppedOut() const;
    void SetPoppedOut(bool poppedOut);
    bool IsDrawingEnabled() const { return drawingEnabled_; }
    void SetDrawingEnabled(bool enabled);

    // The output modals belong to the live-room stage; without it these only log.
    Q_INVOKABLE void startDeckLinkOutput();
    Q_INVOKABLE void stopDeckLinkOutput();
    Q_INVOKABLE void showAppleTvLoginModal();
    Q_INVOKABLE void popoutStream(bool attach);
    Q_INVOKABLE void removeFromRoom();
    // Hands an asset stream's details popup to the room's sidecar playback manager, which fills it.
    Q_INVOKABLE void initializeDAMPanel(DAMStreamMetadataController* panel);
    Q_INVOKABLE void muteForAll();
    Q_INVOKABLE void toggleLockedVideo();
    Q_INVOKABLE void stopStream();
    Q_INVOKABLE void togglePoppedOut();
    // The title bar's panels bind themselves to the stream when they open.
    Q_INVOKABLE void initializeConnectivityPanel(ConnectivityPanelController* controller);
    Q_INVOKABLE void initializeStreamInfoPanel(StreamInfoPanelController* controller);
    Q_INVOKABLE void resetStreamInfoPanel(StreamInfoPanelController* controller);

Q_SIGNALS:
    void StreamIdChanged();
    void StreamTypeChanged();
    void StreamDirectionChanged();
    void NameChanged();
    void IsPublisherChanged();
    void IsLocalParticipantChanged();
    void IsActiveSpeakerChanged();
    void HasConnectionIssuesChanged();
    void HasVideoSourceChanged();
    void IsVideoCaptureEnabledChanged();
    void IsVideoRenderEnabledChanged();
    void IsVideoDisplayEnabledChanged();
    void IsVideoVisibleChanged();
    void HasAudioSourceChanged();
    void IsAudioCaptureEnabledChanged();
    void HasAudioPlaybackDeviceChanged();
    void IsAudioPlaybackEnabledChanged();
    void PlaybackVolumeChanged();
    void MaxAudioPlaybackVolumeChanged();
    void IsStreamOwnedChanged();
    void CanStopStreamChanged();
    void CanControlStreamPlaybackChanged();
    void MouseOverStreamsChanged();
    void IsRemoteAppChanged();
    void RemoteControllersChanged();
    void IsDeckLinkOutputActiveChanged();
    void UserIdChanged();
    void UserNameInitialsChanged();
    void RoomIdChanged();
    void RoomAccessChanged();
    void DragAxisChanged();
    void IsDragEnabledChanged();
    void IsDraggingChanged();
    void BackgroundColorChanged();
    void BorderWidthChanged();
    void dragEnteredItem(QString itemId, QString draggingId);
    void dragExitedItem(QString itemId, QString draggingId);
    void IsDetachedStateChanged();
    void IsPinnedChanged();
    void IsPoppedOutChanged();
    void IsDrawingEnabledChanged();
    void ParentWindowChanged();

protected:
    void componentComplete() override;
    // A tile made outside any window (ahead of its screen) learns its window's content item on entering it.
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private Q_SLOTS:
    void OnVideoStateChanged();
    void SubscribeToRemoteAppStateChange();

private:
    // What bindings read from the room and the stream's type, kept so that a change is announced.
    struct Derived {
        bool owned = false;
        bool canStop = false;
        bool canControlPlayback = false;
        QString userId;
        QString roomId;
    };

    void SetStreamItem(std::shared_ptr<StreamItem> item);
    // What every tile is given before its bindings first run, however it is made.
    void SetUp(std::shared_ptr<StreamItem> item, QObject* parent, QQuickItem* parentItem, bool detached);
    void OnPoppedOutChanged();
    void RefreshDerived();
    Derived ComputeDerived() const;
    void StopRemoteApp();
    // The parts of the bound stream's room; none without a stream or once the room has gone.
    RoomParts Room() const;
    std::shared_ptr<LiveSession> GetLiveSession() const;
    int GetStreamTypeValue() const { return static_cast<int>(GetStreamType()); }
    int GetStreamDirectionValue() const { return static_cast<int>(GetStreamDirection()); }
    int GetRoomModeValue() const { return static_cast<int>(GetRoomMode()); }
    QQuickItem* FindContent() const;
    void RefreshPresentationMetadata();
    void RegisterMetadataHandler(const std::shared_ptr<Halvoren::VideoFrameMetadataHandler>& handler, bool add);

    std::shared_ptr<StreamItem> item_;
    QPointer<QQuickItem> parentWindow_;
    QPointer<WatermarkOverlayController> watermarkOverlay_;
    QPointer<PlayBarController> playBar_;
    // The view's presentation record while an info panel is open; made for the tile's window.
    std::shared_ptr<Halvoren::VideoFrameMetadataHandler> metadata_;
    std::vector<QMetaObject::Connection> metadataConnections_;
    // Open info panels, once per opening; while there is one, metadata_ is registered with the room's
    // metadata manager, and each of them reads it.
    std::vector<QPointer<StreamInfoPanelController>> infoPanels_;
    std::vector<QMetaObject::Connection> roomConnections_;
    QMetaObject::Connection remoteAppConnection_;
    Derived derived_;
    int dragAxis_ = XAndYAxis;
    bool dragEnabled_ = false;
    bool dragging_ = false;
    QColor backgroundColor_ = Qt::transparent;
    int borderWidth_ = 0;
    bool detached_ = false;
    bool drawingEnabled_ = false;
};
