#pragma once

#include <QObject>
#include <atomic>
#include <future>
#include <memory>
#include <vector>
#include <vulkan/vulkan.h>

#include "render/RenderUtils.h"

namespace Halvoren::Render {
class Device;
}
class VulkanRenderHost;

// What one frame kind is drawn with in a window: the frame and background pipelines, their layouts and
// the descriptor set layouts the views allocate their sets from. Keeps its device alive and destroys its
// objects on it when the last holder lets go; a holder that has drawn with it waits for the device first.
struct VideoPipelines {
    VideoPipelines(std::shared_ptr<Halvoren::Render::Device> device, VkFormat format,
                   Halvoren::Render::RenderSettingsType type);
    ~VideoPipelines();
    VideoPipelines(const VideoPipelines&) = delete;
    VideoPipelines& operator=(const VideoPipelines&) = delete;

    // Makes every object for a pass of this format; any thread (the device's creation calls are free-threaded).
    bool Build(VkRenderPass pass);
    bool IsComplete() const
    {
        return framePipeline != VK_NULL_HANDLE && passPipeline != VK_NULL_HANDLE && fillPipeline != VK_NULL_HANDLE;
    }
    // How many sets exist in the process (tests: none may outlive their window and views).
    static int GetLiveCount() { return liveCount_; }

    const std::shared_ptr<Halvoren::Render::Device> device;
    const VkFormat format;
    const Halvoren::Render::RenderSettingsType type;
    VkDescriptorSetLayout settingsSetLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout frameSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout framePipelineLayout = VK_NULL_HANDLE;
    VkPipelineLayout fillPipelineLayout = VK_NULL_HANDLE;
    VkPipeline framePipeline = VK_NULL_HANDLE;
    // The frame shader without its colour conversions, for frames that pass unchanged (the usual case).
    VkPipeline passPipeline = VK_NULL_HANDLE;
    VkPipeline fillPipeline = VK_NULL_HANDLE;

private:
    static std::atomic<int> liveCount_;
};

// The video pipelines of one window, shared by all its views: one set per device, pass format and frame
// kind. A set asked for ahead is built on a worker thread against a pass of the store's own, made like
// the window's (same format and dependencies, so compatible with every pass the window makes), so that a
// view's first frame finds it ready; one not asked for ahead is built when a view first needs it.
// Lives as a child of the window's render hooks and goes with them, after waiting for builds under way.
// Threads: the GUI thread calls everything; a worker touches only the set it builds, which the store
// reads once the worker's future is ready.
class VideoPipelineStore : public QObject {
    Q_OBJECT

public:
    // The store of the host's window, made on first use; null without hooks.
    static VideoPipelineStore* Of(VulkanRenderHost* host);
    ~VideoPipelineStore() override;

    // Starts building the kind's set for the window's device and pass format, unless it is built or being
    // built. Does nothing without a device, or when the window does not describe its pass.
    void Prepare(Halvoren::Render::RenderSettingsType type);
    // The kind's set for the window's device and pass format: the one built ahead (waiting for it when
    // its build is under way), or one built now against the window's pass. Null when it could not be made.
    std::shared_ptr<const VideoPipelines> Get(Halvoren::Render::RenderSettingsType type, bool* madeAhead = nullptr);
    // How many sets this store has started building (diagnostics and tests).
    int GetBuildCount() const { return buildCount_; }

private:
    struct Entry {
        std::shared_ptr<Halvoren::Render::Device> device;
        VkFormat format = VK_FORMAT_UNDEFINED;
        Halvoren::Render::RenderSettingsType type = Halvoren::Render::kRenderSettingsNone;
        std::shared_future<std::shared_ptr<VideoPipelines>> built;
        bool ahead = false;
    };

    VideoPipelineStore(VulkanRenderHost* host, QObject* parent);
    Entry* Find(const std::shared_ptr<Halvoren::Render::Device>& device, VkFormat format,
                Halvoren::Render::RenderSettingsType type);
    // Sets of a device the window no longer uses (it was lost and replaced) go, with their device.
    void DropOtherDevices(const std::shared_ptr<Halvoren::Render::Device>& device);

    VulkanRenderHost* host_;
    std::vector<Entry> entries_;
    int buildCount_ = 0;
};
