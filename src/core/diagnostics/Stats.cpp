#include "diagnostics/Stats.h"

#include <ifaddrs.h>
#include <linux/if_link.h>
#include <netpacket/packet.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace Halvoren::Diagnostics {

std::optional<std::vector<InterfaceCounters>> EnumerateNetworkInterfaces()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<InterfaceCounters> result;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // The link-level entry of each interface carries its statistics.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_data || !entry->ifa_name)
            continue;
        // Physical network cards have a device link; loopback, bridges, veths and tunnels do not.
        struct stat info {};
        const std::string device = std::string("/sys/class/net/") + entry->ifa_name + "/device";
        if (stat(device.c_str(), &info) != 0)
            continue;
        const auto* stats = static_cast<const rtnl_link_stats*>(entry->ifa_data);
        result.push_back({entry->ifa_name, stats->rx_bytes, stats->tx_bytes});
    }
    freeifaddrs(list);
    return result;
}

Stats::Stats(Enumerator enumerate, std::chrono::milliseconds interval)
    : enumerate_(std::move(enumerate))
    , interval_(interval)
    , thread_([this] { ThreadHandler(); })
{
}

Stats::~Stats()
{
    {
        // Set under the lock: between its check of the flag and its wait the thread holds the lock,
        // so a notification sent in that window would be lost and the thread sleep a whole interval.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Stats::ThreadHandler()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, interval_, [this] { return stop_.load(); });
        SampleLocked();
    }
}

void Stats::CalculateNetworkStats()
{
    std::lock_guard lock(mutex_);
    SampleLocked();
}

void Stats::SampleLocked()
{
    const auto interfaces = enumerate_();
    if (!interfaces)
        return;
    for (const InterfaceCounters& counters : *interfaces) {
        const auto found = interfaces_.find(counters.name);
        if (found == interfaces_.end()) {
            interfaces_[counters.name] = {counters.name, counters.sent, counters.received, 0, 0};
            continue;
        }
        NetworkInterface& known = found->second;
        // Unsigned arithmetic: a counter that wrapped once still gives the bytes in between.
        known.sentPerInterval = counters.sent - known.sent;
        known.receivedPerInterval = counters.received - known.received;
        known.sent = counters.sent;
        known.received = counters.received;
    }
}

nlohmann::json Stats::NetworkToJSON()
{
    std::lock_guard lock(mutex_);
    if (interfaces_.empty())
        return nullptr;
    nlohmann::json result = nlohmann::json::object();
    for (const auto& [name, known] : interfaces_) {
        result[name] = {{"sent", known.sent}, {"received", known.received},
                        {"sent/sec", known.sentPerInterval}, {"received/sec", known.receivedPerInterval}};
    }
    return result;
}

} // namespace Halvoren::Diagnostics
