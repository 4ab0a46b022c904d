#pragma once

#include <QSize>
#include <QUrl>
#include <QWindow>

#include <memory>

#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "support/WaitFor.h"
#include "support/gui/OffscreenRenderHost.h"
#include "windows/VulkanWindow/VulkanWindow.h"

namespace Halvoren::Test {

// A QML document drawn by the window's own path onto the offscreen render host, as the frame-time
// benchmarks set it up. The members go in reverse order: the scene before its render control, then
// the window and the host.
struct OffscreenQmlScene {
    OffscreenQmlScene(std::shared_ptr<Render::Device> device, QSize size, uint32_t images, const char* document)
        : host(std::move(device), {uint32_t(size.width()), uint32_t(size.height())}, images)
    {
        host.SetQmlReady(true);
        window.resize(size);
        control = std::make_shared<QmlVulkanRenderControl>(&window);
        scene = std::make_shared<VulkanQmlOffscreenRenderer>(QUrl::fromLocalFile(QString::fromUtf8(document)), control,
                                                             &host);
        scene->InitQml();
    }
    // Whether the document's root item came.
    bool Loaded() { return WaitFor([&] { return bool(scene->GetRootItem()); }); }

    OffscreenRenderHost host;
    QWindow window;
    std::shared_ptr<QmlVulkanRenderControl> control;
    std::shared_ptr<VulkanQmlOffscreenRenderer> scene;
};

} // namespace Halvoren::Test
