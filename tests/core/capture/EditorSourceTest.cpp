/*
 * Runs the reading side of an editor's shared-memory channels against a writer in a process of its
 * own. Each case that starts the writer steers it with text commands, whose "ok" answer means the
 * step is done before the reader is checked. The first cases drive one source directly: cached
 * metadata, a failed open, then pictures and sound. The later ones go through the manager, which
 * probes a list of identifiers and passes what it finds to listeners on a background thread.
 * Identifiers are declared ahead of the writer, so their objects are unlinked only after the
 * writer object is gone.
 */
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "support/EditorPluginProcess.h"
#include "EditorTestIds.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "capture/editor/OVLSource.h"
#include "capture/editor/OVLSourceManager.h"

using namespace Halvoren;
using Halvoren::Test::EditorPluginProcess;
using Halvoren::Test::EditorTestSource;

// The steps share one source and one metadata variable, so a step's expected width may come from
// an earlier record: width 1920 from stamp 5 has to survive until stamp 7 brings 1280.
TEST(EditorSource, MetadataIsTakenOncePerStampAndCached)
{
    EditorTestSource id("OVL-Meta");
    EditorPluginProcess plugin;
    ASSERT_EQ(plugin.Send("open " + id.id + " metadata 1024"), "ok");
    OVLSource source(id.id, kOVLSourceTest);
    OVLMetadata metadata;

    struct Step {
        const char* command;
        bool taken;
        bool hasVideo;
        int width;
    };
    // The first number is the stamp that decides whether a record is new. The two flags after the
    // rate announce video and audio: "50 0 1" gives hasVideo false while audio stays true.
    const std::vector<Step> steps = {
        {"metadata 5 1920 1080 BGRA 25 1 1 48000 2 1 1 1 0", true, true, 1920},
        {"", false, true, 1920},
        {"hold metadata", false, true, 1920}, // being written: the cached record answers
        {"torn metadata 6", false, true, 1920},
        {"metadata 7 1280 720 UYVY 50 0 1 48000 2 1 1 1 0", true, false, 1280},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        // An empty command leaves the channel untouched, which makes the second step a repeated
        // read of stamp 5.
        if (*s.command) {
            ASSERT_EQ(plugin.Send(s.command), "ok");
        }
        // This call has to come before HasVideo and HasAudio: HasAudio can take a new record
        // itself, as the last check shows, and `taken` would then be seen as false here.
        EXPECT_EQ(source.ReceiveStreamMetadata(metadata), s.taken);
        EXPECT_EQ(metadata.video.width, s.width);
        EXPECT_EQ(source.HasVideo(), s.hasVideo);
        EXPECT_TRUE(source.HasAudio());
    }
    // No ReceiveStreamMetadata follows, so HasAudio must fetch stamp 8 by itself instead of
    // answering from stamp 7, which had audio.
    ASSERT_EQ(plugin.Send("metadata 8 640 360 UYVY 50 0 0 48000 2 1 1 1 0"), "ok");
    EXPECT_FALSE(source.HasAudio()) << "a record without audio answers false on the call that takes it";
}

TEST(EditorSource, OpenWithoutAWriterFailsOnceAndOpensNothingElse)
{
    EditorTestSource id("OVL-Absent");
    Halvoren::Test::LogTail log;
    OVLSource source(id.id, kOVLSourceTest);
    EXPECT_FALSE(source.Open());
    // The metadata channel is opened first and its failure ends Open; the missing video message
    // proves that the later channels were not tried.
    EXPECT_TRUE(log.Contains("Failed to open stream metadata channel"));
    EXPECT_FALSE(log.Contains("Failed to open video channel"));
    // A null buffer of size 0 will do, because the call reports the channel that never opened
    // before any copying could matter.
    EXPECT_EQ(source.ReceiveVideo(nullptr, 0, 0), TessalineSync::kOpenFailed);
    EXPECT_TRUE(source.SendStreamControlParams({})) << "the reader creates the control channel itself";
    EditorPluginProcess plugin;
    EXPECT_EQ(plugin.Send("open " + id.id + " control 1024"), "ok");
    // The writer joins the control channel after the reader has created and filled it.
    // Value-initialised parameters read back as 272 zeros, so one non-zero digit or another length
    // fails.
    EXPECT_EQ(plugin.Send("control"), "ok " + std::string(272, '0'));
}

TEST(EditorSource, FramesAndSegmentsComeThroughTheSource)
{
    EditorTestSource id("OVL-Frames");
    EditorPluginProcess plugin;
    // The channels must exist before source.Open, which fails without a writer.
    for (const char* channel : {"metadata 1024", "video 104857600", "audio 10485760"})
        ASSERT_EQ(plugin.Send("open " + id.id + " " + channel), "ok");
    ASSERT_EQ(plugin.Send("metadata 1 16 4 BGRA 25 1 1 48000 2 1 1 1 0"), "ok");
    OVLSource source(id.id, kOVLSourceTest);
    ASSERT_TRUE(source.Open());
    ASSERT_EQ(plugin.Send("video 2 BGRA 16 4 64 9"), "ok");
    // Four lines of 64 bytes, the stride given in the video command, make exactly 256 bytes.
    std::vector<unsigned char> pixels(256);
    EXPECT_EQ(source.ReceiveVideo(pixels.data(), pixels.size(), 0), 0);
    EXPECT_EQ(source.GetCurrentVideoFrame().metadata.width, 16);
    // The pixels go to the caller's buffer only; the current frame keeps the description and no
    // pointer to them.
    EXPECT_EQ(source.GetCurrentVideoFrame().data, nullptr);
    ASSERT_EQ(plugin.Send("audio 2 4 2 480 48000 9"), "ok");
    // 480 sample frames at four bytes each are 1920 bytes.
    std::vector<unsigned char> samples(1920);
    EXPECT_EQ(source.ReceiveAudio(samples.data(), samples.size(), 0), 0);
    EXPECT_EQ(source.GetCurrentAudioSegment().metadata.frameCount, 480);
}

namespace {

// Keeps a copy of each list it is given. Passes arrive on the manager's thread while the test
// reads, so the methods take the mutex and hand out copies that stay valid after it is released.
class RecordingListener : public OVLSourceListenerInterface {
public:
    void OnSourcesUpdated(const std::vector<OVLSourceInfo>& sources) override
    {
        std::lock_guard lock(mutex);
        lists.push_back(sources);
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return lists.size();
    }
    std::vector<OVLSourceInfo> Last()
    {
        std::lock_guard lock(mutex);
        // An empty result means either no pass yet or a pass that found nothing. Wait on Count
        // first where the difference matters.
        return lists.empty() ? std::vector<OVLSourceInfo>{} : lists.back();
    }

    std::mutex mutex;
    std::vector<std::vector<OVLSourceInfo>> lists;
};

} // namespace

TEST(EditorSourceDiscovery, KnownSourcesInProbingOrder)
{
    const auto known = OVLSourceManager::KnownSources();
    ASSERT_EQ(known.size(), 3u);
    EXPECT_EQ(known[0].id, "OVL-Avid");
    EXPECT_EQ(known[0].type, kOVLSourceAvid);
    EXPECT_EQ(known[0].name, "OVL from Avid Media Composer");
    EXPECT_EQ(known[1].id, "OVL-PremierePro");
    EXPECT_EQ(known[1].type, kOVLSourcePremierePro);
    EXPECT_EQ(known[1].name, "OVL from Premiere Pro");
    EXPECT_EQ(known[2].id, "OVL-Test");
    EXPECT_EQ(known[2].type, kOVLSourceTest);
    EXPECT_EQ(known[2].name, "OVL test source");
    // The list is fixed and nothing has been probed, so no metadata has been filled in.
    EXPECT_FALSE(known[2].metadata.video.valid);
}

// Under a prefix the same three are probed on channels of their own, and a channel of another
// prefix is not theirs.
TEST(EditorSourceDiscovery, APrefixGivesTheKnownSourcesChannelsOfTheirOwn)
{
    const std::string prefix = EditorTestSource::ChannelPrefix();
    EditorTestSource mine(prefix, "OVL-Test");
    // This identifier ends with the whole of the first one ("qt42-OVL-Test" against
    // "t42-OVL-Test"), so a search by ending or by substring would confuse the two.
    EditorTestSource other("q" + prefix, "OVL-Test");
    const auto known = OVLSourceManager::KnownSources(prefix);
    ASSERT_EQ(known.size(), 3u);
    EXPECT_EQ(known[0].id, prefix + "OVL-Avid");
    EXPECT_EQ(known[1].id, prefix + "OVL-PremierePro");
    EXPECT_EQ(known[2].id, prefix + "OVL-Test");

    EditorPluginProcess plugin;
    for (const auto& id : {mine.id, other.id}) {
        ASSERT_EQ(plugin.Send("open " + id + " metadata 1024"), "ok");
        ASSERT_EQ(plugin.Send("metadata 3 1280 720 BGRA 25 1 1 48000 2 1 1 1 0"), "ok");
    }
    OVLSourceManager manager;
    manager.SetChannelPrefix(prefix);
    // Without a listener the pass is asked for directly, and its result is checked with no
    // waiting.
    manager.UpdateSources();
    ASSERT_TRUE(manager.GetSourceWithID(mine.id));
    EXPECT_EQ(manager.GetSourceWithID(mine.id)->type, kOVLSourceTest);
    EXPECT_EQ(manager.GetSourceWithID(mine.id)->metadata.video.width, 1280);
    EXPECT_FALSE(manager.GetSourceWithID(other.id));
    EXPECT_FALSE(manager.GetSourceWithID("OVL-Test"));
    // Another prefix drops what was found under the last one.
    manager.SetChannelPrefix("q-");
    EXPECT_FALSE(manager.GetSourceWithID(mine.id));
}

// Follows one manager through its listeners' life. The Avid identifier never gets a writer here,
// so a full list has one entry.
TEST(EditorSourceDiscovery, ListenersHearEveryPass)
{
    EditorTestSource avid("OVL-Avid");
    EditorTestSource premiere("OVL-PremierePro");
    OVLSourceManager manager({{avid.id, kOVLSourceAvid, "Avid", {}},
                              {premiere.id, kOVLSourcePremierePro, "Premiere", {}}});
    auto first = std::make_shared<RecordingListener>();
    const auto firstId = manager.AddSourcesListener(first);
    // The identifier is the listener's address. That is why adding the same object twice yields
    // one id, and why the second listener can be removed below without keeping its returned id.
    EXPECT_EQ(firstId, reinterpret_cast<uint64_t>(first.get()));
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return first->Count() >= 1; }));
    EXPECT_TRUE(first->Last().empty()) << "nothing publishes yet";
    EXPECT_FALSE(manager.GetSourceWithID(premiere.id));

    EditorPluginProcess plugin;
    ASSERT_EQ(plugin.Send("open " + premiere.id + " metadata 1024"), "ok");
    ASSERT_EQ(plugin.Send("metadata 7 3840 2160 V210 24 1 1 48000 2 9 16 9 0"), "ok");
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return first->Last().size() == 1; }));
    const auto found = first->Last()[0];
    EXPECT_EQ(found.id, premiere.id);
    // The name comes from the list given to the constructor, the metadata from the channel.
    EXPECT_EQ(found.name, "Premiere");
    EXPECT_EQ(found.metadata.video.width, 3840);
    EXPECT_EQ(found.metadata.video.pixelFormat, kOVLPixelFormatV210);
    ASSERT_TRUE(manager.GetSourceWithID(premiere.id));
    EXPECT_EQ(manager.GetSourceWithID(premiere.id)->metadata.audio.sampleRate, 48000);

    // A second listener, and the first again under its one id: both hear the current list at once.
    auto second = std::make_shared<RecordingListener>();
    const size_t before = first->Count();
    manager.AddSourcesListener(second);
    EXPECT_EQ(manager.AddSourcesListener(first), firstId);
    // Nothing waits here, so AddSourcesListener must deliver the list before it returns. The
    // comparisons are "at least" because a background pass may add another.
    EXPECT_GE(second->Count(), 1u);
    EXPECT_GE(first->Count(), before + 1);
    EXPECT_EQ(second->Last().size(), 1u);

    // A plug-in caught writing its metadata drops out for that pass; one that stops stays listed.
    ASSERT_EQ(plugin.Send("hold metadata"), "ok");
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return first->Last().empty(); }));
    // Releasing before the stop leaves a finished record behind, which can still be read once its
    // writer is gone.
    ASSERT_EQ(plugin.Send("release metadata"), "ok");
    plugin.Stop();
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return first->Last().size() == 1; }));

    manager.RemoveSourcesListener(firstId);
    manager.RemoveSourcesListener(12345); // never given: the others stay
    // Counted after both removals, so a further pass shows that discovery goes on for the listener
    // that remains.
    const size_t secondCount = second->Count();
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return second->Count() > secondCount; }));
    manager.RemoveSourcesListener(reinterpret_cast<uint64_t>(second.get()));
    // Read right after the removal: the equality below holds only if no pass can still reach the
    // listener once RemoveSourcesListener has returned.
    const size_t stopped = second->Count();
    manager.StopSourceDiscovery();
    EXPECT_EQ(second->Count(), stopped) << "no pass after the last listener left";
    manager.AddSourcesListener(second);
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return second->Count() > stopped; })) << "a new listener starts a new thread";
}
