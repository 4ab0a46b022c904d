#pragma once

#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>
#include <vulkan/vulkan.h>

#include "colour/VideoColorCharacteristics.h"
#include "render/RenderUtils.h"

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

// The surface's formats the window can render to (normalised ones), least preferred first: by the
// render priority of their transfer, then of their primaries, then by bit depth. A total key sorted
// stably, so equal formats keep the surface's order; formats without a bit depth go last in their class.
std::vector<VkSurfaceFormatKHR> UsableSurfaceFormats(std::vector<VkSurfaceFormatKHR> formats, bool alpha);

// The best of the sorted usable formats for what the window wants to show: an HDR colour on an EDR
// display takes extended linear BT.2020 in half floats where offered; otherwise the first wanted colour
// space (HDR ones first, then by primaries down to sRGB) that has a format, taking its shallowest format
// that reaches the target depth (16 above 8 bits, else 8), or its deepest. Empty when no wanted colour
// space is offered: no swap chain may be made of VK_FORMAT_UNDEFINED.
std::optional<VkSurfaceFormatKHR> BestSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& usable, uint32_t bitDepth,
                                                    bool alpha, const Halvoren::VideoColorCharacteristics& colour,
                                                    bool supportsEDR);

// Whether a changed wish needs a new swap chain: only when the surface offers a better format for it than
// the chain's own. A wish the surface cannot meet would make the same chain again (or none), so it keeps
// the one it has; rebuilding waits for the device to go idle.
bool WishNeedsNewSwapChain(const std::vector<VkSurfaceFormatKHR>& usable, VkSurfaceFormatKHR current, uint32_t bitDepth,
                           bool alpha, const Halvoren::VideoColorCharacteristics& colour, bool supportsEDR);

// The frame formats a view may convert into for a window (any bit depth), in order of preference.
const std::vector<Halvoren::Render::VideoFrameFormat>& SupportedFrameFormats();

// The supported frame format for a source: its own when supported, else the first that loses neither
// transfer nor primaries rank, else the widest-gamut one that keeps the transfer rank, else sRGB.
Halvoren::Render::VideoFrameFormat BestFrameFormat(const Halvoren::VideoColorCharacteristics& source);

// How HDR reaches the display: only an EDR window presenting extended linear BT.2020 in half floats
// tone-maps; HLG there always, PQ when wanted and the source has mastering metadata.
// `change` is the log line for a window that comes to this mode from another one.
enum class ToneMappingMode : int { None = 0, HDR10 = 1, HLG = 2 };
struct ToneMappingChoice {
    ToneMappingMode mode;
    const char* change;
};
ToneMappingChoice ChooseToneMappingMode(bool supportsEDR, VkSurfaceFormatKHR surfaceFormat,
                                        const Halvoren::VideoColorCharacteristics& preferred, bool toneMappingWanted);

// The SDR reference white in cd/m² a window accepts: finite and above zero; anything else is refused
// (the shaders divide by it).
bool IsAcceptableSDRLuminance(float nits);

} // namespace SwapChainRules
