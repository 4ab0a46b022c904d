#pragma once

#include <QPointer>
#include <vector>

#include "modules/Renderer/VulkanRenderHost.h"

class VideoFrameController;

// Settles a window on one render format among the wishes of the views it shows: the view that controls
// render settings first, then the most demanding transfer (linear, log, PQ, HLG, SDR), then the widest
// primaries. HDR mastering metadata is kept only when every HDR view agrees on it, and tone mapping only
// when every view asks for it. GUI thread only (the window's render step); no locks.
class WindowRenderSettingsController {
public:
    struct RenderSettingsProvider {
        QPointer<VideoFrameController> controller;
        WindowRenderSettings settings;
        bool isRenderSettingsController = false;
    };

    // Records the view's request and returns the window's preferred settings.
    WindowRenderSettings UpdatePreferredSettings(VideoFrameController* controller, const WindowRenderSettings& settings);

    const std::vector<RenderSettingsProvider>& GetProviders() const { return providers_; }

    // The pure steps, on any list: rank (stable, best first), whether the HDR views agree on their
    // metadata, and the result of a ranked list.
    static void Rank(std::vector<RenderSettingsProvider>& providers);
    static bool HDRMetadataAgrees(const std::vector<RenderSettingsProvider>& providers);
    static WindowRenderSettings Result(const std::vector<RenderSettingsProvider>& ranked);

private:
    std::vector<RenderSettingsProvider> providers_;
    std::vector<RenderSettingsProvider> previous_;
};
