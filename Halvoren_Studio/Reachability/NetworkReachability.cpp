/*
 * Works out from the kernel's routing tables whether the machine has a usable connection, and
 * publishes the answer. readRouteFlags does the reading: it dumps the links, then the routes, over
 * short-lived netlink sockets, and looks up the service addresses until one leaves by a working
 * link. NetworkReachabilityService decides when to read: at construction, then at a NetworkManager
 * report or after a burst of kernel messages seen by its watcher thread. The results go through
 * update(), which compares them with flags_ and publishes through state_, both under mutex_.
 */
#include "Reachability/NetworkReachability.h"

#include <QNetworkInformation>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "base/Executor.h"
#include "log/Logger.h"

namespace Halvoren::Shell {

namespace {

constexpr char kCategory[] = "Shell";

void logState(const QString& description)
{
    LOG(Logger::Info, kCategory, "%s", qPrintable(QStringLiteral("Network Reachability: ") + description));
}

// One request/dump exchange on a fresh netlink socket; calls each message of the answer.
bool dump(int type, unsigned char family, const std::function<void(const nlmsghdr*)>& each, int* error)
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    struct {
        nlmsghdr header;
        rtgenmsg message;
    } request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = type;
    // NLM_F_DUMP asks for the whole table, so the answer is a series of messages, possibly over
    // several datagrams, closed by NLMSG_DONE.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.rtgen_family = family;
    if (::send(fd, &request, sizeof(request), 0) < 0) {
        *error = errno;
        ::close(fd);
        return false;
    }
    // Reused for each datagram, so a header handed to the callback is valid only during that call;
    // callers copy out what they keep.
    std::vector<char> buffer(64 * 1024);
    bool done = false, ok = true;
    while (!done) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            ok = false;
            break;
        }
        int left = int(got);
        for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            // The kernel reports a negative errno here: -1 is stored in error as 1 (EPERM).
            // Entries already passed to the callback stay delivered, so a caller must drop its
            // partial result when this returns false.
            if (header->nlmsg_type == NLMSG_ERROR) {
                const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                *error = -failure->error;
                ok = false;
                done = true;
                break;
            }
            each(header);
        }
        if (got == 0)
            break;
    }
    ::close(fd);
    return ok;
}

// One entry of the link dump; readRouteFlags keys these by interface index, because routes name
// their interface by index alone.
struct Link {
    QString name;
    bool up = false;
};

// The kernel's route for one destination (as `ip route get` asks): the interface index it leaves by,
// when it is a route a packet can take; nothing for no route (or an unreachable or blackhole one).
std::optional<int> routeInterface(const QHostAddress& destination)
{
    const bool v4 = destination.protocol() == QAbstractSocket::IPv4Protocol;
    if (!v4 && destination.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        rtmsg message;
        char attributes[64];
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    // Without NLM_F_DUMP the kernel looks up a single route, so one received datagram holds the
    // answer.
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.message.rtm_family = v4 ? AF_INET : AF_INET6;
    // A full-length prefix asks about this one host, not a network.
    request.message.rtm_dst_len = v4 ? 32 : 128;
    // The destination attribute follows the aligned route message. For IPv4 the header and message
    // take 16 + 12 = 28 bytes and the attribute 4 + 4 = 8, so the final length is 36; for IPv6 it
    // is 28 + 20 = 48.
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
    const int size = v4 ? 4 : 16;
    attribute->rta_type = RTA_DST;
    attribute->rta_len = RTA_LENGTH(size);
    if (v4) {
        const quint32 address = htonl(destination.toIPv4Address());
        std::memcpy(RTA_DATA(attribute), &address, size);
    } else {
        const Q_IPV6ADDR address = destination.toIPv6Address();
        std::memcpy(RTA_DATA(attribute), address.c, size);
    }
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
    std::optional<int> found;
    if (::send(fd, &request, request.header.nlmsg_len, 0) >= 0) {
        std::vector<char> buffer(16 * 1024);
        ssize_t got;
        do
            got = ::recv(fd, buffer.data(), buffer.size(), 0);
        while (got < 0 && errno == EINTR);
        // A failed receive counts as zero bytes, so the loop below does not run and the result
        // stays empty.
        int left = int(std::max<ssize_t>(got, 0));
        for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            // When there is no route the kernel answers with an error message instead, which is
            // skipped here and leaves the result empty.
            if (header->nlmsg_type != RTM_NEWROUTE)
                continue;
            const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
            // RTN_LOCAL is accepted besides RTN_UNICAST because an address of this machine itself
            // is routed that way.
            if (route->rtm_type != RTN_UNICAST && route->rtm_type != RTN_LOCAL)
                continue;
            int length = int(RTM_PAYLOAD(header));
            for (auto* answer = RTM_RTA(route); RTA_OK(answer, length); answer = RTA_NEXT(answer, length))
                if (answer->rta_type == RTA_OIF)
                    found = *static_cast<const int*>(RTA_DATA(answer));
        }
    }
    ::close(fd);
    return found;
}

} // namespace

std::vector<QHostAddress> literalAddressesOf(const QString& host)
{
    // Brackets are stripped because a URL writes an IPv6 host in them: "[::1]" becomes "::1",
    // which QHostAddress can parse.
    QString bare = host.trimmed();
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    // Both loopback addresses are returned, since a local service may listen on either family.
    if (bare.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    const QHostAddress address(bare);
    if (address.isNull())
        return {};
    return {address};
}

// networkConnectionFromRawValue() searches these same texts, so a changed text changes what it
// accepts as well.
QString rawValue(NetworkConnection connection)
{
    switch (connection) {
    case NetworkConnection::unavailable:
        return QStringLiteral("No Connection");
    case NetworkConnection::wifi:
        return QStringLiteral("WiFi");
    case NetworkConnection::cellular:
        return QStringLiteral("Cellular");
    }
    return {};
}

// The match is exact, including case: "WiFi" gives wifi, while "wifi" gives nothing.
std::optional<NetworkConnection> networkConnectionFromRawValue(const QString& text)
{
    for (const auto connection : {NetworkConnection::unavailable, NetworkConnection::wifi, NetworkConnection::cellular})
        if (rawValue(connection) == text)
            return connection;
    return std::nullopt;
}

// Either path is enough. With the default route's link down but serviceInterface set to "lo", the
// result is still wifi; a default route over a dead link with no service interface is unavailable.
NetworkConnection RouteFlags::connection() const
{
    return (hasDefaultRoute && linkUp) || !serviceInterface.isEmpty() ? NetworkConnection::wifi
                                                                      : NetworkConnection::unavailable;
}

// Reads, for example, "default route on eth0, link up, the service's address on lo". The service
// part carries its own leading comma so that it can follow either form.
QString RouteFlags::description() const
{
    const QString service =
        serviceInterface.isEmpty() ? QString() : QStringLiteral(", the service's address on %1").arg(serviceInterface);
    if (!hasDefaultRoute)
        return QStringLiteral("no default route") + service;
    return QStringLiteral("default route on %1, link %2").arg(interfaceName, linkUp ? QStringLiteral("up") : QStringLiteral("down"))
           + service;
}

std::optional<RouteFlags> readRouteFlags(int* error, const std::vector<QHostAddress>& serviceAddresses)
{
    // Links are read before routes because the route callback below looks up the name and state of
    // each interface here.
    std::map<int, Link> links;
    const bool linksRead = dump(RTM_GETLINK, AF_UNSPEC, [&](const nlmsghdr* header) {
        if (header->nlmsg_type != RTM_NEWLINK)
            return;
        const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
        Link link;
        // Up and with a carrier (a veth whose peer is down is up but not running).
        link.up = (info->ifi_flags & IFF_UP) && (info->ifi_flags & IFF_RUNNING);
        int length = int(IFLA_PAYLOAD(header));
        for (auto* attribute = IFLA_RTA(info); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length))
            if (attribute->rta_type == IFLA_IFNAME)
                link.name = QString::fromUtf8(static_cast<const char*>(RTA_DATA(attribute)));
        links[info->ifi_index] = link;
    }, error);
    // An incomplete link table would make working routes look down, so the whole read fails
    // instead.
    if (!linksRead)
        return std::nullopt;
    RouteFlags flags;
    const bool routesRead = dump(RTM_GETROUTE, AF_UNSPEC, [&](const nlmsghdr* header) {
        if (header->nlmsg_type != RTM_NEWROUTE)
            return;
        const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
        // A destination prefix of length zero matches every address, which is what makes a route
        // the default one.
        if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST
            || (route->rtm_family != AF_INET && route->rtm_family != AF_INET6))
            return;
        // The header's table field is only eight bits wide; a larger table number comes in the
        // RTA_TABLE attribute, which replaces this value. The test for the main table therefore
        // waits until the attributes have been walked.
        unsigned table = route->rtm_table;
        // A plain route names one interface in RTA_OIF; a multipath route lists its hops in
        // RTA_MULTIPATH, and each hop's interface is a candidate.
        std::vector<int> interfaces;
        int length = int(RTM_PAYLOAD(header));
        for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
            if (attribute->rta_type == RTA_TABLE)
                table = *static_cast<const unsigned*>(RTA_DATA(attribute));
            else if (attribute->rta_type == RTA_OIF)
                interfaces.push_back(*static_cast<const int*>(RTA_DATA(attribute)));
            else if (attribute->rta_type == RTA_MULTIPATH) {
                int left = int(RTA_PAYLOAD(attribute));
                for (auto* hop = static_cast<const rtnexthop*>(RTA_DATA(attribute)); RTNH_OK(hop, left);
                     left -= hop->rtnh_len, hop = RTNH_NEXT(hop))
                    interfaces.push_back(hop->rtnh_ifindex);
            }
        }
        if (table != RT_TABLE_MAIN)
            return;
        for (const int index : interfaces) {
            const auto found = links.find(index);
            // An index absent from the link dump, such as a link created between the two dumps,
            // counts as down and is named by its number.
            const bool up = found != links.end() && found->second.up;
            // The first route found is kept unless it is down and a later one is up. With eth0
            // down and then wlan0 up, wlan0 wins; a further working route changes nothing, and
            // route metrics play no part.
            if (!flags.hasDefaultRoute || (up && !flags.linkUp)) {
                flags.hasDefaultRoute = true;
                flags.linkUp = up;
                flags.interfaceName = found != links.end() ? found->second.name : QString::number(index);
            }
        }
    }, error);
    if (!routesRead)
        return std::nullopt;
    for (const QHostAddress& address : serviceAddresses) {
        const std::optional<int> index = routeInterface(address);
        // A missing route and an unknown interface both end up as links.end(), so one test below
        // covers them.
        const auto link = index ? links.find(*index) : links.end();
        if (link != links.end() && link->second.up) {
            flags.serviceInterface = link->second.name;
            break;
        }
    }
    return flags;
}

// startNetworkManager() returns false before it changes any member, so the rtnetlink path starts
// from a clean state.
NetworkReachabilityService::NetworkReachabilityService(Backend backend, std::vector<QHostAddress> serviceAddresses)
    : serviceAddresses_(std::move(serviceAddresses))
{
    if (backend == Backend::automatic && startNetworkManager())
        return;
    startRtnetlink();
}

NetworkReachabilityService::~NetworkReachabilityService()
{
    // The watcher waits in poll() without a timeout, so the write to wake_ is what ends it. It
    // must be joined before the descriptors are closed, since it uses both.
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof(one));
        watcher_.join();
    }
    if (socket_ >= 0)
        ::close(socket_);
    if (wake_ >= 0)
        ::close(wake_);
}

bool NetworkReachabilityService::startNetworkManager()
{
    // Only NetworkManager's backend: the glib one reports the state at start and no change after.
    if (!QNetworkInformation::loadBackendByName(u"networkmanager"))
        return false;
    QNetworkInformation* information = QNetworkInformation::instance();
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return false;
    backendName_ = QStringLiteral("networkmanager");
    networkManagerReported(information->reachability());
    // The context object is QNetworkInformation's own instance, so the connection is not cut when
    // this service is destroyed. The weak pointer expires with alive_ and turns later reports into
    // no-ops.
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, information,
                     [this, alive = std::weak_ptr<bool>(alive_)](QNetworkInformation::Reachability reachability) {
                         if (alive.lock())
                             networkManagerReported(reachability);
                     });
    return true;
}

void NetworkReachabilityService::networkManagerReported(QNetworkInformation::Reachability reachability)
{
    // NetworkManager's own verdict is its connectivity check: "site" behind a captive portal or a
    // blocked check host, "local" or "unknown" elsewhere, though the machine has a default route and
    // the service may well answer. Its report only says when to look; the state is the default route.
    LOG(Logger::Info, kCategory, "Network Reachability: NetworkManager reports %d", int(reachability));
    int error = 0;
    update(readRouteFlags(&error, serviceAddresses_), error);
}

void NetworkReachabilityService::startRtnetlink()
{
    backendName_ = QStringLiteral("rtnetlink");
    // Subscribed before the first read, so that no change between the two is missed.
    socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
        // publish() relies on its caller holding mutex_.
        std::lock_guard lock(mutex_);
        publish(NetworkReachabilityError{NetworkReachabilityError::Kind::callback, error});
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int error = 0;
    std::optional<RouteFlags> flags = readRouteFlags(&error, serviceAddresses_);
    update(flags, error);
    if (socket_ < 0 || wake_ < 0)
        return;
    if (!flags) {
        // As a failed first read: nothing is watched after it.
        return;
    }
    // Started last, after the descriptors and the first state are in place, since the thread reads
    // them from its first step.
    watcher_ = std::thread([this] { watch(); });
}

void NetworkReachabilityService::watch()
{
    // Linux limits thread names to 15 characters; this one has 13.
    pthread_setname_np(pthread_self(), "network.reach");
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stopping comes first: routing messages still queued are left unread.
        if (fds[1].revents)
            return;
        // Drain what is there: one re-read answers all of it (an overflow too).
        for (;;) {
            // The socket is non-blocking, so the loop ends once the queue is empty. Message
            // contents are not looked at; five route changes in a burst lead to one read of the
            // tables.
            const ssize_t got = ::recv(socket_, buffer.data(), buffer.size(), 0);
            if (got > 0 || (got < 0 && (errno == ENOBUFS || errno == EINTR)))
                continue;
            break;
        }
        int error = 0;
        const std::optional<RouteFlags> flags = readRouteFlags(&error, serviceAddresses_);
        update(flags, error);
    }
}

void NetworkReachabilityService::update(std::optional<RouteFlags> flags, int error)
{
    if (!flags) {
        LOG(Logger::Error, kCategory, "Network Reachability: the routes could not be read (%d)", error);
        // Failures are published without comparison, and flags_ keeps the last good reading.
        std::lock_guard lock(mutex_);
        publish(NetworkReachabilityError{NetworkReachabilityError::Kind::flags, error});
        return;
    }
    logState(flags->description());
    std::lock_guard lock(mutex_);
    const std::optional<RouteFlags> previous = flags_;
    flags_ = flags;
    // The whole of the flags is compared, not just the connection: moving from eth0 to wlan0, both
    // up, publishes wifi again. The first successful read finds no previous flags and is published
    // as well.
    if (!previous || *previous != *flags)
        publish(flags->connection());
}

// Call with mutex_ held; the mutex is not recursive, so locking it here would deadlock.
void NetworkReachabilityService::publish(ConnectionState state)
{
    state_.set(std::move(state));
}

ConnectionState NetworkReachabilityService::connectionState() const
{
    std::lock_guard lock(mutex_);
    return state_.get();
}

// The lock keeps a publish on the watcher thread from running in the middle of the subscription;
// the main executor is passed along for the callbacks.
std::shared_ptr<HalvorenBase::Token> NetworkReachabilityService::subscribe(std::function<void(const ConnectionState&)> callback)
{
    std::lock_guard lock(mutex_);
    return state_.subscribe(HalvorenBase::Executor::main(), std::move(callback));
}

} // namespace Halvoren::Shell
