#pragma once

#include <cstdlib>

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

} // namespace Halvoren::Test
