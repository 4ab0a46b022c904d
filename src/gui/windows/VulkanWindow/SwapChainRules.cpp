/*
 * Turns surface capabilities, formats and colour wishes into swap chain choices, keeping no state
 * apart from one constant table. UsableSurfaceFormats filters and sorts what the surface offers,
 * BestSurfaceFormat picks from that list, and WishNeedsNewSwapChain repeats the pick to compare it
 * with the format in use. BestFrameFormat searches the constant table instead, and
 * ChooseToneMappingMode judges a surface format that has already been chosen. List order matters
 * in both searches, since ties go to the earlier entry.
 */
#include "SwapChainRules.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "render/RenderUtils.h"
#include "render/VulkanTools.h"

namespace SwapChainRules {

std::optional<VkExtent2D> Extent(const VkSurfaceCapabilitiesKHR& capabilities, QSize windowSize, double devicePixelRatio)
{
    VkExtent2D extent = capabilities.currentExtent;
    // Only the width is tested for the special value, and both sides are then computed. Example: a
    // side of 1001 at ratio 1.5 gives 1501.5, which rounds to 1502 before the surface's limits
    // apply.
    if (extent.width == 0xFFFFFFFFu) {
        auto scaled = [&](int side, uint32_t low, uint32_t high) {
            // A negative side counts as 0 and a non-finite ratio as 1.
            const double pixels = std::round(std::max(0, side) * (std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0));
            // The inner clamp comes before the cast because converting an out-of-range double to
            // an integer is undefined. The max keeps the outer clamp's bounds in order if the
            // reported maximum is below the minimum.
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
    // A maximum of 0 means no limit in Vulkan, so it gives two images like any other value except
    // 1.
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

std::vector<VkSurfaceFormatKHR> UsableSurfaceFormats(std::vector<VkSurfaceFormatKHR> formats, bool alpha)
{
    using namespace Halvoren::Render;
    std::erase_if(formats, [](const VkSurfaceFormatKHR& f) { return !VulkanTools::FormatIsNormalized(f.format); });
    auto key = [alpha](const VkSurfaceFormatKHR& f) {
        const auto frame = RenderUtils::GetVideoFrameFormat(f, alpha);
        // False sorts before true, so formats without a bit depth follow the others in their class
        // although 0 is the smallest depth.
        return std::tuple(RenderUtils::GetRenderPriority(frame.transferCharacteristic),
                          RenderUtils::GetRenderPriority(frame.colorPrimaries), frame.bitDepth == 0, frame.bitDepth);
    };
    std::stable_sort(formats.begin(), formats.end(),
                     [&](const VkSurfaceFormatKHR& a, const VkSurfaceFormatKHR& b) { return key(a) < key(b); });
    return formats;
}

std::optional<VkSurfaceFormatKHR> BestSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& usable, uint32_t bitDepth,
                                                    bool alpha, const Halvoren::VideoColorCharacteristics& colour,
                                                    bool supportsEDR)
{
    using Halvoren::ColorSpacePrimaries;
    using Halvoren::TransferCharacteristic;
    const TransferCharacteristic transfer = colour.transferCharacteristic;
    const bool pq = transfer == TransferCharacteristic::SMPTE_ST2084;
    const bool hlg = transfer == TransferCharacteristic::ARIB_STD_B67;
    // This match ignores the wished bit depth and comes before the HDR10 colour spaces. If the
    // surface lacks it, the search below still runs.
    if ((pq || hlg) && supportsEDR) {
        for (const VkSurfaceFormatKHR& f : usable) {
            if (f.format == VK_FORMAT_R16G16B16A16_SFLOAT && f.colorSpace == VK_COLOR_SPACE_BT2020_LINEAR_EXT)
                return f;
        }
    }
    // Filled from most to least wanted. An HLG source with BT.2020 primaries gives HLG, PQ, linear
    // BT.2020, then sRGB.
    std::vector<VkColorSpaceKHR> wanted;
    if (pq)
        wanted = {VK_COLOR_SPACE_HDR10_ST2084_EXT};
    else if (hlg)
        wanted = {VK_COLOR_SPACE_HDR10_HLG_EXT, VK_COLOR_SPACE_HDR10_ST2084_EXT};
    switch (colour.colorSpacePrimaries) {
    case ColorSpacePrimaries::BT2020:
    case ColorSpacePrimaries::SMPTE_ST428:
        wanted.insert(wanted.end(), {VK_COLOR_SPACE_BT2020_LINEAR_EXT, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR});
        break;
    case ColorSpacePrimaries::SMPTE_RP431:
    case ColorSpacePrimaries::SMPTE_EG432:
        wanted.insert(wanted.end(), {VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT, VK_COLOR_SPACE_BT2020_LINEAR_EXT,
                                     VK_COLOR_SPACE_SRGB_NONLINEAR_KHR});
        break;
    default:
        wanted.push_back(VK_COLOR_SPACE_SRGB_NONLINEAR_KHR);
    }
    const uint32_t target = bitDepth > 8 ? 16 : 8;
    for (VkColorSpaceKHR space : wanted) {
        std::optional<VkSurfaceFormatKHR> chosen;
        uint32_t chosenDepth = 0;
        for (const VkSurfaceFormatKHR& f : usable) {
            const uint32_t depth = Halvoren::Render::VulkanTools::GetFormatBitDepth(f.format, alpha);
            // Takes ever deeper formats until the target is reached, then no more, which relies on
            // the list running from shallow to deep. With depths 8, 10 and 16, target 8 stops at 8
            // and target 16 climbs to 16; with only 8 and 10, target 16 ends at 10. A format of
            // depth 0 is never chosen.
            if (f.colorSpace == space && chosenDepth < target && chosenDepth < depth) {
                chosen = f;
                chosenDepth = depth;
            }
        }
        // An earlier colour space wins even when its best format falls short of the target depth.
        if (chosen)
            return chosen;
    }
    return std::nullopt;
}

bool WishNeedsNewSwapChain(const std::vector<VkSurfaceFormatKHR>& usable, VkSurfaceFormatKHR current, uint32_t bitDepth,
                           bool alpha, const Halvoren::VideoColorCharacteristics& colour, bool supportsEDR)
{
    const auto chosen = BestSurfaceFormat(usable, bitDepth, alpha, colour, supportsEDR);
    return chosen && (chosen->format != current.format || chosen->colorSpace != current.colorSpace);
}

const std::vector<Halvoren::Render::VideoFrameFormat>& SupportedFrameFormats()
{
    using P = Halvoren::ColorSpacePrimaries;
    using T = Halvoren::TransferCharacteristic;
    // Built once, on the first call. The order breaks ties in BestFrameFormat, and the first entry
    // is its last resort.
    static const std::vector<Halvoren::Render::VideoFrameFormat> formats = {
        {0, P::BT709, T::IEC61966_2_1},      {0, P::BT709, T::BT709},          {0, P::SMPTE_EG432, T::IEC61966_2_1},
        {0, P::BT2020, T::BT709},            {0, P::BT2020, T::BT2020_10},     {0, P::BT2020, T::BT2020_12},
        {0, P::SMPTE_RP431, T::Gamma26},     {0, P::SMPTE_EG432, T::Gamma26},  {0, P::BT2020, T::ARIB_STD_B67},
        {0, P::SMPTE_EG432, T::SMPTE_ST2084}, {0, P::BT2020, T::SMPTE_ST2084},
    };
    return formats;
}

Halvoren::Render::VideoFrameFormat BestFrameFormat(const Halvoren::VideoColorCharacteristics& source)
{
    using Halvoren::Render::RenderUtils::GetRenderPriority;
    const auto& formats = SupportedFrameFormats();
    const int transfer = GetRenderPriority(source.transferCharacteristic);
    const int primaries = GetRenderPriority(source.colorSpacePrimaries);
    // Exact matches need a pass of their own, because the ranked search below could stop at an
    // earlier entry of equal or higher rank.
    for (const auto& f : formats) {
        if (f.colorPrimaries == source.colorSpacePrimaries && f.transferCharacteristic == source.transferCharacteristic)
            return f;
    }
    const Halvoren::Render::VideoFrameFormat* candidate = nullptr;
    for (const auto& f : formats) {
        if (GetRenderPriority(f.transferCharacteristic) < transfer)
            continue;
        if (GetRenderPriority(f.colorPrimaries) >= primaries)
            return f;
        // Reached only when the transfer rank suffices but the primaries rank does not. The strict
        // comparison keeps the earlier entry on a tie.
        if (!candidate || GetRenderPriority(f.colorPrimaries) > GetRenderPriority(candidate->colorPrimaries))
            candidate = &f;
    }
    // A fallback whose primaries rank is not above 0 gives way to the first table entry.
    if (candidate && GetRenderPriority(candidate->colorPrimaries) > 0)
        return *candidate;
    return formats.front();
}

ToneMappingChoice ChooseToneMappingMode(bool supportsEDR, VkSurfaceFormatKHR surfaceFormat,
                                        const Halvoren::VideoColorCharacteristics& preferred, bool toneMappingWanted)
{
    using Halvoren::TransferCharacteristic;
    if (!supportsEDR || surfaceFormat.format != VK_FORMAT_R16G16B16A16_SFLOAT
        || surfaceFormat.colorSpace != VK_COLOR_SPACE_BT2020_LINEAR_EXT)
        return {ToneMappingMode::None, "Disabling tone mapping (not supported by current surface format)"};
    // Tested before the wish, so switching tone mapping off has no effect on HLG.
    if (preferred.transferCharacteristic == TransferCharacteristic::ARIB_STD_B67)
        return {ToneMappingMode::HLG, "Applying HLG tone mapping"};
    if (!toneMappingWanted)
        return {ToneMappingMode::None, "Disabling tone mapping"};
    // PQ without mastering metadata falls through to no tone mapping, with a message of its own.
    if (preferred.transferCharacteristic == TransferCharacteristic::SMPTE_ST2084 && preferred.hdrMetadata)
        return {ToneMappingMode::HDR10, "Applying HDR10 tone mapping"};
    return {ToneMappingMode::None, "Disabling tone mapping (no HDR10 metadata)"};
}

bool IsAcceptableSDRLuminance(float nits)
{
    // Infinity would pass the comparison alone, so finiteness is tested as well.
    return std::isfinite(nits) && nits > 0.0f;
}

} // namespace SwapChainRules
