#pragma once

#include <QSettings>

#include <memory>

#include "HVQtBridge.h"
#include "Reachability/NetworkReachability.h"
#include "ShellCallbacks.h"
#include "Update/UpdaterCoordinator.h"

// What the main window's content needs for the life of the process: the network's reachability (none
// when it could not be watched), the bridge to the GUI, the identity handlers set on it, and update
// coordinators.
class QtAppContainerComponentProvider {
public:
    virtual ~QtAppContainerComponentProvider() = default;
    virtual Halvoren::Shell::NetworkReachabilityServiceProtocol* networkReachability() = 0;
    virtual HVQtBridgeProtocol& qtBridge() = 0;
    // The identity handlers, installed on the bridge at the first call. They live as long as the bridge,
    // past any coordinator (a forced update ends the coordinator, and the GUI still signs in).
    virtual ShellCallbacks& identity() = 0;
    // A new coordinator on a new model of the update feed on every call; the caller's to keep.
    virtual UpdaterCoordinator* updaterCoordinator(bool isForceUpdate) = 0;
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
    ShellCallbacks& identity() override
    {
        if (!signIn) {
            signIn = std::make_unique<ShellCallbacks>(*bridge);
            signIn->Install();
        }
        return *signIn;
    }
    // The feed under the configuration's "UpdateURLRoot" (else the build's), its packages named with
    // "UpdatePackageSuffix" (".deb") and checked against the public key in the PEM file
    // "UpdatePublicKeyFile" (else the build's; a file that cannot be read refuses every package); skipped versions
    // in the user defaults.
    UpdaterCoordinator* updaterCoordinator(bool isForceUpdate) override;

private:
    std::unique_ptr<QSettings> userDefaults;
    std::unique_ptr<Halvoren::Shell::NetworkReachabilityServiceProtocol> reachability;
    std::unique_ptr<HVQtBridgeProtocol> bridge;
    // Before the bridge goes: its handlers point here.
    std::unique_ptr<ShellCallbacks> signIn;
};
