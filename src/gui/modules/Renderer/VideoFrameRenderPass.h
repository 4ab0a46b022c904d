#pragma once

#include <QRectF>
#include <optional>
#include <vector>
#include <vulkan/vulkan.h>

#include "Utils.h"

// What a renderer's recorded render pass was built from: the frame's size, the window's pixel ratio and
// every live target's place in the scene (logical pixels). A change re-records the command buffers; a new
// frame of the same geometry does not.
struct VideoFrameRenderPassRecordingTargetParameters {
    float x = 0, y = 0, width = 0, height = 0;
    // The item's clip rectangle, in item coordinates.
    float clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    bool visible = false;
    FrameScaleMode scaleMode = kFrameScaleModeFit;
    int zOrder = 0;

    // Floats by ==, so a NaN never compares equal and always re-records.
    bool operator==(const VideoFrameRenderPassRecordingTargetParameters&) const = default;
};

struct VideoFrameRenderPassRecordingParameters {
    float frameWidth = 0, frameHeight = 0;
    float devicePixelRatio = 1.0f;
    std::vector<VideoFrameRenderPassRecordingTargetParameters> targets;

    bool operator==(const VideoFrameRenderPassRecordingParameters&) const = default;

    // The largest target size over every target (any layer, visible or not), times the pixel ratio.
    int GetMaxTargetWidth() const;
    int GetMaxTargetHeight() const;
};

// One draw of a target: the viewport (the frame's place, in physical pixels) and the scissor (the
// target's clip). Empty when nothing would be drawn.
struct VideoFrameDraw {
    VkViewport viewport;
    VkRect2D scissor;
};

// The target's rectangle in physical pixels.
QRectF PhysicalTargetRect(const VideoFrameRenderPassRecordingTargetParameters& target, float devicePixelRatio);
std::optional<VideoFrameDraw> MakeVideoFrameDraw(const QRectF& viewportRect,
                                                 const VideoFrameRenderPassRecordingTargetParameters& target,
                                                 float devicePixelRatio);

// Whether the frame's draw covers every pixel the background's draw would: then the background (the
// black bars of a fitted frame) has nothing to show and is not drawn. Pixels count as a rasteriser
// takes them, by their centres, inside each draw's viewport and scissor.
bool FrameHidesBackground(const VideoFrameDraw& frame, const VideoFrameDraw& background);
