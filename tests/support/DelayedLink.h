#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace Halvoren::Test {

// A point-to-point link with a fixed one-way delay between the network namespace the process runs in
// and a second one it makes for a server (Janus run there through `ip netns exec`): a TUN device on
// each side and a thread that hands each packet to the other side once the delay has passed. This
// kernel has no delaying queue discipline, and traffic within one namespace never leaves loopback, so
// without it every round trip measures 0 ms. Root only (as the tests' namespaces are).
// Thread: construction and destruction on the owner's thread; the forwarding thread owns the devices'
// descriptors and its queues until the destructor stops and joins it.
class DelayedLink {
public:
    static constexpr const char* kNearAddress = "10.215.0.1";
    static constexpr const char* kFarAddress = "10.215.0.2";
    // The near side's device: its egress queue carries every packet sent towards the server, where a
    // benchmark hangs its bottleneck.
    static constexpr const char* kNearDevice = "hvn-delay-a";

    explicit DelayedLink(std::chrono::milliseconds oneWay);
    ~DelayedLink();
    DelayedLink(const DelayedLink&) = delete;
    DelayedLink& operator=(const DelayedLink&) = delete;

    bool Up() const { return up; }
    // The far side's namespace, for `ip netns exec`.
    const std::string& FarNamespace() const { return farNamespace; }

private:
    void Forward();

    const std::chrono::milliseconds oneWay;
    std::string farNamespace;
    int nearDevice = -1;
    int farDevice = -1;
    int stopPipe[2] = {-1, -1};
    bool up = false;
    std::thread forwarder;
};

} // namespace Halvoren::Test
