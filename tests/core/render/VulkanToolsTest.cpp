/*
 * Checks the decisions behind the Vulkan setup by feeding plain numbers and hand-built structs to
 * the helpers and comparing what they return. Name lookups, format properties and layout access
 * masks are driven by tables of input and expected output. Device choice, queue family planning
 * and memory type choice get made-up hardware descriptions, built by small factory functions, so
 * the results do not depend on the machine's GPU. The last test goes through a real context
 * instead, and checks how it reports that no device is available.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "render/Device.h"
#include "render/Texture.h"
#include "render/VulkanContext.h"
#include "support/LogTail.h"
#include "render/VulkanTools.h"

using namespace Halvoren::Render;
namespace VT = Halvoren::Render::VulkanTools;

namespace {

// Lets the tables hold raw numbers, including ones that have no enumerator.
VkFormat F(uint32_t value)
{
    return static_cast<VkFormat>(value);
}

} // namespace

// Each lookup has to fall back to a fixed text for a value it does not know, including values just
// past a known range. Result 0 takes that fallback too, so the text for a result is meaningful
// only for the codes in the table.
TEST(VulkanNames, ResultsFormatsAndColorSpaces)
{
    const struct {
        int value;
        const char* name;
    } results[] = {{0, "(UNKNOWN RESULT)"},        {-13, "(UNKNOWN RESULT)"},   {-4, "ERROR_DEVICE_LOST"},
                   {1, "NOT_READY"},               {5, "INCOMPLETE"},           {-11, "ERROR_FORMAT_NOT_SUPPORTED"},
                   {1000001003, "SUBOPTIMAL_KHR"}, {-1000069000, "ERROR_OUT_OF_POOL_MEMORY"},
                   {-1000011001, "ERROR_VALIDATION_FAILED_EXT"}, {6, "(UNKNOWN RESULT)"}};
    for (const auto& c : results)
        EXPECT_EQ(VT::ErrorToString(static_cast<VkResult>(c.value)), c.name) << c.value;

    // The values sit at the edges of the numbered blocks: 184 still has a name and 185 does not,
    // and 1000464000 is known while 1000464001 is not. A lookup that indexes an array by offset
    // must check both ends of each block.
    const struct {
        uint32_t value;
        const char* name;
    } formats[] = {{0, "UNDEFINED"},
                   {44, "B8G8R8A8_UNORM"},
                   {184, "ASTC_12x12_SRGB_BLOCK"},
                   {185, "(UNKNOWN FORMAT)"},
                   {1000054000, "PVRTC1_2BPP_UNORM_BLOCK_IMG"},
                   {1000054008, "(UNKNOWN FORMAT)"},
                   {1000066000, "ASTC_4x4_SFLOAT_BLOCK"},
                   {1000066013, "ASTC_12x12_SFLOAT_BLOCK"},
                   {1000156003, "G8_B8R8_2PLANE_420_UNORM"},
                   {1000156033, "G16_B16_R16_3PLANE_444_UNORM"},
                   {1000330000, "G8_B8R8_2PLANE_444_UNORM"},
                   {1000330003, "G16_B16R16_2PLANE_444_UNORM"},
                   {1000340001, "A4B4G4R4_UNORM_PACK16"},
                   {1000464000, "R16G16_S10_5_NV"},
                   {1000464001, "(UNKNOWN FORMAT)"},
                   {0x7FFFFFFFu, "(UNKNOWN FORMAT)"}}; // the largest a VkFormat holds
    for (const auto& c : formats)
        EXPECT_EQ(VT::FormatToString(F(c.value)), c.name) << c.value;

    EXPECT_EQ(VT::ColorSpaceToString(static_cast<VkColorSpaceKHR>(0)), "SRGB_NONLINEAR_KHR");
    EXPECT_EQ(VT::ColorSpaceToString(static_cast<VkColorSpaceKHR>(1000104008)), "HDR10_ST2084_EXT");
    EXPECT_EQ(VT::ColorSpaceToString(static_cast<VkColorSpaceKHR>(1000213000)), "DISPLAY_NATIVE_AMD");
    EXPECT_EQ(VT::ColorSpaceToString(static_cast<VkColorSpaceKHR>(1000104015)), "(UNKNOWN COLOR SPACE)");
}

// The flag of GetFormatBitDepth selects the alpha depth instead of the colour depth: format 64
// gives 10 without it and 2 with it. A format without alpha gives 0 for alpha, as 23 does with 8
// and 0, and formats the function does not cover give 0 for both.
TEST(VulkanFormats, BitDepthNormalisedAndYUV)
{
    const struct {
        uint32_t format;
        uint32_t color;
        uint32_t alpha;
    } depths[] = {{64, 10, 2},         {9, 0, 0},   {44, 8, 8},     {2, 4, 4},     {5, 5, 0},   {8, 5, 1},
                  {23, 8, 0},          {97, 16, 16}, {122, 10, 0},  {123, 9, 0},   {152, 8, 8}, {153, 0, 0},
                  {1000156009, 10, 10}, {1000156019, 12, 12}, {126, 0, 0}};
    for (const auto& c : depths) {
        EXPECT_EQ(VT::GetFormatBitDepth(F(c.format), false), c.color) << c.format;
        EXPECT_EQ(VT::GetFormatBitDepth(F(c.format), true), c.alpha) << c.format;
    }

    EXPECT_TRUE(VT::FormatIsNormalized(F(44)));
    EXPECT_FALSE(VT::FormatIsNormalized(F(50)));
    EXPECT_TRUE(VT::FormatIsNormalized(F(97)));
    // Numeric neighbours can differ: 43 is rejected here while 44, B8G8R8A8_UNORM, is accepted
    // above.
    for (uint32_t f : {0u, 15u, 22u, 29u, 36u, 43u, 50u, 57u})
        EXPECT_FALSE(VT::FormatIsNormalized(F(f))) << f;

    EXPECT_TRUE(VT::FormatIsYUV(F(1000156000)));
    EXPECT_TRUE(VT::FormatIsYUV(F(1000156033)));
    EXPECT_TRUE(VT::FormatIsYUV(F(1000156010)));
    // A plain range check would not pass: 1000156009 is rejected although 1000156010 and both ends
    // of the range are accepted. 1000156034 lies one past the last accepted value.
    for (uint32_t f : {1000156007u, 1000156009u, 1000156017u, 1000156019u, 1000156034u, 44u})
        EXPECT_FALSE(VT::FormatIsYUV(F(f))) << f;

    // Rounds up to the next multiple of the alignment, so 13 becomes 16, and leaves an exact
    // multiple such as 32 unchanged.
    EXPECT_EQ(VT::AlignedSize(13, 16), 16u);
    EXPECT_EQ(VT::AlignedSize(32, 16), 32u);
}

// The source mask does not depend on the old layout alone: GENERAL gives 0 on the way to
// COLOR_ATTACHMENT but 0x5000 on the way to SHADER_READ_ONLY. That 0x5000 is 0x1000 | 0x4000, the
// masks that TRANSFER_DST and PREINITIALIZED give as old layouts, so it covers both kinds of
// earlier write when the old layout does not tell which one happened.
TEST(VulkanLayoutTransitions, AccessMasksFollowTheLayouts)
{
    const struct {
        VkImageLayout from, to;
        VkAccessFlags source, destination;
    } cases[] = {
        {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 0x5000, 0x20},
        {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 0x1000, 0x20},
        {VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0x20, 0x1000},
        {VK_IMAGE_LAYOUT_PREINITIALIZED, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, 0x4000, 0x800},
        {VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 0x5000, 0x20},
        {VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, 0, 0x100},
        {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_PREINITIALIZED, 0x100, 0},
        {VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, 0x400,
         0x400},
        {VK_IMAGE_LAYOUT_PREINITIALIZED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 0x4000, 0x20},
    };
    for (const auto& c : cases) {
        const VT::AccessMasks masks = VT::GetLayoutTransitionAccessMasks(c.from, c.to);
        EXPECT_EQ(masks.source, c.source) << c.from << " -> " << c.to;
        EXPECT_EQ(masks.destination, c.destination) << c.from << " -> " << c.to;
    }
}

namespace {

// The flag marks an extension as required. A device without a required one is passed over, while a
// missing optional one only lowers the score.
const std::vector<VT::RequestedExtension> kRequested = {
    {"VK_KHR_maintenance2", true},
    {"VK_EXT_hdr_metadata", false},
    {"VK_KHR_image_format_list", true},
};

// Leaves the features as the candidate starts out; a test that needs one sets it on the returned
// value.
VT::PhysicalDeviceCandidate Gpu(VkPhysicalDeviceType type, uint32_t maxDimension, std::vector<std::string> extensions)
{
    VT::PhysicalDeviceCandidate candidate;
    candidate.type = type;
    candidate.maxImageDimension2D = maxDimension;
    candidate.extensions = std::move(extensions);
    return candidate;
}

const std::vector<std::string> kAll = {"VK_KHR_maintenance2", "VK_EXT_hdr_metadata", "VK_KHR_image_format_list"};
// Holds just the two required extensions, in the reverse of the requested order, so matching has
// to go by name and not by position.
const std::vector<std::string> kNoHdr = {"VK_KHR_image_format_list", "VK_KHR_maintenance2"};

} // namespace

// A score adds the largest image dimension, a bonus for the device type and the number of
// supported extensions. An integrated GPU with 16384 and all three extensions gets 16384 + 500 + 3
// = 16887, so image size easily outweighs type. Between equal scores the later device is taken,
// and a score of 0 is never chosen.
TEST(VulkanDeviceChoice, ScoresOverATableOfDevices)
{
    const auto discrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    const auto integrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    const auto cpu = VK_PHYSICAL_DEVICE_TYPE_CPU;
    const struct {
        const char* what;
        std::vector<VT::PhysicalDeviceCandidate> gpus;
        std::optional<size_t> chosen;
        size_t extensionCount;
    } cases[] = {
        {"discrete beats integrated by 500", {Gpu(integrated, 8192, kAll), Gpu(discrete, 8192, kAll)}, 1, 3},
        {"bigger images beat the type bonus", {Gpu(discrete, 8192, kAll), Gpu(integrated, 16384, kAll)}, 1, 3},
        {"the last of equals wins", {Gpu(discrete, 8192, kAll), Gpu(discrete, 8192, kAll)}, 1, 3},
        {"missing optional extension still qualifies", {Gpu(cpu, 16384, kNoHdr)}, 0, 2},
        {"one more extension decides", {Gpu(cpu, 4096, kAll), Gpu(cpu, 4096, kNoHdr)}, 0, 3},
        {"missing required extension is skipped",
         {Gpu(discrete, 16384, {"VK_EXT_hdr_metadata", "VK_KHR_maintenance2"}), Gpu(cpu, 4096, kAll)}, 1, 3},
        {"only unsuitable devices", {Gpu(discrete, 16384, {"VK_KHR_maintenance2"})}, std::nullopt, 0},
        {"no device at all", {}, std::nullopt, 0},
        {"a zero score does not qualify", {Gpu(cpu, 0, {})}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        std::vector<const char*> supported;
        std::vector<VT::RequestedExtension> requested = kRequested;
        // With the required extensions still requested, this device would be dropped for lacking
        // them, and the zero score would never be what decides.
        if (std::string(c.what) == "a zero score does not qualify")
            requested.clear();
        // The empty braces are a feature set with nothing required, so no device is filtered out
        // on features here.
        const std::optional<size_t> chosen = VT::ChooseBestDevice(c.gpus, requested, {}, supported);
        EXPECT_EQ(chosen, c.chosen) << c.what;
        // The list is compared only when a device was chosen; the count in the other rows is not
        // checked.
        if (chosen) {
            EXPECT_EQ(supported.size(), c.extensionCount) << c.what;
        }
    }
    EXPECT_EQ(VT::ScorePhysicalDevice(Gpu(integrated, 16384, {}), 3), 16384 + 500 + 3);
}

// The device lists its extensions in reverse, yet the supported names come back in the order of
// the request.
TEST(VulkanDeviceChoice, SupportedExtensionsKeepRequestOrderAndRequiredFeaturesFilter)
{
    std::vector<const char*> supported;
    EXPECT_TRUE(VT::CheckExtensionSupport({"VK_KHR_image_format_list", "VK_EXT_hdr_metadata", "VK_KHR_maintenance2"},
                                          kRequested, supported));
    ASSERT_EQ(supported.size(), 3u);
    EXPECT_EQ(supported[0], kRequested[0].name);
    EXPECT_EQ(supported[2], kRequested[2].name);
    // The required extensions are missing, so the check fails, but the optional one that was found
    // is still listed. The size falls from 3 to 1, which shows that the list is rebuilt on each
    // call and not appended to.
    EXPECT_FALSE(VT::CheckExtensionSupport({"VK_EXT_hdr_metadata"}, kRequested, supported));
    EXPECT_EQ(supported.size(), 1u);

    VkPhysicalDeviceFeatures required{};
    required.geometryShader = VK_TRUE;
    auto withGeometry = Gpu(VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, 4096, kAll);
    withGeometry.features.geometryShader = VK_TRUE;
    // The discrete device would win on score with its 16384 images, but it lacks the geometry
    // shader. Index 0 can be chosen only if features filter devices before scores are compared.
    const std::vector<VT::PhysicalDeviceCandidate> gpus = {withGeometry,
                                                           Gpu(VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 16384, kAll)};
    EXPECT_EQ(VT::ChooseBestDevice(gpus, kRequested, required, supported), 0u);
    EXPECT_FALSE(VT::HasRequiredFeatures(VkPhysicalDeviceFeatures{}, required));
    EXPECT_TRUE(VT::HasRequiredFeatures(withGeometry.features, required));
}

namespace {

// Everything but the flags and a single queue stays zero.
VkQueueFamilyProperties Family(VkQueueFlags flags)
{
    VkQueueFamilyProperties family{};
    family.queueFlags = flags;
    family.queueCount = 1;
    return family;
}

} // namespace

// The second argument of PlanQueueFamilies is a mask of the wanted queue types: 7 is graphics,
// compute and transfer together, and 1 is graphics alone. The list of families to create must hold
// no duplicates, because Vulkan does not accept two plain queue create infos for the same family.
TEST(VulkanDeviceQueues, FamiliesAndQueueRecords)
{
    const VkQueueFlags all = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;

    QueueFamilyPlan single = Device::PlanQueueFamilies({Family(all)}, 7);
    EXPECT_EQ(single.graphics, 0u);
    EXPECT_EQ(single.compute, 0u);
    EXPECT_EQ(single.transfer, 0u);
    EXPECT_EQ(single.familiesToCreate, std::vector<uint32_t>({0}));

    // Transfer goes to the family that offers nothing else, while compute, which has no such
    // family, shares family 0 with graphics.
    QueueFamilyPlan dedicated =
        Device::PlanQueueFamilies({Family(all), Family(VK_QUEUE_TRANSFER_BIT)}, 7);
    EXPECT_EQ(dedicated.transfer, 1u);
    EXPECT_EQ(dedicated.compute, 0u);
    EXPECT_EQ(dedicated.familiesToCreate, std::vector<uint32_t>({0, 1}));

    // The creation list follows the order graphics, compute, transfer and not the family index,
    // hence 1, 0, 2. Family 0 could also do transfers, but the transfer-only family 2 is
    // preferred.
    QueueFamilyPlan three = Device::PlanQueueFamilies(
        {Family(VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT), Family(all), Family(VK_QUEUE_TRANSFER_BIT)}, 7);
    EXPECT_EQ(three.graphics, 1u);
    EXPECT_EQ(three.compute, 0u);
    EXPECT_EQ(three.transfer, 2u);
    EXPECT_EQ(three.familiesToCreate, std::vector<uint32_t>({1, 0, 2}));

    // Transfer is not asked for, so it takes the graphics index 1 even though family 0 supports
    // it, and no queue is created for family 0.
    QueueFamilyPlan graphicsOnly = Device::PlanQueueFamilies({Family(VK_QUEUE_TRANSFER_BIT), Family(all)}, 1);
    EXPECT_EQ(graphicsOnly.graphics, 1u);
    EXPECT_EQ(graphicsOnly.transfer, 1u);
    EXPECT_EQ(graphicsOnly.familiesToCreate, std::vector<uint32_t>({1}));

    // A missing graphics family, or no family with the flag asked for, is an exception and not a
    // special index.
    EXPECT_THROW(Device::PlanQueueFamilies({Family(VK_QUEUE_TRANSFER_BIT)}, 7), std::runtime_error);
    EXPECT_THROW(Device::ChooseQueueFamilyIndex({Family(VK_QUEUE_GRAPHICS_BIT)}, VK_QUEUE_COMPUTE_BIT),
                 std::runtime_error);
}

// Bit i of the mask allows memory type i, and the first allowed type that has all the wanted
// properties is taken. Host-visible memory alone therefore gives type 1, although type 2 would fit
// as well.
TEST(VulkanDeviceMemory, MemoryTypeChoice)
{
    VkPhysicalDeviceMemoryProperties memory{};
    memory.memoryTypeCount = 3;
    memory.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    memory.memoryTypes[1].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    memory.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    const VkMemoryPropertyFlags coherent = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

    VkBool32 found = VK_FALSE;
    EXPECT_EQ(Device::ChooseMemoryType(memory, 0b111, coherent, &found), 2u);
    EXPECT_TRUE(found);
    EXPECT_EQ(Device::ChooseMemoryType(memory, 0b111, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, nullptr), 1u);
    // The mask 0b011 rules out type 2, the only coherent one. With a found pointer the failure is
    // reported through it and the result is 0, which is also a valid index, so a caller must read
    // the flag before using the result. Without the pointer the same failure throws.
    EXPECT_EQ(Device::ChooseMemoryType(memory, 0b011, coherent, &found), 0u);
    EXPECT_FALSE(found);
    EXPECT_THROW(Device::ChooseMemoryType(memory, 0b011, coherent, nullptr), std::runtime_error);
}

TEST(VulkanTexture, CopyRowLengthCountsTexels)
{
    // The stride comes in as bytes, while Vulkan counts a copy's row length in texels: 7680 bytes
    // at two bytes per texel make 3840.
    EXPECT_EQ(Texture::GetCopyRowLength(7680, 10, VK_FORMAT_R16_UNORM), 3840u);
    EXPECT_EQ(Texture::GetCopyRowLength(1920, 8, VK_FORMAT_R8_UNORM), 1920u);
    EXPECT_EQ(Texture::GetCopyRowLength(1920, 8, VK_FORMAT_R8G8B8A8_UNORM), 1920u);
    // A 16-bit plane that carries 8-bit samples still has two bytes per texel.
    EXPECT_EQ(Texture::GetCopyRowLength(3840, 8, VK_FORMAT_R16_UNORM), 1920u);
}

TEST(VulkanContextWithoutGui, ReportsThatThereIsNoDevice)
{
    // Created before the context, so that the message logged during its setup is caught.
    Halvoren::Test::LogTail log;
    std::shared_ptr<VulkanContext> context = VulkanContext::GetContext(0);
    EXPECT_FALSE(context->GetDevice());
    // The instance is dereferenced, so the context has to hold an instance object even when that
    // object is not valid.
    EXPECT_FALSE(context->GetInstance()->isValid());
    EXPECT_TRUE(log.Contains("No Vulkan instance without a GUI application"));
    // Clears the shared contexts, so that this one without a device is not left behind for later
    // tests.
    VulkanContext::DestroyAllContexts();
}
