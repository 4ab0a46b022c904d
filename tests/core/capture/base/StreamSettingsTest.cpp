// The settings kinds: the type each reports, its source name, the identifiers it makes, and copies.
#include <gtest/gtest.h>

#include "capture/StreamSettings.h"
#include "capture/StreamUtils.h"

namespace Halvoren::Test {
namespace {

// The source ID stays 3 for all device kinds, so the cases built here share the name "Device: 3"
// and differ only in the type and identifier that deviceKind brings about.
std::unique_ptr<StreamSettings> Device(int kind)
{
    auto settings = std::make_unique<DeviceStreamSettings>();
    settings->deviceKind = kind;
    settings->video.sourceID = 3;
    return settings;
}

// The same source number reads as a screen or a window depending on sourceType: 0 with 3 is named
// "Screen: 3", 1 with 42 is named "Window: 42".
std::unique_ptr<StreamSettings> Screen(int sourceType, int source)
{
    auto settings = std::make_unique<ScreenshareSettings>();
    settings->params.sourceType = sourceType;
    settings->params.video.sourceID = source;
    return settings;
}

// Kind 1 alone gets a network address; any other kind gets a local path. The path doubles as the
// expected source name, since no display name is set.
std::unique_ptr<StreamSettings> File(int kind)
{
    auto settings = std::make_unique<FileStreamSettings>();
    settings->parameters.locationKind = kind;
    settings->parameters.location.path = kind == 1 ? "rtsp://camera/live" : "/media/clip.mov";
    return settings;
}

TEST(StreamSettingsTest, KindsReportTypeNameAndIdentifier)
{
    auto card = std::make_unique<DeckLinkStreamSettings>();
    // The largest unsigned 64-bit value: the name has to print all twenty digits, which a detour
    // through a signed or narrower type would turn into another number.
    card->deviceID = 18446744073709551615ull;
    auto editor = std::make_unique<OVLStreamSettings>();
    editor->sourceID = "OVL-Avid";
    editor->sourceType = kOVLSourceAvid;
    auto ndi = std::make_unique<NDIStreamSettings>();
    ndi->sourceName = "HOST (Camera 1)";
    auto asset = std::make_unique<DAMStreamSettings>();
    asset->integrationType = DAMIntegrationType::FrameIO;
    asset->coreID = "asset-7";
    asset->parameters.location.path = "https://assets/clip.mp4";
    // The display name takes precedence over the path: the expected source name is "Clip A", not
    // the address set just above.
    asset->parameters.displayName = "Clip A";
    auto app = std::make_unique<RemoteAppStreamSettings>();
    app->remoteAppID = "editor-9";

    struct Case {
        // The owning pointer makes a case movable but not copyable, so the table is filled by
        // push_back of temporaries; an initializer list would have to copy its elements.
        std::unique_ptr<StreamSettings> settings;
        StreamType type;
        std::string name;
        std::string idPrefix; // the identifier's text up to its core ID
        bool freshCore; // a new core ID every time
    };
    std::vector<Case> cases;
    cases.push_back({Device(0), StreamType::Device, "Device: 3", "browserShare|Device|BT709|", true});
    // An empty prefix is a strict expectation here, not a skipped one: the participant's
    // identifier text has to begin with the core ID itself.
    cases.push_back({Device(1), StreamType::Participant, "Device: 3", "", true});
    cases.push_back({Device(2), StreamType::Elgato, "Device: 3", "browserShare|Elgato|BT709|", true});
    // Kind 7 is none of the kinds 0, 1 and 2 tried above, and has to come out as an ordinary
    // device.
    cases.push_back({Device(7), StreamType::Device, "Device: 3", "browserShare|Device|BT709|", true});
    cases.push_back({Screen(0, 3), StreamType::Screenshare, "Screen: 3", "screenshare|", true});
    cases.push_back({Screen(1, 42), StreamType::Screenshare, "Window: 42", "screenshare|", true});
    cases.push_back({std::move(card), StreamType::DeckLink, "DeckLink: 18446744073709551615", "browserShare|DeckLink|BT709|", true});
    cases.push_back({std::move(editor), StreamType::OVL, "OVL: OVL-Avid", "OVL|Avid|BT709|", true});
    cases.push_back({std::move(ndi), StreamType::NDI, "NDI: HOST (Camera 1)", "browserShare|NDI|", true});
    cases.push_back({File(1), StreamType::URL, "rtsp://camera/live", "browserShare|URL|BT709|", true});
    cases.push_back({File(0), StreamType::File, "/media/clip.mov", "browserShare|File|BT709|", true});
    cases.push_back({File(2), StreamType::File, "/media/clip.mov", "browserShare|File|BT709|", true});
    // The asset brings its own core ID, "asset-7", so two identifiers made from it carry the same
    // one. The other kinds in the table get a new one per call.
    cases.push_back({std::move(asset), StreamType::DAM, "Clip A", "browserShare|DAM|Frame|BT709|", false});
    cases.push_back({std::move(app), StreamType::RemoteApp, "Viz Avuze: editor-9", "StreamKey|RemoteApp|editor-9|", true});

    for (const Case& c : cases) {
        EXPECT_EQ(c.settings->GetBasicSettings().type, c.type) << c.name;
        EXPECT_EQ(c.settings->GetSourceName(), c.name);
        // Two identifiers for the same owner from the same settings: whatever differs between them
        // can only come from the generation itself.
        const StreamIdentifier first = c.settings->GenerateStreamID("user-1");
        const StreamIdentifier second = c.settings->GenerateStreamID("user-1");
        EXPECT_EQ(first.type, c.type) << c.name;
        EXPECT_EQ(first.ownerID, "user-1");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. For the remote app the text must begin with "StreamKey|RemoteApp|editor-9|", then
        // the core ID, then "|user-1"; what follows is left open.
        EXPECT_EQ(first.ToString(true).rfind(c.idPrefix + first.coreID + "|user-1", 0), 0u) << first.ToString(true);
        // Comparing against the flag checks both directions: an asset whose core ID changes fails
        // just as a device whose core ID repeats does.
        EXPECT_EQ(first.coreID != second.coreID, c.freshCore) << c.name;
        // A copy is a settings object of its own of the same kind.
        const auto copy = c.settings->Clone();
        EXPECT_EQ(copy->GetSourceName(), c.name);
        EXPECT_NE(copy.get(), c.settings.get());
    }
}

// Until a card driver is loaded no card is known: a card stream describes an unknown card.
TEST(StreamSettingsTest, UnknownCard)
{
    // Each field gets a value unlike the one a dropped field is expected to show, so the checks
    // below can tell what is carried over from what is reset. Pixel format, primaries, audio and
    // bit rate survive; source ID, codec and the effects do not.
    DeckLinkStreamSettings card;
    card.deviceID = 5;
    card.displayMode = DeckLinkDisplayMode::Unknown;
    card.video.pixelFormat = kStreamPixelFormat10Bit422;
    card.video.colorCharacteristics.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    card.video.sourceID = 4;
    card.video.codec = VideoCodec::AV1;
    card.video.allowApproximateGamma = true;
    card.video.enableTessaline = true;
    card.video.enhanceQuality = true;
    card.video.backgroundBlur = 7;
    card.audio.sourceID = 2;
    card.maxBitRate = 9000000;
    const VideoCaptureSettings video = card.GetBasicSettings().video;
    EXPECT_EQ(video.sourceID, -1);
    // An unknown card has no dimensions, so the expected resolution is whatever the helper picks
    // for 0 by 0. Asking the helper keeps this in step with its rounding.
    EXPECT_EQ(video.resolution, StreamUtils::GetNearestResolutionForDimensions(0, 0));
    EXPECT_EQ(video.frameRate, 0.0);
    EXPECT_EQ(video.pixelFormat, kStreamPixelFormat10Bit422);
    EXPECT_EQ(video.colorCharacteristics.colorSpacePrimaries, ColorSpacePrimaries::BT2020);
    // All three flags were switched on above, so a single one passed through makes the whole
    // expression true.
    EXPECT_FALSE(video.allowApproximateGamma || video.enableTessaline || video.enhanceQuality);
    EXPECT_EQ(video.backgroundBlur, 0);
    EXPECT_EQ(video.codec, VideoCodec::None);
    EXPECT_EQ(card.GetBasicSettings().audio.sourceID, 2);
    EXPECT_EQ(card.GetBasicSettings().maxBitRate, 9000000);
    EXPECT_EQ(card.GetDeviceName(), "");
}

TEST(StreamSettingsTest, DefaultsAndTokenCopy)
{
    // Being const, the object also shows that the basic settings can be read without changing it.
    const DeviceStreamSettings device;
    const BasicStreamSettings basic = device.GetBasicSettings();
    EXPECT_EQ(basic.video.sourceID, -1);
    EXPECT_EQ(basic.video.resolution, kVideoResolutionNone);
    EXPECT_EQ(basic.video.colorCharacteristics.colorSpacePrimaries, ColorSpacePrimaries::Unspecified);
    EXPECT_EQ(basic.video.colorCharacteristics.videoRange, VideoRange::Unspecified);
    EXPECT_EQ(basic.audio.channelLayout, StreamAudioChannelLayoutUnset);
    EXPECT_EQ(basic.minBitRate, 0);
    EXPECT_EQ(basic.maxBitRate, 3000000);
    EXPECT_TRUE(ScreenshareSettings().params.focusOnSelectedSource);

    FileStreamParameters withToken;
    // The optional has to hold a token object before its text can be set through the arrow.
    withToken.authToken = Backend::AuthToken {};
    withToken.authToken->token = "secret";
    withToken.displayName = "Clip";
    // Copy construction has to carry the optional token along with the plain fields; the assertion
    // on has_value then guards the dereference after it.
    const FileStreamParameters copy = withToken;
    ASSERT_TRUE(copy.authToken.has_value());
    EXPECT_EQ(copy.authToken->token, "secret");
    EXPECT_EQ(copy.displayName, "Clip");
    // The opposite case: copying parameters without a token must leave the copy without one, not
    // with an empty token.
    const FileStreamParameters none = FileStreamParameters();
    const FileStreamParameters noneCopy = none;
    EXPECT_FALSE(noneCopy.authToken.has_value());
    // The asset's capture plays a file settings object made of its parameters.
    DAMStreamSettings asset;
    // From here on the parameters travel by assignment, not construction: first into the asset,
    // then from the asset into the file settings. The token must survive both steps.
    asset.parameters = withToken;
    FileStreamSettings file;
    file.parameters = asset.parameters;
    EXPECT_EQ(file.parameters.authToken->token, "secret");
}

} // namespace
} // namespace Halvoren::Test
