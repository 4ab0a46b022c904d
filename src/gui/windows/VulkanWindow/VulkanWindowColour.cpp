// The window's colour: its render format, the views' merged wishes, HDR support and metadata, and the
// SDR luminance setting. GUI thread only.
#include "windows/VulkanWindow/VulkanWindowColour.h"

#include <QWindow>
#include <utility>

#include "NativeWindowUtils.h"
#include "config/ConfigurationCore.h"
#include "config/ConfigurationKeys.h"
#include "log/Logger.h"
#include "render/RenderUtils.h"
#include "windows/VulkanWindow/VulkanWindowSwapChain.h"

using namespace Halvoren;
using namespace Halvoren::Render;

VulkanWindowColour::VulkanWindowColour(QWindow& window, const VulkanWindowSwapChain& swapChain)
    : window_(window), swapChain_(swapChain)
{
}

void VulkanWindowColour::LoadSDRLuminance()
{
    int nits = -1;
    Configuration::ConfigurationCore::Get().GetInternalProperty(Configuration::SDRLuminanceKey, &nits);
    sdrLuminance_ = nits == -1 ? 100.0f : float(nits);
    if (!SwapChainRules::IsAcceptableSDRLuminance(sdrLuminance_)) {
        LOG(Logger::Warning, "Render", "Stored SDR luminance %d refused; using 100", nits);
        sdrLuminance_ = 100.0f;
    }
}

VideoFrameFormat VulkanWindowColour::GetRenderFrameFormat() const
{
    return RenderUtils::GetVideoFrameFormat(swapChain_.GetSurfaceFormat(), window_.format().alphaBufferSize() > 0);
}

VideoColorCharacteristics VulkanWindowColour::GetRenderColorCharacteristics() const
{
    VideoColorCharacteristics colour = RenderUtils::GetColorCharacteristicsForFormat(swapChain_.GetSurfaceFormat());
    colour.hdrMetadata = appliedHDRMetadata_;
    return colour;
}

void VulkanWindowColour::UpdatePreferredRenderSettings(VideoFrameController* controller, const WindowRenderSettings& settings)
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

float VulkanWindowColour::GetEDRReferenceMaximum() const
{
    return float(NativeWindowUtils::GetEDRReferenceMaximum(window_.winId()));
}

bool VulkanWindowColour::SupportsHDRReferenceRendering() const
{
    return NativeWindowUtils::SupportsEDRReferenceRendering(window_.winId());
}

bool VulkanWindowColour::SupportsHDRToneMapping() const
{
    const VkSurfaceFormatKHR selected = swapChain_.GetSurfaceFormat();
    return NativeWindowUtils::SupportsEDR(window_.winId())
        && selected.format == VK_FORMAT_R16G16B16A16_SFLOAT && selected.colorSpace == VK_COLOR_SPACE_BT2020_LINEAR_EXT;
}

std::vector<VideoFrameFormat> VulkanWindowColour::GetSupportedFrameFormats()
{
    return SwapChainRules::SupportedFrameFormats();
}

VideoFrameFormat VulkanWindowColour::GetBestFrameFormat(const VideoColorCharacteristics& colour)
{
    return SwapChainRules::BestFrameFormat(colour);
}

void VulkanWindowColour::SetSDRLuminance(float nits)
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

void VulkanWindowColour::ApplyHDRToneMapping()
{
    using Mode = SwapChainRules::ToneMappingMode;
    const SwapChainRules::ToneMappingChoice choice =
        SwapChainRules::ChooseToneMappingMode(NativeWindowUtils::SupportsEDR(window_.winId()), swapChain_.GetSurfaceFormat(), preferredColour_,
                                              toneMappingWanted_);
    const Mode mode = choice.mode;
    if (mode != toneMappingMode_)
        LOG(Logger::Debug, "Render", "%s", choice.change);
    toneMappingMode_ = mode;
    if (mode == Mode::HLG) {
        appliedHDRMetadata_.reset();
        NativeWindowUtils::SetEDRMetadataForHLG(window_.winId());
        return;
    }
    if (mode == Mode::None) {
        appliedHDRMetadata_.reset();
        NativeWindowUtils::ClearEDRMetadata(window_.winId());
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
    NativeWindowUtils::SetEDRMetadata(window_.winId(), hdrMetadata_);
}
