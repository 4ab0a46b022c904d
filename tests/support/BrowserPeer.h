#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace Halvoren::Test {

// A stock browser in a Janus video room: Debian's chromium, headless, with its fake camera and
// microphone, running our page (support/browser/room-peer.html) over Janus's own janus.js. The page
// joins as a publisher, subscribes to every other publisher and writes its WebRTC statistics to the
// console several times a second; they are read from the browser's log as JSON records, each with its
// "kind" ("joined", "state", "error", "out" for what it sends, "in" per subscription), "name" and the
// wall-clock time "t" in milliseconds.
// Thread: Start, Stop and the readers run on the owner's thread; a thread of its own reads the log
// into records, which mutex guards.
class BrowserPeer {
public:
    explicit BrowserPeer(std::string name);
    ~BrowserPeer();
    BrowserPeer(const BrowserPeer&) = delete;
    BrowserPeer& operator=(const BrowserPeer&) = delete;

    // Starts the browser on the room of the Janus at this WebSocket URL; false when it cannot start.
    bool Start(const std::string& janusUrl, int room);
    void Stop();

    const std::string& Name() const { return name; }
    std::vector<nlohmann::json> Records() const;
    // The first record of this kind written at or after the time; for "in", of the subscription to
    // the publisher whose display name the predicate accepts. Null when none came yet.
    nlohmann::json First(const std::string& kind, int64_t fromMs, const std::string& display = {}) const;
    // The "state" and "error" records, for a failure's message.
    std::string Events() const;

private:
    void Read(int fd);

    const std::string name;
    std::string profile;
    int pid = -1;
    std::thread reader;
    mutable std::mutex mutex;
    std::vector<nlohmann::json> records;
};

// Milliseconds since the epoch, the clock of the page's records.
int64_t WallClockMs();

// A picture that stands longer than this counts as frozen, as the page counts its gaps.
constexpr int64_t kFrozenGapMs = 500;
// The frozen time within [from, to] of an "in" record's gaps (each over 500 ms), with a gap still
// open at the end since its last picture.
int64_t FrozenWithin(const nlohmann::json& gaps, int64_t lastFrameAt, int64_t from, int64_t to);
// How many such gaps reach into [from, to].
int FreezesWithin(const nlohmann::json& gaps, int64_t lastFrameAt, int64_t from, int64_t to);
// A whole number of a record; 0 when the record or the number is missing.
int64_t Number(const nlohmann::json& record, const char* key);

} // namespace Halvoren::Test
