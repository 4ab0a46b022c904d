#pragma once

#include <memory>

#include "HVQtBridge.h"
#include "Reachability/NetworkReachability.h"

// What the main window's content needs for the life of the process: the network's reachability (none
// when it could not be watched) and the bridge to the GUI.
class QtAppContainerComponentProvider {
public:
    virtual ~QtAppContainerComponentProvider() = default;
    virtual Halvoren::Shell::NetworkReachabilityServiceProtocol* networkReachability() = 0;
    virtual HVQtBridgeProtocol& qtBridge() = 0;
};

class QtAppContainerComponent : public QtAppContainerComponentProvider {
public:
    explicit QtAppContainerComponent(std::unique_ptr<HVQtBridgeProtocol> bridge,
                                     std::unique_ptr<Halvoren::Shell::NetworkReachabilityServiceProtocol> reachability = {})
        : reachability(std::move(reachability))
        , bridge(std::move(bridge))
    {
    }
    Halvoren::Shell::NetworkReachabilityServiceProtocol* networkReachability() override { return reachability.get(); }
    HVQtBridgeProtocol& qtBridge() override { return *bridge; }

private:
    std::unique_ptr<Halvoren::Shell::NetworkReachabilityServiceProtocol> reachability;
    std::unique_ptr<HVQtBridgeProtocol> bridge;
};
