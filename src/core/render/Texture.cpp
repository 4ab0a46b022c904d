/*
 * Creates, fills, transitions and frees one 2D colour image together with its memory, view and
 * sampler. Both set-up methods store the new size and format, call Destroy and build fresh handles
 * through CreateImage, or return early when the existing image still fits. For a video plane the
 * order is SetUpForBuffer, then RecordCopyFromBuffer into a command buffer that the caller
 * submits. The steps share imageLayout_, which holds the layout the image will have once the
 * recorded commands have run, so they must be submitted in the order of recording.
 */
#include "render/Texture.h"

#include <QVulkanFunctions>

#include "log/Logger.h"
#include "render/Device.h"
#include "render/VulkanTools.h"

namespace Halvoren::Render {

namespace {

constexpr const char* kTextureSourceFile = "src/core/render/Texture.cpp";

// Hands the result back unchanged, so it can wrap a call inside a condition. Callers pass __LINE__
// themselves, which makes the log point at the failing call and not at this helper.
VkResult CheckTextureCall(VkResult result, int line, const char* function)
{
    if (result != VK_SUCCESS)
        VulkanTools::LogVkResult(result, kTextureSourceFile, line, function);
    return result;
}

// Relies on the numeric order of VkFormat: 70 to 97 are the 16-bit formats with one to four
// components. R10X6_UNORM_PACK16 lies outside this run, so GetCopyRowLength also needs the bit
// depth to recognise it.
bool HasTwoByteSamples(VkFormat format)
{
    return (format >= VK_FORMAT_R16_UNORM && format <= VK_FORMAT_R16G16B16A16_SFLOAT);
}

constexpr VkImageSubresourceRange kColorRange{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

} // namespace

// Either test is enough to halve the pitch: 3840 at depth 10 gives 1920, and so does 3840 at depth
// 8 with VK_FORMAT_R16_UNORM. At depth 8 with VK_FORMAT_R8_UNORM, 1920 stays 1920.
uint32_t Texture::GetCopyRowLength(uint32_t pitch, uint32_t depth, VkFormat textureFormat)
{
    // A 16-bit plane counts its pitch in bytes whatever bit depth its samples carry.
    if (depth != 8 || HasTwoByteSamples(textureFormat))
        return pitch >> 1;
    return pitch;
}

// Reads format_, width_, height_ and filter_, so these must be set first. Older handles must
// already be destroyed, because the members are overwritten here.
bool Texture::CreateImage(VkImageUsageFlags usage, VkImageLayout initialLayout, const char* function)
{
    QVulkanDeviceFunctions* functions = device_->deviceFunctions;
    VkDevice logical = device_->logicalDevice;

    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format_;
    info.extent = {width_, height_, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = initialLayout;
    if (CheckTextureCall(functions->vkCreateImage(logical, &info, nullptr, &image_), __LINE__, function) != VK_SUCCESS) {
        // Destroy and RecordCopyFromBuffer test for the null handle, so a failed call must leave
        // nothing else behind.
        image_ = VK_NULL_HANDLE;
        return false;
    }

    VkMemoryRequirements requirements{};
    functions->vkGetImageMemoryRequirements(logical, image_, &requirements);
    VkMemoryAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocation.allocationSize = requirements.size;
    allocation.memoryTypeIndex =
        device_->GetMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (CheckTextureCall(functions->vkAllocateMemory(logical, &allocation, nullptr, &deviceMemory_), __LINE__, function) !=
        VK_SUCCESS) {
        // The image stays in image_; the next Destroy frees it, as device_ is already stored.
        deviceMemory_ = VK_NULL_HANDLE;
        return false;
    }
    CheckTextureCall(functions->vkBindImageMemory(logical, image_, deviceMemory_, 0), __LINE__, function);

    VkSamplerCreateInfo samplerInfo{};
    samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    samplerInfo.magFilter = filter_;
    samplerInfo.minFilter = filter_;
    samplerInfo.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    // Clamping keeps linear filtering at a border from mixing in texels of the opposite edge.
    samplerInfo.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.compareOp = VK_COMPARE_OP_NEVER;
    samplerInfo.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    CheckTextureCall(functions->vkCreateSampler(logical, &samplerInfo, nullptr, &sampler_), __LINE__, function);

    VkImageViewCreateInfo viewInfo{};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = image_;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format_;
    viewInfo.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                           VK_COMPONENT_SWIZZLE_IDENTITY};
    viewInfo.subresourceRange = kColorRange;
    CheckTextureCall(functions->vkCreateImageView(logical, &viewInfo, nullptr, &view_), __LINE__, function);
    return true;
}

// The flag recreated is set to true or left alone, never cleared, so the caller initialises it and
// can collect the answer over several textures.
void Texture::CreateOrUpdateEmpty(uint32_t newWidth, uint32_t newHeight, const std::shared_ptr<Device>& newDevice,
                                  VkFormat newFormat, VkImageUsageFlags usage, bool& recreated)
{
    if (!newDevice || !newDevice->deviceFunctions) {
        LOG(Logger::Error, "Render", "Texture created/updated without device");
        return;
    }
    const bool exists = device_ != nullptr;
    if (exists && width_ == newWidth && height_ == newHeight && format_ == newFormat)
        return;
    width_ = newWidth;
    height_ = newHeight;
    format_ = newFormat;
    filter_ = VK_FILTER_NEAREST;

    recreated = true;
    // Destroy also drops device_, so the new device can be stored only after it.
    Destroy();
    device_ = newDevice;
    // The descriptor is not refreshed here. RecordSetLayout or SetLayout does that when it moves
    // the image out of the preinitialized layout.
    imageLayout_ = VK_IMAGE_LAYOUT_PREINITIALIZED;
    CreateImage(usage, VK_IMAGE_LAYOUT_PREINITIALIZED, "CreateOrUpdateEmpty");
}

void Texture::SetUpForBuffer(VkBuffer newSourceBuffer, uint32_t newRowPitch, uint32_t newWidth, uint32_t newHeight,
                             int newBitDepth, VkFormat newFormat, const std::shared_ptr<Device>& newDevice,
                             bool& recreated)
{
    if (!newDevice || !newDevice->deviceFunctions) {
        LOG(Logger::Error, "Render", "Texture set up without device");
        return;
    }
    // Must be worked out before the members are overwritten below. The source buffer takes no
    // part: a new buffer of the same geometry keeps the image, and storing its handle is enough
    // for the next copy to read from it.
    const bool unchanged = device_ != nullptr && width_ == newWidth && height_ == newHeight &&
                           bitDepth_ == static_cast<uint32_t>(newBitDepth) && rowPitch_ == newRowPitch &&
                           format_ == newFormat;
    sourceBuffer_ = newSourceBuffer;
    width_ = newWidth;
    height_ = newHeight;
    bitDepth_ = static_cast<uint32_t>(newBitDepth);
    rowPitch_ = newRowPitch;
    format_ = newFormat;
    // Has to be set before CreateImage, which puts it into the sampler.
    filter_ = VK_FILTER_LINEAR;
    if (unchanged)
        return;

    Destroy();
    device_ = newDevice;
    imageLayout_ = VK_IMAGE_LAYOUT_UNDEFINED;
    // Transfer source as well, so that a plane can be read back (diagnostics, tests).
    CreateImage(VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                VK_IMAGE_LAYOUT_UNDEFINED, "SetUpForBuffer");
    UpdateDescriptor();
    recreated = true;
}

// Only records: the source buffer must stay alive and unchanged until the GPU has run the copy.
void Texture::RecordCopyFromBuffer(VkCommandBuffer commandBuffer)
{
    if (!device_ || !device_->deviceFunctions || width_ == 0 || height_ == 0 || image_ == VK_NULL_HANDLE)
        return;
    // A new image is still undefined; later uploads find it in the shader-read layout.
    VulkanTools::SetImageLayout(device_.get(), commandBuffer, image_, imageLayout_, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                kColorRange, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);

    VkBufferImageCopy region{};
    region.bufferOffset = 0;
    // Vulkan counts this in texels. A value above the width skips the padding at each row's end:
    // with one-byte texels, pitch 2048 and width 1920 leave 128 texels per row unread.
    region.bufferRowLength = GetCopyRowLength(rowPitch_, bitDepth_, format_);
    region.bufferImageHeight = 0;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {0, 0, 0};
    region.imageExtent = {width_, height_, 1};
    device_->deviceFunctions->vkCmdCopyBufferToImage(commandBuffer, sourceBuffer_, image_,
                                                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);

    imageLayout_ = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    VulkanTools::SetImageLayout(device_.get(), commandBuffer, image_, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, kColorRange,
                                VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    // SetUpForBuffer has already stored view and sampler, so the layout is the one field to
    // refresh.
    descriptor_.imageLayout = imageLayout_;
}

// The old layout is taken from the caller and not compared with imageLayout_. It must be the
// layout the image has at this point of the command buffer, or VK_IMAGE_LAYOUT_UNDEFINED if the
// contents may be lost.
void Texture::RecordSetLayout(VkCommandBuffer commandBuffer, VkImageLayout oldLayout, VkImageLayout newLayout)
{
    if (!device_ || !device_->deviceFunctions)
        return;
    VulkanTools::SetImageLayout(device_.get(), commandBuffer, image_, oldLayout, newLayout, kColorRange,
                                VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    imageLayout_ = newLayout;
    UpdateDescriptor();
}

// Works like RecordSetLayout, but in a command buffer of its own that is flushed to the queue at
// once. The returned result is the caller's one sign of whether that work completed.
VkResult Texture::SetLayout(VkQueue queue, VkImageLayout oldLayout, VkImageLayout newLayout)
{
    if (!device_ || !device_->deviceFunctions)
        return VK_ERROR_UNKNOWN;
    VkCommandBuffer commandBuffer = device_->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
    VulkanTools::SetImageLayout(device_.get(), commandBuffer, image_, oldLayout, newLayout, kColorRange,
                                VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    const VkResult result = device_->FlushCommandBuffer(commandBuffer, queue, true);
    imageLayout_ = newLayout;
    UpdateDescriptor();
    return result;
}

// Copies the handles by value, so it has to run again after CreateImage has made new ones.
void Texture::UpdateDescriptor()
{
    descriptor_.sampler = sampler_;
    descriptor_.imageView = view_;
    descriptor_.imageLayout = imageLayout_;
}

// Does not wait for the GPU: submitted commands that use the image must have finished. Size,
// format and pitch are kept, because the set-up methods store the new values before they call
// this. A second call returns at once, as device_ is then empty.
void Texture::Destroy()
{
    if (!device_ || !device_->deviceFunctions)
        return;
    QVulkanDeviceFunctions* functions = device_->deviceFunctions;
    VkDevice logical = device_->logicalDevice;
    // The view goes before the image it was made from, and the memory is freed after the image
    // bound to it.
    if (view_ != VK_NULL_HANDLE)
        functions->vkDestroyImageView(logical, view_, nullptr);
    if (image_ != VK_NULL_HANDLE)
        functions->vkDestroyImage(logical, image_, nullptr);
    if (sampler_ != VK_NULL_HANDLE)
        functions->vkDestroySampler(logical, sampler_, nullptr);
    if (deviceMemory_ != VK_NULL_HANDLE)
        functions->vkFreeMemory(logical, deviceMemory_, nullptr);
    // Clearing the handles keeps a later Destroy or a failed re-creation from freeing them twice.
    view_ = VK_NULL_HANDLE;
    image_ = VK_NULL_HANDLE;
    sampler_ = VK_NULL_HANDLE;
    deviceMemory_ = VK_NULL_HANDLE;
    device_.reset();
}

} // namespace Halvoren::Render
