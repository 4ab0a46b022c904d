/*
 * Keeps one entry per view with its latest wish and derives a single window setting from them.
 * Each request drops the entries of destroyed views, stores the caller's wish, ranks the list and
 * builds the result from it. The ranking has to come before Result, which takes the first entry as
 * its base. The previous list is kept so that the log speaks up only on a change.
 */
#include "modules/Renderer/WindowRenderSettingsController.h"

#include <algorithm>
#include <string>

#include "log/Logger.h"
#include "modules/Renderer/VideoFrameController.h"
#include "render/RenderUtils.h"

using Halvoren::HDRMetadata;
using Halvoren::TransferCharacteristic;
using Halvoren::VideoColorCharacteristics;
namespace RenderUtils = Halvoren::Render::RenderUtils;

namespace {

// Counts PQ and HLG alone: a view with a linear or log transfer takes no part in the metadata
// comparison.
bool IsHDR(const WindowRenderSettingsController::RenderSettingsProvider& provider)
{
    const TransferCharacteristic transfer = provider.settings.colorCharacteristics.transferCharacteristic;
    return transfer == TransferCharacteristic::SMPTE_ST2084 || transfer == TransferCharacteristic::ARIB_STD_B67;
}

// Present on both sides with all twelve values equal, or absent on both.
bool SameMetadata(const std::optional<HDRMetadata>& a, const std::optional<HDRMetadata>& b)
{
    // Both sides start from the same defaults, so the metadata is all that can make them differ.
    VideoColorCharacteristics left;
    VideoColorCharacteristics right;
    left.hdrMetadata = a;
    right.hdrMetadata = b;
    return left == right;
}

bool SameProviders(const std::vector<WindowRenderSettingsController::RenderSettingsProvider>& a,
                   const std::vector<WindowRenderSettingsController::RenderSettingsProvider>& b)
{
    // Order counts, so a mere change of rank is a difference too. Passing both ends makes lists of
    // unequal length compare as different instead of reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.controller == y.controller && x.settings == y.settings
            && x.isRenderSettingsController == y.isRenderSettingsController;
    });
}

std::string Describe(const std::vector<WindowRenderSettingsController::RenderSettingsProvider>& providers)
{
    std::string text;
    for (const auto& provider : providers) {
        text += "[" + std::to_string(provider.settings.bitDepth) + "-bit "
            + provider.settings.colorCharacteristics.GetShortDescription() + " ("
            + (provider.isRenderSettingsController ? "" : "not ") + "controller)] ";
    }
    return text;
}

} // namespace

void WindowRenderSettingsController::Rank(std::vector<RenderSettingsProvider>& providers)
{
    // A strict weak ordering on its own; stable, so that equal views keep their places and the window
    // does not flip between them from one request to the next.
    std::stable_sort(providers.begin(), providers.end(), [](const RenderSettingsProvider& a,
                                                            const RenderSettingsProvider& b) {
        // The flag outranks everything below: an SDR view that controls the settings goes before a
        // PQ view that does not.
        if (a.isRenderSettingsController != b.isRenderSettingsController)
            return a.isRenderSettingsController;
        const auto& ac = a.settings.colorCharacteristics;
        const auto& bc = b.settings.colorCharacteristics;
        const int transferA = RenderUtils::GetRenderPriority(ac.transferCharacteristic);
        const int transferB = RenderUtils::GetRenderPriority(bc.transferCharacteristic);
        if (transferA != transferB)
            return transferA > transferB;
        // Strictly greater, so views equal in all three keys compare false both ways, as the sort
        // requires.
        return RenderUtils::GetRenderPriority(ac.colorSpacePrimaries)
            > RenderUtils::GetRenderPriority(bc.colorSpacePrimaries);
    });
}

// With no HDR view, or just one, there is nothing to disagree and the answer is true. One HDR view
// with metadata beside another without any counts as disagreement.
bool WindowRenderSettingsController::HDRMetadataAgrees(const std::vector<RenderSettingsProvider>& providers)
{
    // Every HDR view against the first HDR view: agreement is transitive, so one pass over all of them
    // sees any disagreement, whatever pairs a sort would have compared.
    const RenderSettingsProvider* first = nullptr;
    for (const RenderSettingsProvider& provider : providers) {
        if (!IsHDR(provider))
            continue;
        if (!first)
            first = &provider;
        else if (!SameMetadata(first->settings.colorCharacteristics.hdrMetadata,
                               provider.settings.colorCharacteristics.hdrMetadata))
            return false;
    }
    return true;
}

WindowRenderSettings WindowRenderSettingsController::Result(const std::vector<RenderSettingsProvider>& ranked)
{
    // Without views the struct's defaults apply: 8 bits, BT.709, tone mapping on.
    if (ranked.empty())
        return {};
    // Bit depth and colours come from the first entry alone and are not mixed: a 10-bit PQ view
    // ranked above an 8-bit SDR view gives 10-bit PQ.
    WindowRenderSettings result = ranked.front().settings;
    if (!HDRMetadataAgrees(ranked))
        result.colorCharacteristics.hdrMetadata.reset();
    // Overrides the first view's own wish: a single view that declines, even the lowest ranked,
    // turns tone mapping off for the window.
    result.toneMappingEnabled = std::all_of(ranked.begin(), ranked.end(), [](const RenderSettingsProvider& provider) {
        return provider.settings.toneMappingEnabled;
    });
    return result;
}

WindowRenderSettings WindowRenderSettingsController::UpdatePreferredSettings(VideoFrameController* controller,
                                                                            const WindowRenderSettings& settings)
{
    // The copy must be taken before the erase and the update below, or the comparison at the end
    // would miss them.
    previous_ = providers_; // reuses its storage: a steady request allocates nothing
    // A QPointer turns null when its object is destroyed, so a closed view's wish stops counting
    // at the next request from any view.
    providers_.erase(std::remove_if(providers_.begin(), providers_.end(),
                                    [](const RenderSettingsProvider& provider) { return provider.controller.isNull(); }),
                     providers_.end());
    // The controller flag is read afresh for the requesting view; the others keep the value from
    // their own last request. A null controller gets false, counts in this result and is erased by
    // the next call.
    RenderSettingsProvider entry{controller, settings, controller && controller->IsRenderSettingsController()};
    auto found = std::find_if(providers_.begin(), providers_.end(), [controller](const RenderSettingsProvider& provider) {
        return provider.controller == controller;
    });
    // Overwriting in place keeps the view's position, which the stable sort then preserves among
    // equals; appending would add a second vote for the same view.
    if (found != providers_.end())
        *found = entry;
    else
        providers_.push_back(entry);
    Rank(providers_);
    if (!SameProviders(previous_, providers_))
        LOG(Halvoren::Logger::Debug, "Render", "Render settings controller priority: %s", Describe(providers_).c_str());
    return Result(providers_);
}
