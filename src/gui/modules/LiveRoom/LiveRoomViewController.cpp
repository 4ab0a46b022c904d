#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/RoomDialogs/RoomDialogs.h"
#include "modules/ToastNotifications/RemoteAppLoadingNotificationHandler.h"

#include <QElapsedTimer>
#include <utility>

#include "ItemIncubation.h"
#include "Utils.h"
#include "config/Configuration.h"
#include "backend/ChatService.h"
#include "log/Logger.h"
#include "modules/Chat/ChatSidePanelController.h"
#include "modules/DAMSidePanel/DAMSidePanelController.h"
#include "modules/DoNotDisturb/WaitingParticipantListController.h"
#include "modules/ParticipantList/ParticipantListController.h"
#include "modules/Room/LiveScreenRequests.h"
#include "modules/DrawSidePanel/DrawSidePanelController.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/LiveRoom/StageDrawingsBinder.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "modules/Watermark/WatermarkOverlayController.h"
#include "display/DisplayPowerManager.h"
#include "modules/LiveRoom/ActiveSpeakerWrapperController.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/ToolBar/ToolBarController.h"
#include "modules/TopMenu/TopMenuController.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "windows/VulkanWindow/VulkanWindow.h"

namespace {

// The staged stream's play bar (the stage's own, or the stream-only screen's strip) shows it, played
// through the room. A stream that has left the room is removed from it first, so that the bar tells its
// view (the strip lets go of the button bar it holds up, full screen ends).
void ShowStaged(PlayBarController& bar, const std::shared_ptr<StreamRoom>& room, VulkanRenderHost* window,
                const StreamController* staged)
{
    const std::shared_ptr<StreamItem> shown = bar.GetActiveStream();
    if (shown && !room->GetStream(shown->GetKey()))
        bar.RemoveStreamIfExists(shown->GetKey());
    bar.SetRoom(room, room->GetInformation());
    bar.SetVulkanWindow(window);
    const std::shared_ptr<StreamItem> next = staged ? staged->GetStream() : nullptr;
    if (next != bar.GetActiveStream())
        bar.SetActiveStream(next);
}

} // namespace

LiveRoomViewController::LiveRoomViewController(QQuickItem* parent) : QQuickItem(parent)
{
    if (const auto power = Halvoren::DisplayPowerManager::Instance())
        power->SetBlockingDisplaySleep(true);
}

LiveRoomViewController::~LiveRoomViewController()
{
    for (const auto& connection : stageConnections)
        disconnect(connection);
    if (const auto power = Halvoren::DisplayPowerManager::Instance())
        power->SetBlockingDisplaySleep(false);
}

QString LiveRoomViewController::DocumentFor(RoomMode mode)
{
    return mode == RoomMode::StreamOnly ? QStringLiteral("components/LiveRoom/StreamOnlyView.qml")
                                        : QStringLiteral("components/LiveRoom/LiveRoomView.qml");
}

void LiveRoomViewController::GiveRoom(const std::weak_ptr<MainWindowServices>& mainWindow, LiveRoom* room)
{
    window = mainWindow;
    liveRoom = room;
    Q_EMIT liveRoomChanged();
}

std::unique_ptr<GUI::ItemIncubation> LiveRoomViewController::Prepare(const std::weak_ptr<MainWindowServices>& window,
                                                                  const std::shared_ptr<LiveRoom>& room)
{
    const std::shared_ptr<MainWindowServices> main = window.lock();
    QQmlEngine* engine = main ? main->GetEngine() : nullptr;
    if (!engine || !room)
        return nullptr;
    // The tile document is compiled off this thread meanwhile, for the tiles made ahead below.
    StreamController::PreloadDocument(engine);
    auto giveRoom = [window, room = room.get()](QQuickItem* item) {
        if (auto* view = qobject_cast<LiveRoomViewController*>(item))
            view->GiveRoom(window, room);
    };
    // Once the document is whole, its grid follows the room, so that the tiles of the streams listed
    // during the join are made meanwhile too. Queued: this is told from inside the incubation.
    QElapsedTimer sincePrepared;
    sincePrepared.start();
    auto followRoom = [window, weakRoom = std::weak_ptr<LiveRoom>(room), sincePrepared](QQuickItem* item) {
        if (!item)
            return;
        LOG(Halvoren::Logger::Info, "LiveRoom", "Live room screen made ahead in %lld ms", sincePrepared.elapsed());
        QMetaObject::invokeMethod(
            item,
            [window, weakRoom, item] {
                const auto room = weakRoom.lock();
                const auto main = window.lock();
                // Shown already: the screen bound its grid to make tiles whole.
                if (!room || !main || item->parentItem())
                    return;
                if (auto* tiles = item->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController")))
                    tiles->Bind(room, GUI::WindowOf(main), ThumbnailsController::TileMaking::InSlices);
            },
            Qt::QueuedConnection);
    };
    return std::make_unique<GUI::ItemIncubation>(*engine, GUI::DocumentUrl(DocumentFor(room->GetRoomMode())), std::move(giveRoom),
                                                 std::move(followRoom));
}

LiveRoomViewController* LiveRoomViewController::Create(const std::weak_ptr<MainWindowServices>& window,
                                                       const std::shared_ptr<LiveRoom>& room,
                                                       std::unique_ptr<GUI::ItemIncubation> prepared)
{
    QElapsedTimer timer;
    timer.start();
    LiveRoomViewController* created = nullptr;
    const bool madeAhead = prepared && prepared->IsDone();
    const std::shared_ptr<MainWindowServices> main = window.lock();
    bool fromIncubation = false;
    if (QQuickItem* item = prepared ? prepared->Take() : nullptr) {
        created = qobject_cast<LiveRoomViewController*>(item);
        fromIncubation = true;
        QQuickItem* root = main ? main->GetRoot() : nullptr;
        // A screen made ahead for another mode (the room's mode changed meanwhile) is not shown.
        const QString expected = room && room->GetRoomMode() == RoomMode::StreamOnly ? QStringLiteral("streamOnlyView")
                                                                                     : QStringLiteral("liveRoomView");
        if (!created || !root || created->liveRoom != room.get() || created->objectName() != expected) {
            delete item;
            created = nullptr;
            fromIncubation = false;
        } else {
            created->setParent(root);
            created->setParentItem(root);
            created->setVisible(true);
            // Keys no control takes go to the screen (Escape closes its panels); made out of the scene,
            // it could not take the focus then.
            created->forceActiveFocus();
        }
    }
    if (!created) {
        created = GUI::CreateInScene<LiveRoomViewController>(
            window, DocumentFor(room ? room->GetRoomMode() : RoomMode::Conference), nullptr, [&](LiveRoomViewController* view) { view->GiveRoom(window, room.get()); });
    }
    const qint64 documentMs = timer.elapsed();
    if (created && room && created->Wire(window, room, fromIncubation)) {
        // How long the user waited for the screen, and where the time went.
        LOG(Halvoren::Logger::Info, "LiveRoom", "Live room screen: document %lld ms (%s), tiles %lld ms", documentMs,
            madeAhead ? "made ahead" : prepared ? "made now, the one made ahead unfinished" : "made now, none made ahead",
            timer.elapsed() - documentMs);
    }
    return created;
}

bool LiveRoomViewController::Wire(const std::weak_ptr<MainWindowServices>& window, const std::shared_ptr<LiveRoom>& room,
                                  bool fromIncubation)
{
    // Named as in Create, whose wiring this was.
    LiveRoomViewController* const created = this;
    const std::shared_ptr<MainWindowServices> main = window.lock();
    if (!room || initialised)
        return initialised;
    if (liveRoom != room.get())
        GiveRoom(window, room.get());
    // What the screen asks of its room beyond the room model.
    const LiveRoomScreenHost::Links& host = room->GetScreenLinks();
    // A screen without one of its parts would stay silent where that part should be: it takes nothing
    // of the room, neither streams nor the stage's choices.
    const auto access = room->GetRoomAccess();
    const QStringList missing = FindMissingObjectNames(*this, room->GetRoomMode(), access && access->IsRoomDamEnabled());
    if (!missing.isEmpty()) {
        for (const QString& name : missing)
            LOG(Halvoren::Logger::Error, "LiveRoom", "The live room screen has no \"%s\"", qPrintable(name));
        LOG(Halvoren::Logger::Error, "LiveRoom", "The live room screen is incomplete and follows nothing of the room");
        return false;
    }
    initialised = true;
    {
        // Where the wiring's time goes, for a debug-level log: each step's milliseconds.
        QElapsedTimer lap;
        lap.start();
        QStringList steps;
        const auto done = [&](const char* step) { steps << QStringLiteral("%1 %2").arg(QLatin1String(step)).arg(lap.restart()); };
        // The screen's own stage controller decides from now on.
        if (auto* stageLayout = created->findChild<MainViewerLayoutController*>(QStringLiteral("mainViewerLayoutController")))
            host.adoptStageLayout(stageLayout);
        if (auto* tiles = created->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController")))
            tiles->Bind(room, GUI::WindowOf(main));
        done("tiles");
        created->drawSidePanel = created->findChild<DrawSidePanelController*>(QStringLiteral("drawSidePanelController"));
        if (created->drawSidePanel)
            created->drawSidePanel->SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());
        else
            LOG(Halvoren::Logger::Error, "LiveRoom", "The live room screen has no draw panel");
        // The bar first: the panels bound next report their state to it.
        created->toolBar = created->findChild<ToolBarController*>(QStringLiteral("toolBarController"));
        if (created->toolBar) {
            created->toolBar->SetMainWindow(window);
            created->toolBar->SetLiveRoom(room);
            created->toolBar->SetDialogs(host.dialogs());
            created->toolBar->SetMainViewerLayoutController(host.stageLayout());
            // Connected only now, with the screen whole: a screen made ahead sets its panels up while
            // its bar is not made yet.
            connect(created, &LiveRoomViewController::chatOpenedChanged, created->toolBar, [created] {
                created->toolBar->ShowChatOpened(created->IsChatOpened());
            });
            connect(created, &LiveRoomViewController::participantListOpenedChanged, created->toolBar, [created] {
                created->toolBar->ShowParticipantListOpened(created->IsParticipantListOpened());
            });
        }
        done("tool bar");
        // After the bar: a strip the room starts without is shown off on its buttons too.
        created->SeedStage(*host.stageLayout(), room->GetRoomOptions());
        done("stage seed");
        // The remote application's loading banner shows in this room's window.
        RemoteAppLoadingNotificationHandler::GetInstance()->SetMainWindow(window);
        created->BindChat(room);
        done("chat");
        DAMSidePanelController::BindLiveRoom(*created, window, room->GetRoomAccess(), room->GetStreamList(), room);
        created->BindParticipants(room);
        done("asset library and people");
        created->BindTopMenu(room);
        done("top menu");
        created->FollowPrimaryStream(room);
        done("stage");
        // The pictures that came while the screen was wired go into its first frame, not the one after
        // (the strip as the stage's wiring just found it).
        if (created->thumbnails)
            created->thumbnails->TakeLatestPictures();
        if (auto* canvas = created->findChild<DrawingsCanvasController*>(QStringLiteral("activeSpeakerDrawingsCanvas")))
            created->stageDrawings = new StageDrawingsBinder(room, canvas, created);
        QObject* transition = created->findChild<QObject*>(QStringLiteral("enterTransition"));
        if (transition) {
            connect(transition, SIGNAL(animationStarted()), created, SLOT(OnEnterTransitionStarted()));
            if (transition->metaObject()->indexOfSignal("animationEnded()") >= 0)
                connect(transition, SIGNAL(animationEnded()), created, SLOT(OnEnterTransitionEnded()));
            // Made ahead, its fade began out of sight when it was made (or, finished just now, would
            // begin after the window's next frame, which would show nothing of it): it begins now,
            // from black, so that the window's next frame is the screen's first.
            if (created->parentItem() && fromIncubation)
                QMetaObject::invokeMethod(transition, "begin");
        }
        connect(room.get(), &LiveRoom::ScreenChanged, created, &LiveRoomViewController::NoteStreamCount);
        created->NoteStreamCount();
        done("fade");
        LOG(Halvoren::Logger::Debug, "LiveRoom", "Live room screen wiring (ms): %s", qPrintable(steps.join(QStringLiteral(", "))));
        // A screen without the fade has no later moment to make them.
        if (!transition)
            created->MakeParticipantRows(false);
    }
    return true;
}

DrawSidePanelController* LiveRoomViewController::GetDrawSidePanel() const
{
    return drawSidePanel.data();
}

void LiveRoomViewController::BindChat(const std::shared_ptr<LiveRoom>& room)
{
    chatSidePanel = findChild<ChatSidePanelController*>(QStringLiteral("chatSidePanelController"));
    if (!chatSidePanel) {
        LOG(Halvoren::Logger::Error, "LiveRoom", "The live room screen has no chat panel");
        return;
    }
    chatSidePanel->SetMainWindow(window);
    chatSidePanel->SetRoom(room->GetInformation(), room->GetChatService());
    connect(chatSidePanel, &ChatSidePanelController::OpenedChanged, this, [this] {
        SetUnreadChatCount(0);
        Q_EMIT chatOpenedChanged();
    });
    if (const auto chat = room->GetChatService()) {
        connect(chat.get(), &Halvoren::Backend::ChatService::ChatsUpdated, this,
                [this](const std::vector<Halvoren::Backend::ChatMessageEntity>&, bool, Halvoren::Backend::PageEntity,
                       bool newMessage) {
                    const bool unseen = newMessage && chatSidePanel && !chatSidePanel->GetIsOpened();
                    SetUnreadChatCount(unseen ? unreadChatCount + 1 : 0);
                });
    }
}

void LiveRoomViewController::BindTopMenu(const std::shared_ptr<LiveRoom>& room)
{
    auto* menu = findChild<TopMenuController*>(QStringLiteral("topMenuController"));
    if (!menu) {
        LOG(Halvoren::Logger::Error, "LiveRoom", "The live room screen has no top menu");
        return;
    }
    menu->SetMainWindow(window);
    menu->SetLiveRoom(room);
    menu->SetDialogs(room->GetScreenLinks().dialogs());
    // The connection menu shows the own camera's connection, whichever stream that is now.
    const std::weak_ptr<LiveRoom> weak = room;
    const auto follow = [menu, weak] {
        const auto bound = weak.lock();
        menu->SetStream(bound ? bound->GetLocalParticipantStream() : nullptr);
    };
    connect(room.get(), &LiveRoom::ScreenChanged, menu, follow);
    follow();
}

void LiveRoomViewController::BindParticipants(const std::shared_ptr<LiveRoom>& room)
{
    participantList = findChild<ParticipantListController*>(QStringLiteral("participantListController"));
    if (participantList) {
        participantList->SetRoom(room->GetStreamList(), room->GetModeration());
        participantList->SetMainWindow(window);
        // Its rows are whole tiles, one per person, and the panel opens closed: they are made once the
        // entry fade is over (or the panel opens), not while the screen and its first pictures are put up.
        participantRowsPending = true;
        const QMetaObject* meta = participantList->metaObject();
        const int opened = meta->indexOfProperty("opened");
        if (opened >= 0) {
            connect(participantList, meta->property(opened).notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfSignal("participantListOpenedChanged()")));
        }
        connect(this, &LiveRoomViewController::participantListOpenedChanged, this, [this] {
            if (IsParticipantListOpened())
                MakeParticipantRows(false);
        });
    } else {
        LOG(Halvoren::Logger::Error, "LiveRoom", "The live room screen has no participant panel");
    }
    waitingNotifications =
        findChild<WaitingParticipantListController*>(QStringLiteral("waitingParticipantNotifications"));
    if (waitingNotifications) {
        waitingNotifications->SetModeration(room->GetModeration());
        connect(waitingNotifications, &WaitingParticipantListController::OpenParticipantList, this,
                [this] { SetParticipantListOpened(true); });
    }
}

ParticipantListController* LiveRoomViewController::GetParticipantList() const
{
    return participantList.data();
}

WaitingParticipantListController* LiveRoomViewController::GetWaitingNotifications() const
{
    return waitingNotifications.data();
}

bool LiveRoomViewController::IsParticipantListOpened() const
{
    return participantList && participantList->IsOpen();
}

void LiveRoomViewController::SetParticipantListOpened(bool opened)
{
    if (participantList)
        participantList->ToggleParticipantList(opened);
}

ChatSidePanelController* LiveRoomViewController::GetChatSidePanel() const
{
    return chatSidePanel.data();
}

bool LiveRoomViewController::IsChatOpened() const
{
    return chatSidePanel && chatSidePanel->GetIsOpened();
}

void LiveRoomViewController::SetChatOpened(bool opened)
{
    if (chatSidePanel)
        chatSidePanel->SetIsOpened(opened);
}

void LiveRoomViewController::SetUnreadChatCount(int count)
{
    if (count == unreadChatCount)
        return;
    const int added = count - unreadChatCount;
    unreadChatCount = count;
    // The bar's badge counts what it is told: 0 clears it, any other number is added.
    if (toolBar)
        toolBar->SetUnreadChatMessages(count == 0 ? 0 : added);
    Q_EMIT unreadChatCountChanged();
}

ToolBarController* LiveRoomViewController::GetToolBar() const
{
    return toolBar.data();
}

void LiveRoomViewController::leave()
{
    if (const auto mainWindow = window.lock())
        mainWindow->GetScreenRequests().ShowDashboard();
}

void LiveRoomViewController::NoteStreamCount()
{
    if (!liveRoom)
        return;
    const int count = static_cast<int>(Host()->GetScreenLinks().streamLines().size());
    if (count != shownStreams) {
        shownStreams = count;
        LOG(Halvoren::Logger::Info, "LiveRoom", "Live room screen lists %d streams", count);
    }
}

void LiveRoomViewController::SeedStage(MainViewerLayoutController& stage, const RoomOptions& options)
{
    if (!SeedLayout(stage, options))
        return;
    SetThumbnailsHidden(true);
    SetThumbnailsClosed(true);
}

bool LiveRoomViewController::SeedLayout(MainViewerLayoutController& stage, const RoomOptions& options)
{
    switch (options.mode) {
    case RoomMode::StreamOnly:
        stage.ForceMainViewerLayout(MainViewerLayout::ActiveSpeaker);
        stage.ForceMaxThumbnailsCount(0);
        return false;
    case RoomMode::Recording:
        break;
    default: {
        const int stored =
            Halvoren::Configuration::GetPropertyInt(Halvoren::Configuration::LayoutThumbnailsModeConfigKey, 0);
        // A value from a damaged or newer settings file falls back to the first layout.
        const bool known = stored >= MainViewerLayout::ActiveSpeaker && stored <= MainViewerLayout::AutoAdjusted;
        stage.SetMainViewerLayout(known ? static_cast<MainViewerLayout>(stored) : MainViewerLayout::ActiveSpeaker);
        stage.SetMaxThumbnailsCount(
            Halvoren::Configuration::GetPropertyInt(Halvoren::Configuration::LayoutMaxThumbnailsCountConfigKey, 0));
        return false;
    }
    }
    const bool speakerLayout = options.recordingLayout == 2 || options.recordingLayout == 3;
    stage.ForceMainViewerLayout(speakerLayout ? MainViewerLayout::ActiveSpeaker : MainViewerLayout::Grid);
    stage.ForceMaxThumbnailsCount(options.maxThumbnails);
    return options.recordingLayout == 3;
}

QStringList LiveRoomViewController::FindMissingObjectNames(const QQuickItem& root, RoomMode mode, bool assetLibrary)
{
    // Every screen has its bars, strip and stage; a stream-only screen has no side panels. The stage's
    // own play bar and watermark are looked for on the stage: each tile has one of each too.
    static const QStringList always = {QStringLiteral("topMenuController"), QStringLiteral("toolBarController"),
                                       QStringLiteral("thumbnailsController"), QStringLiteral("activeSpeakerWrapper"),
                                       QStringLiteral("recordingWarningPopup"),
                                       QStringLiteral("mainViewerLayoutController")};
    static const QStringList withPanels = {QStringLiteral("activeSpeakerDrawingsCanvas"),
                                           QStringLiteral("drawSidePanelController"),
                                           QStringLiteral("participantListController"),
                                           QStringLiteral("waitingParticipantNotifications")};
    const bool panels = mode != RoomMode::StreamOnly;
    QStringList needed = always;
    if (panels)
        needed += withPanels;
    if (panels && assetLibrary)
        needed.append(QStringLiteral("damSidePanelController"));
    QStringList missing;
    for (const QString& name : needed) {
        if (!root.findChild<QObject*>(name))
            missing.append(name);
    }
    const QObject* stage = root.findChild<QObject*>(QStringLiteral("activeSpeakerWrapper"));
    QStringList onStage = {QStringLiteral("playBarController")};
    if (panels)
        onStage.append(QStringLiteral("watermarkOverlayController"));
    for (const QString& name : onStage) {
        if (!stage || !stage->findChild<QObject*>(name))
            missing.append(name);
    }
    return missing;
}

LiveRoomViewController::RecordingNotice LiveRoomViewController::ChooseRecordingNotice(int status)
{
    switch (status) {
    case 1:
        return {true, Toast::Type::Info,
                QStringLiteral("Recording is starting soon: Just a moment, we're starting up your recording"), false};
    case 3:
        return {true, Toast::Type::Success,
                QString::fromUtf8("Recording has started: We're rolling \u2014 your recording has started"), false};
    case 4:
        return {false, Toast::Type::Info, QString(), true};
    case 6:
        return {true, Toast::Type::Error,
                QStringLiteral("Recording has failed to start: It's taking longer than expected to start your "
                               "recording. Please cancel and try again, or contact support for help."),
                false};
    default:
        return {};
    }
}

void LiveRoomViewController::ShowRecordingStatus(int status)
{
    const RecordingNotice notice = ChooseRecordingNotice(status);
    if (notice.toast) {
        if (const auto main = window.lock())
            main->ShowToast(ToastNotification{notice.type, QString(), notice.message, false}, false);
    }
    if (notice.openWarning) {
        if (auto* popup = findChild<QQuickItem*>(QStringLiteral("recordingWarningPopup")))
            QMetaObject::invokeMethod(popup, "open");
    }
}

// The tool bar's flags follow what the strip does, a refusal included.
void LiveRoomViewController::SetThumbnailsHidden(bool hidden)
{
    auto* strip = findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController"));
    if (!strip)
        return;
    const bool refused = hidden && liveRoom && !Stage()->IsActiveSpeakerLayout();
    if (strip->IsThumbnailsHidden() != hidden && !refused) {
        strip->SetThumbnailsHidden(hidden);
        if (!hidden)
            SetPlayBarFullScreenMode(false);
    }
    if (toolBar)
        toolBar->SetIsThumbnailsHidden(strip->IsThumbnailsHidden());
}

void LiveRoomViewController::SetThumbnailsClosed(bool closed)
{
    auto* strip = findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController"));
    if (!strip)
        return;
    if (!(closed && liveRoom && !Stage()->IsActiveSpeakerLayout()))
        strip->SetCanReceiveFrames(!closed);
    if (toolBar)
        toolBar->SetIsThumbnailsClosed(!strip->CanReceiveFrames());
}

void LiveRoomViewController::SetPlayBarFullScreenMode(bool fullScreen)
{
    if (stageBar)
        stageBar->SetFullScreen(fullScreen);
}

QString LiveRoomViewController::GetRoomName() const
{
    return liveRoom ? QString::fromStdString(liveRoom->GetRoomName()) : QString();
}

void LiveRoomViewController::SetExportNextFrame(const std::string& fileName, const std::string& streamId)
{
    StreamController* tile = thumbnails ? thumbnails->GetStreamController(streamId) : nullptr;
    if (!tile)
        return;
    tile->SetExportFrameFileName(fileName);
    tile->SetExportNextFrame();
}

void LiveRoomViewController::InvokeOnToolBar(const char* function)
{
    if (!toolBar)
        return;
    // A bar whose document declares no such function has no such button.
    const QByteArray signature = QByteArray(function) + "()";
    if (toolBar->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(toolBar.data(), function);
}

void LiveRoomViewController::UntoggleDrawToolButton()
{
    InvokeOnToolBar("untoggleDrawToolButton");
}

void LiveRoomViewController::UntoggleChatsButton()
{
    InvokeOnToolBar("untoggleChatsButton");
}

void LiveRoomViewController::SetShowSidebarNotification(bool show)
{
    if (toolBar)
        toolBar->SetUnreadChatMessages(show ? 1 : 0);
}

void LiveRoomViewController::SetMainViewerLayout(MainViewerLayout layout)
{
    if (!liveRoom)
        return;
    Stage()->SetMainViewerLayout(layout);
    if (layout != MainViewerLayout::ActiveSpeaker)
        liveRoom->GetLiveScreenRequests()->QuitDetachedThumbnails();
}

MainViewerLayout LiveRoomViewController::GetMainViewerLayout() const
{
    return liveRoom ? Stage()->GetMainViewerLayout() : MainViewerLayout::ActiveSpeaker;
}

void LiveRoomViewController::LockStreamToActiveSpeaker(const std::string& streamId, bool toggle)
{
    if (liveRoom)
        Stage()->LockStreamToActiveSpeaker(streamId, toggle, true);
}

std::string LiveRoomViewController::GetActiveSpeakerID() const
{
    return liveRoom ? Stage()->GetActiveSpeakerID() : std::string();
}

std::string LiveRoomViewController::GetPrimaryStreamID() const
{
    return liveRoom ? Stage()->GetPrimaryStreamID() : std::string();
}

void LiveRoomViewController::OnActiveSpeakerChanged(const std::string&, const std::string&) {}

bool LiveRoomViewController::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::MouseMove:
        Utils::ForwardEventToChildren(this, QStringLiteral("hoverHandlerController"), event);
        break;
    default:
        break;
    }
    return QQuickItem::event(event);
}

ActiveSpeakerWrapperController* LiveRoomViewController::GetActiveSpeakerWrapper() const
{
    return stage.data();
}

ThumbnailsController* LiveRoomViewController::GetThumbnailsController() const
{
    return thumbnails.data();
}

void LiveRoomViewController::FollowPrimaryStream(const std::shared_ptr<StreamRoom>& room)
{
    for (const auto& connection : std::exchange(stageConnections, {}))
        disconnect(connection);
    stageRoom = room;
    stage = findChild<ActiveSpeakerWrapperController*>(QStringLiteral("activeSpeakerWrapper"));
    thumbnails = findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController"));
    if (!room || !stage || !thumbnails)
        return;
    if (auto* wrapper = stage.data())
        wrapper->SetLiveRoom(std::dynamic_pointer_cast<LiveRoom>(room));
    // The stage's watermarks, on the staged stream.
    stageWatermark = stage->findChild<WatermarkOverlayController*>(QStringLiteral("watermarkOverlayController"));
    if (stageWatermark)
        stageWatermark->SetRoom(room->GetInformation(), room);
    // Queued: the room's readers of the primary stream hold its locks while it is announced.
    stageConnections.push_back(connect(room.get(), &StreamRoom::PrimaryStreamChanged, this,
                                       &LiveRoomViewController::UpdateStage, Qt::QueuedConnection));
    // The primary stream's tile may be made after the stream was chosen.
    stageConnections.push_back(
        connect(thumbnails.data(), &ThumbnailsController::TilesChanged, this, &LiveRoomViewController::UpdateStage));
    UpdateStage();
    stageConnections.push_back(connect(thumbnails.data(), &ThumbnailsController::visibleThumbnailsCountChanged, this,
                                       &LiveRoomViewController::visibleThumbnailsCountChanged));
    // The stream-only screen plays the staged stream on its strip; its stage's own bar stays empty, so
    // that one bar shows it.
    PlayBarController* bar = findChild<PlayBarController*>(QStringLiteral("streamOnlyPlayBar"));
    if (!bar)
        bar = stage->findChild<PlayBarController*>(QStringLiteral("playBarController"));
    if (bar) {
        const std::weak_ptr<StreamRoom> weak = room;
        const auto show = [this, bar, weak] {
            const auto bound = weak.lock();
            if (bound)
                ShowStaged(*bar, bound, GUI::WindowOf(window.lock()), stage ? stage->GetStreamController() : nullptr);
        };
        stageConnections.push_back(connect(stage.data(), &ActiveSpeakerWrapperController::StreamControllerChanged, bar, show));
        // After the stage has followed: a staged tile that went leaves no signal of the stage's own.
        stageConnections.push_back(connect(thumbnails.data(), &ThumbnailsController::TilesChanged, bar, show));
        show();
        // The bar taken to full screen takes the window and the stage with it. Queued: the room sets
        // this bar's flag back from inside.
        stageConnections.push_back(connect(
            bar, &PlayBarController::FullScreenChanged, this,
            [this, bar](bool fullScreen) {
                const std::shared_ptr<StreamItem> shown = bar->GetActiveStream();
                if (liveRoom)
                    liveRoom->GetLiveScreenRequests()->SetFullScreenPlayback(shown ? shown->GetKey() : std::string(), fullScreen);
            },
            Qt::QueuedConnection));
    }
    stageBar = bar;
}

void LiveRoomViewController::UpdateStage()
{
    const auto room = stageRoom.lock();
    if (!room || !stage || !thumbnails)
        return;
    const std::string primary = room->GetPrimaryStreamID();
    // Whether or not its tile is made yet: the watermarks belong to the stream the stage stands for.
    if (stageWatermark)
        stageWatermark->SetStreamItem(primary.empty() ? nullptr : room->GetStream(primary));
    StreamController* tile = primary.empty() ? nullptr : thumbnails->GetStreamController(primary);
    if (tile == stagedTile && tile == stage->GetStreamController())
        return;
    if (stagedTile && stagedTile != tile) {
        LOG(Halvoren::Logger::Debug, "LiveRoom", "Clearing additional render target for stream: %s",
            qPrintable(stagedTile->GetStreamIdAsQString()));
        stagedTile->SetAdditionalRenderTarget({});
    }
    stagedTile = tile;
    stage->SetStreamController(tile);
    if (!tile) {
        if (!primary.empty())
            LOG(Halvoren::Logger::Warning, "LiveRoom", "No stream controller for primary stream: %s", primary.c_str());
        return;
    }
    LOG(Halvoren::Logger::Debug, "LiveRoom", "Setting up primary stream: %s", primary.c_str());
    // The stage lies beneath every tile (layer 1): a card of tiles floated over it shows its own pictures.
    tile->SetAdditionalRenderTarget({stage.data(), kFrameScaleModeFit, 0});
}

void LiveRoomViewController::OnEnterTransitionStarted()
{
    LOG(Halvoren::Logger::Info, "LiveRoom", "Live room screen: entry fade started");
    if (liveRoom) {
        liveRoom->SetRoomAudioDisabled(false);
        liveRoom->SetRoomVideoDisabled(false);
    }
    setVisible(true);
}

// The pictures play by now: the rows come one a turn, between the window's frames, not in one go.
void LiveRoomViewController::OnEnterTransitionEnded()
{
    MakeParticipantRows(true);
}

void LiveRoomViewController::MakeParticipantRows(bool inSlices)
{
    if (!participantList || !liveRoom)
        return;
    const auto making = inSlices ? ParticipantListController::RowMaking::InSlices : ParticipantListController::RowMaking::Now;
    QElapsedTimer timer;
    timer.start();
    if (std::exchange(participantRowsPending, false))
        participantList->SetStreamsOrderingHandler(liveRoom->GetStreamsOrderingHandler(), making);
    else if (making == ParticipantListController::RowMaking::Now)
        participantList->SetRowMaking(making); // opened while they are still being made
    else
        return;
    LOG(Halvoren::Logger::Info, "LiveRoom", "Live room screen: participant rows %s in %lld ms",
        making == ParticipantListController::RowMaking::Now ? "made" : "begun", timer.elapsed());
}
