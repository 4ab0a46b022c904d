/*
 * Joins two TUN devices, one in the current network namespace and one in a new one, and carries
 * packets between them late by a fixed time. The constructor opens the devices, sets them up with
 * ip commands and starts the Forward thread only when all of that worked. Forward stamps each
 * packet it reads with a due time and writes it to the other device once that time has come. The
 * destructor wakes the thread through stopPipe and closes the descriptors only after the join.
 */
#include "support/DelayedLink.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Halvoren::Test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNearName = DelayedLink::kNearDevice;
constexpr const char* kFarName = "hvn-delay-b";

int OpenTun(const char* name)
{
    // Non-blocking, because Forward reads a device until it has no more packets and must then get
    // back to its queues.
    const int fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ifreq request {};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

struct Held {
    Clock::time_point due;
    std::vector<char> bytes;
};

} // namespace

DelayedLink::DelayedLink(std::chrono::milliseconds oneWay) : oneWay(oneWay)
{
    static std::atomic<int> count {0};
    farNamespace = "halvoren-link-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
    nearDevice = OpenTun(kNearName);
    farDevice = OpenTun(kFarName);
    if (nearDevice < 0 || farDevice < 0 || ::pipe2(stopPipe, O_CLOEXEC) != 0)
        return;
    const std::string far = "ip -n " + farNamespace + " ";
    // The order matters: the namespace must exist before the device moves into it, and the far
    // address is set after the move, which would drop an earlier one. The open descriptor keeps
    // serving the moved device.
    up = Run("ip netns add " + farNamespace) && Run(std::string("ip link set ") + kFarName + " netns " + farNamespace)
        && Run(std::string("ip addr add ") + kNearAddress + "/30 dev " + kNearName)
        && Run(std::string("ip link set ") + kNearName + " up") && Run(far + "link set lo up")
        && Run(far + "addr add " + kFarAddress + "/30 dev " + kFarName) && Run(far + "link set " + kFarName + " up");
    if (up)
        forwarder = std::thread([this] { Forward(); });
}

DelayedLink::~DelayedLink()
{
    if (forwarder.joinable()) {
        const char stop = 0;
        (void)!::write(stopPipe[1], &stop, 1);
        forwarder.join();
    }
    for (int fd : {nearDevice, farDevice, stopPipe[0], stopPipe[1]})
        if (fd >= 0)
            ::close(fd);
    Run("ip netns delete " + farNamespace + " 2>/dev/null");
}

void DelayedLink::Forward()
{
    // Packets in flight each way; the delay is the same for all, so each queue stays in order.
    std::deque<Held> toFar, toNear;
    std::vector<char> packet(65536);
    auto take = [&](int from, std::deque<Held>& into) {
        for (;;) {
            const ssize_t length = ::read(from, packet.data(), packet.size());
            if (length <= 0)
                return;
            // With a oneWay of 20 ms, a packet read at 100 ms is due at 120 ms, and its answer
            // takes at least another 20 ms back.
            into.push_back({Clock::now() + oneWay, std::vector<char>(packet.begin(), packet.begin() + length)});
        }
    };
    auto hand = [](std::deque<Held>& from, int to, Clock::time_point now) {
        while (!from.empty() && from.front().due <= now) {
            (void)!::write(to, from.front().bytes.data(), from.front().bytes.size());
            from.pop_front();
        }
    };
    for (;;) {
        // One clock reading serves both the hand-over and the wait, so whatever is still queued is
        // due after now and the time left is positive.
        const auto now = Clock::now();
        hand(toFar, farDevice, now);
        hand(toNear, nearDevice, now);
        Clock::time_point next = Clock::time_point::max();
        for (const auto* queue : {&toFar, &toNear})
            if (!queue->empty())
                next = std::min(next, queue->front().due);
        timespec wait {};
        if (next != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count();
            wait.tv_sec = left / 1'000'000'000;
            wait.tv_nsec = left % 1'000'000'000;
        }
        pollfd watched[] = {{nearDevice, POLLIN, 0}, {farDevice, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        // With both queues empty there is no timeout. After EINTR the revents are still 0, so the
        // loop just goes round again.
        if (::ppoll(watched, 3, next == Clock::time_point::max() ? nullptr : &wait, nullptr) < 0 && errno != EINTR)
            return;
        if (watched[2].revents)
            return;
        if (watched[0].revents & POLLIN)
            take(nearDevice, toFar);
        if (watched[1].revents & POLLIN)
            take(farDevice, toNear);
    }
}

} // namespace Halvoren::Test
