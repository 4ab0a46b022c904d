#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <vulkan/vulkan_core.h>

class QVulkanInstance;
class QVulkanFunctions;
class QVulkanDeviceFunctions;

namespace Halvoren::Render {

// The queue families a logical device uses, and the families that get a queue of their own.
struct QueueFamilyPlan {
    uint32_t graphics = 0;
    uint32_t compute = 0;
    uint32_t transfer = 0;
    std::vector<uint32_t> familiesToCreate;
};

// The logical device on the chosen GPU, shared by the context, buffers, textures and the GUI's
// renderers through std::shared_ptr. Created and used on the GUI thread only; no locks.
class Device {
public:
    // How long a flushed command buffer may take before the device counts as lost.
    static constexpr uint64_t kFlushTimeoutNs = 10'000'000'000ull;

    Device(QVulkanInstance* instance, VkPhysicalDevice physicalDevice, VkPhysicalDeviceFeatures enabledFeatures,
           const std::vector<const char*>& enabledExtensions, void* pNextChain, bool useSwapChain,
           uint32_t requestedQueueTypes);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    VkResult CreateLogicalDevice(VkPhysicalDeviceFeatures enabledFeatures, const std::vector<const char*>& enabledExtensions,
                                 void* pNextChain, bool useSwapChain, uint32_t requestedQueueTypes);
    uint32_t GetMemoryType(uint32_t typeBits, VkMemoryPropertyFlags properties, VkBool32* memTypeFound = nullptr) const;
    uint32_t GetQueueFamilyIndex(VkQueueFlags queueFlags) const;
    VkCommandPool CreateCommandPool(uint32_t queueFamilyIndex, VkCommandPoolCreateFlags createFlags) const;
    VkCommandBuffer CreateCommandBuffer(VkCommandBufferLevel level, VkCommandPool pool, bool begin) const;
    VkCommandBuffer CreateCommandBuffer(VkCommandBufferLevel level, bool begin) const;
    // Submits and waits with a bounded fence wait; VK_ERROR_DEVICE_LOST when the GPU does not
    // finish in time, so that the caller resets the device instead of hanging.
    VkResult FlushCommandBuffer(VkCommandBuffer commandBuffer, VkQueue queue, VkCommandPool pool, bool free) const;
    VkResult FlushCommandBuffer(VkCommandBuffer commandBuffer, VkQueue queue, bool free) const;
    bool ExtensionSupported(const std::string& extension) const;
    VkFormat GetSupportedDepthFormat(bool checkSamplingSupport) const;

    // False when vkCreateDevice failed: the object then holds no device and must not be used.
    bool IsValid() const { return logicalDevice != VK_NULL_HANDLE; }

    // Queue families as the device picks them; throws std::runtime_error when a requested kind is missing.
    static uint32_t ChooseQueueFamilyIndex(const std::vector<VkQueueFamilyProperties>& families, VkQueueFlags queueFlags);
    static QueueFamilyPlan PlanQueueFamilies(const std::vector<VkQueueFamilyProperties>& families,
                                             uint32_t requestedQueueTypes);
    static uint32_t ChooseMemoryType(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits,
                                     VkMemoryPropertyFlags properties, VkBool32* memTypeFound);

    PFN_vkCreateSwapchainKHR vkCreateSwapchainKHR = nullptr;
    PFN_vkDestroySwapchainKHR vkDestroySwapchainKHR = nullptr;
    PFN_vkGetSwapchainImagesKHR vkGetSwapchainImagesKHR = nullptr;
    PFN_vkAcquireNextImageKHR vkAcquireNextImageKHR = nullptr;
    PFN_vkQueuePresentKHR vkQueuePresentKHR = nullptr;

    QVulkanInstance* instance = nullptr;
    // Qt's accessors: instance functions always, device functions once the device exists.
    QVulkanFunctions* instanceFunctions = nullptr;
    QVulkanDeviceFunctions* deviceFunctions = nullptr;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice logicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceFeatures features{};
    VkPhysicalDeviceFeatures enabledFeatures{};
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    std::vector<VkQueueFamilyProperties> queueFamilyProperties;
    std::vector<std::string> supportedExtensions;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    VkCommandPool transferCommandPool = VK_NULL_HANDLE;
    struct {
        uint32_t graphics = 0;
        uint32_t compute = 0;
        uint32_t transfer = 0;
    } queueFamilyIndices;
};

} // namespace Halvoren::Render
