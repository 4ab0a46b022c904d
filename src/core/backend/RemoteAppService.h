#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <QDeadlineTimer>
#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QPromise>

#include "backend/SidecarType.h"

namespace Halvoren::HTTP {
class Client;
}

namespace Halvoren::Backend {

class RemoteApp;
class Sidecar;

// Runs remote applications (a remote browser) in cloud sidecars and keeps the room's remote
// applications by remote-app ID, which is their sidecar's ID.
//
// A start: one pending at a time (hasPendingRemoteApp, exchanged atomically); a sidecar is
// provisioned, polled on "/healthz" every second until it answers, configured, its WebSocket
// opened, and "/apps/start" posted with the room's signalling URL and the account's stream key.
// The start's future completes when the application's stream is in the room
// (RegisterRemoteAppConnected), whether the stream registered before or after the start reply;
// a deadline (60 s from the call) stops an application whose stream never came. A start that fails
// after its sidecar was provisioned destroys it. Stopping asks the sidecar to stop the application
// and then has the service destroy the sidecar, whatever the sidecar answered.
//
// Threads: the service, its registry, its timers and every Sidecar and RemoteApp live on the main
// thread, where the HTTP replies complete. pendingRemoteAppMutex guards the pending start's ID and
// the completion of its promise; continuations of the returned future run with it held.
class RemoteAppService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStartDeadline{60000};
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    static constexpr int kHealthTimeoutMs = 5000;

    static std::shared_ptr<RemoteAppService> Instance();
    RemoteAppService();
    ~RemoteAppService() override;

    // Test-only: shorter waits.
    static void SetStartDeadlineForTesting(std::chrono::milliseconds deadline);
    static void SetPollIntervalForTesting(std::chrono::milliseconds interval);
    static std::chrono::milliseconds StartDeadline();
    static std::chrono::milliseconds PollInterval();

    // Who the local user is, for ownership; the room sets it.
    void SetLocalUserIDSource(std::function<std::string()> source);
    std::string GetLocalUserID() const;

    std::shared_ptr<RemoteApp> GetRemoteApp(const std::string& remoteAppID) const;
    std::shared_ptr<RemoteApp> AddRemoteApp(const std::string& remoteAppID, std::shared_ptr<Sidecar> sidecar,
                                            const std::string& applicationKind);
    void RegisterRemoteAppConnected(const std::string& remoteAppID, const std::string& roomID);
    void RegisterRemoteAppDisconnected(const std::string& remoteAppID);
    QFuture<void> StopRemoteApp(const std::string& remoteAppID);
    QFuture<void> StopRemoteAppOnSidecar(std::shared_ptr<RemoteApp> remoteApp);
    void FinishPendingRemoteAppPromise();

    QFuture<std::shared_ptr<Sidecar>> StartSidecar(const std::string& roomID, SidecarType type);
    QFuture<std::shared_ptr<Sidecar>> GetSidecar(const std::string& roomID, const std::string& sidecarID);
    QFuture<void> ConfigureSidecar(std::shared_ptr<Sidecar> sidecar);
    QFuture<void> DestroySidecar(std::shared_ptr<Sidecar> sidecar);
    QFuture<bool> CheckSidecarAvailability(std::shared_ptr<Sidecar> sidecar);
    void PollSidecarAvailability(std::shared_ptr<Sidecar> sidecar, std::shared_ptr<QPromise<void>> wait);
    QFuture<void> AwaitSidecarAvailable(std::shared_ptr<Sidecar> sidecar);

    QFuture<std::string> StartRemoteAppOnSidecar(std::shared_ptr<Sidecar> sidecar, const std::string& remoteAppName,
                                                 const std::string& displayName, const std::string& applicationKind,
                                                 const QJsonObject& application, bool disableBrowserHotkeys);
    QFuture<std::string> StartRemoteApp(const std::string& roomID, SidecarType type, const std::string& remoteAppName,
                                        const std::string& displayName, const std::string& applicationKind,
                                        const QJsonObject& application, bool disableBrowserHotkeys);
    QFuture<std::string> StartRemoteBrowser(const std::string& roomID, const std::string& displayName,
                                            const std::string& remoteAppName, const std::string& url);

    bool HasPendingRemoteApp() const { return hasPendingRemoteApp; }

Q_SIGNALS:
    void RemoteAppConnected(std::string remoteAppID);
    void RemoteAppDisconnected(std::string remoteAppID);

private:
    // The success step of a start: the app start request was accepted.
    void StartCallSucceeded(const std::string& remoteAppID);
    // Completes the pending start under the mutex: outcome, finish, then the flag.
    template <typename Outcome>
    void CompletePendingStart(Outcome outcome);
    void CheckDeadline(const std::string& remoteAppID);

    std::shared_ptr<HTTP::Client> httpClient;
    std::map<std::string, std::shared_ptr<RemoteApp>> remoteApps;
    // Remote-app streams in the room now: a start whose reply comes after its stream completes at once.
    std::set<std::string> streamsInRoom;
    std::atomic<bool> hasPendingRemoteApp{false};
    std::mutex pendingRemoteAppMutex;
    std::string pendingRemoteAppID;
    QPromise<std::string> pendingRemoteAppPromise;
    QDeadlineTimer pendingRemoteAppDeadline{0};
    std::function<std::string()> localUserIDSource;
};

} // namespace Halvoren::Backend
