#include "SwapChainRules.h"

#include <algorithm>
#include <cmath>

namespace SwapChainRules {

std::optional<VkExtent2D> Extent(const VkSurfaceCapabilitiesKHR& capabilities, QSize windowSize, double devicePixelRatio)
{
    VkExtent2D extent = capabilities.currentExtent;
    if (extent.width == 0xFFFFFFFFu) {
        auto scaled = [&](int side, uint32_t low, uint32_t high) {
            const double pixels = std::round(std::max(0, side) * (std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0));
            return std::clamp(static_cast<uint32_t>(std::clamp(pixels, 0.0, 4294967295.0)), low, std::max(low, high));
        };
        extent.width = scaled(windowSize.width(), capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
        extent.height = scaled(windowSize.height(), capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    }
    if (extent.width == 0 || extent.height == 0)
        return std::nullopt;
    return extent;
}

uint32_t ImageCount(const VkSurfaceCapabilitiesKHR& capabilities)
{
    uint32_t count = capabilities.maxImageCount == 1 ? 1 : 2;
    if (capabilities.minImageCount >= 3)
        count = capabilities.minImageCount;
    return count;
}

VkCompositeAlphaFlagBitsKHR CompositeAlpha(VkCompositeAlphaFlagsKHR supported, bool windowHasAlpha, bool formatHasAlpha)
{
    if (windowHasAlpha && formatHasAlpha) {
        for (VkCompositeAlphaFlagBitsKHR mode : {VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
                 VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR}) {
            if (supported & mode)
                return mode;
        }
    }
    return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

} // namespace SwapChainRules
