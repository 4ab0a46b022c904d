#pragma once

#include <optional>
#include <utility>
#include <vector>
#include <vulkan/vulkan.h>

#include "colour/VideoColorCharacteristics.h"
#include "modules/Renderer/VulkanRenderHost.h"
#include "modules/Renderer/WindowRenderSettingsController.h"
#include "render/RenderUtils.h"
#include "windows/VulkanWindow/SwapChainRules.h"

class QWindow;
class VideoFrameController;
class VulkanWindowSwapChain;

// A window's colour: the format and colour space it renders in (its swap chain's), the views' merged
// wishes the swap chain follows, HDR support and tone-mapping metadata, and the SDR luminance setting.
// VulkanWindow owns it. Threads: GUI thread only.
class VulkanWindowColour {
public:
    VulkanWindowColour(QWindow& window, const VulkanWindowSwapChain& swapChain);

    Halvoren::Render::VideoFrameFormat GetRenderFrameFormat() const;
    Halvoren::VideoColorCharacteristics GetRenderColorCharacteristics() const;
    void UpdatePreferredRenderSettings(VideoFrameController* controller, const WindowRenderSettings& settings);
    float GetEDRReferenceMaximum() const;
    bool SupportsHDRReferenceRendering() const;
    bool SupportsHDRToneMapping() const;
    static std::vector<Halvoren::Render::VideoFrameFormat> GetSupportedFrameFormats();
    static Halvoren::Render::VideoFrameFormat GetBestFrameFormat(const Halvoren::VideoColorCharacteristics& colour);

    // The stored setting, or 100 when there is none or it is refused (logged).
    void LoadSDRLuminance();
    float GetSDRLuminance() const { return sdrLuminance_; }
    // A non-finite or non-positive value is refused (logged); the setting keeps its value.
    void SetSDRLuminance(float nits);

    // What the swap chain is made for: the views' merged wish.
    uint32_t GetPreferredBitDepth() const { return preferredBitDepth_; }
    const Halvoren::VideoColorCharacteristics& GetPreferredColour() const { return preferredColour_; }
    // The views' wish changed since the last call: the chain is rebuilt only if that changes its format.
    bool TakeWishChanged() { return std::exchange(wishChanged_, false); }

    // Before a present: the window's HDR metadata or HLG mode for the chain's format and the views' wish.
    void ApplyHDRToneMapping();
    SwapChainRules::ToneMappingMode GetToneMappingMode() const { return toneMappingMode_; }

private:
    QWindow& window_;
    const VulkanWindowSwapChain& swapChain_;
    uint32_t preferredBitDepth_ = 8;
    Halvoren::VideoColorCharacteristics preferredColour_ = Halvoren::VideoColorCharacteristics::BT709();
    bool wishChanged_ = false;
    bool toneMappingWanted_ = true;
    // The views' wishes, merged into the one the swap chain follows.
    WindowRenderSettingsController renderSettingsController_;
    SwapChainRules::ToneMappingMode toneMappingMode_ = SwapChainRules::ToneMappingMode::None;
    std::optional<Halvoren::HDRMetadata> appliedHDRMetadata_;
    VkHdrMetadataEXT hdrMetadata_{};
    float sdrLuminance_ = 100.0f;
};
