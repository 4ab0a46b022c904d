// The detected-source item of the source modals: its texts, how the tagged colour follows the
// detection, what it refuses, and that values handed in from other threads are applied on the GUI
// thread only, also while the item goes (run under ThreadSanitizer: label tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include "capture/StreamSettings.h"
#include "capture/decklink/DeckLinkInputDevice.h"
#include "capture/editor/OVLTypes.h"
// The capture headers name a member emit, which Qt's keyword macro of this program's sources would eat.
#pragma push_macro("emit")
#undef emit
#include "capture/ndi/NDICapture.h"
#pragma pop_macro("emit")
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

// The enum values are cast from plain numbers, so the tables below can write a colour as four code
// points. Nothing is checked here: a number that no enumerator has goes through as it is.
VideoColorCharacteristics Colour(int primaries, int transfer, int matrix, int range)
{
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = static_cast<ColorSpacePrimaries>(primaries);
    colour.transferCharacteristic = static_cast<TransferCharacteristic>(transfer);
    colour.lumaChromaMatrix = static_cast<LumaChromaMatrix>(matrix);
    colour.videoRange = static_cast<VideoRange>(range);
    return colour;
}

// Puts the four components into one string in the order Colour takes them, so Colour(9, 16, 9, 2)
// reads "9,16,9,2" and a failed comparison prints both colours whole.
std::string Components(const VideoColorCharacteristics& c)
{
    return std::to_string(int(c.colorSpacePrimaries)) + "," + std::to_string(int(c.transferCharacteristic)) + "," +
           std::to_string(int(c.lumaChromaMatrix)) + "," + std::to_string(int(c.videoRange));
}

TEST(SourcePreviewTest, ATextPerDetectedValue)
{
    SourcePreview preview;
    EXPECT_EQ(preview.GetResolutionName(), u"\u2013"_qs);
    EXPECT_EQ(preview.GetFrameRateName(), u"\u2013"_qs);
    EXPECT_EQ(preview.GetPixelFormatName(), u"\u2013"_qs);
    EXPECT_EQ(preview.GetAudioChannelLayoutName(), u"\u2013"_qs);
    EXPECT_EQ(preview.GetAudioSampleRateName(), u"\u2013"_qs);
    EXPECT_FALSE(preview.HasVideo());
    EXPECT_FALSE(preview.IsVideoEnabled());

    // In these rows HasVideo goes with the height, not with the text: 1920 by 0 has no video and 0
    // by 1080 has, though both read as the dash.
    struct Size {
        int width, height;
        const char16_t* text;
        bool hasVideo;
    };
    for (const Size& c : {Size{1920, 1080, u"1920 \u00d7 1080", true}, Size{1920, 0, u"\u2013", false},
                          Size{0, 1080, u"\u2013", true}}) {
        preview.SetResolution(c.width, c.height);
        EXPECT_EQ(preview.GetResolutionName(), QString::fromUtf16(c.text)) << c.width << "x" << c.height;
        EXPECT_EQ(preview.HasVideo(), c.hasVideo);
    }
    // The spy starts after the loop, so it counts only the call below. That call has to repeat the
    // loop's last row, 0 by 1080; a row added at the end of the table changes which pair is the
    // repeat.
    QSignalSpy resolution(&preview, &SourcePreview::ResolutionChanged);
    preview.SetResolution(0, 1080);
    EXPECT_EQ(resolution.count(), 0) << "the same pair again announces nothing";

    struct Rate {
        double rate;
        const char16_t* text;
    };
    // Whole rates are written without decimals, others with two: 24000 / 1001 is 23.976..., which
    // rounds to 23.98, the same text as for 23.976. Zero and negative rates read as the dash.
    for (const Rate& c : {Rate{25, u"25 fps"}, Rate{24000.0 / 1001, u"23.98 fps"}, Rate{23.976, u"23.98 fps"},
                          Rate{29.97, u"29.97 fps"}, Rate{59.94005994, u"59.94 fps"}, Rate{0, u"\u2013"},
                          Rate{-1, u"\u2013"}}) {
        preview.SetFrameRate(c.rate);
        EXPECT_EQ(preview.GetFrameRateName(), QString::fromUtf16(c.text)) << c.rate;
    }
    // The first entry spells out its type, a pair of int and const char16_t*, because the bare
    // braces after it cannot be deduced and are converted to that type.
    for (const auto& [rate, text] : {std::pair{48000, u"48000 Hz"}, {44100, u"44100 Hz"}, {0, u"\u2013"}}) {
        preview.SetAudioSampleRate(rate);
        EXPECT_EQ(preview.GetAudioSampleRateName(), QString::fromUtf16(text)) << rate;
    }
    // Two kinds of value have no layout name: 0 reads as the dash, like a fresh item, while 3
    // reads "Unknown".
    for (const auto& [layout, text] : {std::pair{6, u"5.1"}, {3, u"Unknown"}, {0, u"\u2013"}, {2, u"Stereo"}}) {
        preview.SetAudioChannelLayout(static_cast<StreamAudioChannelLayout>(layout));
        EXPECT_EQ(preview.GetAudioChannelLayoutName(), QString::fromUtf16(text)) << layout;
    }
}

// Sets as (primaries, transfer, matrix, range): the tagged value follows the detection while it is
// unspecified or equals the detection it had.
TEST(SourcePreviewTest, TheTaggedColourFollowsTheDetectionUntilChosen)
{
    SourcePreview preview;
    QSignalSpy tagged(&preview, &SourcePreview::TaggedColorCharacteristicsChanged);
    QSignalSpy detected(&preview, &SourcePreview::DetectedColorCharacteristicsChanged);
    struct Step {
        const char* what;
        VideoColorCharacteristics detected;
        int matrixChosen; // -1: none
        const char* tagged;
    };
    // The steps run on one item, so each starts from the colours the one before it left, and their
    // order matters. Each component is judged by itself. In the last step the tagged matrix is 9
    // and the detection held is 1, so the matrix stays 9, while the range, still equal to the
    // detected 1, moves on to 2. In the step before, the tagged 9 equalled the detected 9, so it
    // went back to 1.
    const Step steps[] = {
        {"fresh item, Rec. 709 found", Colour(1, 1, 1, 1), -1, "1,1,1,1"},
        {"matrix chosen, then BT.2020 PQ found", Colour(9, 16, 9, 2), 9, "9,16,9,2"},
        {"back to Rec. 709: the chosen matrix equalled the detection", Colour(1, 1, 1, 1), -1, "1,1,1,1"},
        {"matrix 2020 chosen over Rec. 709, then full range found", Colour(1, 1, 1, 2), 9, "1,1,9,2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The choice is made before the new detection arrives, as it is the detection held until
        // then that decides whether the tagged value follows.
        if (step.matrixChosen >= 0)
            preview.SetTaggedLumaChromaMatrixValue(step.matrixChosen);
        preview.SetDetectedColorCharacteristics(step.detected);
        EXPECT_EQ(Components(preview.GetTaggedColorCharacteristics()), step.tagged);
        EXPECT_EQ(Components(preview.GetDetectedColorCharacteristics()), Components(step.detected));
    }
    // The steps above have announced changes already, so the count is compared with its value here
    // and not with zero. The repeated detection must be that of the last step.
    const qsizetype before = detected.count() + tagged.count();
    preview.SetDetectedColorCharacteristics(Colour(1, 1, 1, 2));
    EXPECT_EQ(detected.count() + tagged.count(), before) << "the same detection twice announces nothing";
    // An assertion, because the next line reads the first entry. The tagged matrix is 9 at this
    // point and the detected one 1, so the mark is shown to follow the detection and not the
    // choice.
    ASSERT_EQ(preview.GetLumaChromaMatrixList().size(), 2);
    EXPECT_TRUE(preview.GetLumaChromaMatrixList()[0]->IsDetected()) << "Rec. 709 is what the source reports";
}

TEST(SourcePreviewTest, MatricesAndRangesOutsideTheCodePointsAreRefused)
{
    SourcePreview preview;
    // Set before the spy exists, so this change is not counted, and setting 1 again further down
    // is a repeat.
    preview.SetTaggedLumaChromaMatrixValue(1);
    QSignalSpy tagged(&preview, &SourcePreview::TaggedColorCharacteristicsChanged);
    LogTail log;
    for (int value : {3, 15}) {
        preview.SetTaggedLumaChromaMatrixValue(value);
        EXPECT_TRUE(log.Contains("Tried to set luma-chroma matrix to invalid value: " + std::to_string(value)));
    }
    preview.SetTaggedVideoRangeValue(3);
    EXPECT_TRUE(log.Contains("Tried to set video range to invalid value: 3"));
    preview.SetTaggedLumaChromaMatrixValue(1);
    EXPECT_EQ(tagged.count(), 0) << "refused and unchanged values announce nothing";
    // An accepted value that differs is announced once, which also shows that the spy was
    // listening while the count stayed at zero.
    preview.SetTaggedLumaChromaMatrixValue(9);
    EXPECT_EQ(tagged.count(), 1);
    EXPECT_EQ(preview.GetTaggedLumaChromaMatrixValue(), 9);
}

// Levels and frames come on the meter's and the capture's threads: the item changes on the GUI thread
// only, when its loop runs; the bar falls back a second after the last level, with or without a window.
TEST(SourcePreviewTest, ValuesFromOtherThreadsApplyOnTheGuiLoop)
{
    SourcePreview preview;
    preview.Init(nullptr);
    std::atomic<bool> offThread{false};
    QObject::connect(&preview, &SourcePreview::AudioLevelChanged, &preview, [&] {
        if (QThread::currentThread() != qApp->thread())
            offThread = true;
    });
    // The level is the place of -20 in the range from -60 to 20: (-20 + 60) / (20 + 60) = 0.5.
    // Joining the thread does not run the GUI loop, so the call has returned while its value still
    // waits to be applied.
    std::thread meter([&] { preview.OnAudioLevels({-20.0, -20.0}, -60, 20); });
    meter.join();
    EXPECT_EQ(preview.GetAudioLevel(), 0.0f) << "nothing applied before the GUI loop runs";
    // Waits for slightly less than 0.5 to allow for float rounding; the next line checks the value
    // itself, and has to do so before the bar falls back.
    ASSERT_TRUE(WaitFor([&] { return preview.GetAudioLevel() > 0.49f; }, 2000));
    EXPECT_FLOAT_EQ(preview.GetAudioLevel(), 0.5f);
    EXPECT_FALSE(offThread);
    EXPECT_TRUE(WaitFor([&] { return preview.GetAudioLevel() == 0.0f; }, 3000)) << "the bar falls back";
}

// What the card, network and editor observers report, from a capture's thread: the held metadata at
// once, the texts on the GUI loop; a card without picture changes no text; an editor's new content is
// told before anything else, a repeat is not.
TEST(SourcePreviewTest, ObserversReportFromTheCaptureThread)
{
    SourcePreview preview;
    preview.Init(nullptr);
    QSignalSpy metadata(&preview, &SourcePreview::MetadataChanged);
    // QSignalSpy connects directly and so counts on the thread that emits. That lets the checks
    // below tell a signal sent from the capture's thread from one sent by the GUI loop.
    QSignalSpy content(&preview, &SourcePreview::ContentIDChanged);
    std::atomic<bool> textOffThread{false};
    QObject::connect(&preview, &SourcePreview::ResolutionChanged, &preview, [&] {
        if (QThread::currentThread() != qApp->thread())
            textOffThread = true;
    });
    // Joins before it returns: the observer call is then complete and what it wrote can be read
    // here, but whatever it posted stays queued until a WaitFor runs the loop.
    const auto onThread = [](auto&& call) { std::thread(call).join(); };

    NDIMetadata network{1280, 720, 50.0, kNDIPixelFormat10Bit422, Colour(9, 16, 9, 1)};
    onThread([&] { preview.OnNDIMetadata(network); });
    ASSERT_TRUE(preview.GetCurrentNDIMetadata());
    EXPECT_EQ(preview.GetCurrentNDIMetadata()->pixelFormat, kNDIPixelFormat10Bit422) << "held at once";
    EXPECT_EQ(preview.GetResolutionName(), u"\u2013"_qs) << "texts only on the GUI loop";
    // MetadataChanged comes last in a report, so once it is counted the texts below are already
    // set.
    ASSERT_TRUE(WaitFor([&] { return metadata.count() == 1; }, 2000));
    EXPECT_EQ(preview.GetResolutionName(), u"1280 \u00d7 720"_qs);
    EXPECT_EQ(preview.GetFrameRateName(), u"50 fps"_qs);
    EXPECT_EQ(preview.GetPixelFormatName(), u"10-bit 4:2:2"_qs);
    EXPECT_EQ(Components(preview.GetDetectedColorCharacteristics()), "9,16,9,1");
    EXPECT_FALSE(preview.GetCurrentOVLMetadata());

    DeckLinkMetadata card;
    card.displayMode = static_cast<DeckLinkDisplayMode>(12);
    card.width = 1920;
    card.height = 1080;
    card.frameRate = 25;
    card.pixelFormat = kStreamPixelFormat10Bit422;
    onThread([&] { preview.OnDeckLinkMetadata(card); });
    ASSERT_TRUE(WaitFor([&] { return metadata.count() == 2; }, 2000));
    EXPECT_EQ(preview.GetResolutionName(), u"1920 \u00d7 1080"_qs);
    EXPECT_EQ(preview.GetDisplayMode(), static_cast<DeckLinkDisplayMode>(12));
    EXPECT_FALSE(preview.GetCurrentNDIMetadata()) << "the card's metadata is held now";
    // Each row spoils one field of the valid card, in the order width, height, frame rate and
    // display mode, so each is shown to be enough by itself to make the image invalid.
    for (const auto& [width, height, rate, mode] : std::initializer_list<std::tuple<int, int, double, uint32_t>>{
             {0, 1080, 25, 12}, {1920, 0, 25, 12}, {1920, 1080, 0, 12}, {1920, 1080, 25, 110}}) {
        DeckLinkMetadata invalid = card;
        invalid.width = width;
        invalid.height = height;
        invalid.frameRate = rate;
        invalid.displayMode = static_cast<DeckLinkDisplayMode>(mode);
        EXPECT_TRUE(SourcePreview::HasInvalidImage(invalid));
        onThread([&] { preview.OnDeckLinkMetadata(invalid); });
    }
    // The condition is never met, so this just runs the GUI loop for 200 ms. Without it the count
    // below would still be 2 even if an invalid card had posted a change, as nothing would have
    // delivered it yet.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(metadata.count(), 2) << "a card without picture changes no text";
    EXPECT_EQ(preview.GetResolutionName(), u"1920 \u00d7 1080"_qs);

    OVLMetadata editor;
    editor.contentID = 5;
    editor.video.width = 3840;
    editor.video.height = 2160;
    editor.video.frameRate = 24000.0 / 1001;
    editor.video.pixelFormat = kOVLPixelFormatV210;
    editor.audio.sampleRate = 48000;
    editor.audio.channelLayout = StreamAudioChannelLayout5_1;
    onThread([&] { preview.OnOVLMetadata(editor); });
    EXPECT_EQ(content.count(), 0) << "the held metadata was the card's";
    ASSERT_TRUE(WaitFor([&] { return metadata.count() == 3; }, 2000));
    EXPECT_EQ(preview.GetFrameRateName(), u"23.98 fps"_qs);
    EXPECT_EQ(preview.GetPixelFormatName(), u"10-bit 4:2:2"_qs);
    EXPECT_EQ(preview.GetAudioSampleRateName(), u"48000 Hz"_qs);
    EXPECT_EQ(preview.GetAudioChannelLayout(), StreamAudioChannelLayout5_1);
    // A content ID counts as new only against editor metadata already held: 5 after the card told
    // nothing, 7 after 5 is told, and 7 after 7 is not.
    editor.contentID = 7;
    onThread([&] { preview.OnOVLMetadata(editor); });
    EXPECT_EQ(content.count(), 1) << "told on the capture's thread, before the post";
    EXPECT_EQ(preview.GetCurrentOVLMetadata()->contentID, 7);
    onThread([&] { preview.OnOVLMetadata(editor); });
    EXPECT_EQ(content.count(), 1) << "a repeat is no new content";
    // Five is one network report, one valid card and three editor reports; the four invalid cards
    // add none. The repeated content is counted too, since only ContentIDChanged is held back for
    // it.
    EXPECT_TRUE(WaitFor([&] { return metadata.count() == 5; }, 2000)) << "every report ends in MetadataChanged";
    EXPECT_FALSE(textOffThread);
}

// What a person reads of a pixel format: its bit depth and chroma sampling, nothing for a format the
// preview does not know (which hides the editor's box).
TEST(SourcePreviewTest, PixelFormatsReadAsBitDepthAndSampling)
{
    // Different formats may share a text, as V210 and P210 do. An unknown format and a number
    // outside the enum both give an empty text here, whereas a fresh item's own getter gives the
    // dash.
    const std::pair<OVLPixelFormat, const char*> editor[] = {
        {kOVLPixelFormatBGRA, "8-bit 4:4:4"},   {kOVLPixelFormatUYVY, "8-bit 4:2:2"},
        {kOVLPixelFormatRGB10X2LE, "10-bit 4:4:4"}, {kOVLPixelFormatV210, "10-bit 4:2:2"},
        {kOVLPixelFormatP210, "10-bit 4:2:2"},  {kOVLPixelFormatUnknown, ""},
        {static_cast<OVLPixelFormat>(99), ""},
    };
    for (const auto& [format, text] : editor)
        EXPECT_EQ(SourcePreview::GetPixelFormatName(format), QString::fromUtf8(text)) << int(format);
    // The same number can mean different things in the two enums, so the cast also picks the
    // overload that is tested.
    const std::pair<NDIPixelFormat, const char*> network[] = {
        {kNDIPixelFormat8Bit420, "8-bit 4:2:0"},   {kNDIPixelFormat8Bit422, "8-bit 4:2:2"},
        {kNDIPixelFormat8Bit444, "8-bit 4:4:4"},   {kNDIPixelFormat10Bit420, "10-bit 4:2:0"},
        {kNDIPixelFormat10Bit422, "10-bit 4:2:2"}, {static_cast<NDIPixelFormat>(7), ""},
    };
    for (const auto& [format, text] : network)
        EXPECT_EQ(SourcePreview::GetPixelFormatName(format), QString::fromUtf8(text)) << int(format);
}

TEST(SourcePreviewTest, PostsQueuedForAnItemThatWentAreDropped)
{
    // How many posts are queued when the item goes depends on thread timing, so the round is
    // repeated.
    for (int round = 0; round < 20; ++round) {
        auto* preview = new SourcePreview;
        std::atomic<bool> go{true};
        std::thread frames([&] {
            while (go)
                preview->SetCurrentVideoFrame(nullptr);
        });
        // Makes sure the thread is running and frames have been handed in before the item goes.
        // Yielding runs no events, so the posts pile up instead of being applied.
        while (preview->GetFrameCount() < 10)
            std::this_thread::yield();
        // The thread has to be stopped and joined before the delete, as it calls into the item
        // through a plain pointer.
        go = false;
        frames.join();
        delete preview; // its frame and level posts are still queued
        // Runs the loop with the item gone. No value is checked: the round passes if no leftover
        // post reaches the deleted item, which would otherwise show as a crash or a sanitizer
        // report.
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace Halvoren::Test
