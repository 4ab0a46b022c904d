// The swap chain's extent, image count and composite alpha against injected surfaces.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "windows/VulkanWindow/SwapChainRules.h"

namespace {

// Builds the capabilities a case needs from defaults that restrict little: extents from 1x1 to
// 16384x16384, at least two images, and a maxImageCount of 0, which Vulkan defines as no upper
// limit.
VkSurfaceCapabilitiesKHR Surface(VkExtent2D current, VkExtent2D min = {1, 1}, VkExtent2D max = {16384, 16384},
                                 uint32_t minImages = 2, uint32_t maxImages = 0)
{
    // Value-initialised, so the fields not set below (transforms, composite alpha, usage flags)
    // are zero rather than indeterminate.
    VkSurfaceCapabilitiesKHR c{};
    c.currentExtent = current;
    c.minImageExtent = min;
    c.maxImageExtent = max;
    c.minImageCount = minImages;
    c.maxImageCount = maxImages;
    return c;
}

// In both halves of currentExtent this is Vulkan's special value for a surface without a size of
// its own: the swap chain's extent decides it. Cases with kAny therefore exercise the path that
// computes the size from the window and its pixel ratio.
constexpr uint32_t kAny = 0xFFFFFFFFu;

} // namespace

// An empty result means that no chain can be built at this size. A surface that states its own
// size wins over the window: 640x360 is kept although 100x100 at ratio 2 would give 200x200.
// Otherwise the window size is multiplied by the ratio, rounded and clamped to the surface's
// limits.
TEST(SwapChainRules, Extent)
{
    // The 3x5 window at 1.5 gives 4.5x7.5 and must become 5x8; rounding halves to even would give
    // 4 for the width. 640x360 at 2.0 is 1280x720, cut to 800x600. The zero-width window lowers
    // the minimum to 0, because clamping to the default minimum of 1 would turn its width into 1.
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
        // Stops this test when only one side has a value; the block below dereferences both
        // optionals, and dereferencing an empty one is undefined.
        ASSERT_EQ(extent.has_value(), c.expected.has_value());
        if (extent) {
            EXPECT_EQ(extent->width, c.expected->width);
            EXPECT_EQ(extent->height, c.expected->height);
        }
    }
}

// The count is the surface's minimum, raised to two where the maximum allows it; nothing is added
// on top of a minimum of two or more.
TEST(SwapChainRules, ImageCount)
{
    // {1, 0, 2} is raised from one to two because a maximum of 0 sets no limit, while {1, 1, 1}
    // stays at one because the maximum forbids a second image. {3, 8, 3} keeps three although
    // there is room for more.
    const struct {
        uint32_t minImages, maxImages, expected;
    } cases[] = {
        {2, 3, 2}, {1, 0, 2}, {3, 0, 3}, {3, 8, 3}, {4, 8, 4}, {1, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwapChainRules::ImageCount(Surface({640, 360}, {1, 1}, {640, 360}, c.minImages, c.maxImages)), c.expected)
            << c.minImages << ".." << c.maxImages;
}

// Blending with the desktop needs alpha in both the window and the surface format; if either lacks
// it, opaque is chosen even when every mode is supported. With both, the preference is
// premultiplied, post-multiplied, inherited, then opaque.
TEST(SwapChainRules, CompositeAlpha)
{
    const VkCompositeAlphaFlagsKHR all = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR
        | VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    // Each later row takes the previously preferred mode out of the supported set, so the choice
    // has to move one step down the preference order.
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

namespace {

using Halvoren::ColorSpacePrimaries;
using Halvoren::TransferCharacteristic;
using Halvoren::VideoColorCharacteristics;

// Sets only the two properties that the format rules are tested with; everything else, HDR
// metadata included, keeps the default of the type.
VideoColorCharacteristics Colour(ColorSpacePrimaries primaries, TransferCharacteristic transfer)
{
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = primaries;
    colour.transferCharacteristic = transfer;
    return colour;
}

// Writes to an _SRGB format are encoded by the hardware, unlike writes to the _UNORM format below
// with the same colour space. The cases expect it to be filtered out and never chosen, even when
// it is offered first.
const VkSurfaceFormatKHR kSRGB8{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
const VkSurfaceFormatKHR kUnorm8{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
const VkSurfaceFormatKHR kUnorm10{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
const VkSurfaceFormatKHR kUnorm16{VK_FORMAT_R16G16B16A16_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
// Shares its VkFormat with kUnorm10 and kHLG10; only the colour space tells the three apart.
const VkSurfaceFormatKHR kPQ10{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT};
const VkSurfaceFormatKHR kHLG10{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_HLG_EXT};
const VkSurfaceFormatKHR kP3{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT};
const VkSurfaceFormatKHR kLinear2020{VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_BT2020_LINEAR_EXT};
// VK_FORMAT_UNDEFINED is no format a swap chain can be created with, so it must not survive the
// filter even if nothing else does.
const VkSurfaceFormatKHR kUndefined{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};

// Vulkan's C structs have no equality operator. Both fields have to match: comparing the format
// alone would take kP3 for kUnorm8, or kHLG10 for kPQ10.
bool Same(const VkSurfaceFormatKHR& a, const VkSurfaceFormatKHR& b)
{
    return a.format == b.format && a.colorSpace == b.colorSpace;
}

} // namespace

// Runs the two steps in the order they depend on: UsableSurfaceFormats filters and sorts the
// offer, then BestSurfaceFormat picks from that list for the wished depth and colour. The expected
// format is often not the first one offered, so taking the head of the offer would fail.
TEST(SwapChainRules, BestSurfaceFormat)
{
    const auto bt709 = Colour(ColorSpacePrimaries::BT709, TransferCharacteristic::BT709);
    // PQ and HLG share the BT.2020 primaries here, so the differing choices between their rows
    // come from the transfer characteristic alone.
    const auto pq = Colour(ColorSpacePrimaries::BT2020, TransferCharacteristic::SMPTE_ST2084);
    const auto hlg = Colour(ColorSpacePrimaries::BT2020, TransferCharacteristic::ARIB_STD_B67);
    const auto p3 = Colour(ColorSpacePrimaries::SMPTE_EG432, TransferCharacteristic::IEC61966_2_1);
    // For an 8-bit wish kUnorm8 wins though deeper formats are listed before it. For a 10-bit wish
    // kUnorm16 beats kUnorm10, and kUnorm10 is taken only where no 16-bit format is offered. An
    // SDR wish on a surface with only kPQ10 gives no format at all, whereas a Display P3 wish does
    // fall back to plain sRGB.
    const struct {
        const char* name;
        std::vector<VkSurfaceFormatKHR> offered;
        uint32_t bitDepth;
        VideoColorCharacteristics colour;
        bool edr;
        std::optional<VkSurfaceFormatKHR> expected;
    } cases[] = {
        {"lavapipe: SDR sRGB only, the sRGB-encoding format unusable", {kSRGB8, kUnorm8}, 8, bt709, false, kUnorm8},
        {"8 bits: the shallowest that reaches 8", {kUnorm16, kUnorm10, kUnorm8}, 8, bt709, false, kUnorm8},
        {"10 bits: the shallowest that reaches 16", {kUnorm8, kUnorm16, kUnorm10}, 10, bt709, false, kUnorm16},
        {"10 bits without 16: the deepest", {kUnorm8, kUnorm10}, 10, bt709, false, kUnorm10},
        {"PQ takes HDR10", {kUnorm8, kPQ10}, 10, pq, false, kPQ10},
        {"HLG takes HLG before PQ", {kPQ10, kHLG10, kUnorm8}, 10, hlg, false, kHLG10},
        {"HLG falls back to PQ", {kPQ10, kUnorm8}, 10, hlg, false, kPQ10},
        {"PQ without HDR surfaces: BT.2020 linear", {kUnorm8, kLinear2020}, 10, pq, false, kLinear2020},
        {"PQ on an EDR display: extended linear first", {kPQ10, kLinear2020}, 10, pq, true, kLinear2020},
        {"Display P3 before sRGB", {kUnorm8, kP3}, 8, p3, false, kP3},
        {"Display P3 wanted, only sRGB", {kUnorm8}, 8, p3, false, kUnorm8},
        {"nothing wanted is offered", {kPQ10}, 8, bt709, false, std::nullopt},
        {"only unusable formats: no UNDEFINED chain", {kUndefined, kSRGB8}, 8, bt709, false, std::nullopt},
        {"empty list", {}, 8, bt709, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto usable = SwapChainRules::UsableSurfaceFormats(c.offered, false);
        const auto chosen = SwapChainRules::BestSurfaceFormat(usable, c.bitDepth, false, c.colour, c.edr);
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (chosen) {
            // Prints the raw enum values, from which a failing choice can be identified next to
            // the case name.
            EXPECT_TRUE(Same(*chosen, *c.expected)) << chosen->format << " " << chosen->colorSpace;
        }
    }
}

// A changed wish rebuilds the chain only when the surface has a better format for it than the chain's.
TEST(SwapChainRules, WishNeedsNewSwapChain)
{
    const auto bt709 = Colour(ColorSpacePrimaries::BT709, TransferCharacteristic::BT709);
    const auto pq = Colour(ColorSpacePrimaries::BT2020, TransferCharacteristic::SMPTE_ST2084);
    const auto p3 = Colour(ColorSpacePrimaries::SMPTE_EG432, TransferCharacteristic::IEC61966_2_1);
    // The wish is compared through the best format it would lead to, not by its own values. PQ on
    // an sRGB-only surface still leads to kUnorm8, which the chain already has, so the answer is
    // false. Going from kPQ10 back to BT.709 leads to kUnorm8, so it is true. Where no format
    // suits the wish, the answer is false and the current chain stays.
    const struct {
        const char* name;
        std::vector<VkSurfaceFormatKHR> offered;
        VkSurfaceFormatKHR current;
        uint32_t bitDepth;
        VideoColorCharacteristics colour;
        bool edr;
        bool expected;
    } cases[] = {
        {"lavapipe: a BT.2020 PQ wish on SDR sRGB 8-bit only", {kSRGB8, kUnorm8}, kUnorm8, 10, pq, false, false},
        {"lavapipe: a Display P3 wish", {kSRGB8, kUnorm8}, kUnorm8, 8, p3, false, false},
        {"a 10-bit wish where 16 bits are offered", {kUnorm8, kUnorm16}, kUnorm8, 10, bt709, false, true},
        {"a PQ wish where HDR10 is offered", {kUnorm8, kPQ10}, kUnorm8, 10, pq, false, true},
        {"a PQ wish on an EDR display", {kUnorm8, kPQ10, kLinear2020}, kUnorm8, 10, pq, true, true},
        {"a Display P3 wish where it is offered", {kUnorm8, kP3}, kUnorm8, 8, p3, false, true},
        {"back to BT.709 from HDR10", {kUnorm8, kPQ10}, kPQ10, 8, bt709, false, true},
        {"the chain already has the best", {kUnorm8, kPQ10}, kPQ10, 10, pq, false, false},
        {"nothing wanted is offered: no rebuild to no chain", {kPQ10}, kPQ10, 8, bt709, false, false},
        {"the surface offers nothing", {}, kUnorm8, 10, pq, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto usable = SwapChainRules::UsableSurfaceFormats(c.offered, false);
        EXPECT_EQ(SwapChainRules::WishNeedsNewSwapChain(usable, c.current, c.bitDepth, false, c.colour, c.edr), c.expected);
    }
}

// The order is a total one: every arrangement of the same offer sorts to the same list (no two
// offered formats are equal here), where a comparator that left depth-0 formats unordered did not.
TEST(SwapChainRules, UsableFormatsSortTheSameWhateverTheOfferOrder)
{
    // Mixes formats that share a colour space with formats that share a VkFormat, so neither field
    // alone is enough to order them. Ten are offered and nine remain after filtering.
    std::vector<VkSurfaceFormatKHR> offer = {kUnorm8, kUnorm10, kUnorm16, kPQ10, kHLG10, kP3, kLinear2020,
                                             {VK_FORMAT_R8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
                                             {VK_FORMAT_R16_UNORM, VK_COLOR_SPACE_HDR10_ST2084_EXT}, kSRGB8};
    // Sorted from the offer as written; the later results are compared with this one position by
    // position.
    const auto reference = SwapChainRules::UsableSurfaceFormats(offer, true);
    EXPECT_EQ(reference.size(), offer.size() - 1); // the sRGB-encoding format is dropped
    for (size_t shift = 1; shift < offer.size(); ++shift) {
        std::rotate(offer.begin(), offer.begin() + 1, offer.end());
        std::reverse(offer.begin() + 1, offer.end());
        const auto sorted = SwapChainRules::UsableSurfaceFormats(offer, true);
        // Must stop the test on a mismatch, since the loop below indexes the reference with
        // positions of the new list.
        ASSERT_EQ(sorted.size(), reference.size());
        for (size_t i = 0; i < sorted.size(); ++i)
            EXPECT_TRUE(Same(sorted[i], reference[i])) << "shift " << shift << " position " << i;
    }
}

// Frames are converted to one entry of a fixed list. A source whose primaries and transfer are
// both listed keeps them; any other is mapped to a listed entry, so every source here gets a
// result, even one with nothing specified.
TEST(SwapChainRules, FrameFormats)
{
    using P = Halvoren::ColorSpacePrimaries;
    using T = Halvoren::TransferCharacteristic;
    const auto& supported = SwapChainRules::SupportedFrameFormats();
    ASSERT_EQ(supported.size(), 11u);
    // The entries describe colour only: a bit depth of 0 is expected in the whole list and again
    // in each chosen format below.
    EXPECT_TRUE(std::all_of(supported.begin(), supported.end(), [](const auto& f) { return f.bitDepth == 0; }));
    // DCI-P3 with PQ keeps its transfer and moves to the Display P3 primaries. BT.2020 with gamma
    // 2.6 keeps its primaries and takes HLG instead. BT.601 SDR and linear BT.709 both end at
    // BT.709 with the sRGB transfer.
    const struct {
        const char* name;
        P primaries;
        T transfer;
        P expectedPrimaries;
        T expectedTransfer;
    } cases[] = {
        {"BT.709 sRGB is supported as it is", P::BT709, T::IEC61966_2_1, P::BT709, T::IEC61966_2_1},
        {"BT.2020 HLG is supported as it is", P::BT2020, T::ARIB_STD_B67, P::BT2020, T::ARIB_STD_B67},
        {"DCI-P3 PQ keeps PQ in Display P3", P::SMPTE_RP431, T::SMPTE_ST2084, P::SMPTE_EG432, T::SMPTE_ST2084},
        {"linear ranks above every entry", P::BT709, T::Linear, P::BT709, T::IEC61966_2_1},
        {"BT.601 SDR takes the first SDR entry", P::SMPTE_ST170, T::SMPTE_ST170, P::BT709, T::IEC61966_2_1},
        {"ST 428 primaries with PQ: widest candidate", P::SMPTE_ST428, T::SMPTE_ST2084, P::BT2020, T::SMPTE_ST2084},
        {"BT.2020 with gamma 2.6 (no such entry)", P::BT2020, T::Gamma26, P::BT2020, T::ARIB_STD_B67},
        {"unspecified falls to sRGB", P::Unspecified, T::Unspecified, P::BT709, T::IEC61966_2_1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Halvoren::VideoColorCharacteristics source;
        source.colorSpacePrimaries = c.primaries;
        source.transferCharacteristic = c.transfer;
        const auto best = SwapChainRules::BestFrameFormat(source);
        EXPECT_EQ(best.bitDepth, 0);
        EXPECT_EQ(best.colorPrimaries, c.expectedPrimaries);
        EXPECT_EQ(best.transferCharacteristic, c.expectedTransfer);
    }
}

// Tone mapping needs EDR support together with the linear BT.2020 float surface. On such a surface
// HDR10 mode also needs a PQ source, metadata and the wish for it, while HLG mode depends on the
// source's transfer alone.
TEST(SwapChainRules, ToneMappingModeAndSDRLuminance)
{
    using T = Halvoren::TransferCharacteristic;
    using Mode = SwapChainRules::ToneMappingMode;
    const VkSurfaceFormatKHR edr{VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_BT2020_LINEAR_EXT};
    // Used with supportsEDR set to true, to show that the flag is not enough when the surface has
    // another format.
    const VkSurfaceFormatKHR pqSurface{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT};
    // The rows also fix which reason is logged when several apply. An unsuitable surface comes
    // before everything else, even for HLG. A missing wish comes next: the unwanted SDR source
    // without metadata logs no reason. The metadata text is last, and a wanted SDR source gets it
    // even though metadata is present.
    const struct {
        const char* name;
        bool supportsEDR;
        VkSurfaceFormatKHR surface;
        T transfer;
        bool metadata, wanted;
        Mode expected;
        // What the log says of a window that comes to the mode from another.
        const char* change;
    } cases[] = {
        {"PQ with metadata on EDR", true, edr, T::SMPTE_ST2084, true, true, Mode::HDR10, "Applying HDR10 tone mapping"},
        {"PQ not wanted", true, edr, T::SMPTE_ST2084, true, false, Mode::None, "Disabling tone mapping"},
        {"PQ without metadata", true, edr, T::SMPTE_ST2084, false, true, Mode::None,
         "Disabling tone mapping (no HDR10 metadata)"},
        {"HLG even when not wanted", true, edr, T::ARIB_STD_B67, false, false, Mode::HLG, "Applying HLG tone mapping"},
        {"SDR source", true, edr, T::BT709, true, true, Mode::None, "Disabling tone mapping (no HDR10 metadata)"},
        {"SDR source, not wanted", true, edr, T::BT709, false, false, Mode::None, "Disabling tone mapping"},
        {"no EDR", false, edr, T::ARIB_STD_B67, true, true, Mode::None,
         "Disabling tone mapping (not supported by current surface format)"},
        {"another surface format", true, pqSurface, T::SMPTE_ST2084, true, true, Mode::None,
         "Disabling tone mapping (not supported by current surface format)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Halvoren::VideoColorCharacteristics preferred;
        // The same primaries in every row, so the transfer characteristic is the only colour
        // property that varies.
        preferred.colorSpacePrimaries = Halvoren::ColorSpacePrimaries::BT2020;
        preferred.transferCharacteristic = c.transfer;
        // Rows without metadata leave the member at its default; the checks below depend on
        // whether it is set, not on its numbers.
        if (c.metadata)
            preferred.hdrMetadata = Halvoren::HDRMetadata{{{}, 0.005f, 1000.0f}, 400.0f, 1000.0f};
        const SwapChainRules::ToneMappingChoice choice =
            SwapChainRules::ChooseToneMappingMode(c.supportsEDR, c.surface, preferred, c.wanted);
        EXPECT_EQ(choice.mode, c.expected);
        // Compares the characters: both sides are C strings, and equal literals need not share an
        // address.
        EXPECT_STREQ(choice.change, c.change);
    }
    // NaN compares false with everything, so a test for values of zero or less alone would let it
    // through, and positive infinity would pass a test for values above zero. Zero itself is
    // refused as well as negative values.
    for (float refused : {std::nanf(""), INFINITY, -INFINITY, 0.0f, -100.0f})
        EXPECT_FALSE(SwapChainRules::IsAcceptableSDRLuminance(refused)) << refused;
    // 0.5 shows that small positive values are accepted, so the lower bound is not a typical
    // display brightness.
    for (float accepted : {100.0f, 203.0f, 0.5f})
        EXPECT_TRUE(SwapChainRules::IsAcceptableSDRLuminance(accepted)) << accepted;
}
