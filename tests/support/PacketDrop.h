#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Halvoren::Test {

// While it lives, drops every packet sent to the veth addresses of the test's network namespace
// (netns-run.sh with HALVOREN_NETNS_VETH=1), with an nftables table of its own: ICE checks and media
// vanish, signalling over loopback goes on.
class VethDrop {
public:
    VethDrop()
    {
        active = std::system("nft add table inet halvoren-veth-drop && "
                             "nft add chain inet halvoren-veth-drop output '{ type filter hook output priority 0; }' && "
                             "nft add rule inet halvoren-veth-drop output ip daddr 10.213.0.0/24 drop") == 0;
    }
    ~VethDrop() { Lift(); }
    VethDrop(const VethDrop&) = delete;
    VethDrop& operator=(const VethDrop&) = delete;

    bool Active() const { return active; }
    void Lift()
    {
        if (active && std::system("nft delete table inet halvoren-veth-drop") == 0)
            active = false;
    }

private:
    bool active = false;
};

// While it lives, drops UDP packets inside the test's network namespace by one nftables rule of a table
// of its own (tests run under netns-run.sh): at random, or the RTP packets of one SSRC. Packets are
// dropped as they arrive, as a lossy network would lose them: the sender's send succeeds, and what it
// keeps for retransmission is there. Counts what it dropped.
class UdpLoss {
public:
    // Every UDP packet, with this chance in percent.
    static std::string Random(int percent)
    {
        return "meta l4proto udp numgen random mod 100 < " + std::to_string(percent);
    }
    // RTP (version 2, not an RTCP packet type) of this SSRC.
    static std::string RtpOfSsrc(uint32_t ssrc)
    {
        return "meta l4proto udp @th,64,2 2 @th,73,7 != 64-95 @th,128,32 " + std::to_string(ssrc);
    }

    // In the process's namespace, or in the one named (a server's, see DelayedLink).
    explicit UdpLoss(const std::string& match, const std::string& netns = {})
        : nft(netns.empty() ? "nft " : "ip netns exec " + netns + " nft ")
    {
        active = std::system((nft + "add table inet halvoren-udp-loss && " + nft
                              + "add chain inet halvoren-udp-loss input '{ type filter hook input priority 0; }'")
                                 .c_str())
                == 0
            && std::system((nft + "add rule inet halvoren-udp-loss input '" + match + " counter drop'").c_str()) == 0;
    }
    ~UdpLoss() { Lift(); }
    UdpLoss(const UdpLoss&) = delete;
    UdpLoss& operator=(const UdpLoss&) = delete;

    bool Active() const { return active; }
    void Lift()
    {
        if (std::system((nft + "delete table inet halvoren-udp-loss 2>/dev/null").c_str()) == 0)
            active = false;
    }
    // The packets dropped so far; -1 when the rule's counter cannot be read.
    long Dropped() const
    {
        FILE* listing = popen((nft + "list table inet halvoren-udp-loss 2>/dev/null").c_str(), "r");
        if (!listing)
            return -1;
        long packets = -1;
        char line[512];
        while (std::fgets(line, sizeof line, listing))
            if (const char* at = std::strstr(line, "counter packets "))
                packets = std::atol(at + 16);
        pclose(listing);
        return packets;
    }
    // For the predicate of a wait: whether this many were dropped, with the counter read at most every
    // 100 ms. Each reading forks nft, and a process that forks on every turn of a wait stalls all its
    // threads, a sanitized one for seconds.
    bool HasDropped(long count)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastRead >= std::chrono::milliseconds(100)) {
            lastRead = now;
            lastDropped = Dropped();
        }
        return lastDropped >= count;
    }

private:
    const std::string nft;
    bool active = false;
    std::chrono::steady_clock::time_point lastRead;
    long lastDropped = -1;
};

} // namespace Halvoren::Test
