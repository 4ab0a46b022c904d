#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QWebSocket;
class QWebSocketServer;

namespace Halvoren::Test {

// A WebSocket relay in front of a Janus of the tests' own, on a free loopback port: every client
// connection gets a connection of its own to Janus, messages pass both ways unchanged and are
// recorded per connection (numbered in the order clients connected). DropClients ends the clients'
// side only: Janus keeps those connections and their sessions, as it does when a client vanishes
// from the network. Thread: the test's main thread only.
class JanusRelay {
public:
    using json = nlohmann::json;

    explicit JanusRelay(std::string janusUrl);
    ~JanusRelay();

    bool Listen();
    std::string Url() const;

    size_t ConnectionCount() const { return links.size(); }
    void DropClients();
    // A text frame to every client as if Janus had sent it; not recorded.
    void SendToClients(const std::string& text);

    // The first request the client sent over the connection that holds every member of `fields`,
    // and Janus's answer to it (matched by transaction, never the "ack"); null while none.
    json Request(size_t connection, const json& fields) const;
    json AnswerTo(size_t connection, const json& request) const;

private:
    struct Link;
    void Accept();

    std::string janusUrl;
    std::unique_ptr<QWebSocketServer> server;
    std::vector<std::unique_ptr<Link>> links;
};

} // namespace Halvoren::Test
