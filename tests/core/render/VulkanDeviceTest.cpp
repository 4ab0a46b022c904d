// Runs on a real Vulkan device (lavapipe in CI) under Xvfb, with the validation layer on: every
// validation error fails the test that caused it.
#include <array>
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
#include "render/RenderUtils.h"
#include "render/Texture.h"
#include "render/VulkanContext.h"
#include "render/VulkanTools.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

// Lives at namespace scope because the message callback is a plain function without access to the
// fixture. The fixture empties it before and after each test, so errors don't spill into the next
// one.
std::vector<std::string> validationErrors;

bool RecordValidationMessage(VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT, uint64_t, size_t, int32_t,
                             const char* layerPrefix, const char* message)
{
    // Warnings and performance messages don't fail a test; errors do.
    if (flags & VK_DEBUG_REPORT_ERROR_BIT_EXT)
        validationErrors.push_back(std::string(layerPrefix) + ": " + message);
    // False leaves the message to Qt's normal output as well, so it still shows up in the test
    // log.
    return false;
}

// Returns the whole log file, so a text found in it may have been written before the test in hand;
// the checks below look for texts specific to what they provoke.
std::string ReadLog()
{
    std::ifstream file(Logger::GetLogFilePath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Gives each test the shared context 0, its device and a graphics queue, and turns validation
// errors gathered during the test into failures at its end. Tests use ASSERT in SetUp's place of
// no return: if the instance or device is unusable, the body doesn't run, but TearDown still does.
class VulkanDevice : public testing::Test {
protected:
    void SetUp() override
    {
        // At debug level the context turns on the validation layer and its report extension.
        Logger::SetConsoleLogLevel(Logger::Debug);
        // Has to come after the log level is set, because the level decides which layers the
        // context asks for when its instance is built.
        context = VulkanContext::GetContext(0);
        QVulkanInstance* instance = context->GetInstance();
        ASSERT_TRUE(instance->isValid());
        // Without the layer no errors would be reported, and the tests would pass without having
        // checked anything.
        ASSERT_TRUE(instance->layers().contains("VK_LAYER_KHRONOS_validation"));
        instance->installDebugOutputFilter(RecordValidationMessage);
        device = context->GetDevice();
        ASSERT_TRUE(device);
        device->deviceFunctions->vkGetDeviceQueue(device->logicalDevice, device->queueFamilyIndices.graphics, 0,
                                                  &queue);
        // Messages caused by creating the instance and device are dropped, so only what the test
        // itself does can fail it.
        validationErrors.clear();
    }

    void TearDown() override
    {
        // The device is null if SetUp stopped early. Waiting first lets outstanding work finish,
        // and any error this call raises is still reported below.
        if (device)
            device->deviceFunctions->vkDeviceWaitIdle(device->logicalDevice);
        // One failure for each message, so a test with several errors shows them all.
        for (const std::string& error : validationErrors)
            ADD_FAILURE() << error;
        validationErrors.clear();
    }

    // The buffer comes back already recording, so callers can add commands at once;
    // FlushCommandBuffer is its counterpart.
    VkCommandBuffer Begin() { return device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true); }

    // Uploads a plane through a staging buffer into a texture and copies it back, tightly packed.
    std::vector<uint8_t> RoundTrip(Texture& texture, Buffer& staging, uint32_t width, uint32_t height,
                                   uint32_t texelBytes)
    {
        // The size without row padding: 37 x 11 samples of 2 bytes make 814 bytes, whatever the
        // staging stride was.
        const VkDeviceSize size = VkDeviceSize(width) * height * texelBytes;
        Buffer readback;
        // Host-coherent memory makes the GPU's writes visible after mapping without an explicit
        // invalidate.
        readback.Create(device, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, size);
        VkCommandBuffer commandBuffer = Begin();
        texture.RecordCopyFromBuffer(commandBuffer);
        // RecordCopyFromBuffer leaves the image in the shader-read layout, so that is the old
        // layout named here; copying out of it needs the transfer-source layout.
        texture.RecordSetLayout(commandBuffer, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        // The zeroed row length and image height tell Vulkan that the buffer is tightly packed, so
        // the padding of the upload doesn't return in the result.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {width, height, 1};
        device->deviceFunctions->vkCmdCopyImageToBuffer(commandBuffer, texture.GetImage(),
                                                        VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1,
                                                        &region);
        // Puts the image back into the layout it had after the upload, which the test checks and
        // from which the texture can be used again.
        texture.RecordSetLayout(commandBuffer, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        // The submitted copy must be complete before the buffer is mapped and read below.
        EXPECT_EQ(device->FlushCommandBuffer(commandBuffer, queue, true), VK_SUCCESS);
        (void)staging;
        std::vector<uint8_t> result(size);
        EXPECT_EQ(readback.Map(), VK_SUCCESS);
        std::memcpy(result.data(), readback.mapped, size);
        readback.UnMap();
        return result;
    }

    // Members are destroyed in reverse order, so the test lets go of its device before it lets go
    // of the context.
    std::shared_ptr<VulkanContext> context;
    std::shared_ptr<Device> device;
    VkQueue queue = VK_NULL_HANDLE;
};

// A plane with padded rows: stride bytes per row, of which width * texelBytes carry pixels.
std::vector<uint8_t> MakePlane(uint32_t strideBytes, uint32_t height, uint8_t seed)
{
    std::vector<uint8_t> plane(size_t(strideBytes) * height);
    // The padding gets values too, so a copy that ignores the stride shows up as wrong pixels. The
    // row number is added so that rows differ: with a stride of 48 and seed 1, byte 48 is 336 + 1
    // + 1 = 338, stored as 82.
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<uint8_t>(i * 7 + seed + i / strideBytes);
    return plane;
}

// Builds the result expected of RoundTrip by keeping the first rowBytes of each row: with a stride
// of 48 and 37 used, 11 rows give 407 bytes.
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
    // Odd widths and strides wider than the picture make row padding matter in each case. The last
    // row keeps 8-bit samples in 16-bit texels, so the sample depth and the texel size are told
    // apart.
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
        // The stride is given in samples: 40 samples of 2 bytes make rows of 80 bytes, of which 74
        // carry pixels.
        const uint32_t strideBytes = p.strideSamples * p.texelBytes;
        const std::vector<uint8_t> first = MakePlane(strideBytes, p.height, 1);
        // The seeds differ by 98, so no byte of the second plane equals the one at the same place
        // in the first; a texture still holding old data can't pass.
        const std::vector<uint8_t> second = MakePlane(strideBytes, p.height, 99);
        const VkMemoryPropertyFlags hostMemory =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

        Buffer stagingA;
        stagingA.Create(device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, first.size(), first.data());
        Texture texture;
        bool recreated = false;
        // Sets up the image and remembers the buffer to copy from, but copies nothing yet; that is
        // why the layout is still undefined afterwards.
        texture.SetUpForBuffer(stagingA.buffer, strideBytes, p.width, p.height, p.bitDepth, p.format, device,
                               recreated);
        EXPECT_TRUE(recreated);
        EXPECT_EQ(texture.GetLayout(), VK_IMAGE_LAYOUT_UNDEFINED);
        EXPECT_EQ(RoundTrip(texture, stagingA, p.width, p.height, p.texelBytes),
                  Unpad(first, strideBytes, p.width * p.texelBytes, p.height));
        EXPECT_EQ(texture.GetLayout(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

        // Same geometry, another source buffer: nothing is recreated and the next copy reads it.
        Buffer stagingB;
        // Created without data and filled through Map and CopyTo, so this also covers the second
        // way of loading a buffer.
        stagingB.Create(device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, second.size());
        ASSERT_EQ(stagingB.Map(), VK_SUCCESS);
        stagingB.CopyTo(const_cast<uint8_t*>(second.data()), second.size());
        stagingB.UnMap();
        // Reset, because the first setup left it true and the check below is about the second
        // call.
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
    // A buffer that was never created has no device to call, so these functions report an error
    // instead of reaching the driver.
    Buffer never;
    EXPECT_EQ(never.Map(), VK_ERROR_UNKNOWN);
    EXPECT_EQ(never.Bind(), VK_ERROR_UNKNOWN);
    EXPECT_EQ(never.Flush(), VK_ERROR_UNKNOWN);

    Buffer buffer;
    const uint32_t values[4] = {1, 2, 3, 4};
    // The data given here is copied in during creation, and the buffer is left unmapped
    // afterwards.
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
    // A second Destroy has nothing left to release and must do no harm. After it the buffer
    // behaves like one never created.
    buffer.Destroy();
    EXPECT_EQ(buffer.Map(), VK_ERROR_UNKNOWN);

    Buffer noDevice;
    // A null device is reported in the log and leaves the handle null; nothing is thrown or
    // returned.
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
    // Kept to show that an update with the same size and format leaves the very same image in
    // place, not just an equal one.
    const VkImage first = texture.GetImage();

    recreated = false;
    texture.CreateOrUpdateEmpty(64, 32, device, VK_FORMAT_R8G8B8A8_UNORM, usage, recreated);
    EXPECT_FALSE(recreated);
    EXPECT_EQ(texture.GetImage(), first);

    // The size is the same and the format new. The flag is still false from the check above, so it
    // needs no reset here.
    texture.CreateOrUpdateEmpty(64, 32, device, VK_FORMAT_A2B10G10R10_UNORM_PACK32, usage, recreated);
    EXPECT_TRUE(recreated);
    recreated = false;
    // Now the format stays and just the width changes, from 64 to 128.
    texture.CreateOrUpdateEmpty(128, 32, device, VK_FORMAT_A2B10G10R10_UNORM_PACK32, usage, recreated);
    EXPECT_TRUE(recreated);
    EXPECT_EQ(texture.GetWidth(), 128u);

    // Unlike RecordSetLayout this needs no command buffer from the caller, just a queue. The old
    // layout passed must be the one the image is in, here the one it was created with.
    EXPECT_EQ(texture.SetLayout(queue, VK_IMAGE_LAYOUT_PREINITIALIZED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL),
              VK_SUCCESS);
    EXPECT_EQ(texture.GetLayout(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    // The descriptor follows the image's current layout, which Draw further down depends on.
    EXPECT_EQ(texture.GetDescriptor().imageLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(texture.GetDescriptor().imageView, texture.GetImageView());

    // A texture without size records nothing.
    Texture empty;
    VkCommandBuffer commandBuffer = Begin();
    empty.RecordCopyFromBuffer(commandBuffer);
    EXPECT_EQ(device->FlushCommandBuffer(commandBuffer, queue, true), VK_SUCCESS);
    // Flushing a null command buffer counts as success, so callers need no check of their own.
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
    // An invented name, to show that the query really looks at the device's list and doesn't just
    // say yes.
    EXPECT_FALSE(device->ExtensionSupported("VK_MVK_nothing"));
    EXPECT_NE(device->GetSupportedDepthFormat(true), VK_FORMAT_UNDEFINED);
    EXPECT_NE(context->vkGetPhysicalDeviceSurfaceFormatsKHR, nullptr);
    // This extension is meant for implementations layered over another graphics API; requesting it
    // from a device that doesn't offer it makes device creation fail.
    for (const char* name : context->GetDeviceExtensions())
        EXPECT_NE(std::string(name), "VK_KHR_portability_subset");
}

TEST_F(VulkanDevice, ShaderModulesLoadFromResourcesAndMissingOnesAreReported)
{
    // A missing resource gives a null handle and a log entry with the path, which the next line
    // looks for.
    EXPECT_EQ(VulkanTools::LoadShaderModule(device.get(), ":/halvoren/none/Missing.frag.spv"), VK_NULL_HANDLE);
    EXPECT_NE(ReadLog().find("Failed to read shader: :/halvoren/none/Missing.frag.spv"), std::string::npos);
    EXPECT_EQ(VulkanTools::LoadShaderModule(nullptr, ":/halvoren/none/Missing.frag.spv"), VK_NULL_HANDLE);

    // The shaders are compiled into the test program as resources; a null handle here means that
    // one is missing or wasn't accepted by the driver.
    for (const char* name : {"VideoFrame.vert", "VideoFrameFillBackground.frag", "VideoFrameRGB8.frag",
                             "VideoFrameYUV8.frag", "VideoFrameYUV16.frag", "GuiRender.frag"}) {
        const std::string path = std::string(":/halvoren/gui/resources/shaders/") + name + ".spv";
        VkShaderModule module = VulkanTools::LoadShaderModule(device.get(), path);
        EXPECT_NE(module, VK_NULL_HANDLE) << path;
        // LoadShaderModule hands the module over to the caller, so it has to be destroyed here,
        // before the device.
        device->deviceFunctions->vkDestroyShaderModule(device->logicalDevice, module, nullptr);
    }
}

TEST_F(VulkanDevice, ContextTableAndDeviceReset)
{
    // The table returns the same context for an index until that index is destroyed; another index
    // gets a context of its own.
    EXPECT_EQ(VulkanContext::GetContext(0), context);
    EXPECT_EQ(context->GetDevice(), device);
    std::shared_ptr<VulkanContext> other = VulkanContext::GetContext(1);
    EXPECT_NE(other, context);
    EXPECT_TRUE(other->GetRequestedInstanceExtensions().isEmpty()); // nothing built yet
    VulkanContext::DestroyContext(1);

    // Has to exist before the reset, because a spy counts just the signals sent after its
    // creation.
    QSignalSpy resets(context.get(), &VulkanContext::DeviceReset);
    // A weak pointer watches the old device without keeping it alive, so its release can be
    // observed.
    std::weak_ptr<Device> old = device;
    context->ResetDevice();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(old.expired()); // this test still holds it
    std::shared_ptr<Device> fresh = context->GetDevice();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, device);
    // Drops the last reference to the old device, so the check below can expect it gone. TearDown
    // then waits on the new device, which is the live one.
    device = fresh;
    EXPECT_TRUE(old.expired());

    // A holder keeps its context alive past DestroyAllContexts; the table then starts afresh.
    VulkanContext::DestroyAllContexts();
    // The fixture still holds the old context, so its address can't be reused and the comparison
    // is sound. The second DestroyAllContexts removes the context this line created.
    EXPECT_NE(VulkanContext::GetContext(0), context);
    VulkanContext::DestroyAllContexts();
}

namespace {

// Draws the plane quad with the 8-bit Y'CbCr shader into a 4 x 2 RGBA image and reads it back.
// The frame's left half is BT.709 red, its right half white above and a grey of code 126 below, in
// limited range.
class ShaderRenderer {
public:
    // The raw function table pointer is taken from the device; holding the device as a shared
    // pointer keeps that table valid for the renderer's lifetime.
    ShaderRenderer(std::shared_ptr<Device> device, VkQueue queue) : device(device), queue(queue), f(device->deviceFunctions)
    {
    }

    std::vector<uint8_t> Draw(const RenderSettingsYUV8& settings)
    {
        // Two rows of four luma codes, then one U and one V code for each half. BT.709 red has
        // luma 16 + 219 * 0.2126 = 63, V at its top of 240 and U near 102; 128 in both means no
        // colour.
        const std::vector<uint16_t> y = {63, 63, 235, 235, 63, 63, 126, 126};
        return Draw(&settings, sizeof(settings), "VideoFrameYUV8.frag.spv", 8, y, {102, 128}, {240, 128});
    }

    // The same quad with 16-bit planes holding codes of the record's bit depth.
    std::vector<uint8_t> Draw(const RenderSettingsYUV16& settings, const std::vector<uint16_t>& y,
                              const std::vector<uint16_t>& u, const std::vector<uint16_t>& v)
    {
        return Draw(&settings, sizeof(settings), "VideoFrameYUV16.frag.spv", 16, y, u, v);
    }

    // Planes of 4 x 2 luma and 2 x 1 chroma samples, 8 or 16 bits each.
    std::vector<uint8_t> Draw(const void* settings, size_t settingsSize, const char* fragmentShader, int sampleBits,
                              const std::vector<uint16_t>& y, const std::vector<uint16_t>& u,
                              const std::vector<uint16_t>& v)
    {
        const VkDevice d = device->logicalDevice;
        const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // Texels are one or two bytes wide, and the image format follows from that. The depth of
        // the codes inside them is told to the shader through the settings record.
        const uint32_t bytes = sampleBits == 16 ? 2 : 1;
        const VkFormat format = bytes == 2 ? VK_FORMAT_R16_UNORM : VK_FORMAT_R8_UNORM;
        const std::vector<uint16_t>* samples[3] = {&y, &u, &v};
        Buffer staging[3];
        Texture planes[3];
        bool recreated = false;
        for (int p = 0; p < 3; ++p) {
            std::vector<uint8_t> data;
            // Each 16-bit sample is written low byte first, as the texel format expects on
            // little-endian hosts: 2011 becomes 219, then 7.
            for (uint16_t sample : *samples[p]) {
                data.push_back(uint8_t(sample));
                if (bytes == 2)
                    data.push_back(uint8_t(sample >> 8));
            }
            staging[p].Create(device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, host, data.size(), data.data());
            // Plane 0 is luma at full size; the chroma planes are half as wide and half as high,
            // so 2 x 1. The rows have no padding, so the stride is the width times the texel size.
            const uint32_t width = p == 0 ? 4 : 2;
            planes[p].SetUpForBuffer(staging[p].buffer, width * bytes, width, p == 0 ? 2 : 1, sampleBits == 16 ? 10 : 8,
                                     format, device, recreated);
        }

        Buffer settingsBuffer;
        // The YUV8 and YUV16 records are both 52 bytes, so a buffer of this type holds either one.
        EXPECT_TRUE(RenderUtils::CreateSettingsBuffer(device, settingsBuffer, kRenderSettingsYUV8));
        EXPECT_EQ(settingsBuffer.Map(), VK_SUCCESS);
        std::memcpy(settingsBuffer.mapped, settings, settingsSize);
        settingsBuffer.UnMap();
        Buffer vertices;
        vertices.Create(device, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, host, sizeof(RenderUtils::PLANE_VERTICES),
                        RenderUtils::PLANE_VERTICES);
        Texture target;
        target.CreateOrUpdateEmpty(4, 2, device, VK_FORMAT_R8G8B8A8_UNORM,
                                   VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, recreated);
        Buffer readback;
        readback.Create(device, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host, 4 * 2 * 4);

        VkAttachmentDescription attachment{};
        attachment.format = VK_FORMAT_R8G8B8A8_UNORM;
        attachment.samples = VK_SAMPLE_COUNT_1_BIT;
        // Together with the undefined initial layout this means that nothing is kept of the
        // target's earlier contents, so it needs no transition before the pass.
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        // The render pass itself moves the image to the transfer-source layout at its end, so the
        // copy below needs no barrier for that.
        attachment.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass{};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &colorRef;
        // Makes the copy after the pass wait for the colour writes and see them. The implicit
        // dependency at the end of a pass doesn't cover transfer reads, so the readback could
        // otherwise get unfinished pixels.
        VkSubpassDependency dependency{};
        dependency.srcSubpass = 0;
        dependency.dstSubpass = VK_SUBPASS_EXTERNAL;
        dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependency.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
        dependency.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        dependency.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        VkRenderPassCreateInfo passInfo{};
        passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        passInfo.attachmentCount = 1;
        passInfo.pAttachments = &attachment;
        passInfo.subpassCount = 1;
        passInfo.pSubpasses = &subpass;
        passInfo.dependencyCount = 1;
        passInfo.pDependencies = &dependency;
        VkRenderPass renderPass = VK_NULL_HANDLE;
        EXPECT_EQ(f->vkCreateRenderPass(d, &passInfo, nullptr, &renderPass), VK_SUCCESS);

        VkImageView view = target.GetImageView();
        VkFramebufferCreateInfo framebufferInfo{};
        framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebufferInfo.renderPass = renderPass;
        framebufferInfo.attachmentCount = 1;
        framebufferInfo.pAttachments = &view;
        framebufferInfo.width = 4;
        framebufferInfo.height = 2;
        framebufferInfo.layers = 1;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        EXPECT_EQ(f->vkCreateFramebuffer(d, &framebufferInfo, nullptr, &framebuffer), VK_SUCCESS);

        // Set 0 holds the settings record and set 1 the three planes at bindings 0 to 2, in the
        // order Y, U, V. These numbers have to agree with the fragment shaders' declarations.
        VkDescriptorSetLayoutBinding uniform{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
        VkDescriptorSetLayoutBinding samplers[3];
        for (uint32_t i = 0; i < 3; ++i)
            samplers[i] = {i, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
        VkDescriptorSetLayout setLayouts[2];
        VkDescriptorSetLayoutCreateInfo layoutInfo{};
        layoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        layoutInfo.bindingCount = 1;
        layoutInfo.pBindings = &uniform;
        EXPECT_EQ(f->vkCreateDescriptorSetLayout(d, &layoutInfo, nullptr, &setLayouts[0]), VK_SUCCESS);
        // The same structure is reused for the second layout; the count and the pointer are the
        // fields that differ.
        layoutInfo.bindingCount = 3;
        layoutInfo.pBindings = samplers;
        EXPECT_EQ(f->vkCreateDescriptorSetLayout(d, &layoutInfo, nullptr, &setLayouts[1]), VK_SUCCESS);
        VkPipelineLayoutCreateInfo pipelineLayoutInfo{};
        pipelineLayoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
        pipelineLayoutInfo.setLayoutCount = 2;
        pipelineLayoutInfo.pSetLayouts = setLayouts;
        VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
        EXPECT_EQ(f->vkCreatePipelineLayout(d, &pipelineLayoutInfo, nullptr, &pipelineLayout), VK_SUCCESS);

        const std::string shaders = ":/halvoren/gui/resources/shaders/";
        VkShaderModule vertex = VulkanTools::LoadShaderModule(device.get(), shaders + "VideoFrame.vert.spv");
        VkShaderModule fragment = VulkanTools::LoadShaderModule(device.get(), shaders + fragmentShader);
        VkPipeline pipeline = VK_NULL_HANDLE;
        // With QuadBlend::Replace the target receives the shader's own output, not a mix with the
        // clear colour, so the pixels can be compared with computed values.
        EXPECT_EQ(VulkanTools::CreateQuadPipeline(device.get(), VK_NULL_HANDLE, pipelineLayout, renderPass, vertex, fragment,
                                                  VulkanTools::QuadBlend::Replace, false, {4, 2}, pipeline),
                  VK_SUCCESS);

        // Sized exactly for the two sets allocated below: one uniform buffer and three samplers.
        // Another binding in a layout needs a larger pool.
        VkDescriptorPoolSize poolSizes[2] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1},
                                             {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 3}};
        VkDescriptorPoolCreateInfo poolInfo{};
        poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        poolInfo.maxSets = 2;
        poolInfo.poolSizeCount = 2;
        poolInfo.pPoolSizes = poolSizes;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        EXPECT_EQ(f->vkCreateDescriptorPool(d, &poolInfo, nullptr, &pool), VK_SUCCESS);
        VkDescriptorSetAllocateInfo allocation{};
        allocation.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        allocation.descriptorPool = pool;
        allocation.descriptorSetCount = 2;
        allocation.pSetLayouts = setLayouts;
        VkDescriptorSet sets[2];
        EXPECT_EQ(f->vkAllocateDescriptorSets(d, &allocation, sets), VK_SUCCESS);

        VkCommandBuffer commandBuffer = device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
        // Uploads are recorded before the render pass because copy commands aren't allowed inside
        // one. They also come before the descriptors are read, so that these carry the layout the
        // images have while being sampled.
        for (Texture& plane : planes)
            plane.RecordCopyFromBuffer(commandBuffer);
        VkDescriptorImageInfo images[3];
        for (int i = 0; i < 3; ++i)
            images[i] = planes[i].GetDescriptor();
        VkWriteDescriptorSet writes[2]{};
        writes[0].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[0].dstSet = sets[0];
        writes[0].descriptorCount = 1;
        writes[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        writes[0].pBufferInfo = &settingsBuffer.descriptor;
        writes[1].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[1].dstSet = sets[1];
        // One write fills three bindings: after binding 0, which holds one descriptor, Vulkan
        // carries on with bindings 1 and 2. That works because all three have the same type and
        // shader stage.
        writes[1].descriptorCount = 3;
        writes[1].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        writes[1].pImageInfo = images;
        // The sets must be written before they are bound in the command buffer, since these
        // layouts don't allow updates after binding.
        f->vkUpdateDescriptorSets(d, 2, writes, 0, nullptr);

        VkClearValue clear{};
        // Clears to half alpha, while the tests expect an alpha of 255 in each pixel they check; a
        // pixel the quad failed to cover can't be taken for a drawn one.
        clear.color = {{0.5f, 0.5f, 0.5f, 0.5f}};
        VkRenderPassBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        begin.renderPass = renderPass;
        begin.framebuffer = framebuffer;
        begin.renderArea = {{0, 0}, {4, 2}};
        begin.clearValueCount = 1;
        begin.pClearValues = &clear;
        f->vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
        f->vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        f->vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelineLayout, 0, 2, sets, 0, nullptr);
        VkDeviceSize offset = 0;
        f->vkCmdBindVertexBuffers(commandBuffer, 0, 1, &vertices.buffer, &offset);
        // One vertex for each corner in PLANE_VERTICES. No viewport is set here, because the
        // pipeline was created for the 4 x 2 target.
        f->vkCmdDraw(commandBuffer, 4, 1, 0, 0);
        f->vkCmdEndRenderPass(commandBuffer);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {4, 2, 1};
        f->vkCmdCopyImageToBuffer(commandBuffer, target.GetImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                  readback.buffer, 1, &region);
        // Submits uploads, drawing and readback together. The readback is mapped next and the
        // objects are destroyed after that, so the work has to be finished when this returns.
        EXPECT_EQ(device->FlushCommandBuffer(commandBuffer, queue, true), VK_SUCCESS);

        std::vector<uint8_t> pixels(4 * 2 * 4);
        EXPECT_EQ(readback.Map(), VK_SUCCESS);
        std::memcpy(pixels.data(), readback.mapped, pixels.size());
        readback.UnMap();

        // The descriptor sets are freed with their pool. Buffers and textures are not in this
        // list, as they are locals that outlive these calls.
        f->vkDestroyDescriptorPool(d, pool, nullptr);
        f->vkDestroyPipeline(d, pipeline, nullptr);
        f->vkDestroyShaderModule(d, vertex, nullptr);
        f->vkDestroyShaderModule(d, fragment, nullptr);
        f->vkDestroyPipelineLayout(d, pipelineLayout, nullptr);
        f->vkDestroyDescriptorSetLayout(d, setLayouts[0], nullptr);
        f->vkDestroyDescriptorSetLayout(d, setLayouts[1], nullptr);
        f->vkDestroyFramebuffer(d, framebuffer, nullptr);
        f->vkDestroyRenderPass(d, renderPass, nullptr);
        return pixels;
    }

private:
    // Keeps the device alive while the renderer exists, which the function table pointer below
    // relies on.
    std::shared_ptr<Device> device;
    VkQueue queue;
    QVulkanDeviceFunctions* f;
};

// Compares one RGBA pixel of the 4 x 2 readback. Pixel 3,1 starts at byte (1 * 4 + 3) * 4 = 28. A
// difference of 3 is allowed, because input codes, shader arithmetic and the 8-bit target all
// round.
void ExpectPixel(const std::vector<uint8_t>& pixels, int x, int y, std::array<int, 4> expected)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(pixels[(y * 4 + x) * 4 + c], expected[c], 3) << "pixel " << x << "," << y << " channel " << c;
}

} // namespace

TEST_F(VulkanDevice, YUV8ShaderDrawsWhatItsSettingsRecordSays)
{
    VideoColorCharacteristics frame; // BT.709, limited range
    // An sRGB window shows BT.709 code values as they are; a Display P3 window gets them through the
    // BT.709 inverse OETF, the gamut matrix and the sRGB curve.
    const struct {
        const char* what;
        ColorSpacePrimaries primaries;
        // Grey of code 126 is (126 - 16) / 219 = 0.502, or 128 of 255, in the sRGB window. In the
        // Display P3 window the two different curves lift it to 140, while white stays at 255 in
        // both.
        std::array<int, 4> red, grey, white;
    } cases[] = {
        {"sRGB window", ColorSpacePrimaries::BT709, {255, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}},
        {"Display P3 window", ColorSpacePrimaries::SMPTE_EG432, {234, 51, 35, 255}, {140, 140, 140, 255},
         {255, 255, 255, 255}},
    };
    ShaderRenderer renderer(device, queue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VideoColorCharacteristics window;
        window.colorSpacePrimaries = c.primaries;
        window.transferCharacteristic = TransferCharacteristic::IEC61966_2_1;
        // Starts from zero for each window, so the record is filled wholly by the update below.
        RenderSettingsYUV8 settings{};
        bool changed = false;
        RenderUtils::UpdateRenderSettings(settings, changed, true, false, frame, window, false, 100.0f, 1.0f);
        std::vector<uint8_t> pixels = renderer.Draw(settings);
        // Columns 0 and 3 are the farthest from the edge between the two chroma samples, so
        // filtering across that edge can't tint the pixels compared.
        for (int y = 0; y < 2; ++y)
            ExpectPixel(pixels, 0, y, c.red);
        ExpectPixel(pixels, 3, 0, c.white);
        ExpectPixel(pixels, 3, 1, c.grey);

        // Same frame and window, now with the disabled argument set: the shader must draw opaque
        // black over the whole picture, whatever the planes contain.
        RenderUtils::UpdateRenderSettings(settings, changed, false, true, frame, window, false, 100.0f, 1.0f);
        pixels = renderer.Draw(settings);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x)
                ExpectPixel(pixels, x, y, {0, 0, 0, 255});
        }
    }
}

TEST_F(VulkanDevice, BT2020LumaScalesOfEightAndTwelveBits)
{
    // BT.2020 limited range: the luma and chroma scales of the samples' own bit depth. Grey of code 126
    // in 8 bits and 2011 in 12 bits are the same grey; 12-bit white (3760) and black (256) stay so.
    VideoColorCharacteristics frame;
    // The range isn't set, so the frame keeps the default, which is limited range as in the test
    // above.
    frame.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    frame.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    VideoColorCharacteristics window;
    window.transferCharacteristic = TransferCharacteristic::IEC61966_2_1;
    // BT.709 inverse OETF of 110/219, then the sRGB curve: 140 of 255 (grey keeps its place in both gamuts).
    const std::array<int, 4> grey{140, 140, 140, 255};
    ShaderRenderer renderer(device, queue);
    bool changed = false;

    RenderSettingsYUV8 eight{};
    RenderUtils::UpdateRenderSettings(eight, changed, true, false, frame, window, false, 100.0f, 1.0f);
    // All samples are alike, so any pixel would do for the check, with no colour edge to avoid.
    const std::vector<uint16_t> y8 = {126, 126, 126, 126, 126, 126, 126, 126};
    std::vector<uint8_t> pixels = renderer.Draw(&eight, sizeof(eight), "VideoFrameYUV8.frag.spv", 8, y8, {128, 128},
                                                {128, 128});
    ExpectPixel(pixels, 1, 0, grey);

    RenderSettingsYUV16 twelve{};
    // The stream format makes the update write a depth of 10, so the 12 has to be set after this
    // call or it would be overwritten.
    RenderUtils::UpdateRenderSettings(twelve, changed, true, false, kStreamPixelFormat10Bit420, frame, window, false,
                                      100.0f, 1.0f);
    twelve.lumaChromaDecode.bitDepth = 12;
    // In 12 bits the limited-range codes are 16 times the 8-bit ones: black 16 * 16 = 256, white
    // 235 * 16 = 3760 and neutral chroma 128 * 16 = 2048. The grey is (2011 - 256) / 3504 = 0.501,
    // against 0.502 for code 126 in 8 bits.
    pixels = renderer.Draw(twelve, {2011, 2011, 3760, 3760, 2011, 2011, 256, 256}, {2048, 2048}, {2048, 2048});
    ExpectPixel(pixels, 0, 0, grey);
    // The right half of the upper row is white and that of the lower row black, so both ends of
    // the luma scale are checked in one draw.
    ExpectPixel(pixels, 3, 0, {255, 255, 255, 255});
    ExpectPixel(pixels, 3, 1, {0, 0, 0, 255});
}

// A plain test instead of one on the fixture, because the fixture raises the log level to debug,
// which is what must not happen here.
TEST(VulkanContextExtensions, BelowDebugLevelNoValidationLayer)
{
    Logger::SetConsoleLogLevel(Logger::Info);
    // Index 7 isn't used by the other tests, so this context is built now, at the lower level, and
    // doesn't come from the table with the validation layer already on.
    std::shared_ptr<VulkanContext> context = VulkanContext::GetContext(7);
    ASSERT_TRUE(context->GetInstance()->isValid());
    // The comparison covers the order too, and shows that the debug report extension isn't
    // requested at this level.
    EXPECT_EQ(context->GetRequestedInstanceExtensions(),
              QByteArrayList({"VK_KHR_surface", "VK_KHR_get_physical_device_properties2",
                              "VK_EXT_swapchain_colorspace"}));
    EXPECT_TRUE(context->GetRequestedLayers().isEmpty());
    EXPECT_TRUE(context->GetDevice());
    // Takes the entry out of the table, so a later request for this index builds its context
    // afresh.
    VulkanContext::DestroyContext(7);
}
