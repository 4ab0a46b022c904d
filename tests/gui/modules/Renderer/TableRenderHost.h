/*
 * Stands in for a render host with canned answers, so that code asking for formats and frames can
 * run without a GPU. One mutex and condition variable guard the gate and the query count: a format
 * query first counts itself, then sleeps until the gate is open. A test can thus close the gate,
 * wait for the count to rise, act while the query is held, and open it again. Frame requests are
 * only counted, in atomics, and draw nothing.
 */
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "modules/Renderer/VulkanRenderHost.h"

namespace Halvoren::Test {

// A window without a device for the view's unit tables: fixed supported formats and best format, and an
// optional gate that holds the conversion thread inside its format query.
class TableRenderHost : public VulkanRenderHost {
public:
    // Copied out under the mutex by the format query, but a test writes it directly, so set it
    // before another thread can query.
    std::vector<Render::VideoFrameFormat> supported{{0, ColorSpacePrimaries::BT709, TransferCharacteristic::BT709},
                                                    {0, ColorSpacePrimaries::BT709, TransferCharacteristic::IEC61966_2_1}};
    Render::VideoFrameFormat best{8, ColorSpacePrimaries::BT709, TransferCharacteristic::BT709};
    bool hdrReferenceRendering = false;

    TableRenderHost() { SetSwapChainShape({2, {640, 360}, 1.0}); }

    // While closed, a format query waits; queriesStarted counts the queries that began.
    void CloseGate()
    {
        // Holds back only queries that have yet to pass the wait; one that has passed it returns
        // its formats regardless.
        std::lock_guard lock(mutex_);
        gateOpen_ = false;
    }
    void OpenGate()
    {
        {
            std::lock_guard lock(mutex_);
            gateOpen_ = true;
        }
        // Wakes every held query, not just one. The wait has no timeout, so open the gate before
        // joining a thread that may be held or destroying the host.
        condition_.notify_all();
    }
    int QueriesStarted()
    {
        std::lock_guard lock(mutex_);
        return queriesStarted_;
    }

    std::shared_ptr<Render::Device> GetDevice() override { return nullptr; }
    // The pointer is valid but the handle behind it is null. The two queue getters below likewise
    // share one null queue.
    VkRenderPass* GetRenderPass() override { return &renderPass_; }
    VkQueue* GetGraphicsQueue() override { return &queue_; }
    VkQueue* GetTransferQueue() override { return &queue_; }
    VkSurfaceFormatKHR GetSurfaceFormat() const override
    {
        return {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    }
    Render::VideoFrameFormat GetRenderFrameFormat() const override { return best; }
    VideoColorCharacteristics GetRenderColorCharacteristics() const override { return VideoColorCharacteristics::BT709(); }
    void UpdatePreferredRenderSettings(VideoFrameController*, const WindowRenderSettings&) override {}
    float GetSDRLuminance() const override { return 100.0f; }
    float GetEDRReferenceMaximum() const override { return 1.0f; }
    bool SupportsHDRReferenceRendering() const override { return hdrReferenceRendering; }
    bool SupportsHDRToneMapping() const override { return false; }
    std::vector<Render::VideoFrameFormat> GetSupportedFrameFormats() const override
    {
        std::unique_lock lock(mutex_);
        // Counted before the wait, so a held query is already visible; the wait releases the
        // mutex, which lets QueriesStarted and OpenGate in meanwhile.
        ++queriesStarted_;
        condition_.wait(lock, [this] { return gateOpen_; });
        return supported;
    }
    Render::VideoFrameFormat GetBestFrameFormat(const VideoColorCharacteristics&) const override { return best; }
    void AddToTransferQueueBeforeRender(VkCommandBuffer, uint32_t) override {}
    void RequestRenderPassRecording(int) override {}
    // Counts the frames asked for, and those asked from another thread than the GUI thread.
    void RequestFrame() override
    {
        ++frameRequests;
        // Needs a living QCoreApplication, whose thread is taken as the GUI thread.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++foreignFrameRequests;
    }
    std::atomic<int> frameRequests{0};
    std::atomic<int> foreignFrameRequests{0};

private:
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    // Mutable, as are the condition and the count, because the format query is const.
    mutable std::mutex mutex_;
    mutable std::condition_variable condition_;
    mutable int queriesStarted_ = 0;
    bool gateOpen_ = true;
};

} // namespace Halvoren::Test
