/*
 * Makes and keeps the Vulkan pipelines that draw video frames. A set is built by Build, either on
 * a worker started by Prepare or on the caller's thread inside Get, and both paths end as an entry
 * holding a future, so a later lookup treats them alike. Entries are keyed by device, pass format
 * and frame kind, and both calls first drop those of any other device. Calling Prepare before Get
 * is optional: it only moves the cost of building off the first frame. Sets are shared by pointer,
 * so one that is still held survives the removal of its entry.
 */
#include "modules/Renderer/VideoPipelineStore.h"

#include <QElapsedTimer>
#include <QVulkanFunctions>
#include <algorithm>
#include <optional>
#include <string>

#include "log/Logger.h"
#include "render/Device.h"
#include "render/VulkanTools.h"
#include "modules/Renderer/VulkanRenderHost.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

constexpr const char* kShaderPath = ":/halvoren/gui/resources/shaders/";

// Null marks a kind that has no shader. Prepare then starts nothing, while Build goes on with a
// null fragment module.
const char* FragmentShader(RenderSettingsType type)
{
    switch (type) {
    case kRenderSettingsRGB8: return "VideoFrameRGB8.frag.spv";
    case kRenderSettingsYUV8: return "VideoFrameYUV8.frag.spv";
    case kRenderSettingsYUV16: return "VideoFrameYUV16.frag.spv";
    default: return nullptr;
    }
}

// Logs a failure and passes the verdict on. Build ignores that verdict and judges by the finished
// pipelines instead; Prepare uses it to skip Build when there is no render pass.
bool Check(VkResult result, int line, const char* function)
{
    if (result != VK_SUCCESS)
        VulkanTools::LogVkResult(result, __FILE__, line, function);
    return result == VK_SUCCESS;
}

} // namespace

std::atomic<int> VideoPipelines::liveCount_{0};

VideoPipelines::VideoPipelines(std::shared_ptr<Device> device, VkFormat format, RenderSettingsType type)
    : device(std::move(device)), format(format), type(type)
{
    // Copying is deleted, so each increment is matched by one decrement in the destructor. The
    // counter is atomic because a worker also holds the set and may be the one to let go last.
    ++liveCount_;
}

VideoPipelines::~VideoPipelines()
{
    --liveCount_;
    // Build refuses to start under the same condition, so there is nothing to destroy here.
    if (!device || !device->deviceFunctions)
        return;
    QVulkanDeviceFunctions* f = device->deviceFunctions;
    const VkDevice d = device->logicalDevice;
    // Vulkan ignores null handles in its destroy calls, so a set whose build stopped halfway goes
    // through the same list as a complete one.
    f->vkDestroyPipeline(d, framePipeline, nullptr);
    f->vkDestroyPipeline(d, passPipeline, nullptr);
    f->vkDestroyPipeline(d, fillPipeline, nullptr);
    f->vkDestroyPipelineLayout(d, framePipelineLayout, nullptr);
    f->vkDestroyPipelineLayout(d, fillPipelineLayout, nullptr);
    f->vkDestroyDescriptorSetLayout(d, settingsSetLayout, nullptr);
    f->vkDestroyDescriptorSetLayout(d, frameSetLayout, nullptr);
}

bool VideoPipelines::Build(VkRenderPass pass)
{
    if (!device || !device->deviceFunctions || pass == VK_NULL_HANDLE)
        return false;
    QVulkanDeviceFunctions* f = device->deviceFunctions;
    const VkDevice d = device->logicalDevice;

    // The dynamic type leaves the offset into the settings buffer to be given when the set is
    // bound.
    const VkDescriptorSetLayoutBinding settingsBinding{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1,
                                                       VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    VkDescriptorSetLayoutBinding frameBindings[3];
    for (uint32_t i = 0; i < 3; ++i)
        frameBindings[i] = {i, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    VkDescriptorSetLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    layoutInfo.bindingCount = 1;
    layoutInfo.pBindings = &settingsBinding;
    Check(f->vkCreateDescriptorSetLayout(d, &layoutInfo, nullptr, &settingsSetLayout), __LINE__, "Build");
    // RGB8 frames sample one image and the other kinds three. With a count of 1 only the first
    // element of frameBindings is read.
    layoutInfo.bindingCount = type == kRenderSettingsRGB8 ? 1 : 3;
    layoutInfo.pBindings = frameBindings;
    Check(f->vkCreateDescriptorSetLayout(d, &layoutInfo, nullptr, &frameSetLayout), __LINE__, "Build");
    const VkDescriptorSetLayout frameLayouts[2] = {settingsSetLayout, frameSetLayout};
    VkPipelineLayoutCreateInfo pipelineLayoutInfo{};
    pipelineLayoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pipelineLayoutInfo.setLayoutCount = 2;
    pipelineLayoutInfo.pSetLayouts = frameLayouts;
    Check(f->vkCreatePipelineLayout(d, &pipelineLayoutInfo, nullptr, &framePipelineLayout), __LINE__, "Build");
    // Reuses the array above with a count of 1, so the background sees only set 0, the settings.
    // Both layouts agree on set 0, which lets a settings set bound for one stay bound for the
    // other.
    pipelineLayoutInfo.setLayoutCount = 1;
    Check(f->vkCreatePipelineLayout(d, &pipelineLayoutInfo, nullptr, &fillPipelineLayout), __LINE__, "Build");

    // The modules are needed only while the pipelines are made.
    const std::string path = kShaderPath;
    const VkShaderModule vertex = VulkanTools::LoadShaderModule(device.get(), path + "VideoFrame.vert.spv");
    const VkShaderModule fill = VulkanTools::LoadShaderModule(device.get(), path + "VideoFrameFillBackground.frag.spv");
    const char* name = FragmentShader(type);
    const VkShaderModule fragment = name ? VulkanTools::LoadShaderModule(device.get(), path + name) : VK_NULL_HANDLE;
    // A frame kind without a shader fails here too, as a failed creation.
    const auto make = [&](VkPipelineLayout layout, VkShaderModule module, VkPipeline& pipeline,
                          std::optional<bool> convertsColor) {
        Check(VulkanTools::CreateQuadPipeline(device.get(), VK_NULL_HANDLE, layout, pass, vertex, module,
                                              VulkanTools::QuadBlend::Replace, true, {}, pipeline, convertsColor),
              __LINE__, "CreateRasterPipeline");
    };
    // These two share layout and fragment module and differ only in the colour conversion flag, so
    // the same descriptor sets fit both. The background passes no flag at all.
    make(framePipelineLayout, fragment, framePipeline, true);
    make(framePipelineLayout, fragment, passPipeline, false);
    make(fillPipelineLayout, fill, fillPipeline, std::nullopt);
    // Finished pipelines do not need their modules. The fragment module may be null here, which
    // the call accepts.
    for (VkShaderModule module : {vertex, fill, fragment})
        f->vkDestroyShaderModule(d, module, nullptr);
    return IsComplete();
}

VideoPipelineStore* VideoPipelineStore::Of(VulkanRenderHost* host)
{
    RenderHooks* hooks = host ? host->GetRenderHooks() : nullptr;
    if (!hooks)
        return nullptr;
    if (auto* store = hooks->findChild<VideoPipelineStore*>(QString(), Qt::FindDirectChildrenOnly))
        return store;
    // The hooks become the parent and so the owner: callers must not delete the store, and the
    // next call finds it as their child.
    return new VideoPipelineStore(host, hooks);
}

VideoPipelineStore::VideoPipelineStore(VulkanRenderHost* host, QObject* parent) : QObject(parent), host_(host) {}

VideoPipelineStore::~VideoPipelineStore()
{
    // A worker still building holds the device: it finishes before the window's objects go.
    for (const Entry& entry : entries_)
        entry.built.wait();
}

// The pointer leads into the vector and is good only until an entry is added or removed. At most
// one entry matches, because Prepare adds none when one is found and Get removes a rejected one
// first.
VideoPipelineStore::Entry* VideoPipelineStore::Find(const std::shared_ptr<Device>& device, VkFormat format,
                                                    RenderSettingsType type)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.device == device && entry.format == format && entry.type == type;
    });
    return found != entries_.end() ? &*found : nullptr;
}

void VideoPipelineStore::DropOtherDevices(const std::shared_ptr<Device>& device)
{
    std::erase_if(entries_, [&](const Entry& entry) {
        if (entry.device == device)
            return false;
        entry.built.wait();
        return true;
    });
}

void VideoPipelineStore::Prepare(RenderSettingsType type)
{
    if (!FragmentShader(type))
        return;
    std::shared_ptr<Device> device = host_->GetDevice();
    const VkFormat format = host_->GetSurfaceFormat().format;
    std::optional<std::vector<VkSubpassDependency>> dependencies = host_->GetRenderPassDependencies();
    if (!device || !device->deviceFunctions || format == VK_FORMAT_UNDEFINED || !dependencies)
        return;
    DropOtherDevices(device);
    // An entry whose build failed counts as well, so Prepare does not try again; that is left to
    // Get.
    if (Find(device, format, type))
        return;
    ++buildCount_;
    auto set = std::make_shared<VideoPipelines>(device, format, type);
    // The closure shares ownership of the set, and the set holds the device, so both outlast the
    // build whatever happens to the entry.
    auto build = [set, dependencies = std::move(*dependencies)] {
        QElapsedTimer timer;
        timer.start();
        const Device& on = *set->device;
        VkResult result = VK_SUCCESS;
        // Layouts do not count for compatibility: any final layout will do.
        const VkRenderPass pass = CreateColourRenderPass(on.deviceFunctions, on.logicalDevice, set->format,
                                                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, dependencies, &result);
        // When the pass could not be made, Build is skipped and the set keeps its null handles,
        // which Get recognises as incomplete.
        if (Check(result, __LINE__, "Prepare") && set->Build(pass))
            LOG(Logger::Info, "Renderer", "Video pipelines of kind %d made ahead in %lld ms", int(set->type),
                timer.elapsed());
        // Pipelines stay usable after the pass they were made against is destroyed; drawing needs
        // only a compatible one.
        on.deviceFunctions->vkDestroyRenderPass(on.logicalDevice, pass, nullptr);
        return set;
    };
    entries_.push_back({device, format, type, std::async(std::launch::async, std::move(build)).share(), true});
}

std::shared_ptr<const VideoPipelines> VideoPipelineStore::Get(RenderSettingsType type, bool* madeAhead)
{
    std::shared_ptr<Device> device = host_->GetDevice();
    const VkFormat format = host_->GetSurfaceFormat().format;
    if (!device || !device->deviceFunctions)
        return nullptr;
    DropOtherDevices(device);
    if (Entry* entry = Find(device, format, type)) {
        // Blocks while the worker is still building. The copied pointer keeps the set alive even
        // if the entry is erased below.
        std::shared_ptr<VideoPipelines> set = entry->built.get();
        // An incomplete set with ahead true is dropped and built again below; with ahead false it
        // is returned as it is, since the window's own pass was already tried.
        if (set && (set->IsComplete() || !entry->ahead)) {
            if (madeAhead)
                *madeAhead = entry->ahead;
            return set;
        }
        // Made ahead and failed: the window's own pass gets its chance below.
        std::erase_if(entries_, [&](const Entry& e) { return &e == entry; });
    }
    const VkRenderPass* pass = host_->GetRenderPass();
    // No entry is stored in this case, so a later call tries again once the window has a pass.
    if (!pass || *pass == VK_NULL_HANDLE)
        return nullptr;
    ++buildCount_;
    auto set = std::make_shared<VideoPipelines>(device, format, type);
    set->Build(*pass);
    // Kept even when incomplete: the views then draw nothing, and nothing retries on every frame.
    std::promise<std::shared_ptr<VideoPipelines>> made;
    // The promise is fulfilled before the entry is stored, so waiting on this future returns at
    // once.
    made.set_value(set);
    entries_.push_back({device, format, type, made.get_future().share(), false});
    if (madeAhead)
        *madeAhead = false;
    return set;
}
