#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

#include "colour/VideoColorCharacteristics.h"
#include "modules/Renderer/VideoFrameRenderTarget.h"
#include "video/VideoFrameBuffer.h"

class VulkanRenderHost;
struct WindowRenderSettings;

// What a view's renderer reads of the view it draws: the frames converted for it, where and how they are
// drawn, and the view's wish for its window's format. The view (VideoFrameController) implements it and
// owns the renderer, which so never calls up into the view itself. Threads: the GUI thread (the renderer's
// hooks run there).
class VideoFrameRendererSource {
public:
    // What the view hands its renderer per frame: the frame to draw (converted or as received), and the
    // bit depth and colour of the frame as received.
    struct FrameInfo {
        std::shared_ptr<Halvoren::VideoFrameBuffer> frame;
        int bitDepth = 0;
        Halvoren::VideoColorCharacteristics colorCharacteristics;
    };

    virtual ~VideoFrameRendererSource() = default;

    virtual std::optional<FrameInfo> ConsumeProcessedFrame() = 0;
    // How many converted frames wait for the renderer.
    virtual size_t GetProcessedFrameCount() = 0;
    virtual Halvoren::PixelFormat GetSourceFormat() const = 0;
    virtual bool IsToneMappingEnabled() const = 0;
    virtual VideoFrameRenderTarget GetRenderTarget() = 0;
    // The view in the log: its stream and whose it is, for a stream's tile; empty for other views.
    virtual QString DescribeForLog() const = 0;
    // Hands the window the view's wish for its render format, as this view's.
    virtual void OfferRenderSettings(VulkanRenderHost& window, const WindowRenderSettings& settings) = 0;
};
