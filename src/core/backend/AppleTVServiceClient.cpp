/*
 * Turns the room channel's separate send and answer events into one future per request. Both
 * channel requests go through SendOverChannel, which stores a promise and sends; the room's
 * signals later reach Complete or ErrorReceived, which settle that promise and empty the slot. The
 * REST variant of AttachDevice uses neither the slot nor the bound room.
 */
#include "backend/AppleTVServiceClient.h"

#include <QFuture>

#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "backend/FailureHandlers.h"
#include "backend/ModerationService.h"
#include "backend/ServiceInstance.h"

namespace Halvoren::Backend {

namespace {

QFuture<void> Failed(const std::string& description)
{
    return QtFuture::makeExceptionalFuture<void>(Exception(description, ""));
}

} // namespace

std::shared_ptr<AppleTVServiceClient> AppleTVServiceClient::Instance()
{
    return ServiceInstance<AppleTVServiceClient>();
}

void AppleTVServiceClient::ConnectRoom(const std::string& /*roomId*/, std::shared_ptr<ModerationService> service)
{
    // Unbinding first means that binding the same service again does not deliver its signals
    // twice.
    DisconnectRoom();
    roomService_ = std::move(service);
    if (!roomService_)
        return;
    ModerationService* room = roomService_.get();
    connect(room, &ModerationService::OnDeviceLoginRequested, this, &AppleTVServiceClient::OnDeviceLoginRequested);
    connect(room, &ModerationService::OnDeviceLoginCodeAccepted, this, &AppleTVServiceClient::Complete);
    connect(room, &ModerationService::OnDeviceLoginApproved, this,
            [this](const std::string& deviceName, bool approved) {
                // The pending request is settled before listeners hear of the decision.
                Complete();
                Q_EMIT OnDeviceLoginApproved(deviceName, approved);
            });
    connect(room, &ModerationService::ErrorReceived, this, &AppleTVServiceClient::ErrorReceived);
}

void AppleTVServiceClient::DisconnectRoom()
{
    if (!roomService_)
        return;
    // Removes every connection from the room to this object, the lambda's included, since this
    // object is its context.
    disconnect(roomService_.get(), nullptr, this, nullptr);
    roomService_.reset();
}

template <typename Send>
QFuture<void> AppleTVServiceClient::SendOverChannel(const char* failure, Send send)
{
    if (!roomService_)
        return Failed(failure);
    // The lock is held across the send, so an answer arriving on another thread waits until the
    // promise is stored and the request is out.
    const std::lock_guard lock(mutex_);
    // Destroying the earlier promise cancels its future.
    pending_ = std::make_unique<QPromise<void>>();
    pending_->start();
    QFuture<void> future = pending_->future();
    if (!send(*roomService_)) {
        // Nothing will ever answer a request that did not go out.
        pending_.reset();
        // The future taken above is dropped with its promise; the caller gets one that carries the
        // failure text instead of a bare cancellation.
        return Failed(failure);
    }
    return future;
}

QFuture<void> AppleTVServiceClient::AttachDevice(const std::string& code, bool reusable)
{
    return SendOverChannel("Failed to attach a device.",
                           [&](ModerationService& room) { return room.AttachDevice(code, reusable); });
}

QFuture<void> AppleTVServiceClient::ApproveDevice(const std::string& deviceCodeId, bool approved)
{
    return SendOverChannel("Failed to approve a device.",
                           [&](ModerationService& room) { return room.ApproveDevice(deviceCodeId, approved); });
}

QFuture<void> AppleTVServiceClient::AttachDevice(const std::string& code, bool reusable, const std::string& roomId)
{
    return OnFailure<Exception>(BackendAPIService::Instance()->AttachDevice(roomId, code, reusable),
                                [](const Exception& error) -> void {
                                    // The handler always throws, so the failure is reworded rather
                                    // than absorbed.
                                    throw Exception(ModerationService::ParseErrorMessage(error.GetDescription()), "");
                                });
}

void AppleTVServiceClient::Complete()
{
    const std::lock_guard lock(mutex_);
    // Attach and approve share one slot, and device events also arrive when nothing is pending;
    // those change nothing here.
    if (!pending_)
        return;
    pending_->finish();
    pending_.reset();
}

void AppleTVServiceClient::ErrorReceived(const ErrorEntity& error)
{
    const std::lock_guard lock(mutex_);
    if (!pending_)
        return;
    // The channel's own message becomes the description the caller sees.
    pending_->setException(std::make_exception_ptr(Exception(error.message, "")));
    pending_->finish();
    pending_.reset();
}

} // namespace Halvoren::Backend
