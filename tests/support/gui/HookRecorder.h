#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVulkanFunctions>
#include <array>
#include <optional>

#include "modules/Renderer/VulkanRenderHost.h"
#include "render/Device.h"

namespace Halvoren::Test {

// Listens to a render host's hooks as a video renderer would (direct connections) and writes down each
// call ("WillRender 0", "z 1", ...). Optionally fills the whole target with a colour at one layer, by
// vkCmdClearAttachments inside the pass, so a test has a known video layer beneath the QML.
class HookRecorder : public QObject {
public:
    // Without listenToTransfers it records no uploads, as a window holding only QML.
    explicit HookRecorder(VulkanRenderHost& host, bool listenToTransfers = true) : host_(host)
    {
        RenderHooks* hooks = host.GetRenderHooks();
        connect(hooks, &RenderHooks::WillRecreateSwapChainIfNeeded, this, [this] { calls << "WillRecreate"; },
                Qt::DirectConnection);
        connect(hooks, &RenderHooks::WillRender, this,
                [this](uint32_t image, bool updated) {
                    calls << QStringLiteral("WillRender %1%2").arg(image).arg(updated ? " updated" : "");
                },
                Qt::DirectConnection);
        if (listenToTransfers)
            connect(hooks, &RenderHooks::OnTransferRecording, this,
                    [this](uint32_t image, VkCommandBuffer*) { calls << QStringLiteral("transfer %1").arg(image); },
                    Qt::DirectConnection);
        connect(hooks, &RenderHooks::OnRenderPassRecording, this, &HookRecorder::RecordLayer, Qt::DirectConnection);
        connect(hooks, &RenderHooks::OnRenderPassRecordingGui, this,
                [this](uint32_t image, VkCommandBuffer*) { calls << QStringLiteral("gui %1").arg(image); },
                Qt::DirectConnection);
    }

    // The colour the layer z clears the whole target to; none: the layer draws nothing.
    void SetLayerFill(int z, std::optional<std::array<float, 4>> colour) { fills_[z] = colour; }

    QStringList calls;

private:
    void RecordLayer(uint32_t image, VkCommandBuffer* commands, int z)
    {
        calls << QStringLiteral("z %1").arg(z);
        if (z < 0 || z >= kRenderLayerCount || !fills_[z])
            return;
        VkClearAttachment clear{};
        clear.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        clear.colorAttachment = 0;
        clear.clearValue.color = {{(*fills_[z])[0], (*fills_[z])[1], (*fills_[z])[2], (*fills_[z])[3]}};
        VkClearRect rect{{{0, 0}, host_.GetSwapChainExtent()}, 0, 1};
        host_.GetDevice()->deviceFunctions->vkCmdClearAttachments(*commands, 1, &clear, 1, &rect);
        Q_UNUSED(image);
    }

    VulkanRenderHost& host_;
    std::array<std::optional<std::array<float, 4>>, kRenderLayerCount> fills_{};
};

} // namespace Halvoren::Test
