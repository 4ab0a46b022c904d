/*
 * Keeps an ordered list of entries for a room's streams and moves them as streams are pinned,
 * dragged or speak. AddStream picks the first place; later moves go through ReorderStreams, which
 * scans entries_ once for the entry to move and its destination, then swaps or rotates. A speaker
 * change first undoes the promotion recorded in promoted_, then places the new speaker. Stream
 * state is looked up by id in the room's list on each pass and not stored in the entries.
 * StreamsChanged is emitted here with mutex_ still held, so a directly connected receiver runs
 * inside the lock.
 */
#include "modules/Room/StreamsOrderingHandler.h"

#include <algorithm>
#include <optional>

#include "capture/StreamIdentifier.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamItem.h"

using Halvoren::StreamDirection;

StreamsOrderingHandler::StreamsOrderingHandler(const RoomStreamList& streams, Ownership ownedByUser)
    : streams_(&streams), ownedByUser_(std::move(ownedByUser))
{
}

const RoomStreamList* StreamsOrderingHandler::Streams() const
{
    return streams_.data();
}

std::vector<StreamsOrderingHandlerItem> StreamsOrderingHandler::GetOrderedStreams() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

void StreamsOrderingHandler::AddStream(std::shared_ptr<StreamItem> item)
{
    std::lock_guard lock(mutex_);
    const RoomStreamList* streams = Streams();
    if (!streams || !item) {
        return;
    }
    const std::string id = item->GetKey();
    if (std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.streamId == id; })) {
        return;
    }
    // The current time makes a newcomer count as having just spoken, so it is not the first to
    // lose a visible place.
    StreamsOrderingHandlerItem entry{id, false, std::chrono::steady_clock::now()};
    auto place = entries_.end();
    if (item->IsLocalParticipant()) {
        place = entries_.begin();
    } else if (item->IsContentStream() && item->GetStreamDirection() == StreamDirection::Outgoing
               && ownedByUser_(item->GetID())) {
        // Second place, behind whatever entry is first. An empty list has no second place, and
        // begin() + 1 would lie past its end.
        place = entries_.empty() ? entries_.begin() : entries_.begin() + 1;
    } else if (item->IsContentStream()) {
        // Lands before the first incoming participant: in [local, own content, A, B] the new
        // content gets index 2. Without such a participant find_if returns end() and the entry is
        // appended.
        place = std::find_if(entries_.begin(), entries_.end(), [streams](const auto& other) {
            const auto stream = streams->GetStream(other.streamId);
            return stream && stream->GetStreamDirection() == StreamDirection::Incoming && !stream->IsContentStream();
        });
    }
    entries_.insert(place, entry);
    // Queued, so the change is passed on from the event loop and not inside the call that changed
    // the stream. The entries keep their order; ReorderStreams reads both states afresh.
    connect(item.get(), &StreamItem::IsPublisherChanged, this, &StreamsOrderingHandler::StreamsChanged,
            Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsPoppedOutChanged, this, &StreamsOrderingHandler::StreamsChanged,
            Qt::QueuedConnection);
    Q_EMIT StreamsChanged();
}

void StreamsOrderingHandler::RemoveStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto end = std::remove_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry.streamId == streamId; });
    if (end != entries_.end()) {
        entries_.erase(end, entries_.end());
        Q_EMIT StreamsChanged();
    }
    if (const RoomStreamList* streams = Streams()) {
        if (const auto stream = streams->GetStream(streamId)) {
            // The null arguments act as wildcards and cut every connection from this stream to the
            // handler. The lookup needs the room's list to hold the stream still.
            disconnect(stream.get(), nullptr, this, nullptr);
        }
    }
}

bool StreamsOrderingHandler::IsStreamPinned(const std::string& streamId) const
{
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry.streamId == streamId; });
    return found != entries_.end() && found->pinned;
}

void StreamsOrderingHandler::OnActiveSpeakerChanged(const std::string& activeSpeaker, const std::string&)
{
    std::lock_guard lock(mutex_);
    if (!promoted_.empty()) {
        // Undone before the new speaker is looked up: the move shifts entries, and an iterator
        // found earlier could then point at another stream.
        ReorderStreams(promoted_, ReorderType::PutBack, {});
        promoted_.clear();
    }
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry.streamId == activeSpeaker; });
    if (found == entries_.end()) {
        return;
    }
    // Refreshed even when the speaker is already visible and ReorderStreams returns early, so
    // someone who has just spoken is not the next to be displaced.
    found->lastActiveSpeakerTime = std::chrono::steady_clock::now();
    ReorderStreams(activeSpeaker, found->pinned ? ReorderType::PinnedActiveSpeaker : ReorderType::ActiveSpeaker, {});
}

// One pass finds target, the entry to move, and destination, the index it takes. Both index
// entries_, while visibleIndex counts only streams that publish and are not popped out: in [popped
// out, A, B], A has index 1 but visibleIndex 0. Skipped entries can be neither target nor
// destination.
void StreamsOrderingHandler::ReorderStreams(const std::string& streamId, ReorderType type, const std::string& otherId)
{
    std::lock_guard lock(mutex_);
    const RoomStreamList* streams = Streams();
    if (!streams) {
        return;
    }
    const int visible = visibleThumbnails_;
    const bool speakerChange = type == ReorderType::ActiveSpeaker || type == ReorderType::PinnedActiveSpeaker;
    auto oldest = std::chrono::steady_clock::now();
    std::optional<size_t> target;
    std::optional<size_t> destination;
    int k = 0;
    for (size_t index = 0; index < entries_.size(); ++index) {
        const auto& entry = entries_[index];
        const auto stream = streams->GetStream(entry.streamId);
        if (!stream || !stream->IsPublisher() || stream->IsPoppedOut()) {
            continue;
        }
        const int visibleIndex = k++;
        if (entry.streamId == streamId) {
            if (speakerChange && visibleIndex < visible) {
                // A speaker already in view stays where it is, and no signal is sent.
                return;
            }
            target = index;
            if (type == ReorderType::PutBack) {
                continue;
            }
        }
        switch (type) {
        case ReorderType::Move:
            if (entry.streamId == otherId) {
                destination = index;
            }
            break;
        case ReorderType::Pin:
        case ReorderType::Unpin:
        case ReorderType::PutBack:
            // The first unpinned incoming participant marks the end of the pinned group. Pin flags
            // change only after the scan, so an entry being pinned can be its own destination and
            // then does not move.
            if (!destination && stream->GetStreamDirection() == StreamDirection::Incoming && !stream->IsContentStream()
                && !entry.pinned && entry.streamId != promoted_) {
                destination = index;
            }
            break;
        case ReorderType::ActiveSpeaker:
        case ReorderType::PinnedActiveSpeaker: {
            const bool candidate = stream->GetStreamDirection() == StreamDirection::Incoming && stream->IsParticipant()
                && visibleIndex < visible;
            if (!candidate || !(entry.lastActiveSpeakerTime < oldest)) {
                break;
            }
            const bool speakerPinned = type == ReorderType::PinnedActiveSpeaker;
            if (entry.pinned == speakerPinned) {
                // Lowering oldest at each match leaves the participant that spoke least recently:
                // times 5, 2 and 9 choose the second. On a tie the earlier entry stays chosen.
                oldest = entry.lastActiveSpeakerTime;
                destination = index;
            } else if (type == ReorderType::ActiveSpeaker && visibleIndex + 1 == visible) {
                // An unpinned speaker takes the last visible slot from a pinned participant.
                // Recording it makes the end of this method insert instead of swap, and lets the
                // next speaker change put it back.
                promoted_ = streamId;
                destination = index;
            }
            break;
        }
        }
    }
    if (!target && type == ReorderType::Unpin) {
        // A stream outside the viewer order (popped out, not publishing) still loses its pin.
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const auto& entry) { return entry.streamId == streamId; });
        if (found != entries_.end() && found->pinned) {
            found->pinned = false;
            Q_EMIT StreamsChanged();
        }
        return;
    }
    if (!target) {
        return;
    }
    if (type == ReorderType::Pin) {
        entries_[*target].pinned = true;
    } else if (type == ReorderType::Unpin) {
        entries_[*target].pinned = false;
    } else if (type == ReorderType::Move && destination) {
        // Dropped on a pinned entry the stream becomes pinned, and on an unpinned one it loses its
        // pin, so the pinned entries stay together.
        entries_[*target].pinned = entries_[*destination].pinned;
    }
    if (speakerChange && destination && promoted_.empty()) {
        // A swap leaves all other entries in place, and each of the two keeps its own pin and
        // speaking time.
        std::swap(entries_[*target], entries_[*destination]);
        Q_EMIT StreamsChanged();
        return;
    }
    const StreamsOrderingHandlerItem moved = entries_[*target];
    if (!destination) {
        // Unpinning P1 when P2 is pinned too and no one else is there comes here: [P1, P2] becomes
        // [P2, P1].
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*target));
        entries_.push_back(moved);
    } else if (*destination > *target) {
        // The entry ends up at the destination index and those between move one place forward:
        // index 1 to 3 in [a, b, c, d] gives [a, c, d, b].
        std::rotate(entries_.begin() + static_cast<std::ptrdiff_t>(*target),
                    entries_.begin() + static_cast<std::ptrdiff_t>(*target) + 1,
                    entries_.begin() + static_cast<std::ptrdiff_t>(*destination) + 1);
    } else if (*destination < *target) {
        // The opposite direction: index 3 to 1 in [a, b, c, d] gives [a, d, b, c].
        std::rotate(entries_.begin() + static_cast<std::ptrdiff_t>(*destination),
                    entries_.begin() + static_cast<std::ptrdiff_t>(*target),
                    entries_.begin() + static_cast<std::ptrdiff_t>(*target) + 1);
    }
    Q_EMIT StreamsChanged();
}

void StreamsOrderingHandler::SetMainViewerLayoutController(MainViewerLayoutController* controller)
{
    layoutController_ = controller;
    if (controller) {
        // The unique connection keeps a repeated call with the same controller from relaying its
        // signal twice.
        connect(controller, &MainViewerLayoutController::maxThumbnailsCountChanged, this,
                &StreamsOrderingHandler::maxThumbnailsCountChanged, Qt::UniqueConnection);
    }
}

int StreamsOrderingHandler::GetMaxThumbnailsCount() const
{
    // Zero before a controller is set and after it is destroyed, as the QPointer then reads null.
    return layoutController_ ? layoutController_->GetMaxThumbnailsCount() : 0;
}

void StreamsOrderingHandler::VisibleThumbnailsCountChanged(int visibleThumbnails)
{
    // Only stored: the order is left alone until a later speaker change compares against the new
    // count.
    visibleThumbnails_ = visibleThumbnails;
}
