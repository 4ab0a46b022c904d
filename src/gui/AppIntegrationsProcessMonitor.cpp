#include "AppIntegrationsProcessMonitor.h"

namespace {

AppIntegrationsProcessMonitor* monitorInstance = nullptr;
std::mutex creationMutex;

// The monitor of this platform, over the X11 window list.
class X11ProcessMonitor final : public AppIntegrationsProcessMonitor {
public:
    ~X11ProcessMonitor() override { Stop(); }
    std::vector<std::pair<AppIntegrationType, std::int64_t>> PollProcesses() override
    {
        return ChooseWindows(AppIntegrationsProcessMonitorX11::WindowList());
    }
};

} // namespace

QString AppNameForIntegration(AppIntegrationType type)
{
    return type == AppIntegrationType::DavinciResolve ? QStringLiteral("davinci resolve") : QStringLiteral("flame");
}

void AppIntegrationsProcessMonitorListener::OnProcessUpdated(const AppIntegrationWindowMap& map)
{
    if (&map == &windows)
        return;
    std::lock_guard guard(lock);
    windows = map;
}

int AppIntegrationsProcessMonitorListener::WindowIdForIntegration(AppIntegrationType type) const
{
    std::lock_guard guard(lock);
    const auto it = windows.find(type);
    return it == windows.end() ? -1 : static_cast<int>(static_cast<std::uint32_t>(it->second));
}

AppIntegrationsProcessMonitor* AppIntegrationsProcessMonitor::GetInstance()
{
    std::lock_guard guard(creationMutex);
    if (!monitorInstance)
        monitorInstance = new X11ProcessMonitor();
    return monitorInstance;
}

void AppIntegrationsProcessMonitor::DestroyInstance()
{
    std::lock_guard guard(creationMutex);
    delete std::exchange(monitorInstance, nullptr);
}

AppIntegrationsProcessMonitor::AppIntegrationsProcessMonitor(std::chrono::milliseconds pollInterval)
    : interval(pollInterval)
{
}

AppIntegrationsProcessMonitor::~AppIntegrationsProcessMonitor()
{
    Stop();
}

void AppIntegrationsProcessMonitor::Stop()
{
    enabled = false;
    UpdateMonitoringStatus();
}

void AppIntegrationsProcessMonitor::EnableMonitoring()
{
    enabled = true;
    UpdateMonitoringStatus();
}

void AppIntegrationsProcessMonitor::DisableMonitoring()
{
    enabled = false;
    UpdateMonitoringStatus();
}

bool AppIntegrationsProcessMonitor::Subscribe(const std::shared_ptr<AppIntegrationsProcessMonitorListenerInterface>& listener)
{
    const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(listener.get()));
    bool added = false;
    {
        std::lock_guard guard(mutex);
        if (!listeners.count(key)) {
            listeners.emplace(key, listener);
            added = true;
            if (monitoring)
                listener->OnProcessUpdated(windows);
        }
    }
    UpdateMonitoringStatus();
    return added;
}

bool AppIntegrationsProcessMonitor::Unsubscribe(std::uint64_t key)
{
    std::shared_ptr<AppIntegrationsProcessMonitorListenerInterface> released;
    bool erased = false;
    {
        std::lock_guard guard(mutex);
        const auto it = listeners.find(key);
        if (it != listeners.end()) {
            // Released after the lock: the listener's destructor may run here.
            released = std::move(it->second);
            listeners.erase(it);
            erased = true;
        }
    }
    UpdateMonitoringStatus();
    return erased;
}

void AppIntegrationsProcessMonitor::UpdateMonitoringStatus()
{
    std::unique_lock guard(mutex);
    if (enabled) {
        const bool wanted = !listeners.empty();
        guard.unlock();
        if (wanted == monitoring)
            return;
        monitoring.exchange(wanted);
        if (wanted) {
            guard.lock();
            windows.clear();
            pollingThread = std::thread(&AppIntegrationsProcessMonitor::ProcessPollster, this);
            return;
        }
        StopSequence();
        return;
    }
    guard.unlock();
    if (!monitoring.exchange(false))
        return;
    StopSequence();
}

void AppIntegrationsProcessMonitor::StopSequence()
{
    wakeUp.notify_one();
    if (pollingThread.joinable())
        pollingThread.join();
    std::lock_guard guard(mutex);
    windows.clear();
}

void AppIntegrationsProcessMonitor::ProcessPollster()
{
    if (!monitoring)
        return;
    while (enabled) {
        const auto found = PollProcesses();
        std::unique_lock guard(mutex);
        bool changed = false;
        for (const AppIntegrationType type : AppIntegrationTypes) {
            const auto pair = std::find_if(found.begin(), found.end(), [type](const auto& p) { return p.first == type; });
            const auto known = windows.find(type);
            if (known != windows.end()) {
                // A changed window shows as one pass without the application, then the new window.
                if (pair == found.end() || pair->second != known->second) {
                    windows.erase(known);
                    changed = true;
                }
            } else if (pair != found.end()) {
                windows.emplace(type, pair->second);
                changed = true;
            }
        }
        if (changed) {
            for (const auto& [key, listener] : listeners) {
                const auto keep = listener;
                keep->OnProcessUpdated(windows);
            }
        }
        // No predicate: a stop, or a spurious wake-up, only starts the next check early.
        if (monitoring)
            wakeUp.wait_for(guard, interval);
        guard.unlock();
        if (!monitoring)
            break;
    }
}

std::vector<std::pair<AppIntegrationType, std::int64_t>>
AppIntegrationsProcessMonitor::ChooseWindows(const std::vector<WindowInfo>& list)
{
    std::vector<std::pair<AppIntegrationType, std::int64_t>> chosen;
    for (const AppIntegrationType type : AppIntegrationTypes) {
        const QString pattern = AppNameForIntegration(type);
        const WindowInfo* best = nullptr;
        for (const WindowInfo& window : list) {
            if (window.width <= 0 || window.height <= 0 || window.title.isEmpty())
                continue;
            if (!window.owner.contains(pattern, Qt::CaseInsensitive))
                continue;
            if (!best || window.width * window.height > best->width * best->height)
                best = &window;
        }
        if (best)
            chosen.emplace_back(type, best->number);
    }
    return chosen;
}
