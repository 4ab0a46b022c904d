/*
 * Checks how connection settings are loaded from stored properties, filled in with defaults and
 * saved again. Loading also writes: a missing or rejected tracking id is replaced by a new one
 * that is stored at once, so the next load returns the same id. The first test expects to start
 * with nothing stored.
 */
#include <regex>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "config/ConnectionInfo.h"
#include "diagnostics/Diagnostics.h"
#include "support/LogTail.h"

using namespace Halvoren::Configuration;
using Halvoren::Test::AppFile;
using Halvoren::Test::LogTail;
using Halvoren::Test::WriteText;

namespace {

// Version digit 4 and a variant digit of 8, 9, a or b mark a random UUID in lower case. The valid
// samples below have d011 as third group, so a kept id cannot pass for a new one.
const std::regex kNewUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

} // namespace

TEST(ConnectionInfo, FirstLoadUsesDefaultsAndStoresANewTrackingId)
{
    const ConnectionInfo first = LoadConnectionInfo();
    EXPECT_EQ(first.hostname, DefaultServerHostname);
    EXPECT_EQ(first.port, "443");
    EXPECT_EQ(first.apiVersion, 2);
    EXPECT_TRUE(std::regex_match(first.trackingId, kNewUuid)) << first.trackingId;
    EXPECT_EQ(GetPropertyString("DeviceTrackingId", "", ""), first.trackingId);
    EXPECT_TRUE(std::regex_match(first.userAgent, std::regex(R"(Halvoren/\d+\.\d+\S* \(Desktop; Linux [0-9.]+\))")))
        << first.userAgent;
    EXPECT_EQ(first.userAgent, Halvoren::Diagnostics::GetUserAgent());

    const ConnectionInfo second = LoadConnectionInfo();
    EXPECT_EQ(second.trackingId, first.trackingId);
    EXPECT_EQ(second.hostname, first.hostname);
    EXPECT_EQ(second.port, first.port);
    EXPECT_EQ(GetChatSupportURL(), DefaultChatSupportURL);
}

TEST(ConnectionInfo, StoredTrackingIdsAreKeptOnlyWhenTheyAreUuids)
{
    // Braces and upper case stay as stored. The all-zero id has the right shape but counts as no
    // id, and the last one ends in g, which is no hex digit.
    const std::pair<const char*, bool> cases[] = {
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", true},
        {"6f9619ff-8b86-d011-b42d-00c04fc964ff", true},
        {"abc", false},
        {"00000000-0000-0000-0000-000000000000", false},
        {"6f9619ff-8b86-d011-b42d-00c04fc964fg", false},
    };
    for (const auto& [stored, kept] : cases) {
        ASSERT_TRUE(SetPropertyString("DeviceTrackingId", stored));
        const std::string id = LoadConnectionInfo().trackingId;
        if (kept) {
            EXPECT_EQ(id, stored);
        } else {
            EXPECT_TRUE(std::regex_match(id, kNewUuid)) << stored << " gave " << id;
            EXPECT_EQ(GetPropertyString("DeviceTrackingId", ""), id);
        }
    }
}

TEST(ConnectionInfo, PortStoredAsNumberFallsBackToDefault)
{
    // 8443 without quotes is a JSON number while the port is read as a string, so that one key
    // falls back and the hostname beside it is still used.
    WriteText(AppFile("config-session"), R"({"HostPort": 8443, "HostServer": "h.example"})");
    LogTail log;
    const ConnectionInfo info = LoadConnectionInfo();
    EXPECT_EQ(info.port, "443");
    EXPECT_EQ(info.hostname, "h.example");
    EXPECT_TRUE(log.Contains("Error getting property (HostPort) from configuration file: [json.exception.type_error"));
}

TEST(ConnectionInfo, SaveAndLoadRoundTripAndHostOverride)
{
    ConnectionInfo info = LoadConnectionInfo();
    info.hostname = "staging.example";
    info.port = "8443";
    info.trackingId = "11111111-2222-4333-8444-555555555555";
    info.userAgent = "ignored";
    SaveConnectionInfo(info);
    const ConnectionInfo loaded = LoadConnectionInfo();
    EXPECT_EQ(loaded.hostname, "staging.example");
    EXPECT_EQ(loaded.port, "8443");
    EXPECT_EQ(loaded.trackingId, info.trackingId);
    EXPECT_EQ(loaded.userAgent, Halvoren::Diagnostics::GetUserAgent());

    // The global wins over the stored hostname, and saving what was loaded under it stores the
    // override. It is cleared because later tests in this process would see it.
    connectionInfoHostname = "override.example";
    const ConnectionInfo overridden = LoadConnectionInfo();
    EXPECT_EQ(overridden.hostname, "override.example");
    SaveConnectionInfo(overridden);
    connectionInfoHostname.clear();
    EXPECT_EQ(GetPropertyString("HostServer", ""), "override.example");
}
