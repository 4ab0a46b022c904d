#pragma once

#include <map>
#include <memory>
#include <string>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MainWindowServices;
class ParticipantListItemController;
class StreamController;
class StreamItem;
class RoomModeration;
class RoomStreamList;
class StreamsOrderingHandler;
class WaitingParticipantListController;

// The participant panel's item: a row per stream of the room in three columns (publishing
// participants, content streams, viewers) in the ordering handler's viewer order, and the counts
// the section headers show. Rows are kept by stream id and reused, so a new order only moves them;
// a stream that changes column gets a new row there. The panel owns its rows and their tile
// controllers. While the panel is closed, rows that hold a tile can be made one a turn of the event
// loop, so that frames are drawn between them; made at once again, those still to come are made then.
// GUI thread only.
class ParticipantListController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int participantCount READ GetParticipantCount NOTIFY ParticipantListChanged)
    Q_PROPERTY(int activeParticipantCount READ GetActiveParticipantCount NOTIFY ParticipantListChanged)
    Q_PROPERTY(int viewerCount READ GetViewerCount NOTIFY ParticipantListChanged)
    Q_PROPERTY(int contentStreamCount READ GetContentStreamCount NOTIFY ParticipantListChanged)
public:
    explicit ParticipantListController(QQuickItem* parent = nullptr);
    ~ParticipantListController() override;

    // The room's stream list, whose rows and counts the panel shows, and its moderation, for the
    // panel's waiting list.
    void SetRoom(const std::shared_ptr<RoomStreamList>& streams, const std::shared_ptr<RoomModeration>& moderation);
    // Rows are made in this window's engine; without one, in the panel's own.
    void SetMainWindow(std::weak_ptr<MainWindowServices> window) { mainWindow_ = std::move(window); }
    // How new rows with a tile are made: all at once, or one a turn while nobody looks at the panel.
    enum class RowMaking { Now, InSlices };
    void SetStreamsOrderingHandler(std::shared_ptr<StreamsOrderingHandler> handler, RowMaking making = RowMaking::Now);
    void SetRowMaking(RowMaking making);
    // Rows with a tile still to be made, one a turn.
    int GetRowsUnderway() const { return rowsUnderway_; }

    int GetParticipantCount() const;
    int GetActiveParticipantCount() const;
    int GetViewerCount() const;
    int GetContentStreamCount() const;

    bool IsOpen() const;
    void ToggleParticipantList(bool open);
    void ToggleParticipantList();

    // The rows by stream id, for whoever reads the panel.
    const std::map<std::string, QPointer<ParticipantListItemController>>& GetPublisherRows() const { return publishers_; }
    const std::map<std::string, QPointer<ParticipantListItemController>>& GetContentRows() const { return contents_; }
    const std::map<std::string, QPointer<QQuickItem>>& GetViewerRows() const { return viewers_; }
    WaitingParticipantListController* GetWaitingList() const { return waitingList_.data(); }

public Q_SLOTS:
    void OnStreamsChanged();

Q_SIGNALS:
    void ParticipantListChanged();
    void RoomModeChanged();

private:
    // The row's tile, made now; null when this turn has made its one tile already (counted as underway).
    StreamController* MakeTile(QQmlEngine* engine, const std::shared_ptr<StreamItem>& stream, bool& madeOne);

    std::weak_ptr<RoomStreamList> streams_;
    std::weak_ptr<MainWindowServices> mainWindow_;
    std::shared_ptr<StreamsOrderingHandler> orderingHandler_;
    QPointer<QQuickItem> publishersColumn_;
    QPointer<QQuickItem> contentStreamsColumn_;
    QPointer<QQuickItem> viewersColumn_;
    QPointer<WaitingParticipantListController> waitingList_;
    std::map<std::string, QPointer<ParticipantListItemController>> publishers_;
    std::map<std::string, QPointer<ParticipantListItemController>> contents_;
    std::map<std::string, QPointer<QQuickItem>> viewers_;
    RowMaking making_ = RowMaking::Now;
    int rowsUnderway_ = 0;
    bool updateQueued_ = false;
};
