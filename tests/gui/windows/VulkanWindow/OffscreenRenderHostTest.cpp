// The test render host the video renderers' tests draw into: the window's frame order, one-shot transfer
// buffers submitted once, and pixels read back from the layers, on lavapipe with validation
// (synchronisation included); every validation message fails the test.
#include <gtest/gtest.h>

#include "log/Logger.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "support/gui/HookRecorder.h"
#include "support/gui/OffscreenRenderHost.h"
#include "support/gui/ValidatedVulkanTest.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

using OffscreenHost = ValidatedVulkanTest;

} // namespace

TEST_F(OffscreenHost, FrameOrderOneShotTransfersAndLayers)
{
    {
        OffscreenRenderHost host(device, {8, 4}, 2);
        HookRecorder recorder(host);
        recorder.SetLayerFill(0, std::array<float, 4>{0.2f, 0.4f, 0.6f, 1.0f});
        recorder.SetLayerFill(2, std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f});
        host.SetQmlReady(true);
        ASSERT_TRUE(host.RenderFrame(1));
        EXPECT_EQ(recorder.calls, QStringList({"WillRecreate", "WillRender 1", "transfer 1", "z 0", "z 1", "z 2", "gui 1"}));
        const auto pixels = host.ReadPixels(1);
        ASSERT_EQ(pixels.size(), 32u);
        EXPECT_EQ(pixels.front(), (OffscreenRenderHost::Pixel{1.0f, 0.0f, 0.0f, 1.0f})); // z 2 over z 0

        // Recorded buffers are reused until a re-record is asked for; one-shot buffers go once.
        recorder.calls.clear();
        VkCommandBuffer oneShot =
            device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, device->transferCommandPool, true);
        device->deviceFunctions->vkEndCommandBuffer(oneShot);
        host.AddToTransferQueueBeforeRender(oneShot, 1);
        ASSERT_TRUE(host.RenderFrame(1));
        EXPECT_EQ(recorder.calls, QStringList({"WillRecreate", "WillRender 1"}));
        EXPECT_EQ(host.GetLastTransferSubmitCount(), 2u);
        ASSERT_TRUE(host.RenderFrame(1));
        EXPECT_EQ(host.GetLastTransferSubmitCount(), 1u);

        recorder.calls.clear();
        recorder.SetLayerFill(2, std::nullopt);
        host.SetQmlReady(false);
        host.RequestRenderPassRecording(7); // beyond the image count: ignored
        host.RequestRenderPassRecording(-1);
        ASSERT_TRUE(host.RenderFrame(0));
        EXPECT_EQ(recorder.calls, QStringList({"WillRecreate", "WillRender 0", "transfer 0", "z 0", "z 1", "z 2"}));
        EXPECT_EQ(host.ReadPixels(0).back(), (OffscreenRenderHost::Pixel{0.2f, 0.4f, 0.6f, 1.0f}));
        device->deviceFunctions->vkDeviceWaitIdle(device->logicalDevice);
        device->deviceFunctions->vkFreeCommandBuffers(device->logicalDevice, device->transferCommandPool, 1, &oneShot);
    }
}
