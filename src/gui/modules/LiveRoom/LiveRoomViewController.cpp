#include "modules/LiveRoom/LiveRoomViewController.h"

#include <QElapsedTimer>

#include "ItemIncubation.h"
#include "config/Configuration.h"
#include "backend/ChatService.h"
#include "log/Logger.h"
#include "modules/Chat/ChatSidePanelController.h"
#include "modules/DoNotDisturb/WaitingParticipantListController.h"
#include "modules/ParticipantList/ParticipantListController.h"
#include "modules/DrawSidePanel/DrawSidePanelController.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/LiveRoom/StageDrawingsBinder.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "modules/ToolBar/ToolBarController.h"
#include "windows/MainWindow/MainWindow.h"

namespace {

// The stage a room starts with: a stream-only room shows its stream alone, a recording follows its
// recording layout, and every other room the user's last choice.
void ApplyStartLayout(LiveRoom& room)
{
    MainViewerLayoutController* stage = room.GetStageLayout();
    const RoomOptions options = room.GetRoomOptions();
    switch (options.mode) {
    case RoomMode::StreamOnly:
        stage->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
        stage->SetMaxThumbnailsCount(0);
        break;
    case RoomMode::Recording:
        stage->SetMainViewerLayout(options.recordingLayout == 2 || options.recordingLayout == 3
                                       ? MainViewerLayout::ActiveSpeaker
                                       : MainViewerLayout::Grid);
        stage->SetMaxThumbnailsCount(options.maxThumbnails);
        break;
    default: {
        const int stored = Halvoren::Configuration::GetPropertyInt(Halvoren::Configuration::LayoutThumbnailsModeConfigKey, 0);
        // A value from a damaged or newer settings file falls back to the first layout.
        const bool known = stored >= MainViewerLayout::ActiveSpeaker && stored <= MainViewerLayout::AutoAdjusted;
        stage->SetMainViewerLayout(known ? static_cast<MainViewerLayout>(stored) : MainViewerLayout::ActiveSpeaker);
        stage->SetMaxThumbnailsCount(
            Halvoren::Configuration::GetPropertyInt(Halvoren::Configuration::LayoutMaxThumbnailsCountConfigKey, 0));
        break;
    }
    }
}

const QString kDocument = QStringLiteral("components/LiveRoom/LiveRoomView.qml");

} // namespace

void LiveRoomViewController::GiveRoom(const std::weak_ptr<MainWindow>& mainWindow, LiveRoom* room)
{
    window = mainWindow;
    liveRoom = room;
}

std::unique_ptr<GUI::ItemIncubation> LiveRoomViewController::Prepare(const std::weak_ptr<MainWindow>& window,
                                                                  const std::shared_ptr<LiveRoom>& room)
{
    const std::shared_ptr<MainWindow> main = window.lock();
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
    auto followRoom = [window, weakRoom = std::weak_ptr<LiveRoom>(room)](QQuickItem* item) {
        if (!item)
            return;
        QMetaObject::invokeMethod(
            item,
            [window, weakRoom, item] {
                const auto room = weakRoom.lock();
                const auto main = window.lock();
                // Shown already: the screen bound its grid to make tiles whole.
                if (!room || !main || item->parentItem())
                    return;
                if (auto* tiles = item->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController")))
                    tiles->Bind(room, main.get(), ThumbnailsController::TileMaking::InSlices);
            },
            Qt::QueuedConnection);
    };
    return std::make_unique<GUI::ItemIncubation>(*engine, MainWindow::DocumentUrl(kDocument), std::move(giveRoom),
                                                 std::move(followRoom));
}

LiveRoomViewController* LiveRoomViewController::Create(const std::weak_ptr<MainWindow>& window,
                                                       const std::shared_ptr<LiveRoom>& room,
                                                       std::unique_ptr<GUI::ItemIncubation> prepared)
{
    QElapsedTimer timer;
    timer.start();
    LiveRoomViewController* created = nullptr;
    const bool madeAhead = prepared && prepared->IsDone();
    const std::shared_ptr<MainWindow> main = window.lock();
    if (QQuickItem* item = prepared ? prepared->Take() : nullptr) {
        created = qobject_cast<LiveRoomViewController*>(item);
        QQuickItem* root = main ? main->GetRoot() : nullptr;
        if (!created || !root || created->liveRoom != room.get()) {
            delete item;
            created = nullptr;
        } else {
            created->setParent(root);
            created->setParentItem(root);
            created->setVisible(true);
        }
    }
    if (!created) {
        created = MainWindow::CreateInScene<LiveRoomViewController>(
            window, kDocument, nullptr, [&](LiveRoomViewController* view) { view->GiveRoom(window, room.get()); });
    }
    const qint64 documentMs = timer.elapsed();
    if (created && room) {
        ApplyStartLayout(*room);
        if (auto* tiles = created->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController")))
            tiles->Bind(room, window.lock().get());
        // How long the user waited for the screen, and where the time went.
        LOG(Halvoren::Logger::Info, "LiveRoom", "Live room screen: document %lld ms (%s), tiles %lld ms", documentMs,
            madeAhead ? "made ahead" : "made now", timer.elapsed() - documentMs);
        created->drawSidePanel = created->findChild<DrawSidePanelController*>(QStringLiteral("drawSidePanelController"));
        if (created->drawSidePanel)
            created->drawSidePanel->SetStreamRoom(room);
        else
            LOG(Halvoren::Logger::Error, "LiveRoom", "The live room screen has no draw panel");
        created->BindChat(room);
        created->BindParticipants(room);
        created->toolBar = created->findChild<ToolBarController*>(QStringLiteral("toolBarController"));
        if (created->toolBar) {
            created->toolBar->SetMainWindow(window);
            created->toolBar->SetLiveRoom(room);
            created->toolBar->SetMainViewerLayoutController(room->GetStageLayout());
        }
        if (auto* canvas = created->findChild<DrawingsCanvasController*>(QStringLiteral("activeSpeakerDrawingsCanvas")))
            created->stageDrawings = new StageDrawingsBinder(room, canvas, created);
        connect(room.get(), &LiveRoom::ScreenChanged, created, &LiveRoomViewController::NoteStreamCount);
        created->NoteStreamCount();
    }
    return created;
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
    chatSidePanel->SetStreamRoom(room);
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

void LiveRoomViewController::BindParticipants(const std::shared_ptr<LiveRoom>& room)
{
    participantList = findChild<ParticipantListController*>(QStringLiteral("participantListController"));
    if (participantList) {
        participantList->SetStreamRoom(room);
        participantList->SetMainWindow(window);
        participantList->SetStreamsOrderingHandler(room->GetStreamsOrderingHandler());
        const QMetaObject* meta = participantList->metaObject();
        const int opened = meta->indexOfProperty("opened");
        if (opened >= 0) {
            connect(participantList, meta->property(opened).notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfSignal("participantListOpenedChanged()")));
        }
    } else {
        LOG(Halvoren::Logger::Error, "LiveRoom", "The live room screen has no participant panel");
    }
    waitingNotifications =
        findChild<WaitingParticipantListController*>(QStringLiteral("waitingParticipantNotifications"));
    if (waitingNotifications) {
        waitingNotifications->SetStreamRoom(room);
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
    unreadChatCount = count;
    Q_EMIT unreadChatCountChanged();
}

ToolBarController* LiveRoomViewController::GetToolBar() const
{
    return toolBar.data();
}

void LiveRoomViewController::leave()
{
    if (const auto mainWindow = window.lock())
        mainWindow->LoadDashboard();
}

void LiveRoomViewController::NoteStreamCount()
{
    if (!liveRoom)
        return;
    const int count = static_cast<int>(liveRoom->GetStreamLines().size());
    if (count != shownStreams) {
        shownStreams = count;
        LOG(Halvoren::Logger::Info, "LiveRoom", "Live room screen lists %d streams", count);
    }
}
