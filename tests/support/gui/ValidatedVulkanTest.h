#pragma once

#include <gtest/gtest.h>
#include <memory>

#include "log/Logger.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "support/gui/VulkanValidation.h"

namespace Halvoren::Test {

// A test on the first Vulkan device (lavapipe here) under the validation layer: every warning or error
// it reports, up to the device's and context's destruction, fails the test.
class ValidatedVulkanTest : public testing::Test {
protected:
    void SetUp() override
    {
        Logger::SetConsoleLogLevel(Logger::Debug); // turns the validation layer on
        context = Render::VulkanContext::GetContext(0);
        ASSERT_TRUE(context->GetInstance()->isValid());
        ASSERT_TRUE(context->GetInstance()->layers().contains("VK_LAYER_KHRONOS_validation"));
        VulkanValidation::Install(context->GetInstance());
        device = context->GetDevice();
        ASSERT_TRUE(device);
    }
    void TearDown() override
    {
        device.reset();
        context.reset();
        Render::VulkanContext::DestroyAllContexts();
        for (const std::string& message : VulkanValidation::Take())
            ADD_FAILURE() << message;
    }

    std::shared_ptr<Render::VulkanContext> context;
    std::shared_ptr<Render::Device> device;
};

} // namespace Halvoren::Test
