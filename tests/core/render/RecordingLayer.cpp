// A Vulkan layer that keeps, for tests to read, what reached the driver: the image barriers recorded
// and how many instances were made; and that fails pipeline-cache creation when a test asks it to. Enabled by the loader's environment (VK_ADD_LAYER_PATH,
// VK_INSTANCE_LAYERS) and read through the exported functions below by a test that finds this
// library among those loaded.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <vulkan/vk_layer.h>
#include <vulkan/vulkan.h>

// Gives a function an unmangled C name and keeps it in the library's dynamic symbol table even
// when the build hides symbols by default; finding it by name at run time needs both.
#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {

// Guards all the variables below. It isn't recursive, so no function here holds it while calling
// another one that takes it.
std::mutex mutex;
PFN_vkGetInstanceProcAddr nextGetInstanceProcAddr = nullptr;
PFN_vkGetDeviceProcAddr nextGetDeviceProcAddr = nullptr;
// This and the next pointer stay null until CreateDevice succeeds, and then belong to the device
// created last.
PFN_vkCmdPipelineBarrier nextCmdPipelineBarrier = nullptr;
PFN_vkCreatePipelineCache nextCreatePipelineCache = nullptr;
// Barriers in the order they were recorded; grows until HalvorenRecordedImageBarriers empties it.
std::vector<VkImageMemoryBarrier> recorded;
size_t createdInstances = 0;
size_t pipelineCachesToFail = 0;

// Walks a pNext chain for the loader's link structure and returns null if it isn't there. Casting
// each element to Info works because Vulkan's chained structures all begin with sType and pNext;
// the const is cast away because the caller has to advance the link.
template <typename Info>
Info* FindLink(const void* next, VkStructureType type)
{
    for (auto* info = static_cast<const Info*>(next); info; info = static_cast<const Info*>(info->pNext)) {
        // The type is tested first, so function is read only from a structure that has it. The
        // loader may chain others of the same type for other purposes, hence the second test.
        if (info->sType == type && info->function == VK_LAYER_LINK_INFO)
            return const_cast<Info*>(info);
    }
    return nullptr;
}

VKAPI_ATTR VkResult VKAPI_CALL CreateInstance(const VkInstanceCreateInfo* info, const VkAllocationCallbacks* allocator,
                                              VkInstance* instance)
{
    auto* link = FindLink<VkLayerInstanceCreateInfo>(info->pNext, VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO);
    if (!link)
        return VK_ERROR_INITIALIZATION_FAILED;
    PFN_vkGetInstanceProcAddr next = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
    // The next layer reads this same structure, so it must be moved on before the call down;
    // otherwise that layer would find its own entry as the next one and call itself. The pointer
    // needed here was read just above, before the move.
    link->u.pLayerInfo = link->u.pLayerInfo->pNext;
    {
        const std::lock_guard lock(mutex);
        nextGetInstanceProcAddr = next;
    }
    // vkCreateInstance is looked up with a null handle because no instance exists yet.
    auto create = reinterpret_cast<PFN_vkCreateInstance>(next(VK_NULL_HANDLE, "vkCreateInstance"));
    const VkResult result = create(info, allocator, instance);
    // A failed creation isn't counted. The lock is taken again here rather than held across the
    // call down.
    if (result == VK_SUCCESS) {
        const std::lock_guard lock(mutex);
        ++createdInstances;
    }
    return result;
}

VKAPI_ATTR VkResult VKAPI_CALL CreateDevice(VkPhysicalDevice physicalDevice, const VkDeviceCreateInfo* info,
                                            const VkAllocationCallbacks* allocator, VkDevice* device)
{
    auto* link = FindLink<VkLayerDeviceCreateInfo>(info->pNext, VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO);
    if (!link)
        return VK_ERROR_INITIALIZATION_FAILED;
    PFN_vkGetInstanceProcAddr nextInstance = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
    PFN_vkGetDeviceProcAddr nextDevice = link->u.pLayerInfo->pfnNextGetDeviceProcAddr;
    // Advanced for the layer below, as in CreateInstance, after both lookup functions have been
    // read.
    link->u.pLayerInfo = link->u.pLayerInfo->pNext;
    auto create = reinterpret_cast<PFN_vkCreateDevice>(nextInstance(VK_NULL_HANDLE, "vkCreateDevice"));
    const VkResult result = create(physicalDevice, info, allocator, device);
    // The device functions can be resolved only now, because the lookup takes the finished device
    // handle.
    if (result == VK_SUCCESS) {
        const std::lock_guard lock(mutex);
        nextGetDeviceProcAddr = nextDevice;
        nextCmdPipelineBarrier =
            reinterpret_cast<PFN_vkCmdPipelineBarrier>(nextDevice(*device, "vkCmdPipelineBarrier"));
        nextCreatePipelineCache =
            reinterpret_cast<PFN_vkCreatePipelineCache>(nextDevice(*device, "vkCreatePipelineCache"));
    }
    return result;
}

VKAPI_ATTR void VKAPI_CALL CmdPipelineBarrier(VkCommandBuffer commandBuffer, VkPipelineStageFlags sourceStages,
                                              VkPipelineStageFlags destinationStages, VkDependencyFlags flags,
                                              uint32_t memoryBarrierCount, const VkMemoryBarrier* memoryBarriers,
                                              uint32_t bufferBarrierCount, const VkBufferMemoryBarrier* bufferBarriers,
                                              uint32_t imageBarrierCount, const VkImageMemoryBarrier* imageBarriers)
{
    PFN_vkCmdPipelineBarrier next;
    {
        const std::lock_guard lock(mutex);
        // Keeps copies, since the caller's array need not outlive the call. Memory and buffer
        // barriers are passed on but not recorded.
        recorded.insert(recorded.end(), imageBarriers, imageBarriers + imageBarrierCount);
        next = nextCmdPipelineBarrier;
    }
    // Called outside the lock, with the arguments unchanged, so threads recording command buffers
    // don't wait for one another in the driver.
    next(commandBuffer, sourceStages, destinationStages, flags, memoryBarrierCount, memoryBarriers, bufferBarrierCount,
         bufferBarriers, imageBarrierCount, imageBarriers);
}

VKAPI_ATTR VkResult VKAPI_CALL CreatePipelineCache(VkDevice device, const VkPipelineCacheCreateInfo* info,
                                                   const VkAllocationCallbacks* allocator, VkPipelineCache* cache)
{
    PFN_vkCreatePipelineCache next;
    {
        const std::lock_guard lock(mutex);
        // With the counter at 2, two calls return the error without reaching the driver or writing
        // *cache, and the third goes through.
        if (pipelineCachesToFail > 0) {
            --pipelineCachesToFail;
            return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        }
        next = nextCreatePipelineCache;
    }
    return next(device, info, allocator, cache);
}

} // namespace

EXPORTED VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL HalvorenRecording_GetDeviceProcAddr(VkDevice device,
                                                                                         const char* name)
{
    // Handing out itself keeps later lookups inside the layer; the next function down would return
    // pointers that bypass the recording.
    if (std::strcmp(name, "vkGetDeviceProcAddr") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&HalvorenRecording_GetDeviceProcAddr);
    if (std::strcmp(name, "vkCmdPipelineBarrier") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&CmdPipelineBarrier);
    if (std::strcmp(name, "vkCreatePipelineCache") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&CreatePipelineCache);
    const std::lock_guard lock(mutex);
    // Names not intercepted go down the chain; before a device exists the answer is null.
    return nextGetDeviceProcAddr ? nextGetDeviceProcAddr(device, name) : nullptr;
}

EXPORTED VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL HalvorenRecording_GetInstanceProcAddr(VkInstance instance,
                                                                                           const char* name)
{
    if (std::strcmp(name, "vkGetInstanceProcAddr") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&HalvorenRecording_GetInstanceProcAddr);
    if (std::strcmp(name, "vkCreateInstance") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&CreateInstance);
    if (std::strcmp(name, "vkCreateDevice") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&CreateDevice);
    if (std::strcmp(name, "vkGetDeviceProcAddr") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&HalvorenRecording_GetDeviceProcAddr);
    // Device functions may also be fetched through the instance lookup, so the two intercepted
    // ones are answered here as well.
    if (std::strcmp(name, "vkCmdPipelineBarrier") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&CmdPipelineBarrier);
    if (std::strcmp(name, "vkCreatePipelineCache") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&CreatePipelineCache);
    const std::lock_guard lock(mutex);
    return nextGetInstanceProcAddr ? nextGetInstanceProcAddr(instance, name) : nullptr;
}

// Copies up to capacity of the image barriers recorded since the last call and empties the record;
// how many there were.
EXPORTED size_t HalvorenRecordedImageBarriers(VkImageMemoryBarrier* barriers, size_t capacity)
{
    const std::lock_guard lock(mutex);
    const size_t count = recorded.size();
    // With 5 recorded and a capacity of 3, three are copied, 5 is returned and the other two are
    // lost in the clear below. A result above capacity therefore tells the caller that the copy is
    // partial.
    std::copy_n(recorded.begin(), std::min(count, capacity), barriers);
    recorded.clear();
    return count;
}

// Instances made in this process so far.
EXPORTED size_t HalvorenCreatedInstances()
{
    const std::lock_guard lock(mutex);
    return createdInstances;
}

// The next `count` pipeline caches asked of the driver fail with VK_ERROR_OUT_OF_DEVICE_MEMORY.
EXPORTED void HalvorenFailPipelineCaches(size_t count)
{
    const std::lock_guard lock(mutex);
    // Replaces what is left of an earlier request instead of adding to it; 0 turns the failures
    // off.
    pipelineCachesToFail = count;
}
