#include "modules/LiveRoom/LiveRoomViewController.h"

#include "log/Logger.h"
#include "modules/DrawSidePanel/DrawSidePanelController.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/LiveRoom/StageDrawingsBinder.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "modules/ToolBar/ToolBarController.h"
#include "windows/MainWindow/MainWindow.h"

LiveRoomViewController* LiveRoomViewController::Create(const std::weak_ptr<MainWindow>& window,
                                                       const std::shared_ptr<LiveRoom>& room)
{
    // Given before the document's bindings first run.
    LiveRoomViewController* created = MainWindow::CreateInScene<LiveRoomViewController>(
        window, QStringLiteral("components/LiveRoom/LiveRoomView.qml"), nullptr, [&](LiveRoomViewController* view) {
            view->window = window;
            view->liveRoom = room.get();
        });
    if (created && room) {
        if (auto* tiles = created->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController")))
            tiles->Bind(room, window.lock().get());
        created->drawSidePanel = created->findChild<DrawSidePanelController*>(QStringLiteral("drawSidePanelController"));
        if (created->drawSidePanel)
            created->drawSidePanel->SetStreamRoom(room);
        else
            LOG(Halvoren::Logger::Error, "LiveRoom", "The live room screen has no draw panel");
        created->toolBar = created->findChild<ToolBarController*>(QStringLiteral("toolBarController"));
        if (created->toolBar)
            created->toolBar->SetStreamRoom(room);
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
