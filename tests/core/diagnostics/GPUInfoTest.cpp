// The diagnostics' GPU line in a GUI application, on Mesa's software Vulkan with the recording layer.
#include <dlfcn.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "diagnostics/Report.h"
#include "render/Device.h"
#include "render/VulkanContext.h"

using Halvoren::Render::VulkanContext;

namespace {

size_t CreatedInstances()
{
    // Loaded by the Vulkan loader, not by this program: found among the libraries already in.
    void* layer = dlopen(HALVOREN_VULKAN_RECORDING_LAYER, RTLD_NOW | RTLD_NOLOAD);
    if (!layer) {
        ADD_FAILURE() << "the recording layer is not loaded";
        return 0;
    }
    auto created = reinterpret_cast<size_t (*)()>(dlsym(layer, "HalvorenCreatedInstances"));
    const size_t count = created();
    dlclose(layer);
    return count;
}

} // namespace

TEST(DiagnosticsGPUInfo, NamesTheSharedContextsDeviceWithoutAnInstanceOfItsOwn)
{
    nlohmann::json first;
    Halvoren::Diagnostics::Report::GetGPUInfo(first);
    // The section made the shared context when there was none.
    std::string deviceName;
    if (const std::shared_ptr<Halvoren::Render::Device> device = VulkanContext::GetContext(0)->GetDevice())
        deviceName = device->properties.deviceName;
    ASSERT_FALSE(deviceName.empty());
    EXPECT_EQ(first["name"], deviceName);

    const size_t instances = CreatedInstances();
    EXPECT_EQ(instances, 1u);
    nlohmann::json again;
    Halvoren::Diagnostics::Report::GetGPUInfo(again);
    EXPECT_EQ(again["name"], deviceName);
    EXPECT_EQ(CreatedInstances(), instances);
    VulkanContext::DestroyAllContexts();
}
