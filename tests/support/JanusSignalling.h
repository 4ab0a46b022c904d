#pragma once

#include "support/WaitFor.h"

#include <nlohmann/json.hpp>

#include <QTimer>
#include <QWebSocket>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace Halvoren::Test {

// The least of the Janus WebSocket protocol tests need: requests matched to their answers by
// transaction, everything else kept in a queue. Thread: the test's main thread only.
class JanusSignalling {
public:
    using json = nlohmann::json;
    static constexpr int kTimeoutMs = 20000;

    bool Open(const std::string& url);

    // Creates the session that later requests belong to; 0 on failure.
    uint64_t CreateSession();
    // A handle on the video room plugin; 0 on failure.
    uint64_t Attach();

    // Sends the request and waits for its answer ("success", "event" or "error"; never the "ack").
    // Null when none came in time.
    json Request(json request);
    // Without waiting; a transaction and the session are added when missing.
    void Send(json request);
    json PluginMessage(uint64_t handle, json body, std::optional<json> jsep = std::nullopt);
    // One of our candidates (or {"completed": true}) to the handle's peer connection.
    void Trickle(uint64_t handle, json candidate);

    // The first queued message the predicate accepts, removed from the queue; null when none.
    template <typename Predicate>
    json Take(Predicate predicate)
    {
        for (auto it = incoming_.begin(); it != incoming_.end(); ++it)
            if (predicate(*it)) {
                json found = std::move(*it);
                incoming_.erase(it);
                return found;
            }
        return nullptr;
    }

    template <typename Predicate>
    json WaitFor(Predicate predicate)
    {
        json found;
        Test::WaitFor([&] { return !(found = Take(predicate)).is_null(); }, kTimeoutMs);
        return found;
    }

    uint64_t Session() const { return session_; }

private:
    QWebSocket socket_;
    // Janus ends a session it has heard nothing of for 60 s: a test's longer waits (the sanitizer
    // build stretches them) would lose it.
    QTimer keepAlive_;
    std::deque<json> incoming_;
    uint64_t session_ = 0;
    int nextTransaction_ = 0;
};

} // namespace Halvoren::Test
