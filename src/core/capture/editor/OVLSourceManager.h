#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "capture/editor/OVLTypes.h"

namespace Halvoren {

// Tells which editing applications publish through their channels: while anyone listens, a
// discovery thread probes every known source each 500 ms and hands the sources found to every
// listener after each pass.
// Threads: listeners are called on the discovery thread (or, when one is added to a running
// discovery, on the adding thread) with mutex_ held; mutex_ guards the known and found lists
// and the listener table, and Stop joins the thread without holding it. A listener must not remove itself
// from within its own call.
class OVLSourceManager {
public:
    static std::shared_ptr<OVLSourceManager> Instance();
    // The three sources every manager knows, in probing order; with a prefix their IDs, and so their
    // channels' names, start with it.
    static std::vector<OVLSourceInfo> KnownSources(const std::string& channelPrefix = {});

    explicit OVLSourceManager(std::vector<OVLSourceInfo> known = KnownSources());
    ~OVLSourceManager();
    OVLSourceManager(const OVLSourceManager&) = delete;
    OVLSourceManager& operator=(const OVLSourceManager&) = delete;

    // The listener's address is its id; an id already present keeps its first listener.
    uint64_t AddSourcesListener(const std::shared_ptr<OVLSourceListenerInterface>& listener);
    void RemoveSourcesListener(uint64_t id);

    void StartSourceDiscovery();
    void StopSourceDiscovery();

    // Probes the known sources under channels of this prefix from the next pass on (programs that run
    // side by side, such as tests, keep to channels of their own); the sources found so far are dropped.
    void SetChannelPrefix(const std::string& channelPrefix);

    std::optional<OVLSourceInfo> GetSourceWithID(const std::string& id);
    // Fills the entry's metadata from its source's newest record; false when there is none.
    static bool ProbeSource(OVLSourceInfo& source);
    void UpdateSources();
    void PublishSources();

private:
    void WatchSources();

    std::recursive_mutex mutex_;
    std::vector<OVLSourceInfo> known_;
    std::vector<OVLSourceInfo> found_;
    std::unordered_map<uint64_t, std::shared_ptr<OVLSourceListenerInterface>> listeners_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};

} // namespace Halvoren
