#include "modules/Thumbnails/ThumbnailsController.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QQmlEngine>

#include "ItemIncubation.h"
#include "display/VideoFrameMetadataHandler.h"
#include "log/Logger.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailGrid.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using Halvoren::Logger;

ThumbnailsController::ThumbnailsController(QQuickItem* parent) : QQuickItem(parent) {}

ThumbnailsController::~ThumbnailsController()
{
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
}

void ThumbnailsController::Bind(const std::shared_ptr<StreamRoom>& room, VulkanWindow* window, TileMaking making)
{
    making_ = making;
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    room_ = room;
    window_ = window;
    if (room) {
        for (auto change : {&StreamRoom::ParticipantListChanged, &StreamRoom::ContentStreamListChanged}) {
            connections_.push_back(connect(room.get(), change, this, &ThumbnailsController::Sync));
        }
        if (const auto ordering = room->GetStreamsOrderingHandler()) {
            connections_.push_back(
                connect(ordering.get(), &StreamsOrderingHandler::StreamsChanged, this, &ThumbnailsController::Sync));
        }
        connections_.push_back(connect(room.get(), &StreamRoom::PrimaryStreamChanged, this,
                                       [this](const std::string& primary, const std::string&) {
                                           OnPrimaryStreamChanged(primary);
                                       }));
        if (const auto metadata = room->GetVideoFrameMetadataManager()) {
            connections_.push_back(connect(metadata.get(), &Halvoren::VideoFrameMetadataManager::MetadataUpdateRequested,
                                           this, &ThumbnailsController::OnMetadataUpdateRequested));
        }
    }
    for (const auto& [id, tile] : tiles_) {
        if (tile) {
            tile->SetVulkanWindow(window, false);
        }
    }
    primaryStream_ = room ? room->GetPrimaryStreamID() : std::string();
    Sync();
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

void ThumbnailsController::SetDrawMode(bool drawMode)
{
    if (drawMode_ == drawMode)
        return;
    drawMode_ = drawMode;
    for (auto* tile : GetTiles())
        ApplyDrawMode(tile);
    Q_EMIT DrawModeChanged();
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
    const bool movable = item && item->GetStreamDirection() == Halvoren::StreamDirection::Incoming
        && item->IsParticipant() && tile != GetStagedTile();
    tile->SetDragEnabled(!drawMode_ && movable);
}

void ThumbnailsController::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        Layout();
    }
}

void ThumbnailsController::Sync()
{
    const auto room = room_.lock();
    std::vector<std::shared_ptr<StreamItem>> items;
    if (room) {
        if (const auto ordering = room->GetStreamsOrderingHandler()) {
            for (const auto& entry : ordering->GetOrderedStreams()) {
                if (auto item = room->GetStream(entry.streamId)) {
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
        if (const auto ordering = room->GetStreamsOrderingHandler())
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
        auto incubation = StreamController::Incubate(engine, item, this, this, [this](QQuickItem*) {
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
        tile = StreamController::Create(engine, item, this, this, false);
    }
    if (!tile) {
        LOG(Logger::Error, "LiveRoom", "No tile for stream %s", id.c_str());
        return nullptr;
    }
    tile->SetBackgroundColor(QColor(QStringLiteral("#1f1f1f")));
    connect(tile, &StreamController::dragExitedItem, this, &ThumbnailsController::OnDragExited);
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
    ApplyDrawMode(tile);
    LOG(Logger::Info, "LiveRoom", "Tile for stream %s made in %lld ms%s", id.c_str(), made.elapsed(),
        ahead ? " (made ahead)" : "");
    return tile;
}

// With a staged stream: the other tiles in a row across the top, a fifth of the height at most, and
// the staged tile as large as fits below them.
void ThumbnailsController::Layout()
{
    auto tiles = GetTiles();
    StreamController* staged = GetStagedTile();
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

void ThumbnailsController::OnDragExited(const QString& itemId, const QString& draggingId)
{
    if (draggingId.isEmpty() || itemId == draggingId) {
        return;
    }
    const auto room = room_.lock();
    if (const auto ordering = room ? room->GetStreamsOrderingHandler() : nullptr) {
        ordering->ReorderItem(draggingId.toStdString(), itemId.toStdString());
    }
}
