/*
 * Takes a remote application from a request for a cloud sidecar to a stream in the room, and back
 * down to the sidecar's destruction. The work is a chain of futures, where an exception in one
 * step skips the following ones until a continuation that accepts the future itself. The promise
 * of a start is completed apart from that chain, because the start reply and the stream's
 * registration can come in either order: whichever comes second completes it. Both meet in
 * pendingRemoteAppID, streamsInRoom and the registry. One deadline covers both the polling of the
 * sidecar and the wait for the stream.
 */
#include "backend/RemoteAppService.h"

#include <stdexcept>

#include <QTimer>

#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/Endpoints.h"
#include "backend/RemoteApp.h"
#include "backend/ResponseParser.h"
#include "backend/SeparateClient.h"
#include "backend/ServiceInstance.h"
#include "backend/Sidecar.h"
#include "backend/transport/Client.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

using Endpoints::Body;
using Endpoints::kSync;

namespace {

const std::string kCategory = "RemoteApp";
const char kSidecarFailed[] = "Sidecar failed to start";

// Kept as millisecond counts in atomics so that the test setters can replace the defaults. A new
// value counts from the next start or the next armed poll; a deadline or timer already set keeps
// its old one.
std::atomic<long long> startDeadlineMs{RemoteAppService::kStartDeadline.count()};
std::atomic<long long> pollIntervalMs{RemoteAppService::kPollInterval.count()};

// Gives back a future that has already failed, so a precondition error reaches the caller by the
// same path as an error from a later step.
template <typename T>
QFuture<T> Failed(const char* text)
{
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::runtime_error(text)));
}

// The room ID is passed separately because the two callers take it from different places:
// StartSidecar uses the room it was asked for, GetSidecar the one in the service's reply. A
// missing WebSocket address becomes an empty string.
Sidecar::Params ParamsOf(const SidecarEntity& entity, const std::string& roomId, const AuthToken& token)
{
    return {entity.id, entity.ownerId, roomId, entity.httpUrl, entity.webSocketUrl.value_or(""), token};
}

// Waits for a future and reports a cancellation without an exception as one: Qt 6.4 would read a
// result that is not there.
template <typename T>
void Settle(QFuture<T> future, const char* what)
{
    // The wait must come before the cancellation test: Qt also reports a future that holds an
    // exception as canceled, and the other order would hide the real error behind the general
    // text.
    future.waitForFinished(); // rethrows the step's exception
    if (future.isCanceled())
        throw std::runtime_error(what);
}

} // namespace

std::shared_ptr<RemoteAppService> RemoteAppService::Instance()
{
    return ServiceInstance<RemoteAppService>();
}

void RemoteAppService::SetStartDeadlineForTesting(std::chrono::milliseconds deadline)
{
    startDeadlineMs = deadline.count();
}

void RemoteAppService::SetPollIntervalForTesting(std::chrono::milliseconds interval)
{
    pollIntervalMs = interval.count();
}

std::chrono::milliseconds RemoteAppService::StartDeadline()
{
    return std::chrono::milliseconds(startDeadlineMs.load());
}

std::chrono::milliseconds RemoteAppService::PollInterval()
{
    return std::chrono::milliseconds(pollIntervalMs.load());
}

RemoteAppService::RemoteAppService()
    : httpClient(MakeSeparateClient(std::nullopt)) // the health check carries no user token
{
}

RemoteAppService::~RemoteAppService() = default;

void RemoteAppService::SetLocalUserIDSource(std::function<std::string()> source)
{
    localUserIDSource = std::move(source);
}

// The source is asked on each call and nothing is cached, so a change of user shows in
// RemoteApp::IsOwner at once, though no signal announces it. Without a source the ID is empty.
std::string RemoteAppService::GetLocalUserID() const
{
    return localUserIDSource ? localUserIDSource() : std::string();
}

// ---- Registry, stream registration and stopping -------------------------------------------------

std::shared_ptr<RemoteApp> RemoteAppService::GetRemoteApp(const std::string& remoteAppID) const
{
    const auto found = remoteApps.find(remoteAppID);
    return found == remoteApps.end() ? nullptr : found->second;
}

// An entry with the same ID is replaced. Holders of the earlier object keep it alive through their
// own pointer, but it is no longer the one GetRemoteApp finds. The new object starts with
// connected false, whatever the earlier one had.
std::shared_ptr<RemoteApp> RemoteAppService::AddRemoteApp(const std::string& remoteAppID,
                                                          std::shared_ptr<Sidecar> sidecar,
                                                          const std::string& applicationKind)
{
    auto remoteApp = std::make_shared<RemoteApp>(remoteAppID, std::move(sidecar), applicationKind);
    remoteApps[remoteAppID] = remoteApp;
    return remoteApp;
}

void RemoteAppService::RegisterRemoteAppConnected(const std::string& remoteAppID, const std::string& roomID)
{
    LOG(Logger::Debug, kCategory, "Registering remote app connected: %s", remoteAppID.c_str());
    // Recorded before the lookup and for every stream, known or not: StartCallSucceeded reads this
    // set to learn that the stream was here before the start reply.
    streamsInRoom.insert(remoteAppID);
    if (auto remoteApp = GetRemoteApp(remoteAppID)) {
        remoteApp->connected = true;
        {
            std::lock_guard lock(pendingRemoteAppMutex);
            // Both tests are needed, since the stream may belong to another application than the
            // one being started. Until the start reply comes the pending ID is empty, so an early
            // stream of our own start does not match here and is picked up in StartCallSucceeded.
            if (hasPendingRemoteApp && pendingRemoteAppID == remoteAppID) {
                pendingRemoteAppPromise.addResult(remoteAppID);
                pendingRemoteAppPromise.finish();
                pendingRemoteAppID.clear();
                hasPendingRemoteApp.exchange(false);
            }
        }
        // Emitted after the inner block has released the mutex, so a slot may call methods that
        // take it.
        Q_EMIT RemoteAppConnected(remoteAppID);
        return;
    }
    // Started elsewhere, or our own start whose reply has not come yet.
    GetSidecar(roomID, remoteAppID).then(kSync, [this, remoteAppID](const std::shared_ptr<Sidecar>& sidecar) {
        sidecar->ConnectWebSocket();
        // The stream does not tell the application's kind, so it stays empty and a later stop
        // names only the streaming app. No state is requested here because RemoteApp asks by
        // itself when the WebSocket opens.
        AddRemoteApp(remoteAppID, sidecar, {});
        Q_EMIT RemoteAppConnected(remoteAppID);
    });
}

void RemoteAppService::RegisterRemoteAppDisconnected(const std::string& remoteAppID)
{
    LOG(Logger::Debug, kCategory, "Registering remote app disconnected: %s", remoteAppID.c_str());
    streamsInRoom.erase(remoteAppID);
    if (const auto found = remoteApps.find(remoteAppID); found != remoteApps.end()) {
        // Others may still hold the object after the erase, so it is marked first. The signal
        // below is emitted for an ID that was not registered too.
        found->second->connected = false;
        remoteApps.erase(found);
    }
    Q_EMIT RemoteAppDisconnected(remoteAppID);
}

// An unknown ID gives a failed future and sends nothing. Otherwise the returned future ends with
// the service's answer to the destroy request; an error from the stop call itself is logged and
// does not reach the caller.
QFuture<void> RemoteAppService::StopRemoteApp(const std::string& remoteAppID)
{
    auto remoteApp = GetRemoteApp(remoteAppID);
    if (!remoteApp)
        return Failed<void>("Could not find remote app");
    // The sidecar is destroyed whatever it answered; only a cancellation stops the chain.
    return StopRemoteAppOnSidecar(remoteApp)
        .then(kSync,
              [this, remoteApp](QFuture<void> stopped) {
                  try {
                      stopped.waitForFinished();
                      // A stop that failed with an exception would also count as canceled, but the
                      // wait above has then already thrown. What arrives here is a plain
                      // cancellation, and passing it on ends the chain without a destroy request.
                      if (stopped.isCanceled())
                          return stopped;
                      LOG(Logger::Debug, kCategory, "Remote app stop call succeeded: %s", remoteApp->id.c_str());
                  } catch (const Exception& error) {
                      LOG(Logger::Error, kCategory, "Error stopping remote app: status=%i, %s",
                          error.GetHttpStatusCode(), error.GetDescription().c_str());
                  } catch (...) {
                      LOG(Logger::Error, kCategory, "Error stopping remote app");
                  }
                  return DestroySidecar(remoteApp->sidecar);
              })
        .unwrap();
}

QFuture<void> RemoteAppService::StopRemoteAppOnSidecar(std::shared_ptr<RemoteApp> remoteApp)
{
    const std::string url = remoteApp->sidecar->httpUrl + "/apps/stop";
    LOG(Logger::Debug, kCategory, "Stopping remote app: %s (%s)", remoteApp->applicationKind.c_str(), url.c_str());
    // The streaming app runs beside the application proper, so both are named: a browser start is
    // stopped with "halvoren" and "browser", an application registered from its stream with
    // "halvoren" alone.
    QJsonArray apps{QJsonObject{{"app", "halvoren"}}};
    if (!remoteApp->applicationKind.empty())
        apps.append(QJsonObject{{"app", QString::fromStdString(remoteApp->applicationKind)}});
    return remoteApp->sidecar->PostWithToken("/apps/stop", Body(QJsonObject{{"apps", apps}}))
        .then(kSync, Validate<ErrorEntity>)
        .then(kSync, [this, id = remoteApp->id] { remoteApps.erase(id); });
}

void RemoteAppService::FinishPendingRemoteAppPromise()
{
    pendingRemoteAppPromise.finish();
    pendingRemoteAppID.clear();
    hasPendingRemoteApp.exchange(false);
}

// ---- Sidecars ------------------------------------------------------------------------------------

QFuture<std::shared_ptr<Sidecar>> RemoteAppService::StartSidecar(const std::string& roomID, SidecarType type)
{
    // Read before the request, so a missing token fails without provisioning anything. The sidecar
    // object is then given this same copy, not one read when the reply arrives.
    const auto token = BackendAPIService::Instance()->GetAuthProvider()->GetAccessToken();
    if (!token)
        return Failed<std::shared_ptr<Sidecar>>(kSidecarFailed);
    return BackendAPIService::Instance()->StartSidecar(roomID, type).then(
        kSync, [roomID, token = *token](const SidecarEntity& entity) {
            LOG(Logger::Debug, kCategory, "Sidecar created: id=%s httpURL=%s webSocketURL=%s", entity.id.c_str(),
                entity.httpUrl.c_str(), entity.webSocketUrl.value_or("").c_str());
            return std::make_shared<Sidecar>(ParamsOf(entity, roomID, token));
        });
}

QFuture<std::shared_ptr<Sidecar>> RemoteAppService::GetSidecar(const std::string& roomID, const std::string& sidecarID)
{
    const auto token = BackendAPIService::Instance()->GetAuthProvider()->GetAccessToken();
    if (!token)
        return Failed<std::shared_ptr<Sidecar>>(kSidecarFailed);
    return BackendAPIService::Instance()->GetSidecar(roomID, sidecarID).then(
        kSync, [token = *token](const SidecarEntity& entity) {
            LOG(Logger::Debug, kCategory, "Sidecar info: id=%s ownerID=%s httpURL=%s webSocketURL=%s",
                entity.id.c_str(), entity.ownerId.c_str(), entity.httpUrl.c_str(),
                entity.webSocketUrl.value_or("").c_str());
            return std::make_shared<Sidecar>(ParamsOf(entity, entity.roomId, token));
        });
}

QFuture<void> RemoteAppService::ConfigureSidecar(std::shared_ptr<Sidecar> sidecar)
{
    return BackendAPIService::Instance()->ConfigureSidecar(sidecar->roomId, sidecar->id);
}

QFuture<void> RemoteAppService::DestroySidecar(std::shared_ptr<Sidecar> sidecar)
{
    // Set before the request and left set whatever comes of it. StartRemoteApp's last step reads
    // it and does not ask a second time for a sidecar that the poll has already given up.
    sidecar->destroyRequested = true;
    return BackendAPIService::Instance()->DestroySidecar(sidecar->roomId, sidecar->id);
}

QFuture<bool> RemoteAppService::CheckSidecarAvailability(std::shared_ptr<Sidecar> sidecar)
{
    const std::string url = sidecar->httpUrl + "/healthz";
    LOG(Logger::Debug, kCategory, "Checking sidecar availability (%s)", url.c_str());
    // The continuation takes the future so that a failed request reaches it too. result() rethrows
    // that failure inside the try, and the poll sees false instead of an exception that would
    // break its chain.
    return httpClient->Get(url, {}, {}, kHealthTimeoutMs).then(kSync, [](QFuture<HTTP::Response> answered) {
        try {
            Validate<ErrorEntity>(answered.result());
        } catch (...) {
            LOG(Logger::Debug, kCategory, "Sidecar unavailable");
            return false;
        }
        LOG(Logger::Debug, kCategory, "Sidecar available");
        return true;
    });
}

// The first check comes one interval after the call, not at once. With this as the timer's
// context, a timer still waiting does not fire once the service is gone.
void RemoteAppService::PollSidecarAvailability(std::shared_ptr<Sidecar> sidecar, std::shared_ptr<QPromise<void>> wait)
{
    // One check at a time: the next is armed only when this one has ended.
    QTimer::singleShot(PollInterval(), Qt::PreciseTimer, this, [this, sidecar, wait] {
        CheckSidecarAvailability(sidecar).then(kSync, [this, sidecar, wait](bool available) {
            if (available) {
                wait->finish();
            } else if (!pendingRemoteAppDeadline.hasExpired()) {
                PollSidecarAvailability(sidecar, wait);
            } else {
                LOG(Logger::Error, kCategory, "Sidecar failed to start before deadline");
                // Destroying here marks the sidecar as destroyRequested before the exception
                // travels down the start's chain, so the last step there leaves it alone.
                DestroySidecar(sidecar);
                wait->setException(std::make_exception_ptr(std::runtime_error(kSidecarFailed)));
                wait->finish();
            }
        });
    });
}

QFuture<void> RemoteAppService::AwaitSidecarAvailable(std::shared_ptr<Sidecar> sidecar)
{
    // The promise is shared because it can be moved but not copied, while each polling round has
    // to hand it to the next through timer and future callbacks. The deadline used is the one
    // StartRemoteApp set, so that must be set before this is called.
    auto wait = std::make_shared<QPromise<void>>();
    wait->start();
    PollSidecarAvailability(std::move(sidecar), wait);
    return wait->future();
}

// ---- The app start request -----------------------------------------------------------------------

QFuture<std::string> RemoteAppService::StartRemoteAppOnSidecar(std::shared_ptr<Sidecar> sidecar,
                                                               const std::string& remoteAppName,
                                                               const std::string& displayName,
                                                               const std::string& applicationKind,
                                                               const QJsonObject& application,
                                                               bool disableBrowserHotkeys)
{
    auto api = BackendAPIService::Instance();
    const std::string remoteAppID = sidecar->id;
    // Both in flight together; the room's failure wins when both fail.
    QFuture<RoomConnectionInfo> roomInfo = api->GetRoomConnectionInfo(sidecar->roomId);
    QFuture<std::string> streamKey = api->GetOrCreateStreamKey();
    return roomInfo
        .then(kSync,
              [=, this](QFuture<RoomConnectionInfo> info) {
                  // then() is not const, but the captured future is, because the lambda is not
                  // mutable; the copy refers to the same result.
                  QFuture<std::string> keyFuture = streamKey;
                  return keyFuture.then(kSync, [=, this](QFuture<std::string> key) {
                      // Both requests have ended by now, so neither call blocks. The room's
                      // information is settled first, which is what gives its error precedence,
                      // and the result() calls below rely on both having passed.
                      Settle(info, "The room's connection information was canceled");
                      Settle(key, "The stream key was canceled");
                      LOG(Logger::Debug, kCategory, "Assigning remote app ID %s", remoteAppID.c_str());
                      LOG(Logger::Debug, kCategory, "Starting remote app on sidecar (%s/apps/start)",
                          sidecar->httpUrl.c_str());
                      // The captured parameters are const, so the object is copied before it is
                      // changed. An "app" key supplied by the caller is overwritten with the
                      // application kind.
                      QJsonObject app = application;
                      app.insert("app", QString::fromStdString(applicationKind));
                      // The remote app ID sent with the stream is the sidecar's ID, the same key
                      // under which the application is registered below and awaited as pending.
                      const QJsonObject streaming{
                          {"app", "halvoren"},
                          {"hostname", QString::fromStdString(api->GetHostname())},
                          {"signaling_url", QString::fromStdString(info.result().signalingUrl)},
                          {"stream_key", QString::fromStdString(key.result())},
                          {"remote_app_id", QString::fromStdString(sidecar->id)},
                          {"remote_app_name", QString::fromStdString(remoteAppName)},
                          {"room_id", QString::fromStdString(sidecar->roomId)},
                          {"display_name", QString::fromStdString(displayName)},
                          {"stream_type", "screen"},
                          {"capture_audio", true},
                          {"audio_channel_layout", "stereo"},
                          {"hide_cursor", true},
                          {"enable_remote_control", true},
                          {"disable_browser_hotkeys", disableBrowserHotkeys}};
                      return sidecar->PostWithToken("/apps/start", Body(QJsonObject{{"apps", QJsonArray{app, streaming}}}));
                  });
              })
        .unwrap()
        .then(kSync, Validate<ErrorEntity>)
        .then(kSync, [=, this] {
            // The WebSocket was opened before this object existed, so its opening may have gone
            // unnoticed. Asking now covers a socket that is already open; the constructor's
            // connection to WebSocketOpened covers one that opens later.
            AddRemoteApp(remoteAppID, sidecar, applicationKind)->UpdateState();
            return remoteAppID;
        });
}

// ---- Starting ------------------------------------------------------------------------------------

template <typename Outcome>
void RemoteAppService::CompletePendingStart(Outcome outcome)
{
    std::lock_guard lock(pendingRemoteAppMutex);
    outcome(pendingRemoteAppPromise);
    pendingRemoteAppPromise.finish();
    pendingRemoteAppID.clear();
    hasPendingRemoteApp.exchange(false);
}

void RemoteAppService::StartCallSucceeded(const std::string& remoteAppID)
{
    LOG(Logger::Debug, kCategory, "Remote app start call succeeded: %s", remoteAppID.c_str());
    {
        // From here on RegisterRemoteAppConnected can match the stream to this start. The lock
        // ends with the block because CompletePendingStart takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(pendingRemoteAppMutex);
        pendingRemoteAppID = remoteAppID;
    }
    // The stream came before the reply: nothing will register it again, so the start is complete.
    if (streamsInRoom.count(remoteAppID)) {
        // The registry entry was created by the start reply, after the stream had registered, so
        // its connected flag has to be set here.
        if (auto remoteApp = GetRemoteApp(remoteAppID))
            remoteApp->connected = true;
        CompletePendingStart([&](QPromise<std::string>& promise) { promise.addResult(remoteAppID); });
        Q_EMIT RemoteAppConnected(remoteAppID);
        return;
    }
    // Only what the earlier steps left of the deadline is waited: a reply 45 s into the default 60
    // s leaves 15 s for the stream. If nothing is left the delay is 0, and the check runs from the
    // event loop, not within this call.
    const auto left = std::max<qint64>(0, pendingRemoteAppDeadline.remainingTime());
    QTimer::singleShot(std::chrono::milliseconds(left), this, [this, remoteAppID] { CheckDeadline(remoteAppID); });
}

void RemoteAppService::CheckDeadline(const std::string& remoteAppID)
{
    std::lock_guard lock(pendingRemoteAppMutex);
    // The timer is not stopped when a start completes, so it may fire for one that is over. If A
    // completes after 20 s and B begins at 30 s, A's timer at 60 s finds an empty ID or B's and
    // leaves B alone.
    if (!hasPendingRemoteApp || pendingRemoteAppID != remoteAppID)
        return;
    LOG(Logger::Error, kCategory, "Remote app failed to start before deadline");
    // The stop goes on by itself and its future is dropped, so the caller hears of the failure
    // without waiting for it. StopRemoteApp does not take the mutex held here.
    // CompletePendingStart does, which is why the completion is written out below.
    StopRemoteApp(remoteAppID);
    pendingRemoteAppPromise.setException(std::make_exception_ptr(std::runtime_error("Remote app failed to start")));
    pendingRemoteAppPromise.finish();
    pendingRemoteAppID.clear();
    hasPendingRemoteApp.exchange(false);
}

QFuture<std::string> RemoteAppService::StartRemoteApp(const std::string& roomID, SidecarType type,
                                                      const std::string& remoteAppName,
                                                      const std::string& displayName,
                                                      const std::string& applicationKind,
                                                      const QJsonObject& application, bool disableBrowserHotkeys)
{
    // Test and set are one atomic step, so of two calls only one gets through. The refused call
    // leaves the pending start, its promise and its deadline untouched.
    if (hasPendingRemoteApp.exchange(true))
        return Failed<std::string>("A remote app is already pending");
    {
        // A promise can be finished only once, so each start needs a new one. The old promise goes
        // away at the end of this block.
        QPromise<std::string> fresh;
        std::swap(pendingRemoteAppPromise, fresh);
    }
    pendingRemoteAppPromise.start();
    // Taken before the chain is built, because a start that fails early, for example without an
    // access token, can complete the promise before this method returns.
    QFuture<std::string> result = pendingRemoteAppPromise.future();
    pendingRemoteAppDeadline.setRemainingTime(StartDeadline(), Qt::CoarseTimer);

    // The sidecar once provisioned, so that a failed start can destroy it.
    auto provisioned = std::make_shared<std::shared_ptr<Sidecar>>();
    // The steps up to StartCallSucceeded take plain values and are skipped once one fails; the
    // last takes the future and sees every ending. Each unwrap() makes the chain wait for the
    // future a step returned, so the sidecar is healthy before it is configured, and configured
    // before its WebSocket is opened and the application started.
    StartSidecar(roomID, type)
        .then(kSync,
              [this, provisioned](std::shared_ptr<Sidecar> sidecar) {
                  *provisioned = sidecar;
                  // The app start carries the token and the stream key: no plain sidecar gets it.
                  if (!sidecar->HasSecureHttpUrl()) {
                      LOG(Logger::Error, kCategory, "Refusing the sidecar's address: https required");
                      // The sidecar has already been stored in the shared slot, so the last step
                      // still destroys it.
                      throw std::runtime_error("Sidecar address is not https");
                  }
                  return AwaitSidecarAvailable(sidecar).then(kSync, [sidecar] { return sidecar; });
              })
        .unwrap()
        .then(kSync,
              [this](std::shared_ptr<Sidecar> sidecar) {
                  return ConfigureSidecar(sidecar).then(kSync, [sidecar] { return sidecar; });
              })
        .unwrap()
        .then(kSync,
              [=, this](std::shared_ptr<Sidecar> sidecar) {
                  sidecar->ConnectWebSocket();
                  return StartRemoteAppOnSidecar(sidecar, remoteAppName, displayName, applicationKind, application,
                                                 disableBrowserHotkeys);
              })
        .unwrap()
        .then(kSync, [this](const std::string& remoteAppID) { StartCallSucceeded(remoteAppID); })
        .then(kSync, [this, provisioned](QFuture<void> done) {
            // Stays null when the chain was canceled without an exception, which is how the end of
            // this step tells a cancellation from an error.
            std::exception_ptr failure;
            try {
                done.waitForFinished();
                // A successful call leaves the promise alone: StartCallSucceeded has either
                // completed it or left it to the stream's registration or the deadline check.
                if (!done.isCanceled())
                    return;
            } catch (const Exception& error) {
                LOG(Logger::Error, kCategory, "Error starting remote app: status=%i, %s", error.GetHttpStatusCode(),
                    error.GetDescription().c_str());
                failure = std::current_exception();
            } catch (const std::exception& error) {
                LOG(Logger::Error, kCategory, "Error starting remote app: %s", error.what());
                failure = std::current_exception();
            } catch (...) {
                LOG(Logger::Error, kCategory, "Error starting remote app");
                failure = std::current_exception();
            }
            // A provisioned sidecar that runs nothing would count against the room's limit.
            if (*provisioned && !(*provisioned)->destroyRequested)
                DestroySidecar(*provisioned);
            if (failure) {
                CompletePendingStart([&](QPromise<std::string>& promise) { promise.setException(failure); });
            } else {
                LOG(Logger::Debug, kCategory, "Remote app start call canceled");
                // The promise is canceled through its own future, and CompletePendingStart then
                // finishes it, so the caller sees a cancellation rather than an error.
                CompletePendingStart([](QPromise<std::string>& promise) { promise.future().cancel(); });
            }
        });
    return result;
}

QFuture<std::string> RemoteAppService::StartRemoteBrowser(const std::string& roomID, const std::string& displayName,
                                                          const std::string& remoteAppName, const std::string& url)
{
    // The application object holds just the address; StartRemoteAppOnSidecar adds the kind, which
    // gives an entry with "url" and "app":"browser". The final true turns on
    // disable_browser_hotkeys in the stream's settings.
    return StartRemoteApp(roomID, SidecarType::AppShareBrowserContainer, remoteAppName, displayName, "browser",
                          QJsonObject{{"url", QString::fromStdString(url)}}, true);
}

} // namespace Halvoren::Backend
