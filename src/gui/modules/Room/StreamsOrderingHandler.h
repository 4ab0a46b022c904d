#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

namespace Halvoren {
class StreamIdentifier;
}

class MainViewerLayoutController;
class RoomStreamList;
class StreamItem;

struct StreamsOrderingHandlerItem {
    std::string streamId;
    bool pinned = false;
    std::chrono::steady_clock::time_point lastActiveSpeakerTime;
};

// The viewer order of a room's streams: the local camera first, the user's own content next, other
// content before remote participants; pinned participants gather ahead; drags move a stream to
// another's place; an active speaker out of view changes places with the visible participant that
// spoke least recently. It reads the room's stream list, and does nothing once the list has gone with
// its room. GUI thread; mutex_ (recursive, so that a receiver of StreamsChanged may read back) guards
// entries_ and promoted_, and is taken before the room's streams lock.
class StreamsOrderingHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(int maxThumbnailsCount READ GetMaxThumbnailsCount NOTIFY maxThumbnailsCountChanged)
public:
    enum class ReorderType : int {
        Move = 0,
        Pin = 1,
        Unpin = 2,
        ActiveSpeaker = 3,
        PinnedActiveSpeaker = 4,
        PutBack = 5,
    };

    // Whether a stream is the local user's own, as the room decides it.
    using Ownership = std::function<bool(const Halvoren::StreamIdentifier& stream)>;

    StreamsOrderingHandler(const RoomStreamList& streams, Ownership ownedByUser);

    std::vector<StreamsOrderingHandlerItem> GetOrderedStreams() const;
    void AddStream(std::shared_ptr<StreamItem> item);
    void RemoveStream(const std::string& streamId);
    void PinStream(const std::string& streamId) { ReorderStreams(streamId, ReorderType::Pin, {}); }
    void UnpinStream(const std::string& streamId) { ReorderStreams(streamId, ReorderType::Unpin, {}); }
    bool IsStreamPinned(const std::string& streamId) const;
    void ReorderItem(const std::string& streamId, const std::string& otherId)
    {
        ReorderStreams(streamId, ReorderType::Move, otherId);
    }
    void ReorderStreams(const std::string& streamId, ReorderType type, const std::string& otherId);
    void SetMainViewerLayoutController(MainViewerLayoutController* controller);
    int GetMaxThumbnailsCount() const;

public Q_SLOTS:
    void OnActiveSpeakerChanged(const std::string& activeSpeaker, const std::string& previousActiveSpeaker);
    void VisibleThumbnailsCountChanged(int visibleThumbnails);

Q_SIGNALS:
    void StreamsChanged();
    void maxThumbnailsCountChanged();

private:
    const RoomStreamList* Streams() const;

    mutable std::recursive_mutex mutex_;
    std::vector<StreamsOrderingHandlerItem> entries_;
    const QPointer<const RoomStreamList> streams_;
    const Ownership ownedByUser_;
    QPointer<MainViewerLayoutController> layoutController_;
    int visibleThumbnails_ = 0;
    std::string promoted_;
};
