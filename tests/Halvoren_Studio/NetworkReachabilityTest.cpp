// Reachability in a network namespace of the test's own, with a veth pair and no NetworkManager: the
// test adds and deletes the default route and sets the link down.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>

#include "Reachability/NetworkReachability.h"
#include "support/WaitFor.h"

using namespace Halvoren::Shell;
using Halvoren::Test::WaitFor;

namespace NetworkReachabilityTest {

void Sh(const char* command)
{
    ASSERT_EQ(std::system(command), 0) << command;
}

std::string Name(const ConnectionState& state)
{
    if (const auto* connection = std::get_if<NetworkConnection>(&state))
        return rawValue(*connection).toStdString();
    return "error " + std::to_string(std::get<NetworkReachabilityError>(state).code);
}

// A service on the kernel's routes, offline at start, and what its subscriber heard.
struct ReachabilityFixture : ::testing::Test {
    std::unique_ptr<NetworkReachabilityService> service;
    std::vector<std::string> heard;
    std::shared_ptr<HalvorenBase::Token> token;

    void SetUp() override
    {
        std::system("ip route del default 2>/dev/null");
        Sh("ip link set veth-hvn-b up && ip link set veth-hvn-a up");
        service = std::make_unique<NetworkReachabilityService>(NetworkReachabilityService::Backend::rtnetlink);
        token = service->subscribe([this](const ConnectionState& state) { heard.push_back(Name(state)); });
    }
    void TearDown() override
    {
        token.reset();
        service.reset();
        std::system("ip route del default 2>/dev/null");
    }
    std::string Last() const { return heard.empty() ? std::string() : heard.back(); }
    // Gives the watcher time to hear about a change that should publish nothing.
    void Quiet() { WaitFor([] { return false; }, 500); }
};

TEST_F(ReachabilityFixture, CurrentStateFirstThenOnlyChanges)
{
    EXPECT_EQ(service->backendName(), "rtnetlink");
    EXPECT_EQ(Name(service->connectionState()), "No Connection") << "read at construction";
    ASSERT_TRUE(WaitFor([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard.front(), "No Connection");

    // A route change that leaves the default route as it was publishes nothing.
    Sh("ip route add 10.99.0.0/16 via 10.213.0.2 dev veth-hvn-a");
    Quiet();
    EXPECT_EQ(heard.size(), 1u);
    Sh("ip route del 10.99.0.0/16");

    Sh("ip route add default via 10.213.0.2 dev veth-hvn-a");
    ASSERT_TRUE(WaitFor([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard.back(), "WiFi");
    EXPECT_EQ(Name(service->connectionState()), "WiFi");

    Sh("ip route del default");
    ASSERT_TRUE(WaitFor([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard.back(), "No Connection");
    Quiet();
    EXPECT_EQ(heard, (std::vector<std::string>{"No Connection", "WiFi", "No Connection"}));
}

// NetworkManager's report of its connectivity check is not the verdict: a default route is a usable
// connection behind a captive portal ("site") or with the check host blocked ("local", "unknown").
TEST_F(ReachabilityFixture, NetworkManagersReportsAreJudgedByTheDefaultRoute)
{
    using R = QNetworkInformation::Reachability;
    const R reports[] = {R::Unknown, R::Disconnected, R::Local, R::Site, R::Online};
    Sh("ip route add default via 10.213.0.2 dev veth-hvn-a");
    for (const R report : reports) {
        service->networkManagerReported(report);
        EXPECT_EQ(Name(service->connectionState()), "WiFi") << "with a default route, reported " << int(report);
    }
    Sh("ip route del default");
    for (const R report : reports) {
        service->networkManagerReported(report);
        EXPECT_EQ(Name(service->connectionState()), "No Connection") << "without one, reported " << int(report);
    }
    // The subscriber's deliveries, the first one included, are heard before the fixture goes.
    ASSERT_TRUE(WaitFor([&] { return Last() == "No Connection" && heard.size() >= 2; }));
}

TEST_F(ReachabilityFixture, ALinkGoingDownLosesTheConnection)
{
    Sh("ip route add default via 10.213.0.2 dev veth-hvn-a");
    ASSERT_TRUE(WaitFor([&] { return Last() == "WiFi"; }));
    // The peer going down takes the carrier away from the link the route uses.
    Sh("ip link set veth-hvn-b down");
    ASSERT_TRUE(WaitFor([&] { return Last() == "No Connection"; }));
    Sh("ip link set veth-hvn-b up");
    ASSERT_TRUE(WaitFor([&] { return Last() == "WiFi"; }));
    Sh("ip link set veth-hvn-a down");
    ASSERT_TRUE(WaitFor([&] { return Last() == "No Connection"; }));
}

TEST_F(ReachabilityFixture, TwoLossesAreTwoPublicationsAndAReleasedTokenHearsNoMore)
{
    for (int i = 0; i < 2; ++i) {
        Sh("ip route add default via 10.213.0.2 dev veth-hvn-a");
        ASSERT_TRUE(WaitFor([&] { return Last() == "WiFi"; }));
        Sh("ip route del default");
        ASSERT_TRUE(WaitFor([&] { return Last() == "No Connection"; }));
    }
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "No Connection"), 3) << "the first value and two losses";
    token.reset();
    const auto before = heard.size();
    Sh("ip route add default via 10.213.0.2 dev veth-hvn-a");
    Quiet();
    EXPECT_EQ(heard.size(), before);
}

// Without a default route, a service whose address the kernel routes over a link that is up is
// reachable: on this machine, or on the link's own network; an address with no route is not.
TEST_F(ReachabilityFixture, AServiceRoutedWithoutADefaultRouteIsReachable)
{
    struct Case {
        const char* host;
        const char* state;
        const char* description;
    };
    const Case cases[] = {
        {"127.0.0.1", "WiFi", "no default route, the service's address on lo"},
        {"localhost", "WiFi", "no default route, the service's address on lo"},
        // On the veth pair's network, beside its two ends.
        {"10.213.0.7", "WiFi", "no default route, the service's address on veth-hvn-"},
        {"192.0.2.1", "No Connection", "no default route"},
        {"api.example.org", "No Connection", "no default route"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const auto addresses = literalAddressesOf(QString::fromLatin1(c.host));
        int error = 0;
        const std::optional<RouteFlags> flags = readRouteFlags(&error, addresses);
        ASSERT_TRUE(flags) << error;
        EXPECT_TRUE(flags->description().startsWith(QString::fromLatin1(c.description))) << flags->description().toStdString();
        NetworkReachabilityService routed(NetworkReachabilityService::Backend::rtnetlink, addresses);
        EXPECT_EQ(Name(routed.connectionState()), c.state);
    }
    // The link to the service's network going down takes the service with it.
    NetworkReachabilityService routed(NetworkReachabilityService::Backend::rtnetlink, literalAddressesOf(QStringLiteral("10.213.0.7")));
    std::vector<std::string> states;
    const auto heard = routed.subscribe([&](const ConnectionState& state) { states.push_back(Name(state)); });
    ASSERT_TRUE(WaitFor([&] { return !states.empty() && states.back() == "WiFi"; }));
    Sh("ip link set veth-hvn-a down");
    EXPECT_TRUE(WaitFor([&] { return states.back() == "No Connection"; }));
    Sh("ip link set veth-hvn-a up");
    EXPECT_TRUE(WaitFor([&] { return states.back() == "WiFi"; }));
}

TEST(NetworkReachabilityServiceTest, OnlineAtStartAndDestroyedWhileTheRoutesChange)
{
    std::system("ip route del default 2>/dev/null");
    Sh("ip link set veth-hvn-b up && ip link set veth-hvn-a up && ip route add default via 10.213.0.2 dev veth-hvn-a");
    {
        NetworkReachabilityService service(NetworkReachabilityService::Backend::rtnetlink);
        EXPECT_EQ(Name(service.connectionState()), "WiFi");
        // Joined on destruction while the kernel is still talking.
        std::system("ip route del default && ip route add default via 10.213.0.2 dev veth-hvn-a");
    }
    Sh("ip route del default");
}

TEST(NetworkReachabilityServiceTest, RawValuesAndSummaries)
{
    EXPECT_EQ(networkConnectionFromRawValue("WiFi"), NetworkConnection::wifi);
    EXPECT_EQ(networkConnectionFromRawValue("Cellular"), NetworkConnection::cellular);
    EXPECT_EQ(networkConnectionFromRawValue("No Connection"), NetworkConnection::unavailable);
    EXPECT_EQ(networkConnectionFromRawValue("wifi"), std::nullopt);
    struct Case {
        RouteFlags flags;
        NetworkConnection connection;
        const char* description;
    };
    const Case cases[] = {
        {{false, false, {}, {}}, NetworkConnection::unavailable, "no default route"},
        {{true, false, "eth0", {}}, NetworkConnection::unavailable, "default route on eth0, link down"},
        {{true, true, "eth0", {}}, NetworkConnection::wifi, "default route on eth0, link up"},
        {{false, false, {}, "lo"}, NetworkConnection::wifi, "no default route, the service's address on lo"},
        {{true, false, "eth0", "eth1"}, NetworkConnection::wifi, "default route on eth0, link down, the service's address on eth1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.flags.connection(), c.connection) << c.description;
        EXPECT_EQ(c.flags.description(), c.description);
    }
}

} // namespace NetworkReachabilityTest
