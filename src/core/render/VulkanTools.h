#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <vulkan/vulkan_core.h>

class QVulkanInstance;

namespace Halvoren::Render {

class Device;

// The toolbox of the Vulkan layer: names for log lines, format predicates, the choice of the GPU,
// layout transitions and shader loading. Free functions without state; GUI thread only.
namespace VulkanTools {

struct RequestedExtension {
    const char* name;
    bool required;
};

struct SuitablePhysicalDevice {
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    // Pointers to the requested literals, in request order.
    std::vector<const char*> supportedExtensions;
};

// What the choice of the GPU needs to know of one physical device.
struct PhysicalDeviceCandidate {
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    uint32_t maxImageDimension2D = 0;
    VkPhysicalDeviceFeatures features{};
    std::vector<std::string> extensions;
};

std::string ErrorToString(VkResult result);
std::string FormatToString(VkFormat format);
std::string ColorSpaceToString(VkColorSpaceKHR colorSpace);
uint32_t GetFormatBitDepth(VkFormat format, bool alpha);
bool FormatIsNormalized(VkFormat format);
bool FormatIsYUV(VkFormat format);
uint32_t AlignedSize(uint32_t value, uint32_t alignment);

// Writes the one error line of a failed Vulkan call.
void LogVkResult(VkResult result, const char* file, int line, const char* function);

bool HasRequiredFeatures(const VkPhysicalDeviceFeatures& offered, const VkPhysicalDeviceFeatures& required);
bool CheckExtensionSupport(const std::vector<std::string>& offered, const std::vector<RequestedExtension>& requested,
                           std::vector<const char*>& supported);
int ScorePhysicalDevice(const PhysicalDeviceCandidate& candidate, size_t supportedExtensionCount);
// The index of the best candidate (the highest positive score; among equals the one listed last),
// nullopt when none qualifies. Fills the supported extensions of the chosen one.
std::optional<size_t> ChooseBestDevice(const std::vector<PhysicalDeviceCandidate>& candidates,
                                       const std::vector<RequestedExtension>& requested,
                                       const VkPhysicalDeviceFeatures& required,
                                       std::vector<const char*>& supported);

// Throws std::runtime_error("failed to find a suitable GPU!") when no GPU qualifies.
SuitablePhysicalDevice GetBestSuitableDevice(QVulkanInstance* instance, const std::vector<RequestedExtension>& requested,
                                             const VkPhysicalDeviceFeatures& required);
bool CheckDeviceExtensionSupport(QVulkanInstance* instance, VkPhysicalDevice physicalDevice,
                                 const std::vector<RequestedExtension>& requested, std::vector<const char*>& supported);
bool HasRequiredFeatures(QVulkanInstance* instance, VkPhysicalDevice physicalDevice, VkPhysicalDeviceFeatures required);

struct AccessMasks {
    VkAccessFlags source = 0;
    VkAccessFlags destination = 0;
};
AccessMasks GetLayoutTransitionAccessMasks(VkImageLayout oldLayout, VkImageLayout newLayout);

void SetImageLayout(Device* device, VkCommandBuffer commandBuffer, VkImage image, VkImageLayout oldLayout,
                    VkImageLayout newLayout, VkImageSubresourceRange range, VkPipelineStageFlags sourceStages,
                    VkPipelineStageFlags destinationStages);
void SetImageLayout(Device* device, VkCommandBuffer commandBuffer, VkImage image, VkImageAspectFlags aspectMask,
                    VkImageLayout oldLayout, VkImageLayout newLayout, VkPipelineStageFlags sourceStages,
                    VkPipelineStageFlags destinationStages);
void InsertImageMemoryBarrier(Device* device, VkCommandBuffer commandBuffer, VkImage image,
                              VkAccessFlags sourceAccess, VkAccessFlags destinationAccess, VkImageLayout oldLayout,
                              VkImageLayout newLayout, VkPipelineStageFlags sourceStages,
                              VkPipelineStageFlags destinationStages, VkImageSubresourceRange range);
// What transfers wrote into the buffer is made visible to the host (a read-back after the submission's fence).
void InsertBufferToHostBarrier(Device* device, VkCommandBuffer commandBuffer, VkBuffer buffer);
// Reads SPIR-V through QFile, so Qt resource paths work; null on failure.
VkShaderModule LoadShaderModule(Device* device, const std::string& path);

// How a quad pipeline writes its colour: replacing what is there, or premultiplied "over" it.
enum class QuadBlend { Replace, PremultipliedOver };
// The pipeline every full-viewport quad of the renderers uses: one binding of (x, y) float pairs at
// location 0, a triangle strip, one sample, no depth, no culling, one colour attachment of subpass 0.
// With dynamicViewport the viewport and scissor are set per draw, else they cover `extent`. A fragment
// shader with a boolean specialisation constant (constant_id 0) gets fragmentSwitch for it.
VkResult CreateQuadPipeline(Device* device, VkPipelineCache cache, VkPipelineLayout layout, VkRenderPass renderPass,
                            VkShaderModule vertex, VkShaderModule fragment, QuadBlend blend, bool dynamicViewport,
                            VkExtent2D extent, VkPipeline& pipeline, std::optional<bool> fragmentSwitch = std::nullopt);

} // namespace VulkanTools
} // namespace Halvoren::Render
