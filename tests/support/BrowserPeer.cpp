/*
 * Runs a headless chromium as a child process and turns its log into JSON records that a test can
 * query. Start spawns the browser with its output on a pipe; on a thread of its own, Read picks
 * the marked lines out of that pipe and appends them to records under mutex, where Records, First
 * and Events look them up. Stop ends the process group first, then joins the reader, then deletes
 * the profile folder. The free functions measure frozen picture time from lists of gaps.
 */
#include "support/BrowserPeer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Halvoren::Test {

namespace {
constexpr const char* kPage = HALVOREN_TEST_SUPPORT_DIR "/browser/room-peer.html";
// The opening quote and the trailing space belong to the mark, so the JSON text starts right after
// it and runs up to kRecordEnd.
constexpr const char* kRecordMark = "\"HVSTAT ";
constexpr const char* kRecordEnd = "\", source:";
} // namespace

int64_t WallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace {
// Calls frozen(ms) with the part within [from, to] of each gap that overlaps it.
template <typename Frozen> void EachFreezeWithin(const nlohmann::json& gaps, int64_t lastFrameAt, int64_t from, int64_t to, Frozen frozen)
{
    // The threshold tests the whole gap, while the callback gets only the clipped part: a gap from
    // 1000 to 1800 seen from 1500 to 3000 is 800 long, so it counts, with 300.
    auto add = [&](int64_t begin, int64_t end) {
        const int64_t within = std::min(end, to) - std::max(begin, from);
        if (end - begin > kFrozenGapMs && within > 0)
            frozen(within);
    };
    for (const auto& gap : gaps)
        if (gap.is_array() && gap.size() == 2)
            add(gap[0].get<int64_t>(), gap[1].get<int64_t>());
    // The gap still open at the end of the window; with lastFrameAt at 0 the whole window is taken
    // as one gap.
    add(lastFrameAt > 0 ? lastFrameAt : from, to);
}
} // namespace

int64_t FrozenWithin(const nlohmann::json& gaps, int64_t lastFrameAt, int64_t from, int64_t to)
{
    int64_t frozen = 0;
    EachFreezeWithin(gaps, lastFrameAt, from, to, [&](int64_t ms) { frozen += ms; });
    return frozen;
}

int FreezesWithin(const nlohmann::json& gaps, int64_t lastFrameAt, int64_t from, int64_t to)
{
    int freezes = 0;
    EachFreezeWithin(gaps, lastFrameAt, from, to, [&](int64_t) { ++freezes; });
    return freezes;
}

int64_t Number(const nlohmann::json& record, const char* key)
{
    return record.is_object() && record.contains(key) && record[key].is_number() ? record[key].get<int64_t>() : 0;
}

BrowserPeer::BrowserPeer(std::string name) : name(std::move(name)) {}

BrowserPeer::~BrowserPeer()
{
    Stop();
}

bool BrowserPeer::Start(const std::string& janusUrl, int room)
{
    char folder[] = "/tmp/halvoren-browser-XXXXXX";
    if (!mkdtemp(folder))
        return false;
    // Set before the later steps can fail, so that Stop also removes the folder after a failed
    // start.
    profile = folder;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const std::string url = std::string("file://") + kPage + "?janus=" + janusUrl + "&room=" + std::to_string(room) + "&name=" + name;
    std::vector<std::string> arguments {
        "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--enable-logging=stderr", "--v=0",
        "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
        "--autoplay-policy=no-user-gesture-required",
        // A page nobody looks at still runs its timers and decodes at full rate.
        "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows", "--user-data-dir=" + profile, url};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: the browser's helper processes end with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // 0 makes the child's own pid the group id, which is what lets Stop signal the whole group as
    // -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "chromium", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Read sees the end of the log only once no write end is open, so the parent's copy must go.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    pid = child;
    reader = std::thread([this, fd = pipeFds[0]] { Read(fd); });
    return true;
}

void BrowserPeer::Stop()
{
    if (pid > 0) {
        kill(-pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The loop waits up to about 5 s. If it already reaped the child, this call returns -1
        // rather than 0, so SIGKILL goes only to a browser that is still running.
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }
    if (reader.joinable())
        reader.join();
    if (!profile.empty()) {
        std::system(("rm -rf '" + profile + "'").c_str());
        profile.clear();
    }
}

void BrowserPeer::Read(int fd)
{
    std::string pending;
    char chunk[8192];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) {
        pending.append(chunk, size_t(got));
        // A chunk may end inside a line; the rest stays in pending until its newline arrives. The
        // erase sits in the loop header so that continue drops the line too.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            const size_t from = line.find(kRecordMark);
            const size_t to = line.rfind(kRecordEnd);
            if (from == std::string::npos || to == std::string::npos || to < from)
                continue;
            const size_t start = from + std::char_traits<char>::length(kRecordMark);
            // With exceptions off, a broken record comes back as a discarded value, which the
            // object test drops; an exception leaving this thread would end the test process.
            auto record = nlohmann::json::parse(line.substr(start, to - start), nullptr, false);
            if (!record.is_object())
                continue;
            std::lock_guard lock(mutex);
            records.push_back(std::move(record));
        }
    }
    close(fd);
}

std::vector<nlohmann::json> BrowserPeer::Records() const
{
    std::lock_guard lock(mutex);
    return records;
}

nlohmann::json BrowserPeer::First(const std::string& kind, int64_t fromMs, const std::string& display) const
{
    std::lock_guard lock(mutex);
    for (const auto& record : records)
        if (record.value("kind", "") == kind && record.value("t", int64_t(0)) >= fromMs
            && (display.empty() || record.value("display", "") == display))
            return record;
    return nullptr;
}

std::string BrowserPeer::Events() const
{
    std::string text;
    std::lock_guard lock(mutex);
    for (const auto& record : records) {
        const std::string kind = record.value("kind", "");
        if (kind == "state" || kind == "error" || kind == "joined")
            text += name + ": " + record.dump() + "\n";
    }
    return text;
}

} // namespace Halvoren::Test
