#pragma once

#include <QHostAddress>
#include <QNetworkInformation>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "base/ObservableProperty.h"
#include "base/Token.h"

namespace Halvoren::Shell {

// Whether there is a usable connection. "WiFi" names any usable one, wired too; "Cellular" is never
// produced here.
enum class NetworkConnection { unavailable, wifi, cellular };
QString rawValue(NetworkConnection connection);
std::optional<NetworkConnection> networkConnectionFromRawValue(const QString& text);

// Why the state could not be watched; code is the system's error number.
struct NetworkReachabilityError {
    enum class Kind { address, hostname, callback, dispatchQueue, flags };
    Kind kind;
    int code = 0;
    friend bool operator==(const NetworkReachabilityError&, const NetworkReachabilityError&) = default;
};

using ConnectionState = std::variant<NetworkConnection, NetworkReachabilityError>;

// The routing facts the state is made of: a default route and whether its link is up, and the link
// that carries the service's own address when one does (a service on this machine or its network is
// reachable without a default route).
struct RouteFlags {
    bool hasDefaultRoute = false;
    bool linkUp = false;
    QString interfaceName;
    QString serviceInterface;
    friend bool operator==(const RouteFlags&, const RouteFlags&) = default;

    NetworkConnection connection() const;
    // A one-line summary for the log.
    QString description() const;
};

// Reads the main table's default routes (IPv4 and IPv6) and their links from the kernel now. A usable
// one (its link up and running) wins over others; nothing when the kernel cannot be asked (errno in
// error). Each service address is looked up as the kernel would route a packet to it: the first
// that goes out over a link up and running names serviceInterface.
std::optional<RouteFlags> readRouteFlags(int* error, const std::vector<QHostAddress>& serviceAddresses = {});

// The addresses of a service host that need no name lookup: a literal address, or the loopback ones
// for "localhost"; none for any other name (its lookup itself needs the network).
std::vector<QHostAddress> literalAddressesOf(const QString& host);

class NetworkReachabilityServiceProtocol {
public:
    virtual ~NetworkReachabilityServiceProtocol() = default;
    virtual ConnectionState connectionState() const = 0;
    // The current state first, then every published one, each on the main thread, until the token goes.
    virtual std::shared_ptr<HalvorenBase::Token> subscribe(std::function<void(const ConnectionState&)> callback) = 0;
};

// Tells whether the machine has a usable connection, publishing only on a change (and on failures).
// Where NetworkManager runs, its reports through QNetworkInformation (on the main thread) say when to
// read the default route again; otherwise it watches the kernel's routing messages (rtnetlink) on a
// thread of its own and re-reads the default route and its link at each. The first read happens in the constructor.
// Threads: construct, destroy and subscribe on the main thread; connectionState() from any thread;
// mutex_ guards flags_ and state_ (written by the watcher thread or the main thread). Destruction
// stops and joins the watcher before the members go.
class NetworkReachabilityService : public NetworkReachabilityServiceProtocol {
public:
    enum class Backend { automatic, rtnetlink };

    // serviceAddresses: where the service is, reachable without a default route when routed.
    explicit NetworkReachabilityService(Backend backend = Backend::automatic,
                                        std::vector<QHostAddress> serviceAddresses = {});
    ~NetworkReachabilityService() override;

    ConnectionState connectionState() const override;
    std::shared_ptr<HalvorenBase::Token> subscribe(std::function<void(const ConnectionState&)> callback) override;
    // "networkmanager" or "rtnetlink".
    QString backendName() const { return backendName_; }
    // A NetworkManager report (its events, on the main thread): the routes are read again.
    void networkManagerReported(QNetworkInformation::Reachability reachability);

private:
    bool startNetworkManager();
    void startRtnetlink();
    void watch();
    void update(std::optional<RouteFlags> flags, int error);
    void publish(ConnectionState state);

    QString backendName_;
    const std::vector<QHostAddress> serviceAddresses_;
    mutable std::mutex mutex_;
    std::optional<RouteFlags> flags_;
    HalvorenBase::ObservableProperty<ConnectionState> state_{NetworkConnection::unavailable};
    int socket_ = -1;
    int wake_ = -1;
    std::thread watcher_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Halvoren::Shell
