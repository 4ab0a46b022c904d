// The user interface's composite over the video: the GUI shaders draw a premultiplied RGBA image with
// ONE / ONE_MINUS_SRC_ALPHA over a known video colour in a float image, once per target colour space,
// on lavapipe with validation (synchronisation included); every validation message fails the test.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <QVulkanFunctions>
#include <QVulkanInstance>
#include <gtest/gtest.h>

#include "log/Logger.h"
#include "render/Buffer.h"
#include "render/Device.h"
#include "render/RenderUtils.h"
#include "render/Texture.h"
#include "render/VulkanContext.h"
#include "render/VulkanTools.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

std::vector<std::string> validationMessages;

bool RecordValidationMessage(VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT, uint64_t, size_t, int32_t,
                             const char* layerPrefix, const char* message)
{
    if (flags & (VK_DEBUG_REPORT_ERROR_BIT_EXT | VK_DEBUG_REPORT_WARNING_BIT_EXT))
        validationMessages.push_back(std::string(layerPrefix) + ": " + message);
    return false;
}

constexpr uint32_t kWidth = 4;
constexpr uint32_t kHeight = 2;
using Pixel = std::array<float, 4>;

// --- The reference: the target table written from the standards, independent of the shader. ---

using Mat3 = std::array<std::array<double, 3>, 3>;

Mat3 Multiply(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

Mat3 Inverse(const Mat3& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r;
    r[0] = {(m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det};
    r[1] = {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det};
    r[2] = {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det};
    return r;
}

// Linear RGB to XYZ from the primaries' and white point's chromaticities.
Mat3 RGBToXYZ(std::array<double, 8> xy)
{
    auto column = [](double x, double y) { return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y}; };
    Mat3 p;
    for (int c = 0; c < 3; ++c) {
        const auto v = column(xy[2 * c], xy[2 * c + 1]);
        for (int r = 0; r < 3; ++r)
            p[r][c] = v[r];
    }
    const auto white = column(xy[6], xy[7]);
    const Mat3 inv = Inverse(p);
    std::array<double, 3> s{};
    for (int r = 0; r < 3; ++r)
        s[r] = inv[r][0] * white[0] + inv[r][1] * white[1] + inv[r][2] * white[2];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p[r][c] *= s[c];
    return p;
}

const Mat3 kBT709 = RGBToXYZ({0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290});
const Mat3 kDisplayP3 = RGBToXYZ({0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290});
const Mat3 kDCIP3 = RGBToXYZ({0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351});
const Mat3 kBT2020 = RGBToXYZ({0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290});

double SRGBToLinear(double v) { return v < 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSRGB(double v) { return v < 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
double BT709OETF(double v) { return v < 0.018 ? 4.5 * v : 1.099 * std::pow(v, 0.45) - 0.099; }
double HLGOETF(double v)
{
    return v <= 1.0 / 12 ? std::sqrt(3 * v) : 0.17883277 * std::log(12 * v - 0.28466892) + 0.55991073;
}
double PQInverseEOTF(double y)
{
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 32, c1 = 3424.0 / 4096, c2 = 2413.0 / 128, c3 = 2392.0 / 128;
    const double p = std::pow(y, m1);
    return std::pow((c1 + c2 * p) / (1 + c3 * p), m2);
}

std::array<double, 3> Expected(std::array<double, 3> srgb, uint32_t target)
{
    if (target == 0)
        return srgb;
    std::array<double, 3> linear;
    for (int c = 0; c < 3; ++c)
        linear[c] = SRGBToLinear(srgb[c]);
    auto convert = [&](const Mat3& to) {
        const Mat3 m = Multiply(Inverse(to), kBT709);
        std::array<double, 3> r{};
        for (int i = 0; i < 3; ++i)
            r[i] = std::max(0.0, m[i][0] * linear[0] + m[i][1] * linear[1] + m[i][2] * linear[2]);
        return r;
    };
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
        switch (target) {
        case 1: out[c] = BT709OETF(linear[c]); break;
        case 2: out[c] = LinearToSRGB(std::min(1.0, convert(kDisplayP3)[c])); break;
        case 3: out[c] = std::pow(std::min(1.0, convert(kDCIP3)[c]), 1 / 2.6); break;
        case 4: out[c] = convert(kBT2020)[c]; break;
        case 5: out[c] = HLGOETF(convert(kBT2020)[c] / 12); break;
        case 6: out[c] = PQInverseEOTF(convert(kBT2020)[c] * 100 / 10000); break;
        }
    }
    return out;
}

// --- The render host: an offscreen pass into a float image. ---

class GuiComposite : public testing::Test {
protected:
    void SetUp() override
    {
        Logger::SetConsoleLogLevel(Logger::Debug); // turns the validation layer on
        context = VulkanContext::GetContext(0);
        QVulkanInstance* instance = context->GetInstance();
        ASSERT_TRUE(instance->isValid());
        ASSERT_TRUE(instance->layers().contains("VK_LAYER_KHRONOS_validation"));
        instance->installDebugOutputFilter(RecordValidationMessage);
        device = context->GetDevice();
        ASSERT_TRUE(device);
        f = device->deviceFunctions;
        f->vkGetDeviceQueue(device->logicalDevice, device->queueFamilyIndices.graphics, 0, &queue);
        validationMessages.clear();
    }
    void TearDown() override
    {
        for (const std::string& message : validationMessages)
            ADD_FAILURE() << message;
        validationMessages.clear();
        device.reset();
        context.reset();
        VulkanContext::DestroyAllContexts();
    }

    // Draws the GUI image (premultiplied RGBA8, row by row from the top) over a cleared video colour.
    std::vector<Pixel> Draw(const std::vector<uint8_t>& gui, Pixel video, uint32_t target)
    {
        const VkDevice d = device->logicalDevice;
        const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        Buffer staging;
        staging.Create(device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, host, gui.size(), gui.data());
        Texture guiTexture;
        bool recreated = false;
        guiTexture.SetUpForBuffer(staging.buffer, kWidth, kWidth, kHeight, 8, VK_FORMAT_R8G8B8A8_UNORM, device, recreated);
        Buffer settingsBuffer;
        EXPECT_TRUE(RenderUtils::CreateSettingsBuffer(device, settingsBuffer, kRenderSettingsGui));
        RenderSettingsGui settings{};
        settings.colorSpaceTransform.sourceColorSpace = 0;
        settings.colorSpaceTransform.targetColorSpace = target;
        EXPECT_EQ(settingsBuffer.Map(), VK_SUCCESS);
        std::memcpy(settingsBuffer.mapped, &settings, sizeof(settings));
        settingsBuffer.UnMap();
        Buffer vertices;
        vertices.Create(device, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, host, sizeof(RenderUtils::PLANE_VERTICES),
                        RenderUtils::PLANE_VERTICES);
        Texture output;
        output.CreateOrUpdateEmpty(kWidth, kHeight, device, VK_FORMAT_R32G32B32A32_SFLOAT,
                                   VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, recreated);
        Buffer readback;
        readback.Create(device, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host, kWidth * kHeight * sizeof(Pixel));

        VkAttachmentDescription attachment{};
        attachment.format = VK_FORMAT_R32G32B32A32_SFLOAT;
        attachment.samples = VK_SAMPLE_COUNT_1_BIT;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        attachment.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass{};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &colorRef;
        VkSubpassDependency dependencies[2]{};
        dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
        dependencies[0].dstSubpass = 0;
        dependencies[0].srcStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
        // The GUI image's upload before its sampling, and the target's layout transition before its clear.
        dependencies[0].dstStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependencies[0].srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        dependencies[0].dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        dependencies[1].srcSubpass = 0;
        dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
        dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependencies[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
        dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        dependencies[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        VkRenderPassCreateInfo passInfo{};
        passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        passInfo.attachmentCount = 1;
        passInfo.pAttachments = &attachment;
        passInfo.subpassCount = 1;
        passInfo.pSubpasses = &subpass;
        passInfo.dependencyCount = 2;
        passInfo.pDependencies = dependencies;
        VkRenderPass renderPass = VK_NULL_HANDLE;
        EXPECT_EQ(f->vkCreateRenderPass(d, &passInfo, nullptr, &renderPass), VK_SUCCESS);
        VkImageView view = output.GetImageView();
        VkFramebufferCreateInfo framebufferInfo{};
        framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebufferInfo.renderPass = renderPass;
        framebufferInfo.attachmentCount = 1;
        framebufferInfo.pAttachments = &view;
        framebufferInfo.width = kWidth;
        framebufferInfo.height = kHeight;
        framebufferInfo.layers = 1;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        EXPECT_EQ(f->vkCreateFramebuffer(d, &framebufferInfo, nullptr, &framebuffer), VK_SUCCESS);

        VkDescriptorSetLayoutBinding uniform{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
        VkDescriptorSetLayoutBinding sampler{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                             nullptr};
        VkDescriptorSetLayout setLayouts[2];
        VkDescriptorSetLayoutCreateInfo layoutInfo{};
        layoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        layoutInfo.bindingCount = 1;
        layoutInfo.pBindings = &uniform;
        EXPECT_EQ(f->vkCreateDescriptorSetLayout(d, &layoutInfo, nullptr, &setLayouts[0]), VK_SUCCESS);
        layoutInfo.pBindings = &sampler;
        EXPECT_EQ(f->vkCreateDescriptorSetLayout(d, &layoutInfo, nullptr, &setLayouts[1]), VK_SUCCESS);
        VkPipelineLayoutCreateInfo pipelineLayoutInfo{};
        pipelineLayoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
        pipelineLayoutInfo.setLayoutCount = 2;
        pipelineLayoutInfo.pSetLayouts = setLayouts;
        VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
        EXPECT_EQ(f->vkCreatePipelineLayout(d, &pipelineLayoutInfo, nullptr, &pipelineLayout), VK_SUCCESS);

        const std::string shaders = ":/halvoren/gui/resources/shaders/";
        VkShaderModule vertex = VulkanTools::LoadShaderModule(device.get(), shaders + "GuiRender.vert.spv");
        VkShaderModule fragment = VulkanTools::LoadShaderModule(device.get(), shaders + "GuiRender.frag.spv");
        EXPECT_NE(vertex, VK_NULL_HANDLE);
        EXPECT_NE(fragment, VK_NULL_HANDLE);
        VkPipelineShaderStageCreateInfo stages[2]{};
        stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT, vertex,
                     "main", nullptr};
        stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_FRAGMENT_BIT,
                     fragment, "main", nullptr};
        VkVertexInputBindingDescription binding{0, 8, VK_VERTEX_INPUT_RATE_VERTEX};
        VkVertexInputAttributeDescription attribute{0, 0, VK_FORMAT_R32G32_SFLOAT, 0};
        VkPipelineVertexInputStateCreateInfo vertexInput{};
        vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
        vertexInput.vertexBindingDescriptionCount = 1;
        vertexInput.pVertexBindingDescriptions = &binding;
        vertexInput.vertexAttributeDescriptionCount = 1;
        vertexInput.pVertexAttributeDescriptions = &attribute;
        VkPipelineInputAssemblyStateCreateInfo assembly{};
        assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
        assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
        VkViewport viewport{0, 0, float(kWidth), float(kHeight), 0, 1};
        VkRect2D scissor{{0, 0}, {kWidth, kHeight}};
        VkPipelineViewportStateCreateInfo viewportState{};
        viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
        viewportState.viewportCount = 1;
        viewportState.pViewports = &viewport;
        viewportState.scissorCount = 1;
        viewportState.pScissors = &scissor;
        VkPipelineRasterizationStateCreateInfo raster{};
        raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
        raster.polygonMode = VK_POLYGON_MODE_FILL;
        raster.cullMode = VK_CULL_MODE_NONE;
        raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
        raster.lineWidth = 1.0f;
        VkPipelineMultisampleStateCreateInfo multisample{};
        multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
        multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        // Premultiplied "over", as the window composites its QML image.
        VkPipelineColorBlendAttachmentState blendAttachment{};
        blendAttachment.blendEnable = VK_TRUE;
        blendAttachment.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
        blendAttachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blendAttachment.colorBlendOp = VK_BLEND_OP_ADD;
        blendAttachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        blendAttachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blendAttachment.alphaBlendOp = VK_BLEND_OP_ADD;
        blendAttachment.colorWriteMask = 0xF;
        VkPipelineColorBlendStateCreateInfo blend{};
        blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
        blend.attachmentCount = 1;
        blend.pAttachments = &blendAttachment;
        VkGraphicsPipelineCreateInfo pipelineInfo{};
        pipelineInfo.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
        pipelineInfo.stageCount = 2;
        pipelineInfo.pStages = stages;
        pipelineInfo.pVertexInputState = &vertexInput;
        pipelineInfo.pInputAssemblyState = &assembly;
        pipelineInfo.pViewportState = &viewportState;
        pipelineInfo.pRasterizationState = &raster;
        pipelineInfo.pMultisampleState = &multisample;
        pipelineInfo.pColorBlendState = &blend;
        pipelineInfo.layout = pipelineLayout;
        pipelineInfo.renderPass = renderPass;
        pipelineInfo.basePipelineIndex = -1;
        VkPipeline pipeline = VK_NULL_HANDLE;
        EXPECT_EQ(f->vkCreateGraphicsPipelines(d, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline), VK_SUCCESS);

        VkDescriptorPoolSize poolSizes[2] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1},
                                             {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1}};
        VkDescriptorPoolCreateInfo poolInfo{};
        poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        poolInfo.maxSets = 2;
        poolInfo.poolSizeCount = 2;
        poolInfo.pPoolSizes = poolSizes;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        EXPECT_EQ(f->vkCreateDescriptorPool(d, &poolInfo, nullptr, &pool), VK_SUCCESS);
        VkDescriptorSetAllocateInfo allocation{};
        allocation.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        allocation.descriptorPool = pool;
        allocation.descriptorSetCount = 2;
        allocation.pSetLayouts = setLayouts;
        VkDescriptorSet sets[2];
        EXPECT_EQ(f->vkAllocateDescriptorSets(d, &allocation, sets), VK_SUCCESS);

        VkCommandBuffer commandBuffer = device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
        guiTexture.RecordCopyFromBuffer(commandBuffer);
        VkWriteDescriptorSet writes[2]{};
        writes[0].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[0].dstSet = sets[0];
        writes[0].descriptorCount = 1;
        writes[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        writes[0].pBufferInfo = &settingsBuffer.descriptor;
        writes[1].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[1].dstSet = sets[1];
        writes[1].descriptorCount = 1;
        writes[1].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        writes[1].pImageInfo = &guiTexture.GetDescriptor();
        f->vkUpdateDescriptorSets(d, 2, writes, 0, nullptr);

        VkClearValue clear{};
        clear.color = {{video[0], video[1], video[2], video[3]}};
        VkRenderPassBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        begin.renderPass = renderPass;
        begin.framebuffer = framebuffer;
        begin.renderArea = scissor;
        begin.clearValueCount = 1;
        begin.pClearValues = &clear;
        f->vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
        f->vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        f->vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelineLayout, 0, 2, sets, 0, nullptr);
        VkDeviceSize offset = 0;
        f->vkCmdBindVertexBuffers(commandBuffer, 0, 1, &vertices.buffer, &offset);
        f->vkCmdDraw(commandBuffer, 4, 1, 0, 0);
        f->vkCmdEndRenderPass(commandBuffer);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {kWidth, kHeight, 1};
        f->vkCmdCopyImageToBuffer(commandBuffer, output.GetImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer,
                                  1, &region);
        VkBufferMemoryBarrier toHost{};
        toHost.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        toHost.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        toHost.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        toHost.buffer = readback.buffer;
        toHost.size = VK_WHOLE_SIZE;
        f->vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                                &toHost, 0, nullptr);
        EXPECT_EQ(device->FlushCommandBuffer(commandBuffer, queue, true), VK_SUCCESS);

        std::vector<Pixel> pixels(kWidth * kHeight);
        EXPECT_EQ(readback.Map(), VK_SUCCESS);
        std::memcpy(pixels.data(), readback.mapped, pixels.size() * sizeof(Pixel));
        readback.UnMap();

        f->vkDestroyDescriptorPool(d, pool, nullptr);
        f->vkDestroyPipeline(d, pipeline, nullptr);
        f->vkDestroyShaderModule(d, vertex, nullptr);
        f->vkDestroyShaderModule(d, fragment, nullptr);
        f->vkDestroyPipelineLayout(d, pipelineLayout, nullptr);
        f->vkDestroyDescriptorSetLayout(d, setLayouts[0], nullptr);
        f->vkDestroyDescriptorSetLayout(d, setLayouts[1], nullptr);
        f->vkDestroyFramebuffer(d, framebuffer, nullptr);
        f->vkDestroyRenderPass(d, renderPass, nullptr);
        return pixels;
    }

    std::shared_ptr<VulkanContext> context;
    std::shared_ptr<Device> device;
    QVulkanDeviceFunctions* f = nullptr;
    VkQueue queue = VK_NULL_HANDLE;
};

} // namespace

// Top row: opaque white, opaque mid-grey, half-transparent white, nothing. Bottom row: opaque red,
// then nothing. All premultiplied, as Qt Quick renders.
TEST_F(GuiComposite, TargetTableOverAKnownVideoLayer)
{
    const std::vector<uint8_t> gui = {
        255, 255, 255, 255, 128, 128, 128, 255, 128, 128, 128, 128, 0, 0, 0, 0,
        255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    const Pixel video{0.2f, 0.4f, 0.6f, 1.0f};
    const double grey = 128.0 / 255;
    const double halfAlpha = 128.0 / 255;
    const struct {
        uint32_t target;
        const char* name;
        double white; // the red channel of GUI white, as the table gives it (DCI-P3: none)
    } cases[] = {
        {0, "sRGB", 1.0},
        {1, "BT.709", 1.0},
        {2, "Display P3", 1.0},
        {3, "DCI-P3", 0.0}, // no anchor: its white point is not D65, so GUI white is tinted
        {4, "BT.2020 extended linear", 1.0},
        {5, "BT.2100 HLG", 0.5},
        {6, "BT.2100 PQ", PQInverseEOTF(0.01)},
    };
    constexpr double kTolerance = 2.0 / 255;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Pixel> out = Draw(gui, video, c.target);
        ASSERT_EQ(out.size(), kWidth * kHeight);
        const auto white = Expected({1, 1, 1}, c.target);
        const auto midGrey = Expected({grey, grey, grey}, c.target);
        const auto red = Expected({1, 0, 0}, c.target);
        if (c.target != 3) {
            EXPECT_NEAR(white[0], c.white, 1e-6); // the reference agrees with the table's anchors
        }
        for (int ch = 0; ch < 3; ++ch) {
            SCOPED_TRACE(ch);
            EXPECT_NEAR(out[0][ch], white[ch], kTolerance);
            EXPECT_NEAR(out[1][ch], midGrey[ch], kTolerance);
            // Half-transparent white: converted as white (straight colour), then over the video.
            EXPECT_NEAR(out[2][ch], white[ch] * halfAlpha + video[ch] * (1 - halfAlpha), kTolerance);
            EXPECT_NEAR(out[3][ch], video[ch], kTolerance);
            // Upright: the image's bottom-left pixel lands bottom-left.
            EXPECT_NEAR(out[kWidth][ch], red[ch], kTolerance);
            EXPECT_NEAR(out[kWidth + 1][ch], video[ch], kTolerance);
        }
        EXPECT_NEAR(out[0][3], 1.0, kTolerance);
        EXPECT_NEAR(out[2][3], 1.0, kTolerance);
    }
}
