/*
 * Draws one view's video into a window's Vulkan frame, driven by the window's hooks.
 * WillRecreateSwapChainIfNeeded follows the device and takes at most one converted frame;
 * WillRender then refreshes geometry, settings and staging buffers, and rebuilds the pipelines
 * when the kind of format or the render pass changed. RecordUploads and RecordDraw write the
 * copies and the draws into a command buffer when it is recorded. Each swap chain image has its
 * own ImageResources, so updating one leaves the others' buffers alone. Recorded commands hold
 * geometry and buffer handles, so a change to either has to go through a request for new
 * recording.
 */
#include "modules/Renderer/VideoFrameVulkanRenderer.h"

#include <QElapsedTimer>
#include <QVulkanFunctions>
#include <cstring>
#include <utility>

#include "log/Logger.h"
#include "render/Device.h"
#include "render/VulkanTools.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoUtils.h"
#include "modules/Renderer/VulkanRenderHost.h"

using namespace Halvoren;
using namespace Halvoren::Render;

// Logs a failed call and carries on, so code after it must still cope with a null handle or
// pointer. The do/while makes it a single statement, which lets it stand under an if without
// braces.
#define CHECK_VK(call, function)                                                                                       \
    do {                                                                                                               \
        const VkResult result_ = (call);                                                                               \
        if (result_ != VK_SUCCESS)                                                                                     \
            VulkanTools::LogVkResult(result_, __FILE__, __LINE__, function);                                          \
    } while (false)

namespace {

// Coherent memory needs no flush after a memcpy, and the uploads below do none.
constexpr VkMemoryPropertyFlags kHostMemory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// Grows a staging buffer to at least size bytes, mapped for good; true when it was (re)created.
bool EnsureStaging(const std::shared_ptr<Device>& device, Buffer& buffer, VkDeviceSize size)
{
    // A buffer that is large enough is kept, so staging memory never shrinks when frames get
    // smaller. The caller must act on true: the old VkBuffer is gone, and recorded copies that
    // read it have to be recorded again.
    if (buffer.buffer != VK_NULL_HANDLE && buffer.size >= size)
        return false;
    buffer.Create(device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, kHostMemory, size);
    if (buffer.buffer != VK_NULL_HANDLE)
        CHECK_VK(buffer.Map(), "UploadToStaging");
    return true;
}

} // namespace

VideoFrameVulkanRenderer::VideoFrameVulkanRenderer(VideoFrameRendererSource* source) : source_(source) {}

VideoFrameVulkanRenderer::~VideoFrameVulkanRenderer()
{
    // Destroying waits for the device to go idle first. The window is then asked to record all its
    // images again, because their command buffers may still name the buffers and sets just freed.
    DestroyEverything();
    if (VulkanRenderHost* window = GetWindow())
        window->RequestRenderPassRecording(-1);
}

VulkanRenderHost* VideoFrameVulkanRenderer::GetWindow() const
{
    // Without its hooks the window counts as gone, so callers get null and not the stored pointer.
    // Ask here before each use instead of reading window_.
    return hooks_ ? window_ : nullptr;
}

void VideoFrameVulkanRenderer::SetVulkanWindow(VulkanRenderHost* window)
{
    // The second half matters when the window has gone by itself: GetWindow() is already null and
    // equals a null argument, yet window_ still holds the old pointer and has to be cleared below.
    if (window == GetWindow() && (window || !window_))
        return;
    // Without this the former window's hooks would go on calling this renderer beside the new
    // window's.
    if (hooks_)
        disconnect(hooks_, nullptr, this, nullptr);
    window_ = window;
    hooks_ = window ? window->GetRenderHooks() : nullptr;
    // A null window ends here. What was built on the old device stays until
    // WillRecreateSwapChainIfNeeded sees another device or the renderer is destroyed.
    if (!hooks_)
        return;
    sinceWindow_.start();
    // The window's pipelines for the kind the view last showed (8-bit planar before any frame, as
    // decoded remote video is), so that its first frame finds them made.
    if (VideoPipelineStore* store = VideoPipelineStore::Of(window)) {
        const PixelFormat source = source_ ? source_->GetSourceFormat() : kPixelFormatYUV8_420;
        store->Prepare(settingsType_ != kRenderSettingsNone ? settingsType_
                                                            : RenderUtils::GetSettingsTypeFromBufferFormat(source));
    }
    // Direct connections run each slot inside the emission, so the work is done before the window
    // goes on. A queued RecordUploads or RecordDraw would get its command buffer pointer after the
    // recording had moved on.
    connect(hooks_, &RenderHooks::WillRecreateSwapChainIfNeeded, this,
            &VideoFrameVulkanRenderer::WillRecreateSwapChainIfNeeded, Qt::DirectConnection);
    connect(hooks_, &RenderHooks::WillRender, this, &VideoFrameVulkanRenderer::WillRender, Qt::DirectConnection);
    // The flag is set by RecordDraw, and taking it here with exchange logs the first drawn frame
    // once, not at every present.
    connect(hooks_, &RenderHooks::Presented, this, [this] {
        if (std::exchange(firstFrameDrawnPending_, false))
            LOG(Logger::Info, "Renderer", "Video view %s: first frame drawn, %lld ms after it was given its window",
                source_ ? qPrintable(source_->DescribeForLog()) : "", sinceWindow_.elapsed());
    }, Qt::DirectConnection);
    connect(hooks_, &RenderHooks::OnTransferRecording, this, &VideoFrameVulkanRenderer::RecordUploads,
            Qt::DirectConnection);
    connect(hooks_, &RenderHooks::OnRenderPassRecording, this, &VideoFrameVulkanRenderer::RecordDraw,
            Qt::DirectConnection);
}

void VideoFrameVulkanRenderer::SetAdditionalRenderTarget(const VideoFrameRenderTarget& target)
{
    // Guards the copy that UpdateRecordingParameters takes. Nothing is redrawn from here: the new
    // target counts from the next WillRender.
    std::lock_guard lock(renderTargetMutex_);
    additionalRenderTarget_ = target;
}

VideoFrameFormat VideoFrameVulkanRenderer::GetFrameFormat() const
{
    if (VulkanRenderHost* window = GetWindow())
        return window->GetRenderFrameFormat();
    return {};
}

VideoColorCharacteristics VideoFrameVulkanRenderer::GetColorCharacteristics() const
{
    if (VulkanRenderHost* window = GetWindow())
        return window->GetRenderColorCharacteristics();
    return VideoColorCharacteristics::BT709();
}

float VideoFrameVulkanRenderer::GetSDRLuminance() const
{
    VulkanRenderHost* window = GetWindow();
    // Zero stands for having no window; UpdateRenderResources uses a fallback of its own, 100.
    return window ? window->GetSDRLuminance() : 0.0f;
}

VkBuffer VideoFrameVulkanRenderer::GetStagingBuffer(uint32_t image, int plane) const
{
    // RGB frames fill plane 0 only, so planes 1 and 2 may give a null handle for them even when
    // the image exists.
    if (image >= images_.size() || !images_[image] || plane < 0 || plane > 2)
        return VK_NULL_HANDLE;
    return images_[image]->staging[plane].buffer;
}

// An index within images_ marks that image and any other value marks them all: with three images,
// 1 marks one, while -1 and 3 mark all three. A stale image has its textures set up again by
// UpdateRenderResources even if the frame's timestamp is unchanged.
void VideoFrameVulkanRenderer::MarkStale(int index)
{
    if (index >= 0 && size_t(index) < images_.size()) {
        if (images_[index])
            images_[index]->stale = true;
        return;
    }
    for (auto& image : images_) {
        if (image)
            image->stale = true;
    }
}

void VideoFrameVulkanRenderer::RequestRenderPassRecording(int index)
{
    // An index outside images_ is turned into -1 before it reaches the window, so both sides agree
    // that every image is meant.
    const bool one = index >= 0 && size_t(index) < images_.size();
    MarkStale(one ? index : -1);
    if (VulkanRenderHost* window = GetWindow())
        window->RequestRenderPassRecording(one ? index : -1);
}

void VideoFrameVulkanRenderer::RequestFrame()
{
    if (VulkanRenderHost* window = GetWindow())
        window->RequestFrame();
}

void VideoFrameVulkanRenderer::RequestVideoFrame()
{
    if (VulkanRenderHost* window = GetWindow())
        window->RequestVideoFrame(this);
}

void VideoFrameVulkanRenderer::WillRecreateSwapChainIfNeeded()
{
    VulkanRenderHost* window = GetWindow();
    std::shared_ptr<Device> device = window ? window->GetDevice() : nullptr;
    // This has to come before a frame is taken, since all the resources were made on device_. A
    // window without a device gives null here, which also tears them down.
    if (device != device_) {
        // A lost device was replaced: what was made on the old one goes with it.
        DestroyEverything();
        device_ = std::move(device);
    }
    if (!source_)
        return;
    std::optional<VideoFrameRendererSource::FrameInfo> info = source_->ConsumeProcessedFrame();
    // With nothing new, currentFrame_ stays and a repaint of the window draws the same picture
    // again.
    if (!info || !info->frame)
        return;
    if (!currentFrame_ && sinceWindow_.isValid()) {
        LOG(Logger::Info, "Renderer", "Video view: first frame %lld ms after it was given its window",
            sinceWindow_.elapsed());
        // Said when the window's frame that draws it (a target shown) goes to the screen.
        firstFrameUndrawn_ = true;
    }
    // The frame is held beyond its first drawing because each swap chain image copies it into its
    // own staging buffers, some of them only in later window frames.
    currentFrame_ = info->frame;
    // Tells WillRender that this is a new picture and not a repaint of the old one.
    frameShownPending_ = true;
    // One frame a window frame: the ones still queued want the next.
    if (source_->GetProcessedFrameCount() > 0)
        RequestFrame();
    if (window) {
        WindowRenderSettings settings;
        // Bit depth and colour are those of the frame as received. The frame in currentFrame_ may
        // already be converted, and its own values would describe the result of the window's
        // choice, not the source.
        settings.bitDepth = info->bitDepth;
        settings.colorCharacteristics = info->colorCharacteristics;
        settings.toneMappingEnabled = source_->IsToneMappingEnabled();
        source_->OfferRenderSettings(*window, settings);
    }
    Q_EMIT FrameChanged();
}

void VideoFrameVulkanRenderer::WillRender(uint32_t fbIndex, bool isRenderPassUpdated)
{
    if (!device_ || !currentFrame_)
        return;
    // Ticks on every pass with a frame, while the display rate ticks only for new pictures: 60
    // window frames showing 30 new pictures count 60 and 30.
    renderPassRate_ = renderPassRateCounter_.Tick();
    const bool newPicture = std::exchange(frameShownPending_, false);
    if (newPicture)
        displayFrameRate_ = displayFrameRateCounter_.Tick();
    // Must run before the damage is worked out, which reads the target rectangles from
    // recordingParameters_.
    UpdateRecordingParameters();
    // Where the new picture is drawn changed in the window; a host drawing only what changed redraws it.
    if (newPicture && hooks_) {
        // The whole target is reported, not just the frame's rectangle, so bars around a picture
        // of another shape are redrawn too.
        for (const auto& target : recordingParameters_.targets)
            if (target.visible)
                if (const auto draw = MakeVideoFrameDraw(PhysicalTargetRect(target, recordingParameters_.devicePixelRatio),
                                                         target, recordingParameters_.devicePixelRatio))
                    hooks_->AddDamage(draw->scissor);
    }
    const RenderSettingsType type = RenderUtils::GetSettingsTypeFromBufferFormat(currentFrame_->GetFormat());
    // Pipelines are made for one render pass and one kind of format. While both stay the same,
    // only this image's settings and planes are refreshed; otherwise everything is rebuilt.
    // DestroyEverything resets the type to kRenderSettingsNone, which brings the next frame to the
    // rebuild.
    if (!isRenderPassUpdated && type == settingsType_) {
        UpdateRenderResources(fbIndex, false);
        return;
    }
    BuildPipelines(type, fbIndex);
}

// Gathers the geometry the command buffers depend on and asks for new recording only if it differs
// from the last. The caller must have checked currentFrame_, which is read here without a test.
void VideoFrameVulkanRenderer::UpdateRecordingParameters()
{
    std::array<VideoFrameRenderTarget, 2> targets;
    {
        // The lock covers only the copy, so it is not held during the calls into the items below.
        std::lock_guard lock(renderTargetMutex_);
        targets[0] = additionalRenderTarget_;
    }
    if (source_)
        targets[1] = source_->GetRenderTarget();
    // Built in a kept buffer: a frame of unchanged geometry allocates nothing.
    VideoFrameRenderPassRecordingParameters& parameters = nextRecordingParameters_;
    parameters.frameWidth = float(currentFrame_->width);
    parameters.frameHeight = float(currentFrame_->height);
    parameters.devicePixelRatio = 1.0f;
    if (VulkanRenderHost* window = GetWindow())
        parameters.devicePixelRatio = float(window->GetDevicePixelRatio());
    parameters.targets.clear();
    for (const VideoFrameRenderTarget& target : targets) {
        QQuickItem* item = target.item;
        // An item that is unset or already deleted drops out of the list, which makes the
        // parameters differ and so takes its draw out of the command buffers.
        if (!item)
            continue;
        const QPointF origin = item->mapToScene(QPointF(0, 0));
        const QRectF clip = item->clipRect();
        // The values follow the field order of VideoFrameRenderPassRecordingTargetParameters;
        // eight floats in a row mean that the compiler would not notice two of them swapped.
        parameters.targets.push_back({float(origin.x()), float(origin.y()), float(item->width()), float(item->height()),
                                      float(clip.x()), float(clip.y()), float(clip.width()), float(clip.height()),
                                      item->isVisible(), target.scaleMode, target.zOrder});
    }
    if (parameters == recordingParameters_)
        return;
    // Swapping instead of copying keeps both vectors' storage for the next comparison.
    std::swap(recordingParameters_, parameters);
    // Every image's command buffer has the old geometry in it, so all of them are recorded again.
    RequestRenderPassRecording(-1);
}

// Copies the current frame into one image's mapped staging buffers and returns whether any of
// these was created anew. A frame of an unexpected class returns false before stagedFrame is set,
// so it is not taken for uploaded.
bool VideoFrameVulkanRenderer::UploadToStaging(ImageResources& image)
{
    const VideoFrameBuffer& frame = *currentFrame_;
    bool recreated = false;
    if (frame.GetFormat() == kPixelFormatRGB) {
        const auto* rgb = dynamic_cast<const RGBFrameBuffer*>(&frame);
        if (!rgb || !rgb->GetBuffer())
            return false;
        // Four bytes a pixel without row padding: 1920 x 1080 takes 8,294,400 bytes. Widening to
        // VkDeviceSize first keeps the product from overflowing an int.
        const VkDeviceSize size = VkDeviceSize(frame.width) * frame.height * 4;
        recreated = EnsureStaging(device_, image.staging[0], size);
        if (image.staging[0].mapped)
            std::memcpy(image.staging[0].mapped, rgb->GetBuffer(), size);
    } else {
        const auto* planar = dynamic_cast<const PlanarYUVFrameBuffer*>(&frame);
        if (!planar)
            return false;
        const auto pixelFormat = static_cast<StreamPixelFormat>(planar->GetStreamPixelFormat());
        unsigned h = 0;
        unsigned v = 0;
        RenderUtils::GetPixelFormatChromaResolutionFactors(pixelFormat, h, v);
        const int strides[3] = {planar->GetStrideY(), planar->GetStrideU(), planar->GetStrideV()};
        // The factors are shifts: with h and v both 1, a 1920 x 1080 frame has chroma planes of
        // 960 x 540. With both 0 the chroma planes are as large as luma.
        const int widths[3] = {frame.width, frame.width >> h, frame.width >> h};
        const int heights[3] = {frame.height, frame.height >> v, frame.height >> v};
        const auto* yuv8 = dynamic_cast<const YUV8FrameBuffer*>(&frame);
        const auto* yuv16 = dynamic_cast<const YUV16FrameBuffer*>(&frame);
        if (!yuv8 && !yuv16)
            return false;
        const int sampleBytes = yuv16 ? 2 : 1;
        for (int plane = 0; plane < 3; ++plane) {
            // Strides count samples, not bytes, hence the factor: a 16-bit plane with stride 1920
            // and 1080 rows takes 4,147,200 bytes.
            const VkDeviceSize size = VkDeviceSize(heights[plane]) * strides[plane] * sampleBytes;
            if (EnsureStaging(device_, image.staging[plane], size))
                recreated = true;
            void* target = image.staging[plane].mapped;
            if (!target)
                continue;
            if (yuv8) {
                const uint8_t* source[3] = {yuv8->GetDataY(), yuv8->GetDataU(), yuv8->GetDataV()};
                // The copy keeps the source's stride, since UpdateRenderResources describes the
                // buffer to the texture by that same stride.
                VideoUtils::CopyPlane8(source[plane], strides[plane], static_cast<uint8_t*>(target), strides[plane],
                                       widths[plane], heights[plane]);
            } else {
                const uint16_t* source[3] = {yuv16->GetDataY(), yuv16->GetDataU(), yuv16->GetDataV()};
                VideoUtils::CopyPlane16(source[plane], strides[plane], static_cast<uint16_t*>(target), strides[plane],
                                        widths[plane], heights[plane]);
            }
        }
    }
    image.stagedFrame = currentFrame_;
    return recreated;
}

// Brings one swap chain image up to date in three steps: the settings block in its uniform buffer,
// the pixels in its staging buffers, and the textures that are filled from them. Each step is
// skipped when the image already holds the right data, so a repaint of an unchanged frame costs
// little. With force set, the settings and textures are gone through regardless.
void VideoFrameVulkanRenderer::UpdateRenderResources(uint32_t fbIndex, bool force)
{
    if (!device_ || !currentFrame_ || currentFrame_->width <= 0 || currentFrame_->height <= 0
        || fbIndex >= images_.size())
        return;
    if (!images_[fbIndex])
        images_[fbIndex] = std::make_unique<ImageResources>();
    ImageResources& image = *images_[fbIndex];
    const VideoFrameBuffer& frame = *currentFrame_;
    const auto* planar = dynamic_cast<const PlanarYUVFrameBuffer*>(&frame);
    if (settingsType_ == kRenderSettingsNone)
        return;
    // The YUV branches below read planar without a test, so a frame of another class must stop
    // here.
    if (settingsType_ != kRenderSettingsRGB8 && !planar)
        return;

    // Settings.
    VulkanRenderHost* window = GetWindow();
    const VideoColorCharacteristics target = GetColorCharacteristics();
    const bool toneMapping = source_ && source_->IsToneMappingEnabled();
    const float sdr = window ? window->GetSDRLuminance() : 100.0f;
    const float edr = window ? window->GetEDRReferenceMaximum() : 1.0f;
    // These three point at whichever settings struct the switch updates, so the code after it
    // serves all the kinds. Each image keeps its own copy, which lets settingsChanged tell whether
    // this image's uniform buffer is behind.
    const void* block = nullptr;
    size_t blockSize = 0;
    const ColorSpaceTransform* transform = nullptr;
    switch (settingsType_) {
    case kRenderSettingsYUV8:
        RenderUtils::UpdateRenderSettings(image.yuv8, image.settingsChanged, force, !enabled_, frame.colorCharacteristics,
                                          target, toneMapping, sdr, edr);
        block = &image.yuv8;
        blockSize = sizeof(image.yuv8);
        transform = &image.yuv8.colorSpaceTransform;
        break;
    case kRenderSettingsYUV16:
        RenderUtils::UpdateRenderSettings(image.yuv16, image.settingsChanged, force, !enabled_,
                                          static_cast<StreamPixelFormat>(planar->GetStreamPixelFormat()),
                                          frame.colorCharacteristics, target, toneMapping, sdr, edr);
        block = &image.yuv16;
        blockSize = sizeof(image.yuv16);
        transform = &image.yuv16.colorSpaceTransform;
        break;
    default:
        RenderUtils::UpdateRenderSettings(image.rgb8, image.settingsChanged, force, !enabled_, frame.colorCharacteristics,
                                          target, toneMapping, sdr, edr);
        block = &image.rgb8;
        blockSize = sizeof(image.rgb8);
        transform = &image.rgb8.colorSpaceTransform;
        break;
    }
    // RecordDraw picks the pipeline from this flag while recording, so a change shows only after
    // this image's command buffer is recorded again.
    const bool passes = RenderUtils::PassesUnchanged(*transform);
    if (passes != image.passesUnchanged) {
        image.passesUnchanged = passes;
        if (window)
            window->RequestRenderPassRecording(int(fbIndex));
    }
    if (image.settingsChanged && image.uniform.buffer != VK_NULL_HANDLE) {
        // This image draws the view otherwise now (colour, switched off): wherever it is, and the
        // window's other images will draw it anew too.
        if (hooks_)
            hooks_->DamageAll();
        const VkResult mapped = image.uniform.Map();
        if (mapped == VK_SUCCESS) {
            // The smaller of the two sizes is copied, so neither the settings struct nor the
            // buffer is overrun.
            std::memcpy(image.uniform.mapped, block, std::min<size_t>(blockSize, image.uniform.size));
            image.uniform.UnMap();
            // Cleared only after a successful write; if mapping fails, the flag stays set and the
            // next update tries again.
            image.settingsChanged = false;
        } else {
            VulkanTools::LogVkResult(mapped, __FILE__, __LINE__, "UpdateRenderResources");
        }
    }

    // The planes: this image's staging buffers take the current frame unless they hold it already.
    bool stagingRecreated = false;
    // Frames are told apart by identity. If the staged one has been freed, lock() gives null,
    // which differs from currentFrame_, so the upload runs.
    if (image.stagedFrame.lock() != currentFrame_)
        stagingRecreated = UploadToStaging(image);
    // The textures need setting up for a forced or stale image, another timestamp, or a new
    // staging buffer whose handle they do not know yet.
    const bool setUp = force || image.stale || image.frameKey != frame.timestamp || stagingRecreated;
    image.frameKey = frame.timestamp;
    image.stale = false;
    if (!setUp)
        return;

    bool recreated = false;
    std::array<Texture*, 3> planes{};
    if (settingsType_ == kRenderSettingsRGB8) {
        image.rgb.SetUpForBuffer(image.staging[0].buffer, uint32_t(frame.width), uint32_t(frame.width),
                                 uint32_t(frame.height), 8, VK_FORMAT_R8G8B8A8_UNORM, device_, recreated);
        planes = {&image.rgb, nullptr, nullptr};
    } else {
        const auto pixelFormat = static_cast<StreamPixelFormat>(planar->GetStreamPixelFormat());
        unsigned h = 0;
        unsigned v = 0;
        RenderUtils::GetPixelFormatChromaResolutionFactors(pixelFormat, h, v);
        const bool sixteen = settingsType_ == kRenderSettingsYUV16;
        const int bitDepth = RenderUtils::GetPixelFormatBitDepth(pixelFormat);
        const VkFormat format = sixteen ? VK_FORMAT_R16_UNORM : VK_FORMAT_R8_UNORM;
        const uint32_t bytes = sixteen ? 2 : 1;
        const uint32_t w = uint32_t(frame.width);
        const uint32_t hgt = uint32_t(frame.height);
        image.y.SetUpForBuffer(image.staging[0].buffer, uint32_t(planar->GetStrideY()) * bytes, w, hgt, bitDepth, format,
                               device_, recreated);
        // Chroma sizes are shifted just as in UploadToStaging; the two must agree, or the texture
        // would read rows and columns that were not copied.
        image.u.SetUpForBuffer(image.staging[1].buffer, uint32_t(planar->GetStrideU()) * bytes, w >> h, hgt >> v,
                               bitDepth, format, device_, recreated);
        image.v.SetUpForBuffer(image.staging[2].buffer, uint32_t(planar->GetStrideV()) * bytes, w >> h, hgt >> v,
                               bitDepth, format, device_, recreated);
        planes = {&image.y, &image.u, &image.v};
    }
    // New images start in an undefined layout and must be moved to the one the shaders sample
    // from. Starting from UNDEFINED lets Vulkan drop their contents, which is fine because the
    // picture comes from the staging buffers. The descriptor set then has to name the new image
    // views.
    if (recreated && window) {
        for (Texture* plane : planes) {
            if (!plane)
                continue;
            CHECK_VK(plane->SetLayout(*window->GetGraphicsQueue(), VK_IMAGE_LAYOUT_UNDEFINED,
                                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL),
                     "UpdateRenderResources");
        }
        WriteFrameSet(fbIndex);
    }
    // New images, or the copies reading other staging buffers: this image's command buffers change.
    if ((recreated || stagingRecreated) && window)
        window->RequestRenderPassRecording(int(fbIndex));
}

// Replaces everything that depends on the kind of format and the number of swap chain images:
// pipelines, uniform buffers, descriptor pool and sets. Staging buffers and textures in images_
// are kept where the image still exists. If no pipelines are obtained, no pool is made and
// RecordDraw draws nothing.
void VideoFrameVulkanRenderer::BuildPipelines(RenderSettingsType type, uint32_t fbIndex)
{
    VulkanRenderHost* window = GetWindow();
    if (!window)
        return;
    // This waits for the device to go idle, so the uniform buffers can be replaced below without
    // the GPU still reading them.
    if (settingsType_ != kRenderSettingsNone)
        DestroyPipeline();
    settingsType_ = type;
    ++pipelineBuildCount_;
    QElapsedTimer built;
    built.start();
    bool madeAhead = false;
    VideoPipelineStore* store = VideoPipelineStore::Of(window);
    pipelines_ = store ? store->Get(type, &madeAhead) : nullptr;
    const qint64 pipelinesMs = built.elapsed();
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    // The vertices are the same for every kind of format, so this buffer outlives rebuilds and
    // goes only in DestroyEverything.
    if (vertexBuffer_.buffer == VK_NULL_HANDLE)
        vertexBuffer_.Create(device_, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, kHostMemory, sizeof(RenderUtils::PLANE_VERTICES),
                             RenderUtils::PLANE_VERTICES);
    const uint32_t n = window->GetSwapChainCount();
    images_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (!images_[i])
            images_[i] = std::make_unique<ImageResources>();
        RenderUtils::CreateSettingsBuffer(device_, images_[i]->uniform, type);
        // A new uniform buffer takes the settings even when they did not change.
        images_[i]->settingsChanged = true;
    }

    // Each image needs one uniform buffer and up to three sampled planes: three images make 3 and
    // 9 descriptors. The two sets allocated per image stay within the limit of 3 * n.
    const VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, n},
                                           {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 3 * n}};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = 3 * n;
    poolInfo.poolSizeCount = 2;
    poolInfo.pPoolSizes = sizes;
    if (pipelines_)
        CHECK_VK(f->vkCreateDescriptorPool(d, &poolInfo, nullptr, &descriptorPool_), "CreateDescriptorPool");
    if (descriptorPool_ != VK_NULL_HANDLE && n > 0) {
        std::vector<VkDescriptorSetLayout> layouts(n, pipelines_->settingsSetLayout);
        VkDescriptorSetAllocateInfo allocation{};
        allocation.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        allocation.descriptorPool = descriptorPool_;
        allocation.descriptorSetCount = n;
        allocation.pSetLayouts = layouts.data();
        settingsDescriptorSets_.resize(n);
        CHECK_VK(f->vkAllocateDescriptorSets(d, &allocation, settingsDescriptorSets_.data()), "CreateDescriptorSets");
        // The allocation info is used again and still points at this vector's storage; assigning
        // the same count n does not move it.
        layouts.assign(n, pipelines_->frameSetLayout);
        frameDescriptorSets_.resize(n);
        CHECK_VK(f->vkAllocateDescriptorSets(d, &allocation, frameDescriptorSets_.data()), "CreateDescriptorSets");
        for (uint32_t i = 0; i < n; ++i) {
            // On a rebuild the textures may already exist and are bound to the new set here. On a
            // first build there are none, and UpdateRenderResources writes the set once it has
            // made them.
            WriteFrameSet(i);
            WriteSettingsSet(i);
        }
    }
    // This image shows the frame now; the others are set up when they come up (they are stale).
    UpdateRenderResources(fbIndex, true);
    // Until this is set, RecordDraw records nothing for the view.
    pipelineCreated_ = true;
    if (pipelineBuildCount_ == 1)
        LOG(Logger::Info, "Renderer",
            "Video view: pipelines built in %lld ms (pipelines %lld ms, %s), %lld ms after it was given its window",
            built.elapsed(), pipelinesMs, madeAhead ? "made ahead" : "made now",
            sinceWindow_.isValid() ? sinceWindow_.elapsed() : -1);
    // Also marks every image stale, so each one refreshes its textures the next time it comes up.
    RequestRenderPassRecording(-1);
}

void VideoFrameVulkanRenderer::WriteFrameSet(uint32_t index)
{
    if (index >= frameDescriptorSets_.size() || index >= images_.size() || !images_[index])
        return;
    const ImageResources& image = *images_[index];
    std::vector<VkDescriptorImageInfo> infos;
    // An RGB frame is one texture and a YUV frame three, and the write's descriptor count follows
    // from that. The binding and array element stay 0 from the zeroed struct.
    if (settingsType_ == kRenderSettingsRGB8)
        infos = {image.rgb.GetDescriptor()};
    else
        infos = {image.y.GetDescriptor(), image.u.GetDescriptor(), image.v.GetDescriptor()};
    for (const VkDescriptorImageInfo& info : infos) {
        if (info.imageView == VK_NULL_HANDLE)
            return; // nothing set up yet: written once the textures exist
    }
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = frameDescriptorSets_[index];
    write.descriptorCount = uint32_t(infos.size());
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    // Only a pointer is stored, so infos must live until the update call below has returned.
    write.pImageInfo = infos.data();
    device_->deviceFunctions->vkUpdateDescriptorSets(device_->logicalDevice, 1, &write, 0, nullptr);
}

void VideoFrameVulkanRenderer::WriteSettingsSet(uint32_t index)
{
    if (index >= settingsDescriptorSets_.size() || !images_[index] || images_[index]->uniform.buffer == VK_NULL_HANDLE)
        return;
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = settingsDescriptorSets_[index];
    write.descriptorCount = 1;
    // The dynamic kind takes its offset when the set is bound; RecordDraw passes 0 there, as each
    // image has a whole buffer to itself.
    write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    write.pBufferInfo = &images_[index]->uniform.descriptor;
    device_->deviceFunctions->vkUpdateDescriptorSets(device_->logicalDevice, 1, &write, 0, nullptr);
}

// Records the copies from staging buffers to textures. Vulkan forbids such copies inside a render
// pass, which is why they have a hook apart from the draws. The commands name buffers, not pixels,
// so they can serve later frames of the same size with only the staging contents changed.
void VideoFrameVulkanRenderer::RecordUploads(uint32_t fbIndex, VkCommandBuffer* cmdBuffer)
{
    if (!device_ || !cmdBuffer || fbIndex >= images_.size() || !images_[fbIndex])
        return;
    ImageResources& image = *images_[fbIndex];
    if (settingsType_ == kRenderSettingsRGB8) {
        image.rgb.RecordCopyFromBuffer(*cmdBuffer);
    } else if (settingsType_ != kRenderSettingsNone) {
        image.y.RecordCopyFromBuffer(*cmdBuffer);
        image.u.RecordCopyFromBuffer(*cmdBuffer);
        image.v.RecordCopyFromBuffer(*cmdBuffer);
    }
}

// Records the draws of one layer: the window passes the layer as order, and targets with another
// zOrder wait for their own call. Nothing is recorded until the pipelines and the descriptor sets
// exist.
void VideoFrameVulkanRenderer::RecordDraw(uint32_t fbIndex, VkCommandBuffer* cmdBuffer, int order)
{
    if (!pipelineCreated_ || !device_ || !currentFrame_ || !cmdBuffer || fbIndex >= settingsDescriptorSets_.size()
        || !pipelines_ || pipelines_->framePipeline == VK_NULL_HANDLE)
        return;
    const VideoPipelines& pipelines = *pipelines_;
    // The simpler pipeline is used only if this image's settings leave colours unchanged and that
    // pipeline was made; otherwise the general one draws the frame.
    const bool passes = fbIndex < images_.size() && images_[fbIndex] && images_[fbIndex]->passesUnchanged
        && pipelines.passPipeline != VK_NULL_HANDLE;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkCommandBuffer cb = *cmdBuffer;
    // Ratio and frame size come from the compared parameters, not from the live window or frame,
    // so that UpdateRecordingParameters notices whenever a recording is out of date.
    const float dpr = recordingParameters_.devicePixelRatio;
    const QSizeF frameSize(recordingParameters_.frameWidth, recordingParameters_.frameHeight);
    bool bound = false;
    const uint32_t dynamicOffset = 0;
    auto draw = [&](const VideoFrameDraw& d) {
        // ClipScissor may change the rectangle, so it works on a copy; false means that nothing is
        // left to draw.
        VkRect2D scissor = d.scissor;
        if (hooks_ && !hooks_->ClipScissor(scissor))
            return;
        f->vkCmdSetViewport(cb, 0, 1, &d.viewport);
        f->vkCmdSetScissor(cb, 0, 1, &scissor);
        f->vkCmdDraw(cb, 4, 1, 0, 0);
    };
    for (const auto& target : recordingParameters_.targets) {
        if (target.zOrder != order || !target.visible)
            continue;
        // The vertex buffer is bound on the first visible target, so a layer without any adds no
        // commands.
        if (!bound) {
            const VkDeviceSize offset = 0;
            f->vkCmdBindVertexBuffers(cb, 0, 1, &vertexBuffer_.buffer, &offset);
            bound = true;
        }
        // Hands the first-frame mark on to the Presented handler, which logs it once the frame has
        // been shown.
        if (std::exchange(firstFrameUndrawn_, false))
            firstFrameDrawnPending_ = true;
        const QRectF rect = PhysicalTargetRect(target, dpr);
        // The scaled frame gives the viewport and the target's clip the scissor, so a picture
        // scaled beyond its target is cut at the clip and does not spill over its neighbours.
        const std::optional<VideoFrameDraw> frameDraw =
            MakeVideoFrameDraw(Utils::ScaleFrameIntoRect(frameSize, rect, target.scaleMode), target, dpr);
        const std::optional<VideoFrameDraw> background = MakeVideoFrameDraw(rect, target, dpr);
        // The bars of a fitted frame; a frame that covers its whole target (the same shape, or cropped
        // to fill it) leaves none, and the software driver's cost is per pixel drawn.
        if (target.scaleMode != kFrameScaleModeStretch && pipelines.fillPipeline != VK_NULL_HANDLE && background
            && !(frameDraw && FrameHidesBackground(*frameDraw, *background))) {
            // The fill goes first so that the frame is drawn over it. Its shader needs no planes,
            // so only the settings set is bound.
            f->vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelines.fillPipeline);
            f->vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelines.fillPipelineLayout, 0, 1,
                                       &settingsDescriptorSets_[fbIndex], 1, &dynamicOffset);
            draw(*background);
        }
        if (!frameDraw)
            continue;
        // The order matters: settings are set 0 and the frame's textures set 1, matching the
        // framePipelineLayout they are bound with.
        const VkDescriptorSet sets[2] = {settingsDescriptorSets_[fbIndex], frameDescriptorSets_[fbIndex]};
        f->vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, passes ? pipelines.passPipeline : pipelines.framePipeline);
        f->vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelines.framePipelineLayout, 0, 2, sets, 1,
                                   &dynamicOffset);
        draw(*frameDraw);
    }
}

void VideoFrameVulkanRenderer::DestroyPipeline()
{
    if (!device_)
        return;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    // Nothing in flight may still use the sets, nor the pipelines once this view lets go of them last.
    f->vkDeviceWaitIdle(d);
    // Destroying the pool frees its sets as well, so the vectors are merely cleared. Vulkan
    // accepts a null pool here, as when none was created.
    f->vkDestroyDescriptorPool(d, descriptorPool_, nullptr);
    descriptorPool_ = VK_NULL_HANDLE;
    settingsDescriptorSets_.clear();
    frameDescriptorSets_.clear();
    pipelines_.reset();
    pipelineCreated_ = false;
}

void VideoFrameVulkanRenderer::DestroyEverything()
{
    if (!device_)
        return;
    // Either branch leaves the device idle, which must hold before the buffers and textures below
    // are freed.
    if (pipelineCreated_ || settingsType_ != kRenderSettingsNone)
        DestroyPipeline();
    else
        device_->deviceFunctions->vkDeviceWaitIdle(device_->logicalDevice);
    vertexBuffer_.Destroy();
    // Buffers and images go before device_ is released, because they were created on it.
    // currentFrame_ is kept, so the picture can be drawn again on a new device without waiting for
    // another frame.
    images_.clear();
    settingsType_ = kRenderSettingsNone;
    pipelineCreated_ = false;
    device_.reset();
}
