#include "capture/DeckLinkManager.h"

namespace Halvoren {

std::shared_ptr<DeckLinkManager> DeckLinkManager::Instance()
{
    static const auto instance = std::make_shared<DeckLinkManager>();
    return instance;
}

std::shared_ptr<DeckLinkInputDevice> DeckLinkManager::GetOrCreateInputDevice(uint64_t)
{
    return nullptr;
}

bool DeckLinkManager::GetDisplayModeResolution(uint64_t, DeckLinkDeviceMode, DeckLinkDisplayMode, int&, int&)
{
    return false;
}

namespace DeckLinkUtils {

bool GetDisplayModeResolution(const std::shared_ptr<DeckLinkManager>& manager, uint64_t deviceID,
                              DeckLinkDeviceMode mode, DeckLinkDisplayMode displayMode, int& width, int& height)
{
    return manager && manager->GetDisplayModeResolution(deviceID, mode, displayMode, width, height);
}

bool GetInputDisplayModeFrameRate(const std::shared_ptr<DeckLinkManager>& manager, uint64_t deviceID,
                                  DeckLinkDisplayMode displayMode, double& frameRate)
{
    const auto device = manager ? manager->GetOrCreateInputDevice(deviceID) : nullptr;
    return device && device->GetDisplayModeFrameRate(displayMode, frameRate);
}

} // namespace DeckLinkUtils
} // namespace Halvoren
