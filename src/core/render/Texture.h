#pragma once

#include <cstdint>
#include <memory>

#include <vulkan/vulkan_core.h>

namespace Halvoren::Render {

class Device;

// A sampled 2D image with its memory, view and sampler: either an empty render target of a given
// size and format, or one plane of a video frame filled from a staging buffer by a recorded copy.
// GUI thread only.
class Texture {
public:
    Texture() = default;
    ~Texture() { Destroy(); }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    void CreateOrUpdateEmpty(uint32_t width, uint32_t height, const std::shared_ptr<Device>& device, VkFormat format,
                             VkImageUsageFlags usage, bool& recreated);
    void SetUpForBuffer(VkBuffer sourceBuffer, uint32_t rowPitch, uint32_t width, uint32_t height, int bitDepth,
                        VkFormat format, const std::shared_ptr<Device>& device, bool& recreated);
    void RecordCopyFromBuffer(VkCommandBuffer commandBuffer);
    void RecordSetLayout(VkCommandBuffer commandBuffer, VkImageLayout oldLayout, VkImageLayout newLayout);
    // Returns the flush result; VK_ERROR_DEVICE_LOST when the GPU did not finish in time.
    VkResult SetLayout(VkQueue queue, VkImageLayout oldLayout, VkImageLayout newLayout);
    void UpdateDescriptor();
    void Destroy();

    VkImage GetImage() const { return image_; }
    VkImageView GetImageView() const { return view_; }
    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }
    VkImageLayout GetLayout() const { return imageLayout_; }
    VkSampler& GetSampler() { return sampler_; }
    const VkDescriptorImageInfo& GetDescriptor() const { return descriptor_; }

    // Texels per row of the source buffer for a copy: the pitch counts bytes for two-byte samples.
    static uint32_t GetCopyRowLength(uint32_t rowPitch, uint32_t bitDepth, VkFormat format);

private:
    bool CreateImage(VkImageUsageFlags usage, VkImageLayout initialLayout, const char* function);

    VkDescriptorImageInfo descriptor_{};
    std::shared_ptr<Device> device_;
    VkImage image_ = VK_NULL_HANDLE;
    VkImageView view_ = VK_NULL_HANDLE;
    VkSampler sampler_ = VK_NULL_HANDLE;
    VkImageLayout imageLayout_ = VK_IMAGE_LAYOUT_UNDEFINED;
    VkDeviceMemory deviceMemory_ = VK_NULL_HANDLE;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t bitDepth_ = 0;
    uint32_t rowPitch_ = 0;
    VkBuffer sourceBuffer_ = VK_NULL_HANDLE;
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    VkFilter filter_ = VK_FILTER_NEAREST;
};

} // namespace Halvoren::Render
