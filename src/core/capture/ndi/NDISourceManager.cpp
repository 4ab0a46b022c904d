/*
 * Discovers network sources on a background thread and passes the list to registered listeners.
 * The first listener starts the thread and removing the last one stops it, while the finder is
 * kept for the next start. Publications and name look-ups both read the finder's list under
 * mutex_. NDIInstance starts the driver before making the single manager and drops its manager
 * before stopping the driver.
 */
#include "capture/ndi/NDISourceManager.h"

#include "capture/ndi/NDIRuntime.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {
const std::string kCategory = "NDISourceManager";
constexpr uint32_t kWaitMs = 300;
std::shared_ptr<NDISourceManager> instanceManager;
const HalvorenNDIDriverTable* instanceDriver = nullptr;
} // namespace

NDISourceManager::NDISourceManager(const HalvorenNDIDriverTable* driver)
    : driver_(driver)
{
}

NDISourceManager::~NDISourceManager()
{
    // This joins a running thread; the join below covers one that ended by itself without a
    // finder. The finder goes last because the thread waits on it.
    StopSourceDiscovery();
    if (thread_.joinable())
        thread_.join();
    if (finder_)
        driver_->findDestroy(finder_);
}

uint64_t NDISourceManager::AddSourcesListener(const std::shared_ptr<NDISourceListenerInterface>& listener)
{
    // The address serves as the id, so adding the same listener twice keeps one entry, and one
    // removal ends both.
    const auto id = reinterpret_cast<uint64_t>(listener.get());
    {
        std::lock_guard lock(mutex_);
        listeners_.emplace(id, listener);
    }
    StartSourceDiscovery();
    return id;
}

void NDISourceManager::RemoveSourcesListener(uint64_t id)
{
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        // An unknown id erases nothing and therefore does not stop the discovery.
        last = listeners_.erase(id) > 0 && listeners_.empty();
    }
    // The discovery thread takes mutex_ to publish: join only once it is released.
    if (last)
        StopSourceDiscovery();
}

void NDISourceManager::StartSourceDiscovery()
{
    // When discovery already runs, a new listener gets the list at once, and so do all the others.
    if (running_.exchange(true)) {
        PublishSources();
        return;
    }
    // A thread that ended because the finder could not be made is joined before a new one starts.
    if (thread_.joinable())
        thread_.join();
    if (!finder_ && driver_)
        finder_ = driver_->findCreate();
    thread_ = std::thread(&NDISourceManager::UpdateSources, this);
}

void NDISourceManager::StopSourceDiscovery()
{
    if (!running_.exchange(false))
        return;
    if (thread_.joinable()) {
        try {
            thread_.join();
        } catch (const std::exception& error) {
            LOG(Logger::Error, kCategory, "Error stopping discovery thread: %s", error.what());
        }
    }
}

std::vector<NDISource> NDISourceManager::CurrentSources()
{
    std::vector<NDISource> sources;
    if (!finder_)
        return sources;
    // The caller holds mutex_, and the strings are copied because the driver's list is valid only
    // until its next list call.
    uint32_t count = 0;
    const HalvorenNDISource* list = driver_->findGetCurrentSources(finder_, &count);
    for (uint32_t i = 0; list && i < count; ++i) {
        const std::string url = list[i].url ? list[i].url : "";
        sources.push_back({url, url, list[i].name ? list[i].name : ""});
    }
    return sources;
}

std::optional<NDISource> NDISourceManager::GetSourceWithName(const std::string& name)
{
    std::lock_guard lock(mutex_);
    for (auto& source : CurrentSources())
        if (source.name == name)
            return source;
    return std::nullopt;
}

void NDISourceManager::PublishSources()
{
    std::lock_guard lock(mutex_);
    const auto sources = CurrentSources();
    std::string text;
    for (const auto& source : sources)
        text += " " + source.name + " (" + source.url + ");";
    LOG(Logger::Debug, kCategory, "Available sources:%s", text.c_str());
    for (const auto& [id, listener] : listeners_)
        listener->OnSourcesUpdated(sources);
}

void NDISourceManager::UpdateSources()
{
    if (!finder_) {
        // Clearing the flag lets the next start try again to create a finder.
        running_ = false;
        return;
    }
    // Publishes the initial list, since the loop reports only changes.
    PublishSources();
    while (running_)
        if (driver_->findWaitForSources(finder_, kWaitMs))
            PublishSources();
}

void NDIInstance::Create()
{
    if (instanceManager)
        return;
    instanceDriver = NDIRuntime::Driver();
    if (!instanceDriver || !instanceDriver->initialize())
        LOG(Logger::Error, "NDI", "Error initializing NDI SDK");
    // Without a driver a manager is still made; it finds no sources, so callers always receive
    // one.
    instanceManager = std::make_shared<NDISourceManager>(instanceDriver);
}

void NDIInstance::Destroy()
{
    if (!instanceManager)
        return;
    instanceManager.reset();
    if (instanceDriver)
        instanceDriver->destroy();
    instanceDriver = nullptr;
}

std::shared_ptr<NDISourceManager> NDIInstance::GetSourceManager()
{
    Create();
    return instanceManager;
}

} // namespace Halvoren
