// The editor-input settings: defaults, which sources each modal kind lists and which it selects, how the
// choices follow what the source reports until the person overrides them, the restart hint against the
// captured frames (handed in from other threads, applied on the GUI thread only), reset, and the saved
// file (run under ThreadSanitizer: label tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include "capture/StreamUtils.h"
#include "capture/editor/OVLSourceManager.h"
#include "capture/ndi/NDICapture.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "core/capture/EditorTestIds.h"
#include "modules/StreamModals/OVL/OVLSettingsController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

using Entity = Configuration::OVLSettingsEntity;

// Fills id, type and name alone; whatever else OVLSourceInfo holds keeps its default.
OVLSourceInfo Source(const char* id, OVLSourceType type, const char* name)
{
    OVLSourceInfo info;
    info.id = id;
    info.type = type;
    info.name = name;
    return info;
}

// The order matters. The Generic kind lists sources as they are handed in and takes the first, so
// tests that pass this list to a new controller without a specialization or a saved file expect
// OVL-Test to be selected.
const std::vector<OVLSourceInfo> kAllThree{Source("OVL-Test", kOVLSourceTest, "OVL test source"),
    Source("OVL-Avid", kOVLSourceAvid, "OVL from Avid Media Composer"),
    Source("OVL-PremierePro", kOVLSourcePremierePro, "OVL from Premiere Pro")};

// Builds what a source reports: by default BT.709 primaries and transfer (1, 1), stereo and
// content ID 1. The width is integer 16:9, so 1080 gives 1920 and 700 gives 1244. Matrix and range
// stay Unspecified, which leaves the controller to derive them. The layout number doubles as the
// channel count (6 is 5.1); a negative one marks the audio invalid and is raised to 0 before the
// cast.
OVLMetadata Metadata(int height, double rate, int primaries = 1, int transfer = 1, int layout = 2, int content = 1)
{
    OVLMetadata m;
    m.contentID = content;
    m.video.valid = true;
    m.video.width = height * 16 / 9;
    m.video.height = height;
    m.video.frameRate = rate;
    m.video.pixelFormat = kOVLPixelFormatUYVY;
    m.video.colorCharacteristics = {static_cast<ColorSpacePrimaries>(primaries),
        static_cast<TransferCharacteristic>(transfer), LumaChromaMatrix::Unspecified, VideoRange::Unspecified, {}};
    m.audio.valid = layout >= 0;
    m.audio.channelLayout = static_cast<StreamAudioChannelLayout>(std::max(layout, 0));
    m.audio.channelCount = std::max(layout, 0);
    m.audio.sampleRate = 48000;
    return m;
}

// Reduces the option objects to their numbers, so that one comparison covers content, length and
// order of a list.
std::vector<int> Values(const QList<OptionItem*>& list)
{
    std::vector<int> values;
    for (const OptionItem* item : list)
        values.push_back(item->GetValue());
    return values;
}

std::vector<QString> Ids(const QList<OVLSourceItem*>& list)
{
    std::vector<QString> ids;
    for (const OVLSourceItem* item : list)
        ids.push_back(item->GetValue());
    return ids;
}

// A file that does not exist is no error here: remove() then returns false, and the result is not
// looked at. Tests that load or save call this first, so a file left by an earlier run cannot feed
// them, and again at the end.
void RemoveSavedFile()
{
    QFile::remove(QString::fromStdString(Configuration::GetInternalFilePath(Entity::DefaultFileName)));
}

TEST(OVLSettingsControllerTest, AFreshControllerHasTheDefaults)
{
    RemoveSavedFile();
    OVLSettingsController c;
    EXPECT_EQ(c.GetResolutionInt(), 1080);
    // 0 stands for following the source. With no source known yet there is nothing to resolve it
    // to, so the getter and its text both give 0.
    EXPECT_EQ(c.GetFrameRate(), 0.0);
    EXPECT_EQ(c.GetFrameRateString(), u"0"_qs);
    EXPECT_EQ(c.GetPixelFormatInt(), 1);
    EXPECT_EQ(c.GetPredefinedColorCodePointsInt(), 1);
    EXPECT_EQ(c.GetColorCharacteristics(), VideoColorCharacteristics::BT709());
    EXPECT_EQ(c.GetAudioChannelLayoutInt(), -1);
    EXPECT_EQ(c.GetBitRate(), 1000);
    EXPECT_TRUE(c.IsApproximateGammaAllowed());
    EXPECT_TRUE(c.IsTessalineScalingEnabled());
    // Joined with ||, so one flag that starts out true is enough to fail; the message then does
    // not say which one.
    EXPECT_FALSE(c.ShouldOptimizeTransport() || c.IsFrameSyncEnabled() || c.IsQualityEnhancementEnabled() ||
                 c.IsSettingsOverriddenByUser() || c.IsShowUpdateSettingsMessage());
    EXPECT_TRUE(c.GetSourceId().isEmpty());
    EXPECT_FALSE(c.CanSelectVideoRange());
    // Before a source has reported its colour, the PQ preset 6 and the HLG preset 7 are offered
    // side by side. Once a transfer function is known, the list is narrowed to the presets that go
    // with it. 0, at the end, is the custom choice.
    EXPECT_EQ(Values(c.GetPredefinedColorCodePointsList()), (std::vector<int>{1, 4, 5, 6, 7, 0}));
    EXPECT_EQ(Values(c.GetAudioChannelLayoutList()), (std::vector<int>{-1, 0, 2, 6, 8}));
    EXPECT_EQ(Values(c.GetResolutionList()), (std::vector<int>{0, 480, 720, 1080, 2160}));
    EXPECT_EQ(Values(c.GetTransferCharacteristicsList()), (std::vector<int>{13, 4, 1, 16, 18}));
}

// Each run keeps one controller through its steps, so the selection left by one step is the
// starting point of the next. That is how the rules for vanished, empty and late lists are
// reached.
TEST(OVLSettingsControllerTest, EachKindListsItsSourcesAndKeepsOneSelected)
{
    struct Step {
        OVLSpecialization kind;
        // Read from the first step of a run only, since the file is written once, before the
        // controller loads it. Later steps repeat the value to keep the rows readable.
        const char* saved; // the saved file's source, "" none
        std::vector<OVLSourceInfo> listed;
        std::vector<QString> shown;
        QString selected;
    };
    const auto test = kAllThree[0];
    const auto avid = kAllThree[1];
    const auto premiere = kAllThree[2];
    // In the run with a saved OVL-PremierePro, the first list holds only OVL-Test, so that is
    // taken. The full list then changes nothing, because OVL-Test is still there. When it
    // vanishes, the saved source is chosen although OVL-Avid comes first. In the last run no
    // listed source fits the kind, so both the list and the selection are empty.
    const std::vector<std::vector<Step>> runs{
        {{OVLSpecialization::PremierePro, "", kAllThree, {u"OVL-PremierePro"_qs}, u"OVL-PremierePro"_qs}},
        {{OVLSpecialization::Avid, "", kAllThree, {u"OVL-Avid"_qs}, u"OVL-Avid"_qs}},
        // Generic lists all in discovery order; the first is taken, a vanished one is replaced, an empty
        // list leaves the selection.
        {{OVLSpecialization::Generic, "", kAllThree, {u"OVL-Test"_qs, u"OVL-Avid"_qs, u"OVL-PremierePro"_qs},
             u"OVL-Test"_qs},
            {OVLSpecialization::Generic, "", {avid, premiere}, {u"OVL-Avid"_qs, u"OVL-PremierePro"_qs}, u"OVL-Avid"_qs},
            {OVLSpecialization::Generic, "", {}, {}, u"OVL-Avid"_qs}},
        // The saved source wins once listed, but only while the selection is missing.
        {{OVLSpecialization::Generic, "OVL-PremierePro", {test}, {u"OVL-Test"_qs}, u"OVL-Test"_qs},
            {OVLSpecialization::Generic, "OVL-PremierePro", kAllThree,
                {u"OVL-Test"_qs, u"OVL-Avid"_qs, u"OVL-PremierePro"_qs}, u"OVL-Test"_qs},
            {OVLSpecialization::Generic, "OVL-PremierePro", {avid, premiere}, {u"OVL-Avid"_qs, u"OVL-PremierePro"_qs},
                u"OVL-PremierePro"_qs}},
        {{OVLSpecialization::PremierePro, "", {test, avid}, {}, QString()}},
    };
    int run = 0;
    for (const auto& steps : runs) {
        RemoveSavedFile();
        // Looks at the first character: an empty string means that the run starts with no file at
        // all.
        if (*steps.front().saved) {
            Entity entity;
            entity.sourceId = QString::fromUtf8(steps.front().saved);
            ASSERT_TRUE(Configuration::WriteToDisk(entity, {}));
        }
        OVLSettingsController c;
        // Kind and saved file are in place before any list arrives, so the saved source is at
        // first just a remembered id that no list has confirmed.
        c.SetSpecialization(steps.front().kind);
        c.LoadSavedConfiguration({});
        int step = 0;
        for (const Step& s : steps) {
            c.UpdateSources(s.listed);
            EXPECT_EQ(Ids(c.GetSources()), s.shown) << "run " << run << " step " << step;
            EXPECT_EQ(c.GetSourceId(), s.selected) << "run " << run << " step " << step;
            ++step;
        }
        ++run;
    }
    RemoveSavedFile();
}

// Discovery hands its lists over queued. One still queued when the controller stops discovery must not
// replace what came since: it emptied the list handed in after the stop while the selection stayed, and
// START was offered for a source no longer listed.
TEST(OVLSettingsControllerTest, AListQueuedBeforeDiscoveryStoppedIsDropped)
{
    // Counts deliveries, empty lists included. The counter is atomic because a delivery may come
    // from a thread other than the one waiting on it.
    struct Counting : OVLSourceListenerInterface {
        void OnSourcesUpdated(const std::vector<OVLSourceInfo>&) override { ++lists; }
        std::atomic<int> lists{0};
    };
    RemoveSavedFile();
    // Channels of this process: the running discovery finds none and hands in empty lists.
    const auto sources = OVLSourceManager::Instance();
    sources->SetChannelPrefix(EditorTestSource::ChannelPrefix());
    // With discovery running for another listener, a new one gets the current list at once.
    const auto other = std::make_shared<Counting>();
    const uint64_t otherId = sources->AddSourcesListener(other);
    // Waiting for the first delivery makes sure that discovery already has a current list. Without
    // it, the controller's listener might be given nothing between start and stop, and the test
    // would pass without a queued list to drop.
    ASSERT_TRUE(WaitFor([&] { return other->lists > 0; }));

    OVLSettingsController c;
    // No events are processed between these three calls. A list handed over on start is therefore
    // still queued when discovery stops and when the newer list is set.
    c.StartSourceDiscovery();
    c.StopSourceDiscovery();
    c.UpdateSources(kAllThree);
    ASSERT_EQ(c.GetSourceId(), u"OVL-Test"_qs);
    // Created after UpdateSources, so the signal for that list is not counted and any count above
    // 0 comes from the stale one.
    QSignalSpy lists(&c, &OVLSettingsController::SourcesListChanged);
    // What the stopped listener had queued arrives now.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(lists.count(), 0);
    EXPECT_EQ(Ids(c.GetSources()), (std::vector<QString>{u"OVL-Test"_qs, u"OVL-Avid"_qs, u"OVL-PremierePro"_qs}));
    EXPECT_TRUE(c.GetSourceInfo(c.GetSourceId()).has_value()) << "the selection is listed";
    sources->RemoveSourcesListener(otherId);
    // The source manager is a shared instance, so the prefix set above would otherwise stay in
    // force for tests that follow in this process.
    sources->SetChannelPrefix({});
}

TEST(OVLSettingsControllerTest, ValuesProposedByTheSource)
{
    OVLSettingsController c;
    // The nearest listed resolution, the earlier of two as near; "default for source" (0) is one of
    // them, so a picture under 240 lines follows the source.
    struct Height {
        int height, resolution;
    };
    // 600 is 120 away from both 480 and 720, so the earlier 480 wins. 240 is equally far from 0
    // and 480 and gives 0, while 241 is nearer to 480 (239 against 241). Above the list the
    // largest entry is taken: 3000 gives 2160.
    for (const Height& h : {Height{1000, 1080}, Height{600, 480}, Height{100, 0}, Height{0, 0}, Height{240, 0},
             Height{241, 480}, Height{720, 720}, Height{3000, 2160}})
        EXPECT_EQ(c.GetDefaultResolution(Metadata(h.height, 30)), h.resolution) << h.height;

    struct Primaries {
        int primaries, format;
    };
    // The wide-gamut primaries 9 to 12 propose format 4, which is 10-bit 4:2:0; BT.709 (1) and
    // unspecified (2) propose format 1.
    for (const Primaries& p : {Primaries{9, 4}, Primaries{10, 4}, Primaries{11, 4}, Primaries{12, 4}, Primaries{1, 1},
             Primaries{2, 1}})
        EXPECT_EQ(OVLSettingsController::GetDefaultPixelFormat(Metadata(1080, 30, p.primaries)), p.format);

    // Code point 2 means unspecified. With nothing usable from the source, the complete BT.709 set
    // is proposed instead of a half-filled one.
    const auto colour = OVLSettingsController::GetDefaultColorCharacteristics(Metadata(1080, 30, 2, 2));
    EXPECT_EQ(colour, VideoColorCharacteristics::BT709());
    // The metadata carries neither matrix nor range, so both must be derived here: the matrix from
    // the BT.2020 primaries, the range as Limited.
    const auto hdr = OVLSettingsController::GetDefaultColorCharacteristics(Metadata(1080, 30, 9, 16));
    EXPECT_EQ(hdr.lumaChromaMatrix, GetLumaChromaMatrixForPrimaries(ColorSpacePrimaries::BT2020));
    EXPECT_EQ(hdr.videoRange, VideoRange::Limited);

    // Presets and layouts offered follow the source.
    struct Offer {
        int transfer, layout;
        std::vector<int> presets, layouts;
    };
    // Primaries stay at 9 throughout, so the presets differ by transfer function alone: PQ (16)
    // adds 4 and 6, HLG (18) adds 7, and 1, 5 and 0 remain in each case. Layouts begin with -1 and
    // 0 and go up to what the source has: 5.1 offers 2 and 6, a mono source offers 1, and one
    // without audio adds nothing. The controller is reused, so each row also checks that the
    // previous offer is replaced.
    for (const Offer& o : {Offer{16, 6, {1, 4, 5, 6, 0}, {-1, 0, 2, 6}}, Offer{18, 1, {1, 5, 7, 0}, {-1, 0, 1}},
             Offer{1, -1, {1, 5, 0}, {-1, 0}}, Offer{1, 8, {1, 5, 0}, {-1, 0, 2, 6, 8}}}) {
        c.UpdateSourceColorCharacteristics(Metadata(1080, 30, 9, o.transfer));
        c.UpdateSourceAudioChannelLayout(Metadata(1080, 30, 9, o.transfer, o.layout));
        EXPECT_EQ(Values(c.GetPredefinedColorCodePointsList()), o.presets) << o.transfer;
        EXPECT_EQ(Values(c.GetAudioChannelLayoutList()), o.layouts) << o.layout;
    }
}

TEST(OVLSettingsControllerTest, SettersClampRefuseAndFollowTheDefaultBitRate)
{
    OVLSettingsController c;
    c.UpdateSources(kAllThree);
    struct Rate {
        double in, stored;
        const char16_t* text;
    };
    // Rates are held within 1 to 60. The text is rounded to two decimals without trailing zeros,
    // so 23.976 is stored unrounded but shown as 23.98, and 30 has no decimals.
    for (const Rate& r : {Rate{75, 60, u"60"}, Rate{0.5, 1, u"1"}, Rate{30, 30, u"30"}, Rate{23.976, 23.976, u"23.98"},
             Rate{29.97, 29.97, u"29.97"}}) {
        c.SetFrameRate(r.in);
        EXPECT_DOUBLE_EQ(c.GetFrameRate(), r.stored) << r.in;
        EXPECT_EQ(c.GetFrameRateString(), QString::fromUtf16(r.text)) << r.in;
    }
    // The loop leaves 29.97 chosen, and the source's 25 does not displace it. Setting 0 afterwards
    // gives up the choice and takes the remembered 25 at once, without another metadata update.
    c.ApplySourceMetadata(Metadata(720, 25));
    c.SetFrameRate(0);
    EXPECT_DOUBLE_EQ(c.GetFrameRate(), 25.0) << "0 takes the source's rate";

    struct Refused {
        void (OVLSettingsController::*set)(int);
        int value;
        const char* line;
    };
    // Each value lies outside what its setter accepts. A refusal has to be logged with the name
    // and the value, and must leave the state as it was.
    for (const Refused& r : {Refused{&OVLSettingsController::SetPixelFormatInt, 7, "pixel format"},
             Refused{&OVLSettingsController::SetVideoRangeInt, 3, "video range"},
             Refused{&OVLSettingsController::SetPredefinedColorCodePointsInt, 8, "color code points"},
             Refused{&OVLSettingsController::SetColorSpacePrimariesInt, 3, "color space primaries"},
             Refused{&OVLSettingsController::SetTransferCharacteristicInt, 3, "transfer function"},
             Refused{&OVLSettingsController::SetAudioChannelLayoutInt, 4, "audio channel layout"}}) {
        LogTail log;
        // Colour, format and layout are compared whichever setter ran, so a refused value that
        // spills over into another setting is noticed too.
        const auto colour = c.GetColorCharacteristics();
        const int format = c.GetPixelFormatInt();
        const int layout = c.GetAudioChannelLayoutInt();
        (c.*r.set)(r.value);
        EXPECT_TRUE(log.Contains(std::string("Tried to set ") + r.line + " to nonexistent value: " +
                                 std::to_string(r.value)));
        EXPECT_EQ(c.GetColorCharacteristics(), colour);
        EXPECT_EQ(c.GetPixelFormatInt(), format);
        EXPECT_EQ(c.GetAudioChannelLayoutInt(), layout);
    }

    // The default bit rate follows resolution and pixel format until the person sets one; clamps.
    c.SetResolution(k720p);
    // Only the direction is compared, not the figures, so the test does not depend on the default
    // bit rate table.
    const int at720 = c.GetBitRate();
    c.SetResolution(k2160p);
    EXPECT_GT(c.GetBitRate(), at720);
    // A typed rate is held within 1000 to 36000: 50000 becomes 36000 here, and 10 becomes 1000
    // below.
    c.SetBitRateByUser(50000);
    EXPECT_EQ(c.GetBitRate(), 36000);
    c.SetResolution(k480p);
    EXPECT_EQ(c.GetBitRate(), 36000) << "a typed bit rate survives a resolution change";
    c.SetBitRateByUser(10);
    EXPECT_EQ(c.GetBitRate(), 1000);

    // Range: only the test source lets it be chosen; a preset keeps it.
    c.SetSourceId(u"OVL-Avid"_qs);
    // With a source other than the test source the call has no effect, and the range stays at 1.
    c.SetVideoRangeInt(2);
    EXPECT_EQ(c.GetVideoRangeInt(), 1);
    c.SetSourceId(u"OVL-Test"_qs);
    c.SetVideoRangeInt(2);
    EXPECT_EQ(c.GetVideoRangeInt(), 2);
    // Preset 6 brings BT.2020 primaries and the PQ curve (SMPTE ST 2084). It must replace those
    // two and leave the range of 2 chosen just before.
    c.SetPredefinedColorCodePointsInt(6);
    EXPECT_EQ(c.GetVideoRangeInt(), 2);
    EXPECT_EQ(c.GetTransferCharacteristic(), TransferCharacteristic::SMPTE_ST2084);
    // Custom keeps what the preset gave.
    c.SetPredefinedColorCodePointsInt(0);
    EXPECT_EQ(c.GetColorSpacePrimaries(), ColorSpacePrimaries::BT2020);
    EXPECT_EQ(c.GetTransferCharacteristic(), TransferCharacteristic::SMPTE_ST2084);
}

// The preview's signals: the two slots read what the preview holds of the source, and nothing
// without a preview or before it holds a valid picture.
TEST(OVLSettingsControllerTest, TheSlotsReadTheSourceThePreviewHolds)
{
    OVLSettingsController c;
    c.UpdateSources(kAllThree);
    // Called with no preview attached: the slot must return without touching anything. The
    // resolution read next is the reference for the case of an attached but still empty preview.
    c.OnMetadataChanged();
    const int initial = c.GetResolution();
    SourcePreview preview;
    c.SetSourcePreview(&preview);
    c.OnMetadataChanged();
    EXPECT_EQ(c.GetResolution(), initial) << "nothing held yet";
    c.SetResolution(k1080p);
    c.SetSettingsOverriddenByUser(true);
    // 700 lines would become 720 if applied, so a resolution that is still 1080 shows that the
    // override held.
    preview.SetCurrentMetadata(Metadata(700, 25, 9, 16, 6, 4));
    c.OnMetadataChanged();
    EXPECT_EQ(c.GetResolution(), k1080p) << "overridden";
    c.SetResolution(kVideoResolutionNone);
    // The slot for a new content ID only lifts the override. The source's values arrive with the
    // metadata slot after it, so the order of the two calls matters.
    c.OnContentIDChanged();
    EXPECT_FALSE(c.IsSettingsOverriddenByUser()) << "a new content releases the override";
    c.OnMetadataChanged();
    EXPECT_EQ(c.GetResolution(), k720p);
    EXPECT_EQ(c.GetFrameRate(), 25);
    // The controller is given a plain pointer, and preview, declared after c, is destroyed before
    // it. Detaching first keeps the controller from holding a dangling pointer while it is torn
    // down.
    c.SetSourcePreview(nullptr);
}

// One controller goes through the steps in order, and each row gives the complete state expected
// after its action. Reordering or removing a row changes what the later ones start from.
TEST(OVLSettingsControllerTest, ChoicesFollowTheSourceUntilOverriddenAndANewContentReleasesThem)
{
    OVLSettingsController c;
    c.UpdateSources(kAllThree);
    struct Step {
        const char* what;
        std::function<void(OVLSettingsController&)> act;
        int resolution;
        double rate;
        int format, primaries, layout;
        bool overridden;
    };
    const std::vector<Step> steps{
        {"source at 700 lines, 25 fps, BT.2020 PQ, 5.1",
            [](auto& s) {
                // Records content ID 1 before anything is overridden. The later step with ID 1
                // therefore counts as the same content and keeps the override, while ID 2 releases
                // it.
                s.ApplyContentID(Metadata(700, 25, 9, 16, 6, 1));
                s.ApplySourceMetadata(Metadata(700, 25, 9, 16, 6, 1));
            },
            720, 25, 4, 9, 6, false},
        // Once taken, resolution, rate and format stay; the colour keeps following. The kept 5.1 is no
        // longer offered for a stereo source, so the source's layout is what goes out.
        {"source changes to 600 lines, 50 fps, BT.709, stereo",
            [](auto& s) { s.ApplySourceMetadata(Metadata(600, 50, 1, 1, 2)); }, 720, 25, 4, 1, 2, false},
        {"back to default for source",
            [](auto& s) {
                // Each of these values means "follow the source" and is resolved at once against
                // the last metadata: 600 lines give 480, the rate 50 and the layout stereo. The
                // pixel format is not among them, so it stays at 4 although the source is now
                // BT.709.
                s.SetResolution(kVideoResolutionNone);
                s.SetFrameRate(0);
                s.SetAudioChannelLayoutInt(-1);
            },
            480, 50, 4, 1, 2, false},
        {"the person overrides: 720", [](auto& s) {
             s.SetResolution(k720p);
             s.SetSettingsOverriddenByUser(true);
         }, 720, 50, 4, 1, 2, true},
        {"source to BT.2020 HLG, 5.1 while overridden",
            [](auto& s) { s.ApplySourceMetadata(Metadata(2160, 60, 9, 18, 6)); }, 720, 50, 4, 1, 2, true},
        {"same content ID keeps the override", [](auto& s) { s.ApplyContentID(Metadata(2160, 60, 9, 18, 6, 1)); }, 720,
            50, 4, 1, 2, true},
        {"a new content ID releases it", [](auto& s) { s.ApplyContentID(Metadata(2160, 60, 9, 18, 6, 2)); }, 720, 50,
            4, 1, 2, false},
        // The rate went back to following the source; the resolution was chosen and stays.
        {"the source is followed again", [](auto& s) { s.ApplySourceMetadata(Metadata(2160, 60, 12, 16, 6, 2)); },
            720, 60, 4, 12, 2, false},
    };
    // All six values are checked after each step, so a step that moves a setting it should leave
    // alone fails as well. In the last one the layout stays stereo although the source has 5.1.
    for (const Step& s : steps) {
        s.act(c);
        EXPECT_EQ(c.GetResolutionInt(), s.resolution) << s.what;
        EXPECT_DOUBLE_EQ(c.GetFrameRate(), s.rate) << s.what;
        EXPECT_EQ(c.GetPixelFormatInt(), s.format) << s.what;
        EXPECT_EQ(c.GetColorSpacePrimariesInt(), s.primaries) << s.what;
        EXPECT_EQ(c.GetAudioChannelLayoutInt(), s.layout) << s.what;
        EXPECT_EQ(c.IsSettingsOverriddenByUser(), s.overridden) << s.what;
    }
}

// What the modal's restart rule relies on: a change during a metadata update is announced once, after it.
TEST(OVLSettingsControllerTest, AChangeDuringAMetadataUpdateIsAnnouncedOnceAfterIt)
{
    OVLSettingsController c;
    QSignalSpy settings(&c, &OVLSettingsController::SettingsChanged);
    std::vector<bool> updatingAtChange;
    // Plays the modal's part. When a change arrives in the middle of an update, it asks to be told
    // afterwards, and the controller answers with one SettingsChanged after the update. Changes
    // outside an update are only recorded.
    QObject::connect(&c, &OVLSettingsController::ResolutionChanged, [&] {
        updatingAtChange.push_back(c.IsUpdatingMetadata());
        if (c.IsUpdatingMetadata())
            c.AwaitMetadataUpdate();
    });
    // The default 1080 moves to 720, which gives exactly one resolution change, made while the
    // update is running.
    c.ApplySourceMetadata(Metadata(720, 30));
    EXPECT_EQ(updatingAtChange, std::vector<bool>{true});
    EXPECT_EQ(settings.count(), 1);
    EXPECT_FALSE(c.IsUpdatingMetadata());
    c.SetResolution(k1080p);
    EXPECT_EQ(updatingAtChange, (std::vector<bool>{true, false}));
    EXPECT_EQ(settings.count(), 1) << "a change outside an update is the modal's to act on";
    // The resolution of 1080 set above is kept against the source's 720, so the handler does not
    // run. The count staying at 1 also shows that the earlier request was used up by its own
    // update and does not carry over to this one.
    c.ApplySourceMetadata(Metadata(720, 30, 1, 1, 2, 5));
    EXPECT_EQ(settings.count(), 1) << "no change, nothing awaited";
}

TEST(OVLSettingsControllerTest, TheRestartHintClearsWhenACapturedFrameMatches)
{
    struct Frame {
        const char* what;
        int height, primaries, transfer, layout;
        bool optimize, hintAfter;
    };
    // Choices: 1080, 8-bit (UYVY), Rec. 709 / Gamma 2.4, stereo.
    for (const Frame& f : {Frame{"all match", 1080, 1, 1, 2, false, false},
             Frame{"taller is enough without transport optimisation", 2160, 1, 1, 2, false, false},
             Frame{"but not with it", 2160, 1, 1, 2, true, true}, Frame{"shorter", 720, 1, 1, 2, false, true},
             Frame{"other primaries", 1080, 9, 1, 2, false, true}, Frame{"other transfer", 1080, 1, 16, 2, false, true},
             Frame{"other layout", 1080, 1, 1, 6, false, true},
             Frame{"no audio never clears it", 1080, 1, 1, -1, false, true}}) {
        OVLSettingsController c;
        // The layout starts at -1, so stereo is chosen explicitly to give the frame's layout a
        // definite value to match.
        c.SetAudioChannelLayoutInt(2);
        c.SetOptimizeTransport(f.optimize);
        // Raised by hand, because the check is expected to clear the hint and needs one to clear.
        c.SetShowUpdateSettingsMessage(true);
        c.CheckFrameMetadata(Metadata(f.height, 30, f.primaries, f.transfer, f.layout));
        EXPECT_EQ(c.IsShowUpdateSettingsMessage(), f.hintAfter) << f.what;
    }

    // The capture's threads only post: nothing of the controller changes on them, the check runs on the
    // GUI thread, and a repeated frame is not announced again.
    OVLSettingsController c;
    c.SetAudioChannelLayoutInt(2);
    c.SetShowUpdateSettingsMessage(true);
    std::vector<QThread*> changedOn;
    // Connected without a receiver object, so the lambda runs directly on whichever thread emits
    // the signal. The recorded thread is therefore the one on which the hint changed.
    QObject::connect(&c, &OVLSettingsController::ShowUpdateSettingsMessageChanged,
                     [&] { changedOn.push_back(QThread::currentThread()); });
    QSignalSpy frames(&c, &OVLSettingsController::FrameMetadataChanged);
    const auto callback = c.MakeFrameMetadataCallback();
    std::atomic<bool> sawChange{false};
    std::thread capture([&] {
        for (int i = 0; i < 200; ++i)
            callback(Metadata(1080, 30));
        // Reading the plain vector here does not race with the GUI thread, which is blocked in
        // join() and handles no events meanwhile. An entry could only come from a callback that
        // ran the check on this thread.
        sawChange = !changedOn.empty();
    });
    capture.join();
    EXPECT_FALSE(sawChange) << "the check ran on the capture thread";
    // The frames are posted but no event has been processed since, so the hint must still be
    // showing. It goes away only once the GUI thread handles its events.
    EXPECT_TRUE(c.IsShowUpdateSettingsMessage());
    ASSERT_TRUE(WaitFor([&] { return !c.IsShowUpdateSettingsMessage(); }));
    // Handles whatever is still queued, so that a second announcement would be counted below. The
    // 200 equal frames must give one change of the hint and one FrameMetadataChanged.
    QCoreApplication::processEvents();
    EXPECT_EQ(changedOn, std::vector<QThread*>{QThread::currentThread()});
    EXPECT_EQ(frames.count(), 1);
    EXPECT_EQ(c.GetLastFrameMetadata(), Metadata(1080, 30));

    // A callback outliving its controller does nothing.
    std::function<void(OVLMetadata)> orphan;
    {
        OVLSettingsController gone;
        orphan = gone.MakeFrameMetadataCallback();
    }
    // Covers both stages at which the destroyed controller could be touched: the call on the
    // foreign thread, and the handling of anything it might have posted.
    std::thread([&] { orphan(Metadata(1080, 30)); }).join();
    QCoreApplication::processEvents();
}

TEST(OVLSettingsControllerTest, ResetTakesTheSourceValuesAndShowsTheHint)
{
    OVLSettingsController c;
    c.UpdateSources(kAllThree);
    // These are the values the reset has to return to: 720 lines, 30 fps, 5.1, format 4 for the
    // BT.2020 primaries and preset 7 for HLG. The setters below move the settings away from them
    // first.
    c.ApplySourceMetadata(Metadata(720, 30, 9, 18, 6));
    c.SetResolution(k2160p);
    c.SetFrameRate(24);
    c.SetPixelFormatInt(6);
    c.SetPredefinedColorCodePointsInt(1);
    c.SetApproximateGammaAllowed(false);
    c.SetTessalineScalingEnabled(false);
    c.SetAudioChannelLayoutInt(2);
    c.SetFrameSyncEnabled(true);
    c.SetQualityEnhancementEnabled(true);
    c.SetBitRateByUser(20000);
    c.SetSettingsOverriddenByUser(true);
    c.ResetFieldsToDefault();
    EXPECT_EQ(c.GetResolutionInt(), 720);
    EXPECT_DOUBLE_EQ(c.GetFrameRate(), 30);
    EXPECT_EQ(c.GetPixelFormatInt(), 4);
    EXPECT_EQ(c.GetPredefinedColorCodePointsInt(), 7);
    EXPECT_TRUE(c.IsApproximateGammaAllowed() && c.IsTessalineScalingEnabled());
    EXPECT_EQ(c.GetAudioChannelLayoutInt(), 6);
    EXPECT_FALSE(c.IsFrameSyncEnabled());
    EXPECT_TRUE(c.IsQualityEnhancementEnabled()) << "not a field the reset touches";
    // The typed 20000 is forgotten, and the rate is again computed from the format and resolution
    // that the reset has just restored.
    EXPECT_EQ(c.GetBitRate(), StreamUtils::GetDefaultBitRateForFormat(kStreamPixelFormat10Bit420, 720));
    EXPECT_FALSE(c.IsSettingsOverriddenByUser());
    EXPECT_TRUE(c.IsShowUpdateSettingsMessage());
    // The selected source is not a field of the reset either.
    EXPECT_EQ(c.GetSourceId(), u"OVL-Test"_qs);
}

TEST(OVLSettingsControllerTest, TheSavedFileRoundTripsAndHoldsItsBitRate)
{
    RemoveSavedFile();
    {
        OVLSettingsController c;
        c.SaveConfiguration({});
        EXPECT_FALSE(Configuration::ReadFromDisk<Entity>({})) << "nothing is written without a source";
        c.UpdateSources(kAllThree);
        c.SetSourceId(u"OVL-PremierePro"_qs);
        c.SetResolution(k720p);
        c.SetFrameRate(24);
        c.SetPixelFormatInt(4);
        c.SetPredefinedColorCodePointsInt(6);
        c.SetAudioChannelLayoutInt(6);
        c.SetFrameSyncEnabled(true);
        c.SetBitRateByUser(12000);
        c.SaveConfiguration({});
    }
    // Reads the entity without a controller, so an error in saving cannot be hidden by a matching
    // error in loading.
    const auto saved = Configuration::ReadFromDisk<Entity>({});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->sourceId, u"OVL-PremierePro"_qs);
    EXPECT_EQ(saved->resolution, k720p);
    EXPECT_EQ(saved->frameRate, 24.0);
    EXPECT_EQ(saved->colorSpacePrimaries, ColorSpacePrimaries::BT2020);
    EXPECT_EQ(saved->transferCharacteristic, TransferCharacteristic::SMPTE_ST2084);
    EXPECT_EQ(saved->audioChannelLayout, StreamAudioChannelLayout5_1);
    EXPECT_TRUE(saved->frameSync);
    EXPECT_EQ(saved->bitRate, 12000);

    OVLSettingsController c;
    // The list comes first here, so a source is already selected when the file is loaded. The load
    // has to replace that selection with the saved one.
    c.UpdateSources(kAllThree);
    ASSERT_TRUE(c.LoadSavedConfiguration({}));
    EXPECT_EQ(c.GetSourceId(), u"OVL-PremierePro"_qs);
    EXPECT_EQ(c.GetResolutionInt(), 720);
    EXPECT_EQ(c.GetPredefinedColorCodePointsInt(), 6);
    // Loaded settings count as the person's own, so they are marked as overriding the source and
    // the restart hint is shown.
    EXPECT_TRUE(c.IsSettingsOverriddenByUser() && c.IsShowUpdateSettingsMessage());
    // Held until the next metadata update: the person's bit rate too.
    c.SetBitRateByUser(5000);
    EXPECT_EQ(c.GetBitRate(), 12000);
    // Overrides kept after the load: the source's metadata leaves the choices.
    c.ApplySourceMetadata(Metadata(1080, 60, 1, 1, 6, 7));
    EXPECT_EQ(c.GetResolutionInt(), 720);
    EXPECT_DOUBLE_EQ(c.GetFrameRate(), 24);
    EXPECT_EQ(c.GetAudioChannelLayoutInt(), 6);
    c.SetBitRateByUser(5000);
    EXPECT_EQ(c.GetBitRate(), 5000);

    // Bad or empty files.
    struct File {
        int bitRate;
        const char16_t* source;
        int quality;
        bool applied;
        int expectedBitRate, expectedResolution;
    };
    // Bit rates of 0 and 50000 lie outside 1000 to 36000 and are replaced by 3000, the default
    // expected at 480 lines. An empty source id rejects the file as a whole, so even its valid 480
    // is not taken. The unknown resolution 555 is dropped alone: 1080 stays and the file's 2000 is
    // used.
    for (const File& f : {File{0, u"OVL-Test", 480, true, 3000, 480}, File{50000, u"OVL-Test", 480, true, 3000, 480},
             File{2000, u"", 480, false, 1000, 1080}, File{2000, u"OVL-Test", 555, true, 2000, 1080}}) {
        Entity entity;
        entity.sourceId = QString::fromUtf16(f.source);
        entity.bitRate = f.bitRate;
        entity.resolution = static_cast<StreamVideoResolution>(f.quality);
        ASSERT_TRUE(Configuration::WriteToDisk(entity, {}));
        // A new controller for each file, so that a rejected value shows up as the untouched
        // default and not as a leftover of the previous row.
        OVLSettingsController fresh;
        EXPECT_EQ(fresh.LoadSavedConfiguration({}), f.applied) << f.bitRate;
        EXPECT_EQ(fresh.GetBitRate(), f.expectedBitRate) << f.bitRate;
        EXPECT_EQ(fresh.GetResolutionInt(), f.expectedResolution) << f.quality;
    }
    RemoveSavedFile();
}

} // namespace
} // namespace Halvoren::Test
