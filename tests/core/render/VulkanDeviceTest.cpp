// Runs on a real Vulkan device (lavapipe in CI) under Xvfb, with the validation layer on: every
// validation error fails the test that caused it.
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <QSignalSpy>
#include <QVulkanFunctions>
#include <QVulkanInstance>
#include <gtest/gtest.h>

#include "log/Logger.h"
#include "render/Buffer.h"
#include "render/Device.h"
#include "render/Texture.h"
#include "render/VulkanContext.h"
#include "render/VulkanTools.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

std::vector<std::string> validationErrors;

bool RecordValidationMessage(VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT, uint64_t, size_t, int32_t,
                             const char* layerPrefix, const char* message)
{
    if (flags & VK_DEBUG_REPORT_ERROR_BIT_EXT)
        validationErrors.push_back(std::string(layerPrefix) + ": " + message);
    return false;
}

std::string ReadLog()
{
    std::ifstream file(Logger::GetLogFilePath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class VulkanDevice : public testing::Test {
protected:
    void SetUp() override
    {
        // At debug level the context turns on the validation layer and its report extension.
        Logger::SetConsoleLogLevel(Logger::Debug);
        context = VulkanContext::GetContext(0);
        QVulkanInstance* instance = context->GetInstance();
        ASSERT_TRUE(instance->isValid());
        ASSERT_TRUE(instance->layers().contains("VK_LAYER_KHRONOS_validation"));
        instance->installDebugOutputFilter(RecordValidationMessage);
        device = context->GetDevice();
        ASSERT_TRUE(device);
        device->deviceFunctions->vkGetDeviceQueue(device->logicalDevice, device->queueFamilyIndices.graphics, 0,
                                                  &queue);
        validationErrors.clear();
    }

    void TearDown() override
    {
        if (device)
            device->deviceFunctions->vkDeviceWaitIdle(device->logicalDevice);
        for (const std::string& error : validationErrors)
            ADD_FAILURE() << error;
        validationErrors.clear();
    }

    VkCommandBuffer Begin() { return device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true); }

    // Uploads a plane through a staging buffer into a texture and copies it back, tightly packed.
    std::vector<uint8_t> RoundTrip(Texture& texture, Buffer& staging, uint32_t width, uint32_t height,
                                   uint32_t texelBytes)
    {
        const VkDeviceSize size = VkDeviceSize(width) * height * texelBytes;
        Buffer readback;
        readback.Create(device, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, size);
        VkCommandBuffer commandBuffer = Begin();
        texture.RecordCopyFromBuffer(commandBuffer);
        texture.RecordSetLayout(commandBuffer, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {width, height, 1};
        device->deviceFunctions->vkCmdCopyImageToBuffer(commandBuffer, texture.GetImage(),
                                                        VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1,
                                                        &region);
        texture.RecordSetLayout(commandBuffer, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        EXPECT_EQ(device->FlushCommandBuffer(commandBuffer, queue, true), VK_SUCCESS);
        (void)staging;
        std::vector<uint8_t> result(size);
        EXPECT_EQ(readback.Map(), VK_SUCCESS);
        std::memcpy(result.data(), readback.mapped, size);
        readback.UnMap();
        return result;
    }

    std::shared_ptr<VulkanContext> context;
    std::shared_ptr<Device> device;
    VkQueue queue = VK_NULL_HANDLE;
};

// A plane with padded rows: stride bytes per row, of which width * texelBytes carry pixels.
std::vector<uint8_t> MakePlane(uint32_t strideBytes, uint32_t height, uint8_t seed)
{
    std::vector<uint8_t> plane(size_t(strideBytes) * height);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<uint8_t>(i * 7 + seed + i / strideBytes);
    return plane;
}

std::vector<uint8_t> Unpad(const std::vector<uint8_t>& plane, uint32_t strideBytes, uint32_t rowBytes,
                           uint32_t height)
{
    std::vector<uint8_t> packed;
    for (uint32_t y = 0; y < height; ++y)
        packed.insert(packed.end(), plane.begin() + y * strideBytes, plane.begin() + y * strideBytes + rowBytes);
    return packed;
}

} // namespace

TEST_F(VulkanDevice, PlanesRoundTripThroughStagingBufferAndTexture)
{
    const struct {
        const char* what;
        VkFormat format;
        uint32_t texelBytes;
        int bitDepth;
        uint32_t width, height, strideSamples;
    } planes[] = {
        {"8-bit luma", VK_FORMAT_R8_UNORM, 1, 8, 37, 11, 48},
        {"16-bit luma, 10-bit samples", VK_FORMAT_R16_UNORM, 2, 10, 37, 11, 40},
        {"16-bit plane holding 8-bit samples", VK_FORMAT_R16_UNORM, 2, 8, 21, 5, 32},
    };
    for (const auto& p : planes) {
        SCOPED_TRACE(p.what);
        const uint32_t strideBytes = p.strideSamples * p.texelBytes;
        const std::vector<uint8_t> first = MakePlane(strideBytes, p.height, 1);
        const std::vector<uint8_t> second = MakePlane(strideBytes, p.height, 99);
        const VkMemoryPropertyFlags hostMemory =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

        Buffer stagingA;
        stagingA.Create(device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, first.size(), first.data());
        Texture texture;
        bool recreated = false;
        texture.SetUpForBuffer(stagingA.buffer, strideBytes, p.width, p.height, p.bitDepth, p.format, device,
                               recreated);
        EXPECT_TRUE(recreated);
        EXPECT_EQ(texture.GetLayout(), VK_IMAGE_LAYOUT_UNDEFINED);
        EXPECT_EQ(RoundTrip(texture, stagingA, p.width, p.height, p.texelBytes),
                  Unpad(first, strideBytes, p.width * p.texelBytes, p.height));
        EXPECT_EQ(texture.GetLayout(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

        // Same geometry, another source buffer: nothing is recreated and the next copy reads it.
        Buffer stagingB;
        stagingB.Create(device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, second.size());
        ASSERT_EQ(stagingB.Map(), VK_SUCCESS);
        stagingB.CopyTo(const_cast<uint8_t*>(second.data()), second.size());
        stagingB.UnMap();
        recreated = false;
        texture.SetUpForBuffer(stagingB.buffer, strideBytes, p.width, p.height, p.bitDepth, p.format, device,
                               recreated);
        EXPECT_FALSE(recreated);
        EXPECT_EQ(RoundTrip(texture, stagingB, p.width, p.height, p.texelBytes),
                  Unpad(second, strideBytes, p.width * p.texelBytes, p.height));
        texture.Destroy();
    }
}

TEST_F(VulkanDevice, BufferLifecycle)
{
    Buffer never;
    EXPECT_EQ(never.Map(), VK_ERROR_UNKNOWN);
    EXPECT_EQ(never.Bind(), VK_ERROR_UNKNOWN);
    EXPECT_EQ(never.Flush(), VK_ERROR_UNKNOWN);

    Buffer buffer;
    const uint32_t values[4] = {1, 2, 3, 4};
    buffer.Create(device, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, sizeof(values), values);
    ASSERT_NE(buffer.buffer, VK_NULL_HANDLE);
    EXPECT_EQ(buffer.size, sizeof(values));
    EXPECT_EQ(buffer.descriptor.buffer, buffer.buffer);
    EXPECT_EQ(buffer.mapped, nullptr);
    ASSERT_EQ(buffer.Map(), VK_SUCCESS);
    EXPECT_EQ(std::memcmp(buffer.mapped, values, sizeof(values)), 0);
    buffer.UnMap();
    EXPECT_EQ(buffer.mapped, nullptr);

    // Destroyed while mapped: the address goes with the memory.
    ASSERT_EQ(buffer.Map(), VK_SUCCESS);
    buffer.Destroy();
    EXPECT_EQ(buffer.mapped, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_FALSE(buffer.device);
    buffer.Destroy();
    EXPECT_EQ(buffer.Map(), VK_ERROR_UNKNOWN);

    Buffer noDevice;
    noDevice.Create(nullptr, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, 16);
    EXPECT_EQ(noDevice.buffer, VK_NULL_HANDLE);
    EXPECT_NE(ReadLog().find("Buffer created without device"), std::string::npos);
}

TEST_F(VulkanDevice, EmptyTexturesAreRecreatedOnlyWhenSizeOrFormatChange)
{
    Texture texture;
    const VkImageUsageFlags usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    bool recreated = false;
    texture.CreateOrUpdateEmpty(64, 32, device, VK_FORMAT_R8G8B8A8_UNORM, usage, recreated);
    EXPECT_TRUE(recreated);
    EXPECT_EQ(texture.GetLayout(), VK_IMAGE_LAYOUT_PREINITIALIZED);
    const VkImage first = texture.GetImage();

    recreated = false;
    texture.CreateOrUpdateEmpty(64, 32, device, VK_FORMAT_R8G8B8A8_UNORM, usage, recreated);
    EXPECT_FALSE(recreated);
    EXPECT_EQ(texture.GetImage(), first);

    texture.CreateOrUpdateEmpty(64, 32, device, VK_FORMAT_A2B10G10R10_UNORM_PACK32, usage, recreated);
    EXPECT_TRUE(recreated);
    recreated = false;
    texture.CreateOrUpdateEmpty(128, 32, device, VK_FORMAT_A2B10G10R10_UNORM_PACK32, usage, recreated);
    EXPECT_TRUE(recreated);
    EXPECT_EQ(texture.GetWidth(), 128u);

    EXPECT_EQ(texture.SetLayout(queue, VK_IMAGE_LAYOUT_PREINITIALIZED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL),
              VK_SUCCESS);
    EXPECT_EQ(texture.GetLayout(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(texture.GetDescriptor().imageLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(texture.GetDescriptor().imageView, texture.GetImageView());

    // A texture without size records nothing.
    Texture empty;
    VkCommandBuffer commandBuffer = Begin();
    empty.RecordCopyFromBuffer(commandBuffer);
    EXPECT_EQ(device->FlushCommandBuffer(commandBuffer, queue, true), VK_SUCCESS);
    EXPECT_EQ(device->FlushCommandBuffer(VK_NULL_HANDLE, queue, true), VK_SUCCESS);
}

TEST_F(VulkanDevice, DeviceHasQueuesPoolsAndSwapChainEntryPoints)
{
    EXPECT_TRUE(device->IsValid());
    EXPECT_NE(device->commandPool, VK_NULL_HANDLE);
    EXPECT_NE(device->transferCommandPool, VK_NULL_HANDLE);
    EXPECT_NE(device->vkCreateSwapchainKHR, nullptr);
    EXPECT_NE(device->vkQueuePresentKHR, nullptr);
    EXPECT_TRUE(device->ExtensionSupported("VK_KHR_swapchain"));
    EXPECT_FALSE(device->ExtensionSupported("VK_MVK_nothing"));
    EXPECT_NE(device->GetSupportedDepthFormat(true), VK_FORMAT_UNDEFINED);
    EXPECT_NE(context->vkGetPhysicalDeviceSurfaceFormatsKHR, nullptr);
    for (const char* name : context->GetDeviceExtensions())
        EXPECT_NE(std::string(name), "VK_KHR_portability_subset");
}

TEST_F(VulkanDevice, ShaderModulesLoadFromResourcesAndMissingOnesAreReported)
{
    EXPECT_EQ(VulkanTools::LoadShaderModule(device.get(), ":/halvoren/none/Missing.frag.spv"), VK_NULL_HANDLE);
    EXPECT_NE(ReadLog().find("Failed to read shader: :/halvoren/none/Missing.frag.spv"), std::string::npos);
    EXPECT_EQ(VulkanTools::LoadShaderModule(nullptr, ":/halvoren/none/Missing.frag.spv"), VK_NULL_HANDLE);

    for (const char* name : {"VideoFrame.vert", "VideoFrameRGB8.frag", "VideoFrameYUV8.frag", "VideoFrameYUV16.frag",
                             "GuiRender.frag"}) {
        const std::string path = std::string(":/halvoren/gui/resources/shaders/") + name + ".spv";
        VkShaderModule module = VulkanTools::LoadShaderModule(device.get(), path);
        EXPECT_NE(module, VK_NULL_HANDLE) << path;
        device->deviceFunctions->vkDestroyShaderModule(device->logicalDevice, module, nullptr);
    }
}

TEST_F(VulkanDevice, ContextTableAndDeviceReset)
{
    EXPECT_EQ(VulkanContext::GetContext(0), context);
    EXPECT_EQ(context->GetDevice(), device);
    std::shared_ptr<VulkanContext> other = VulkanContext::GetContext(1);
    EXPECT_NE(other, context);
    EXPECT_TRUE(other->GetRequestedInstanceExtensions().isEmpty()); // nothing built yet
    VulkanContext::DestroyContext(1);

    QSignalSpy resets(context.get(), &VulkanContext::DeviceReset);
    std::weak_ptr<Device> old = device;
    context->ResetDevice();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(old.expired()); // this test still holds it
    std::shared_ptr<Device> fresh = context->GetDevice();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, device);
    device = fresh;
    EXPECT_TRUE(old.expired());

    // A holder keeps its context alive past DestroyAllContexts; the table then starts afresh.
    VulkanContext::DestroyAllContexts();
    EXPECT_NE(VulkanContext::GetContext(0), context);
    VulkanContext::DestroyAllContexts();
}

TEST(VulkanContextExtensions, BelowDebugLevelNoValidationLayer)
{
    Logger::SetConsoleLogLevel(Logger::Info);
    std::shared_ptr<VulkanContext> context = VulkanContext::GetContext(7);
    ASSERT_TRUE(context->GetInstance()->isValid());
    EXPECT_EQ(context->GetRequestedInstanceExtensions(),
              QByteArrayList({"VK_KHR_surface", "VK_KHR_get_physical_device_properties2",
                              "VK_EXT_swapchain_colorspace"}));
    EXPECT_TRUE(context->GetRequestedLayers().isEmpty());
    EXPECT_TRUE(context->GetDevice());
    VulkanContext::DestroyContext(7);
}
