/*
 * Pins down the names, sizes, bit rates and camera presets that belong to stream settings, and the
 * text form of stream identifiers in both directions. The identifier tests build a text with
 * ToString, parse it back and compare the parts, then feed the parser texts this client would not
 * write itself. Last come the segment functions on their own, with the table of prefixes and
 * segment counts. As names and identifiers are exchanged with the server and other clients,
 * changing an expected text here means changing what they receive.
 */
#include "capture/StreamIdentifier.h"
#include "capture/StreamUtils.h"

#include <gtest/gtest.h>

using namespace Halvoren;
using namespace Halvoren::StreamUtils;

// 1440p and 2160p go by "2K" and "4K", while 480p keeps its number. The cast values stand for
// numbers that match no known constant: they must give the fallback name.
TEST(StreamUtilsTest, NamesOfResolutionsAndPixelFormats)
{
    EXPECT_EQ(VideoResolutionToString(k480p), "480p");
    EXPECT_EQ(VideoResolutionToString(k1440p), "2K");
    EXPECT_EQ(VideoResolutionToString(k2160p), "4K");
    EXPECT_EQ(VideoResolutionToString(static_cast<StreamVideoResolution>(1000)), "Other");
    EXPECT_EQ(GetStreamPixelFormatName(kStreamPixelFormat8Bit420), "8-bit 4:2:0");
    EXPECT_EQ(GetStreamPixelFormatName(kStreamPixelFormat10Bit444), "10-bit 4:4:4");
    EXPECT_EQ(GetStreamPixelFormatName(kStreamPixelFormatNone), "Unknown");
    EXPECT_EQ(GetStreamPixelFormatName(static_cast<StreamPixelFormat>(7)), "Unknown");
}

// These texts leave the process: publisher names in the signalling and the native-stream announcement.
TEST(StreamUtilsTest, StreamNamesSentToTheServer)
{
    // Names for display have spaces where identifier prefixes have none: "Apple TV" here,
    // "AppleTV" in an identifier.
    EXPECT_EQ(GetStreamTypeName(StreamType::AppleTV), "Apple TV");
    EXPECT_EQ(GetStreamTypeName(StreamType::RecordingAgent), "Recording Agent");
    EXPECT_EQ(GetStreamTypeName(static_cast<StreamType>(16)), "Other");

    // Sets only the OVL source kind, so the results below differ by that alone.
    const auto ovl = [](std::optional<int32_t> kind) {
        return StreamIdentifier(StreamType::OVL, "c", "o", {.ovlSourceType = kind, .damIntegrationType = {}, .remoteAppID = {}});
    };
    const StreamIdentifier deckLink(StreamType::DeckLink, "c", "o", {});
    EXPECT_EQ(GetOutgoingStreamDisplayName(deckLink, "Studio A"), "DeckLink | Studio A");
    // The separator stays even when there is no name to follow it.
    EXPECT_EQ(GetOutgoingStreamDisplayName(deckLink, ""), "DeckLink | ");
    // Dummy and participant streams get no prefix: the name is passed on as it is.
    EXPECT_EQ(GetOutgoingStreamDisplayName(StreamIdentifier(StreamType::Dummy, "c", "o", {}), "Ann"), "Ann");
    EXPECT_EQ(GetOutgoingStreamDisplayName(StreamIdentifier(StreamType::Participant, "c", "o", {}), "Ann"), "Ann");
    EXPECT_EQ(GetOutgoingStreamDisplayName(StreamIdentifier(StreamType::RemoteApp, "c", "o", {}), "Ann"),
              "Viz Avuze | Ann");
    EXPECT_EQ(GetOutgoingStreamDisplayName(ovl(2), "Ann"), "Premiere Pro (OVL) | Ann");
    EXPECT_EQ(GetOutgoingStreamDisplayName(ovl(1), "Ann"), "Avid (OVL) | Ann");
    // Kind 0 and a missing kind look the same: neither names an application, so only "OVL" is
    // left.
    EXPECT_EQ(GetOutgoingStreamDisplayName(ovl(0), "Ann"), "OVL | Ann");
    EXPECT_EQ(GetOutgoingStreamDisplayName(ovl(std::nullopt), "Ann"), "OVL | Ann");

    EXPECT_EQ(GetStreamKeyDisplayNameForStreamType(StreamType::Device), "Remote Device");
    EXPECT_EQ(GetStreamKeyDisplayNameForStreamType(StreamType::Dummy), "Dummy");
    // A known kind without a name of its own shares the fallback with a value outside the enum.
    EXPECT_EQ(GetStreamKeyDisplayNameForStreamType(StreamType::KLT), "Unknown (Remote)");
    EXPECT_EQ(GetStreamKeyDisplayNameForStreamType(static_cast<StreamType>(99)), "Unknown (Remote)");

    // The view's number goes between the colour segment and the closing "VideoView".
    EXPECT_EQ(GetStreamIDForVideoView(2, StreamType::Device), "browserShare|Device|BT709|2|VideoView");

    const std::vector<std::pair<std::string, std::string>> corrections = {
        {"AppleTV Living Room", "Apple TV Living Room"},
        {"AppleTV", "Apple TV"},
        {"AppleT", "AppleT"},
        {"My AppleTV", "My AppleTV"},
    };
    // The pair is copied, not referenced, because the function rewrites the name in place and the
    // table is const. Only "AppleTV" at the very start is replaced: "My AppleTV" stays as it is,
    // and so does the shorter "AppleT".
    for (auto [name, expected] : corrections) {
        CorrectIncomingStreamDisplayName(name);
        EXPECT_EQ(name, expected);
    }
}

TEST(StreamUtilsTest, DimensionsAndNearestResolution)
{
    // -1 can be no real dimension, so an output that was never written would show.
    int width = -1;
    int height = -1;
    GetDimensionsForResolution(k480p, width, height);
    EXPECT_EQ(width, 854);
    EXPECT_EQ(height, 480);
    GetDimensionsForResolution(static_cast<StreamVideoResolution>(1000), width, height);
    EXPECT_EQ(width, 854); // left unchanged

    struct Case {
        int width, height;
        StreamVideoResolution expected;
        int bitRate;
    };
    // The nearest resolution is found by rounding down: 1279x720 is one pixel short of 1280 and
    // gives k480p. Orientation does not matter, as 1080x1920 gives k1080p like 1920x1080. The
    // rates are multiples of 1024, not of 1000: 1572864 is 1536 * 1024, and 6144000 is 6000 *
    // 1024.
    for (const auto& c : {Case{1280, 720, k720p, 1572864}, Case{1279, 720, k480p, 786432},
                          Case{1920, 1080, k1080p, 2097152}, Case{1080, 1920, k1080p, 2097152},
                          Case{3840, 2160, k2160p, 6144000}, Case{2560, 1440, k1440p, 2621440}}) {
        EXPECT_EQ(GetNearestResolutionForDimensions(c.width, c.height), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(GetDefaultBitRateForResolution(c.width, c.height), c.bitRate);
    }
    // An unknown resolution gets the 720p rate.
    EXPECT_EQ(GetDefaultBitRateForResolution(static_cast<StreamVideoResolution>(1000)), 1572864);
}

TEST(StreamUtilsTest, PixelFormatDepthSubsamplingAndBitRates)
{
    EXPECT_EQ(GetPixelFormatBitDepth(kStreamPixelFormat10Bit420), 10);
    EXPECT_EQ(GetPixelFormatBitDepth(kStreamPixelFormat8Bit444), 8);
    // No format counts as 8 bits deep, so a caller cannot tell it from a real 8-bit format by the
    // depth.
    EXPECT_EQ(GetPixelFormatBitDepth(kStreamPixelFormatNone), 8);
    int h = -1;
    int v = -1;
    // 1 means halved and 0 means full size: 4:2:2 halves the chroma width and keeps its height.
    GetPixelFormatSubsampling(kStreamPixelFormat10Bit422, h, v);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(v, 0);
    // Reset so that the next call can be seen to leave both outputs alone. With no format, the
    // caller's own starting values remain, so they must be set beforehand.
    h = v = -1;
    GetPixelFormatSubsampling(kStreamPixelFormatNone, h, v);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(v, -1);

    // These rates are in thousands, unlike the 1572864 that the function for resolutions gives for
    // 720p, so the two must not be mixed. The second argument is a height; 481 lies just above the
    // 480 step. Even a missing format gets a rate: 9000 at 2160.
    EXPECT_EQ(GetDefaultBitRateForFormat(kStreamPixelFormat8Bit422, 481), 4500);
    EXPECT_EQ(GetDefaultBitRateForFormat(kStreamPixelFormatNone, 2160), 9000);
    EXPECT_EQ(GetDefaultBitRateForFormat(kStreamPixelFormat10Bit444, 2160), 36000);
    EXPECT_EQ(GetDefaultBitRateForFormat(kStreamPixelFormat10Bit420, 480), 2000);
    EXPECT_EQ(GetDefaultBitRateForFormat(kStreamPixelFormat10Bit422, 1080), 18000);
}

TEST(StreamUtilsTest, CameraPresets)
{
    EXPECT_EQ(GetCameraQualityPreset(k480p), kCameraQuality480p30);
    EXPECT_EQ(GetCameraQualityPreset(k1080p), kCameraQuality1080p60);
    // There is no 1440p preset. The answer is the 720p one, not the closer 1080p.
    EXPECT_EQ(GetCameraQualityPreset(k1440p), kCameraQuality720p30);
    StreamVideoResolution resolution = k480p;
    double rate = 0;
    // An unknown preset writes a default of 720p at 30 over both outputs, whereas an unknown
    // resolution or a missing pixel format leaves the outputs of its function untouched.
    GetCameraPropertiesFromQualityPreset(static_cast<CameraQualityPreset>(7), resolution, rate);
    EXPECT_EQ(resolution, k720p);
    EXPECT_EQ(rate, 30.0);
    GetCameraPropertiesFromQualityPreset(kCameraQuality1080p60, resolution, rate);
    EXPECT_EQ(resolution, k1080p);
    EXPECT_EQ(rate, 60.0);
}

TEST(StreamUtilsTest, ProportionalFittingAndSubsampledDimensions)
{
    struct Case {
        int sw, sh, mw, mh, w, h;
    };
    // The tighter side sets the scale and the other side is rounded. 1920x1080 in 1280x1280 is
    // bound by width: 1280 * 1080 / 1920 = 720. In 854x480 it is bound by height: 480 * 1920 /
    // 1080 = 853.3, so 853. 2x1 in 5x5 gives 2.5, rounded up to 3. Small sources are enlarged:
    // 640x480 fills 1080 lines at a width of 1440.
    for (const auto& c : {Case{1920, 1080, 1280, 1280, 1280, 720}, Case{1080, 1920, 1280, 720, 405, 720},
                          Case{640, 480, 1920, 1080, 1440, 1080}, Case{1920, 1080, 854, 480, 853, 480},
                          Case{1000, 1000, 333, 333, 333, 333}, Case{2, 1, 5, 5, 5, 3},
                          // a source that has no size yet fits as nothing
                          Case{0, 0, 1280, 720, 0, 0}, Case{0, 0, 0, 0, 0, 0}, Case{-4, 3, 1280, 720, 0, 0},
                          Case{1920, 0, 1280, 720, 0, 0}}) {
        int w = 0;
        int h = 0;
        ScaleResolutionProportionally(c.sw, c.sh, c.mw, c.mh, w, h);
        EXPECT_EQ(w, c.w) << c.sw << "x" << c.sh << " in " << c.mw << "x" << c.mh;
        EXPECT_EQ(h, c.h) << c.sw << "x" << c.sh << " in " << c.mw << "x" << c.mh;
    }
    // Halves round away from zero: 1919 / 2 = 959.5 becomes 960, and -1919 becomes -960. Rounding
    // down would lose the last chroma column of an odd width.
    EXPECT_EQ(GetSubsampledDimension(1919, 1, 1), 960);
    EXPECT_EQ(GetSubsampledDimension(-1919, 1, 1), -960);
    EXPECT_EQ(GetSubsampledDimension(1920, 1, 1), 960);
}

// The ID text the client sends for each kind of stream, and what a peer's client reads back from it.
TEST(StreamUtilsTest, StreamIdTextOfEveryKindAndBack)
{
    // Has to be a real UUID: a participant's text has no prefix, so the parser knows it only by
    // the UUID at its start.
    const std::string core = "0f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a30";
    const std::string tail = core + "|owner";
    struct Case {
        StreamType type;
        StreamIdentifier::StreamTypeSpecificParameters parameters;
        std::string text; // empty: never sent
    };
    // Missing parameters are not all written alike: DAM leaves its segment empty, while OVL and
    // RemoteApp write "Unknown". NDI is the one browserShare kind without a BT709 segment.
    const Case cases[] = {
        {StreamType::Participant, {}, tail},
        {StreamType::Content, {}, ""},
        {StreamType::AppleTV, {}, ""},
        {StreamType::DAM, {}, "browserShare|DAM||BT709|" + tail},
        {StreamType::DAM, {.ovlSourceType = {}, .damIntegrationType = 1, .remoteAppID = {}},
         "browserShare|DAM|Frame|BT709|" + tail},
        {StreamType::DeckLink, {}, "browserShare|DeckLink|BT709|" + tail},
        {StreamType::Device, {}, "browserShare|Device|BT709|" + tail},
        {StreamType::Dummy, {}, "StreamKey|Dummy|" + tail},
        {StreamType::KLT, {}, ""},
        {StreamType::OVL, {}, "OVL|Unknown|BT709|" + tail},
        {StreamType::OVL, {.ovlSourceType = 2, .damIntegrationType = {}, .remoteAppID = {}},
         "OVL|PremierePro|BT709|" + tail},
        {StreamType::Elgato, {}, "browserShare|Elgato|BT709|" + tail},
        {StreamType::File, {}, "browserShare|File|BT709|" + tail},
        {StreamType::NDI, {}, "browserShare|NDI|" + tail},
        {StreamType::RecordingAgent, {}, "RecordingAgent|" + tail},
        {StreamType::RemoteApp, {}, "StreamKey|RemoteApp|Unknown|" + tail},
        {StreamType::RemoteApp, {.ovlSourceType = {}, .damIntegrationType = {}, .remoteAppID = "editor"},
         "StreamKey|RemoteApp|editor|" + tail},
        {StreamType::Screenshare, {}, "screenshare|" + tail},
        {StreamType::URL, {}, "browserShare|URL|BT709|" + tail},
        {static_cast<StreamType>(16), {}, ""},
    };
    for (const Case& c : cases) {
        const std::string text = StreamIdentifier(c.type, core, "owner", c.parameters).ToString(false);
        EXPECT_EQ(text, c.text) << int(c.type);
        // Kinds that are never sent have nothing to read back.
        if (text.empty())
            continue;
        const StreamIdentifier read(text, false);
        EXPECT_EQ(read.type, c.type) << text;
        EXPECT_EQ(read.coreID, core) << text;
        EXPECT_EQ(read.ownerID, "owner") << text;
        // The parser was told not to keep the text, so this one is put together again from the
        // parsed parts.
        EXPECT_EQ(read.ToString(false), text);
    }
}

// Stream IDs written by other clients: what the parser makes of them.
TEST(StreamIdentifierTest, ParserEdgeCases)
{
    // A first segment that begins with a UUID makes a participant, even with other text after it.
    // One character before the UUID, or a UUID of zeros only, makes the text content.
    const std::string uuid = "0f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a30";
    // An unset value means that the text gave no such parameter. The two source kinds differ here:
    // an unknown OVL name is read as 0, but an unknown DAM name stays unset, as 0 already means
    // Box.
    struct Case {
        std::string text;
        StreamType type;
        std::string core;
        std::string owner;
        std::optional<int32_t> ovl;
        std::optional<int32_t> dam;
        std::optional<std::string> app;
    };
    // Core and owner are the last two segments however many come before: "a|b|" gives "b" and an
    // empty owner, and a single segment serves as both. Prefixes match in either case, and
    // "NDIsource" passes for NDI, but source names must match exactly: "avid" is not "Avid". The
    // shared prefix must fit the kind too: "StreamKey|DeckLink|a|b" is read as content, because
    // DeckLink belongs under browserShare.
    const Case cases[] = {
        {"browserShare|DeckLink|BT709|C|O", StreamType::DeckLink, "C", "O", {}, {}, {}},
        {"BROWSERSHARE|deckLink|x|y|z", StreamType::DeckLink, "y", "z", {}, {}, {}},
        {"StreamKey|DeckLink|a|b", StreamType::Content, "a", "b", {}, {}, {}},
        {uuid + "|owner", StreamType::Participant, uuid, "owner", {}, {}, {}},
        {uuid + "trailing", StreamType::Participant, uuid + "trailing", uuid + "trailing", {}, {}, {}},
        {"00000000-0000-0000-0000-000000000000|o", StreamType::Content, "00000000-0000-0000-0000-000000000000", "o", {}, {}, {}},
        {"x0f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a30|screenshare", StreamType::Content, "x0f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a30", "screenshare", {}, {}, {}},
        {"OVL|Avid|BT709|C|O", StreamType::OVL, "C", "O", 1, {}, {}},
        {"OVL|avid|BT709|C|O", StreamType::OVL, "C", "O", 0, {}, {}},
        {"OVL|PremierePro|BT709|C|O", StreamType::OVL, "C", "O", 2, {}, {}},
        {"browserShare|DAM|Frame|BT709|C|O", StreamType::DAM, "C", "O", {}, 1, {}},
        {"browserShare|DAM|Box|BT709|C|O", StreamType::DAM, "C", "O", {}, 0, {}},
        {"browserShare|DAM|frame|BT709|C|O", StreamType::DAM, "C", "O", {}, {}, {}},
        {"screenshare|C", StreamType::Screenshare, "screenshare", "C", {}, {}, {}},
        {"StreamKey|RemoteApp|app|C|O", StreamType::RemoteApp, "C", "O", {}, {}, "app"},
        {"RemoteApp|x|y", StreamType::RemoteApp, "", "", {}, {}, {}},
        {"AppleTV|Living room", StreamType::AppleTV, "AppleTV", "Living room", {}, {}, {}},
        {"AppleTV", StreamType::AppleTV, "", "", {}, {}, {}},
        {"KLT|a|b", StreamType::KLT, "a", "b", {}, {}, {}},
        {"klt|a", StreamType::KLT, "", "", {}, {}, {}},
        {"streamkey|dummy|a|b", StreamType::Dummy, "a", "b", {}, {}, {}},
        {"RecordingAgent|a|b", StreamType::RecordingAgent, "a", "b", {}, {}, {}},
        {"browsershare|NDIsource|a|b", StreamType::NDI, "a", "b", {}, {}, {}},
        {"a||b", StreamType::Content, "", "b", {}, {}, {}},
        {"a|b|", StreamType::Content, "b", "", {}, {}, {}},
        {"", StreamType::Content, "", "", {}, {}, {}},
        {"single", StreamType::Content, "single", "single", {}, {}, {}},
    };
    for (const Case& c : cases) {
        const StreamIdentifier id(c.text, true);
        EXPECT_EQ(id.type, c.type) << c.text;
        EXPECT_EQ(id.coreID, c.core) << c.text;
        EXPECT_EQ(id.ownerID, c.owner) << c.text;
        EXPECT_EQ(id.parameters.ovlSourceType, c.ovl) << c.text;
        EXPECT_EQ(id.parameters.damIntegrationType, c.dam) << c.text;
        EXPECT_EQ(id.parameters.remoteAppID, c.app) << c.text;
        // A text with too few segments keeps nothing of itself, not even with keepOriginal.
        const bool tooShort = std::count(c.text.begin(), c.text.end(), '|') + 1 < GetExpectedSegmentCount(c.type);
        // "RemoteApp|x|y" has two bars, hence three segments where four are expected: the type is
        // still recognised, but core, owner and kept text are empty. The empty text counts as one
        // segment, which is enough for content.
        EXPECT_EQ(id.originalText, tooShort ? "" : c.text) << c.text;
    }

    // Kept texts are written back as they came, and compare by that text.
    const StreamIdentifier upper("BROWSERSHARE|deckLink|x|y|z", true);
    EXPECT_EQ(upper.ToString(true), "BROWSERSHARE|deckLink|x|y|z");
    // Type, core and owner agree, yet the two are unequal: one kept its upper-case text, the other
    // is compared by the text it would write.
    EXPECT_NE(upper, StreamIdentifier(StreamType::DeckLink, "y", "z", {}));
    EXPECT_EQ(StreamIdentifier(StreamType::DeckLink, "y", "z", {}), std::string("browserShare|DeckLink|BT709|y|z"));
    // Reading and writing again is not lossless without the kept text: "avid" is unknown, is read
    // as kind 0 and comes out as "Unknown".
    EXPECT_EQ(StreamIdentifier("OVL|avid|BT709|C|O", false).ToString(false), "OVL|Unknown|BT709|C|O");
    EXPECT_EQ(StreamIdentifier("browserShare|DAM|frame|BT709|C|O", false).ToString(false), "browserShare|DAM||BT709|C|O");
    // Too few segments, so no text was kept despite the true. The identifier is written from its
    // parts instead, with core and owner empty at the end.
    EXPECT_EQ(StreamIdentifier("RemoteApp|x|y", true).ToString(true), "StreamKey|RemoteApp|Unknown||");
    // A participant ID built from a core ID that is no UUID reads back as content.
    EXPECT_EQ(StreamIdentifier(StreamIdentifier(StreamType::Participant, "core", "o", {}).ToString(true), false).type,
              StreamType::Content);
    // Kinds this client never writes have no text, and such identifiers all compare equal.
    for (const char* text : {"AppleTV|a|b", "KLT|a|b", "free text"})
        EXPECT_EQ(StreamIdentifier(text, false), std::string()) << text;
    // A fresh core ID is a new UUID each time; an empty owner still gives an identifier.
    const StreamIdentifier first(StreamType::Screenshare, "o", {});
    // This constructor is given the owner but no core ID, so each call makes one. Its 36
    // characters are 32 hex digits and four hyphens.
    const StreamIdentifier second(StreamType::Screenshare, "o", {});
    EXPECT_EQ(first.coreID.size(), 36u);
    EXPECT_NE(first.coreID, second.coreID);
    // The empty owner leaves an empty last segment, so the text ends in its separator.
    EXPECT_EQ(StreamIdentifier(StreamType::Screenshare, "", {}).ToString(true).back(), '|');
}

TEST(StreamIdentifierTest, SegmentFunctions)
{
    const std::vector<std::string> dam = {"browserShare", "DAM", "Frame", "BT709", "C", "O"};
    EXPECT_EQ(ParseCoreID(dam), "C");
    EXPECT_EQ(ParseOwnerID(dam), "O");
    EXPECT_EQ(ParseCoreID({"only"}), "only");
    EXPECT_EQ(ParseOwnerID({"only"}), "only");
    EXPECT_EQ(ParseDAMSourceType(dam), DAMIntegrationType::FrameIO);
    EXPECT_EQ(ParseDAMSourceType({"a", "b", "Box"}), DAMIntegrationType::Box);
    // The name is looked for in the third segment and in exact case. No match gives nullopt, so
    // callers can tell an unknown integration from Box.
    EXPECT_EQ(ParseDAMSourceType({"a", "b", "box"}), std::nullopt);
    EXPECT_EQ(ParseOVLSourceType({"OVL", "Avid"}), kOVLSourceAvid);
    EXPECT_EQ(ParseOVLSourceType({"OVL", "PremierePro"}), kOVLSourcePremierePro);
    // Unlike DAM, an unknown OVL name becomes a real value, kOVLSourceTest, which
    // GetOVLSourceSegment below writes as "Unknown". "Other" would therefore not survive being
    // read and written again.
    EXPECT_EQ(ParseOVLSourceType({"OVL", "Other"}), kOVLSourceTest);
    EXPECT_EQ(ParseRemoteAppID({"StreamKey", "RemoteApp", "app", "C", "O"}), "app");
    EXPECT_EQ(GetDAMSourceSegment(DAMIntegrationType::Box), "Box");
    EXPECT_EQ(GetDAMSourceSegment(DAMIntegrationType::FrameIO), "Frame");
    // An integration outside the enum is written as "Unknown", while one that is not set leaves
    // the segment empty, as in "browserShare|DAM||BT709|C|O".
    EXPECT_EQ(GetDAMSourceSegment(static_cast<DAMIntegrationType>(5)), "Unknown");
    EXPECT_EQ(GetOVLSourceSegment(kOVLSourceAvid), "Avid");
    EXPECT_EQ(GetOVLSourceSegment(kOVLSourcePremierePro), "PremierePro");
    EXPECT_EQ(GetOVLSourceSegment(kOVLSourceTest), "Unknown");

    // The prefix facts of all sixteen kinds and one beyond.
    struct Facts {
        StreamType type;
        int segments;
        const char* prefix;
        bool streamKey;
        bool browserShare;
    };
    // No kind has both flags set: a text opens with StreamKey, with browserShare, or with neither.
    const Facts facts[] = {
        {StreamType::Participant, 1, "", false, false},      {StreamType::Content, 1, "", false, false},
        {StreamType::AppleTV, 2, "AppleTV", false, false},   {StreamType::DAM, 4, "DAM", false, true},
        {StreamType::DeckLink, 3, "DeckLink", false, true},  {StreamType::Device, 3, "Device", false, true},
        {StreamType::Dummy, 3, "Dummy", true, false},        {StreamType::KLT, 3, "KLT", false, false},
        {StreamType::OVL, 4, "OVL", false, false},           {StreamType::Elgato, 3, "Elgato", false, true},
        {StreamType::File, 3, "File", false, true},          {StreamType::NDI, 3, "NDI", false, true},
        {StreamType::RecordingAgent, 3, "RecordingAgent", false, false},
        {StreamType::RemoteApp, 4, "RemoteApp", true, false}, {StreamType::Screenshare, 2, "screenshare", false, false},
        {StreamType::URL, 3, "URL", false, true},            {static_cast<StreamType>(16), 1, "", false, false},
    };
    for (const Facts& f : facts) {
        EXPECT_EQ(GetExpectedSegmentCount(f.type), f.segments) << int(f.type);
        EXPECT_EQ(GetBasePrefix(f.type), f.prefix) << int(f.type);
        EXPECT_EQ(UsesStreamKeyPrefix(f.type), f.streamKey) << int(f.type);
        EXPECT_EQ(UsesBrowserSharePrefix(f.type), f.browserShare) << int(f.type);
    }
}
