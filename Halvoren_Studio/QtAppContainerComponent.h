#pragma once

#include <memory>

#include "HVQtBridge.h"

// What the main window's content needs for the life of the process: the bridge to the GUI.
class QtAppContainerComponentProvider {
public:
    virtual ~QtAppContainerComponentProvider() = default;
    virtual HVQtBridgeProtocol& qtBridge() = 0;
};

class QtAppContainerComponent : public QtAppContainerComponentProvider {
public:
    explicit QtAppContainerComponent(std::unique_ptr<HVQtBridgeProtocol> bridge) : bridge(std::move(bridge)) {}
    HVQtBridgeProtocol& qtBridge() override { return *bridge; }

private:
    std::unique_ptr<HVQtBridgeProtocol> bridge;
};
