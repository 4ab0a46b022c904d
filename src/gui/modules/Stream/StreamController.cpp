/*
 * Backs one stream tile: it binds a stream item, re-emits that item's changes as its own signals
 * and passes the tile's calls on to the item, the room's services or the live session. A tile is
 * built from its QML document and bound before completion, so componentComplete can hand the item
 * to child controllers found by object name. SetStreamItem is the hub: it cuts the old
 * connections, makes the new ones, computes the derived rights and announces the new values.
 * Without an item, the getters fall back to fixed defaults.
 */
#include "modules/Stream/StreamController.h"
#include "modules/DAMStreamMetadata/DAMStreamMetadataController.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/PlayBar/PlayBarController.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>

#include "ItemIncubation.h"
#include "audio/AudioPlaybackDeviceManager.h"
#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "backend/transport/Exception.h"
#include "log/Logger.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/Room/LiveScreenRequests.h"
#include "modules/Room/LiveSession.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/PointerOverTiles.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomOwnMedia.h"
#include "modules/Room/RoomServices.h"
#include "modules/Room/RoomStage.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamOwnership.h"
#include "display/VideoFrameMetadataHandler.h"
#include "modules/ConnectivityPanel/ConnectivityPanelController.h"
#include "modules/StreamInfoPanel/StreamInfoPanelController.h"
#include "modules/Watermark/ForensicWatermarkController.h"
#include "modules/Watermark/WatermarkOverlayController.h"
#include "windows/VulkanWindow/VulkanWindow.h"
#include "room/VideoRoom.h"
#include "MainWindowServices.h"

using Halvoren::Logger;
using Halvoren::StreamDirection;
using Halvoren::StreamType;

namespace {
constexpr const char* kContentName = "streamContent";

// Process-wide hook that stopStream tries before VideoRoom. As a function-local static it is built
// on first use and one value serves every tile; an empty function means that no override is set.
std::function<void(const std::string&)>& StopOutgoingStreamOverride()
{
    static std::function<void(const std::string&)> stop;
    return stop;
}

// Assigns only when the value differs and returns whether it did, so a caller can emit its signal
// just for real changes. That keeps a QML binding which writes the same value back from looping.
template <typename T>
bool Store(T& member, const T& value)
{
    if (member == value) {
        return false;
    }
    member = value;
    return true;
}
} // namespace

StreamController* StreamController::Create(std::weak_ptr<QQmlEngine> engine, std::shared_ptr<StreamItem> item,
                                           QObject* parent, QQuickItem* parentItem, bool detached)
{
    const auto locked = engine.lock();
    return locked ? Create(locked.get(), std::move(item), parent, parentItem, detached) : nullptr;
}

// Builds the tile in two halves: beginCreate makes the object, SetUp binds it and completeCreate
// finishes it. The result is null when the engine is null, the document is not ready or its root
// is of another type, so callers have to check.
StreamController* StreamController::Create(QQmlEngine* engine, std::shared_ptr<StreamItem> item, QObject* parent,
                                           QQuickItem* parentItem, bool detached)
{
    if (!engine) {
        return nullptr;
    }
    QQmlComponent component(engine, QUrl(QString::fromLatin1(kDocument)));
    if (component.status() == QQmlComponent::Error) {
        LOG(Logger::Error, "QML", "Error loading QML: %s", component.errorString().toUtf8().constData());
    }
    if (!component.isReady()) {
        return nullptr;
    }
    auto* controller = qobject_cast<StreamController*>(component.beginCreate(engine->rootContext()));
    if (!controller) {
        LOG(Logger::Error, "QML", "Error loading QML: %s is not a stream tile", kDocument);
        return nullptr;
    }
    // Keeps the QML engine's garbage collector from deleting the tile. Its lifetime follows the
    // QObject parent given to SetUp, or the caller when that parent is null.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    // Has to run before completeCreate: componentComplete hands item_ to the child controllers,
    // and with nothing bound yet it would skip the play bar and give the canvas a null stream.
    controller->SetUp(std::move(item), parent, parentItem, detached);
    component.completeCreate();
    return controller;
}

std::unique_ptr<GUI::ItemIncubation> StreamController::Incubate(QQmlEngine* engine, std::shared_ptr<StreamItem> item,
                                                              QObject* parent, QQuickItem* parentItem,
                                                              std::function<void(QQuickItem*)> ready)
{
    if (!engine)
        return nullptr;
    // The setup callback may run after this call has returned, so it shares ownership of the item
    // and holds both parents in QPointers: a parent destroyed meanwhile reaches SetUp as null
    // instead of a dangling pointer.
    return std::make_unique<GUI::ItemIncubation>(
        *engine, QUrl(QString::fromLatin1(kDocument)),
        [item = std::move(item), parent = QPointer<QObject>(parent), parentItem = QPointer<QQuickItem>(parentItem)](
            QQuickItem* made) {
            if (auto* controller = qobject_cast<StreamController*>(made))
                controller->SetUp(item, parent, parentItem, false);
        },
        std::move(ready));
}

// The window's root item is taken from the visual parent if that is in a window. The QObject
// parent is consulted only when no visual parent was given. A visual parent outside a window
// leaves parentWindow_ for itemChange to fill later.
void StreamController::SetUp(std::shared_ptr<StreamItem> item, QObject* parent, QQuickItem* parentItem, bool detached)
{
    setParent(parent);
    setParentItem(parentItem);
    SetStreamItem(std::move(item));
    SetDetached(detached);
    if (parentItem && parentItem->window()) {
        parentWindow_ = parentItem->window()->contentItem();
    } else if (auto* parentQuick = qobject_cast<QQuickItem*>(parent); !parentItem && parentQuick &&
                                                                       parentQuick->window()) {
        parentWindow_ = parentQuick->window()->contentItem();
    }
}

// Fills parentWindow_ when the tile enters a window and SetUp has found none. Leaving a window
// arrives here with a null window and changes nothing, and entering another one does not replace a
// value already set.
void StreamController::itemChange(ItemChange change, const ItemChangeData& data)
{
    VideoFrameController::itemChange(change, data);
    if (change == ItemSceneChange && data.window && !parentWindow_) {
        parentWindow_ = data.window->contentItem();
        Q_EMIT ParentWindowChanged();
    }
}

// Starts loading the tile document in the background and returns without waiting for it. The named
// child of the engine marks the work as started, so a second call on the same engine finds it and
// does nothing.
void StreamController::PreloadDocument(QQmlEngine* engine)
{
    static constexpr const char* kPreloadName = "streamTileDocumentPreload";
    if (!engine || engine->findChild<QQmlComponent*>(QLatin1String(kPreloadName), Qt::FindDirectChildrenOnly))
        return;
    // Parented to the engine: the engine keeps the compiled document while anything refers to it.
    auto* preload = new QQmlComponent(engine, QUrl(QString::fromLatin1(kDocument)), QQmlComponent::Asynchronous, engine);
    preload->setObjectName(QLatin1String(kPreloadName));
}

StreamController::StreamController(QQuickItem* parent) : VideoFrameController(parent) {}

StreamController::~StreamController()
{
    for (const auto& connection : roomConnections_) {
        disconnect(connection);
    }
    // A handler is registered with the room's metadata manager only while a panel is open, so
    // there is something to remove only if panels are left. item_ is still alive in the
    // destructor's body, and the removal needs its ID.
    if (!infoPanels_.empty()) {
        RegisterMetadataHandler(metadata_, false);
    }
}

// Adds or removes a handler under the bound stream's ID. A manager implies a room and a room
// implies an item, so item_ needs no check of its own below. Without a manager or handler the call
// does nothing and reports nothing.
void StreamController::RegisterMetadataHandler(const std::shared_ptr<Halvoren::VideoFrameMetadataHandler>& handler,
                                               bool add)
{
    const auto room = Room();
    const auto manager = room ? room.services->GetVideoFrameMetadataManager() : nullptr;
    if (!manager || !handler) {
        return;
    }
    const std::string id = item_->GetID().ToString(true);
    if (add) {
        manager->AddHandler(id, handler);
    } else {
        manager->RemoveHandler(id, handler);
    }
}

// A remote app is not among these types: its owner can stop it, yet CanControlStreamPlayback stays
// false for it.
bool StreamController::IsControllableStreamType(StreamType type)
{
    return type == StreamType::DAM || type == StreamType::File || type == StreamType::URL;
}

void StreamController::SetStopOutgoingStreamForTesting(std::function<void(const std::string&)> stop)
{
    StopOutgoingStreamOverride() = std::move(stop);
}

// Reads the frame the item holds when the slot runs, not the one that raised the signal. If three
// changes are queued before the GUI thread gets to them, all three calls take the then current
// frame, and older ones are skipped.
void StreamController::TakeLatestPicture()
{
    if (item_)
        SetCurrentFrame(item_->GetCurrentFrame());
}

// Rebinds the tile in a fixed order: cut the old connections, store the item, connect it, compute
// the derived values, then announce. Null only unbinds, and an item without room parts is stored
// but neither connected nor announced.
void StreamController::SetStreamItem(std::shared_ptr<StreamItem> next)
{
    if (next == item_) {
        return;
    }
    if (item_) {
        disconnect(item_.get(), nullptr, this, nullptr);
    }
    // The senders here are the room's information and pointer state, not the item, so the
    // disconnect above does not reach them.
    for (const auto& connection : roomConnections_) {
        disconnect(connection);
    }
    roomConnections_.clear();
    item_ = std::move(next);
    if (!item_) {
        return;
    }
    const auto room = item_->GetRoomParts();
    if (!room) {
        return;
    }
    auto* item = item_.get();
    // Connects signal to signal where the tile has no work of its own. The parameters are auto
    // because the signals' types may differ, and a slot can be the target too, as for the video
    // state and pop-out below.
    auto forward = [this, item](auto itemSignal, auto ownSignal) { connect(item, itemSignal, this, ownSignal); };
    connect(item, &StreamItem::IdChanged, this, &StreamController::StreamIdChanged);
    connect(item, &StreamItem::StreamTypeChanged, this, &StreamController::StreamTypeChanged);
    connect(item, &StreamItem::StreamTypeChanged, this, &StreamController::IsRemoteAppChanged);
    // A stream may become a remote app after it is bound, so the subscription is tried again on
    // each change of type.
    connect(item, &StreamItem::StreamTypeChanged, this, &StreamController::SubscribeToRemoteAppStateChange);
    connect(item, &StreamItem::StreamDirectionChanged, this, &StreamController::StreamDirectionChanged);
    // Ownership, stop right and playback control follow the stream's identity and the room's user.
    connect(item, &StreamItem::IdChanged, this, &StreamController::RefreshDerived);
    connect(item, &StreamItem::StreamTypeChanged, this, &StreamController::RefreshDerived);
    connect(item, &StreamItem::StreamDirectionChanged, this, &StreamController::RefreshDerived);
    forward(&StreamItem::NameChanged, &StreamController::NameChanged);
    forward(&StreamItem::IsPublisherChanged, &StreamController::IsPublisherChanged);
    forward(&StreamItem::IsLocalParticipantChanged, &StreamController::IsLocalParticipantChanged);
    forward(&StreamItem::IsActiveSpeakerChanged, &StreamController::IsActiveSpeakerChanged);
    forward(&StreamItem::HasConnectionIssuesChanged, &StreamController::HasConnectionIssuesChanged);
    forward(&StreamItem::IsPinnedChanged, &StreamController::IsPinnedChanged);
    forward(&StreamItem::HasVideoSourceChanged, &StreamController::HasVideoSourceChanged);
    forward(&StreamItem::IsVideoVisibleChanged, &StreamController::IsVideoVisibleChanged);
    forward(&StreamItem::IsVideoDisplayEnabledChanged, &StreamController::IsVideoDisplayEnabledChanged);
    forward(&StreamItem::HasAudioSourceChanged, &StreamController::HasAudioSourceChanged);
    forward(&StreamItem::IsAudioCaptureEnabledChanged, &StreamController::IsAudioCaptureEnabledChanged);
    forward(&StreamItem::HasAudioPlaybackDeviceChanged, &StreamController::HasAudioPlaybackDeviceChanged);
    forward(&StreamItem::IsAudioPlaybackEnabledChanged, &StreamController::IsAudioPlaybackEnabledChanged);
    forward(&StreamItem::PlaybackVolumeChanged, &StreamController::PlaybackVolumeChanged);
    forward(&StreamItem::MaxAudioPlaybackVolumeChanged, &StreamController::MaxAudioPlaybackVolumeChanged);
    forward(&StreamItem::IsDeckLinkOutputActiveChanged, &StreamController::IsDeckLinkOutputActiveChanged);
    forward(&StreamItem::UserNameInitialsChanged, &StreamController::UserNameInitialsChanged);
    forward(&StreamItem::RoomAccessChanged, &StreamController::RoomAccessChanged);
    forward(&StreamItem::IsVideoCaptureEnabledChanged, &StreamController::IsVideoCaptureEnabledChanged);
    forward(&StreamItem::IsVideoCaptureEnabledChanged, &StreamController::OnVideoStateChanged);
    forward(&StreamItem::IsVideoRenderEnabledChanged, &StreamController::IsVideoRenderEnabledChanged);
    forward(&StreamItem::IsVideoRenderEnabledChanged, &StreamController::OnVideoStateChanged);
    forward(&StreamItem::IsPoppedOutChanged, &StreamController::OnPoppedOutChanged);
    // Emitted on media threads; the automatic connection queues it to this GUI-thread item.
    connect(item, &StreamItem::CurrentFrameChanged, this, &StreamController::TakeLatestPicture);
    const RoomInformation* info = room.information.get();
    roomConnections_.push_back(connect(info, &RoomInformation::UserIdChanged, this, &StreamController::RefreshDerived));
    roomConnections_.push_back(connect(info, &RoomInformation::RoomIdChanged, this, &StreamController::RefreshDerived));
    // A room may have no live session; the pointer state then stays unconnected and
    // IsMouseOverStreams answers false.
    if (room.liveSession) {
        roomConnections_.push_back(connect(room.liveSession->GetPointerOverTiles().get(), &PointerOverTiles::Changed,
                                           this, &StreamController::MouseOverStreamsChanged));
    }

    SubscribeToRemoteAppStateChange();
    // Written directly instead of through RefreshDerived: the loop below emits these values'
    // signals whether or not they differ, so emitting on a difference here would announce them
    // twice.
    derived_ = ComputeDerived();
    OnVideoStateChanged();
    // The getters now read another item, so the properties are announced without comparing old
    // with new. This has to come last: a binding that re-reads on the first signal must already
    // find the new item, the derived values and the frame state.
    for (auto notify :
         {&StreamController::StreamIdChanged, &StreamController::StreamTypeChanged,
          &StreamController::StreamDirectionChanged, &StreamController::NameChanged,
          &StreamController::IsPublisherChanged, &StreamController::IsLocalParticipantChanged,
          &StreamController::IsActiveSpeakerChanged, &StreamController::HasConnectionIssuesChanged,
          &StreamController::CanStopStreamChanged, &StreamController::IsPinnedChanged,
          &StreamController::IsPoppedOutChanged, &StreamController::HasVideoSourceChanged,
          &StreamController::IsVideoCaptureEnabledChanged, &StreamController::IsVideoRenderEnabledChanged,
          &StreamController::IsVideoDisplayEnabledChanged, &StreamController::IsVideoVisibleChanged,
          &StreamController::HasAudioSourceChanged, &StreamController::IsAudioCaptureEnabledChanged,
          &StreamController::HasAudioPlaybackDeviceChanged, &StreamController::IsAudioPlaybackEnabledChanged,
          &StreamController::PlaybackVolumeChanged, &StreamController::MaxAudioPlaybackVolumeChanged,
          &StreamController::IsRemoteAppChanged, &StreamController::IsDeckLinkOutputActiveChanged,
          &StreamController::UserNameInitialsChanged, &StreamController::RoomAccessChanged,
          &StreamController::IsStreamOwnedChanged, &StreamController::CanControlStreamPlaybackChanged,
          &StreamController::UserIdChanged, &StreamController::RoomIdChanged}) {
        Q_EMIT(this->*notify)();
    }
}

// Works the values out without touching derived_, so that RefreshDerived can compare the two.
// Without an item the defaults come back; without a room, ownership and both IDs keep theirs,
// while the playback flag still follows the stream type.
StreamController::Derived StreamController::ComputeDerived() const
{
    Derived derived;
    if (!item_) {
        return derived;
    }
    derived.canControlPlayback = IsControllableStreamType(item_->GetStreamType());
    if (const auto room = Room()) {
        derived.owned = room.ownership->IsStreamOwnedByUser(item_->GetID());
        derived.userId = QString::fromStdString(room.information->GetUserID());
        derived.roomId = QString::fromStdString(room.information->GetRoomID());
    }
    // Ownership alone is not enough. An owned incoming file stream gives false and an owned
    // outgoing one true, while an owned remote app gives true in either direction, because there
    // the application is stopped.
    derived.canStop = derived.owned && (item_->GetStreamDirection() == StreamDirection::Outgoing ||
                                        item_->GetStreamType() == StreamType::RemoteApp);
    return derived;
}

// Stores all five values before the first signal goes out, so a slot never sees half an update.
// When the user becomes owner of an outgoing stream, owned and canStop both turn true, and a slot
// on IsStreamOwnedChanged that calls CanStopStream already reads true.
void StreamController::RefreshDerived()
{
    const Derived next = ComputeDerived();
    const bool owned = Store(derived_.owned, next.owned);
    const bool canStop = Store(derived_.canStop, next.canStop);
    const bool canControl = Store(derived_.canControlPlayback, next.canControlPlayback);
    const bool userId = Store(derived_.userId, next.userId);
    const bool roomId = Store(derived_.roomId, next.roomId);
    if (owned)
        Q_EMIT IsStreamOwnedChanged();
    if (canStop)
        Q_EMIT CanStopStreamChanged();
    if (canControl)
        Q_EMIT CanControlStreamPlaybackChanged();
    if (userId)
        Q_EMIT UserIdChanged();
    if (roomId)
        Q_EMIT RoomIdChanged();
}

void StreamController::OnPoppedOutChanged()
{
    Q_EMIT IsPoppedOutChanged();
    // A pinned stream that pops out leaves the pins; docking it again does not re-pin it.
    if (item_->IsPinned()) {
        // Popping out makes this SetPinned(false). On docking it passes true, but only for a
        // stream that is pinned at that moment, so no pin is added.
        item_->SetPinned(!item_->IsPoppedOut());
    }
}

// The base class gets true only while the stream is both captured and rendered; either one off, or
// no item, gives false.
void StreamController::OnVideoStateChanged()
{
    SetVideoFrameEnabled(item_ && item_->IsVideoCaptureEnabled(false) && item_->IsVideoRenderEnabled());
}

// Has two outcomes for a remote app stream. If the application is known, the tile listens to it
// directly; if not, it waits for the service to report a connected application and then runs
// again. Other stream types return at once.
void StreamController::SubscribeToRemoteAppStateChange()
{
    if (!item_ || item_->GetStreamType() != StreamType::RemoteApp) {
        return;
    }
    LOG(Logger::Debug, "RemoteApp", "StreamController: connecting to remote app signals");
    const auto service = Halvoren::Backend::RemoteAppService::Instance();
    if (const auto app = GetRemoteApp()) {
        if (service) {
            disconnect(service.get(), &Halvoren::Backend::RemoteAppService::RemoteAppConnected, this,
                       &StreamController::SubscribeToRemoteAppStateChange);
        }
        // This method can run again for the same application, for instance after a type change.
        // Without dropping the earlier connection, each state change would be announced twice.
        disconnect(remoteAppConnection_);
        remoteAppConnection_ = connect(app.get(), &Halvoren::Backend::RemoteApp::RemoteControlStateChanged, this,
                                       &StreamController::RemoteControllersChanged);
        // The controllers may have changed before this connection existed, so the list is
        // announced once here.
        Q_EMIT RemoteControllersChanged();
        return;
    }
    LOG(Logger::Debug, "RemoteApp", "StreamController: waiting for instance to become available for signal connection");
    if (service) {
        // The signal may be about another application; this slot then runs, finds nothing and
        // arrives here again. UniqueConnection keeps such repeats from stacking up calls.
        connect(service.get(), &Halvoren::Backend::RemoteAppService::RemoteAppConnected, this,
                &StreamController::SubscribeToRemoteAppStateChange, Qt::UniqueConnection);
    }
}

// One test covers two absences: the parts test false when there is no item and when the item has
// no room. A caller that has seen them test true may therefore use item_ without a check of its
// own.
RoomParts StreamController::Room() const
{
    return item_ ? item_->GetRoomParts() : RoomParts{};
}

std::shared_ptr<LiveSession> StreamController::GetLiveSession() const
{
    // Tiles live only in a room's windows; the live session is that of the bound stream's room.
    return Room().liveSession;
}

std::optional<Halvoren::StreamIdentifier> StreamController::GetStreamID() const
{
    return item_ ? std::optional(item_->GetID()) : std::nullopt;
}

QString StreamController::GetStreamIdAsQString() const
{
    return item_ ? item_->GetId() : QString();
}

// Null has several causes: no item, an empty remote app ID, no service, or an application the
// service does not return. SubscribeToRemoteAppStateChange takes null as its cue to wait.
std::shared_ptr<Halvoren::Backend::RemoteApp> StreamController::GetRemoteApp() const
{
    if (!item_) {
        return nullptr;
    }
    const auto id = item_->GetRemoteAppID();
    const auto service = Halvoren::Backend::RemoteAppService::Instance();
    return id.empty() || !service ? nullptr : service->GetRemoteApp(id);
}

// Without an item the type reads as Participant and the direction as Outgoing. These are
// fallbacks, so they do not show that a stream is bound.
StreamType StreamController::GetStreamType() const { return item_ ? item_->GetStreamType() : StreamType::Participant; }
StreamDirection StreamController::GetStreamDirection() const
{
    return item_ ? item_->GetStreamDirection() : StreamDirection::Outgoing;
}
QString StreamController::GetName() const { return item_ ? item_->GetName() : QString(); }
bool StreamController::IsPublisher() const { return item_ && item_->IsPublisher(); }
bool StreamController::IsLocalParticipant() const { return item_ && item_->IsLocalParticipant(); }
bool StreamController::IsActiveSpeaker() const { return item_ && item_->IsActiveSpeaker(); }
bool StreamController::HasConnectionIssues() const { return item_ && item_->HasConnectionIssues(); }
bool StreamController::HasVideoSource() const { return item_ && item_->HasVideoSource(); }
bool StreamController::IsVideoCaptureEnabled() const { return item_ && item_->IsVideoCaptureEnabled(false); }
bool StreamController::IsVideoRenderEnabled() const { return item_ && item_->IsVideoRenderEnabled(); }
bool StreamController::IsVideoDisplayEnabled() const { return item_ && item_->IsVideoDisplayEnabled(); }
void StreamController::SetVideoDisplayEnabled(bool on)
{
    if (item_)
        item_->SetVideoDisplayEnabled(on);
}
bool StreamController::HasAudioSource() const { return item_ && item_->HasAudioSource(); }
bool StreamController::IsAudioCaptureEnabled() const { return item_ && item_->IsAudioCaptureEnabled(false); }
bool StreamController::HasAudioPlaybackDevice() const { return item_ && item_->HasAudioPlaybackDevice(); }
bool StreamController::IsAudioPlaybackEnabled() const { return item_ && item_->IsAudioPlaybackEnabled(false); }
// Passes the switch to the item first and then checks whether sound can be heard. Only turning on
// an incoming stream can lead to a message; turning off, or switching any other stream, ends once
// the item is set.
void StreamController::SetAudioPlaybackEnabled(bool on)
{
    if (!item_)
        return;
    item_->SetAudioPlaybackEnabled(on);
    if (!on || item_->GetStreamDirection() != StreamDirection::Incoming)
        return;
    // A sound that cannot play says why, instead of a switch that stays where it was (a stream without
    // sound) or one that turns while nothing is heard (no sound server).
    QString why;
    // The missing output is tested first, so it wins when both reasons hold: with no device and a
    // stream without sound, the user is told about the device only.
    if (!Halvoren::Stream::AudioPlaybackDeviceManager::Instance()->HasSelectedDevice())
        why = QStringLiteral("No sound output on this computer: the room's sound cannot play.");
    else if (!item_->IsAudioPlaybackEnabled(false))
        why = QStringLiteral("This stream sends no sound.");
    if (why.isEmpty())
        return;
    LOG(Logger::Info, "Stream", "Audio not turned on: %s", why.toUtf8().constData());
    if (const auto live = GetLiveSession())
        live->ShowErrorToast(why);
}
bool StreamController::IsLocalSoundMixed() const { return item_ && item_->IsLocalSoundMixed(); }
float StreamController::GetPlaybackVolume() const { return item_ ? item_->GetPlaybackVolume() : 0.0f; }
void StreamController::SetPlaybackVolume(float volume)
{
    if (item_)
        item_->SetPlaybackVolume(volume);
}
float StreamController::GetMaxAudioPlaybackVolume() const { return item_ ? item_->GetMaxAudioPlaybackVolume() : 0.0f; }
bool StreamController::IsVideoVisible() const { return item_ && item_->IsVideoVisible(); }
void StreamController::SetVideoVisible(bool visible)
{
    if (item_)
        item_->SetVideoVisible(visible);
}
// This getter and the two below read the cached derived_, so they are only as fresh as the last
// RefreshDerived. A new input to ComputeDerived also needs a signal connected to RefreshDerived,
// or these answers go stale.
bool StreamController::IsStreamOwned() const { return derived_.owned; }
bool StreamController::CanStopStream() const { return derived_.canStop; }
bool StreamController::CanControlStreamPlayback() const { return derived_.canControlPlayback; }
// The flag belongs to the live session, not to the tile: tiles of one session share it, and
// PointerOverTiles::Changed reaches them as MouseOverStreamsChanged. Without a session it reads
// false and writes are dropped.
bool StreamController::IsMouseOverStreams() const
{
    const auto live = GetLiveSession();
    return live && live->GetPointerOverTiles()->IsOver();
}
void StreamController::SetMouseOverStreams(bool over)
{
    if (const auto live = GetLiveSession())
        live->GetPointerOverTiles()->SetOver(over);
}
bool StreamController::IsRemoteApp() const { return item_ && item_->GetStreamType() == StreamType::RemoteApp; }
bool StreamController::IsDeckLinkOutputActive() const { return item_ && item_->IsDeckLinkOutputActive(); }
QString StreamController::GetUserId() const { return derived_.userId; }
QString StreamController::GetUserNameInitials() const { return item_ ? item_->GetUserNameInitials() : QString(); }
QString StreamController::GetRoomId() const { return derived_.roomId; }
RoomMode StreamController::GetRoomMode() const
{
    const auto room = Room();
    return room ? room.information->GetRoomMode() : static_cast<RoomMode>(0);
}
RoomAccess* StreamController::GetRoomAccess() const { return item_ ? item_->GetRoomAccess() : nullptr; }
bool StreamController::IsPinned() const { return item_ && item_->IsPinned(); }
void StreamController::SetPinned(bool pinned)
{
    if (item_)
        item_->SetPinned(pinned);
}
bool StreamController::IsPoppedOut() const { return item_ && item_->IsPoppedOut(); }
void StreamController::SetPoppedOut(bool poppedOut)
{
    if (item_)
        item_->SetPoppedOut(poppedOut);
}

// Lists display names, not IDs, of the users who control the remote app. The room is needed as
// well as the application because the names come from its stream list; with either missing, the
// list is empty.
QStringList StreamController::GetRemoteControllers() const
{
    QStringList names;
    const auto room = Room();
    const auto app = room ? GetRemoteApp() : nullptr;
    if (!app) {
        return names;
    }
    const auto controllers = app->remoteControlState.controllers;
    LOG(Logger::Debug, "RemoteApp", "Found %d remote controllers", static_cast<int>(controllers.size()));
    for (const auto& id : controllers) {
        auto name = room.streams->GetDisplayNameForUser(id);
        if (name.empty()) {
            LOG(Logger::Error, "RemoteApp", "No name found for controller %s", id.c_str());
            // Keeps one entry per controller: with two controllers, one of them nameless, the list
            // still has two entries.
            name = "Unknown";
        }
        LOG(Logger::Warning, "RemoteApp", "Controller name: %s", name.c_str());
        names.append(QString::fromStdString(name));
    }
    return names;
}

// This setter and the six after it share one pattern: Store writes the field and the signal
// follows only if the value changed. The new value is in place before a slot can read it.
void StreamController::SetDragAxis(int axis)
{
    if (Store(dragAxis_, axis))
        Q_EMIT DragAxisChanged();
}
void StreamController::SetDragEnabled(bool enabled)
{
    if (Store(dragEnabled_, enabled))
        Q_EMIT IsDragEnabledChanged();
}
void StreamController::SetDragging(bool dragging)
{
    if (Store(dragging_, dragging))
        Q_EMIT IsDraggingChanged();
}
void StreamController::SetBackgroundColor(const QColor& color)
{
    if (Store(backgroundColor_, color))
        Q_EMIT BackgroundColorChanged();
}
void StreamController::SetBorderWidth(int width)
{
    if (Store(borderWidth_, width))
        Q_EMIT BorderWidthChanged();
}
void StreamController::SetDetached(bool detached)
{
    if (Store(detached_, detached))
        Q_EMIT IsDetachedStateChanged();
}
void StreamController::SetDrawingEnabled(bool enabled)
{
    if (Store(drawingEnabled_, enabled))
        Q_EMIT IsDrawingEnabledChanged();
}

void StreamController::startDeckLinkOutput()
{
    const auto live = GetLiveSession();
    if (live && item_)
        live->GetLiveScreenRequests()->ShowDeckLinkOutputModal(item_->GetKey());
}

void StreamController::stopDeckLinkOutput()
{
    // The room stops the card's playout and hands the card back; only detaching this stream from it
    // left the card playing its last picture and held by the output it no longer fed.
    if (const auto room = Room(); room && item_)
        room.ownMedia->StopDeckLinkOutput(item_->GetKey());
}

void StreamController::showAppleTvLoginModal()
{
    if (const auto live = GetLiveSession())
        live->GetLiveScreenRequests()->ShowAppleTVAttachModal();
}

// The flag is inverted: attach true docks the tile by setting popped-out to false, and attach
// false pops it out. The room test also covers a missing item.
void StreamController::popoutStream(bool attach)
{
    if (Room()) {
        item_->SetPoppedOut(!attach);
    }
}

void StreamController::togglePoppedOut()
{
    if (item_)
        item_->SetPoppedOut(!item_->IsPoppedOut());
}

void StreamController::initializeDAMPanel(DAMStreamMetadataController* panel)
{
    if (!panel || !item_)
        return;
    const auto room = item_->GetRoomParts();
    if (const auto manager = room ? room.services->GetSidecarPlaybackManager() : nullptr)
        manager->SetDAMStreamMetadataController(panel);
}

void StreamController::removeFromRoom()
{
    if (item_)
        item_->removeFromRoom();
}

void StreamController::muteForAll()
{
    if (item_)
        item_->muteForAll();
}

// A popped-out tile and a stream that is not a publisher's are ignored; otherwise the room's stage
// is asked to lock the stream, named by its key.
void StreamController::toggleLockedVideo()
{
    if (!item_ || item_->IsPoppedOut() || !item_->IsPublisher()) {
        return;
    }
    if (const auto room = Room()) {
        room.stage->LockStreamToActiveSpeaker(item_->GetKey(), true);
    }
}

// Chooses who stops the stream: a remote app goes through the backend service, any other type
// through the hook if one is set, and otherwise through VideoRoom. The type is tested first, so
// the hook never gets a remote app.
void StreamController::stopStream()
{
    if (!item_) {
        return;
    }
    if (item_->GetStreamType() == StreamType::RemoteApp) {
        StopRemoteApp();
        return;
    }
    if (const auto& stop = StopOutgoingStreamOverride()) {
        stop(item_->GetKey());
    } else if (const auto room = Halvoren::VideoRoom::Instance()) {
        room->StopOutgoingStream(item_->GetKey());
    }
}

// Relies on stopStream having checked item_. Ownership is read from derived_, so a tile whose user
// does not own the application leaves it running; an empty ID or a missing service also ends the
// call quietly.
void StreamController::StopRemoteApp()
{
    if (!IsStreamOwned()) {
        return;
    }
    const auto id = item_->GetRemoteAppID();
    const auto service = Halvoren::Backend::RemoteAppService::Instance();
    if (id.empty() || !service) {
        return;
    }
    // The application is the context: Qt 6.4 asserts on a context gone before the answer.
    const std::weak_ptr<LiveSession> room = GetLiveSession();
    // The answer comes later, so the callback captures no tile, which may be gone by then. The
    // weak pointer does not prolong the session: if that has ended, the error is logged and no
    // toast appears.
    service->StopRemoteApp(id).onFailed(QCoreApplication::instance(), [room](const Halvoren::HTTP::Exception& error) {
        LOG(Logger::Error, "RemoteApp", "Error stopping remote app: status=%i, %s", error.GetHttpStatusCode(),
            error.GetDescription().c_str());
        if (const auto live = room.lock())
            live->ShowErrorToast(QStringLiteral("Failed to stop remote app"));
    });
}

// Drawings and watermarks lie over the picture, so they get the same mode as the video; with
// different modes they would no longer line up with it. Children that cannot be found yet are
// passed over, and componentComplete gives them the mode later.
void StreamController::SetScaleMode(FrameScaleMode mode)
{
    VideoFrameController::SetScaleMode(mode);
    if (auto* canvas = findChild<DrawingsCanvasController*>(QStringLiteral("drawingsCanvasController"))) {
        canvas->SetScaleMode(mode);
    }
    if (auto* overlay = GetWatermarkOverlayController()) {
        overlay->SetScaleMode(mode);
    }
}

// A null window still reaches the base class and the play bar but leaves metadata_ as it was. Any
// other window gets a new handler, even if it provides no metadata itself.
void StreamController::SetVulkanWindow(VulkanRenderHost* window, bool isRenderSettingsController)
{
    VideoFrameController::SetVulkanWindow(window, isRenderSettingsController);
    // The scrubber's frame preview is drawn by the window the tile is shown in.
    if (auto* playBar = GetPlayBarController()) {
        playBar->SetVulkanWindow(window);
    }
    if (!window) {
        return;
    }
    // The display's gamut and depth are those of the window the tile is shown in.
    auto* provider = dynamic_cast<Halvoren::VideoFrameMetadataProvidingWindow*>(window);
    const auto previous = metadata_;
    metadata_ = std::make_shared<Halvoren::VideoFrameMetadataHandler>(provider);
    // With no panel open nothing is registered, so the new handler just waits in metadata_ until
    // initializeStreamInfoPanel registers it.
    if (!infoPanels_.empty() && previous) {
        // The room's metadata manager feeds the handler an open panel reads: the open panels move to
        // the new one, which describes the new window's display.
        RegisterMetadataHandler(previous, false);
        RegisterMetadataHandler(metadata_, true);
        RefreshPresentationMetadata();
        for (const auto& panel : infoPanels_) {
            if (panel) {
                panel->SetVideoFrameMetadataHandler(metadata_);
            }
        }
    }
}

PlayBarController* StreamController::GetPlayBarController()
{
    // Only a stream whose playback or application can be driven has a bar to hand anything to.
    const Halvoren::StreamType type = GetStreamType();
    if (!PlayBarController::IsControllableStreamType(type) && type != Halvoren::StreamType::RemoteApp) {
        return nullptr;
    }
    // The result of the search is cached; as long as the child cannot be found, the lookup is
    // repeated on the next call.
    if (!playBar_) {
        playBar_ = findChild<PlayBarController*>(QStringLiteral("playBarController"));
    }
    return playBar_;
}

WatermarkOverlayController* StreamController::GetWatermarkOverlayController()
{
    if (!watermarkOverlay_) {
        watermarkOverlay_ = findChild<WatermarkOverlayController*>(QStringLiteral("watermarkOverlayController"));
    }
    return watermarkOverlay_;
}

// The time point is turned into whole nanoseconds since its clock's epoch: 1.5 seconds after it
// becomes 1500000000. Without an item the measurement is value-initialized.
Halvoren::FrameRateMeasurement StreamController::GetVideoFrameRate() const
{
    if (!item_) {
        return {};
    }
    const auto [rate, time] = item_->GetActualFrameRate();
    return {rate, std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count()};
}

// Joins two sides: the source fields come from the item and the base class, the display fields
// from the render target and render format. Without an item the source rate, width and height are
// zero, while the rest is still filled in.
Halvoren::VideoPresentationMetadata StreamController::GetVideoPresentationMetadata() const
{
    Halvoren::VideoPresentationMetadata m;
    const int format = static_cast<int>(GetSourceFormat());
    m.sourceFrameRate = item_ ? item_->GetSourceFrameRate() : 0.0f;
    m.sourceWidth = item_ ? item_->GetSourceWidth() : 0;
    m.sourceHeight = item_ ? item_->GetSourceHeight() : 0;
    // This line and the next depend on the numeric values of the format enum, so renumbering it
    // breaks both. Formats 0 to 3 give 8 bits, 4 to 6 give 10 and others 0: format 5 yields depth
    // 10 and subsampling 1, format 7 yields 0 and 2.
    m.sourceBitDepth = format >= 0 && format <= 3 ? 8 : format >= 4 && format <= 6 ? 10 : 0;
    m.sourceChromaSubsampling = format == 1 || format == 4 ? 0 : format == 2 || format == 5 ? 1 : 2;
    m.sourceColorSpacePrimaries = GetSourceColorCharacteristics().colorSpacePrimaries;
    m.sourceTransferCharacteristic = GetSourceColorCharacteristics().transferCharacteristic;
    m.displayFrameRate = GetDisplayFrameRate().framesPerSecond;
    m.displayWidth = GetMaxRenderTargetWidth();
    m.displayHeight = GetMaxRenderTargetHeight();
    m.displayBitDepth = GetRenderFormat().bitDepth;
    m.displayChromaSubsampling = 2;
    m.displayColorSpacePrimaries = GetRenderFormat().colorPrimaries;
    m.displayTransferCharacteristic = GetRenderFormat().transferCharacteristic;
    return m;
}

// The handler announces only a record that differs, so refreshing on every change of the view is cheap.
void StreamController::RefreshPresentationMetadata()
{
    if (metadata_) {
        metadata_->SetMetadata(GetVideoPresentationMetadata());
    }
}

void StreamController::initializeConnectivityPanel(ConnectivityPanelController* controller)
{
    if (controller) {
        controller->SetStream(item_);
    }
}

// Panels share one handler and one set of refresh connections, made when the first of them opens.
// The new panel gets the handler last, once it is registered and holds a current record.
void StreamController::initializeStreamInfoPanel(StreamInfoPanelController* controller)
{
    if (!controller || !Room()) {
        return;
    }
    if (!metadata_) {
        // Not shown in a window yet: the display's gamut and depth are not known.
        metadata_ = std::make_shared<Halvoren::VideoFrameMetadataHandler>(nullptr);
    }
    // Empty before the first panel and again after the last one closes, since resetStreamInfoPanel
    // clears it. Connecting for every panel would refresh the same record several times per
    // change.
    if (metadataConnections_.empty()) {
        const auto refresh = [this] { RefreshPresentationMetadata(); };
        metadataConnections_ = {
            connect(this, &VideoFrameController::SourceWidthChanged, this, refresh),
            connect(this, &VideoFrameController::SourceHeightChanged, this, refresh),
            connect(this, &VideoFrameController::SourceFormatChanged, this, refresh),
            connect(this, &VideoFrameController::SourceColorCharacteristicsChanged, this, refresh),
            connect(this, &VideoFrameController::MaxRenderTargetWidthChanged, this, refresh),
            connect(this, &VideoFrameController::MaxRenderTargetHeightChanged, this, refresh),
            connect(this, &VideoFrameController::RenderFormatChanged, this, refresh),
            connect(this, &VideoFrameController::DisplayFrameRateChanged, this, refresh),
        };
        // The source frame rate belongs to the item and not to the base class, so its signal needs
        // a connection of its own.
        if (item_) {
            metadataConnections_.push_back(connect(item_.get(), &StreamItem::SourceFrameRateChanged, this, refresh));
        }
    }
    infoPanels_.emplace_back(controller);
    RegisterMetadataHandler(metadata_, true);
    RefreshPresentationMetadata();
    controller->SetVideoFrameMetadataHandler(metadata_);
}

// Undoes initializeStreamInfoPanel for one panel. With two panels open, closing the first only
// shortens the list; closing the second empties it, which unregisters the handler and drops the
// refresh connections. metadata_ is kept for the next panel.
void StreamController::resetStreamInfoPanel(StreamInfoPanelController* controller)
{
    const auto open = std::find(infoPanels_.begin(), infoPanels_.end(), controller);
    if (open != infoPanels_.end()) {
        infoPanels_.erase(open);
        if (infoPanels_.empty()) {
            RegisterMetadataHandler(metadata_, false);
            for (const auto& connection : metadataConnections_) {
                disconnect(connection);
            }
            metadataConnections_.clear();
        }
    }
    // Done for a panel that was not in the list too, so the caller can rely on it letting go of
    // the handler.
    if (controller) {
        controller->SetVideoFrameMetadataHandler(nullptr);
    }
}

// Either the item or the base class can claim the render settings; a tile without an item leaves
// the answer to the base class.
bool StreamController::IsRenderSettingsController() const
{
    return (item_ && item_->ShouldControlRenderSettings()) || VideoFrameController::IsRenderSettingsController();
}

QQuickItem* StreamController::FindContent() const
{
    return findChild<QQuickItem*>(QString::fromLatin1(kContentName));
}

// Points the base class's target at the named content child instead of the whole tile and leaves
// its other fields alone. If the document has no such child, the item is null.
VideoFrameRenderTarget StreamController::GetRenderTarget()
{
    auto target = VideoFrameController::GetRenderTarget();
    target.item = FindContent();
    return target;
}

// Hands the bound stream to the child controllers now that the document's objects exist. Each
// child is optional, and its block is skipped when the lookup finds none.
void StreamController::componentComplete()
{
    VideoFrameController::componentComplete();
    if (auto* content = FindContent()) {
        content->setFlag(QQuickItem::ItemObservesViewport);
    }
    // The drawings over this tile's stream, mapped as the video beneath is.
    if (auto* canvas = findChild<DrawingsCanvasController*>(QStringLiteral("drawingsCanvasController"))) {
        canvas->SetStream(item_);
        canvas->SetScaleMode(GetScaleMode());
    }
    // The play bar shows this tile's stream, played through the stream's room.
    if (auto* playBar = item_ ? GetPlayBarController() : nullptr) {
        // Without room services the bar gets neither room nor stream, so it is not left with a
        // stream it has no room to play through.
        if (const auto services = item_->GetRoomServices()) {
            playBar->SetRoom(services, item_->GetRoomInformation());
            playBar->SetActiveStream(item_);
        }
    }
    // Both watermarks over the picture (and the stream blocked while the forensic one has failed).
    if (auto* overlay = GetWatermarkOverlayController()) {
        if (item_) {
            if (const auto services = item_->GetRoomServices()) {
                overlay->SetRoom(item_->GetRoomInformation(), services);
                overlay->SetStreamItem(item_);
            }
        }
        // Set even without an item: a mode chosen before the overlay could be found has not
        // reached it.
        overlay->SetScaleMode(GetScaleMode());
    } else if (auto* forensic = findChild<ForensicWatermarkController*>(QStringLiteral("forensicWatermarkController"))) {
        // A host that lays only the forensic watermark over the picture.
        if (const auto room = Room()) {
            // No overlay controller was found to pass these on, so the forensic child gets the
            // room's watermark and the stream directly.
            forensic->SetWatermark(room.services->GetForensicWatermark());
            forensic->SetStreamItem(item_);
        }
    }
}
