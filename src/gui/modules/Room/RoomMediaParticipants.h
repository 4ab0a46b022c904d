#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class RoomInformation;

// The service's word on who publishes which media participant of a service room: ours claimed once
// we are in the room under it (and renewed until we leave), everybody's read for the remote-input
// handler, which trusts control requests only from participants the service vouches for. Owned by
// the room model through a std::shared_ptr: the backend's answers reach it only while it lives.
// GUI thread.
class RoomMediaParticipants : public std::enable_shared_from_this<RoomMediaParticipants> {
public:
    explicit RoomMediaParticipants(const RoomInformation& information);

    // Claims our camera stream's participant in the room, then reads everybody's.
    void ClaimOwn();
    // The claim goes, and a renewal underway stops.
    void WithdrawOwn();
    // Everybody's, for the remote-input handler; done follows either way (also when nothing is read,
    // outside a service room).
    void ReadVouched(std::function<void()> done);

private:
    void RenewOwnLater(uint64_t renewals);

    const RoomInformation& information_;
    // The room and the media participant the service took our claim for, withdrawn when we leave.
    std::pair<std::string, std::string> claim_;
    // Counts claims and withdrawals: a renewal scheduled for an earlier one stops.
    uint64_t renewals_ = 0;
};
