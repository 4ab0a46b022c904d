/*
 * Stands in for the room's delegate in tests: most notifications become text events in one ordered
 * list, and queries get fixed answers. Notifications may come from other threads while a test
 * polls, so the recording methods and the getters that return copies share one mutex. An event is
 * the method's name, followed where useful by a colon and its arguments, and tests match on that
 * exact text. A second, smaller listener only counts being kicked or muted.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "room/DataChannelMessage.h"
#include "room/RoomStatusListener.h"
#include "room/VideoRoomDelegate.h"

namespace Halvoren::Test {

// A room delegate that records what the room core tells it, in order.
class FakeRoomDelegate : public VideoRoomDelegate {
public:
    // Inside each initializer's parentheses the name means the parameter, not the member, so the
    // arguments are moved into the fields.
    FakeRoomDelegate(std::string roomId, std::string userId, std::string primaryStreamId)
        : roomId(std::move(roomId)), userId(std::move(userId)), primaryStreamId(std::move(primaryStreamId))
    {
    }

    // Returns a copy made under the lock, so the caller can walk it while further events arrive.
    std::vector<std::string> Events() const
    {
        std::lock_guard lock(mutex);
        return events;
    }
    // Matches the whole event, arguments included: "OnConnectionStatusUpdate:7:ok" does not count
    // "OnConnectionStatusUpdate:7:issues", and the bare method name would count neither. The total
    // covers the object's whole life, as events are not cleared.
    int Count(const std::string& event) const
    {
        std::lock_guard lock(mutex);
        int count = 0;
        for (const auto& e : events)
            count += e == event ? 1 : 0;
        return count;
    }
    std::vector<DataChannelMessage> DataChannelMessages() const
    {
        std::lock_guard lock(mutex);
        return dataChannelMessages;
    }
    // Holds the IDs of the latest update only, and is empty before the first one.
    std::vector<std::string> LastParticipantList() const
    {
        std::lock_guard lock(mutex);
        return participants;
    }

    std::string GetRoomID() const override { return roomId; }
    std::string GetUserID() const override { return userId; }
    void RoomConnectionComplete() override { Record("RoomConnectionComplete"); }
    void RoomDoesNotExist() override { Record("RoomDoesNotExist"); }
    // Stores the list and its event under one lock, so whoever sees the event also finds a list at
    // least as new. It pushes directly because Record would lock the same non-recursive mutex
    // again. Two IDs give "ParticipantListUpdated:2"; the IDs themselves are read through
    // LastParticipantList.
    void ParticipantListUpdated(const std::vector<std::string>& streamIds) override
    {
        std::lock_guard lock(mutex);
        participants = streamIds;
        events.push_back("ParticipantListUpdated:" + std::to_string(streamIds.size()));
    }
    // Only the stream ID is recorded; the capture is not kept, so this object does not prolong its
    // life.
    void AddOutgoingStream(std::shared_ptr<StreamCapture>, const std::string& streamId, const std::string&) override
    {
        Record("AddOutgoingStream:" + streamId);
    }
    void AddIncomingStream(const std::string& streamId) override { Record("AddIncomingStream:" + streamId); }
    void OnIncomingStreamAdded(const std::string& streamId) override { Record("OnIncomingStreamAdded:" + streamId); }
    void AddDummyStream(const std::string& streamId, const std::string&) override { Record("AddDummyStream:" + streamId); }
    void RemoveStream(const std::string& streamId) override { Record("RemoveStream:" + streamId); }
    void StartOutgoingStreams() override { Record("StartOutgoingStreams"); }
    std::string GetPrimaryOutgoingStreamID() const override { return primaryStreamId; }
    std::string GetPrimaryOutgoingStreamName() const override { return primaryStreamName; }
    bool IsPrimaryOutgoingStreamUserCamera() const override { return true; }
    BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override { return BasicStreamSettings(); }
    // Leaves no event, like the other methods with an empty body, so Count cannot tell whether it
    // was called.
    void BroadcastLocalStreamState() override {}
    void OnStreamStopped(const std::string& streamId) override { Record("OnStreamStopped:" + streamId); }
    // False even for a stream whose addition was recorded, since the fake keeps no set of streams.
    bool HasStream(const std::string&) override { return false; }
    bool HasDAMStream(const std::string&, DAMIntegrationType) override { return false; }
    // With an empty userId this holds only for a stream whose owner ID is empty too.
    bool IsStreamOwnedByUser(const StreamIdentifier& identifier) override { return identifier.ownerID == userId; }
    // Gives the same name for any stream, whoever owns it.
    std::string GetDisplayNameOfStreamOwner(const std::string&) override { return primaryStreamName; }
    bool IsRoomAudioDisabled() const override { return false; }
    bool IsRoomAudioPlaybackMuted() const override { return false; }
    float GetRoomParticipantAudioPlaybackVolume() const override { return 1.0f; }
    float GetRoomStreamAudioPlaybackVolume() const override { return 1.0f; }
    bool IsRoomVideoDisabled() const override { return false; }
    void ProcessVideoSourceInfo(const VideoSourceInfo&) override {}
    VideoFrameCallback GetVideoFrameCallback(const std::string&) override { return {}; }
    AudioSampleCallback GetAudioSampleCallback(const std::string&) override { return {}; }
    AudioLevelsCallback GetAudioLevelsCallback(const std::string&) override { return {}; }
    void OnConnectionStatusUpdate(const std::string& streamId, bool issues) override
    {
        Record("OnConnectionStatusUpdate:" + streamId + (issues ? ":issues" : ":ok"));
    }
    void OnDataChannelOpened(const std::string& streamId, bool open) override
    {
        Record("OnDataChannelOpened:" + streamId + (open ? ":open" : ":closed"));
    }
    // The message and its event are added under one lock, so a test that has counted the event
    // finds the message in the list. The event names only the stream; text and participant are in
    // the stored message.
    void OnDataChannelMessage(const DataChannelMessage& message) override
    {
        std::lock_guard lock(mutex);
        dataChannelMessages.push_back(message);
        events.push_back("OnDataChannelMessage:" + message.streamId);
    }
    void OnConnectivityStatsUpdate(const Backend::ConnectivityStatsEntity&) override {}
    // A start with time 5 is recorded as "RecordingStateChanged:true:5".
    void RecordingStateChanged(bool recording, int64_t startTime) override
    {
        Record("RecordingStateChanged:" + std::string(recording ? "true" : "false") + ":" + std::to_string(startTime));
    }
    void RecordingAgentPresenceChanged(bool present) override
    {
        Record(std::string("RecordingAgentPresenceChanged:") + (present ? "true" : "false"));
    }

    std::string roomId;
    std::string userId;
    std::string primaryStreamId;
    std::string primaryStreamName = "Tester";
    std::vector<DataChannelMessage> dataChannelMessages;

private:
    // Takes the lock itself, so it must not be called with the mutex already held.
    void Record(const std::string& event)
    {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }

    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::string> participants;
};

// Counts the room-status notifications it gets.
class CountingStatusListener : public RoomStatusListener {
public:
    void OnKickedFromRoom() override { ++kicked; }
    void OnMuted() override { ++muted; }
    int kicked = 0;
    int muted = 0;
};

} // namespace Halvoren::Test
