/*
 * Carries the results of asynchronous peer-connection calls over to a test thread. Each callback
 * stores its outcome under a mutex or in an atomic counter, and the test polls getters that take
 * the same mutex. No getter waits for a result, so the polling loop and its time limit belong to
 * the caller.
 */
#pragma once

#include "rtc/pc/PeerConnectionInterface.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Halvoren::Test {

// Keeps the description an offer or answer produced, or why it failed, for the test thread.
struct DescriptionCreated : RTC::CreateSessionDescriptionObserver {
    void OnSuccess(RTC::SessionDescriptionInterface* desc) override
    {
        std::lock_guard lock(mutex_);
        // The observer owns the raw pointer from here on; a second result deletes the first unless
        // Take has already moved it out.
        description_.reset(desc);
    }
    void OnFailure(RTC::RTCError error) override
    {
        std::lock_guard lock(mutex_);
        failure_ = error.message();
    }
    bool Done()
    {
        std::lock_guard lock(mutex_);
        return description_ || !failure_.empty();
    }
    std::unique_ptr<RTC::SessionDescriptionInterface> Take()
    {
        std::lock_guard lock(mutex_);
        // Moving leaves null behind, so a second Take returns null and Done goes back to false
        // after a success.
        return std::move(description_);
    }
    std::string Failure()
    {
        std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<RTC::SessionDescriptionInterface> description_;
    std::string failure_;
};

// Counts applied and refused descriptions; onSuccess (optional) runs on the signalling thread.
struct DescriptionApplied : RTC::SetSessionDescriptionObserver {
    void OnSuccess() override
    {
        // Counted before the callback runs, so onSuccess already sees its own success in the
        // total.
        ++successes;
        if (onSuccess)
            onSuccess();
    }
    void OnFailure(RTC::RTCError error) override
    {
        {
            std::lock_guard lock(mutex_);
            failure_ = error.message();
        }
        // Raised after the text is stored, so a thread that sees the count go up finds the message
        // in Failure.
        ++failures;
    }
    std::string Failure()
    {
        std::lock_guard lock(mutex_);
        return failure_;
    }

    // Read without the mutex, so set it before the observer is passed to a call.
    std::function<void()> onSuccess;
    std::atomic<int> successes {0};
    std::atomic<int> failures {0};

private:
    std::mutex mutex_;
    std::string failure_;
};

struct StatsWaiter : RTC::RTCStatsCollectorCallback {
    void OnStatsDelivered(const RTC::scoped_refptr<const RTC::RTCStatsReport>& delivered) override
    {
        std::lock_guard lock(mutex_);
        report_ = delivered;
    }
    // Null until the first delivery. The returned reference keeps its report alive even when a
    // later delivery replaces the stored one.
    RTC::scoped_refptr<const RTC::RTCStatsReport> Get()
    {
        std::lock_guard lock(mutex_);
        return report_;
    }

private:
    std::mutex mutex_;
    RTC::scoped_refptr<const RTC::RTCStatsReport> report_;
};

} // namespace Halvoren::Test
