/*
 * Pairs a Vulkan buffer with a memory allocation of its own and releases both together. Create
 * runs the whole sequence: it drops the former contents, makes the buffer, allocates memory,
 * copies any initial data, fills the descriptor and binds. Later writes go through Map, CopyTo and
 * UnMap, with Flush before UnMap where the memory is not host-coherent. The object shares
 * ownership of its Device, so the device outlives the handles made from it. Failed Vulkan calls in
 * Create are logged, while the search for a memory type can throw.
 */
#include "render/Buffer.h"

#include <cstring>

#include <QVulkanFunctions>
#include <QVulkanInstance>

#include "log/Logger.h"
#include "render/Device.h"
#include "render/VulkanTools.h"

namespace Halvoren::Render {

namespace {

constexpr const char* kBufferSourceFile = "src/core/render/Buffer.cpp";

VkResult CheckBufferCall(VkResult result, int line, const char* function)
{
    if (result != VK_SUCCESS)
        VulkanTools::LogVkResult(result, kBufferSourceFile, line, function);
    return result;
}

} // namespace

bool Buffer::HasDevice() const
{
    // Also false before Create has made a buffer, so the methods that test this return an error
    // instead of passing null handles to Vulkan.
    return device && device->deviceFunctions && buffer != VK_NULL_HANDLE;
}

void Buffer::Create(const std::shared_ptr<Device>& newDevice, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                    VkDeviceSize newSize, const void* data, void* bufferCreatepNextChain, void* memAllocpNextChain)
{
    Destroy();
    if (!newDevice || !newDevice->deviceFunctions) {
        LOG(Logger::Error, "Render", "Buffer created without device");
        return;
    }
    // Vulkan has no empty buffers.
    if (newSize == 0) {
        LOG(Logger::Error, "Render", "Buffer created with size 0");
        return;
    }
    QVulkanDeviceFunctions* functions = newDevice->deviceFunctions;
    VkDevice logical = newDevice->logicalDevice;

    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.pNext = bufferCreatepNextChain;
    info.size = newSize;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (CheckBufferCall(functions->vkCreateBuffer(logical, &info, nullptr, &buffer), __LINE__, "Create") != VK_SUCCESS) {
        buffer = VK_NULL_HANDLE;
        return;
    }
    // Stored as soon as the buffer exists and before GetMemoryType, which can throw: Destroy can
    // then still release the buffer.
    device = newDevice;

    VkMemoryRequirements requirements{};
    functions->vkGetBufferMemoryRequirements(logical, buffer, &requirements);
    VkMemoryAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocation.pNext = memAllocpNextChain;
    // The driver may need more than was asked for. If 100 bytes come back as a requirement of 128,
    // the allocation takes 128 while size stays 100.
    allocation.allocationSize = requirements.size;
    size = newSize;
    allocation.memoryTypeIndex = device->GetMemoryType(requirements.memoryTypeBits, properties);
    // Declared outside the branch because allocation.pNext may point to it until vkAllocateMemory
    // returns. It goes in front of the caller's chain, which stays attached behind it.
    VkMemoryAllocateFlagsInfo flagsInfo{};
    if (usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT) {
        flagsInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO;
        flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        flagsInfo.pNext = memAllocpNextChain;
        allocation.pNext = &flagsInfo;
    }
    CheckBufferCall(functions->vkAllocateMemory(logical, &allocation, nullptr, &memory), __LINE__, "Create");

    alignment = requirements.alignment;
    usageFlags = usage;
    memoryPropertyFlags = properties;

    if (data && memory != VK_NULL_HANDLE) {
        if (CheckBufferCall(Map(), __LINE__, "Create") == VK_SUCCESS) {
            std::memcpy(mapped, data, newSize);
            // Without a flush, writes to non-coherent memory may never reach the device. Vulkan
            // flushes only memory that is currently mapped, so this comes before UnMap.
            if (!(properties & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT))
                CheckBufferCall(Flush(), __LINE__, "Create");
            UnMap();
        }
    }
    // The defaults cover the whole buffer; a caller that wants a narrower range sets it after
    // Create, which overwrites the descriptor.
    SetUpDescriptor();
    if (memory != VK_NULL_HANDLE)
        CheckBufferCall(Bind(), __LINE__, "Create");
}

VkResult Buffer::Map(VkDeviceSize mapSize, VkDeviceSize offset)
{
    if (!HasDevice() || memory == VK_NULL_HANDLE)
        return VK_ERROR_UNKNOWN;
    return device->deviceFunctions->vkMapMemory(device->logicalDevice, memory, offset, mapSize, 0, &mapped);
}

void Buffer::UnMap()
{
    if (mapped && HasDevice())
        device->deviceFunctions->vkUnmapMemory(device->logicalDevice, memory);
    mapped = nullptr;
}

VkMappedMemoryRange Buffer::MappedRange(VkDeviceSize rangeSize, VkDeviceSize offset) const
{
    VkMappedMemoryRange range{};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = memory;
    range.offset = offset;
    range.size = rangeSize;
    return range;
}

VkResult Buffer::Flush(VkDeviceSize flushSize, VkDeviceSize offset) const
{
    if (!HasDevice())
        return VK_ERROR_UNKNOWN;
    const VkMappedMemoryRange range = MappedRange(flushSize, offset);
    return device->deviceFunctions->vkFlushMappedMemoryRanges(device->logicalDevice, 1, &range);
}

// The counterpart of Flush for reading back: on non-coherent memory it makes the device's writes
// visible to the host, and it too needs the memory mapped.
VkResult Buffer::Invalidate(VkDeviceSize invalidateSize, VkDeviceSize offset) const
{
    if (!HasDevice())
        return VK_ERROR_UNKNOWN;
    const VkMappedMemoryRange range = MappedRange(invalidateSize, offset);
    return device->deviceFunctions->vkInvalidateMappedMemoryRanges(device->logicalDevice, 1, &range);
}

void Buffer::SetUpDescriptor(VkDeviceSize descriptorSize, VkDeviceSize offset)
{
    descriptor.buffer = buffer;
    descriptor.offset = offset;
    descriptor.range = descriptorSize;
}

// Create has already bound the memory at offset 0, and Vulkan allows a buffer to be bound only
// once.
VkResult Buffer::Bind(VkDeviceSize offset) const
{
    if (!HasDevice())
        return VK_ERROR_UNKNOWN;
    return device->deviceFunctions->vkBindBufferMemory(device->logicalDevice, buffer, memory, offset);
}

// The copy runs from data into the buffer, starting at the mapped address. It does not flush, and
// the caller keeps copySize within the mapped range.
void Buffer::CopyTo(void* data, VkDeviceSize copySize) const
{
    if (copySize == 0 || !mapped || !data)
        return;
    std::memcpy(mapped, data, copySize);
}

VkDeviceAddress Buffer::GetDeviceAddress() const
{
    if (!HasDevice())
        return static_cast<VkDeviceAddress>(static_cast<int64_t>(VK_ERROR_UNKNOWN));
    VkBufferDeviceAddressInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO;
    info.buffer = buffer;
    // QVulkanDeviceFunctions covers core Vulkan 1.0 only, so this later function is looked up by
    // name; the result is 0 when it is not found.
    auto getAddress = reinterpret_cast<PFN_vkGetBufferDeviceAddress>(
        device->deviceFunctions ? device->instance->getInstanceProcAddr("vkGetBufferDeviceAddress") : nullptr);
    return getAddress ? getAddress(device->logicalDevice, &info) : 0;
}

void Buffer::Destroy()
{
    if (size == 0 && buffer == VK_NULL_HANDLE && memory == VK_NULL_HANDLE) {
        device.reset();
        return;
    }
    // A buffer destroyed while mapped is unmapped first, so no caller writes through a stale address.
    UnMap();
    if (device && device->deviceFunctions) {
        if (buffer != VK_NULL_HANDLE)
            device->deviceFunctions->vkDestroyBuffer(device->logicalDevice, buffer, nullptr);
        if (memory != VK_NULL_HANDLE)
            device->deviceFunctions->vkFreeMemory(device->logicalDevice, memory, nullptr);
    }
    buffer = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    descriptor = {};
    size = 0;
    // Released last: this may be the final reference, and Vulkan wants a device's buffers and
    // memory gone before the device itself.
    device.reset();
}

} // namespace Halvoren::Render
