#include "modules/Thumbnails/ThumbnailsController.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QQmlEngine>

#include "ItemIncubation.h"
#include "display/VideoFrameMetadataHandler.h"
#include "log/Logger.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomServices.h"
#include "modules/Room/RoomStage.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Room/LiveScreenRequests.h"
#include "modules/Room/LiveSession.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailGrid.h"
#include "room/stream/VideoQualityAdapter.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using Halvoren::Logger;

ThumbnailsController::ThumbnailsController(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(QQuickItem::ItemIsViewport);
}

void ThumbnailsController::componentComplete()
{
    QQuickItem::componentComplete();
    wrapper_ = findChild<QQuickItem*>(QStringLiteral("thumbnailsWrapper"));
}

QQuickItem* ThumbnailsController::TileParent() const
{
    return wrapper_ ? wrapper_.data() : const_cast<ThumbnailsController*>(this);
}

ThumbnailsController::~ThumbnailsController()
{
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    // A stop still waiting is made now (the tiles are still here): a strip closed within the delay,
    // the detached window for one, must not leave its hidden streams received and decoded.
    for (const auto& [id, timer] : unsubscribeTimers_) {
        if (timer->isActive()) {
            timer->stop();
            UpdateStreamSubscription(id);
        }
    }
}

void ThumbnailsController::Bind(const std::shared_ptr<LiveSession>& live, VulkanWindow* window, TileMaking making)
{
    live_ = live;
    BindParts(live ? live->GetRoomParts() : RoomParts{}, window, making);
}

void ThumbnailsController::Bind(const RoomParts& room, VulkanWindow* window, TileMaking making)
{
    live_.reset();
    BindParts(room, window, making);
}

void ThumbnailsController::BindParts(const RoomParts& room, VulkanWindow* window, TileMaking making)
{
    making_ = making;
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    room_ = room;
    window_ = window;
    if (room) {
        const RoomStreamList* streams = room.streams.get();
        for (auto change : {&RoomStreamList::ParticipantListChanged, &RoomStreamList::ContentStreamListChanged}) {
            connections_.push_back(connect(streams, change, this, &ThumbnailsController::Sync));
        }
        connections_.push_back(connect(streams, &RoomStreamList::ParticipantListChanged, this,
                                       &ThumbnailsController::ParticipantListChanged));
        if (const auto ordering = room.services->GetStreamsOrderingHandler()) {
            connections_.push_back(
                connect(ordering.get(), &StreamsOrderingHandler::StreamsChanged, this, &ThumbnailsController::Sync));
            // A new most-tiles count lays the tiles out again.
            connections_.push_back(connect(ordering.get(), &StreamsOrderingHandler::maxThumbnailsCountChanged, this,
                                           [this] {
                                               Q_EMIT maxThumbnailsCountChanged(GetMaxThumbnailsCount());
                                               Q_EMIT thumbnailsLayoutChanged();
                                               Layout();
                                           }));
        }
        connections_.push_back(connect(streams, &RoomStreamList::PrimaryStreamChanged, this,
                                       [this](const std::string& primary, const std::string&) {
                                           OnPrimaryStreamChanged(primary);
                                       }));
        if (const auto metadata = room.services->GetVideoFrameMetadataManager()) {
            connections_.push_back(connect(metadata.get(), &Halvoren::VideoFrameMetadataManager::MetadataUpdateRequested,
                                           this, &ThumbnailsController::OnMetadataUpdateRequested));
        }
    }
    for (const auto& [id, tile] : tiles_) {
        if (tile) {
            tile->SetVulkanWindow(window, false);
        }
    }
    primaryStream_ = room ? room.stage->GetPrimaryStreamID() : std::string();
    if (room) {
        Q_EMIT ParticipantListChanged();
        Q_EMIT maxThumbnailsCountChanged(GetMaxThumbnailsCount());
        UpdateAdaptiveStreams();
    }
    Sync();
}

void ThumbnailsController::SetThumbnailsLayout(ThumbnailsLayout layout)
{
    if (layout_ == layout)
        return;
    layout_ = layout;
    for (auto* tile : GetTiles())
        ApplyDragging(tile);
    Q_EMIT thumbnailsLayoutChanged();
    Layout();
}

void ThumbnailsController::SetThumbnailsLayoutValue(int layout)
{
    if (layout < static_cast<int>(ThumbnailsLayout::Horizontal) || layout > static_cast<int>(ThumbnailsLayout::Grid)) {
        LOG(Logger::Warning, "LiveRoom", "Unknown thumbnails layout %d", layout);
        return;
    }
    SetThumbnailsLayout(static_cast<ThumbnailsLayout>(layout));
}

void ThumbnailsController::SetAttachedGridView(bool attached)
{
    if (attachedGrid_ == attached)
        return;
    attachedGrid_ = attached;
    for (auto* tile : GetTiles())
        ApplyDragging(tile);
    Q_EMIT thumbnailsLayoutChanged();
    Layout();
}

void ThumbnailsController::SetScrollbarMargin(bool margin)
{
    if (scrollbarMargin_ == margin)
        return;
    scrollbarMargin_ = margin;
    Q_EMIT thumbnailsLayoutChanged();
    Layout();
}

void ThumbnailsController::SetThumbnailsHidden(bool hidden)
{
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    Q_EMIT thumbnailsHiddenChanged(hidden);
    // Sizes changed while hidden were not laid out.
    if (!hidden)
        Layout();
}

void ThumbnailsController::SetCanReceiveFrames(bool canReceive)
{
    if (canReceiveFrames_ == canReceive)
        return;
    canReceiveFrames_ = canReceive;
    Q_EMIT canReceiveFramesChanged(canReceive);
    UpdateItemsVisibility();
}

int ThumbnailsController::GetMaxThumbnailsCount() const
{
    const auto room = room_.Lock();
    const auto ordering = room ? room.services->GetStreamsOrderingHandler() : nullptr;
    return ordering ? ordering->GetMaxThumbnailsCount() : 0;
}

int ThumbnailsController::GetParticipantCount() const
{
    const auto room = room_.Lock();
    return room ? room.streams->GetParticipantCount() : 0;
}

void ThumbnailsController::SetViewportX(double x)
{
    if (viewport_.x() == x)
        return;
    viewport_.setX(x);
    Q_EMIT viewportChanged();
    UpdateItemsVisibility();
}

void ThumbnailsController::SetViewportY(double y)
{
    if (viewport_.y() == y)
        return;
    viewport_.setY(y);
    Q_EMIT viewportChanged();
    UpdateItemsVisibility();
}

QRectF ThumbnailsController::GetOverflowRect() const
{
    return {QPointF(arrangement_.overflowCell), QSizeF(arrangement_.tileSize)};
}

std::pair<int, int> ThumbnailsController::DraggingIndices(const std::vector<std::string>& order,
                                                          const std::string& targetId, const std::string& draggedId)
{
    const auto indexOf = [&](const std::string& id) {
        const auto found = std::find(order.begin(), order.end(), id);
        return found == order.end() ? 0 : static_cast<int>(found - order.begin());
    };
    const int dragged = indexOf(draggedId);
    const int target = targetId.empty() ? dragged : indexOf(targetId);
    return {2 * dragged - target, dragged};
}

void ThumbnailsController::UpdateAdaptiveStreams()
{
    const auto room = room_.Lock();
    if (const auto adapter = room ? room.services->GetVideoQualityAdapter() : nullptr)
        adapter->UpdateAdaptiveStreams(room.stage->GetPrimaryStreamID(), visibleGridThumbnails_);
}

void ThumbnailsController::thumbnailsVisibilityUpdated()
{
    const auto room = room_.Lock();
    const auto adapter = room ? room.services->GetVideoQualityAdapter() : nullptr;
    if (!adapter)
        return;
    const double threshold = adapter->GetTargetAdaptation().height * 1.25;
    if (threshold <= 0)
        return;
    std::vector<std::string> shown;
    if (layout_ == ThumbnailsLayout::Grid) {
        for (const auto& [id, tile] : tiles_) {
            if (tile && tile->IsVideoVisible() && tile->height() > threshold)
                shown.push_back(id);
        }
    }
    std::sort(shown.begin(), shown.end());
    if (shown == visibleGridThumbnails_)
        return;
    visibleGridThumbnails_ = std::move(shown);
    Q_EMIT visibleGridThumbnailsChanged(visibleGridThumbnails_);
    UpdateAdaptiveStreams();
}

void ThumbnailsController::attachThumbnails(bool isAttached, int thumbnailsLayout)
{
    if (layout_ == ThumbnailsLayout::Grid && !visibleGridThumbnails_.empty()) {
        visibleGridThumbnails_.clear();
        Q_EMIT visibleGridThumbnailsChanged(visibleGridThumbnails_);
        UpdateAdaptiveStreams();
    }
    const auto room = live_.lock();
    if (!room)
        return;
    const auto layout = thumbnailsLayout >= 0 && thumbnailsLayout <= static_cast<int>(ThumbnailsLayout::Grid)
        ? static_cast<ThumbnailsLayout>(thumbnailsLayout)
        : layout_;
    // After the current event: the window asked to close may be the one whose button this is.
    // The room's own part as the context: the call outlives this controller, not the room.
    QMetaObject::invokeMethod(
        room_.Lock().information.get(),
        [room, isAttached, layout] {
            if (isAttached) {
                room->GetLiveScreenRequests()->QuitDetachedThumbnails();
                room->GetLiveScreenRequests()->HideThumbnails(false, false);
            } else {
                room->GetLiveScreenRequests()->DetachThumbnails(layout);
            }
        },
        Qt::QueuedConnection);
}

void ThumbnailsController::closeThumbnails()
{
    if (layout_ == ThumbnailsLayout::Grid && !visibleGridThumbnails_.empty()) {
        visibleGridThumbnails_.clear();
        Q_EMIT visibleGridThumbnailsChanged(visibleGridThumbnails_);
        UpdateAdaptiveStreams();
    }
    const auto room = live_.lock();
    if (!room)
        return;
    QMetaObject::invokeMethod(
        room_.Lock().information.get(),
        // Closed takes the detached window with it.
        [room] { room->GetLiveScreenRequests()->HideThumbnails(true, true); },
        Qt::QueuedConnection);
}

void ThumbnailsController::toggleParticipantList()
{
    if (const auto room = live_.lock())
        room->GetLiveScreenRequests()->ToggleParticipantList();
}

void ThumbnailsController::SetShowsStage(bool shows)
{
    if (showsStage_ == shows)
        return;
    showsStage_ = shows;
    Layout();
    Q_EMIT StageChanged();
}

// Announced every second, mostly unchanged: only a change moves tiles.
void ThumbnailsController::OnPrimaryStreamChanged(const std::string& primaryStream)
{
    if (primaryStream == primaryStream_)
        return;
    const std::string previous = std::exchange(primaryStream_, primaryStream);
    // The new primary stream is received however its tile shows; the previous one follows its tile.
    for (const std::string* id : std::initializer_list<const std::string*>{&primaryStream_, &previous}) {
        if (!id->empty() && unsubscribeTimers_.count(*id))
            OnTileVisibilityChanged(*id);
    }
    UpdateAdaptiveStreams();
    Layout();
    Q_EMIT StageChanged();
}

StreamController* ThumbnailsController::GetStagedTile() const
{
    return showsStage_ && !primaryStream_.empty() ? GetStreamController(primaryStream_) : nullptr;
}

QString ThumbnailsController::GetStagedStream() const
{
    return GetStagedTile() ? QString::fromStdString(primaryStream_) : QString();
}

std::vector<StreamController*> ThumbnailsController::GetTiles() const
{
    std::vector<StreamController*> tiles;
    for (const auto& id : order_) {
        if (const auto found = tiles_.find(id); found != tiles_.end() && found->second) {
            tiles.push_back(found->second);
        }
    }
    return tiles;
}

QList<QObject*> ThumbnailsController::thumbnailItems() const
{
    QList<QObject*> items;
    for (auto* tile : GetTiles())
        items.append(tile);
    return items;
}

StreamController* ThumbnailsController::GetStreamController(const std::string& streamId) const
{
    const auto found = tiles_.find(streamId);
    return found != tiles_.end() ? found->second.data() : nullptr;
}

// A handler registered for a stream without a tile here belongs to another view (a popped-out
// window answers for its own).
void ThumbnailsController::OnMetadataUpdateRequested(const Halvoren::VideoFrameMetadataUpdateList& handlers) const
{
    for (const auto& [streamId, handler] : handlers) {
        if (!handler)
            continue;
        if (const StreamController* tile = GetStreamController(streamId))
            handler->SetMetadata(tile->GetVideoPresentationMetadata());
    }
}

void ThumbnailsController::SetSpacing(double spacing)
{
    if (spacing_ != spacing) {
        spacing_ = spacing;
        Q_EMIT SpacingChanged();
        Layout();
    }
}

void ThumbnailsController::SetBackgroundColor(const QColor& color)
{
    if (backgroundColor_ == color)
        return;
    backgroundColor_ = color;
    for (auto* tile : GetTiles())
        tile->SetBackgroundColor(color);
    Q_EMIT backgroundColorChanged();
}

void ThumbnailsController::SetDrawMode(bool drawMode)
{
    if (drawMode_ == drawMode)
        return;
    drawMode_ = drawMode;
    for (auto* tile : GetTiles())
        ApplyDrawMode(tile);
    Q_EMIT DrawModeChanged();
}

void ThumbnailsController::SetRecordingMode(bool recordingMode)
{
    if (recordingMode_ == recordingMode)
        return;
    recordingMode_ = recordingMode;
    for (auto* tile : GetTiles())
        tile->setProperty("isRecordingMode", recordingMode_);
    Q_EMIT RecordingModeChanged();
}

// The tile document derives its drawing flag from its own draw mode and layout; the grid sets the
// flag itself as well, so that a tile drawn over here draws whatever layout it was made with. A tile
// drawn over is not dragged: its content, canvas included, would follow the pointer, and every point
// of a stroke after the first move would land where that move did.
void ThumbnailsController::ApplyDrawMode(StreamController* tile) const
{
    tile->setProperty("isDrawMode", drawMode_);
    tile->SetDrawingEnabled(drawMode_);
    ApplyDragging(tile);
}

// Only other participants' tiles in the row are reordered by dragging: the local camera keeps its place
// at the front, and the staged tile is not in the row.
void ThumbnailsController::ApplyDragging(StreamController* tile) const
{
    const auto item = tile->GetStream();
    const bool stageGrid = layout_ == ThumbnailsLayout::Grid && attachedGrid_;
    const bool movable = item && item->GetStreamDirection() == Halvoren::StreamDirection::Incoming
        && item->IsParticipant() && tile != GetStagedTile() && !stageGrid;
    tile->SetDragEnabled(!drawMode_ && movable);
    // Along the strip or the column only; anywhere in a grid.
    tile->SetDragAxis(layout_ == ThumbnailsLayout::Horizontal ? 1 : layout_ == ThumbnailsLayout::Vertical ? 2 : 3);
}

void ThumbnailsController::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // While hidden, only list and layout changes lay the tiles out.
    if (newGeometry.size() != oldGeometry.size() && !hidden_) {
        Layout();
    }
}

void ThumbnailsController::Sync()
{
    const auto room = room_.Lock();
    std::vector<std::shared_ptr<StreamItem>> items;
    if (room) {
        if (const auto ordering = room.services->GetStreamsOrderingHandler()) {
            // A viewer who publishes nothing has no cell, and a stream in a window of its own is shown there.
            for (const auto& entry : ordering->GetOrderedStreams()) {
                if (auto item = room.streams->GetStream(entry.streamId); item && item->IsPublisher() && !item->IsPoppedOut()) {
                    items.push_back(std::move(item));
                }
            }
        }
    }
    std::vector<std::string> order;
    std::map<std::string, QPointer<StreamController>> kept;
    for (const auto& item : items) {
        const std::string id = item->GetKey();
        if (kept.count(id)) {
            continue;
        }
        QPointer<StreamController> tile;
        if (const auto found = tiles_.find(id); found != tiles_.end() && found->second) {
            tile = found->second;
        } else if (!(tile = MakeTile(item))) {
            continue;
        }
        kept[id] = tile;
        order.push_back(id);
    }
    // A tile underway for a stream that left goes with its incubation.
    for (auto it = incubating_.begin(); it != incubating_.end();) {
        const bool listed =
            std::any_of(items.begin(), items.end(), [&](const auto& item) { return item->GetKey() == it->first; });
        it = listed ? std::next(it) : incubating_.erase(it);
    }
    // A tile whose stream left goes after the current event: its own signal may be what brought us here.
    for (auto& [id, tile] : tiles_) {
        if (!kept.count(id)) {
            // A stop still waiting is made now: the stream may stay in the room without a tile.
            if (const auto timer = unsubscribeTimers_.find(id); timer != unsubscribeTimers_.end()) {
                const bool pending = timer->second->isActive();
                timer->second->stop();
                if (pending)
                    UpdateStreamSubscription(id);
                unsubscribeTimers_.erase(timer);
            }
        }
        if (tile && !kept.count(id)) {
            tile->setVisible(false);
            tile->setParentItem(nullptr);
            tile->deleteLater();
        }
    }
    const bool changed = order != order_;
    const QString staged = GetStagedStream();
    tiles_ = std::move(kept);
    order_ = std::move(order);
    if (room) {
        if (const auto ordering = room.services->GetStreamsOrderingHandler())
            ordering->VisibleThumbnailsCountChanged(GetTileCount());
    }
    Layout();
    if (changed) {
        Q_EMIT TilesChanged();
    }
    if (staged != GetStagedStream()) {
        Q_EMIT StageChanged();
    }
}

void ThumbnailsController::TakeLatestPictures()
{
    for (const auto& [id, tile] : tiles_) {
        if (tile)
            tile->TakeLatestPicture();
    }
}

StreamController* ThumbnailsController::MakeTile(const std::shared_ptr<StreamItem>& item)
{
    const std::string id = item->GetKey();
    QQmlEngine* engine = qmlEngine(this);
    QElapsedTimer made;
    made.start();
    StreamController* tile = nullptr;
    bool ahead = false;
    if (const auto found = incubating_.find(id); found != incubating_.end()) {
        // Ahead, a tile underway is left to its slices; to be shown, it is finished now.
        if (making_ == TileMaking::InSlices && !found->second->IsDone())
            return nullptr;
        ahead = found->second->IsDone();
        tile = qobject_cast<StreamController*>(found->second->Take());
        incubating_.erase(found);
        if (tile)
            tile->setVisible(true);
    } else if (making_ == TileMaking::InSlices && engine) {
        auto incubation = StreamController::Incubate(engine, item, this, TileParent(), [this, id, made](QQuickItem*) {
            LOG(Logger::Info, "LiveRoom", "Tile for stream %s made ahead in %lld ms", id.c_str(), made.elapsed());
            // Told from inside the incubation: the tile is taken after it returns.
            if (!std::exchange(syncQueued_, true))
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        syncQueued_ = false;
                        Sync();
                    },
                    Qt::QueuedConnection);
        });
        if (incubation)
            incubating_.emplace(id, std::move(incubation));
        return nullptr;
    } else {
        tile = StreamController::Create(engine, item, this, TileParent(), detached_);
    }
    if (!tile) {
        LOG(Logger::Error, "LiveRoom", "No tile for stream %s", id.c_str());
        return nullptr;
    }
    // A tile made ahead in slices learns it here.
    tile->SetDetached(detached_);
    tile->SetBackgroundColor(backgroundColor_);
    // A picture of another shape than its cell fills it, cut at the edges: no bars in a row of tiles.
    tile->SetScaleMode(kFrameScaleModeFill);
    connect(tile, &StreamController::dragEnteredItem, this, &ThumbnailsController::OnDragEntered);
    connect(tile, &StreamController::dragExitedItem, this, &ThumbnailsController::OnDragExited);
    // A drag's start and end scroll the dragged tile itself into view.
    connect(tile, &StreamController::IsDraggingChanged, this,
            [this, id] { OnDragEntered(QString(), QString::fromStdString(id)); });
    if (item->GetStreamDirection() == Halvoren::StreamDirection::Incoming) {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        connect(timer.get(), &QTimer::timeout, this, [this, id] { UpdateStreamSubscription(id); });
        unsubscribeTimers_[id] = std::move(timer);
        connect(tile, &StreamController::IsVideoVisibleChanged, this, [this, id] { OnTileVisibilityChanged(id); });
    }
    if (window_) {
        tile->SetVulkanWindow(window_, false);
    }
    // The stream's latest picture at once: frames that came before the tile are not waited for again.
    tile->TakeLatestPicture();
    // A tile's play bar taken to full screen takes the room's stage with it.
    if (PlayBarController* playBar = tile->GetPlayBarController()) {
        connect(playBar, &PlayBarController::FullScreenChanged, this,
                [this, id](bool fullScreen) {
                    if (const auto live = live_.lock())
                        live->GetLiveScreenRequests()->SetFullScreenPlayback(id, fullScreen);
                },
                Qt::QueuedConnection);
    }
    ApplyDrawMode(tile);
    tile->setProperty("isRecordingMode", recordingMode_);
    LOG(Logger::Info, "LiveRoom", "Tile for stream %s made in %lld ms%s", id.c_str(), made.elapsed(),
        ahead ? " (made ahead)" : "");
    return tile;
}

// With a staged stream (a window of its own that shows the stage itself): the other tiles in a row
// across the top, a fifth of the height at most, and the staged tile as large as fits below them.
// Otherwise the arrangement of the layout: a strip, a column or a grid.
void ThumbnailsController::Layout()
{
    auto tiles = GetTiles();
    StreamController* staged = GetStagedTile();
    if (showsStage_) {
        QRectF stripArea(QPointF(), size());
        if (staged) {
            tiles.erase(std::remove(tiles.begin(), tiles.end(), staged), tiles.end());
            const double stripHeight = tiles.empty() ? 0.0 : std::min(height() / 5.0, 180.0);
            stripArea.setHeight(stripHeight);
            const QRectF stageArea(0, stripHeight + (tiles.empty() ? 0.0 : spacing_), width(),
                                   std::max(0.0, height() - stripHeight - (tiles.empty() ? 0.0 : spacing_)));
            const ThumbnailGrid stage = ThumbnailGrid::Compute(1, stageArea.size(), spacing_);
            if (!stage.tiles.empty()) {
                staged->setPosition(stageArea.topLeft() + stage.tiles.front().topLeft());
                staged->setSize(stage.tiles.front().size());
            }
        }
        for (auto* tile : GetTiles())
            ApplyDragging(tile);
        const ThumbnailGrid grid = ThumbnailGrid::Compute(static_cast<int>(tiles.size()), stripArea.size(), spacing_);
        for (size_t index = 0; index < tiles.size() && index < grid.tiles.size(); ++index) {
            tiles[index]->setPosition(stripArea.topLeft() + grid.tiles[index].topLeft());
            tiles[index]->setSize(grid.tiles[index].size());
        }
        if (columns_ != grid.columns) {
            columns_ = grid.columns;
            Q_EMIT TilesChanged();
        }
        return;
    }

    const int count = static_cast<int>(tiles.size());
    ThumbnailsArrangementInput input;
    input.layout = layout_;
    input.attachedGrid = attachedGrid_;
    input.count = count;
    input.width = width();
    input.height = height();
    input.spacing = static_cast<int>(spacing_);
    input.maxThumbnails = GetMaxThumbnailsCount();
    input.scrollbarMargin = scrollbarMargin_;
    const ThumbnailsArrangement previous = std::exchange(arrangement_, ThumbnailsArrangement::Compute(input));
    const QStringList previousInitials = overflowInitials_;
    const bool stageGrid = layout_ == ThumbnailsLayout::Grid && attachedGrid_;
    QStringList initials;
    for (int index = 0; index < count; ++index) {
        StreamController* tile = tiles[index];
        tile->setProperty("isAttachedGridView", stageGrid);
        tile->SetBorderWidth(stageGrid ? 4 : 0);
        ApplyDragging(tile);
        // A dragged tile keeps following the pointer; the first tile that does not fit goes under the
        // overflow tile, and the visibility pass hides it with the rest.
        const bool placed = index < arrangement_.thumbsToShow;
        const bool underOverflow = index == arrangement_.thumbsToShow && arrangement_.overflowVisible;
        if (placed || underOverflow) {
            tile->setSize(arrangement_.tileSize);
            if (!tile->IsDragging())
                tile->setPosition(placed ? arrangement_.cells[index] : arrangement_.overflowCell);
        }
        if (arrangement_.overflowVisible && index >= arrangement_.thumbsToShow && initials.size() < 3)
            initials.append(tile->GetUserNameInitials());
    }
    overflowInitials_ = initials;
    const int shown = count == 0 ? 0 : arrangement_.thumbsToShow;
    if (visibleThumbnailsCount_ != shown) {
        visibleThumbnailsCount_ = shown;
        Q_EMIT visibleThumbnailsCountChanged(shown);
    }
    if (const auto room = room_.Lock()) {
        if (const auto ordering = room.services->GetStreamsOrderingHandler())
            ordering->VisibleThumbnailsCountChanged(shown);
    }
    if (columns_ != arrangement_.columns) {
        columns_ = arrangement_.columns;
        Q_EMIT TilesChanged();
    }
    if (arrangement_ != previous || overflowInitials_ != previousInitials)
        Q_EMIT arrangementChanged();
    if (arrangement_.minContentSize != previous.minContentSize)
        Q_EMIT minContentSizeChanged();
    UpdateItemsVisibility();
}

void ThumbnailsController::UpdateItemsVisibility()
{
    const auto tiles = GetTiles();
    if (tiles.empty() || showsStage_)
        return;
    const QRectF clip(viewport_, size());
    if (clip.isEmpty() && canReceiveFrames_)
        return;
    const bool stageGrid = layout_ == ThumbnailsLayout::Grid && attachedGrid_;
    for (size_t index = 0; index < tiles.size(); ++index) {
        StreamController* tile = tiles[index];
        // Sizes not settled yet (a window being resized) decide nothing.
        if (tile->IsDragging() || clip.width() < tile->width() || clip.height() < tile->height())
            continue;
        const bool onGrid = !stageGrid || static_cast<int>(index) < arrangement_.thumbsToShow;
        const QRectF rect(tile->position(), tile->size());
        // Touching edges do not count.
        const bool inView = std::min(rect.right(), clip.right()) - std::max(rect.left(), clip.left()) > 0
            && std::min(rect.bottom(), clip.bottom()) - std::max(rect.top(), clip.top()) > 0;
        const bool shows = canReceiveFrames_ && onGrid && inView;
        tile->SetVideoVisible(shows);
        tile->setVisible(shows);
    }
    thumbnailsVisibilityUpdated();
}

void ThumbnailsController::OnTileVisibilityChanged(const std::string& streamId)
{
    const auto timer = unsubscribeTimers_.find(streamId);
    StreamController* tile = GetStreamController(streamId);
    const auto item = tile ? tile->GetStream() : nullptr;
    if (timer == unsubscribeTimers_.end() || !item)
        return;
    timer->second->stop();
    if (item->IsPrimaryStream() || tile->IsVideoVisible())
        UpdateStreamSubscription(streamId);
    else
        timer->second->start(unsubscribeDelayMs_);
}

void ThumbnailsController::UpdateStreamSubscription(const std::string& streamId)
{
    StreamController* tile = GetStreamController(streamId);
    const auto item = tile ? tile->GetStream() : nullptr;
    if (item)
        item->ConfigureStreamVideoComponent(item->IsPrimaryStream() || tile->IsVideoVisible());
}

// The dragged tile over another: its stream takes the other's place at once (the tiles move to their
// new cells), and the view is told where to scroll.
void ThumbnailsController::OnDragEntered(const QString& itemId, const QString& draggingId)
{
    if (draggingId.isEmpty())
        return;
    if (!itemId.isEmpty() && itemId != draggingId) {
        const auto room = room_.Lock();
        if (const auto ordering = room ? room.services->GetStreamsOrderingHandler() : nullptr)
            ordering->ReorderItem(draggingId.toStdString(), itemId.toStdString());
    }
    const auto [visibilityIndex, dragIndex] = DraggingIndices(order_, itemId.toStdString(), draggingId.toStdString());
    Q_EMIT draggingUpdated(visibilityIndex, dragIndex);
}

// Left or dropped: every tile goes back to its cell, the dropped one included.
void ThumbnailsController::OnDragExited(const QString&, const QString&)
{
    Layout();
    Q_EMIT TilesChanged();
}
