/*
 * Probes the known sources on a thread of its own and reports those that answer to the registered
 * listeners. Adding a listener starts the thread if it is not running, and removing the last one
 * stops it; in between, each pass rebuilds found_ under mutex_ and then publishes it.
 * GetSourceWithID answers from that same list, so it finds nothing before a pass has run.
 */
#include "capture/editor/OVLSourceManager.h"

#include <chrono>

#include "capture/editor/OVLSource.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {
const std::string kCategory = "OVLSourceManager";
constexpr auto kProbeInterval = std::chrono::milliseconds(500);
} // namespace

std::shared_ptr<OVLSourceManager> OVLSourceManager::Instance()
{
    static const auto instance = std::make_shared<OVLSourceManager>();
    return instance;
}

std::vector<OVLSourceInfo> OVLSourceManager::KnownSources(const std::string& channelPrefix)
{
    return {{channelPrefix + "OVL-Avid", kOVLSourceAvid, "OVL from Avid Media Composer", {}},
            {channelPrefix + "OVL-PremierePro", kOVLSourcePremierePro, "OVL from Premiere Pro", {}},
            {channelPrefix + "OVL-Test", kOVLSourceTest, "OVL test source", {}}};
}

// Waits for a pass under way, as UpdateSources holds mutex_ throughout.
void OVLSourceManager::SetChannelPrefix(const std::string& channelPrefix)
{
    std::lock_guard lock(mutex_);
    known_ = KnownSources(channelPrefix);
    found_.clear();
}

OVLSourceManager::OVLSourceManager(std::vector<OVLSourceInfo> known)
    : known_(std::move(known))
{
}

OVLSourceManager::~OVLSourceManager()
{
    StopSourceDiscovery();
}

uint64_t OVLSourceManager::AddSourcesListener(const std::shared_ptr<OVLSourceListenerInterface>& listener)
{
    const auto id = reinterpret_cast<uint64_t>(listener.get());
    {
        std::lock_guard lock(mutex_);
        listeners_.emplace(id, listener);
    }
    StartSourceDiscovery();
    return id;
}

void OVLSourceManager::RemoveSourcesListener(uint64_t id)
{
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        // An unknown id erases nothing and so never stops discovery. The stop itself comes after
        // the lock is released, because the thread being joined may need mutex_ to finish its
        // pass.
        last = listeners_.erase(id) > 0 && listeners_.empty();
    }
    if (last)
        StopSourceDiscovery();
}

void OVLSourceManager::StartSourceDiscovery()
{
    if (running_.exchange(true)) {
        // Gives a listener added to a running discovery the present list at once; the other
        // listeners are called again too.
        PublishSources();
        return;
    }
    // A thread that ended with an earlier stop is joined there; none is left here.
    thread_ = std::thread(&OVLSourceManager::WatchSources, this);
}

void OVLSourceManager::StopSourceDiscovery()
{
    if (!running_.exchange(false))
        return;
    {
        // running_ changes outside wakeMutex_, so passing through the lock ensures that the thread
        // is either already waiting, and gets the notify, or has yet to test running_. Without
        // this the notify could fall between test and sleep, and the join would last up to a whole
        // interval.
        std::lock_guard lock(wakeMutex_);
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        try {
            thread_.join();
        } catch (const std::exception& error) {
            LOG(Logger::Error, kCategory, "Error stopping discovery thread: %s", error.what());
        }
    }
}

std::optional<OVLSourceInfo> OVLSourceManager::GetSourceWithID(const std::string& id)
{
    std::lock_guard lock(mutex_);
    for (const auto& source : found_)
        if (source.id == id)
            return source;
    return std::nullopt;
}

bool OVLSourceManager::ProbeSource(OVLSourceInfo& source)
{
    // A new reader for each probe starts with a zero stamp, so earlier passes do not affect what
    // it takes; only the metadata channel gets opened.
    OVLSource probe(source.id, source.type);
    return probe.ReceiveStreamMetadata(source.metadata);
}

void OVLSourceManager::UpdateSources()
{
    std::lock_guard lock(mutex_);
    found_.clear();
    for (const auto& known : known_) {
        auto entry = known;
        if (ProbeSource(entry))
            found_.push_back(std::move(entry));
    }
}

void OVLSourceManager::PublishSources()
{
    std::lock_guard lock(mutex_);
    // mutex_ is recursive, so a listener can call GetSourceWithID from within its call.
    for (const auto& [id, listener] : listeners_)
        listener->OnSourcesUpdated(found_);
}

void OVLSourceManager::WatchSources()
{
    UpdateSources();
    PublishSources();
    while (running_) {
        {
            std::unique_lock lock(wakeMutex_);
            wake_.wait_for(lock, kProbeInterval, [this] { return !running_; });
        }
        if (!running_)
            break;
        UpdateSources();
        PublishSources();
    }
}

} // namespace Halvoren
