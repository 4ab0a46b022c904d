// The video pipelines a window's views share, on the offscreen render host (lavapipe, validation with
// synchronisation checks; every message fails the test): one set per window and frame kind, made ahead on
// the store's own pass and drawing in the window's, none handed to another window, none outliving the
// window and its views.
#include <algorithm>
#include <gtest/gtest.h>

#include "log/Logger.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Renderer/VideoFrameVulkanRenderer.h"
#include "modules/Renderer/VideoPipelineStore.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "support/gui/OffscreenRenderHost.h"
#include "support/gui/ValidatedVulkanTest.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// A flat BT.709 frame: 8-bit 4:2:0, or 10-bit 4:2:2 (another shader kind); codes in 8-bit steps.
std::shared_ptr<VideoFrameBuffer> Flat(bool tenBit, int y, int u, int v)
{
    std::shared_ptr<PlanarYUVFrameBuffer> frame;
    const auto fill = [](auto* data, int count, int value) { std::fill(data, data + count, value); };
    if (tenBit) {
        auto planes = std::make_shared<YUV16FrameBuffer>(8, 4, ChromaSubsampling::Subsampling422);
        planes->AllocateBuffers();
        fill(planes->GetDataY(), planes->GetStrideY() * 4, y * 4);
        fill(planes->GetDataU(), planes->GetStrideU() * 4, u * 4);
        fill(planes->GetDataV(), planes->GetStrideV() * 4, v * 4);
        frame = planes;
    } else {
        auto planes = std::make_shared<YUV8FrameBuffer>(8, 4, ChromaSubsampling::Subsampling420);
        planes->AllocateBuffers();
        fill(planes->GetDataY(), planes->GetStrideY() * 4, y);
        fill(planes->GetDataU(), planes->GetStrideU() * 2, u);
        fill(planes->GetDataV(), planes->GetStrideV() * 2, v);
        frame = planes;
    }
    frame->colorCharacteristics = VideoColorCharacteristics::BT709();
    return frame;
}

class VideoPipelineStoreTest : public ValidatedVulkanTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(VideoPipelines::GetLiveCount(), 0) << "pipelines outlived their window and views";
        ValidatedVulkanTest::TearDown();
    }

    // A stretched view over the host's columns [x, x + width).
    static std::unique_ptr<VideoFrameController> MakeView(OffscreenRenderHost& host, qreal x, qreal width)
    {
        auto view = std::make_unique<VideoFrameController>();
        view->setX(x);
        view->setWidth(width);
        view->setHeight(4);
        view->SetScaleMode(kFrameScaleModeStretch);
        view->SetVulkanWindow(&host, false);
        view->Sync();
        return view;
    }

    // Hands the frame in and renders image 0 until the renderer has taken it.
    static bool Show(OffscreenRenderHost& host, VideoFrameController& view, std::shared_ptr<VideoFrameBuffer> frame)
    {
        const size_t before = host.GetSettingsRequests().size();
        view.SetCurrentFrame(std::move(frame));
        return WaitFor([&] { return host.RenderFrame(0) && host.GetSettingsRequests().size() > before; });
    }

    static std::shared_ptr<const VideoPipelines> PipelinesOf(const VideoFrameController& view)
    {
        return view.GetRenderer() ? view.GetRenderer()->GetPipelines() : nullptr;
    }

};

} // namespace

TEST_F(VideoPipelineStoreTest, ViewsOfAWindowShareOneSetPerKindMadeOnce)
{
    OffscreenRenderHost host(device, {16, 4}, 1);
    auto left = MakeView(host, 0, 8);
    auto right = MakeView(host, 8, 8);
    VideoPipelineStore* store = VideoPipelineStore::Of(&host);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store, VideoPipelineStore::Of(&host));
    EXPECT_EQ(store->GetBuildCount(), 1) << "both views asked ahead for 8-bit: one build";

    // Made ahead on the store's own pass, drawn in the host's: white left, black right.
    ASSERT_TRUE(Show(host, *left, Flat(false, 235, 128, 128)));
    ASSERT_TRUE(Show(host, *right, Flat(false, 16, 128, 128)));
    ASSERT_TRUE(host.RenderFrame(0));
    const auto pixels = host.ReadPixels(0);
    EXPECT_NEAR(pixels[2 * 16 + 3][0], 1.0, 1e-3);
    EXPECT_NEAR(pixels[2 * 16 + 12][0], 0.0, 1e-3);
    ASSERT_NE(PipelinesOf(*left), nullptr);
    EXPECT_TRUE(PipelinesOf(*left)->IsComplete());
    EXPECT_EQ(PipelinesOf(*left), PipelinesOf(*right));
    EXPECT_EQ(store->GetBuildCount(), 1);

    // A kind nobody asked for ahead is made when a view first needs it, once for the window.
    ASSERT_TRUE(Show(host, *left, Flat(true, 235, 128, 128)));
    ASSERT_TRUE(Show(host, *right, Flat(true, 235, 128, 128)));
    EXPECT_EQ(PipelinesOf(*left)->type, Render::kRenderSettingsYUV16);
    EXPECT_EQ(PipelinesOf(*left), PipelinesOf(*right));
    EXPECT_EQ(store->GetBuildCount(), 2);
    ASSERT_TRUE(host.RenderFrame(0));
    EXPECT_NEAR(host.ReadPixels(0)[2 * 16 + 12][0], 1.0, 1e-3);

    // A new pass of the same format (a rebuilt swap chain) keeps the set.
    const auto before = PipelinesOf(*left);
    ASSERT_TRUE(host.RenderFrame(0, true));
    EXPECT_EQ(PipelinesOf(*left), before);
    EXPECT_EQ(store->GetBuildCount(), 2);
}

TEST_F(VideoPipelineStoreTest, AnotherWindowGetsItsOwn)
{
    OffscreenRenderHost first(device, {8, 4}, 1);
    OffscreenRenderHost second(device, {8, 4}, 1);
    auto a = MakeView(first, 0, 8);
    auto b = MakeView(second, 0, 8);
    ASSERT_TRUE(Show(first, *a, Flat(false, 235, 128, 128)));
    ASSERT_TRUE(Show(second, *b, Flat(false, 235, 128, 128)));
    ASSERT_NE(PipelinesOf(*a), nullptr);
    ASSERT_NE(PipelinesOf(*b), nullptr);
    EXPECT_NE(PipelinesOf(*a), PipelinesOf(*b));
    EXPECT_NE(VideoPipelineStore::Of(&first), VideoPipelineStore::Of(&second));
    EXPECT_EQ(VideoPipelineStore::Of(&first)->GetBuildCount(), 1);
    EXPECT_EQ(VideoPipelineStore::Of(&second)->GetBuildCount(), 1);
}

// Whatever goes first, the window (its store with it) or its views, and even with a build under way,
// the last one to go takes the pipelines with it (the fixture checks none is left).
TEST_F(VideoPipelineStoreTest, ClosingLeavesNoPipelines)
{
    const struct {
        const char* what;
        bool drawn;
        bool windowFirst;
    } cases[] = {
        {"window closed while the set is built", false, true},
        {"views gone, then the window, while the set is built", false, false},
        {"window closed under views that drew", true, true},
        {"views that drew gone, then the window", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = std::make_unique<OffscreenRenderHost>(device, VkExtent2D{8, 4}, 2);
        auto view = MakeView(*host, 0, 8);
        if (c.drawn) {
            ASSERT_TRUE(Show(*host, *view, Flat(false, 235, 128, 128)));
            ASSERT_TRUE(host->RenderFrame(1));
        }
        if (c.windowFirst) {
            host.reset();
            EXPECT_EQ(VideoPipelines::GetLiveCount(), c.drawn ? 1 : 0) << "only a view that drew still holds its set";
            view.reset();
        } else {
            view.reset();
            EXPECT_EQ(VideoPipelines::GetLiveCount(), 1) << "the window's store keeps the set for its next view";
            host.reset();
        }
        EXPECT_EQ(VideoPipelines::GetLiveCount(), 0);
    }
}
