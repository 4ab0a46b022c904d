// How a window settles on one render format among its views' wishes.
#include <algorithm>
#include <gtest/gtest.h>

#include "log/Logger.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Renderer/WindowRenderSettingsController.h"
#include "support/LogTail.h"

using namespace Halvoren;
using P = ColorSpacePrimaries;
using T = TransferCharacteristic;

namespace {

// Only the peak is a parameter, so two results differ only when their arguments do. The tests use
// 1000 for views that agree and 4000 for one that disagrees.
HDRMetadata Mastering(float maxLuminance)
{
    HDRMetadata metadata;
    metadata.masteringDisplay.chromaticities = {{0.708f, 0.292f}, {0.170f, 0.797f}, {0.131f, 0.046f}, {0.3127f, 0.329f}};
    metadata.masteringDisplay.minLuminance = 0.005f;
    metadata.masteringDisplay.maxLuminance = maxLuminance;
    metadata.maxCLL = 1000.0f;
    metadata.maxFALL = 400.0f;
    return metadata;
}

// One view's wish in flat form. The constants below fill it as a braced list, so changing the
// member order silently changes what they mean. The controller flag is no part of the settings; it
// reaches the window by another path.
struct Request {
    int bitDepth;
    P primaries;
    T transfer;
    std::optional<HDRMetadata> metadata;
    bool toneMapping;
    bool controller;
};

// Builds both what a view asks for and what the window is expected to answer. A field that is not
// copied here keeps its default on both sides and is compared as such.
WindowRenderSettings Settings(const Request& r)
{
    WindowRenderSettings settings;
    settings.bitDepth = r.bitDepth;
    settings.colorCharacteristics.colorSpacePrimaries = r.primaries;
    settings.colorCharacteristics.transferCharacteristic = r.transfer;
    settings.colorCharacteristics.hdrMetadata = r.metadata;
    settings.toneMappingEnabled = r.toneMapping;
    return settings;
}

// These base requests all wish for tone mapping and none is a controller, so a case names only its
// departures through With and WithMetadata. Only kPQ carries metadata.
const Request kSDR{8, P::BT709, T::BT709, std::nullopt, true, false};
const Request kP3{8, P::SMPTE_EG432, T::IEC61966_2_1, std::nullopt, true, false};
const Request kPQ{10, P::BT2020, T::SMPTE_ST2084, Mastering(1000), true, false};
const Request kHLG{10, P::BT2020, T::ARIB_STD_B67, std::nullopt, true, false};
const Request kLinear{10, P::BT709, T::Linear, std::nullopt, true, false};

// Works on a copy, so the shared constants stay as they are. Both flags are overwritten on every
// call: leaving out toneMapping sets it to true, whatever r had.
Request With(Request r, bool controller, bool toneMapping = true)
{
    r.controller = controller;
    r.toneMapping = toneMapping;
    return r;
}

// Passing std::nullopt takes the metadata away, which is how a case writes the expected result of
// a disagreement.
Request WithMetadata(Request r, std::optional<HDRMetadata> metadata)
{
    r.metadata = metadata;
    return r;
}

// Views send their requests in order; the window's last answer.
WindowRenderSettings Arbitrate(const std::vector<Request>& requests)
{
    // Declared before the controller and so destroyed after it: the views outlive the object that
    // was given their raw pointers. The unique_ptr keeps each view's address fixed while the
    // vector grows.
    std::vector<std::unique_ptr<VideoFrameController>> views;
    WindowRenderSettingsController controller;
    WindowRenderSettings result;
    for (const Request& r : requests) {
        views.push_back(std::make_unique<VideoFrameController>());
        // The flag reaches the controller only through the view, so it is set before the update
        // whose answer depends on it.
        views.back()->SetVulkanWindow(nullptr, r.controller);
        // Each round overwrites the last, so the answer returned is the one given once every view
        // has made its request.
        result = controller.UpdatePreferredSettings(views.back().get(), Settings(r));
    }
    return result;
}

} // namespace

// Each row gets fresh views and a fresh controller. In the third row PQ declines tone mapping
// while the controlling SDR view asks for it: the result has SDR's depth, primaries and transfer,
// but tone mapping off.
TEST(WindowRenderSettingsController, ArbitrationTable)
{
    const struct {
        const char* what;
        std::vector<Request> requests;
        Request expected; // its controller flag is not part of the result
    } cases[] = {
        {"one view alone, its metadata and tone-mapping wish kept", {With(kPQ, false, false)}, With(kPQ, false, false)},
        {"a controlling SDR view over a PQ view", {kPQ, With(kSDR, true)}, kSDR},
        {"tone mapping only when every view asks", {With(kPQ, false, false), With(kSDR, true)},
         With(kSDR, false, false)},
        {"PQ over HLG; HLG's missing metadata drops PQ's", {kHLG, kPQ}, WithMetadata(kPQ, std::nullopt)},
        {"two PQ views with the same metadata keep it", {kPQ, kPQ}, kPQ},
        {"two PQ views with different peaks drop it", {kPQ, WithMetadata(kPQ, Mastering(4000))},
         WithMetadata(kPQ, std::nullopt)},
        {"Display P3 over BT.709 at equal transfer priority", {kSDR, kP3}, kP3},
        {"linear light over every other transfer", {kPQ, kHLG, kLinear, kSDR}, kLinear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowRenderSettings result = Arbitrate(c.requests);
        EXPECT_EQ(result, Settings(c.expected));
    }
}

TEST(WindowRenderSettingsController, ThreeViewsWithDisagreeingMetadataInEveryOrder)
{
    // Two agree, one differs; an SDR controller decides the order so that the HDR views are never
    // compared with each other by a ranking.
    std::vector<Request> requests = {With(kSDR, true), kPQ, WithMetadata(kPQ, Mastering(4000)), kPQ};
    // next_permutation reaches every order only from the sorted one and with the same comparison.
    // The front element stays out of both, as it has no metadata to dereference. Two peaks are
    // equal, so the loop runs three times: 1000 1000 4000, then 1000 4000 1000, then 4000 1000
    // 1000.
    std::sort(requests.begin() + 1, requests.end(), [](const Request& a, const Request& b) {
        return a.metadata->masteringDisplay.maxLuminance < b.metadata->masteringDisplay.maxLuminance;
    });
    do {
        const WindowRenderSettings result = Arbitrate(requests);
        EXPECT_EQ(result, Settings(kSDR));
        // The agreement is asked for directly as well, because the winning SDR request has no
        // metadata and its result could not show a disagreement.
        std::vector<WindowRenderSettingsController::RenderSettingsProvider> providers;
        for (const Request& r : requests)
            providers.push_back({nullptr, Settings(r), r.controller});
        EXPECT_FALSE(WindowRenderSettingsController::HDRMetadataAgrees(providers));
    } while (std::next_permutation(requests.begin() + 1, requests.end(), [](const Request& a, const Request& b) {
        return a.metadata->masteringDisplay.maxLuminance < b.metadata->masteringDisplay.maxLuminance;
    }));
    // Without the controller the PQ view ranks first and loses its metadata too.
    EXPECT_EQ(Arbitrate({kPQ, WithMetadata(kPQ, Mastering(4000)), kPQ}), Settings(WithMetadata(kPQ, std::nullopt)));
}

TEST(WindowRenderSettingsController, EqualViewsNeverSwapPlaces)
{
    // Same transfer and primaries, different depths: equal rank. The first keeps winning whatever
    // the order of later requests.
    VideoFrameController first;
    VideoFrameController second;
    WindowRenderSettingsController controller;
    Request eight = kSDR;
    Request ten = kSDR;
    // The depth is the only difference, so it tells which view won.
    ten.bitDepth = 10;
    EXPECT_EQ(controller.UpdatePreferredSettings(&first, Settings(eight)).bitDepth, 8);
    // Both views repeat their requests in turn; a ranking that favoured the latest sender would
    // answer 10 in some round.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(controller.UpdatePreferredSettings(&second, Settings(ten)).bitDepth, 8);
        EXPECT_EQ(controller.UpdatePreferredSettings(&first, Settings(eight)).bitDepth, 8);
    }
}

TEST(WindowRenderSettingsController, DestroyedViewsLeaveAndUnchangedRequestsLogNothing)
{
    Logger::SetFileLogLevel(Logger::Debug);
    // Each of the three tails is created just before the steps it watches, so a line logged in an
    // earlier phase does not count in a later one.
    Halvoren::Test::LogTail log;
    WindowRenderSettingsController controller;
    // Held by pointer so that it can be destroyed midway while the controller and the other view
    // live on.
    auto pq = std::make_unique<VideoFrameController>();
    VideoFrameController sdr;
    controller.UpdatePreferredSettings(pq.get(), Settings(kPQ));
    EXPECT_EQ(controller.UpdatePreferredSettings(&sdr, Settings(kSDR)), Settings(kPQ));
    const std::string both = log.Text();
    // The text breaks off inside the second entry: it pins the order and the whole PQ entry, and
    // of the SDR entry only the depth.
    const std::string pqFirst = "Render settings controller priority: [10-bit "
        + Settings(kPQ).colorCharacteristics.GetShortDescription() + " (not controller)] [8-bit ";
    EXPECT_NE(both.find(pqFirst), std::string::npos) << both;

    Halvoren::Test::LogTail quiet;
    for (int i = 0; i < 3; ++i)
        controller.UpdatePreferredSettings(&sdr, Settings(kSDR));
    EXPECT_FALSE(quiet.Contains("Render settings controller priority"));

    Halvoren::Test::LogTail after;
    // The test makes no call to report the loss; the next request from the remaining view must
    // already be answered without the destroyed one.
    pq.reset();
    EXPECT_EQ(controller.UpdatePreferredSettings(&sdr, Settings(kSDR)), Settings(kSDR));
    EXPECT_EQ(controller.GetProviders().size(), 1u);
    // The closing space and newline belong to the check: a leftover second entry would stand there
    // instead.
    EXPECT_TRUE(after.Contains("Render settings controller priority: [8-bit "
                               + Settings(kSDR).colorCharacteristics.GetShortDescription() + " (not controller)] \n"))
        << after.Text();
}
