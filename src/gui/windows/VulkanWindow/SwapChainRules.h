#pragma once

#include <QSize>
#include <cstdint>
#include <optional>
#include <vulkan/vulkan.h>

// What a window's swap chain is made of, as pure functions of what the surface reports and what the
// window asks for, so that every rule can be checked against injected surfaces.
namespace SwapChainRules {

// The surface's current extent, unless it leaves the choice to us (width 0xFFFFFFFF): then the
// window's size times its pixel ratio, rounded half away from zero and clamped to the surface's limits.
// Empty when either side is 0: the caller keeps its old swap chain.
std::optional<VkExtent2D> Extent(const VkSurfaceCapabilitiesKHR& capabilities, QSize windowSize, double devicePixelRatio);

// Two images; one where the surface allows only one; the surface's minimum where that is 3 or more.
uint32_t ImageCount(const VkSurfaceCapabilitiesKHR& capabilities);

// Opaque unless both the window and the chosen format carry alpha; then the first the surface supports
// of premultiplied, post-multiplied and inherited, else opaque.
VkCompositeAlphaFlagBitsKHR CompositeAlpha(VkCompositeAlphaFlagsKHR supported, bool windowHasAlpha, bool formatHasAlpha);

} // namespace SwapChainRules
