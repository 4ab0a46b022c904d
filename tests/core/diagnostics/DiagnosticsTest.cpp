/*
 * Checks the diagnostics facade and the report sections behind it against the machine the tests
 * run on. Since real figures vary, most checks look at format, type and simple relations between
 * values. The CPU usage calculation is fed fixed samples instead, and it remembers the last good
 * one between calls, so their order matters. The connection check runs in a child process with a
 * network of its own.
 */
#include <regex>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/Configuration.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/Report.h"
#include "support/LogTail.h"

using nlohmann::json;
using namespace Halvoren::Diagnostics;

TEST(Diagnostics, UserAgentCarriesAppAndOSVersion)
{
    const std::string agent = GetUserAgent();
    EXPECT_EQ(agent, "Halvoren/" + GetAppVersion() + " (Desktop; Linux " + GetOSVersion() + ")");
    EXPECT_TRUE(std::regex_match(GetOSVersion(), std::regex(R"(\d+(\.\d+)*)"))) << GetOSVersion();
    EXPECT_EQ(GetAppPlatform(), "Desktop");
    EXPECT_EQ(GetOperatingSystem(), "Linux");
    EXPECT_EQ(Init("host"), 0);
    EXPECT_EQ(Deinit(), -1);
    EXPECT_EQ(SetToken("token"), -1);
}

TEST(Diagnostics, AppRunningFlag)
{
    // The default passed to each getter is the opposite of what is expected, so a flag that was
    // never stored fails either way.
    AppLaunched();
    EXPECT_TRUE(Halvoren::Configuration::GetPropertyBool("AppIsRunning", false));
    AppClosed();
    EXPECT_FALSE(Halvoren::Configuration::GetPropertyBool("AppIsRunning", true));
}

TEST(Diagnostics, SystemUsageRepeatsItselfWhenNoTickElapsed)
{
    // (idle, total) samples and the usage each gives.
    const std::tuple<uint64_t, uint64_t, int> samples[] = {
        {50, 100, 50},   // since boot
        {50, 100, 50},   // no tick: the last figure, not 100
        {60, 120, 50},   // 10 idle of 20
        {60, 130, 100},  // all busy
        {70, 130, 100},  // idle moved but total did not: nothing to divide by
        {10, 20, 100},   // counters went back: ignored
        {70, 140, 0},    // 10 idle of 10, measured from the last good sample
    };
    // Usage is the busy share of the change since the last good sample: from (50, 100) to (60,
    // 120), 10 of 20 ticks were idle, giving 50. The last row shows that ignored samples do not
    // become the base: from (60, 130) it is 10 idle of 10, so 0, while from (70, 130) it would be
    // 100.
    for (const auto& [idle, total, expected] : samples)
        EXPECT_EQ(Report::CalculateCPUSystemUsage(idle, total), expected) << idle << "/" << total;
}

TEST(Diagnostics, CPUFiguresAreSmallPercentages)
{
    // Besides one to three digits the pattern lets -1% through.
    const std::regex percent(R"((-1|\d{1,3})%)");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::regex_match(GetCPUAppUsage(), percent)) << GetCPUAppUsage();
        EXPECT_TRUE(std::regex_match(GetCPUSystemUsage(), percent)) << GetCPUSystemUsage();
    }
    EXPECT_GE(Report::GetCPUUsagePercentage(), 0);
    EXPECT_FALSE(GetCPUType().empty());
}

TEST(Diagnostics, SectionsCarryTheirKeys)
{
    json cpu, memory, disk;
    Report::GetCPUInfo(cpu);
    Report::GetMemoryInfo(memory);
    Report::GetDiskInfo(disk);
    EXPECT_GE(cpu["cores"].get<unsigned>(), 1u);
    EXPECT_TRUE(cpu["frequency"].is_number_integer());
    EXPECT_TRUE(memory["size"].is_number_unsigned());
    EXPECT_GT(memory["used"].get<uint64_t>(), 0u);
    EXPECT_TRUE(std::regex_match(memory["usage"].get<std::string>(), std::regex(R"(\d+\.\d{6}%)")));
    EXPECT_EQ(disk["used"].get<uint64_t>(), disk["size"].get<uint64_t>() - disk["available"].get<uint64_t>());
}

TEST(Diagnostics, LogSystemInfoWritesSevenLines)
{
    Halvoren::Test::LogTail log;
    LogSystemInfo();
    const std::string text = log.Text();
    const char* labels[] = {"App info: {\"commit\":", "System info: {", "CPU info: {", "GPU info: {\"name\":",
                            "Memory info: {", "Disk info: {", "Connection info: {\"connectionType\":"};
    size_t at = 0;
    for (const char* label : labels) {
        // Each search starts where the previous label was found, so the lines must also come in
        // this order.
        at = text.find(std::string("INFO   : [Diagnostics] ") + label, at);
        ASSERT_NE(at, std::string::npos) << label << "\n" << text;
    }
    EXPECT_NE(text.find(R"("platform":"Desktop","version":")"), std::string::npos);
}

TEST(Diagnostics, OnlyLoopbackMeansDisconnected)
{
    // A fresh network namespace has nothing but its loopback interface.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Done in the child so that the test process keeps its own network. _exit skips the exit
        // handlers and buffers copied by fork, and its code carries the result: 0 for the right
        // answer, 1 for a wrong one, 2 when the namespace was refused.
        if (unshare(CLONE_NEWNET) != 0)
            _exit(2);
        _exit(GetConnectionType() == "Disconnected" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit code to read, so this has to be checked first.
    ASSERT_TRUE(WIFEXITED(status));
    // The Janus tests need the same privilege, so a refusal fails here rather than hiding.
    ASSERT_NE(WEXITSTATUS(status), 2) << "no permission for a network namespace";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
