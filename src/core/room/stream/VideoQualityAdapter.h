#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "capture/VideoQualityAdaptation.h"
#include "room/DataChannelMessage.h"
#include "threading/ThreadPool.h"

namespace Halvoren {

// Sends the user's camera at full quality only while some peer shows it. It announces the camera
// streams this client shows ("stream-active-speaker-broadcast") and reads the other clients'
// announcements to keep the set of peers showing this client's camera, its observers; while that
// set is empty the camera capture scales to the adaptation's height and the room caps the bitrate.
//
// Threads: GetAdaptation and ConfigureOutboundBitRate on the capture's frame thread (observersMutex_
// shared; lastCap_ is theirs alone); OnDataChannelMessage, OnParticipantRemoved and
// UpdateAdaptiveStreams on the Qt thread (observersMutex_ exclusive for the update; lastRequested_ is
// theirs alone). Announcements leave in order from the one worker of sendPool_.
class VideoQualityAdapter : public VideoQualityAdaptationSource {
public:
    // What the adapter asks of the room; the room singleton's when not given.
    struct Room {
        std::function<bool(const std::string& text)> sendDataChannelMessage;
        std::function<void(const std::string& streamId, int bitrate)> configureBitrateCap;
        std::function<std::string()> userId;
    };

    VideoQualityAdapter(std::string streamId, VideoQualityAdaptation adaptation, Room room = {});
    ~VideoQualityAdapter() override;

    void OnDataChannelMessage(const DataChannelMessage& message);
    void OnParticipantRemoved(const std::string& streamId);
    void UpdateAdaptiveStreams(const std::string& current, const std::vector<std::string>& shown);
    void RequestActiveSpeakers(const std::vector<std::string>& streamIds);

    VideoQualityAdaptation GetAdaptation() override;
    // What the camera is reduced to while unobserved, observed or not.
    const VideoQualityAdaptation& GetTargetAdaptation() const { return adaptation_; }
    void ConfigureOutboundBitRate(int32_t requested) override;

    std::set<std::string> GetObservers() const;

private:
    const std::string streamId_;
    const VideoQualityAdaptation adaptation_;
    Room room_;
    std::vector<std::string> lastRequested_;
    std::set<std::string> observers_;
    mutable std::shared_mutex observersMutex_;
    int32_t lastCap_ = 0;
    ThreadPool sendPool_;
};

} // namespace Halvoren
