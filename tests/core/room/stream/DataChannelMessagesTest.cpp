// Data-channel texts: what the room's readers take from them, and the exact texts our writers send.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include <QSignalSpy>
#include <QTest>

#include "core/room/stream/RoomDelegateForStreams.h"
#include "room/DataChannelMessage.h"
#include "room/IncomingStreamManager.h"
#include "room/stream/StreamMetadataBroadcaster.h"
#include "room/stream/VideoColorCharacteristicsBroadcaster.h"
#include "room/stream/VideoColorCharacteristicsSerializer.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

// The text after the last '|' is the owner: kAlice and kAliceScreen are two streams of one
// participant, while kBob has another owner. The ownership cases below rest on this.
const std::string kAlice = "0a0a0a0a-0000-4000-8000-00000000000a|alice";
const std::string kAliceScreen = "0b0b0b0b-0000-4000-8000-00000000000b|alice";
const std::string kBob = "0c0c0c0c-0000-4000-8000-00000000000c|bob";

// Gives a test its own manager, started before the body and shut down after it. A test may shut
// the manager down itself, as the first one does, so a second ShutDown must do no harm.
class Messages : public testing::Test {
protected:
    void SetUp() override { manager.Init(delegate); }
    void TearDown() override { manager.ShutDown(); }
    // Hands the text straight to the manager, past any network. The tests check results right
    // after it returns, so reading must be finished by then.
    void Receive(const std::string& arrivedOn, const std::string& text) { manager.OnDataChannelMessage({arrivedOn, text}); }

    // Shared with the manager, and kept here so that a test can read what arrived. It is declared
    // before the manager, so the manager is destroyed first.
    std::shared_ptr<RoomDelegateForStreams> delegate = std::make_shared<RoomDelegateForStreams>();
    IncomingStreamManager manager;
};

// One manager takes the rows in turn, so a row states what holds after it and the rows before it.
// Moving or dropping a row changes what later ones should expect.
TEST_F(Messages, StreamStateIsFiledUnderTheArrivalStreamAndMalformedBodiesChangeNothing)
{
    struct Step {
        std::string text;
        bool audio;        // state of kAlice afterwards
        bool video;
        int signals;       // IsAudioPlaybackEnabledChanged emitted for kAlice by this step
    };
    // A field missing from a valid body keeps its last value: row three sends only video, and
    // audio stays off from row two. The signal marks an accepted body and not a change, since the
    // empty body of row one gives one signal although both states were already on. From row five
    // on, a wrong type or shape gives none.
    const std::vector<Step> steps = {
        {R"({"message":{},"streamId":")" + kAlice + R"(","type":"stream-state-broadcast"})", true, true, 1},
        {R"({"message":{"isAudioEnabled":false},"type":"stream-state-broadcast"})", false, true, 1},
        {R"({"message":{"isVideoEnabled":false},"type":"stream-mic-broadcast"})", false, false, 1},
        // The body names bob's stream: the state still belongs to the connection it came in on.
        {R"({"message":{"isAudioEnabled":true},"streamId":")" + kBob + R"(","type":"stream-state-broadcast"})", true, false, 1},
        {R"({"message":{"isAudioEnabled":"no"},"type":"stream-state-broadcast"})", true, false, 0},
        {R"({"message":[true],"type":"stream-state-broadcast"})", true, false, 0},
        {R"({"type":"stream-state-broadcast"})", true, false, 0},
        {R"({"message":{"isVideoEnabled":true},"type":"keep-alive"})", true, false, 0},
        {"not json", true, false, 0},
        {"", true, false, 0},
        {"[]", true, false, 0},
        {R"({"message":{"isVideoEnabled":true}})", true, false, 0},
    };
    QSignalSpy audioSignals(&manager, &IncomingStreamManager::IsAudioPlaybackEnabledChanged);
    int delivered = 0;
    for (const auto& step : steps) {
        // Without the clear, the count would run on over the rows instead of belonging to this
        // step.
        audioSignals.clear();
        Receive(kAlice, step.text);
        EXPECT_EQ(manager.GetStreamState(kAlice).isAudioEnabled, step.audio) << step.text;
        EXPECT_EQ(manager.GetStreamState(kAlice).isVideoEnabled, step.video) << step.text;
        // While the manager is running, the capture query gives the state the remote side last
        // reported.
        EXPECT_EQ(manager.IsAudioCaptureEnabled(kAlice), step.audio) << step.text;
        EXPECT_EQ(audioSignals.count(), step.signals) << step.text;
        // Every text reaches the room delegate, whatever the readers made of it.
        EXPECT_EQ(delegate->dataChannelMessages.size(), size_t(++delivered)) << step.text;
        EXPECT_EQ(delegate->dataChannelMessages.back().message, step.text);
    }
    // Nothing arrived on kBob, and a stream that has reported nothing reads as on for both. The
    // body that named bob turned alice's audio from off to on instead.
    EXPECT_TRUE(manager.GetStreamState(kBob).isAudioEnabled && manager.GetStreamState(kBob).isVideoEnabled);
    // kBob's state has just read as on, so the false results below come from the shutdown and not
    // from a received message.
    manager.ShutDown();
    // Without handlers nothing is reported as on.
    EXPECT_FALSE(manager.IsAudioCaptureEnabled(kBob));
    EXPECT_FALSE(manager.IsVideoCaptureEnabled(kBob));
}

// A description needs a numeric frameRate and a text for both sourceName and streamId. An empty
// name is still a name, but a number sent as text is not a number. The ids in the first five rows
// end in the sender's owner, so ownership does not decide those rows.
TEST_F(Messages, StreamDescriptionsReachTheDelegateOnlyWhenWellFormed)
{
    struct Case {
        std::string source;
        bool delivered;
    };
    const std::vector<Case> cases = {
        {R"({"frameRate":29.969999313354492,"sourceName":"Caméra","streamId":"s1|alice"})", true},
        {R"({"frameRate":30,"sourceName":"","streamId":"s2|alice"})", true},
        {R"({"frameRate":"30","sourceName":"x","streamId":"s3|alice"})", false},
        {R"({"frameRate":30,"streamId":"s4|alice"})", false},
        {R"({"frameRate":30,"sourceName":7,"streamId":"s5|alice"})", false},
        {R"([{"frameRate":30,"sourceName":"x","streamId":"s6"}])", false},
    };
    // A running total: a rejected row leaves it unchanged, so a description that slips through
    // fails at its own row.
    size_t expected = 0;
    for (const auto& c : cases) {
        Receive(kAlice, R"({"message":{"sourceData":)" + c.source + R"(},"type":"video-metadata-message"})");
        expected += c.delivered ? 1 : 0;
        EXPECT_EQ(delegate->Descriptions().size(), expected) << c.source;
    }
    const auto descriptions = delegate->Descriptions();
    // Stops the test here if the count is off, because the indexing below would read past the end.
    ASSERT_EQ(descriptions.size(), 2u);
    EXPECT_EQ(descriptions[0].streamId, "s1|alice");
    // Exact equality is right here: 29.969999313354492 is the float 29.97f written out as a
    // double, and narrowing it gives the same float back.
    EXPECT_EQ(descriptions[0].frameRate, 29.97f);
    EXPECT_EQ(descriptions[0].sourceName, "Caméra");
    // The JSON integer 30 is taken as a frame rate just like a number with a fraction.
    EXPECT_EQ(descriptions[1].frameRate, 30.0f);
}

// The connection a description came in on belongs to its sender, who may describe only streams of
// its own owner: nobody renames another participant's stream.
TEST_F(Messages, AStreamDescriptionIsTakenOnlyForAStreamOfTheSendersOwner)
{
    struct Case {
        std::string arrivedOn;
        std::string described;
        bool delivered;
    };
    // The whole last part must match. The browserShare id has four separators and still counts as
    // alice's, "alice-2" fails although it begins with alice, and a bare "alice" without a
    // separator names no owner and is refused.
    const std::vector<Case> cases = {
        {kAlice, kAliceScreen, true},
        {kAlice, kAlice, true},
        {kAlice, "browserShare|Device|BT709|0d0d0d0d|alice", true},
        {kAlice, kBob, false},
        {kBob, kAliceScreen, false},
        {kAlice, "0e0e0e0e|alice-2", false},
        {kAlice, "alice", false},
        {kAlice, "", false},
        // A stock video room's feed number names no owner: nothing to compare.
        {"4711", kAliceScreen, true},
    };
    for (const auto& c : cases) {
        // Taken afresh for each row, so a row is judged by its own growth of zero or one.
        const size_t before = delegate->Descriptions().size();
        // The frame rate and name are valid in all rows, which leaves the two stream ids to decide
        // the outcome.
        Receive(c.arrivedOn, R"({"message":{"sourceData":{"frameRate":30,"sourceName":"Renamed","streamId":")" + c.described +
                                 R"("}},"type":"video-metadata-message"})");
        EXPECT_EQ(delegate->Descriptions().size(), before + (c.delivered ? 1 : 0)) << c.arrivedOn << " / " << c.described;
        // The room delegate still sees the message whatever the reader made of it.
        EXPECT_NE(delegate->dataChannelMessages.back().message.find("Renamed"), std::string::npos);
    }
}

TEST_F(Messages, LocalStateIsBroadcastFourTimesAndANewCallRestartsTheSequence)
{
    // Set before the first call so that the sequence already runs at 5 ms and the test need not
    // wait for the normal interval.
    manager.SetLocalStateBroadcastInterval(std::chrono::milliseconds(5));
    manager.BroadcastLocalStateDelayed();
    ASSERT_TRUE(WaitFor([&] { return delegate->localStateBroadcasts >= 1; }));
    // Restarting cuts the first sequence off: one from it, four from the new one, then none.
    manager.BroadcastLocalStateDelayed();
    ASSERT_TRUE(WaitFor([&] { return delegate->localStateBroadcasts >= 5; }));
    // 300 ms is sixty intervals of 5 ms, long enough for a surplus broadcast of either sequence to
    // show up in the count.
    QTest::qWait(300);
    EXPECT_EQ(delegate->localStateBroadcasts, 5);
    // The immediate form sends once before it returns, so the count goes from 5 to 6 without a
    // wait.
    manager.BroadcastLocalState();
    EXPECT_EQ(delegate->localStateBroadcasts, 6);
}

// A colour with every part filled in, HDR metadata included, so that the golden text covers the
// optional fields too. It also serves as a value clearly different from BT709.
VideoColorCharacteristics PQ()
{
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    colour.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    colour.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    colour.videoRange = VideoRange::Limited;
    HDRMetadata hdr;
    // The pairs are x and y of red, green, blue and white, in that order: the golden text has 0.64
    // as chromaticityRedX and 0.329 as chromaticityWhiteY. Swapping two pairs would still compile.
    hdr.masteringDisplay.chromaticities = {{0.64f, 0.33f}, {0.3f, 0.6f}, {0.15f, 0.06f}, {0.3127f, 0.329f}};
    hdr.masteringDisplay.minLuminance = 0.005f;
    // Goes out under another name: the text calls this value peakLuminance.
    hdr.masteringDisplay.maxLuminance = 1000.0f;
    hdr.maxFALL = 400.0f;
    hdr.maxCLL = 1000.0f;
    colour.hdrMetadata = hdr;
    return colour;
}

TEST(ColourMessages, GoldenTextsAndTheirReading)
{
    // The text is compared whole, so key order counts as well. nlohmann::json sorts object keys by
    // default, which puts matrix before primaries and message before streamId. Without HDR
    // metadata the hdrMetadata key is left out altogether.
    EXPECT_EQ(Stream::VideoColorCharacteristicsBroadcaster::MakeMessage(kAlice, VideoColorCharacteristics::BT709()),
              R"({"message":{"colorSpace":{"matrix":1,"primaries":1,"range":1,"transfer":1}},"streamId":")" + kAlice +
                  R"(","type":"stream-color-space-broadcast"})");
    // Floats are widened to double before printing, so 0.15f appears as 0.15000000596046448.
    // Matrix 9, primaries 9, range 1 and transfer 16 are the BT2020_NCL, BT2020, Limited and
    // SMPTE_ST2084 set in PQ().
    const std::string hdr =
        R"({"message":{"colorSpace":{"hdrMetadata":{"chromaticityBlueX":0.15000000596046448,"chromaticityBlueY":0.05999999865889549,)"
        R"("chromaticityGreenX":0.30000001192092896,"chromaticityGreenY":0.6000000238418579,"chromaticityRedX":0.6399999856948853,)"
        R"("chromaticityRedY":0.33000001311302185,"chromaticityWhiteX":0.3127000033855438,"chromaticityWhiteY":0.32899999618530273,)"
        R"("maxCLL":1000.0,"maxFALL":400.0,"minLuminance":0.004999999888241291,"peakLuminance":1000.0},)"
        R"("matrix":9,"primaries":9,"range":1,"transfer":16}},"streamId":"s","type":"stream-color-space-broadcast"})";
    EXPECT_EQ(Stream::VideoColorCharacteristicsBroadcaster::MakeMessage("s", PQ()), hdr);
    const auto form = nlohmann::json::parse(hdr)["message"]["colorSpace"];
    // The round trip is exact, because narrowing the printed doubles restores the floats they came
    // from.
    EXPECT_EQ(Stream::VideoColorCharacteristicsSerializer::Deserialize(form), PQ());

    // Reading: what is malformed gives the unspecified value, never a throw.
    const auto unspecified = Stream::VideoColorCharacteristicsSerializer::Unspecified();
    // Here unspecified means that the whole value equals Unspecified(), and hasHdr that the HDR
    // part was kept.
    struct Case {
        const char* form;
        bool unspecified;
        bool hasHdr;
    };
    // One missing or non-numeric colour field voids the whole value, not just that field. An
    // hdrMetadata that is no object is ignored and the colour stays, but an object with fields
    // missing voids the colour too.
    for (const auto& c : std::vector<Case> {
             {"null", true, false},
             {"[]", true, false},
             {R"({"matrix":1,"primaries":1,"range":1})", true, false},
             {R"({"matrix":1,"primaries":"1","range":1,"transfer":1})", true, false},
             {R"({"matrix":1.9,"primaries":257,"range":1,"transfer":1})", false, false},
             {R"({"hdrMetadata":5,"matrix":1,"primaries":1,"range":1,"transfer":1})", false, false},
             {R"({"hdrMetadata":{"maxCLL":1},"matrix":1,"primaries":1,"range":1,"transfer":1})", true, false},
         }) {
        // The forms are all valid JSON, so parse does not throw and Deserialize meets wrong
        // shapes, not broken text.
        const auto value = Stream::VideoColorCharacteristicsSerializer::Deserialize(nlohmann::json::parse(c.form));
        EXPECT_EQ(value == unspecified, c.unspecified) << c.form;
        EXPECT_EQ(value.hdrMetadata.has_value(), c.hasHdr) << c.form;
    }
    // Out-of-range numbers are cut down, not refused: 1.9 loses its fraction and becomes 1, and
    // 257 becomes 257 - 256 = 1. Both then read as BT709.
    const auto truncated = Stream::VideoColorCharacteristicsSerializer::Deserialize(
        nlohmann::json::parse(R"({"matrix":1.9,"primaries":257,"range":1,"transfer":1})"));
    EXPECT_EQ(truncated.colorSpacePrimaries, ColorSpacePrimaries::BT709);
    EXPECT_EQ(truncated.lumaChromaMatrix, LumaChromaMatrix::BT709);
}

TEST(ColourMessages, TheRepeatSendsTheStreamsCurrentColoursNotItsFirst)
{
    // The sender callback may run on a thread other than the test's, so the list is locked while
    // the broadcaster lives.
    std::mutex mutex;
    std::vector<std::string> sent;
    {
        // The inner block ends the broadcaster before the list is read without the lock below.
        // That holds only if its destructor lets no further send happen.
        Stream::VideoColorCharacteristicsBroadcaster broadcaster(
            [&](const std::string& text) {
                std::lock_guard lock(mutex);
                sent.push_back(text);
            },
            std::chrono::hours(1));
        broadcaster.OnVideoColorCharacteristicsChanged(kAlice, VideoColorCharacteristics::BT709());
        broadcaster.OnVideoColorCharacteristicsChanged(kAlice, PQ());
        broadcaster.OnVideoColorCharacteristicsChanged(kAliceScreen, VideoColorCharacteristics::BT709());
        // Removed before the forced pass, so the pass has only alice's camera stream left to send.
        broadcaster.RemoveVideoStream(kAliceScreen);
        broadcaster.ForceBroadcastAll();
        // Three changes are announced and the forced pass adds one text, which makes four. A
        // repeat pass in between may add more, hence "at least".
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard lock(mutex);
            return sent.size() >= 4;
        }));
    }
    // The repeat pass may also have run once while the streams were added; what ForceBroadcastAll sends
    // last is alice's current colour, never the first one she had, and not the removed stream's.
    EXPECT_EQ(sent.front(), Stream::VideoColorCharacteristicsBroadcaster::MakeMessage(kAlice, VideoColorCharacteristics::BT709()));
    EXPECT_EQ(sent.back(), Stream::VideoColorCharacteristicsBroadcaster::MakeMessage(kAlice, PQ()));
}

// The rows stand in ascending stream id order, which lets sent[i] be compared with cases[i]. A new
// row must keep that order.
TEST(MetadataMessages, GoldenTextsOneDescriptionAMessageInStreamOrder)
{
    struct Case {
        VideoSourceInfo info;
        std::string text;
    };
    // The byte 0xFF cannot occur in UTF-8. The expected text has the replacement character in its
    // place, so a bad source name neither throws nor stops the message.
    std::string loneByte = "Cam \xFF";
    // Only the id is set, so the last row pins the defaults: frame rate -1.0 and an empty name.
    VideoSourceInfo defaults;
    defaults.streamId = "s4|alice";
    const std::vector<Case> cases = {
        {{"s1|alice", 30.0f, "Screen: 0"},
         R"({"message":{"sourceData":{"frameRate":30.0,"sourceName":"Screen: 0","streamId":"s1|alice"}},"type":"video-metadata-message"})"},
        {{"s2|alice", 29.97f, "Caméra 東京"},
         R"({"message":{"sourceData":{"frameRate":29.969999313354492,"sourceName":"Caméra 東京","streamId":"s2|alice"}},"type":"video-metadata-message"})"},
        {{"s3|alice", -1.0f, loneByte},
         R"({"message":{"sourceData":{"frameRate":-1.0,"sourceName":"Cam �","streamId":"s3|alice"}},"type":"video-metadata-message"})"},
        {defaults,
         R"({"message":{"sourceData":{"frameRate":-1.0,"sourceName":"","streamId":"s4|alice"}},"type":"video-metadata-message"})"},
    };
    auto delegate = std::make_shared<RoomDelegateForStreams>();
    std::vector<std::string> sent;
    // With both durations at an hour no timed send falls within the test, and the texts counted
    // come from the explicit Rebroadcast calls.
    Stream::StreamMetadataBroadcaster broadcaster(delegate, [&](const std::string& text) { sent.push_back(text); },
                                                  std::chrono::hours(1), std::chrono::hours(1));
    // Added out of order: they go out in ascending stream order.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it)
        broadcaster.AddData(it->info);
    broadcaster.Rebroadcast();
    // Checked first, because the loop below indexes sent by the number of cases.
    ASSERT_EQ(sent.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(sent[i], cases[i].text);
    // Our own descriptions also go to the local delegate, one for each text sent.
    ASSERT_EQ(delegate->Descriptions().size(), cases.size());
    // Index 2 is the stream with the bad byte. EF BF BD is the replacement character in UTF-8, so
    // the delegate gets the repaired name too, not the raw one.
    EXPECT_EQ(delegate->Descriptions()[2].sourceName, "Cam \xEF\xBF\xBD");

    // What is sent reads back as the same description (on a connection of the streams' owner).
    IncomingStreamManager reader;
    // The reader shares the delegate, so what it reads is added behind the four descriptions
    // already there.
    reader.Init(delegate);
    // sent[1] describes "s2|alice" and arrives on kAlice. With the owner equal, the reader takes
    // it; on kBob it would be dropped.
    reader.OnDataChannelMessage({kAlice, sent[1]});
    ASSERT_EQ(delegate->Descriptions().size(), cases.size() + 1);
    EXPECT_EQ(delegate->Descriptions().back().sourceName, "Caméra 東京");
    EXPECT_EQ(delegate->Descriptions().back().frameRate, 29.97f);
    reader.ShutDown();

    broadcaster.RemoveData("s1|alice");
    // Emptied so that the next count covers the second pass alone: four streams less the removed
    // one gives three.
    sent.clear();
    broadcaster.Rebroadcast();
    EXPECT_EQ(sent.size(), cases.size() - 1);
}

TEST(MetadataMessages, TheFirstDescriptionIsSentSoonAndThenRepeated)
{
    auto delegate = std::make_shared<RoomDelegateForStreams>();
    int sent = 0;
    Stream::StreamMetadataBroadcaster broadcaster(delegate, [&](const std::string&) { ++sent; },
                                                  std::chrono::milliseconds(1), std::chrono::milliseconds(5));
    broadcaster.AddData({"s1", 30.0f, "a"});
    // Three sends from a single AddData show the first one and at least two repeats.
    EXPECT_TRUE(WaitFor([&] { return sent >= 3; }));
    broadcaster.RemoveData("s1");
    // Gives a send already under way time to finish before the count is taken. The 100 ms after
    // that are twenty repeat intervals, in which nothing more may be sent.
    QTest::qWait(50);
    const int afterRemoval = sent;
    QTest::qWait(100);
    EXPECT_EQ(sent, afterRemoval);
}

// The sender takes the room's lock, and the room holds it while a new stream's description is added:
// a repeat waiting on that lock must not keep the description out.
TEST(MetadataMessages, ARepeatWaitingOnTheRoomsLockDoesNotHoldUpANewDescription)
{
    auto delegate = std::make_shared<RoomDelegateForStreams>();
    std::mutex roomLock;
    std::promise<void> sending;
    // A promise can be fulfilled once, and a second set_value would throw. The sender may run for
    // more than one text, so the flag lets just the first call signal.
    std::once_flag once;
    Stream::StreamMetadataBroadcaster broadcaster(delegate, [&](const std::string&) {
        // Signalled before the lock is requested. The other way round the signal would come only
        // after the room let go, and the test could not tell that the repeat had got this far.
        std::call_once(once, [&] { sending.set_value(); });
        std::lock_guard lock(roomLock);
    }, std::chrono::hours(1), std::chrono::hours(1));
    // Added while the room is still unlocked, so that the repeat has a text to send.
    broadcaster.AddData({"s1", 30.0f, "a"});

    // Taken before the thread starts, so the sender is sure to find the lock held.
    std::unique_lock room(roomLock);
    std::thread repeat([&] { broadcaster.Rebroadcast(); });
    ASSERT_EQ(sending.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Runs on its own thread so that a blocked AddData shows as a timeout, while the test thread
    // can still release the lock.
    auto added = std::async(std::launch::async, [&] { broadcaster.AddData({"s2", 25.0f, "b"}); });
    // Kept in a variable and checked last. The repeat can end only after the unlock, and its
    // thread must be joined before the test returns, so the order is unlock, join, then check.
    const bool addedWhileRoomLocked = added.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    room.unlock();
    repeat.join();
    added.wait();
    EXPECT_TRUE(addedWhileRoomLocked);
}

} // namespace
} // namespace Halvoren::Test
