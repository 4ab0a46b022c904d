#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <QString>

#include "AppIntegrationsProcessMonitorX11.h"

// The editing applications whose windows the live room offers to stream.
enum class AppIntegrationType : std::int32_t {
    DavinciResolve = 0,
    AutodeskFlame = 1,
};
inline constexpr AppIntegrationType AppIntegrationTypes[] = {AppIntegrationType::DavinciResolve,
                                                             AppIntegrationType::AutodeskFlame};
// Lower case; an owner whose name contains it, in any case, is that application.
QString AppNameForIntegration(AppIntegrationType type);

using AppIntegrationWindowMap = std::map<AppIntegrationType, std::int64_t>;

class AppIntegrationsProcessMonitorListenerInterface {
public:
    virtual ~AppIntegrationsProcessMonitorListenerInterface() = default;
    // On the polling thread (or the subscriber's) with the monitor's lock held: must not call the monitor.
    virtual void OnProcessUpdated(const AppIntegrationWindowMap& windows) = 0;
};

// Keeps the last map it was told; the GUI thread asks it at any rate under its own lock only.
class AppIntegrationsProcessMonitorListener : public AppIntegrationsProcessMonitorListenerInterface {
public:
    void OnProcessUpdated(const AppIntegrationWindowMap& windows) override;
    // The low 32 bits of the window number, -1 when the application is not present.
    int WindowIdForIntegration(AppIntegrationType type) const;

private:
    mutable std::mutex lock;
    AppIntegrationWindowMap windows;
};

// Watches, on one polling thread for the whole process, for the windows of the editing applications
// and tells its listeners when the set changed. The thread runs exactly while monitoring is enabled and
// a listener is subscribed. The caller's thread (the GUI thread) enables, disables, subscribes and
// unsubscribes; the polling thread polls and notifies. `mutex` guards both maps and is held while
// listeners are told (lock order: monitor, then listener); the flags are atomics. Stopping joins the
// thread, so it can block for up to one poll interval.
class AppIntegrationsProcessMonitor {
public:
    // The process's monitor, made on first use over the X11 window list (AppIntegrationsProcessMonitorX11).
    static AppIntegrationsProcessMonitor* GetInstance();
    static void DestroyInstance();

    virtual ~AppIntegrationsProcessMonitor();

    void EnableMonitoring();
    void DisableMonitoring();
    // Keyed by the listener's address; false when it was already subscribed.
    bool Subscribe(const std::shared_ptr<AppIntegrationsProcessMonitorListenerInterface>& listener);
    bool Unsubscribe(std::uint64_t key);

    // The applications present now, each with its largest titled window: at most one pair a type,
    // ascending by type.
    virtual std::vector<std::pair<AppIntegrationType, std::int64_t>> PollProcesses() = 0;

    using WindowInfo = AppIntegrationWindowInfo;
    // The choice rule over a window list in the window system's order: untitled and empty windows are
    // skipped; of each application's windows the largest by area wins, the first among equals.
    static std::vector<std::pair<AppIntegrationType, std::int64_t>> ChooseWindows(const std::vector<WindowInfo>& windows);

protected:
    explicit AppIntegrationsProcessMonitor(std::chrono::milliseconds interval = std::chrono::seconds(1));
    // Subclasses stop the thread in their own destructor, before their PollProcesses goes away.
    void Stop();

private:
    void UpdateMonitoringStatus();
    void StopSequence();
    void ProcessPollster();

    std::atomic<bool> enabled{false};
    std::atomic<bool> monitoring{false};
    std::thread pollingThread;
    std::mutex mutex;
    std::condition_variable wakeUp;
    AppIntegrationWindowMap windows;
    std::map<std::uint64_t, std::shared_ptr<AppIntegrationsProcessMonitorListenerInterface>> listeners;
    const std::chrono::milliseconds interval;
};
