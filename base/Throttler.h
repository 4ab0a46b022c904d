#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/Executor.h"

namespace HalvorenBase {

// A whole number of seconds, milliseconds, microseconds or nanoseconds, or never.
class DispatchTimeInterval {
public:
    enum class Unit { seconds, milliseconds, microseconds, nanoseconds, never };
    static DispatchTimeInterval seconds(std::int64_t n) { return {Unit::seconds, n}; }
    static DispatchTimeInterval milliseconds(std::int64_t n) { return {Unit::milliseconds, n}; }
    static DispatchTimeInterval microseconds(std::int64_t n) { return {Unit::microseconds, n}; }
    static DispatchTimeInterval nanoseconds(std::int64_t n) { return {Unit::nanoseconds, n}; }
    static DispatchTimeInterval never() { return {Unit::never, 0}; }

    // Its length in seconds; 0 for never.
    double inSeconds() const;
    // Its length, or nothing for never.
    std::optional<std::chrono::nanoseconds> duration() const;

private:
    DispatchTimeInterval(Unit unit, std::int64_t count) : unit_(unit), count_(count) {}
    Unit unit_;
    std::int64_t count_;
};

// A piece of work that runs at most once and not at all once cancelled before it starts.
// Threads: cancel() from any thread; the flag is atomic.
class WorkItem {
public:
    explicit WorkItem(std::function<void()> body) : body_(std::move(body)) {}
    void perform()
    {
        if (!cancelled_.load())
            body_();
    }
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
    std::function<void()> body_;
};

// Of a burst of requests only the last runs: at once when the previous run started more than the
// minimum delay ago, otherwise the minimum delay after the request.
// Threads: throttle() and cancel() from one thread (or serial queue); the work runs on the queue and
// stamps the start of its run into previousRun_, an atomic read by throttle(), both on one monotonic clock.
class Throttler {
public:
    // The monotonic clock; a test's fake one in tests.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    Throttler(DispatchTimeInterval minimumDelay, std::shared_ptr<Executor> queue,
              Clock clock = [] { return std::chrono::steady_clock::now(); });

    void throttle(std::function<void()> block);
    void cancel();

private:
    // The start of the last run, in the clock's nanoseconds; the distant past before the first.
    struct Shared {
        std::atomic<std::int64_t> previousRun{INT64_MIN};
    };

    DispatchTimeInterval minimumDelay_;
    std::shared_ptr<Executor> queue_;
    Clock clock_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::shared_ptr<WorkItem> workItem_ = std::make_shared<WorkItem>([] {});
};

} // namespace HalvorenBase
