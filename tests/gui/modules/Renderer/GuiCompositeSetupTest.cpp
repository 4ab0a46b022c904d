// The window's QML composite when the driver refuses a step of its set-up, through the tests' own
// Vulkan layer on lavapipe: the log names the Vulkan result and the step, and frames go on without the
// composite rather than drawing with what was not made.
#include <dlfcn.h>

#include <QWindow>
#include <gtest/gtest.h>

#include "modules/Renderer/QmlVulkanRenderControl.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/gui/OffscreenRenderHost.h"

using namespace Halvoren;
using namespace Halvoren::Test;

TEST(GuiCompositeSetup, ARefusedVulkanCallIsLoggedWithItsResultAndStep)
{
    auto context = Render::VulkanContext::GetContext(0);
    ASSERT_TRUE(context->GetInstance()->isValid());
    auto device = context->GetDevice();
    ASSERT_TRUE(device);
    // Loaded by the loader with the instance.
    void* layer = dlopen(HALVOREN_VULKAN_RECORDING_LAYER, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(layer, nullptr) << "the recording layer is not loaded";
    auto failPipelineCaches = reinterpret_cast<void (*)(size_t)>(dlsym(layer, "HalvorenFailPipelineCaches"));
    ASSERT_NE(failPipelineCaches, nullptr);
    {
        OffscreenRenderHost host(device, {4, 2});
        host.SetQmlReady(true);
        QWindow renderWindow;
        renderWindow.resize(4, 2);
        auto control = std::make_shared<QmlVulkanRenderControl>(&renderWindow);
        auto scene =
            std::make_shared<VulkanQmlOffscreenRenderer>(QUrl::fromLocalFile(HALVOREN_GUI_PIXELS), control, &host);
        scene->InitQml();
        ASSERT_TRUE(WaitFor([&] { return bool(scene->GetRootItem()); }));

        LogTail log;
        failPipelineCaches(1);
        EXPECT_TRUE(host.RenderFrame(0, true));
        EXPECT_TRUE(host.RenderFrame(0));
        EXPECT_TRUE(log.Contains("Fatal: VkResult is ERROR_OUT_OF_DEVICE_MEMORY in ")) << log.Text();
        EXPECT_TRUE(log.Contains(" in function CreatePipelineCache")) << log.Text();
        failPipelineCaches(0);
        scene.reset();
        control.reset();
    }
    device.reset();
    context.reset();
    Render::VulkanContext::DestroyAllContexts();
}
