// The video renderer on lavapipe: frames uploaded and drawn per second (staging write, texture copy, draw)
// against a plain Vulkan upload of the same planes (staging write and copies into textures, nothing else),
// the draw's own cost with tone mapping on and off, that of a BT.709 frame shown as received (the usual
// stream, drawn without conversions), and the view's conversion thread converting 2160p PQ
// to BT.709 against VideoFrameTransformer::ConvertFrame called directly. Heap allocations per frame are
// counted around the renderer's part of a frame. And what dropping a view costs the GUI thread.
// Offscreen platforms have no Vulkan: run it on an X server,
//   VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json tests/support/run-under-xvfb.sh VideoFrameRendererBenchmark
#include <QGuiApplication>
#include <QVulkanFunctions>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <thread>

#include "AllocationCounter.h"
#include "gui/modules/Renderer/TableRenderHost.h"
#include "modules/Renderer/VideoFrameController.h"
#include "render/Buffer.h"
#include "render/Device.h"
#include "render/Texture.h"
#include "render/VulkanContext.h"
#include "support/gui/OffscreenRenderHost.h"
#include "video/VideoFrameTransformer.h"
#include "video/VideoUtils.h"

using Halvoren::Bench::allocationCount;

using namespace Halvoren;

namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}};

std::shared_ptr<PlanarYUVFrameBuffer> MakeFrame(int sizeIndex, bool tenBit422, int64_t timestamp,
                                                VideoColorCharacteristics colour = VideoColorCharacteristics::BT709())
{
    const Size size = kSizes[sizeIndex];
    std::shared_ptr<PlanarYUVFrameBuffer> frame;
    if (tenBit422)
        frame = std::make_shared<YUV16FrameBuffer>(size.width, size.height, ChromaSubsampling::Subsampling422);
    else
        frame = std::make_shared<YUV8FrameBuffer>(size.width, size.height, ChromaSubsampling::Subsampling420);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    frame->colorCharacteristics = colour;
    frame->timestamp = timestamp;
    return frame;
}

std::shared_ptr<Render::Device> Device()
{
    return Render::VulkanContext::GetContext(0)->GetDevice();
}

void SetLabel(benchmark::State& state, uint64_t allocations, int64_t frames)
{
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = frames ? double(allocations) / double(frames) : 0.0;
}

// The renderer's whole frame on a host whose target is `target` pixels: take, staging write, copy, draw.
// PQ unless asReceived: the tone-mapping branch is then what the shader runs.
void RunRenderer(benchmark::State& state, VkExtent2D target, bool toneMapping, bool asReceived = false)
{
    const int sizeIndex = int(state.range(0));
    const bool tenBit = state.range(1) != 0;
    auto device = Device();
    if (!device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    Test::OffscreenRenderHost host(device, target, 1);
    VideoFrameController view;
    view.setWidth(target.width);
    view.setHeight(target.height);
    view.SetVulkanWindow(&host, false);
    view.SetToneMappingEnabled(toneMapping);
    view.Sync();
    VideoColorCharacteristics colour = VideoColorCharacteristics::BT709();
    if (!asReceived) {
        colour.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
        colour.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
        colour.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    }
    const std::shared_ptr<PlanarYUVFrameBuffer> frames[2] = {MakeFrame(sizeIndex, tenBit, 1, colour),
                                                            MakeFrame(sizeIndex, tenBit, 2, colour)};
    auto showFrame = [&](int i) {
        view.SetCurrentFrame(frames[i % 2]);
        while (view.GetProcessedFrameCount() == 0)
            std::this_thread::yield();
    };
    for (int i = 0; i < 3; ++i) { // set up: pipelines, textures, staging
        showFrame(i);
        host.RenderFrame(0);
    }
    uint64_t allocations = 0;
    int64_t frames_ = 0;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        showFrame(++i);
        const uint64_t before = allocationCount.load();
        state.ResumeTiming();
        host.RenderFrame(0);
        allocations += allocationCount.load() - before;
        ++frames_;
    }
    SetLabel(state, allocations, frames_);
}

// The host's own frame with no renderer listening: its two submissions, the pass and the fence wait, the
// fixed part of every renderer frame below.
void BM_HostFrame(benchmark::State& state)
{
    auto device = Device();
    if (!device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    Test::OffscreenRenderHost host(device, {16, 16}, 1);
    host.RenderFrame(0);
    uint64_t allocations = 0;
    int64_t frames_ = 0;
    for (auto _ : state) {
        const uint64_t before = allocationCount.load();
        host.RenderFrame(0);
        allocations += allocationCount.load() - before;
        ++frames_;
    }
    SetLabel(state, allocations, frames_);
}

void BM_RendererUpload(benchmark::State& state)
{
    RunRenderer(state, {16, 16}, true); // a tiny target: the draw costs next to nothing
}

void BM_RendererDraw(benchmark::State& state)
{
    const Size size = kSizes[state.range(0)];
    RunRenderer(state, {uint32_t(size.width), uint32_t(size.height)}, state.range(2) != 0);
}

void BM_RendererDrawAsReceived(benchmark::State& state)
{
    const Size size = kSizes[state.range(0)];
    RunRenderer(state, {uint32_t(size.width), uint32_t(size.height)}, false, true);
}

// The anchor: the same planes written into host-visible staging buffers and copied into textures by one
// recorded command buffer, submitted and waited for.
void BM_PlainUpload(benchmark::State& state)
{
    const int sizeIndex = int(state.range(0));
    const bool tenBit = state.range(1) != 0;
    auto device = Device();
    if (!device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    QVulkanDeviceFunctions* f = device->deviceFunctions;
    VkQueue queue = VK_NULL_HANDLE;
    f->vkGetDeviceQueue(device->logicalDevice, device->queueFamilyIndices.graphics, 0, &queue);
    // Two frames in turn, as the renderer's run hands in: the sources are not all in cache.
    const std::shared_ptr<PlanarYUVFrameBuffer> sources[2] = {MakeFrame(sizeIndex, tenBit, 1),
                                                             MakeFrame(sizeIndex, tenBit, 2)};
    const std::shared_ptr<PlanarYUVFrameBuffer>& frame = sources[0];
    const int bytes = tenBit ? 2 : 1;
    const int chromaHeight = tenBit ? frame->height : frame->height / 2;
    const int strides[3] = {frame->GetStrideY(), frame->GetStrideU(), frame->GetStrideV()};
    const int widths[3] = {frame->width, frame->width / 2, frame->width / 2};
    const int heights[3] = {frame->height, chromaHeight, chromaHeight};
    Render::Buffer staging[3];
    Render::Texture textures[3];
    for (int p = 0; p < 3; ++p) {
        staging[p].Create(device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                          VkDeviceSize(strides[p]) * heights[p] * bytes);
        staging[p].Map();
        bool recreated = false;
        textures[p].SetUpForBuffer(staging[p].buffer, uint32_t(strides[p] * bytes), uint32_t(widths[p]),
                                   uint32_t(heights[p]), tenBit ? 10 : 8, tenBit ? VK_FORMAT_R16_UNORM : VK_FORMAT_R8_UNORM,
                                   device, recreated);
        textures[p].SetLayout(queue, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    }
    VkCommandBuffer commands = device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
    for (auto& texture : textures)
        texture.RecordCopyFromBuffer(commands);
    f->vkEndCommandBuffer(commands);
    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    f->vkCreateFence(device->logicalDevice, &fenceInfo, nullptr, &fence);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    const void* planes[2][3] = {};
    for (int i = 0; i < 2; ++i) {
        if (auto* f8 = dynamic_cast<YUV8FrameBuffer*>(sources[i].get())) {
            planes[i][0] = f8->GetDataY();
            planes[i][1] = f8->GetDataU();
            planes[i][2] = f8->GetDataV();
        } else if (auto* f16 = dynamic_cast<YUV16FrameBuffer*>(sources[i].get())) {
            planes[i][0] = f16->GetDataY();
            planes[i][1] = f16->GetDataU();
            planes[i][2] = f16->GetDataV();
        }
    }
    int64_t frames_ = 0;
    for (auto _ : state) {
        const void* const* planes8 = planes[frames_ % 2];
        for (int p = 0; p < 3; ++p) {
            if (tenBit)
                VideoUtils::CopyPlane16(static_cast<const uint16_t*>(planes8[p]), strides[p],
                                        static_cast<uint16_t*>(staging[p].mapped), strides[p], widths[p], heights[p]);
            else
                VideoUtils::CopyPlane8(static_cast<const uint8_t*>(planes8[p]), strides[p],
                                       static_cast<uint8_t*>(staging[p].mapped), strides[p], widths[p], heights[p]);
        }
        f->vkQueueSubmit(queue, 1, &submit, fence);
        f->vkWaitForFences(device->logicalDevice, 1, &fence, VK_TRUE, UINT64_MAX);
        f->vkResetFences(device->logicalDevice, 1, &fence);
        ++frames_;
    }
    SetLabel(state, 0, frames_);
    f->vkDestroyFence(device->logicalDevice, fence, nullptr);
    f->vkFreeCommandBuffers(device->logicalDevice, device->commandPool, 1, &commands);
}

VideoColorCharacteristics PQ()
{
    VideoColorCharacteristics pq;
    pq.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    pq.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    pq.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    return pq;
}

// 2160p 10-bit PQ to BT.709 on the view's conversion thread, frame by frame.
void BM_ConversionThread(benchmark::State& state)
{
    VideoFrameTransformer::CreateThreadPool();
    Test::TableRenderHost host; // lists BT.709 only: PQ is converted to its best format, BT.709
    VideoFrameController view;
    view.SetVulkanWindow(&host, false);
    const auto frame = MakeFrame(1, true, 1, PQ());
    auto convertOne = [&] {
        view.SetCurrentFrame(frame);
        std::optional<VideoFrameController::FrameInfo> info;
        while (!(info = view.ConsumeProcessedFrame()))
            std::this_thread::yield();
        return info;
    };
    convertOne();
    int64_t frames_ = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convertOne());
        ++frames_;
    }
    SetLabel(state, 0, frames_);
}

void BM_TransformerAlone(benchmark::State& state)
{
    VideoFrameTransformer::CreateThreadPool();
    VideoFrameTransformer transformer;
    const auto frame = MakeFrame(1, true, 1, PQ());
    const VideoColorCharacteristics target = VideoFrameController::GetConversionTarget(
        {8, ColorSpacePrimaries::BT709, TransferCharacteristic::BT709});
    int64_t frames_ = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(transformer.ConvertFrame(frame, frame->width, frame->height, frame->GetFormat(), target));
        ++frames_;
    }
    SetLabel(state, 0, frames_);
}

// A view dropped on the GUI thread, as tiles and previews go with the room's streams: its conversion
// thread, by then waiting for a picture, joined. The view is made, and left to reach that wait,
// outside the timing.
void BM_ViewDropped(benchmark::State& state)
{
    VideoFrameTransformer::CreateThreadPool();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<VideoFrameController>();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
        view.reset();
    }
}

} // namespace

// Arguments: size (0 1080p, 1 2160p), format (0 8-bit 4:2:0, 1 10-bit 4:2:2)[, tone mapping].
BENCHMARK(BM_PlainUpload)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererUpload)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererDraw)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererDrawAsReceived)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConversionThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransformerAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewDropped)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Render::VulkanContext::DestroyAllContexts();
    return 0;
}
