#pragma once

#include <map>
#include <memory>
#include <string>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MainWindow;
class ParticipantListItemController;
class StreamRoom;
class StreamsOrderingHandler;
class WaitingParticipantListController;

// The participant panel's item: a row per stream of the room in three columns (publishing
// participants, content streams, viewers) in the ordering handler's viewer order, and the counts
// the section headers show. Rows are kept by stream id and reused, so a new order only moves them;
// a stream that changes column gets a new row there. The panel owns its rows and their tile
// controllers. GUI thread only.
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

    void SetStreamRoom(const std::shared_ptr<StreamRoom>& room);
    // Rows are made in this window's engine; without one, in the panel's own.
    void SetMainWindow(std::weak_ptr<MainWindow> window) { mainWindow_ = std::move(window); }
    void SetStreamsOrderingHandler(std::shared_ptr<StreamsOrderingHandler> handler);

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
    std::weak_ptr<StreamRoom> room_;
    std::weak_ptr<MainWindow> mainWindow_;
    std::shared_ptr<StreamsOrderingHandler> orderingHandler_;
    QPointer<QQuickItem> publishersColumn_;
    QPointer<QQuickItem> contentStreamsColumn_;
    QPointer<QQuickItem> viewersColumn_;
    QPointer<WaitingParticipantListController> waitingList_;
    std::map<std::string, QPointer<ParticipantListItemController>> publishers_;
    std::map<std::string, QPointer<ParticipantListItemController>> contents_;
    std::map<std::string, QPointer<QQuickItem>> viewers_;
};
