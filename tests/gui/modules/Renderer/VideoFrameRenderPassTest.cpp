// Where a view's frame lands: fit, fill and stretch, the clip's scissor, and the largest drawn size.
#include <gtest/gtest.h>

#include "modules/Renderer/VideoFrameRenderPass.h"

TEST(VideoFrameGeometry, ScaleFrameIntoRect)
{
    const QRectF rect(10, 20, 400, 300);
    // Fit scales by the smaller ratio: 1600 x 900 into 400 x 300 gives min(0.25, 0.333), so 400 x
    // 225, and half of the 75 left over moves y from 20 to 57.5. Fill takes the larger ratio,
    // 533.3 x 300, hanging over by 66.7 on either side. A tall frame under fill is not centred: y
    // stays 20 and the extra 500 falls below. An empty frame has no ratio to keep, so the whole
    // rect is expected.
    const struct {
        const char* what;
        QSizeF frame;
        FrameScaleMode mode;
        QRectF expected;
    } cases[] = {
        {"wide frame, fit: bars above and below", {1600, 900}, kFrameScaleModeFit, {10, 57.5, 400, 225}},
        {"tall frame, fit: bars left and right", {300, 600}, kFrameScaleModeFit, {135, 20, 150, 300}},
        {"wide frame, fill: centred, cut left and right", {1600, 900}, kFrameScaleModeFill,
         {10 - (533.3333333333334 - 400) / 2, 20, 533.3333333333334, 300}},
        {"tall frame, fill: top edge kept, cut below", {300, 600}, kFrameScaleModeFill, {10, 20, 400, 800}},
        {"stretch", {1600, 900}, kFrameScaleModeStretch, rect},
        {"same aspect ratio", {800, 600}, kFrameScaleModeFit, rect},
        {"empty frame", {0, 0}, kFrameScaleModeFill, rect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF result = Utils::ScaleFrameIntoRect(c.frame, rect, c.mode);
        // A scale of 1/3 has no exact binary value, so the results are compared with a tolerance.
        EXPECT_NEAR(result.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(result.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(result.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(result.height(), c.expected.height(), 1e-9);
    }
}

TEST(VideoFrameGeometry, ScissorFollowsTheClip)
{
    VideoFrameRenderPassRecordingTargetParameters target;
    target.x = 10;
    target.y = 20;
    target.width = 100;
    target.height = 50;
    // The clip is relative to the target: its origin is added first, then the ratio applied. In
    // the halves case x is (10 + 0.25) * 2 = 20.5, giving 21, and the width 100.5 gives 101; the
    // size is rounded by itself, not taken from rounded edges. Off the left, 10 - 30 = -20 is cut
    // to 0 and the width shrinks by the same 20 to 80.
    const struct {
        const char* what;
        float clipX, clipY, clipWidth, clipHeight;
        float dpr;
        VkRect2D scissor; // width 0: no draw
    } cases[] = {
        {"whole item", 0, 0, 100, 50, 1, {{10, 20}, {100, 50}}},
        {"whole item at ratio 2", 0, 0, 100, 50, 2, {{20, 40}, {200, 100}}},
        {"halves round away from zero", 0.25f, 0.25f, 50.25f, 20.25f, 2, {{21, 41}, {101, 41}}},
        {"clipped off the left and top", -30, -40, 100, 50, 1, {{0, 0}, {80, 30}}},
        {"clip entirely off the window", -200, 0, 100, 50, 1, {{0, 0}, {0, 0}}},
        {"empty clip", 0, 0, 0, 50, 1, {{0, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target.clipX = c.clipX;
        target.clipY = c.clipY;
        target.clipWidth = c.clipWidth;
        target.clipHeight = c.clipHeight;
        const auto draw = MakeVideoFrameDraw(PhysicalTargetRect(target, c.dpr), target, c.dpr);
        // With nothing left to draw the result is empty rather than a draw with a zero scissor, so
        // there are no fields to compare.
        if (c.scissor.extent.width == 0) {
            EXPECT_FALSE(draw);
            continue;
        }
        ASSERT_TRUE(draw);
        EXPECT_EQ(draw->scissor.offset.x, c.scissor.offset.x);
        EXPECT_EQ(draw->scissor.offset.y, c.scissor.offset.y);
        EXPECT_EQ(draw->scissor.extent.width, c.scissor.extent.width);
        EXPECT_EQ(draw->scissor.extent.height, c.scissor.extent.height);
        // The viewport keeps the whole target whatever the clip is; cutting is left to the
        // scissor. A viewport that shrank with the clip would squeeze the picture instead of
        // cropping it.
        EXPECT_FLOAT_EQ(draw->viewport.x, 10 * c.dpr);
        EXPECT_FLOAT_EQ(draw->viewport.width, 100 * c.dpr);
    }
    EXPECT_FALSE(MakeVideoFrameDraw(QRectF(0, 0, 0, 10), target, 1));
}

// The bars behind a frame are drawn only where the frame leaves pixels of its target uncovered; a
// background left out where a pixel of it would show is a hole in the picture.
TEST(VideoFrameGeometry, BackgroundOnlyWhereTheFrameLeavesPixels)
{
    // What counts is pixel centres, not exact edges. The fractional tile leaves about 0.001 of a
    // pixel free above and below, which holds no centre. The 639 wide frame becomes 319.5 wide and
    // spans 0.55 to 320.05, so the centres at 0.5 and 320.5 stay uncovered. For the clipped bars
    // the frame spans 40 to 280: a clip from 40 hides them, one from 20 shows 20 pixels of the
    // left bar.
    const struct {
        const char* what;
        QSizeF frame;
        QRectF target;
        FrameScaleMode mode;
        QRectF clip; // in the target's coordinates; empty: the whole target
        bool hidden;
    } cases[] = {
        {"same shape", {640, 360}, {10, 20, 320, 180}, kFrameScaleModeFit, {}, true},
        {"same shape, fractional tile", {640, 360}, {225.33f, 94, 213.33f, 120}, kFrameScaleModeFit, {}, true},
        {"narrower frame: bars left and right", {480, 360}, {0, 0, 320, 180}, kFrameScaleModeFit, {}, false},
        {"wider frame: bars above and below", {640, 200}, {0, 0, 320, 180}, kFrameScaleModeFit, {}, false},
        {"cropped to fill", {480, 360}, {0, 0, 320, 180}, kFrameScaleModeFill, {}, true},
        {"a sliver short of the edge takes the pixel's centre", {639, 360}, {0, 0, 320.6f, 180}, kFrameScaleModeFit, {}, false},
        {"bars clipped away", {480, 360}, {0, 0, 320, 180}, kFrameScaleModeFit, {40, 0, 240, 180}, true},
        {"bars partly clipped away", {480, 360}, {0, 0, 320, 180}, kFrameScaleModeFit, {20, 0, 260, 180}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VideoFrameRenderPassRecordingTargetParameters target;
        target.x = float(c.target.x());
        target.y = float(c.target.y());
        target.width = float(c.target.width());
        target.height = float(c.target.height());
        const QRectF clip = c.clip.isEmpty() ? QRectF(0, 0, c.target.width(), c.target.height()) : c.clip;
        target.clipX = float(clip.x());
        target.clipY = float(clip.y());
        target.clipWidth = float(clip.width());
        target.clipHeight = float(clip.height());
        const QRectF rect = PhysicalTargetRect(target, 1);
        const auto background = MakeVideoFrameDraw(rect, target, 1);
        // Both draws use the same target and so the same clip; the rect is what sets them apart,
        // the full target for the background and the scaled one for the frame.
        const auto frame = MakeVideoFrameDraw(Utils::ScaleFrameIntoRect(c.frame, rect, c.mode), target, 1);
        ASSERT_TRUE(background && frame);
        EXPECT_EQ(FrameHidesBackground(*frame, *background), c.hidden);
    }
}

TEST(VideoFrameGeometry, LargestDrawnSizeAndRecordingEquality)
{
    VideoFrameRenderPassRecordingParameters parameters;
    EXPECT_EQ(parameters.GetMaxTargetWidth(), 0);
    parameters.devicePixelRatio = 2;
    parameters.targets.push_back({0, 0, 640.7f, 100, 0, 0, 640.7f, 100, true, kFrameScaleModeFit, 1});
    parameters.targets.push_back({0, 0, 320, 360.9f, 0, 0, 320, 360.9f, false, kFrameScaleModeFit, 2});
    EXPECT_EQ(parameters.GetMaxTargetWidth(), 1280); // 640 truncated, then doubled
    EXPECT_EQ(parameters.GetMaxTargetHeight(), 720); // invisible targets count too

    VideoFrameRenderPassRecordingParameters same = parameters;
    EXPECT_EQ(same, parameters);
    // Visibility takes part in the comparison although it moves nothing, as a hidden target has to
    // lose its recorded draw.
    same.targets[1].visible = true;
    EXPECT_NE(same, parameters);
    same = parameters;
    same.targets[0].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(same, same); // a NaN never compares equal: always re-recorded
}
