#pragma once

#include <cstdint>
#include <memory>

#include <vulkan/vulkan_core.h>

namespace Halvoren::Render {

class Device;

// A buffer with its own memory: uniform buffers of the render settings, vertex buffers and
// host-visible staging buffers. GUI thread only; written through the mapped address between Map
// and UnMap.
class Buffer {
public:
    Buffer() = default;
    ~Buffer() { Destroy(); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void Create(const std::shared_ptr<Device>& device, VkBufferUsageFlags usageFlags,
                VkMemoryPropertyFlags memoryPropertyFlags, VkDeviceSize size, const void* data = nullptr,
                void* bufferCreatepNextChain = nullptr, void* memAllocpNextChain = nullptr);
    VkResult Map(VkDeviceSize mapSize = VK_WHOLE_SIZE, VkDeviceSize offset = 0);
    void UnMap();
    VkResult Flush(VkDeviceSize flushSize = VK_WHOLE_SIZE, VkDeviceSize offset = 0) const;
    VkResult Invalidate(VkDeviceSize invalidateSize = VK_WHOLE_SIZE, VkDeviceSize offset = 0) const;
    void SetUpDescriptor(VkDeviceSize descriptorSize = VK_WHOLE_SIZE, VkDeviceSize offset = 0);
    VkResult Bind(VkDeviceSize offset = 0) const;
    void CopyTo(void* data, VkDeviceSize copySize) const;
    VkDeviceAddress GetDeviceAddress() const;
    void Destroy();

    std::shared_ptr<Device> device;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDescriptorBufferInfo descriptor{};
    VkDeviceSize size = 0;
    VkDeviceSize alignment = 0;
    void* mapped = nullptr;
    uint32_t memoryPropertyFlags = 0;
    uint32_t usageFlags = 0;

private:
    bool HasDevice() const;
    VkMappedMemoryRange MappedRange(VkDeviceSize rangeSize, VkDeviceSize offset) const;
};

} // namespace Halvoren::Render
