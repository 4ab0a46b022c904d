// The swap chain's extent, image count and composite alpha against injected surfaces.
#include <gtest/gtest.h>

#include "windows/VulkanWindow/SwapChainRules.h"

namespace {

VkSurfaceCapabilitiesKHR Surface(VkExtent2D current, VkExtent2D min = {1, 1}, VkExtent2D max = {16384, 16384},
                                 uint32_t minImages = 2, uint32_t maxImages = 0)
{
    VkSurfaceCapabilitiesKHR c{};
    c.currentExtent = current;
    c.minImageExtent = min;
    c.maxImageExtent = max;
    c.minImageCount = minImages;
    c.maxImageCount = maxImages;
    return c;
}

constexpr uint32_t kAny = 0xFFFFFFFFu;

} // namespace

TEST(SwapChainRules, Extent)
{
    const struct {
        const char* name;
        VkSurfaceCapabilitiesKHR surface;
        QSize window;
        double ratio;
        std::optional<VkExtent2D> expected;
    } cases[] = {
        {"surface decides", Surface({640, 360}), {100, 100}, 2.0, VkExtent2D{640, 360}},
        {"window times ratio", Surface({kAny, kAny}), {640, 360}, 1.5, VkExtent2D{960, 540}},
        {"half rounds away from zero", Surface({kAny, kAny}), {3, 5}, 1.5, VkExtent2D{5, 8}},
        {"clamped to the maximum", Surface({kAny, kAny}, {1, 1}, {800, 600}), {640, 360}, 2.0, VkExtent2D{800, 600}},
        {"clamped to the minimum", Surface({kAny, kAny}, {64, 64}), {10, 10}, 1.0, VkExtent2D{64, 64}},
        {"zero-size surface keeps the old chain", Surface({0, 0}), {640, 360}, 1.0, std::nullopt},
        {"zero-height surface keeps the old chain", Surface({640, 0}), {640, 360}, 1.0, std::nullopt},
        {"zero-size window without limits", Surface({kAny, kAny}, {0, 0}), {0, 360}, 1.0, std::nullopt},
        {"non-finite ratio counts as 1", Surface({kAny, kAny}), {640, 360}, std::nan(""), VkExtent2D{640, 360}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto extent = SwapChainRules::Extent(c.surface, c.window, c.ratio);
        ASSERT_EQ(extent.has_value(), c.expected.has_value());
        if (extent) {
            EXPECT_EQ(extent->width, c.expected->width);
            EXPECT_EQ(extent->height, c.expected->height);
        }
    }
}

TEST(SwapChainRules, ImageCount)
{
    const struct {
        uint32_t minImages, maxImages, expected;
    } cases[] = {
        {2, 3, 2}, {1, 0, 2}, {3, 0, 3}, {3, 8, 3}, {4, 8, 4}, {1, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwapChainRules::ImageCount(Surface({640, 360}, {1, 1}, {640, 360}, c.minImages, c.maxImages)), c.expected)
            << c.minImages << ".." << c.maxImages;
}

TEST(SwapChainRules, CompositeAlpha)
{
    const VkCompositeAlphaFlagsKHR all = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR
        | VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    const struct {
        const char* name;
        VkCompositeAlphaFlagsKHR supported;
        bool windowAlpha, formatAlpha;
        VkCompositeAlphaFlagBitsKHR expected;
    } cases[] = {
        {"no window alpha", all, false, true, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR},
        {"no format alpha", all, true, false, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR},
        {"premultiplied first", all, true, true, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR},
        {"then post-multiplied",
         VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
         true, true, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR},
        {"then inherited", VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, true, true,
         VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR},
        {"only opaque", VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, true, true, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwapChainRules::CompositeAlpha(c.supported, c.windowAlpha, c.formatAlpha), c.expected) << c.name;
}
