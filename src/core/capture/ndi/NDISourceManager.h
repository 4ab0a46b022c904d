#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "capture/ndi/NDIDriver.h"

namespace Halvoren {

struct NDISource {
    std::string url;
    std::string ipAddress; // the driver keeps one address: the same text as url
    std::string name;
};

// Called on the discovery thread (or the thread adding a listener to a running discovery) with the
// current sources; must return quickly and must not remove itself.
class NDISourceListenerInterface {
public:
    virtual ~NDISourceListenerInterface() = default;
    virtual void OnSourcesUpdated(const std::vector<NDISource>& sources) = 0;
};

// Finds network sources with the driver's finder on a discovery thread while anyone listens and
// tells the listeners whenever the list changes. It keeps no list: every publication and look-up
// asks the finder. mutex_ (recursive) guards the listener table, every call into listeners and every
// read of the finder's list; the discovery thread is joined without it.
class NDISourceManager {
public:
    explicit NDISourceManager(const HalvorenNDIDriverTable* driver);
    ~NDISourceManager();
    NDISourceManager(const NDISourceManager&) = delete;
    NDISourceManager& operator=(const NDISourceManager&) = delete;

    uint64_t AddSourcesListener(const std::shared_ptr<NDISourceListenerInterface>& listener);
    void RemoveSourcesListener(uint64_t id);
    void StartSourceDiscovery();
    void StopSourceDiscovery();
    // Exact, case-sensitive match against the finder's current list.
    std::optional<NDISource> GetSourceWithName(const std::string& name);
    void PublishSources();

    const HalvorenNDIDriverTable* Driver() const { return driver_; }

private:
    void UpdateSources();
    std::vector<NDISource> CurrentSources();

    const HalvorenNDIDriverTable* driver_;
    void* finder_ = nullptr;
    std::recursive_mutex mutex_;
    std::unordered_map<uint64_t, std::shared_ptr<NDISourceListenerInterface>> listeners_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// The driver's process-wide start and the one source manager. Used from one thread at a time (the
// outgoing stream manager's).
class NDIInstance {
public:
    static void Create();
    static void Destroy();
    static std::shared_ptr<NDISourceManager> GetSourceManager();
};

} // namespace Halvoren
