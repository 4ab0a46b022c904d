/*
 * Keeps the participant panel's three columns in step with the room's streams. OnStreamsChanged is
 * the centre: it detaches the rows, walks the ordered streams, reuses or makes a row for each and
 * puts it into its column, then deletes the rows left without a parent. It needs both the stream
 * list from SetRoom and the ordering handler, and does nothing until it has them. In slices mode a
 * pass makes at most one tile and queues another pass for the rest.
 */
#include "modules/ParticipantList/ParticipantListController.h"

#include <type_traits>

#include <QQmlEngine>
#include <QTimer>

#include "capture/StreamIdentifier.h"
#include "modules/DoNotDisturb/WaitingParticipantListController.h"
#include "modules/ParticipantList/ParticipantListItemController.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Stream/StreamController.h"
#include "MainWindowServices.h"

namespace {

// Participants who do not publish count as viewers, and so do three stream types whatever their
// participant flags say.
bool IsViewer(const StreamItem& stream)
{
    using Halvoren::StreamType;
    const StreamType type = stream.GetStreamType();
    return (stream.IsParticipant() && !stream.IsPublisher()) || type == StreamType::AppleTV ||
           type == StreamType::Dummy || type == StreamType::RecordingAgent;
}

// Rows are taken out of their columns before a rebuild puts them back in order.
template <typename Map>
void Detach(Map& rows)
{
    for (auto it = rows.begin(); it != rows.end();) {
        // The map holds guarded pointers, so a row destroyed elsewhere shows up as null and its
        // entry is dropped.
        if (!it->second) {
            it = rows.erase(it);
            continue;
        }
        // Taking the parent away has two uses: adding rows again in order sets their order in the
        // column, and a row still without a parent afterwards is known to be stale.
        it->second->setParentItem(nullptr);
        ++it;
    }
}

// Rows that found no column in a rebuild are gone with it.
template <typename Map>
void Sweep(Map& rows)
{
    for (auto it = rows.begin(); it != rows.end();) {
        // Also removes the empty entries that the rebuild's map lookup leaves behind when no row
        // was made.
        if (!it->second || !it->second->parentItem()) {
            if (it->second) {
                // A row's tile controller goes with it.
                if constexpr (std::is_same_v<typename Map::mapped_type, QPointer<ParticipantListItemController>>) {
                    if (StreamController* tile = it->second->GetStreamController())
                        tile->deleteLater();
                }
                // Deletion waits for the event loop, so a row can be swept while one of its own
                // handlers is still running.
                it->second->deleteLater();
            }
            it = rows.erase(it);
            continue;
        }
        ++it;
    }
}

} // namespace

ParticipantListController::ParticipantListController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

ParticipantListController::~ParticipantListController() = default;

void ParticipantListController::SetRoom(const std::shared_ptr<RoomStreamList>& streams,
                                        const std::shared_ptr<RoomModeration>& moderation)
{
    // Held weakly: the panel does not keep the room alive, and the counts read 0 once it is gone.
    streams_ = streams;
    waitingList_ = findChild<WaitingParticipantListController*>(QStringLiteral("waitingParticipantListController"));
    publishersColumn_ = findChild<QQuickItem*>(QStringLiteral("publishersColumn"));
    viewersColumn_ = findChild<QQuickItem*>(QStringLiteral("viewersColumn"));
    contentStreamsColumn_ = findChild<QQuickItem*>(QStringLiteral("contentStreamsColumn"));
    if (waitingList_)
        waitingList_->SetModeration(moderation);
    if (!streams)
        return;
    // Changes of participants and of content streams share one signal, so bindings to any of the
    // counts refresh on either.
    connect(streams.get(), &RoomStreamList::ParticipantListChanged, this, &ParticipantListController::ParticipantListChanged);
    connect(streams.get(), &RoomStreamList::ContentStreamListChanged, this, &ParticipantListController::ParticipantListChanged);
    Q_EMIT ParticipantListChanged();
    Q_EMIT RoomModeChanged();
}

void ParticipantListController::SetStreamsOrderingHandler(std::shared_ptr<StreamsOrderingHandler> handler,
                                                          RowMaking making)
{
    // Stored before the first rebuild below, which already depends on it.
    making_ = making;
    orderingHandler_ = std::move(handler);
    if (!orderingHandler_)
        return;
    connect(orderingHandler_.get(), &StreamsOrderingHandler::StreamsChanged, this,
            &ParticipantListController::OnStreamsChanged);
    // Builds the rows for streams that are already there, without waiting for the handler's next
    // change.
    OnStreamsChanged();
}

void ParticipantListController::SetRowMaking(RowMaking making)
{
    // exchange returns the old mode, so only a real switch to Now rebuilds, making the outstanding
    // rows in one go. A switch to slices waits for the next change.
    if (std::exchange(making_, making) != making && making == RowMaking::Now)
        OnStreamsChanged();
}

// Returns null when this pass has used its one tile; the caller then makes no row, and the stream
// is counted for a later pass. In Now mode there is no such limit.
StreamController* ParticipantListController::MakeTile(QQmlEngine* engine, const std::shared_ptr<StreamItem>& stream,
                                                      bool& madeOne)
{
    if (making_ == RowMaking::InSlices && madeOne) {
        ++rowsUnderway_;
        return nullptr;
    }
    madeOne = true;
    return StreamController::Create(engine, stream, this, nullptr, false);
}

int ParticipantListController::GetParticipantCount() const
{
    // Locking keeps the list alive for the length of the call.
    const auto streams = streams_.lock();
    return streams ? streams->GetParticipantCount() : 0;
}

int ParticipantListController::GetActiveParticipantCount() const
{
    const auto streams = streams_.lock();
    return streams ? streams->GetActiveParticipantCount() : 0;
}

int ParticipantListController::GetViewerCount() const
{
    const auto streams = streams_.lock();
    return streams ? streams->GetViewerCount() : 0;
}

int ParticipantListController::GetContentStreamCount() const
{
    const auto streams = streams_.lock();
    return streams ? streams->GetContentStreamCount() : 0;
}

bool ParticipantListController::IsOpen() const
{
    // "opened" is looked up by name at run time; if the document declares no such property, the
    // panel reads as closed.
    return property("opened").toBool();
}

void ParticipantListController::ToggleParticipantList(bool open)
{
    setProperty("opened", open);
}

void ParticipantListController::ToggleParticipantList()
{
    setProperty("opened", !IsOpen());
}

void ParticipantListController::OnStreamsChanged()
{
    const auto list = streams_.lock();
    if (!list || !orderingHandler_)
        return;
    const auto window = mainWindow_.lock();
    // Without a window the engine that created this item is used; with neither, no row can be made
    // and the pass ends before any row is detached.
    QQmlEngine* engine = window ? window->GetEngine() : qmlEngine(this);
    if (!engine)
        return;

    // From here to the sweep the rows have no parent, so there must be no early return in between:
    // it would leave the columns empty.
    Detach(publishers_);
    Detach(contents_);
    Detach(viewers_);

    const auto streams = list->GetStreams();
    const auto ordered = orderingHandler_->GetOrderedStreams();
    // Both count per pass. With three new publishers in slices mode, the first pass makes one row
    // and leaves 2 underway, the second leaves 1, and the third leaves 0 and queues nothing.
    bool madeOne = false;
    rowsUnderway_ = 0;
    for (const auto& entry : ordered) {
        const auto stream = list->GetStream(entry.streamId);
        // The order may name a stream the list no longer has; its row gets no parent and is swept.
        if (!stream)
            continue;
        if (stream->IsParticipant() && stream->IsPublisher()) {
            // The lookup adds a null entry for a new stream, while a known stream keeps its row
            // and tile. A viewer who starts to publish gets a new row here, and the old one in
            // viewers_ is swept.
            auto& row = publishers_[entry.streamId];
            if (!row) {
                auto* tile = MakeTile(engine, stream, madeOne);
                row = tile ? ParticipantListItemController::Create(engine, ParticipantListItemType::Participant, tile,
                                                                   stream->GetName(), this)
                           : nullptr;
            }
            // Appends at the end of the column, so the column follows the handler's order.
            if (row)
                row->setParentItem(publishersColumn_);
        }
        if (stream->IsContentStream()) {
            auto& row = contents_[entry.streamId];
            if (!row) {
                // A share of someone in the room is named after them.
                QString name = stream->GetName();
                // The owner is matched by ownerID among the participants. If the owner is called
                // "Ann", the row reads "Ann - " and the stream type's name; with no owner in the
                // room the stream's own name stays.
                const std::string owner = stream->GetID().ownerID;
                for (const auto& other : streams) {
                    if (other->IsParticipant() && other->GetID().ownerID == owner) {
                        name = other->GetName() + QStringLiteral(" - ") +
                               QString::fromStdString(Halvoren::StreamUtils::GetStreamTypeName(stream->GetStreamType()));
                        break;
                    }
                }
                auto* tile = MakeTile(engine, stream, madeOne);
                row = tile ? ParticipantListItemController::Create(engine, ParticipantListItemType::ContentStream, tile,
                                                                   name, this)
                           : nullptr;
            }
            if (row)
                row->setParentItem(contentStreamsColumn_);
        }
        // Viewer rows take the stream itself and no tile, so they are made at once even in slices
        // mode.
        if (IsViewer(*stream)) {
            auto& row = viewers_[entry.streamId];
            if (!row)
                row = ViewerListItemController::Create(engine, stream, this);
            if (row)
                row->setParentItem(viewersColumn_);
        }
    }

    // Runs after all three columns are filled, when a missing parent can only mean that the row
    // was not placed in this pass.
    Sweep(publishers_);
    Sweep(contents_);
    Sweep(viewers_);
    // The next row after the window's next frame.
    if (rowsUnderway_ > 0 && !std::exchange(updateQueued_, true))
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so that this pass can queue the next one. While the flag
            // is set, further stream changes do not add a second timer.
            updateQueued_ = false;
            OnStreamsChanged();
        });
}
