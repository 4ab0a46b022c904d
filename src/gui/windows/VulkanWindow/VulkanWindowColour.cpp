// VulkanWindow's colour: the format and colour space it renders in, the views' merged wishes the swap
// chain follows, HDR support and tone-mapping metadata, and the SDR luminance setting. GUI thread only.
#include "windows/VulkanWindow/VulkanWindow.h"

#include "NativeWindowUtils.h"
#include "config/ConfigurationCore.h"
#include "config/ConfigurationKeys.h"
#include "log/Logger.h"
#include "render/RenderUtils.h"

using namespace Halvoren;
using namespace Halvoren::Render;

VideoFrameFormat VulkanWindow::GetRenderFrameFormat() const
{
    return RenderUtils::GetVideoFrameFormat(GetSurfaceFormat(), format().alphaBufferSize() > 0);
}

VideoColorCharacteristics VulkanWindow::GetRenderColorCharacteristics() const
{
    VideoColorCharacteristics colour = RenderUtils::GetColorCharacteristicsForFormat(GetSurfaceFormat());
    colour.hdrMetadata = appliedHDRMetadata_;
    return colour;
}

void VulkanWindow::UpdatePreferredRenderSettings(VideoFrameController* controller, const WindowRenderSettings& settings)
{
    const WindowRenderSettings merged = renderSettingsController_.UpdatePreferredSettings(controller, settings);
    if (merged.bitDepth != int(preferredBitDepth_) || merged.colorCharacteristics != preferredColour_) {
        LOG(Logger::Debug, "Render", "Preferred format: %d-bit %s tone mapping %s", merged.bitDepth,
            merged.colorCharacteristics.GetDescription().c_str(), merged.toneMappingEnabled ? "enabled" : "disabled");
        if (merged.bitDepth != int(preferredBitDepth_)
            || merged.colorCharacteristics.colorSpacePrimaries != preferredColour_.colorSpacePrimaries
            || merged.colorCharacteristics.transferCharacteristic != preferredColour_.transferCharacteristic)
            wishChanged_ = true;
        preferredBitDepth_ = uint32_t(std::max(0, merged.bitDepth));
        preferredColour_ = merged.colorCharacteristics;
    }
    if (merged.toneMappingEnabled != toneMappingWanted_) {
        LOG(Logger::Debug, "Render", "%s tone mapping", merged.toneMappingEnabled ? "Enabling" : "Disabling");
        toneMappingWanted_ = merged.toneMappingEnabled;
    }
}

float VulkanWindow::GetEDRReferenceMaximum() const
{
    return float(NativeWindowUtils::GetEDRReferenceMaximum(const_cast<VulkanWindow*>(this)->winId()));
}

bool VulkanWindow::SupportsHDRReferenceRendering() const
{
    return NativeWindowUtils::SupportsEDRReferenceRendering(const_cast<VulkanWindow*>(this)->winId());
}

bool VulkanWindow::SupportsHDRToneMapping() const
{
    const VkSurfaceFormatKHR selected = GetSurfaceFormat();
    return NativeWindowUtils::SupportsEDR(const_cast<VulkanWindow*>(this)->winId())
        && selected.format == VK_FORMAT_R16G16B16A16_SFLOAT && selected.colorSpace == VK_COLOR_SPACE_BT2020_LINEAR_EXT;
}

std::vector<VideoFrameFormat> VulkanWindow::GetSupportedFrameFormats() const
{
    return SwapChainRules::SupportedFrameFormats();
}

VideoFrameFormat VulkanWindow::GetBestFrameFormat(const VideoColorCharacteristics& colour) const
{
    return SwapChainRules::BestFrameFormat(colour);
}

void VulkanWindow::SetSDRLuminance(float nits)
{
    if (!SwapChainRules::IsAcceptableSDRLuminance(nits)) {
        LOG(Logger::Warning, "Render", "SDR luminance %f refused", double(nits));
        return;
    }
    if (nits == sdrLuminance_)
        return;
    sdrLuminance_ = nits;
    Configuration::ConfigurationCore::Get().SetInternalProperty(Configuration::SDRLuminanceKey, int(nits));
}

void VulkanWindow::ApplyHDRToneMapping()
{
    using Mode = SwapChainRules::ToneMappingMode;
    const SwapChainRules::ToneMappingChoice choice =
        SwapChainRules::ChooseToneMappingMode(NativeWindowUtils::SupportsEDR(winId()), GetSurfaceFormat(), preferredColour_,
                                              toneMappingWanted_);
    const Mode mode = choice.mode;
    if (mode != toneMappingMode_)
        LOG(Logger::Debug, "Render", "%s", choice.change);
    toneMappingMode_ = mode;
    if (mode == Mode::HLG) {
        appliedHDRMetadata_.reset();
        NativeWindowUtils::SetEDRMetadataForHLG(winId());
        return;
    }
    if (mode == Mode::None) {
        appliedHDRMetadata_.reset();
        NativeWindowUtils::ClearEDRMetadata(winId());
        return;
    }
    const HDRMetadata& wanted = *preferredColour_.hdrMetadata;
    VideoColorCharacteristics applied, next;
    applied.hdrMetadata = appliedHDRMetadata_;
    next.hdrMetadata = wanted;
    if (appliedHDRMetadata_ && applied == next)
        return;
    appliedHDRMetadata_ = wanted;
    LOG(Logger::Debug, "Render", "Applying updated HDR10 tone mapping metadata");
    const auto& c = wanted.masteringDisplay.chromaticities;
    hdrMetadata_ = VkHdrMetadataEXT{};
    hdrMetadata_.sType = VK_STRUCTURE_TYPE_HDR_METADATA_EXT;
    hdrMetadata_.displayPrimaryRed = {c.red.x, c.red.y};
    hdrMetadata_.displayPrimaryGreen = {c.green.x, c.green.y};
    hdrMetadata_.displayPrimaryBlue = {c.blue.x, c.blue.y};
    hdrMetadata_.whitePoint = {c.white.x, c.white.y};
    hdrMetadata_.maxLuminance = wanted.masteringDisplay.maxLuminance;
    hdrMetadata_.minLuminance = wanted.masteringDisplay.minLuminance;
    hdrMetadata_.maxContentLightLevel = wanted.maxCLL;
    hdrMetadata_.maxFrameAverageLightLevel = wanted.maxFALL;
    NativeWindowUtils::SetEDRMetadata(winId(), hdrMetadata_);
}
