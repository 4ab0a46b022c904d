/*
 * Creates a logical Vulkan device with its queues and command pools, and helps with choosing
 * memory types and depth formats and with running short command buffers. The constructor first
 * reads what the physical device offers, because CreateLogicalDevice plans the queues from that
 * data, and then resolves the swapchain functions. A non-null deviceFunctions marks a logical
 * device that was really created; the command methods and the destructor test it. The usual path
 * for one-off work is CreateCommandBuffer, recording by the caller, then FlushCommandBuffer.
 * Failed Vulkan calls are logged, while a search that finds no match can throw std::runtime_error.
 */
#include "render/Device.h"

#include <stdexcept>

#include <QVulkanFunctions>
#include <QVulkanInstance>

#include "log/Logger.h"
#include "render/VulkanTools.h"

namespace Halvoren::Render {

namespace {

constexpr const char* kDeviceSourceFile = "src/core/render/Device.cpp";

void CheckDeviceCall(VkResult result, int line, const char* function)
{
    if (result != VK_SUCCESS)
        VulkanTools::LogVkResult(result, kDeviceSourceFile, line, function);
}

} // namespace

Device::Device(QVulkanInstance* vulkanInstance, VkPhysicalDevice physical, VkPhysicalDeviceFeatures enabled,
               const std::vector<const char*>& enabledExtensions, void* pNextChain, bool useSwapChain,
               uint32_t requestedQueueTypes)
    : instance(vulkanInstance), physicalDevice(physical)
{
    // The instance is kept as a plain pointer and used again in the destructor, so it must outlive
    // this object.
    instanceFunctions = instance->functions();
    instanceFunctions->vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    instanceFunctions->vkGetPhysicalDeviceFeatures(physicalDevice, &features);
    instanceFunctions->vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memoryProperties);

    uint32_t count = 0;
    // Vulkan lists are read in two calls: the first, with a null array, gives the count, the
    // second fills the array. The second may write fewer entries, hence the resize after it.
    instanceFunctions->vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, nullptr);
    queueFamilyProperties.resize(count);
    instanceFunctions->vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, queueFamilyProperties.data());
    queueFamilyProperties.resize(count);

    count = 0;
    instanceFunctions->vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    instanceFunctions->vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, extensions.data());
    extensions.resize(count);
    for (const VkExtensionProperties& extension : extensions)
        supportedExtensions.emplace_back(extension.extensionName);

    // Planning the queues can throw, but it does so before vkCreateDevice. That matters because
    // the destructor does not run for a constructor that throws, so a device made by then would
    // leak.
    const VkResult result =
        CreateLogicalDevice(enabled, enabledExtensions, pNextChain, useSwapChain, requestedQueueTypes);
    CheckDeviceCall(result, __LINE__, "Device");
    // The object then exists without a logical device: the physical device's data can still be
    // queried, but the command methods return null handles or an error.
    if (result != VK_SUCCESS)
        return;

    // Swapchain functions belong to an extension and are not part of QVulkanDeviceFunctions, so
    // they are fetched by name for this device.
    auto getDeviceProcAddr =
        reinterpret_cast<PFN_vkGetDeviceProcAddr>(instance->getInstanceProcAddr("vkGetDeviceProcAddr"));
    if (getDeviceProcAddr) {
        vkCreateSwapchainKHR =
            reinterpret_cast<PFN_vkCreateSwapchainKHR>(getDeviceProcAddr(logicalDevice, "vkCreateSwapchainKHR"));
        vkDestroySwapchainKHR =
            reinterpret_cast<PFN_vkDestroySwapchainKHR>(getDeviceProcAddr(logicalDevice, "vkDestroySwapchainKHR"));
        vkGetSwapchainImagesKHR =
            reinterpret_cast<PFN_vkGetSwapchainImagesKHR>(getDeviceProcAddr(logicalDevice, "vkGetSwapchainImagesKHR"));
        vkAcquireNextImageKHR =
            reinterpret_cast<PFN_vkAcquireNextImageKHR>(getDeviceProcAddr(logicalDevice, "vkAcquireNextImageKHR"));
        vkQueuePresentKHR =
            reinterpret_cast<PFN_vkQueuePresentKHR>(getDeviceProcAddr(logicalDevice, "vkQueuePresentKHR"));
    }
    // Expected when the device was created without the swapchain extension, since the lookup then
    // gives null. It is only logged, so code that presents must be sure that the extension was
    // enabled.
    if (!vkCreateSwapchainKHR || !vkDestroySwapchainKHR || !vkGetSwapchainImagesKHR || !vkAcquireNextImageKHR ||
        !vkQueuePresentKHR)
        LOG(Logger::Warning, "Render", "vkGetDeviceProcAddr functions not available");
}

Device::~Device()
{
    // Without deviceFunctions no logical device was created and there is nothing to release.
    // Otherwise the pools go first, as Vulkan requires a device's children to be destroyed before
    // it.
    if (deviceFunctions) {
        if (commandPool != VK_NULL_HANDLE)
            deviceFunctions->vkDestroyCommandPool(logicalDevice, commandPool, nullptr);
        if (transferCommandPool != VK_NULL_HANDLE)
            deviceFunctions->vkDestroyCommandPool(logicalDevice, transferCommandPool, nullptr);
        deviceFunctions->vkDestroyDevice(logicalDevice, nullptr);
        // Qt keeps a function table for each device handle; this drops it, so a later device that
        // gets the same handle value does not find the old table.
        instance->resetDeviceFunctions(logicalDevice);
    }
}

// Example with families 0 (graphics, compute, transfer), 1 (compute, transfer) and 2 (transfer): a
// compute request gives 1, a transfer request gives 2 and a graphics request gives 0. With family
// 0 alone, all three give 0 through the last loop.
uint32_t Device::ChooseQueueFamilyIndex(const std::vector<VkQueueFamilyProperties>& families, VkQueueFlags queueFlags)
{
    // Dedicated families first: a compute-only or transfer-only queue runs beside the graphics one.
    if (queueFlags & VK_QUEUE_COMPUTE_BIT) {
        for (uint32_t i = 0; i < families.size(); ++i) {
            const VkQueueFlags flags = families[i].queueFlags;
            if ((flags & queueFlags) && !(flags & VK_QUEUE_GRAPHICS_BIT))
                return i;
        }
    }
    if (queueFlags & VK_QUEUE_TRANSFER_BIT) {
        for (uint32_t i = 0; i < families.size(); ++i) {
            const VkQueueFlags flags = families[i].queueFlags;
            if ((flags & queueFlags) && !(flags & VK_QUEUE_GRAPHICS_BIT) && !(flags & VK_QUEUE_COMPUTE_BIT))
                return i;
        }
    }
    for (uint32_t i = 0; i < families.size(); ++i) {
        // Any shared bit is enough: with several flags in one request, the family returned may
        // support just one of them.
        if (families[i].queueFlags & queueFlags)
            return i;
    }
    throw std::runtime_error("Could not find a matching queue family index");
}

// Decides which family serves each role and lists the families that need a queue. For families 0
// (graphics, compute, transfer), 1 (compute, transfer) and 2 (transfer) with all three types
// requested, the roles get 0, 1 and 2 and the list is {0, 1, 2}. With family 0 alone, all roles
// share 0 and the list is {0}.
QueueFamilyPlan Device::PlanQueueFamilies(const std::vector<VkQueueFamilyProperties>& families,
                                          uint32_t requestedQueueTypes)
{
    QueueFamilyPlan plan;
    if (requestedQueueTypes & VK_QUEUE_GRAPHICS_BIT) {
        bool found = false;
        for (uint32_t i = 0; i < families.size() && !found; ++i) {
            if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
                plan.graphics = i;
                found = true;
            }
        }
        if (!found)
            throw std::runtime_error("Could not find a matching queue family index");
        plan.familiesToCreate.push_back(plan.graphics);
    }
    // A type that was not requested falls back to the graphics family, so its index can still be
    // used.
    plan.compute = plan.graphics;
    if (requestedQueueTypes & VK_QUEUE_COMPUTE_BIT) {
        plan.compute = ChooseQueueFamilyIndex(families, VK_QUEUE_COMPUTE_BIT);
        if (plan.compute != plan.graphics)
            plan.familiesToCreate.push_back(plan.compute);
    }
    plan.transfer = plan.graphics;
    if (requestedQueueTypes & VK_QUEUE_TRANSFER_BIT) {
        plan.transfer = ChooseQueueFamilyIndex(families, VK_QUEUE_TRANSFER_BIT);
        // Vulkan refuses a device whose queue infos name the same family twice, so a family
        // already listed for another role is not added again.
        if (plan.transfer != plan.graphics && plan.transfer != plan.compute)
            plan.familiesToCreate.push_back(plan.transfer);
    }
    return plan;
}

VkResult Device::CreateLogicalDevice(VkPhysicalDeviceFeatures enabled, const std::vector<const char*>& enabledExtensions,
                                     void* pNextChain, bool useSwapChain, uint32_t requestedQueueTypes)
{
    const QueueFamilyPlan plan = PlanQueueFamilies(queueFamilyProperties, requestedQueueTypes);
    queueFamilyIndices.graphics = plan.graphics;
    queueFamilyIndices.compute = plan.compute;
    queueFamilyIndices.transfer = plan.transfer;

    // Each info stores the address of this variable, so it has to live until vkCreateDevice. With
    // one queue per family, its value ranks no queue against another of the same family.
    const float priority = 0.0f;
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    for (uint32_t family : plan.familiesToCreate) {
        VkDeviceQueueCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        info.queueFamilyIndex = family;
        info.queueCount = 1;
        info.pQueuePriorities = &priority;
        queueInfos.push_back(info);
    }

    // A copy, so that adding the swapchain extension leaves the caller's list alone.
    std::vector<const char*> extensions = enabledExtensions;
    if (useSwapChain)
        extensions.push_back("VK_KHR_swapchain");

    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = static_cast<uint32_t>(queueInfos.size());
    info.pQueueCreateInfos = queueInfos.data();
    if (!extensions.empty()) {
        info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
        info.ppEnabledExtensionNames = extensions.data();
    }
    info.pEnabledFeatures = &enabled;
    // Vulkan forbids pEnabledFeatures together with a VkPhysicalDeviceFeatures2 in the chain. With
    // a caller's chain, the basic features therefore move into features2, the chain hangs behind
    // it and the plain pointer is cleared. It is declared outside the branch because info points
    // to it during vkCreateDevice.
    VkPhysicalDeviceFeatures2 features2{};
    if (pNextChain) {
        features2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
        features2.features = enabled;
        features2.pNext = pNextChain;
        info.pEnabledFeatures = nullptr;
        info.pNext = &features2;
    }

    const VkResult result = instanceFunctions->vkCreateDevice(physicalDevice, &info, nullptr, &logicalDevice);
    enabledFeatures = enabled;
    if (result != VK_SUCCESS) {
        logicalDevice = VK_NULL_HANDLE;
        return result;
    }
    // Must precede the pools, since CreateCommandPool returns a null handle while deviceFunctions
    // is null.
    deviceFunctions = instance->deviceFunctions(logicalDevice);
    commandPool = CreateCommandPool(queueFamilyIndices.graphics, VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
    // A pool of its own even when transfer shares the graphics family; command buffers from either
    // pool may only be submitted to queues of that pool's family.
    transferCommandPool =
        CreateCommandPool(queueFamilyIndices.transfer, VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
    return result;
}

// Bit i of typeBits says whether memory type i is allowed, and the shift keeps the current type's
// bit lowest. With typeBits 6 (binary 110), type 0 is skipped, type 1 is taken if it has all the
// wanted properties, and otherwise type 2 is tried. Additional properties do not rule a type out.
uint32_t Device::ChooseMemoryType(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits,
                                  VkMemoryPropertyFlags wanted, VkBool32* memTypeFound)
{
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i, typeBits >>= 1) {
        if ((typeBits & 1) && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) {
            if (memTypeFound)
                *memTypeFound = VK_TRUE;
            return i;
        }
    }
    // A caller that passes memTypeFound gets no exception and has to check it, because the 0
    // returned here is also a valid index.
    if (memTypeFound) {
        *memTypeFound = VK_FALSE;
        return 0;
    }
    throw std::runtime_error("Could not find a matching memory type");
}

uint32_t Device::GetMemoryType(uint32_t typeBits, VkMemoryPropertyFlags wanted, VkBool32* memTypeFound) const
{
    return ChooseMemoryType(memoryProperties, typeBits, wanted, memTypeFound);
}

uint32_t Device::GetQueueFamilyIndex(VkQueueFlags queueFlags) const
{
    return ChooseQueueFamilyIndex(queueFamilyProperties, queueFlags);
}

VkCommandPool Device::CreateCommandPool(uint32_t queueFamilyIndex, VkCommandPoolCreateFlags createFlags) const
{
    VkCommandPool pool = VK_NULL_HANDLE;
    if (!deviceFunctions)
        return pool;
    VkCommandPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.queueFamilyIndex = queueFamilyIndex;
    info.flags = createFlags;
    CheckDeviceCall(deviceFunctions->vkCreateCommandPool(logicalDevice, &info, nullptr, &pool), __LINE__,
                    "CreateCommandPool");
    return pool;
}

VkCommandBuffer Device::CreateCommandBuffer(VkCommandBufferLevel level, VkCommandPool pool, bool begin) const
{
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    // A null result needs no special handling at the end, as FlushCommandBuffer accepts it and
    // reports success, but nothing may be recorded into it.
    if (!deviceFunctions || pool == VK_NULL_HANDLE)
        return commandBuffer;
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = pool;
    info.level = level;
    info.commandBufferCount = 1;
    const VkResult result = deviceFunctions->vkAllocateCommandBuffers(logicalDevice, &info, &commandBuffer);
    CheckDeviceCall(result, __LINE__, "CreateCommandBuffer");
    if (result != VK_SUCCESS)
        return VK_NULL_HANDLE;
    if (begin) {
        VkCommandBufferBeginInfo beginInfo{};
        beginInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        CheckDeviceCall(deviceFunctions->vkBeginCommandBuffer(commandBuffer, &beginInfo), __LINE__,
                        "CreateCommandBuffer");
    }
    return commandBuffer;
}

VkCommandBuffer Device::CreateCommandBuffer(VkCommandBufferLevel level, bool begin) const
{
    // Buffers made here come from the graphics family's pool and pair with the FlushCommandBuffer
    // overload that takes no pool.
    return CreateCommandBuffer(level, commandPool, begin);
}

// Ends, submits and waits, blocking the calling thread until the device has finished or the
// timeout runs out. The queue must belong to the family of the buffer's pool; the pool itself is
// used only to free the buffer, so it must be the one that allocated it.
VkResult Device::FlushCommandBuffer(VkCommandBuffer commandBuffer, VkQueue queue, VkCommandPool pool, bool free) const
{
    if (commandBuffer == VK_NULL_HANDLE)
        return VK_SUCCESS;
    if (!deviceFunctions)
        return VK_ERROR_DEVICE_LOST;
    VkResult result = deviceFunctions->vkEndCommandBuffer(commandBuffer);
    CheckDeviceCall(result, __LINE__, "FlushCommandBuffer");

    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    // A new, unsignalled fence for this submission alone lets the wait cover just this work rather
    // than the whole queue.
    result = deviceFunctions->vkCreateFence(logicalDevice, &fenceInfo, nullptr, &fence);
    CheckDeviceCall(result, __LINE__, "FlushCommandBuffer");
    if (result != VK_SUCCESS)
        return result;

    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commandBuffer;
    result = deviceFunctions->vkQueueSubmit(queue, 1, &submit, fence);
    CheckDeviceCall(result, __LINE__, "FlushCommandBuffer");
    if (result == VK_SUCCESS) {
        result = deviceFunctions->vkWaitForFences(logicalDevice, 1, &fence, VK_TRUE, kFlushTimeoutNs);
        CheckDeviceCall(result, __LINE__, "FlushCommandBuffer");
        // A timeout is reported as a lost device too, so callers have one result for work whose
        // end is unknown.
        if (result == VK_TIMEOUT || result == VK_ERROR_DEVICE_LOST) {
            // The work may still be running: the fence and the command buffer stay alive until the
            // device is reset and destroyed with them.
            LOG(Logger::Warning, "Render", "Device lost");
            return VK_ERROR_DEVICE_LOST;
        }
    }
    // Reached when the wait succeeded and also when the submission was refused; in both cases the
    // device is not using the fence or the command buffer, so they can be released.
    deviceFunctions->vkDestroyFence(logicalDevice, fence, nullptr);
    if (free)
        deviceFunctions->vkFreeCommandBuffers(logicalDevice, pool, 1, &commandBuffer);
    return result;
}

VkResult Device::FlushCommandBuffer(VkCommandBuffer commandBuffer, VkQueue queue, bool free) const
{
    // Frees from commandPool, so a buffer taken from transferCommandPool needs the overload with a
    // pool.
    return FlushCommandBuffer(commandBuffer, queue, commandPool, free);
}

bool Device::ExtensionSupported(const std::string& extension) const
{
    for (const std::string& name : supportedExtensions) {
        if (name == extension)
            return true;
    }
    return false;
}

// Takes the first candidate the device supports, from 32-bit float depth down to 16 bits. If the
// first two are refused and D24_UNORM_S8_UINT is supported, that one is returned. D32_SFLOAT and
// D16_UNORM have no stencil part, so a caller that needs stencil must check the result.
VkFormat Device::GetSupportedDepthFormat(bool checkSamplingSupport) const
{
    const VkFormat candidates[] = {VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D32_SFLOAT, VK_FORMAT_D24_UNORM_S8_UINT,
                                   VK_FORMAT_D16_UNORM_S8_UINT, VK_FORMAT_D16_UNORM};
    for (VkFormat format : candidates) {
        VkFormatProperties formatProperties{};
        instanceFunctions->vkGetPhysicalDeviceFormatProperties(physicalDevice, format, &formatProperties);
        VkFormatFeatureFlags wanted = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
        if (checkSamplingSupport)
            wanted |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
        // Only optimal tiling is checked, so the answer does not hold for images with linear
        // tiling.
        if ((formatProperties.optimalTilingFeatures & wanted) == wanted)
            return format;
    }
    throw std::runtime_error("Could not find a matching depth format");
}

} // namespace Halvoren::Render
