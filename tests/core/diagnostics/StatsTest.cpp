/*
 * Feeds Stats with scripted interface counters and checks the JSON it builds from them: totals per
 * interface, and the difference to the sample before. The interval is an hour, so each explicit
 * CalculateNetworkStats call takes exactly one enumeration from the script. The last test reads
 * the real interfaces of the machine instead.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "diagnostics/Stats.h"

using nlohmann::json;
using namespace Halvoren::Diagnostics;
using namespace std::chrono_literals;

namespace {

using Enumeration = std::optional<std::vector<InterfaceCounters>>;

// Hands out one enumeration per sample, then repeats the last.
struct Script {
    std::vector<Enumeration> samples;
    size_t next = 0;
    Enumeration operator()()
    {
        // The index stops at the last sample, so the destructor's extra call repeats it. The list
        // must hold at least one sample, or size() - 1 would wrap around.
        const Enumeration& sample = samples[std::min(next, samples.size() - 1)];
        ++next;
        return sample;
    }
};

// Takes sent before received, while the InterfaceCounters initialisers below give received first:
// {"eth0", 1000, 500} is expected as Entry(500, 1000, ...). The "/sec" values are plain
// differences between two samples, not divided by time.
json Entry(uint32_t sent, uint32_t received, uint32_t sentPerInterval, uint32_t receivedPerInterval)
{
    return {{"sent", sent}, {"received", received}, {"sent/sec", sentPerInterval}, {"received/sec", receivedPerInterval}};
}

} // namespace

TEST(NetworkStats, SamplesGiveDifferences)
{
    // Shared with the lambda, so the test can read the position and the script outlives the sample
    // taken in the destructor of Stats.
    auto script = std::make_shared<Script>();
    script->samples = {
        Enumeration {{{"eth0", 1000, 500}}},
        Enumeration {{{"eth0", 1600, 900}, {"wlan0", 10, 20}}},
        std::nullopt,
        Enumeration {{{"eth0", 1700, 1000}}},
        Enumeration {{{"wlan0", 10, 20}}},
    };
    // An hour between samples: only the calls below sample, and the destructor's last one.
    Stats stats([script] { return (*script)(); }, 1h);
    EXPECT_TRUE(stats.NetworkToJSON().is_null());

    const json expected[] = {
        {{"eth0", Entry(500, 1000, 0, 0)}},
        {{"eth0", Entry(900, 1600, 400, 600)}, {"wlan0", Entry(20, 10, 0, 0)}},
        // A failed enumeration leaves everything as it was.
        {{"eth0", Entry(900, 1600, 400, 600)}, {"wlan0", Entry(20, 10, 0, 0)}},
        // The difference to the last good sample.
        {{"eth0", Entry(1000, 1700, 100, 100)}, {"wlan0", Entry(20, 10, 0, 0)}},
        // An interface that is gone keeps its last values.
        {{"eth0", Entry(1000, 1700, 100, 100)}, {"wlan0", Entry(20, 10, 0, 0)}},
    };
    for (const json& want : expected) {
        stats.CalculateNetworkStats();
        EXPECT_EQ(stats.NetworkToJSON(), want) << script->next;
    }
}

TEST(NetworkStats, AWrappedCounterGivesASmallDifference)
{
    auto script = std::make_shared<Script>();
    // Unsigned 32-bit subtraction carries over the wrap: received goes from 4294967290 to 6, a
    // difference of 12, and sent from 4294967200 to 96, a difference of 192.
    script->samples = {Enumeration {{{"eth0", 4294967290u, 4294967200u}}}, Enumeration {{{"eth0", 6, 96}}}};
    Stats stats([script] { return (*script)(); }, 1h);
    stats.CalculateNetworkStats();
    stats.CalculateNetworkStats();
    EXPECT_EQ(stats.NetworkToJSON().at("eth0"), Entry(96, 6, 192, 12));
}

TEST(NetworkStats, OnlyInterfacesWithADevice)
{
    const auto interfaces = EnumerateNetworkInterfaces();
    ASSERT_TRUE(interfaces.has_value());
    for (const InterfaceCounters& counters : *interfaces) {
        EXPECT_NE(counters.name, "lo");
        struct stat info {};
        // Linux gives an interface a device entry in sysfs only when a device backs it, which the
        // loopback interface has not.
        EXPECT_EQ(stat(("/sys/class/net/" + counters.name + "/device").c_str(), &info), 0) << counters.name;
    }
    Stats stats;
    stats.CalculateNetworkStats();
    const json network = stats.NetworkToJSON();
    // A machine without any such interface leaves the JSON null, which is accepted too.
    EXPECT_TRUE(network.is_null() || !network.contains("lo")) << network.dump();
}
