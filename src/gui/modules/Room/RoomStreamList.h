#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>

class RoomInformation;
class StreamItem;

// The room's streams by key: the list the room model keeps as the core reports streams coming and
// going, with the look-ups and counts the panels use. Owned by the room model.
//
// Threads: changed on the GUI thread; the look-ups may be called from any thread and take
// streamsMutex_, which is never held while an item is called or a signal emitted.
class RoomStreamList : public QObject {
    Q_OBJECT
public:
    // The information names the local user and their stream.
    explicit RoomStreamList(const RoomInformation& information);
    ~RoomStreamList() override;

    // False (and logged) when a stream of the key is there already.
    bool Insert(const std::shared_ptr<StreamItem>& item);
    void Erase(const std::string& streamId);
    // Empties the list; the items are released by the caller, outside the lock.
    std::unordered_map<std::string, std::shared_ptr<StreamItem>> TakeAll();

    std::shared_ptr<StreamItem> GetStream(const std::string& streamId) const;
    std::vector<std::shared_ptr<StreamItem>> GetStreams() const;
    bool HasStream(const std::string& streamId) const;
    std::shared_ptr<StreamItem> GetLocalParticipantStream() const;
    std::shared_ptr<StreamItem> GetDAMStream(const std::string& coreId) const;
    std::shared_ptr<StreamItem> GetParticipantStreamForUser(const std::string& userId) const;
    // The local user's own name, else the name of the user's camera stream; empty when unknown.
    std::string GetDisplayNameForUser(const std::string& userId) const;
    int GetContentStreamCount() const;
    int GetParticipantCount() const;
    int GetActiveParticipantCount() const;
    int GetViewerCount() const;

Q_SIGNALS:
    // A participant's, or another (content) stream, came or went.
    void ParticipantListChanged();
    void ContentStreamListChanged();
    // The stage's primary stream changed (RoomStage::GetPrimaryStreamID); passed on from the room.
    void PrimaryStreamChanged(const std::string& primaryStream, const std::string& previousPrimaryStream);

private:
    const RoomInformation& information_;
    mutable std::mutex streamsMutex_;
    std::unordered_map<std::string, std::shared_ptr<StreamItem>> streams_;
};
