#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <QFuture>
#include <QObject>
#include <QPromise>

#include "backend/ErrorEntity.h"

namespace Halvoren::Backend {

class ModerationService;

// Attaches television set-top devices to rooms by the code the device shows, and passes an admin's
// decision on them. Inside a room the requests travel over the room's moderation channel and the
// channel's device events settle them; from the dashboard the attach goes through the REST call.
// At most one channel request is pending: a newer one cancels it, and one that cannot be sent
// fails at once. Main thread; the lock guards the pending promise.
class AppleTVServiceClient : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<AppleTVServiceClient> Instance();

    // Binds to the room's moderation service (the room id is not needed); a pending request stays.
    void ConnectRoom(const std::string& roomId, std::shared_ptr<ModerationService> service);
    void DisconnectRoom();

    // Over the bound room's channel.
    QFuture<void> AttachDevice(const std::string& code, bool reusable);
    // Through the REST call to the given room; no room need be bound.
    QFuture<void> AttachDevice(const std::string& code, bool reusable, const std::string& roomId);
    QFuture<void> ApproveDevice(const std::string& deviceCodeId, bool approved);

    // Settle the pending request, if any.
    void Complete();
    void ErrorReceived(const Halvoren::Backend::ErrorEntity& error);

Q_SIGNALS:
    void OnDeviceLoginRequested(const std::string& deviceCodeId, const std::string& deviceName);
    void OnDeviceLoginApproved(const std::string& deviceName, bool approved);

private:
    template <typename Send>
    QFuture<void> SendOverChannel(const char* failure, Send send);

    std::shared_ptr<ModerationService> roomService_;
    std::mutex mutex_;
    std::unique_ptr<QPromise<void>> pending_;
};

} // namespace Halvoren::Backend
