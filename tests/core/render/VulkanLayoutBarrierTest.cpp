// The image barriers the layout helpers record, as they reach the driver through a recording layer.
#include <algorithm>
#include <dlfcn.h>
#include <functional>
#include <vector>

#include <QVulkanFunctions>
#include <gtest/gtest.h>

#include "render/Device.h"
#include "render/Texture.h"
#include "render/VulkanContext.h"
#include "render/VulkanTools.h"

using namespace Halvoren::Render;
using namespace Halvoren::Render::VulkanTools;

namespace {

using RecordedBarriers = size_t (*)(VkImageMemoryBarrier*, size_t);

// Asks the layer through its exported function to copy up to 16 barriers into a local buffer. The
// test relies on a call also emptying the layer's record, since it expects exactly one barrier
// after each case.
std::vector<VkImageMemoryBarrier> TakeRecorded()
{
    // Loaded by the Vulkan loader, not by this program: found among the libraries already in.
    void* layer = dlopen(HALVOREN_VULKAN_RECORDING_LAYER, RTLD_NOW | RTLD_NOLOAD);
    // With RTLD_NOLOAD, dlopen gives null when the library is not already resident. The empty
    // result then also fails the size check in the test.
    if (!layer) {
        ADD_FAILURE() << "the recording layer is not loaded";
        return {};
    }
    auto take = reinterpret_cast<RecordedBarriers>(dlsym(layer, "HalvorenRecordedImageBarriers"));
    std::vector<VkImageMemoryBarrier> barriers(16);
    // The returned count is capped at the buffer size, because a larger resize would append zeroed
    // barriers that were never recorded: 1 leaves one entry, 20 would leave 16.
    barriers.resize(std::min(take(barriers.data(), barriers.size()), barriers.size()));
    // Gives back the reference dlopen took; the loader's own reference keeps the layer mapped.
    dlclose(layer);
    return barriers;
}

} // namespace

TEST(VulkanLayoutBarriers, TransitionsTakeNoQueueFamilyAndTheRawBarrierIsRecordedAsGiven)
{
    std::shared_ptr<VulkanContext> context = VulkanContext::GetContext(0);
    std::shared_ptr<Device> device = context->GetDevice();
    // Stops here on a null device, which the lambdas and the loop dereference.
    ASSERT_TRUE(device);
    Texture texture;
    bool recreated = false;
    texture.CreateOrUpdateEmpty(16, 16, device, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_SAMPLED_BIT, recreated);
    const VkImage image = texture.GetImage();
    const VkImageSubresourceRange range {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    constexpr VkPipelineStageFlags kAll = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;

    struct Case {
        const char* name;
        std::function<void(VkCommandBuffer)> record;
        uint32_t queueFamily;
        VkImageLayout newLayout;
    };
    // The layouts chain from case to case: the first ends in TRANSFER_DST, where the second
    // starts, and the second ends in SHADER_READ_ONLY, where the raw barrier starts.
    const Case cases[] = {
        {"layout with range",
         [&](VkCommandBuffer cb) {
             SetImageLayout(device.get(), cb, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            range, kAll, kAll);
         },
         VK_QUEUE_FAMILY_IGNORED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
        {"layout with aspect",
         [&](VkCommandBuffer cb) {
             SetImageLayout(device.get(), cb, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, kAll, kAll);
         },
         VK_QUEUE_FAMILY_IGNORED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {"raw barrier",
         [&](VkCommandBuffer cb) {
             InsertImageMemoryBarrier(device.get(), cb, image, 0, VK_ACCESS_SHADER_READ_BIT,
                                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, kAll, kAll,
                                      range);
         },
         0, VK_IMAGE_LAYOUT_GENERAL},
    };
    // Discards whatever was recorded before the cases, such as during texture creation, so that
    // the first case counts only its own barrier.
    TakeRecorded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing here begins the buffer, so it has to come back already recording.
        VkCommandBuffer commandBuffer = device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
        c.record(commandBuffer);
        device->deviceFunctions->vkEndCommandBuffer(commandBuffer);
        // The buffer is never submitted, as the layer sees barriers while they are recorded.
        // Freeing it before the assertions means an early return leaks nothing.
        device->deviceFunctions->vkFreeCommandBuffers(device->logicalDevice, device->commandPool, 1, &commandBuffer);
        const std::vector<VkImageMemoryBarrier> barriers = TakeRecorded();
        // Has to be fatal, since the lines below index the first element.
        ASSERT_EQ(barriers.size(), 1u);
        EXPECT_EQ(barriers[0].srcQueueFamilyIndex, c.queueFamily);
        EXPECT_EQ(barriers[0].dstQueueFamilyIndex, c.queueFamily);
        EXPECT_EQ(barriers[0].image, image);
        EXPECT_EQ(barriers[0].newLayout, c.newLayout);
    }
}
