/*
 * Collects the Vulkan helpers that the rendering code shares: names and bit depths for enum
 * values, the choice of a GPU, barriers, shader loading and the pipeline for drawing a quad. The
 * functions keep no state between calls, and handles they create belong to the caller.
 * GetBestSuitableDevice gathers one candidate per GPU and ChooseBestDevice filters and ranks them
 * without calling Vulkan, so the ranking also works on made-up data. Layout changes run from
 * SetImageLayout through GetLayoutTransitionAccessMasks to a single barrier recorder. Barrier
 * functions return silently without a usable device or command buffer, while the lack of a
 * suitable GPU is reported by an exception.
 */
#include "render/VulkanTools.h"

#include <iterator>
#include <map>
#include <stdexcept>

#include <QFile>
#include <QVulkanFunctions>
#include <QVulkanInstance>

#include "log/Logger.h"
#include "render/Device.h"

namespace Halvoren::Render::VulkanTools {

namespace {

constexpr const char* kSourceFile = "src/core/render/VulkanTools.cpp";

// Enumerator names without the VK_FORMAT_ prefix, one table per contiguous block of values.
constexpr const char* kFormatNames0[] = {
    "UNDEFINED", "R4G4_UNORM_PACK8", "R4G4B4A4_UNORM_PACK16", "B4G4R4A4_UNORM_PACK16",
    "R5G6B5_UNORM_PACK16", "B5G6R5_UNORM_PACK16", "R5G5B5A1_UNORM_PACK16", "B5G5R5A1_UNORM_PACK16",
    "A1R5G5B5_UNORM_PACK16", "R8_UNORM", "R8_SNORM", "R8_USCALED", "R8_SSCALED", "R8_UINT",
    "R8_SINT", "R8_SRGB", "R8G8_UNORM", "R8G8_SNORM", "R8G8_USCALED", "R8G8_SSCALED", "R8G8_UINT",
    "R8G8_SINT", "R8G8_SRGB", "R8G8B8_UNORM", "R8G8B8_SNORM", "R8G8B8_USCALED", "R8G8B8_SSCALED",
    "R8G8B8_UINT", "R8G8B8_SINT", "R8G8B8_SRGB", "B8G8R8_UNORM", "B8G8R8_SNORM", "B8G8R8_USCALED",
    "B8G8R8_SSCALED", "B8G8R8_UINT", "B8G8R8_SINT", "B8G8R8_SRGB", "R8G8B8A8_UNORM",
    "R8G8B8A8_SNORM", "R8G8B8A8_USCALED", "R8G8B8A8_SSCALED", "R8G8B8A8_UINT", "R8G8B8A8_SINT",
    "R8G8B8A8_SRGB", "B8G8R8A8_UNORM", "B8G8R8A8_SNORM", "B8G8R8A8_USCALED", "B8G8R8A8_SSCALED",
    "B8G8R8A8_UINT", "B8G8R8A8_SINT", "B8G8R8A8_SRGB", "A8B8G8R8_UNORM_PACK32",
    "A8B8G8R8_SNORM_PACK32", "A8B8G8R8_USCALED_PACK32", "A8B8G8R8_SSCALED_PACK32",
    "A8B8G8R8_UINT_PACK32", "A8B8G8R8_SINT_PACK32", "A8B8G8R8_SRGB_PACK32",
    "A2R10G10B10_UNORM_PACK32", "A2R10G10B10_SNORM_PACK32", "A2R10G10B10_USCALED_PACK32",
    "A2R10G10B10_SSCALED_PACK32", "A2R10G10B10_UINT_PACK32", "A2R10G10B10_SINT_PACK32",
    "A2B10G10R10_UNORM_PACK32", "A2B10G10R10_SNORM_PACK32", "A2B10G10R10_USCALED_PACK32",
    "A2B10G10R10_SSCALED_PACK32", "A2B10G10R10_UINT_PACK32", "A2B10G10R10_SINT_PACK32", "R16_UNORM",
    "R16_SNORM", "R16_USCALED", "R16_SSCALED", "R16_UINT", "R16_SINT", "R16_SFLOAT", "R16G16_UNORM",
    "R16G16_SNORM", "R16G16_USCALED", "R16G16_SSCALED", "R16G16_UINT", "R16G16_SINT",
    "R16G16_SFLOAT", "R16G16B16_UNORM", "R16G16B16_SNORM", "R16G16B16_USCALED", "R16G16B16_SSCALED",
    "R16G16B16_UINT", "R16G16B16_SINT", "R16G16B16_SFLOAT", "R16G16B16A16_UNORM",
    "R16G16B16A16_SNORM", "R16G16B16A16_USCALED", "R16G16B16A16_SSCALED", "R16G16B16A16_UINT",
    "R16G16B16A16_SINT", "R16G16B16A16_SFLOAT", "R32_UINT", "R32_SINT", "R32_SFLOAT", "R32G32_UINT",
    "R32G32_SINT", "R32G32_SFLOAT", "R32G32B32_UINT", "R32G32B32_SINT", "R32G32B32_SFLOAT",
    "R32G32B32A32_UINT", "R32G32B32A32_SINT", "R32G32B32A32_SFLOAT", "R64_UINT", "R64_SINT",
    "R64_SFLOAT", "R64G64_UINT", "R64G64_SINT", "R64G64_SFLOAT", "R64G64B64_UINT", "R64G64B64_SINT",
    "R64G64B64_SFLOAT", "R64G64B64A64_UINT", "R64G64B64A64_SINT", "R64G64B64A64_SFLOAT",
    "B10G11R11_UFLOAT_PACK32", "E5B9G9R9_UFLOAT_PACK32", "D16_UNORM", "X8_D24_UNORM_PACK32",
    "D32_SFLOAT", "S8_UINT", "D16_UNORM_S8_UINT", "D24_UNORM_S8_UINT", "D32_SFLOAT_S8_UINT",
    "BC1_RGB_UNORM_BLOCK", "BC1_RGB_SRGB_BLOCK", "BC1_RGBA_UNORM_BLOCK", "BC1_RGBA_SRGB_BLOCK",
    "BC2_UNORM_BLOCK", "BC2_SRGB_BLOCK", "BC3_UNORM_BLOCK", "BC3_SRGB_BLOCK", "BC4_UNORM_BLOCK",
    "BC4_SNORM_BLOCK", "BC5_UNORM_BLOCK", "BC5_SNORM_BLOCK", "BC6H_UFLOAT_BLOCK",
    "BC6H_SFLOAT_BLOCK", "BC7_UNORM_BLOCK", "BC7_SRGB_BLOCK", "ETC2_R8G8B8_UNORM_BLOCK",
    "ETC2_R8G8B8_SRGB_BLOCK", "ETC2_R8G8B8A1_UNORM_BLOCK", "ETC2_R8G8B8A1_SRGB_BLOCK",
    "ETC2_R8G8B8A8_UNORM_BLOCK", "ETC2_R8G8B8A8_SRGB_BLOCK", "EAC_R11_UNORM_BLOCK",
    "EAC_R11_SNORM_BLOCK", "EAC_R11G11_UNORM_BLOCK", "EAC_R11G11_SNORM_BLOCK",
    "ASTC_4x4_UNORM_BLOCK", "ASTC_4x4_SRGB_BLOCK", "ASTC_5x4_UNORM_BLOCK", "ASTC_5x4_SRGB_BLOCK",
    "ASTC_5x5_UNORM_BLOCK", "ASTC_5x5_SRGB_BLOCK", "ASTC_6x5_UNORM_BLOCK", "ASTC_6x5_SRGB_BLOCK",
    "ASTC_6x6_UNORM_BLOCK", "ASTC_6x6_SRGB_BLOCK", "ASTC_8x5_UNORM_BLOCK", "ASTC_8x5_SRGB_BLOCK",
    "ASTC_8x6_UNORM_BLOCK", "ASTC_8x6_SRGB_BLOCK", "ASTC_8x8_UNORM_BLOCK", "ASTC_8x8_SRGB_BLOCK",
    "ASTC_10x5_UNORM_BLOCK", "ASTC_10x5_SRGB_BLOCK", "ASTC_10x6_UNORM_BLOCK",
    "ASTC_10x6_SRGB_BLOCK", "ASTC_10x8_UNORM_BLOCK", "ASTC_10x8_SRGB_BLOCK",
    "ASTC_10x10_UNORM_BLOCK", "ASTC_10x10_SRGB_BLOCK", "ASTC_12x10_UNORM_BLOCK",
    "ASTC_12x10_SRGB_BLOCK", "ASTC_12x12_UNORM_BLOCK", "ASTC_12x12_SRGB_BLOCK",
};
constexpr const char* kFormatNames1[] = {
    "PVRTC1_2BPP_UNORM_BLOCK_IMG", "PVRTC1_4BPP_UNORM_BLOCK_IMG", "PVRTC2_2BPP_UNORM_BLOCK_IMG",
    "PVRTC2_4BPP_UNORM_BLOCK_IMG", "PVRTC1_2BPP_SRGB_BLOCK_IMG", "PVRTC1_4BPP_SRGB_BLOCK_IMG",
    "PVRTC2_2BPP_SRGB_BLOCK_IMG", "PVRTC2_4BPP_SRGB_BLOCK_IMG",
};
constexpr const char* kFormatNames2[] = {
    "ASTC_4x4_SFLOAT_BLOCK", "ASTC_5x4_SFLOAT_BLOCK", "ASTC_5x5_SFLOAT_BLOCK",
    "ASTC_6x5_SFLOAT_BLOCK", "ASTC_6x6_SFLOAT_BLOCK", "ASTC_8x5_SFLOAT_BLOCK",
    "ASTC_8x6_SFLOAT_BLOCK", "ASTC_8x8_SFLOAT_BLOCK", "ASTC_10x5_SFLOAT_BLOCK",
    "ASTC_10x6_SFLOAT_BLOCK", "ASTC_10x8_SFLOAT_BLOCK", "ASTC_10x10_SFLOAT_BLOCK",
    "ASTC_12x10_SFLOAT_BLOCK", "ASTC_12x12_SFLOAT_BLOCK",
};
// The position in the table is the enum value minus 1000156000, so entry 3,
// G8_B8R8_2PLANE_420_UNORM, belongs to 1000156003.
constexpr const char* kFormatNames3[] = {
    "G8B8G8R8_422_UNORM", "B8G8R8G8_422_UNORM", "G8_B8_R8_3PLANE_420_UNORM",
    "G8_B8R8_2PLANE_420_UNORM", "G8_B8_R8_3PLANE_422_UNORM", "G8_B8R8_2PLANE_422_UNORM",
    "G8_B8_R8_3PLANE_444_UNORM", "R10X6_UNORM_PACK16", "R10X6G10X6_UNORM_2PACK16",
    "R10X6G10X6B10X6A10X6_UNORM_4PACK16", "G10X6B10X6G10X6R10X6_422_UNORM_4PACK16",
    "B10X6G10X6R10X6G10X6_422_UNORM_4PACK16", "G10X6_B10X6_R10X6_3PLANE_420_UNORM_3PACK16",
    "G10X6_B10X6R10X6_2PLANE_420_UNORM_3PACK16", "G10X6_B10X6_R10X6_3PLANE_422_UNORM_3PACK16",
    "G10X6_B10X6R10X6_2PLANE_422_UNORM_3PACK16", "G10X6_B10X6_R10X6_3PLANE_444_UNORM_3PACK16",
    "R12X4_UNORM_PACK16", "R12X4G12X4_UNORM_2PACK16", "R12X4G12X4B12X4A12X4_UNORM_4PACK16",
    "G12X4B12X4G12X4R12X4_422_UNORM_4PACK16", "B12X4G12X4R12X4G12X4_422_UNORM_4PACK16",
    "G12X4_B12X4_R12X4_3PLANE_420_UNORM_3PACK16", "G12X4_B12X4R12X4_2PLANE_420_UNORM_3PACK16",
    "G12X4_B12X4_R12X4_3PLANE_422_UNORM_3PACK16", "G12X4_B12X4R12X4_2PLANE_422_UNORM_3PACK16",
    "G12X4_B12X4_R12X4_3PLANE_444_UNORM_3PACK16", "G16B16G16R16_422_UNORM",
    "B16G16R16G16_422_UNORM", "G16_B16_R16_3PLANE_420_UNORM", "G16_B16R16_2PLANE_420_UNORM",
    "G16_B16_R16_3PLANE_422_UNORM", "G16_B16R16_2PLANE_422_UNORM", "G16_B16_R16_3PLANE_444_UNORM",
};
constexpr const char* kFormatNames4[] = {
    "G8_B8R8_2PLANE_444_UNORM", "G10X6_B10X6R10X6_2PLANE_444_UNORM_3PACK16",
    "G12X4_B12X4R12X4_2PLANE_444_UNORM_3PACK16", "G16_B16R16_2PLANE_444_UNORM",
};
constexpr const char* kFormatNames5[] = {
    "A4R4G4B4_UNORM_PACK16", "A4B4G4R4_UNORM_PACK16",
};
constexpr const char* kFormatNames6[] = {
    "R16G16_S10_5_NV",
};
// Ties a name table to the enum value of its first entry. The names must follow the values without
// a gap, as a left-out entry would shift all names after it.
struct FormatBlock { uint32_t first; const char* const* names; size_t count; };
// The counts come from std::size, so a table can grow at its end without a change here.
constexpr FormatBlock kFormatBlocks[] = {
    {0u, kFormatNames0, std::size(kFormatNames0)},
    {1000054000u, kFormatNames1, std::size(kFormatNames1)},
    {1000066000u, kFormatNames2, std::size(kFormatNames2)},
    {1000156000u, kFormatNames3, std::size(kFormatNames3)},
    {1000330000u, kFormatNames4, std::size(kFormatNames4)},
    {1000340000u, kFormatNames5, std::size(kFormatNames5)},
    {1000464000u, kFormatNames6, std::size(kFormatNames6)},
};

// One row type serves both lookups: the signed 64-bit value holds the negative VkResult codes as
// well as the colour space values.
struct NamedValue {
    int64_t value;
    const char* name;
};

// VK_SUCCESS has no row, so ErrorToString gives the unknown text for it. The calls of LogVkResult
// here come after a test for failure.
constexpr NamedValue kResultNames[] = {
    {1, "NOT_READY"},
    {2, "TIMEOUT"},
    {3, "EVENT_SET"},
    {4, "EVENT_RESET"},
    {5, "INCOMPLETE"},
    {-1, "ERROR_OUT_OF_HOST_MEMORY"},
    {-2, "ERROR_OUT_OF_DEVICE_MEMORY"},
    {-3, "ERROR_INITIALIZATION_FAILED"},
    {-4, "ERROR_DEVICE_LOST"},
    {-5, "ERROR_MEMORY_MAP_FAILED"},
    {-6, "ERROR_LAYER_NOT_PRESENT"},
    {-7, "ERROR_EXTENSION_NOT_PRESENT"},
    {-8, "ERROR_FEATURE_NOT_PRESENT"},
    {-9, "ERROR_INCOMPATIBLE_DRIVER"},
    {-10, "ERROR_TOO_MANY_OBJECTS"},
    {-11, "ERROR_FORMAT_NOT_SUPPORTED"},
    {-1000000000, "ERROR_SURFACE_LOST_KHR"},
    {-1000000001, "ERROR_NATIVE_WINDOW_IN_USE_KHR"},
    {1000001003, "SUBOPTIMAL_KHR"},
    {-1000001004, "ERROR_OUT_OF_DATE_KHR"},
    {-1000003001, "ERROR_INCOMPATIBLE_DISPLAY_KHR"},
    {-1000011001, "ERROR_VALIDATION_FAILED_EXT"},
    {-1000012000, "ERROR_INVALID_SHADER_NV"},
    {-1000069000, "ERROR_OUT_OF_POOL_MEMORY"},
};

constexpr NamedValue kColorSpaceNames[] = {
    {0, "SRGB_NONLINEAR_KHR"},
    {1000104001, "DISPLAY_P3_NONLINEAR_EXT"},
    {1000104002, "EXTENDED_SRGB_LINEAR_EXT"},
    {1000104003, "DISPLAY_P3_LINEAR_EXT"},
    {1000104004, "DCI_P3_NONLINEAR_EXT"},
    {1000104005, "BT709_LINEAR_EXT"},
    {1000104006, "BT709_NONLINEAR_EXT"},
    {1000104007, "BT2020_LINEAR_EXT"},
    {1000104008, "HDR10_ST2084_EXT"},
    {1000104009, "DOLBYVISION_EXT"},
    {1000104010, "HDR10_HLG_EXT"},
    {1000104011, "ADOBERGB_LINEAR_EXT"},
    {1000104012, "ADOBERGB_NONLINEAR_EXT"},
    {1000104013, "PASS_THROUGH_EXT"},
    {1000104014, "EXTENDED_SRGB_NONLINEAR_EXT"},
    {1000213000, "DISPLAY_NATIVE_AMD"},
};

// Taking the table as a reference to an array lets the compiler deduce N, so no length has to be
// passed along. Null means not found. Both callers replace it with a fixed text, because a
// std::string must not be built from a null pointer.
template <size_t N>
const char* FindName(const NamedValue (&table)[N], int64_t value)
{
    for (const NamedValue& entry : table) {
        if (entry.value == value)
            return entry.name;
    }
    return nullptr;
}

// A run of VkFormat values, both ends included, that share the same number of bits per colour
// channel and of alpha bits.
struct BitDepthRange {
    uint32_t first;
    uint32_t last;
    uint32_t color;
    // Zero for formats without an alpha channel.
    uint32_t alpha;
};

// The row {58, 69, 10, 2} covers the packed formats with three 10-bit channels and 2 alpha bits.
// Where the colour channels differ in width, the smallest counts: 5 for R5G6B5 and 10 for
// B10G11R11. The one- and two-component formats, such as VK_FORMAT_R8_UNORM (9), have no row. The
// ranges do not overlap, so their order does not matter.
constexpr BitDepthRange kBitDepths[] = {
    {2, 3, 4, 4},       {4, 5, 5, 0},       {6, 8, 5, 1},       {23, 36, 8, 0},     {37, 57, 8, 8},
    {58, 69, 10, 2},    {84, 90, 16, 0},    {91, 97, 16, 16},   {104, 106, 32, 0},  {107, 109, 32, 32},
    {116, 118, 64, 0},  {119, 121, 64, 64}, {122, 122, 10, 0},  {123, 123, 9, 0},   {147, 148, 8, 0},
    {149, 150, 8, 1},   {151, 152, 8, 8},   {1000156009, 1000156009, 10, 10},
    {1000156019, 1000156019, 12, 12},
};

} // namespace

std::string ErrorToString(VkResult result)
{
    const char* name = FindName(kResultNames, result);
    return name ? name : "(UNKNOWN RESULT)";
}

std::string FormatToString(VkFormat format)
{
    const auto value = static_cast<uint32_t>(format);
    for (const FormatBlock& block : kFormatBlocks) {
        // Testing the lower bound first keeps the unsigned subtraction from wrapping. For
        // 1000156003 the fourth block gives index 3, which is below its 34 names. A value between
        // blocks, such as 1000054008, matches none and ends in the unknown text.
        if (value >= block.first && value - block.first < block.count)
            return block.names[value - block.first];
    }
    return "(UNKNOWN FORMAT)";
}

std::string ColorSpaceToString(VkColorSpaceKHR colorSpace)
{
    const char* name = FindName(kColorSpaceNames, colorSpace);
    return name ? name : "(UNKNOWN COLOR SPACE)";
}

// VK_FORMAT_A2B10G10R10_UNORM_PACK32 (64) gives 10, or 2 when alpha is set. A format without a row
// gives 0 for both questions, so an alpha depth of 0 alone does not tell a format without alpha
// from an unlisted one.
uint32_t GetFormatBitDepth(VkFormat format, bool alpha)
{
    const auto value = static_cast<uint32_t>(format);
    for (const BitDepthRange& range : kBitDepths) {
        if (value >= range.first && value <= range.last)
            return alpha ? range.alpha : range.color;
    }
    return 0;
}

// Works by exclusion: the undefined format and the uncompressed 8-bit sRGB formats give false, and
// everything else gives true, float formats and compressed sRGB formats included.
bool FormatIsNormalized(VkFormat format)
{
    switch (format) {
    case VK_FORMAT_UNDEFINED:
    case VK_FORMAT_R8_SRGB:
    case VK_FORMAT_R8G8_SRGB:
    case VK_FORMAT_R8G8B8_SRGB:
    case VK_FORMAT_B8G8R8_SRGB:
    case VK_FORMAT_R8G8B8A8_SRGB:
    case VK_FORMAT_B8G8R8A8_SRGB:
    case VK_FORMAT_A8B8G8R8_SRGB_PACK32:
        return false;
    default:
        return true;
    }
}

bool FormatIsYUV(VkFormat format)
{
    const auto value = static_cast<uint32_t>(format);
    // The bounds match the run of values that kFormatNames3 names. Within it 1000156003, a
    // two-plane 4:2:0 format, gives true, while 1000156008, the two-component 10X6 format, falls
    // into the first gap below and gives false.
    if (value < 1000156000u || value > 1000156033u)
        return false;
    // The single-, two- and four-component 10X6 and 12X4 formats need no Y'CbCr conversion.
    return !(value >= 1000156007u && value <= 1000156009u) && !(value >= 1000156017u && value <= 1000156019u);
}

// Rounds up to the next multiple of alignment, which must be a power of two for the mask to work.
// With alignment 64, 100 becomes 163 and the mask cuts it to 128, while 128 stays 128. An
// alignment of 0 gives 0, and a value within alignment - 1 of the 32-bit limit can wrap to 0.
uint32_t AlignedSize(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Logs and returns in spite of the word Fatal in its message, so the caller still has to handle
// the failure. File, line and function are those of the caller, not of this helper.
void LogVkResult(VkResult result, const char* file, int line, const char* function)
{
    LOG(Logger::Error, "Render", "Fatal: VkResult is %s in %s at line %d in function %s", ErrorToString(result).c_str(),
        file, line, function);
}

// Compares three features: geometry shader, anisotropic filtering and tessellation shader. Other
// fields set in required have no influence. ChooseBestDevice carries its own copy of these tests,
// so a further feature has to be added in both places.
bool HasRequiredFeatures(const VkPhysicalDeviceFeatures& offered, const VkPhysicalDeviceFeatures& required)
{
    if (required.geometryShader && !offered.geometryShader)
        return false;
    if (required.samplerAnisotropy && !offered.samplerAnisotropy)
        return false;
    return offered.tessellationShader || !required.tessellationShader;
}

// Carries on after a missing required extension, so that each one gets its own log line. The
// output is cleared first and filled in the order of the request. When the result is false it
// still holds the extensions that were found.
bool CheckExtensionSupport(const std::vector<std::string>& offered, const std::vector<RequestedExtension>& requested,
                           std::vector<const char*>& supported)
{
    supported.clear();
    bool allRequired = true;
    for (const RequestedExtension& extension : requested) {
        bool found = false;
        for (const std::string& name : offered) {
            // One side is a std::string, so this compares characters and not addresses.
            if (name == extension.name) {
                found = true;
                break;
            }
        }
        if (found) {
            // The pointer stored is the one from the request, not from the offered list, which may
            // be a temporary. The requested names must therefore outlive the output.
            supported.push_back(extension.name);
        } else if (extension.required) {
            LOG(Logger::Error, "Render", "Required extension not supported: %s", extension.name);
            allRequired = false;
        }
    }
    return allRequired;
}

// The image size limit is added as it is and usually makes up most of the score. With 4 extensions
// and a limit of 16384, a discrete GPU gets 17388 and an integrated one 16888. The gap between the
// two types is 500, so a limit that is larger by more than that outweighs it: an integrated GPU
// with 32768 reaches 33272.
int ScorePhysicalDevice(const PhysicalDeviceCandidate& candidate, size_t supportedExtensionCount)
{
    int score = static_cast<int>(supportedExtensionCount);
    if (candidate.type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU)
        score += 1000;
    else if (candidate.type == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU)
        score += 500;
    return score + static_cast<int>(candidate.maxImageDimension2D);
}

// Returns an index into candidates, or no value when none qualifies. The output list is written on
// success only, so after a failure it holds what the caller put there.
std::optional<size_t> ChooseBestDevice(const std::vector<PhysicalDeviceCandidate>& candidates,
                                       const std::vector<RequestedExtension>& requested,
                                       const VkPhysicalDeviceFeatures& required,
                                       std::vector<const char*>& supported)
{
    struct Scored {
        size_t index;
        std::vector<const char*> extensions;
    };
    // Equal scores keep their enumeration order, so the last of equals is the one taken.
    std::multimap<int, Scored> ranked;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const PhysicalDeviceCandidate& candidate = candidates[i];
        // A candidate without a required feature is dropped before its extensions are looked at,
        // so no missing extension is logged for it.
        if ((required.geometryShader && !candidate.features.geometryShader) ||
            (required.tessellationShader && !candidate.features.tessellationShader) ||
            (required.samplerAnisotropy && !candidate.features.samplerAnisotropy))
            continue;
        // Each candidate gets its own list, because the one that belongs to the winner is not
        // known until the loop has ended.
        std::vector<const char*> extensions;
        if (!CheckExtensionSupport(candidate.extensions, requested, extensions))
            continue;
        const int score = ScorePhysicalDevice(candidate, extensions.size());
        ranked.emplace(score, Scored{i, std::move(extensions)});
    }
    // The map sorts by rising score, so the best candidate is the last. A score of 0, from a GPU
    // with no type bonus, no matched extension and an image limit of 0, counts as no GPU at all.
    if (ranked.empty() || ranked.rbegin()->first <= 0)
        return std::nullopt;
    // Copied out because the ranking ends with this function. The strings that the pointers refer
    // to belong to the request and stay valid.
    supported = ranked.rbegin()->second.extensions;
    return ranked.rbegin()->second.index;
}

namespace {

// Uses the two-step query of Vulkan: a null array asks for the count, and the second call fills
// the array.
std::vector<std::string> OfferedExtensions(QVulkanFunctions* functions, VkPhysicalDevice physicalDevice)
{
    uint32_t count = 0;
    functions->vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> properties(count);
    functions->vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, properties.data());
    // The second call writes back how many entries it filled, so surplus empty ones are cut off
    // here.
    properties.resize(count);
    std::vector<std::string> names;
    names.reserve(properties.size());
    for (const VkExtensionProperties& property : properties)
        names.emplace_back(property.extensionName);
    return names;
}

} // namespace

// Throws std::runtime_error when the instance is unusable or no GPU passes the filters;
// VulkanContext::SetUpInstance catches it and marks the set-up as failed. An enumeration error is
// logged and then ends in the same exception if it leaves no device to choose from.
SuitablePhysicalDevice GetBestSuitableDevice(QVulkanInstance* instance, const std::vector<RequestedExtension>& requested,
                                             const VkPhysicalDeviceFeatures& required)
{
    if (!instance || !instance->isValid())
        throw std::runtime_error("failed to find a suitable GPU!");
    QVulkanFunctions* functions = instance->functions();
    uint32_t count = 0;
    VkResult result = functions->vkEnumeratePhysicalDevices(instance->vkInstance(), &count, nullptr);
    if (result != VK_SUCCESS)
        LogVkResult(result, kSourceFile, __LINE__, "GetBestSuitableDevice");
    std::vector<VkPhysicalDevice> devices(count);
    // The data pointer of an empty vector may be null, which would turn the second call into
    // another query for the count.
    if (count > 0) {
        result = functions->vkEnumeratePhysicalDevices(instance->vkInstance(), &count, devices.data());
        // VK_INCOMPLETE means that more GPUs exist than were counted just before; the handles that
        // were written can still be used.
        if (result != VK_SUCCESS && result != VK_INCOMPLETE)
            LogVkResult(result, kSourceFile, __LINE__, "GetBestSuitableDevice");
        devices.resize(count);
    }

    std::vector<PhysicalDeviceCandidate> candidates;
    for (VkPhysicalDevice device : devices) {
        PhysicalDeviceCandidate candidate;
        VkPhysicalDeviceProperties properties{};
        functions->vkGetPhysicalDeviceProperties(device, &properties);
        functions->vkGetPhysicalDeviceFeatures(device, &candidate.features);
        candidate.type = properties.deviceType;
        candidate.maxImageDimension2D = properties.limits.maxImageDimension2D;
        candidate.extensions = OfferedExtensions(functions, device);
        // Every device adds exactly one candidate, in the same order. The index that
        // ChooseBestDevice returns therefore fits the device list too, and skipping a device in
        // this loop would break that.
        candidates.push_back(std::move(candidate));
    }

    SuitablePhysicalDevice chosen;
    const std::optional<size_t> index = ChooseBestDevice(candidates, requested, required, chosen.supportedExtensions);
    if (!index)
        throw std::runtime_error("failed to find a suitable GPU!");
    chosen.physicalDevice = devices[*index];
    return chosen;
}

// Reads the extensions of a real GPU and leaves the decision to CheckExtensionSupport. The
// instance must be valid, as it is used here without a test.
bool CheckDeviceExtensionSupport(QVulkanInstance* instance, VkPhysicalDevice physicalDevice,
                                 const std::vector<RequestedExtension>& requested, std::vector<const char*>& supported)
{
    return CheckExtensionSupport(OfferedExtensions(instance->functions(), physicalDevice), requested, supported);
}

// Fetches the features of a real GPU for the two-argument overload, which does the comparison.
// Here too the instance must be valid.
bool HasRequiredFeatures(QVulkanInstance* instance, VkPhysicalDevice physicalDevice, VkPhysicalDeviceFeatures required)
{
    VkPhysicalDeviceFeatures offered{};
    instance->functions()->vkGetPhysicalDeviceFeatures(physicalDevice, &offered);
    return HasRequiredFeatures(offered, required);
}

namespace {

// Names the earlier access that a barrier has to cover when the image leaves this layout. Layouts
// without a case, such as VK_IMAGE_LAYOUT_UNDEFINED, give 0, so no earlier access is covered.
VkAccessFlags SourceAccess(VkImageLayout layout)
{
    switch (layout) {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        return VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        return VK_ACCESS_SHADER_READ_BIT;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
        return VK_ACCESS_TRANSFER_READ_BIT;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
        return VK_ACCESS_TRANSFER_WRITE_BIT;
    case VK_IMAGE_LAYOUT_PREINITIALIZED:
        return VK_ACCESS_HOST_WRITE_BIT;
    default:
        return 0;
    }
}

// The counterpart for the layout being entered: the access that has to wait for the transition.
// VK_IMAGE_LAYOUT_PREINITIALIZED has no case because Vulkan allows no transition into it. The
// present layout ends in the default as well, since presentation needs no access mask.
VkAccessFlags DestinationAccess(VkImageLayout layout)
{
    switch (layout) {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        return VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        return VK_ACCESS_SHADER_READ_BIT;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
        return VK_ACCESS_TRANSFER_READ_BIT;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
        return VK_ACCESS_TRANSFER_WRITE_BIT;
    default:
        return 0;
    }
}

// The common gate of the functions that record barriers. The image or buffer handle is not part of
// the test and has to be valid.
bool CanRecord(Device* device, VkCommandBuffer commandBuffer)
{
    return device && device->deviceFunctions && commandBuffer != VK_NULL_HANDLE;
}

// One image barrier, with queueFamily as both its source and destination queue family.
void RecordImageBarrier(Device* device, VkCommandBuffer commandBuffer, VkImage image, VkAccessFlags sourceAccess,
                        VkAccessFlags destinationAccess, VkImageLayout oldLayout, VkImageLayout newLayout,
                        VkPipelineStageFlags sourceStages, VkPipelineStageFlags destinationStages,
                        VkImageSubresourceRange range, uint32_t queueFamily)
{
    if (!CanRecord(device, commandBuffer))
        return;
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = sourceAccess;
    barrier.dstAccessMask = destinationAccess;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    barrier.srcQueueFamilyIndex = queueFamily;
    barrier.dstQueueFamilyIndex = queueFamily;
    barrier.image = image;
    barrier.subresourceRange = range;
    device->deviceFunctions->vkCmdPipelineBarrier(commandBuffer, sourceStages, destinationStages, 0, 0, nullptr, 0,
                                                  nullptr, 1, &barrier);
}

} // namespace

// Changing from UNDEFINED to TRANSFER_DST_OPTIMAL gives source 0 and destination transfer write.
// The step from there to SHADER_READ_ONLY_OPTIMAL gives transfer write and shader read, so
// sampling waits for the copy. These are the two transitions that Texture::RecordCopyFromBuffer
// makes for a new image.
AccessMasks GetLayoutTransitionAccessMasks(VkImageLayout oldLayout, VkImageLayout newLayout)
{
    AccessMasks masks{SourceAccess(oldLayout), DestinationAccess(newLayout)};
    // Whatever came before a first sampling was written by the host or by a copy.
    if (newLayout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL && masks.source == 0)
        masks.source = VK_ACCESS_HOST_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    return masks;
}

// Derives the access masks from the two layouts, while the stages are the caller's choice and
// decide which work is held back. An old layout of VK_IMAGE_LAYOUT_UNDEFINED allows the driver to
// throw away the image contents, so it suits images that are about to be overwritten completely.
void SetImageLayout(Device* device, VkCommandBuffer commandBuffer, VkImage image, VkImageLayout oldLayout,
                    VkImageLayout newLayout, VkImageSubresourceRange range, VkPipelineStageFlags sourceStages,
                    VkPipelineStageFlags destinationStages)
{
    const AccessMasks masks = GetLayoutTransitionAccessMasks(oldLayout, newLayout);
    RecordImageBarrier(device, commandBuffer, image, masks.source, masks.destination, oldLayout, newLayout,
                       sourceStages, destinationStages, range, VK_QUEUE_FAMILY_IGNORED);
}

// Shorthand for images with one mip level and one array layer: the range covers level 0 and layer
// 0, and any others would keep their old layout.
void SetImageLayout(Device* device, VkCommandBuffer commandBuffer, VkImage image, VkImageAspectFlags aspectMask,
                    VkImageLayout oldLayout, VkImageLayout newLayout, VkPipelineStageFlags sourceStages,
                    VkPipelineStageFlags destinationStages)
{
    const VkImageSubresourceRange range{aspectMask, 0, 1, 0, 1};
    SetImageLayout(device, commandBuffer, image, oldLayout, newLayout, range, sourceStages, destinationStages);
}

// Takes the access masks from the caller instead of deriving them. That is needed for layouts such
// as VK_IMAGE_LAYOUT_GENERAL, for which SourceAccess and DestinationAccess give 0.
void InsertImageMemoryBarrier(Device* device, VkCommandBuffer commandBuffer, VkImage image,
                              VkAccessFlags sourceAccess, VkAccessFlags destinationAccess, VkImageLayout oldLayout,
                              VkImageLayout newLayout, VkPipelineStageFlags sourceStages,
                              VkPipelineStageFlags destinationStages, VkImageSubresourceRange range)
{
    // Both indices equal: no queue family ownership transfer.
    RecordImageBarrier(device, commandBuffer, image, sourceAccess, destinationAccess, oldLayout, newLayout,
                       sourceStages, destinationStages, range, 0);
}

// Goes after a copy into a buffer that the CPU is going to read: it makes the transfer writes
// available to host reads. It does not make the CPU wait, so the caller still needs a fence or an
// idle wait before reading, and memory that is not host-coherent must also be invalidated.
void InsertBufferToHostBarrier(Device* device, VkCommandBuffer commandBuffer, VkBuffer buffer)
{
    if (!CanRecord(device, commandBuffer))
        return;
    VkBufferMemoryBarrier toHost{};
    toHost.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    toHost.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toHost.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toHost.buffer = buffer;
    // The offset stays 0 from the initialisation, so the barrier covers the whole buffer.
    toHost.size = VK_WHOLE_SIZE;
    device->deviceFunctions->vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT,
                                                  0, 0, nullptr, 1, &toHost, 0, nullptr);
}

// Returns a null handle on any failure, and CreateQuadPipeline accepts that as input and answers
// with an error. On success the caller has to destroy the module. The path is opened with QFile,
// so Qt resource paths work too.
VkShaderModule LoadShaderModule(Device* device, const std::string& path)
{
    if (!device || !device->deviceFunctions)
        return VK_NULL_HANDLE;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        LOG(Logger::Error, "Render", "Failed to read shader: %s", path.c_str());
        return VK_NULL_HANDLE;
    }
    const QByteArray code = file.readAll();
    // SPIR-V is a sequence of 32-bit words; anything else would be handed to the driver unchecked.
    if (code.isEmpty() || code.size() % 4 != 0) {
        LOG(Logger::Error, "Render", "Failed to read shader: %s", path.c_str());
        return VK_NULL_HANDLE;
    }
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Given in bytes, although pCode points to 32-bit words. The bytes have to stay in memory only
    // until vkCreateShaderModule returns.
    info.codeSize = static_cast<size_t>(code.size());
    info.pCode = reinterpret_cast<const uint32_t*>(code.constData());
    // Starts as null, so a failed creation is logged and still gives the caller a handle that can
    // be tested.
    VkShaderModule module = VK_NULL_HANDLE;
    const VkResult result =
        device->deviceFunctions->vkCreateShaderModule(device->logicalDevice, &info, nullptr, &module);
    if (result != VK_SUCCESS)
        LogVkResult(result, kSourceFile, __LINE__, "LoadShaderModule");
    return module;
}

// Builds a pipeline that draws a quad from 2D positions into the single colour attachment of
// subpass 0. Layout, render pass and modules come from the caller and must fit each other; this
// function checks only that the device and both modules exist. The structures below point at one
// another and at local values, so all of them must stay in scope until the create call at the end.
VkResult CreateQuadPipeline(Device* device, VkPipelineCache cache, VkPipelineLayout layout, VkRenderPass renderPass,
                            VkShaderModule vertex, VkShaderModule fragment, QuadBlend blend, bool dynamicViewport,
                            VkExtent2D extent, VkPipeline& pipeline, std::optional<bool> fragmentSwitch)
{
    // Cleared before the checks, so the caller never sees an old handle after an early return.
    pipeline = VK_NULL_HANDLE;
    if (!device || !device->deviceFunctions || vertex == VK_NULL_HANDLE || fragment == VK_NULL_HANDLE)
        return VK_ERROR_INITIALIZATION_FAILED;
    VkPipelineShaderStageCreateInfo stages[2]{};
    for (VkPipelineShaderStageCreateInfo& stage : stages) {
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        // Both shaders must name their entry point main.
        stage.pName = "main";
    }
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment;
    // Specialization constants of boolean type are passed as a 4-byte VkBool32, so the C++ bool
    // has to be converted first.
    const VkBool32 switchValue = fragmentSwitch.value_or(false) ? VK_TRUE : VK_FALSE;
    // Fills the constant with id 0, read from offset 0 of the data. The fragment shader has to
    // declare its switch under that id.
    const VkSpecializationMapEntry switchEntry{0, 0, sizeof(VkBool32)};
    const VkSpecializationInfo specialization{1, &switchEntry, sizeof(VkBool32), &switchValue};
    // Without a value nothing is attached and the shader keeps its own default, which need not be
    // false.
    if (fragmentSwitch)
        stages[1].pSpecializationInfo = &specialization;
    // One vertex is two floats, 8 bytes, read at shader location 0. The vertex buffer therefore
    // holds packed x, y pairs, and a further attribute would need a larger stride here.
    const VkVertexInputBindingDescription binding{0, 2 * sizeof(float), VK_VERTEX_INPUT_RATE_VERTEX};
    const VkVertexInputAttributeDescription attribute{0, 0, VK_FORMAT_R32G32_SFLOAT, 0};
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &binding;
    vertexInput.vertexAttributeDescriptionCount = 1;
    vertexInput.pVertexAttributeDescriptions = &attribute;
    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    // In a strip, four vertices make two triangles that share an edge, so the quad needs no index
    // buffer.
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    const VkViewport viewport{0, 0, float(extent.width), float(extent.height), 0, 1};
    const VkRect2D scissor{{0, 0}, extent};
    VkPipelineViewportStateCreateInfo viewportState{};
    viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewportState.viewportCount = 1;
    viewportState.scissorCount = 1;
    // With a dynamic viewport the extent is not used, and the command buffer must set viewport and
    // scissor before it draws. Such a pipeline survives a resize, while one with fixed values has
    // to be rebuilt. The counts above stay 1 in both cases, as Vulkan still needs them.
    viewportState.pViewports = dynamicViewport ? nullptr : &viewport;
    viewportState.pScissors = dynamicViewport ? nullptr : &scissor;
    const VkDynamicState dynamicStates[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;
    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // Without culling, the order of the corners cannot make the quad disappear.
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // Has to be 1.0 unless the device has the wideLines feature enabled, even though no lines are
    // drawn; the zero from the initialisation would not be valid.
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    // Has to match the sample count of the render pass attachment.
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth{};
    // Left at zero otherwise, which turns off the depth test, depth writes and the stencil test.
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    VkPipelineColorBlendAttachmentState blendAttachment{};
    // Expects colours already multiplied by their alpha and computes source + target * (1 - source
    // alpha). A source of 0.25 with alpha 0.5 over a target of 0.8 gives 0.25 + 0.4 = 0.65. Any
    // other mode leaves blending off, so the quad replaces what was there, alpha included.
    if (blend == QuadBlend::PremultipliedOver) {
        blendAttachment.blendEnable = VK_TRUE;
        blendAttachment.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
        blendAttachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blendAttachment.colorBlendOp = VK_BLEND_OP_ADD;
        blendAttachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        blendAttachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blendAttachment.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    // Needed with and without blending: the zero from the initialisation would write no channel at
    // all.
    blendAttachment.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT
        | VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blendState{};
    blendState.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blendState.attachmentCount = 1;
    blendState.pAttachments = &blendAttachment;
    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blendState;
    // Attached only in the dynamic case, because the fixed viewport and scissor would be ignored
    // if they were listed as dynamic.
    info.pDynamicState = dynamicViewport ? &dynamic : nullptr;
    info.layout = layout;
    info.renderPass = renderPass;
    info.subpass = 0;
    info.basePipelineIndex = -1;
    // The result is returned without being logged, so reporting is up to the caller. After success
    // the caller owns the pipeline and may destroy both shader modules, as the pipeline no longer
    // needs them.
    return device->deviceFunctions->vkCreateGraphicsPipelines(device->logicalDevice, cache, 1, &info, nullptr,
                                                              &pipeline);
}

} // namespace Halvoren::Render::VulkanTools
