#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Halvoren::Diagnostics {

// One sampled interface: its byte counters at the last sample and their change since the one
// before (0 after the first). Counters are 32-bit, as the kernel's link statistics give them.
struct NetworkInterface {
    std::string name;
    uint32_t sent = 0;
    uint32_t received = 0;
    uint32_t sentPerInterval = 0;
    uint32_t receivedPerInterval = 0;
};

// What one enumeration of the interfaces gives: name, input bytes, output bytes.
struct InterfaceCounters {
    std::string name;
    uint32_t received = 0;
    uint32_t sent = 0;
};

// The wired and wireless interfaces (those with a device behind them in /sys/class/net), from
// getifaddrs; no value when the interfaces cannot be listed. Loopback and virtual ones stay out.
std::optional<std::vector<InterfaceCounters>> EnumerateNetworkInterfaces();

// Samples the bytes every network interface has sent and received, once an interval, on a thread
// of its own from construction to destruction. The sampling thread holds the mutex except while it
// waits; NetworkToJSON reads the map under it from any thread. Interfaces only ever join the map.
class Stats {
public:
    using Enumerator = std::function<std::optional<std::vector<InterfaceCounters>>()>;

    explicit Stats(Enumerator enumerate = EnumerateNetworkInterfaces,
                   std::chrono::milliseconds interval = std::chrono::seconds(1));
    ~Stats();
    Stats(const Stats&) = delete;
    Stats& operator=(const Stats&) = delete;

    // One sample; an enumeration that fails leaves the map as it was.
    void CalculateNetworkStats();
    // {"<name>": {"sent", "received", "sent/sec", "received/sec"}} in name order; null while empty.
    nlohmann::json NetworkToJSON();

private:
    void ThreadHandler();
    void SampleLocked();

    Enumerator enumerate_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stop_ {false};
    std::map<std::string, NetworkInterface> interfaces_;
    std::thread thread_;
};

} // namespace Halvoren::Diagnostics
