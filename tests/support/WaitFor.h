#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

#include "support/TimeScale.h"

namespace Halvoren::Test {

constexpr int kWaitMs = 20000;

// Runs this thread's Qt events, deferred deletes included, until the predicate holds or the time is
// up, and returns the predicate's last answer. It wakes as soon as an event arrives (a socket's data,
// a queued call) and at least every millisecond for what other threads change, so a benchmark that
// waits through it measures no sleep of its own. A thread without an event dispatcher only polls.
// The time is stretched in the sanitizer build (TimeScale()).
template <typename Predicate> bool WaitFor(Predicate&& predicate, int milliseconds = kWaitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(milliseconds));
    if (predicate())
        return true;
    const bool events = QAbstractEventDispatcher::instance() != nullptr;
    QTimer wake;
    if (events)
        wake.start(1);
    while (std::chrono::steady_clock::now() < deadline) {
        if (events) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (predicate())
            return true;
    }
    return predicate();
}

// For a wait that sends until the other end shows it arrived (a data channel opens a moment after the
// join, a request may be dropped before its receiver is ready): true at most once a period, so that a
// slow machine is not flooded with a copy for every millisecond of the wait, which can starve the very
// connection that is to carry it.
class Every {
public:
    explicit Every(int milliseconds) : period_(milliseconds) {}
    bool operator()()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < next_)
            return false;
        next_ = now + period_;
        return true;
    }

private:
    std::chrono::milliseconds period_;
    std::chrono::steady_clock::time_point next_{};
};

} // namespace Halvoren::Test
